#pragma once

#include "FormatSettings.h"

#include <QMap>
#include <QStringList>
#include <QTreeWidget>

#include <functional>

enum class TSortDirection { sdNone, sdAscending, sdDescending };

// A flat, report-style list that sorts by any clicked column (arrow in the
// header), recognises dates and formatted numbers when comparing, remembers
// sort and widths per user, hides and shows columns from a header menu and
// shows a grey message while empty.
class TListViewEx : public QTreeWidget {
    Q_OBJECT
public:
    explicit TListViewEx(QWidget* pParent = nullptr);
    ~TListViewEx() override;

    QString EmptyListMessage;
    bool AutoSaveSettings = false;
    bool ShowLongLineToolTip = true;
    bool AllowDuplicates = false;

    int SortColumn() const { return fSortColumn; }
    void SetSortColumn(int pValue);
    TSortDirection SortDirection() const { return fSortDirection; }
    void SetSortDirection(TSortDirection pValue);
    bool AutoResort() const { return fAutoResort; }
    void SetAutoResort(bool pValue) { fAutoResort = pValue; }
    bool TransparentItems() const { return fTransparentItems; }
    void SetTransparentItems(bool pValue);

    // A comparison of the caller's: answers the order of two items in
    // ascending direction (the list turns it round for descending).
    std::function<int(QTreeWidgetItem*, QTreeWidgetItem*, int)> OnCompare;
    // While the user drags a column divider: its start, every step and its
    // end, with the column and its width.
    std::function<void(int pColumnIndex, int pColumnWidth)> OnBeginColumnResize;
    std::function<void(int pColumnIndex, int pColumnWidth)> OnColumnResize;
    std::function<void(int pColumnIndex, int pColumnWidth)> OnEndColumnResize;

    void Resort();
    void CheckAll();
    void UncheckAll();
    // The item of that caption (case ignored) unless duplicates are allowed,
    // else a new one; either way checked as asked.
    QTreeWidgetItem* Add(const QString& pString, bool pChecked);
    void Add(const QStringList& pStrings, bool pChecked);
    int GetTextWidth(const QString& pText) const;
    QRect GetSubItemRect(QTreeWidgetItem* pItem, int pSubItem, int pBorder) const;
    // Hides a column (width 0) or shows it at its former width, else at the
    // width of its caption.
    void SetColumnVisible(int pColumn, bool pVisible);
    bool IsColumnVisible(int pColumn) const;
    // The header's column menu, built anew (tests click its actions).
    QMenu* ColumnMenu();

    // Per user, in "Software\Kov Software\<title>\<object name>".
    void LoadSettings();
    void SaveSettings();

    // The comparison of two texts: dates and times by time, numbers by value,
    // anything else as text (case counts).
    static int CompareTexts(const QString& pText1, const QString& pText2, const TFormatSettings& pSettings);
    static bool TryTextToDateTime(const QString& pText, double& pValue, const TFormatSettings& pSettings);
    static bool TryTextToNumber(const QString& pText, double& pValue, const TFormatSettings& pSettings);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    bool viewportEvent(QEvent* pEvent) override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void ColumnClicked(int pColumn);
    void UpdateSortArrow();
    int DefaultCompare(QTreeWidgetItem* pItem1, QTreeWidgetItem* pItem2) const;
    QString SettingsKey() const;

    struct TColumnExInfo {
        int Width = 0;
        bool Visible = true;
    };
    int fSortColumn = -1;
    TSortDirection fSortDirection = TSortDirection::sdNone;
    bool fAutoResort = true;
    bool fTransparentItems = false;
    bool fSettingsLoaded = false;
    QMap<int, TColumnExInfo> fColumnInfo;
    QMenu* fColumnMenu = nullptr;
    int fResizingColumn = -1;
};

#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QTreeWidget>

#include <functional>

class TKovPageControl;

// One group of the navigation list.
struct TMenuGroup {
    QString Caption;
    int GroupIndex = 0;
    QString Description;
};

// One entry: its caption (stored trimmed with one leading blank), its group,
// image and the page it shows (by name).
class TMenuItem {
public:
    QString Caption() const { return fCaption; }
    void SetCaption(const QString& pValue) { fCaption = QStringLiteral(" ") + pValue.trimmed(); }
    int GroupIndex = 0;
    int ImageIndex = -1;
    bool Visible = true;
    QString FocusControlName;

private:
    QString fCaption;
};

// The grouped list at the side of an options dialog: one entry per page of
// a page control; choosing an entry shows its page.
class TListViewNavigation : public QTreeWidget {
    Q_OBJECT
public:
    explicit TListViewNavigation(QWidget* pParent = nullptr);

    QList<TMenuGroup> MenuGroups;
    QList<TMenuItem> MenuItems;
    std::function<void(TListViewNavigation*, const TMenuItem&, bool)> OnSelectMenuItem;

    TKovPageControl* PageControl() const { return fPageControl; }
    void SetPageControl(TKovPageControl* pValue) { fPageControl = pValue; }
    void SetImages(const QList<QIcon>& pImages);
    // Rebuilds the list from the groups and the visible entries.
    void Update();
    // Adds an entry for every page that none names, in page order.
    void AddMissingPages();
    int SelectedItemIndex() const { return fSelectedItemIndex; }
    // An index into MenuItems; raises EInvalidArgumentValue for an index
    // beyond them.
    void SetSelectedItemIndex(int pValue);
    // The Index-th visible entry, nullptr when there is none.
    const TMenuItem* GetVisibleItem(int pIndex) const;
    int FindItem(const QWidget* pPage) const;
    bool ContainsFocusControl(const QString& pName) const;
    void ShowPage(const QString& pPageName);
    // The list's rows of the entries, in visible order.
    const QList<QTreeWidgetItem*>& Rows() const { return fRows; }

private:
    void RowSelected();

    QPointer<TKovPageControl> fPageControl;
    QList<QIcon> fImages;
    QList<QTreeWidgetItem*> fRows;
    int fSelectedItemIndex = 0;
    bool fUpdating = false;
};

#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMenu;
class QTreeWidgetItem;
class TButtonEx;
class TListViewEx;

// An editor of a pattern list: a checkable, sortable list on the left, an
// input field with Add and Remove on the right, and a context menu that
// edits, removes, checks and unchecks entries and imports or exports the
// list (text, CSV or XML). An unchecked pattern stays in the list; in texts
// it carries the prefix "<||".
class TKovPatternManager : public QWidget {
    Q_OBJECT
public:
    explicit TKovPatternManager(QWidget* pParent = nullptr);

    QLineEdit* Edit() const { return fEdit; }
    TButtonEx* AddButton() const { return fAddButton; }
    TButtonEx* RemoveButton() const { return fRemoveButton; }
    TListViewEx* ListBox() const { return fListBox; }

    // May change the text or reject it.
    std::function<void(QString& pInsert, bool& pReject)> OnBeforeInsertNewPattern;
    std::function<void(const QString& pInserted)> OnAfterInsertNewPattern;
    bool UpperCaseOnly = false;
    // Paths get a trailing "*" (and relative ones a leading one); "/" counts
    // like "\".
    bool AutoFormatForPaths = true;
    QChar Delimiter = u';';

    bool AllowDuplicates() const;
    void SetAllowDuplicates(bool pValue);
    bool Sorted() const;
    void SetSorted(bool pValue);
    bool ShowCheckBoxes() const { return fShowCheckBoxes; }
    void SetShowCheckBoxes(bool pValue);
    int RightPaneWidth() const;
    void SetRightPaneWidth(int pValue);

    void Clear();
    // The entry index, or -1 when it was neither added nor found.
    int AddString(const QString& pString, bool pAutoCheck = true);
    // Entries with the unchecked prefix come in unchecked.
    void AddStrings(const QStringList& pStrings, bool pCheckForDuplicates);
    void Assign(const QStringList& pStrings, bool pCheckForDuplicates);
    QStringList GetStrings(bool pCheckedOnly, bool pAddUncheckedPrefix) const;
    // Whole caption, case ignored; -1 when missing.
    int IndexOf(const QString& pPattern) const;
    int Count() const;
    int CheckedCount() const;
    bool Checked(int pIndex) const;
    QString Items(int pIndex) const;
    QString SelectedText() const;
    void CheckSelected(bool pCheckState);
    void CheckAll(bool pCheckState);
    QString DelimitedText() const;
    void SetDelimitedText(const QString& pValue);

    // The Add button: the typed pattern, through OnBeforeInsertNewPattern.
    void AddClicked();
    void RemoveSelected();
    void UpdateButtons(QObject* pSender = nullptr);
    // The context menu as it is shown now.
    QMenu* ListMenu();

    // ".txt": a line per pattern (UTF-8); ".csv": the locale's list
    // separator (UTF-8); anything else: the options store's XML.
    void ExportToFile(const QString& pFileName, bool pCheckedOnly) const;
    // False, with the error shown (naming the file) and the list as it was,
    // when the file cannot be read or is no valid file of its kind.
    bool ImportFromFile(const QString& pFileName);
    void Export();
    void Import();

    // A manager in a dialog of its own; false on Cancel.
    static bool ShowPatternDialog(QStringList& pPatterns, const QString& pMessageText,
                                  bool pReturnUncheckedPatternsOnly);
    static const QString UncheckedPrefix;

signals:
    void Changed();

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    QString FormatForPaths(const QString& pString) const;

    QLineEdit* fEdit;
    TButtonEx* fAddButton;
    TButtonEx* fRemoveButton;
    TListViewEx* fListBox;
    QWidget* fPanel;
    QMenu* fMenu = nullptr;
    bool fShowCheckBoxes = true;
    bool fUpdateInProcess = false;
};

#pragma once

#include "KOVForm.h"

#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TAttributesListbox;
class TCustomDataBase;
class TGlobalOptionsHM;
class TKOVSpinEdit;
class TKovPatternManager;
class TSQLQueryWorkItem;
class TSearchOptionCollectionHM;

// The File Search dialog: edits one set of search criteria (name patterns
// to include and exclude, a size bound, a date bound, owners, attributes, a
// minimum path length, joined by "and" or "or"), keeps the user's saved
// searches and exchanges criteria as XML files. The main window edits its
// file filter with it, the scan settings a post-scan action's condition.
//
// The caller fills the pattern lists, may set SearchOptionCollection, shows
// the dialog and after OK reads SettingsChanged and SearchOptionCollection.
// OK keeps the collection as it came when no control changed, so criteria
// the controls cannot show (two size bounds, a size between two values)
// survive a look at the dialog.
class TFileSearchDLG : public TKOVForm {
    Q_OBJECT
public:
    enum TPage { OverviewPage, FileNamePatternPage, SizeDatePage, OwnerAttributesPage };

    TFileSearchDLG(TGlobalOptionsHM* pOptions, QWidget* pParent = nullptr);
    ~TFileSearchDLG() override;

    // The dialog's criteria; none until set or shown.
    const TSearchOptionCollectionHM* SearchOptionCollection() const { return fCollection.get(); }
    // Takes a copy and shows it in the controls.
    void SetSearchOptionCollection(const TSearchOptionCollectionHM* pValue);
    bool SettingsChanged() const { return fSettingsChanged; }
    // Whether the main window's root stores full paths: the "Check full
    // paths" boxes are enabled only then.
    bool FullPathsAvailable = false;

    // ---- criteria and controls ----
    // The criteria the controls show, in their fixed order.
    std::unique_ptr<TSearchOptionCollectionHM> BuildSearchOptions() const;
    // Resets the controls and shows the criteria (none: only the reset).
    void LoadSearchOptions(const TSearchOptionCollectionHM* pOptions);
    // Unchecks every pattern, owner, attribute and box; "and".
    void ResetControls();
    bool NoCriterionSelected() const;
    // The memo shows the criteria the controls give.
    void RefreshOverview();
    // What OK does before the dialog closes.
    void OKButtonClick();

    // ---- saved searches ----
    void RefillSavedSearches();
    // Loads the saved search of the list's entry.
    void SavedSearchChosen(int pIndex);
    // "&Save": asks the name, then SaveSearchAs.
    void SaveSearchClick();
    // Saves the controls' criteria under the name (an existing name, in any
    // letter case, is overwritten after the question); false when nothing
    // was saved.
    bool SaveSearchAs(const QString& pName);
    // "&Delete": the list's entry, after the question.
    void DeleteSearchClick();

    // ---- XML files ----
    // The file chosen to read (pSave false) or write; empty on Cancel.
    // Replaceable (tests).
    static std::function<QString(QWidget* pParent, bool pSave)> ChooseXMLFile;
    void ImportClick();
    void ImportFrom(const QString& pFileName);
    void ExportClick();

    // ---- owners ----
    // Runs the query on the database's background pool; its owners reach
    // the owner list on the main thread while the dialog lives. Closing the
    // dialog cancels this query only.
    void StartOwnerQuery(TCustomDataBase* pDataBase, const QString& pQuery);
    // The owner names delivered (the owner page takes them when shown).
    void OwnersArrived(const QStringList& pOwners);
    bool OwnersPending() const { return fPendingOwners != nullptr; }
    // Adds the pending owners (no name twice), unchecks all owners.
    void MovePendingOwners();
    // Checks the owners shown as security identifiers ("S-1-").
    void CheckInvalidOwners();

    // ---- controls ----
    QTabWidget* Pages = nullptr;
    QRadioButton* MatchAllRadio = nullptr;
    QRadioButton* MatchOneRadio = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QComboBox* SaveSearchComboBox = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPlainTextEdit* OverviewMemo = nullptr;
    QPushButton* ResetButton = nullptr;
    QPushButton* ImportButton = nullptr;
    QPushButton* ExportButton = nullptr;
    TKovPatternManager* IncludePatternManager = nullptr;
    QCheckBox* IncludeFullPathCheckBox = nullptr;
    TKovPatternManager* ExcludePatternManager = nullptr;
    QCheckBox* ExcludeFullPathCheckBox = nullptr;
    QCheckBox* SizeCheckBox = nullptr;
    QComboBox* SizeTypeComboBox = nullptr;
    QComboBox* SizeOperatorComboBox = nullptr;
    TKOVSpinEdit* SizeSpinEdit = nullptr;
    QComboBox* SizeUnitComboBox = nullptr;
    QCheckBox* DateCheckBox = nullptr;
    QCheckBox* DateNotCheckBox = nullptr;
    QComboBox* DateTypeComboBox = nullptr;
    QRadioButton* WithinRadio = nullptr;
    TKOVSpinEdit* DaysSpinEdit = nullptr;
    QRadioButton* SinceRadio = nullptr;
    QDateEdit* SinceDateEdit = nullptr;
    QRadioButton* BetweenRadio = nullptr;
    QDateEdit* BetweenDateEdit1 = nullptr;
    QDateEdit* BetweenDateEdit2 = nullptr;
    TKovPatternManager* UserPatternManager = nullptr;
    QCheckBox* IgnoreCheckedUsersCheckBox = nullptr;
    QPushButton* CheckInvalidButton = nullptr;
    TAttributesListbox* AttributesListbox = nullptr;
    QCheckBox* PathLengthCheckBox = nullptr;
    TKOVSpinEdit* PathLengthSpinEdit = nullptr;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void CreateControls();
    void PageChanged(int pPage);
    void UpdateEnabled();
    void DateModeChosen();
    // The collection as the controls show it right after it was loaded:
    // OK compares against it to tell whether the user changed anything.
    void TakeLoadedSnapshot();

    TGlobalOptionsHM* fOptions;
    std::unique_ptr<TSearchOptionCollectionHM> fCollection;
    std::unique_ptr<TSearchOptionCollectionHM> fLoadedAsShown;
    bool fSettingsChanged = false;
    std::unique_ptr<QStringList> fPendingOwners;
    // The owner query of this dialog, and the token its result checks
    // before it reaches the dialog.
    std::shared_ptr<TSQLQueryWorkItem> fOwnerQuery;
    std::shared_ptr<bool> fAlive;
};

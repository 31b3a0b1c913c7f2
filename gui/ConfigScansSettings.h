#pragma once

#include "DialogTypes.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class TCustomRootData;
class TCustomRootDataList;
class TCustomScheduleTrigger;
class TGUIDataBase;
class TKOVSpinEdit;
class TKovPageControl;
class TKovPathEdit;
class TKovPatternManager;
class TKovPatternManagerEdit;
class TRootList;
class TScheduleTriggerFrame;
class TSearchOptionCollectionHM;
struct TRootSSHLogin;

// The lower half of Configure Scans: five pages that show the settings the
// selected roots share (a check box grayed and an edit empty where they
// differ) and write back only what the user touched. Every settings control
// carries one bit of the change-flag word in its "Tag" property; the shared
// handler ControlChange ORs it in, and ApplySettings writes the marked
// settings to every selected root through the root objects, which store them
// in ROOTS for the scan service.
//
// The dialog owns this widget and hands it the root list and its list of
// selected roots (neither owned here). It calls LoadSettingsOfSelectedRoots
// after every rebuild of its tree and every selection change,
// AskToApplyModifications before the selection changes, before moving roots
// and before Scan Now, and ApplySettings from its "&Apply Settings" button,
// which it enables while ConfigChangedFlags() is not zero (ConfigChanged
// tells it when that changes).
class TConfigScansSettings : public QWidget {
    Q_OBJECT
public:
    // The bits of the change-flag word, one per setting.
    enum TChangeFlag : quint32 {
        cfFollowLinks = 1,
        cfTrackHardLinksAndADS = 2,
        cfMD5CheckSums = 4,
        cfArchiveInterval = 8,
        cfSchedule = 16,
        cfChangeJournal = 32,
        cfExcludePatterns = 64,
        cfObservingServer = 128,
        cfDatabase = 256,
        cfScanLocation = 512,
        cfCredentials = 1024,
        cfUserAccess = 2048,
        cfCostPerGB = 4096,
        cfCostUnit = 8192,
        cfDirTreeSim = 16384,
    };
    // The pages in tab order.
    enum TPage { pgScanOptions, pgUpdateOptions, pgScanFilter, pgExpertSettings, pgPostScanActions };
    // The joined exclude filter may not be longer.
    static constexpr int MaxExcludeFilterLength = 500;

    explicit TConfigScansSettings(QWidget* pParent = nullptr);
    ~TConfigScansSettings() override;

    // The list the dialog shows (for the change journal's same-path rule and
    // the location checks) and the roots whose settings the pages edit.
    void SetRootList(TRootList* pRootList);
    TRootList* RootList() const { return fRootList; }
    void SetSelectedRoots(TCustomRootDataList* pSelectedRoots);
    TCustomRootDataList* SelectedRoots() const { return fSelectedRoots; }
    // The gateway of the post-scan actions, the consistency check and the
    // server's database names (the dialog's DBAccess); none disables them.
    void SetDataBase(TGUIDataBase* pDataBase) { fDataBase = pDataBase; }
    TGUIDataBase* DataBase() const { return fDataBase; }
    // Restricted mode: nothing is loaded or applied.
    void SetRestricted(bool pValue) { fRestricted = pValue; }
    // True while the dialog runs Scan Now over its selection: switching the
    // change journal on then asks no initial-scan question.
    void SetUpdatingScanNow(bool pValue) { fUpdatingScanNow = pValue; }
    bool UpdatingScanNow() const { return fUpdatingScanNow; }

    // --- loading, enabling, applying ------------------------------------------------------
    // The shared settings of the selected roots into the controls; the
    // change-flag word becomes 0.
    void LoadSettingsOfSelectedRoots();
    // Enables the controls for the selection: pEnabled is "not restricted
    // and a node selected" as the dialog's Scan Now update computes it.
    void UpdateControlsEnabled(bool pEnabled);
    // Writes the marked settings to every selected root; the word becomes 0.
    void ApplySettings();
    // With no change flags drNo at once; else asks whether to apply them
    // (Yes, No, and Cancel when pWithCancel). Yes applies; any answer but
    // Cancel resets the word. Returns the answer.
    TKovDialogResult AskToApplyModifications(bool pWithCancel);
    quint32 ConfigChangedFlags() const { return fConfigChangedFlags; }
    void ResetConfigChangedFlags();
    // The shared change handler: ORs the sender's "Tag" into the word.
    void ControlChange(QObject* pSender);
    // The cost text can be stored: not empty, a number in the locale's
    // format, not above the largest double (checked when the dialog closes).
    bool CostTextValid() const;
    // Shows or hides the post-scan page (option PostScanActions).
    void SetPostScanPageVisible(bool pVisible);

    // --- commands of the dialog's actions ---------------------------------------------------
    // "Conditionals": the file search dialog preset with the stored condition.
    void PostScanConditionals();
    // "Apply" on the post-scan page.
    void PostScanApply();
    // The condition of the post-scan action, as "Conditionals" gives it
    // (none or empty: no condition).
    void ShowCondition(const TSearchOptionCollectionHM* pCondition);
    // "&Check Data Consistency".
    void CheckDataConsistency();
    // "Set &Observing Server...".
    void SetObservingServer();
    // "&Set Database for this Scan...".
    void SetDatabase();
    // "C&hange Scan Location..." and the "..." button: asks the chooser for
    // the new location of each selected root in turn and moves it there
    // after the location checks. True when a root moved.
    bool ChangeScanLocation();
    // Moves one root to pNewPath (SSH roots with the login) after the
    // checks: length, reachability, not a root yet, the included-folder
    // question. Errors are shown; false when it did not move.
    bool ChangeScanLocation(TCustomRootData* pRoot, const QString& pNewPath, const TRootSSHLogin* pSSHLogin);

    // Asks where a root has moved: pPath holds its path and receives the
    // choice; an SSH root's login may be changed in pSSHLogin. False on
    // Cancel. The default offers the folder dialog for local roots and a
    // text prompt for the others; the dialog installs the Add Scan dialog.
    using TLocationChooser =
        std::function<bool(TCustomRootData* pRoot, QString& pPath, TRootSSHLogin* pSSHLogin)>;
    void SetLocationChooser(TLocationChooser pChooser) { fLocationChooser = std::move(pChooser); }
    // The main window's scan of a root now (the change journal's initial scan).
    std::function<void(TCustomRootData* pRoot)> OnScanRootNow;
    // After a schedule was applied (the dialog updates Scan Now).
    std::function<void()> OnScheduleApplied;
    // After the consistency checks were started (the dialog greys their
    // command while they run).
    std::function<void()> OnConsistencyCheckStarted;
    // After a cost or cost unit was applied (the main window repaints its
    // details list when its cost column shows).
    std::function<void()> OnCostApplied;

    // The first post-scan action of the first selected root and its
    // condition, as XML; empty when it has none.
    const QString& ActionsXML() const { return fActionsXML; }
    const QString& ConditionalsXML() const { return fConditionalsXML; }

    // --- the controls, named as the dialog's pages name them -------------------------------
    TKovPageControl* PageControl = nullptr;
    // Scan Options
    QCheckBox* ReparsePointsCheckBox = nullptr;
    QCheckBox* ADSIncludeCheckBox = nullptr;
    QCheckBox* Md5CheckSumCheckBox = nullptr;
    QCheckBox* SimFolderCheckBox = nullptr;
    QCheckBox* ArchiveIntervalCheckbox = nullptr;
    TKOVSpinEdit* ArchiveIntervalSpinEdit = nullptr;
    QLabel* ArchiveIntervalLabel = nullptr;
    QLabel* CostLabel = nullptr;
    QLineEdit* CostPerGBEdit = nullptr;
    QLineEdit* CostUnitEdit = nullptr;
    QLabel* CostPerGBLabel = nullptr;
    QPushButton* SimFolderScanButton = nullptr;
    // Update Options
    QCheckBox* ScheduleCheckBox = nullptr;
    QGroupBox* ScheduleGroupBox = nullptr;
    TScheduleTriggerFrame* ScheduleTriggerFrame1 = nullptr;
    QCheckBox* ChgJrlCheckBox = nullptr;
    // Scan Filter
    QGroupBox* ExcludesGroupBox = nullptr;
    TKovPatternManager* ExcludePatternManager = nullptr;
    // Expert Settings
    QLabel* ObservingServerLabel = nullptr;
    QLineEdit* ObservingServerEdit = nullptr;
    QLabel* DatabaseLabel = nullptr;
    QComboBox* DatabaseComboBox = nullptr;
    QLabel* UpdateAfterScanValuesLabel = nullptr;
    QPushButton* UpdateAfterScanValuesButton = nullptr;
    QLabel* ScanLocationLabel = nullptr;
    QLineEdit* ScanLocationEdit = nullptr;
    QToolButton* ScanLocationButton = nullptr;
    QCheckBox* CredentialsCheckBox = nullptr;
    QLabel* UserNameLabel = nullptr;
    QLineEdit* UserNameEdit = nullptr;
    QLabel* PasswordLabel = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLabel* UserAccessLabel = nullptr;
    TKovPatternManagerEdit* UserAccessPatternManagerEdit = nullptr;
    // Post Scan Actions
    QWidget* PostScanActionsPage = nullptr;
    QCheckBox* MoveFilesCheckBox = nullptr;
    QLabel* DestinationLabel = nullptr;
    TKovPathEdit* DestinationPathEdit = nullptr;
    QLabel* LogFileLabel = nullptr;
    TKovPathEdit* LogFilePathEdit = nullptr;
    QCheckBox* CreateStubFilesCheckBox = nullptr;
    QComboBox* StubKindComboBox = nullptr;
    QCheckBox* KeepFilePermissionsCheckBox = nullptr;
    QPushButton* PostScanConditionalsButton = nullptr;
    QPushButton* PostScanApplyButton = nullptr;
    QTextEdit* PostScanConditionsOverview = nullptr;

signals:
    // The change-flag word changed (set by an edit, or reset).
    void ConfigChanged(quint32 pFlags);
    // A post-scan action was set or removed for the root (repaint its node).
    void PostScanActionChanged(TCustomRootData* pRoot);

private:
    void CreatePages();
    QWidget* CreateScanOptionsPage();
    QWidget* CreateUpdateOptionsPage();
    QWidget* CreateScanFilterPage();
    QWidget* CreateExpertSettingsPage();
    QWidget* CreatePostScanActionsPage();
    // Gives the control its bit and routes its user edits to ControlChange.
    void Track(QWidget* pControl, quint32 pFlag);
    void MarkChanged(quint32 pFlag);
    bool IsContainer(const TCustomRootData* pRoot) const;
    QList<TCustomRootData*> Selection() const;

    // --- loading and couplings
    void LoadScheduleTrigger(const TCustomScheduleTrigger* pTrigger);
    void CalculateNewStartScanTime(double& pStart);
    void ScheduleCheckBoxClick();
    void Md5CheckSumCheckBoxClick();
    void SimFolderCheckBoxClick();
    void ArchiveIntervalCheckboxClick();
    void CredentialsCheckBoxClick();
    void ExcludePatternsChanged();
    void FillDatabaseComboBox();
    QString SharedExcludePatternsText() const;

    // --- applying the marked settings
    void ApplyCost();
    void ApplyCostUnit();
    void ApplyObservingServer(const QString& pServer);
    void ApplyDatabase(const QString& pDatabase);
    void ApplyChangeJournal();
    void ApplyExcludePatterns();
    void ApplyScanLocation();
    void ApplyUserAccess();
    void ApplyCredentials();
    // The container question for one setting of every selected root: plain
    // roots get pWrite, a container's members on Yes; on any other answer
    // pRestore puts the container's own value back.
    void ApplyToSelection(const QString& pSettingName, const std::function<void(TCustomRootData*)>& pWrite,
                          const std::function<void(TCustomRootData*)>& pRestore);

    // --- the post-scan page
    void LoadPostScanPage();
    void ClearPostScanPage();
    void UpdatePostScanControls();
    void DestinationChanged();

    TRootList* fRootList = nullptr;
    TCustomRootDataList* fSelectedRoots = nullptr;
    TGUIDataBase* fDataBase = nullptr;
    bool fRestricted = false;
    bool fUpdatingScanNow = false;
    bool fLoading = false;
    quint32 fConfigChangedFlags = 0;
    QString fActionsXML;
    QString fConditionalsXML;
    TLocationChooser fLocationChooser;
};

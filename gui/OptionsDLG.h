#pragma once

#include "KovOptionDlg.h"
#include "ThreadScheduling.h"
#include "ViewContracts.h"
#include "ViewTypes.h"

#include <QTimer>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDatabaseConnectionPage;
class TDateFormatComboBox;
class TDistributionListEditor;
class TEmailFrame;
class TFileGroupsEditFrame;
class TGlobalOptionsHM;
class TKOVSpinEdit;
class TKovPatternManager;
class TMainForm;
class TMediaOptionsFrame;
class TSizeValueEdit;
class TViewTypeColumns;

// The program's Options dialog: how the window shows folders, the columns
// of the Details list and of every export kind, file groups, duplicate
// rules, the distributions' intervals, the database connection and the
// local scan agent. Each showing loads every page from the options; OK and
// Apply write them back, and after the dialog closed the window shows what
// changed. The mail settings join the Email page with the mail transport.
class TOptionsDLG : public TKovOptionDlg, public IOptionsUI {
    Q_OBJECT
public:
    enum TPage {
        pgGeneral,
        pgDetails,
        pgFileGroups,
        pgDuplicates,
        pgDistributions,
        pgPrinter,
        pgExcel,
        pgHTML,
        pgCSV,
        pgXML,
        pgText,
        pgEmail,
        pgDatabase,
        pgAgent,
        PageTotal
    };
    // The duplicate criteria's bits.
    enum TCriterion { dcName = 1, dcSize = 4, dcDate = 512, dcMD5 = 2048 };
    static constexpr int ServiceStateInterval = 1000;

    // pForm: the window the dialog serves (none: the options alone, with
    // the General page shown and nothing refreshed afterwards).
    explicit TOptionsDLG(TMainForm* pForm, QWidget* pParent = nullptr);
    ~TOptionsDLG() override;

    // The whole use of the dialog: loading, the modal run and what the
    // window does afterwards. Already shown: only the page changes (1).
    int ShowModal(int pPageIndex) override;
    bool Save() override;
    // Fills every page from the options and clears the change flags (what
    // a showing does before the dialog appears).
    void LoadPages();
    // The page of an export kind; raises EInvalidArgumentValue for a kind
    // without one.
    static int MediaTypeToPageIndex(TMediaType pMediaType);

    bool SettingsChanged() const { return fSettingsChanged; }
    bool FilterFolderChanged() const { return fFilterFolderChanged; }
    bool ScanPriorityChanged() const { return fScanPriorityChanged; }
    bool DuplicatesChanged() const { return fDuplicatesOptionsChanged; }
    bool FileGroupChanged() const { return fFileGroupChanged; }
    bool FileAgesChanged() const { return fFileAgesChanged; }
    bool SizeDistChanged() const { return fSizeDistChanged; }
    // tpNormal while the list shows none.
    TThreadPriority ScanPriority() const;
    void SetScanPriority(TThreadPriority pValue);
    int DuplicatesCriteria() const;
    int ServiceState() const { return fServiceState; }
    // One tick of the agent's state poll: a changed state is shown.
    void ServiceStateTimerTick();
    // Start/Continue (0), Pause (1), Stop (2) on the local agent.
    void ServiceActionExecute(int pTag);

    // General
    QCheckBox* LoadOpendDirectorysCheckBox = nullptr;
    // The program's entry in the file manager's menu of folders.
    QCheckBox* ContextMenuEntryCheckBox = nullptr;
    TKOVSpinEdit* FilterFolderSpinEdit = nullptr;
    QComboBox* FilterFolderComboBox = nullptr;
    QCheckBox* GreyOutDeletedFoldersCheckBox = nullptr;
    QCheckBox* DetermineIconsOnFileTypesCheckBox = nullptr;
    QCheckBox* CompressedColorCheckBox = nullptr;
    TKOVSpinEdit* BoldValueSpinEdit = nullptr;
    QComboBox* BoldModeComboBox = nullptr;
    QCheckBox* PrintBoldCheckBox = nullptr;
    TDateFormatComboBox* DateFormatComboBox = nullptr;
    QCheckBox* TreeGradientCheckBox = nullptr;
    QLabel* GradientColorsLabel = nullptr;
    QPushButton* ColorButton1 = nullptr;
    QPushButton* ColorButton2 = nullptr;
    QWidget* GradientPanel = nullptr;
    QCheckBox* LongToolTipsCheckBox = nullptr;
    // File Groups
    TFileGroupsEditFrame* FileGroupsFrame = nullptr;
    // Duplicates
    QCheckBox* DupLoadPerDirectoryCheckBox = nullptr;
    QCheckBox* DupExcludeSystemFilesCheckBox = nullptr;
    QCheckBox* ExcludeHardlinksCheckBox = nullptr;
    QLabel* MinDuplicatesSizeLabel = nullptr;
    TSizeValueEdit* MinDuplicatesSizeSpinEdit = nullptr;
    TKovPatternManager* DuplicatesExcludePattern = nullptr;
    QCheckBox* DupNameCheckBox = nullptr;
    QCheckBox* DupSizeCheckBox = nullptr;
    QCheckBox* DupDateCheckBox = nullptr;
    QCheckBox* DupMD5CheckBox = nullptr;
    // Distributions
    QTabWidget* DistributionsPageControl = nullptr;
    QComboBox* FileAgesTypeComboBox = nullptr;
    QComboBox* SizeDistTypeComboBox = nullptr;
    TDistributionListEditor* FileAgesEditor() const { return fFileAgesEditor; }
    TDistributionListEditor* SizeDistEditor() const { return fSizeDistEditor; }
    // Export pages: the frame of each kind (Details: cmScreen).
    TMediaOptionsFrame* MediaFrame(TMediaType pMediaType) const;
    QLineEdit* ExcelDefaultTargetPathEdit = nullptr;
    QCheckBox* CollapsableExcelReportCheckBox = nullptr;
    QComboBox* ExcelHyperlinksFormatComboBox = nullptr;
    QComboBox* ListSeperatorCsvComboBox = nullptr;
    // Email: the mail settings below the export format.
    TEmailFrame* EmailFrame = nullptr;
    // Database
    TDatabaseConnectionPage* DatabasePage = nullptr;
    // Agent
    QComboBox* ScanPriorityComboBox = nullptr;
    TKOVSpinEdit* ChgJrlIntervalEdit = nullptr;
    TKOVSpinEdit* MaxThreadsSpinEdit = nullptr;
    QCheckBox* AutoStartCheckBox = nullptr;
    QLabel* ServiceStateLabel = nullptr;
    QLabel* ServiceImage = nullptr;
    QAction* StartServiceAction = nullptr;
    QAction* PauseServiceAction = nullptr;
    QAction* StopServiceAction = nullptr;
    QPushButton* EventLogButton = nullptr;
    QTimer* ServiceStateTimer() { return &fServiceStateTimer; }

protected:
    void PageSelected(int pIndex) override;

private:
    QWidget* CreateGeneralPage();
    QWidget* CreateFileGroupsPage();
    QWidget* CreateDuplicatesPage();
    QWidget* CreateDistributionsPage();
    QWidget* CreateExportPage(TMediaType pMediaType);
    QWidget* CreateAgentPage();
    void LoadGeneral();
    void SaveGeneral();
    void LoadDuplicates();
    void SaveDuplicates();
    void SaveDistributions();
    void LoadAgent();
    void SaveAgent();
    // The mail settings into the options; false (nothing saved, the page
    // shown with the first failing message) when the user changed them into
    // settings that cannot send.
    bool SaveEmail();
    void FilterModeChanged();
    void GradientChanged();
    void SetColor(QPushButton* pButton, quint32 pColor);
    void ChooseColor(QPushButton* pButton);
    void CriterionClicked(QCheckBox* pBox);
    void SetCriteria(int pCriteria);
    // The distribution editor of the inner page, made on its first display.
    void EnsureDistributionEditor();
    void ShowServiceState(quint32 pState);
    // What the window does after the dialog closed with saved settings.
    void ApplyToWindow();

    TMainForm* fForm;
    TGlobalOptionsHM* fOptions;
    bool fSettingsChanged = false;
    TViewTypeColumns* fColumns = nullptr;
    int fServiceState = -1;
    TDistributionListEditor* fFileAgesEditor = nullptr;
    TDistributionListEditor* fSizeDistEditor = nullptr;
    bool fFileAgesChanged = false;
    bool fSizeDistChanged = false;
    bool fScanPriorityChanged = false;
    bool fDuplicatesOptionsChanged = false;
    bool fFilterFolderChanged = false;
    bool fFileGroupChanged = false;
    bool fLoading = false;
    std::array<TMediaOptionsFrame*, MediaTypeCount> fFrames{};
    QTimer fServiceStateTimer;
};

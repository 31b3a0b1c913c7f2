#pragma once

#include "ViewContracts.h"

#include <QMap>

#include <functional>

class QWidget;

// What a report exporter of one medium is handed.
struct TReportExportRequest {
    IHierarchicalElement* Folder = nullptr;
    QString FileName;
    TMediaType MediaType = cmText;
    TRecursionLevel RecursionLevel;
    IKovProgressControl* Progress = nullptr;
    // Chart images written for the report (HTML) or its mail.
    QStringList Images;
};
// Writes (or sends) the report; raises EInvalidArgumentValue for invalid
// mail settings.
using TReportExporter = std::function<bool(const TReportExportRequest&)>;

// What the mail exporter of a list view is handed.
struct TListMailRequest {
    QAbstractItemView* List = nullptr;
    QString ScanPath;
    QString Title;
    int Filter = 0;
    IKovProgressControl* Progress = nullptr;
    QStringList Images;
};
using TListMailExporter = std::function<bool(const TListMailRequest&)>;

// What the save dialog of a report export answers.
struct TReportSaveChoice {
    bool Accepted = false;
    QString FileName;
    TFileFilter FileType = TFileFilter::ffUndefined;
};

// The one view controller of the program: it knows every presenter by its
// view type and routes the main window's requests (refresh, print, copy,
// image and report export) to the presenters that support them. Exactly one
// exists at a time; Instance() reaches it from anywhere. The report
// exporters of the media register themselves as they are built; a medium
// without one exports nothing and answers false.
class TDiskSpaceManagementController : public IDiskSpaceManagementController {
public:
    explicit TDiskSpaceManagementController(IDiskSpaceManagementView* pView);
    ~TDiskSpaceManagementController() override;
    TDiskSpaceManagementController(const TDiskSpaceManagementController&) = delete;
    TDiskSpaceManagementController& operator=(const TDiskSpaceManagementController&) = delete;

    // The program's controller; null when none exists.
    static IDiskSpaceManagementController* Instance();

    // ---- report exporters, one per medium ----
    static void RegisterReportExporter(TMediaType pMediaType, TReportExporter pExporter);
    static void UnregisterReportExporter(TMediaType pMediaType);
    // Whether the medium has a report exporter (mail has none until a sender is built).
    static bool HasReportExporter(TMediaType pMediaType);
    // The mail export of list views; none until it is built.
    static TListMailExporter ListMailExporter;
    // The save dialog of UIExport, set up for the media offered and giving
    // its check boxes' answers back to the options.
    static std::function<TReportSaveChoice(const TFileFilters& pFilters, TFileFilter pSelected,
                                           const QString& pFileName, QAction* pCustomAction,
                                           const TMediaTypes& pMediaTypes)>
        QueryReportFile;
    // Opens a written file with its program (replaced by tests).
    static std::function<void(const QString& pFileName)> OpenFile;
    // The folder chart images of a mail go to.
    static std::function<QString()> TemporaryFolder;

    // ---- IDiskSpaceManagementController ----
    IKovProgressControl* GetProgressForm() override;
    void RegisterPresenter(TDiskSpaceManagementViewType pChartType, const IPresenterPtr& pPresenter) override;
    IPresenterPtr GetPresenter(TDiskSpaceManagementViewType pChartType) const override;
    bool PerformExport(IHierarchicalElement* pFolder, const QString& pFileName, TMediaType pMediaType,
                       const TRecursionLevel& pRecursionLevel,
                       const TDiskSpaceManagementViewTypes& pEmailExportChartAttachments) override;
    bool UIExport(IHierarchicalElement* pFolder, const TMediaTypes& pMediaTypes, QAction* pCustomAction,
                  const QString& pFileName) override;
    bool PerformEmailListExport(QAbstractItemView* pList, const QString& pScanPath, const QString& pTitle,
                                const TDiskSpaceManagementViewTypes& pEmailExportChartAttachments,
                                int pFilter) override;
    void UpdatePresenters(TUpdateActionLevel pUpdateLevel,
                          const TDiskSpaceManagementViewTypes& pDSMViewTypes) override;
    QStringList Export(const TExportOptions& pExportOptions,
                       const TDiskSpaceManagementViewTypes& pDSMViewTypes,
                       bool pAddViewTypeToFileName) override;
    bool Print(const TDiskSpaceManagementViewTypes& pDSMViewTypes, bool pShowPrintDialog,
               bool pFirstPageOnly) override;
    bool CopyToClipboard(TDiskSpaceManagementViewType pDSMViewType) override;
    void ShowStatusText(const QString& pText) override;
    void DragLeave() override;
    IShellDropTargetPtr GetShellDropTarget() override { return fShellDropTarget; }
    void SetShellDropTarget(const IShellDropTargetPtr& pTarget) override { fShellDropTarget = pTarget; }
    ISearch* GetSearch() const override { return fSearch; }
    void SetSearch(ISearch* pSearch) override { fSearch = pSearch; }

    // The name of one view's image: "_" + the view's caption inserted before
    // the extension of the file name (the folders of the path stay as they
    // are).
    static QString AddViewTypeToFileName(const QString& pFilePath, TDiskSpaceManagementViewType pViewType);
    // The e-mail settings dialog; "Review settings" opens the options on the
    // mail page.
    void ShowEmailSettingsDialog(const QString& pMessage);

protected:
    bool IsSelected(TDiskSpaceManagementViewType pViewType, const TDiskSpaceManagementViewTypes& pSet) const;
    QStringList ExportChartImages(const QString& pFilePath, const TDiskSpaceManagementViewTypes& pCharts);

    ISearch* fSearch = nullptr;
    int fOptionsDlgPageControlIndex = 0;
    std::unique_ptr<IKovProgressControl> fProgressForm;
    IShellDropTargetPtr fShellDropTarget;
    QMap<int, IPresenterPtr> fPresenters;
    IOptionsUIPtr fOptionsUI;
    IDiskSpaceManagementView* fView;
    // The owner of the progress dialog.
    QWidget* fProgressOwner = nullptr;
};

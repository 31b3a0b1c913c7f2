/*
 * Runs the application's views and exports from one central object. Presenters are registered per
 * view type, and updating, printing, copying and image export look them up there and ask by
 * dynamic_cast what they can do. Report exports go from UIExport, which settles the medium and
 * file, to PerformExport, which checks the target, gathers chart images and calls the exporter
 * registered for that medium. The exporters, the file dialog, the opening of files and the
 * temporary folder are replaceable functions, so they must be set before the export that uses
 * them. One controller may exist at a time, and Instance gives access to it.
 */
#include "DiskSpaceManagementController.h"

#include "BaseDataHM.h"
#include "CheckBoxFileDialog.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "GlobalOptionsHM.h"
#include "Path.h"
#include "Process.h"
#include "ReportSaveSettings.h"
#include "SystemUtils.h"
#include "ViewTypes.h"
#include "WinProgressDialog.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

namespace {

// Set by the constructor and cleared by the destructor; not owned here. It is null while no
// controller exists.
TDiskSpaceManagementController* gController = nullptr;

// A static inside the function is built on first use, so exporters can be registered before a
// controller exists and stay registered after it is gone.
QMap<int, TReportExporter>& Exporters()
{
    static QMap<int, TReportExporter> exporters;
    return exporters;
}

// A null folder, an element that is no TBaseDataHM and one without a root all answer false, so
// callers need no checks of their own.
bool RootHasState(IHierarchicalElement* pFolder, TRootState pState)
{
    auto* data = dynamic_cast<TBaseDataHM*>(pFolder);
    TCustomRootData* root = data ? data->GetRoot() : nullptr;
    return root && root->StateBits().Contains(pState);
}

QString ApplicationTitle()
{
    return QCoreApplication::applicationName();
}

TGlobalOptionsHM* Options()
{
    return TGlobalOptionsHM::Instance();
}

// The stored settings go into the properties before the dialog opens and are saved back only after
// it was accepted. A cancelled dialog returns the untouched choice and changes no settings.
TReportSaveChoice DefaultQueryReportFile(const TFileFilters& pFilters, TFileFilter pSelected,
                                         const QString& pFileName, QAction* pCustomAction,
                                         const TMediaTypes& pMediaTypes)
{
    TKovSaveDialogProperties properties =
        TKovSaveDialogProperties::Create(QStringLiteral("Save Harrowmere Data"));
    properties.FileName = pFileName;
    properties.FileFilters = pFilters;
    properties.FileFilterSelected = pSelected;
    // The overwrite question belongs to the export itself.
    properties.Options |= QFileDialog::DontConfirmOverwrite;
    TReportSaveSettings::ApplyToSaveSettings(properties, pMediaTypes);
    TReportSaveChoice choice;
    TKOVCheckBoxSaveDialog dialog(QApplication::activeWindow(), properties, pCustomAction);
    if (!dialog.Execute())
        return choice;
    choice.Accepted = true;
    choice.FileName = dialog.FileName;
    choice.FileType = dialog.GetSeletedFileType();
    // The user's answers must be copied back first, because the settings are saved from the
    // properties and not from the dialog.
    properties.FileName = choice.FileName;
    properties.FileFilterSelected = choice.FileType;
    properties.CheckState1 = dialog.Checked1;
    properties.CheckState2 = dialog.Checked2;
    TReportSaveSettings::ApplySaveSettings(properties, pMediaTypes);
    return choice;
}

// Media without a file type in the save dialog, such as the printer and mail, give ffUndefined;
// UIExport leaves those out of the filters.
TFileFilter FilterOfMedium(TMediaType pMedium)
{
    switch (pMedium) {
    case cmExcel:
        return TFileFilter::ffExcelSave;
    case cmText:
        return TFileFilter::ffText;
    case cmHTML:
        return TFileFilter::ffHtml;
    case cmCSV:
        return TFileFilter::ffCsv;
    case cmXML:
        return TFileFilter::ffXml;
    case cmPDF:
        return TFileFilter::ffPdf;
    default:
        return TFileFilter::ffUndefined;
    }
}

} // namespace

std::function<TReportSaveChoice(const TFileFilters&, TFileFilter, const QString&, QAction*, const TMediaTypes&)>
    TDiskSpaceManagementController::QueryReportFile = DefaultQueryReportFile;
std::function<void(const QString&)> TDiskSpaceManagementController::OpenFile = [](const QString& pFileName) {
    TProcess::Start(pFileName);
};
TListMailExporter TDiskSpaceManagementController::ListMailExporter;
std::function<QString()> TDiskSpaceManagementController::TemporaryFolder = [] {
    return TPath::GetTempPath();
};

TExportOptions TExportOptions::Create(const QString& pFilePath, TFileFilter pFileType, int pImageWidth,
                                      int pImageHeight)
{
    TExportOptions options;
    options.FilePath = pFilePath;
    // An explicit type wins over the path's. Only ffUndefined makes the path decide.
    options.FileType =
        pFileType == TFileFilter::ffUndefined ? TFileFilterUtils::GetFileType(pFilePath) : pFileType;
    options.ImageWidth = pImageWidth;
    options.ImageHeight = pImageHeight;
    return options;
}

TDiskSpaceManagementController::TDiskSpaceManagementController(IDiskSpaceManagementView* pView) : fView(pView)
{
    // The check comes before the assignment, so a refused second controller leaves the first one
    // in place; its destructor does not run either, as the constructor threw.
    if (gController)
        throw EInvalidArgumentValue(
            QStringLiteral("A controller has already been created for this application."));
    gController = this;
}

TDiskSpaceManagementController::~TDiskSpaceManagementController()
{
    // The presenters are released while Instance still returns this controller, so one that is
    // destroyed here can still reach it. Presenters are shared: one that is held elsewhere lives
    // on.
    fPresenters.clear();
    if (gController == this)
        gController = nullptr;
}

IDiskSpaceManagementController* TDiskSpaceManagementController::Instance()
{
    return gController;
}

void TDiskSpaceManagementController::RegisterReportExporter(TMediaType pMediaType, TReportExporter pExporter)
{
    Exporters().insert(int(pMediaType), std::move(pExporter));
}

void TDiskSpaceManagementController::UnregisterReportExporter(TMediaType pMediaType)
{
    Exporters().remove(int(pMediaType));
}

// A missing entry yields an empty function, which converts to false; an empty function that was
// registered counts as no exporter too.
bool TDiskSpaceManagementController::HasReportExporter(TMediaType pMediaType)
{
    return bool(Exporters().value(int(pMediaType)));
}

// The dialog is made on first need and then kept for later exports. With NOGUI set, or with
// neither a progress owner nor an active window, the result is null, and the next call tries
// again. Callers must therefore accept a null progress.
IKovProgressControl* TDiskSpaceManagementController::GetProgressForm()
{
    if (!fProgressForm && !(Options() && Options()->NOGUI())) {
        QWidget* owner = fProgressOwner ? fProgressOwner : QApplication::activeWindow();
        if (owner) {
            auto dialog = std::make_unique<TWinProgressDialog>(owner, ProgressDialogFlags::AutoTime |
                                                                          ProgressDialogFlags::NoMinimize);
            dialog->SetCaption(ApplicationTitle());
            dialog->SetTextLine1(QStringLiteral("Folders"));
            fProgressForm = std::move(dialog);
        }
    }
    return fProgressForm.get();
}

void TDiskSpaceManagementController::RegisterPresenter(TDiskSpaceManagementViewType pChartType,
                                                       const IPresenterPtr& pPresenter)
{
    // Both checks run before the insert, so a view type never gets a null presenter, nor a second
    // one that silently replaces the first.
    if (!pPresenter)
        throw EArgumentNilException(QStringLiteral("pPresenter"));
    if (fPresenters.contains(int(pChartType)))
        throw EInvalidArgumentValue(
            QStringLiteral("A presenter is already registered for the view %1.").arg(int(pChartType)));
    fPresenters.insert(int(pChartType), pPresenter);
}

IPresenterPtr TDiskSpaceManagementController::GetPresenter(TDiskSpaceManagementViewType pChartType) const
{
    return fPresenters.value(int(pChartType));
}

// An empty set stands for the views now visible, not for none. Without a view object nothing is
// visible, so an empty set then selects nothing.
bool TDiskSpaceManagementController::IsSelected(TDiskSpaceManagementViewType pViewType,
                                                const TDiskSpaceManagementViewTypes& pSet) const
{
    if (pSet.IsEmpty())
        return fView && fView->IsVisible(pViewType);
    return pSet.Contains(pViewType);
}

void TDiskSpaceManagementController::UpdatePresenters(TUpdateActionLevel pUpdateLevel,
                                                      const TDiskSpaceManagementViewTypes& pDSMViewTypes)
{
    for (int i = 0; i < DiskSpaceViewTypeCount; ++i) {
        const auto viewType = TDiskSpaceManagementViewType(i);
        // A copy: an update may register or drop nothing, but keeps the
        // presenter alive while it runs.
        if (const IPresenterPtr presenter = fPresenters.value(i);
            presenter && IsSelected(viewType, pDSMViewTypes))
            presenter->Update(pUpdateLevel);
    }
}

bool TDiskSpaceManagementController::Print(const TDiskSpaceManagementViewTypes& pDSMViewTypes,
                                           bool pShowPrintDialog, bool pFirstPageOnly)
{
    // Every view in the set is printed; the answer is false as soon as one
    // of them failed or cannot print, not only when the last one did.
    bool result = true;
    // The set is taken literally here: an empty one prints nothing and answers true, unlike in
    // UpdatePresenters and Export. A view without a presenter is skipped and does not spoil the
    // result, while a presenter that is not printable does.
    for (int i = 0; i < DiskSpaceViewTypeCount; ++i) {
        if (!pDSMViewTypes.Contains(TDiskSpaceManagementViewType(i)))
            continue;
        const IPresenterPtr presenter = fPresenters.value(i);
        if (!presenter)
            continue;
        auto* printable = dynamic_cast<IPrintable*>(presenter.get());
        // Printing is done in a statement of its own, because "result && Print(...)" would skip
        // the remaining views after the first failure.
        const bool printed = printable && printable->Print(pShowPrintDialog, pFirstPageOnly);
        result = result && printed;
    }
    return result;
}

bool TDiskSpaceManagementController::CopyToClipboard(TDiskSpaceManagementViewType pDSMViewType)
{
    const IPresenterPtr presenter = fPresenters.value(int(pDSMViewType));
    // For a view without a presenter the cast gets a null pointer and gives null, so the answer is
    // false.
    auto* copyable = dynamic_cast<IToClipboardCopyable*>(presenter.get());
    return copyable && copyable->CopyToClipboard();
}

QString TDiskSpaceManagementController::AddViewTypeToFileName(const QString& pFilePath,
                                                              TDiskSpaceManagementViewType pViewType)
{
    // Only the file name changes: a folder of the path may contain the same
    // "." + extension text.
    const int slash = pFilePath.lastIndexOf(u'/');
    // Without a slash the index is -1, so the folder is empty and the name is the whole path. For
    // "/a.jpg/disk.jpg" the folder stays "/a.jpg/" and only "disk.jpg" gets the caption, as in
    // "disk_Caption.jpg"; a plain "disk" becomes "disk_Caption".
    const QString folder = pFilePath.left(slash + 1);
    const QString name = pFilePath.mid(slash + 1);
    const QString extension = QFileInfo(name).suffix();
    const QString caption = GetDiskSpaceViewTypeCaption(pViewType);
    if (extension.isEmpty())
        return folder + name + u'_' + caption;
    QString newName = name;
    newName.replace(u'.' + extension, QStringLiteral("_%1.%2").arg(caption, extension));
    return folder + newName;
}

// Runs the selected views in the order of their types and returns the paths of those that were
// written; a failed export is left out and does not stop the others. With pAddViewTypeToFileName
// the caption tells the files apart, otherwise a new unique name is requested after each view.
QStringList TDiskSpaceManagementController::Export(const TExportOptions& pExportOptions,
                                                   const TDiskSpaceManagementViewTypes& pDSMViewTypes,
                                                   bool pAddViewTypeToFileName)
{
    TExportOptions options = pExportOptions;
    options.FilePath = TPath::GetValidFilePath(options.FilePath);
    // Each name is built from this unchanged path. Building on the previous one would pile up
    // captions: "disk_A.jpg" would be followed by "disk_A_B.jpg" in place of "disk_B.jpg".
    const QString basePath = options.FilePath;
    QStringList result;
    for (int i = 0; i < DiskSpaceViewTypeCount; ++i) {
        const auto viewType = TDiskSpaceManagementViewType(i);
        const IPresenterPtr presenter = fPresenters.value(i);
        auto* exportable = dynamic_cast<IExportable*>(presenter.get());
        if (!exportable || !IsSelected(viewType, pDSMViewTypes))
            continue;
        // Fills a view that is not on screen too.
        presenter->Update(ualFull);
        if (pAddViewTypeToFileName)
            options.FilePath = AddViewTypeToFileName(basePath, viewType);
        if (exportable->Export(options))
            result << options.FilePath;
        if (!pAddViewTypeToFileName)
            options.FilePath = TPath::GetUniqueFileName(options.FilePath);
    }
    return result;
}

QStringList TDiskSpaceManagementController::ExportChartImages(const QString& pFilePath,
                                                              const TDiskSpaceManagementViewTypes& pCharts)
{
    // Export would take an empty set as the visible views; here it means that no images are
    // wanted.
    if (pCharts.IsEmpty())
        return {};
    return Export(TExportOptions::Create(pFilePath), pCharts, true);
}

bool TDiskSpaceManagementController::UIExport(IHierarchicalElement* pFolder, const TMediaTypes& pMediaTypes,
                                              QAction* pCustomAction, const QString& pFileName)
{
    // The order is a preference: the first medium found is taken when no dialog is shown, and is
    // preselected when one is. With cmCSV and cmHTML requested in an automated start, cmHTML wins.
    // If none is found, cmText stays.
    static const TMediaType order[] = {cmText, cmExcel, cmPrinter, cmHTML, cmCSV, cmXML, cmMail, cmPDF};
    TMediaType medium = cmText;
    QString fileName = pFileName;
    if (TKOVCommonGlobalOptions::AutomatedStart() || pMediaTypes.Contains(cmMail)) {
        for (TMediaType candidate : order) {
            if (pMediaTypes.Contains(candidate)) {
                medium = candidate;
                break;
            }
        }
    } else {
        TFileFilters filters;
        TFileFilter selected = TFileFilter::ffUndefined;
        for (TMediaType candidate : order) {
            const TFileFilter filter = FilterOfMedium(candidate);
            if (pMediaTypes.Contains(candidate) && filter != TFileFilter::ffUndefined) {
                filters.Include(filter);
                if (selected == TFileFilter::ffUndefined)
                    selected = filter;
            }
        }
        // Reached when the requested media have no file type, for example the printer alone: the
        // dialog then offers text files.
        if (filters.IsEmpty()) {
            filters.Include(TFileFilter::ffText);
            selected = TFileFilter::ffText;
        }
        const TReportSaveChoice choice = QueryReportFile(filters, selected, pFileName, pCustomAction, pMediaTypes);
        if (!choice.Accepted)
            return false;
        fileName = choice.FileName;
        // The user may have picked another type than the preselected one, so the medium follows
        // the dialog's answer. The recursion level below is read for this medium and thus has to
        // come after it.
        medium = TMediaOptions::MediaTypeFromFileFilter(choice.FileType);
    }
    TRecursionLevel level = TRecursionLevel::Full();
    if (Options() && Options()->fMedia)
        level = Options()->fMedia->Settings(medium).GetRecursionLevel();
    return PerformExport(pFolder, fileName, medium, level, TDiskSpaceManagementViewTypes());
}

// Checks the scan's state and the target file first, then builds the request, runs the exporter
// and reports the outcome. pFolder is looked at again after the exporter has returned, so it must
// outlive the whole export.
bool TDiskSpaceManagementController::PerformExport(
    IHierarchicalElement* pFolder, const QString& pFileName, TMediaType pMediaType,
    const TRecursionLevel& pRecursionLevel, const TDiskSpaceManagementViewTypes& pEmailExportChartAttachments)
{
    const bool automated = TKOVCommonGlobalOptions::AutomatedStart();
    TGlobalOptionsHM* options = Options();
    // The state belongs to the root, so an export of any folder in the same scan blocks a second
    // one.
    if (RootHasState(pFolder, rsExporting)) {
        TDialog::Show(QStringLiteral("Please wait until the current export of this scan is finished."),
                      TKovDialogType::dtInformation, {dbOk}, drOk);
        return false;
    }
    const bool appends =
        options && options->fMedia && options->fMedia->Settings(pMediaType).fAppendtoExistingFiles;
    QString fileName = pFileName;
    // The default file is filled in before the existence test below, so that it is protected from
    // unasked replacement just like a file the caller names.
    if (pMediaType == cmExcel && fileName.isEmpty() && options)
        fileName = options->fDefaultExcelExportFile;
    // An existing file is a conflict only when the medium does not append. In an automated start
    // nobody can answer the question, so the export ends with false and the file is kept; mail
    // exports do the same.
    if (!appends && !fileName.isEmpty() && QFileInfo::exists(fileName)) {
        if (automated || pMediaType == cmMail)
            return false;
        const TKovDialogResult answer = TDialog::Show(
            QStringLiteral("A file named \"%1\" already exists.").arg(QFileInfo(fileName).fileName()) +
                u'\n' + QStringLiteral("Are you sure you want to replace the existing file?"),
            TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo);
        if (answer != drYes)
            return false;
        IODeleteFile(fileName, true);
    }

    // Taken after the question about replacing the file, so the time the user needs to answer is
    // not counted. The time for the chart images is.
    const quint64 start = TSystem::TickCount();
    const TReportExporter exporter = Exporters().value(int(pMediaType));
    if (!exporter)
        return false; // printer, screen, XML and PDF go through the main window
    TReportExportRequest request;
    request.Folder = pFolder;
    request.FileName = fileName;
    request.MediaType = pMediaType;
    request.RecursionLevel = pRecursionLevel;
    request.Progress = GetProgressForm();
    // The medium's own chart choice, cut down to the views that are charts. It is 0 without
    // options or media settings, which means no images.
    const quint32 mediumCharts =
        options && options->fMedia
            ? quint32(options->fMedia->Settings(pMediaType).ChartsMask()) & ChartViewsMask
            : 0;
    // The images go beside the report and take its name: "/out/scan.2.html" leads to
    // "/out/scan.2.jpg", to which ExportChartImages adds each view's caption. They must be written
    // before the exporter runs, as the request carries their paths.
    if (pMediaType == cmHTML && mediumCharts != 0) {
        request.Images =
            ExportChartImages(QFileInfo(fileName).path() + u'/' + QFileInfo(fileName).completeBaseName() +
                                  QStringLiteral(".jpg"),
                              TDiskSpaceManagementViewTypes::FromMask(mediumCharts));
    } else if (pMediaType == cmMail) {
        // Charts named by the caller replace those of the mail settings; the two sets are not
        // merged. If both are empty, no image is attached.
        const TDiskSpaceManagementViewTypes charts =
            pEmailExportChartAttachments.IsEmpty() ? TDiskSpaceManagementViewTypes::FromMask(mediumCharts)
                                                   : pEmailExportChartAttachments;
        request.Images =
            ExportChartImages(TemporaryFolder() + u'/' + ApplicationTitle() + QStringLiteral(".jpg"), charts);
    }
    bool result = false;
    // Only for mail does this exception lead to the email settings dialog. For other media it is
    // passed on unchanged to the caller, and the status text below is not reached.
    try {
        result = exporter(request);
    } catch (const EInvalidArgumentValue& e) {
        if (pMediaType != cmMail)
            throw;
        ShowEmailSettingsDialog(QString::fromUtf8(e.what()));
        return false;
    }
    const double seconds = double(TSystem::TickCount() - start) / 1000.0;
    qDebug().noquote() << (QStringLiteral("Export done in %1 s.").arg(seconds, 0, 'f', 2));
    const bool cancelled = request.Progress && request.Progress->IsCancelled();
    // The window says how the export ended: it may have been long.
    if (pMediaType != cmMail && !fileName.isEmpty()) {
        const QString medium = MediaTypeToString(pMediaType);
        // Cancellation is tested first, so a cancelled export is shown as cancelled whatever the
        // exporter returned. The texts are filled by one arg call with several values, so a "%1"
        // inside a file name is not taken for a place marker.
        ShowStatusText(cancelled  ? QObject::tr("%1 export cancelled: %2").arg(medium, fileName)
                       : result   ? QObject::tr("%1 export written to %2 (%3 s)")
                                      .arg(medium, fileName, QLocale().toString(seconds, 'f', 1))
                                  : QObject::tr("%1 export failed: %2").arg(medium, fileName));
    }
    // The state is read anew because the scan may have begun to be removed during the export; the
    // written file is then not opened.
    if (!automated && pMediaType != cmMail && result && options && options->fOpenSavedFiles && !cancelled &&
        !RootHasState(pFolder, rsRemoving))
        OpenFile(fileName);
    return result;
}

// Mails a list through ListMailExporter. Unlike PerformExport it does not consult the mail
// settings for charts: only those passed in are attached, and an empty set attaches none.
bool TDiskSpaceManagementController::PerformEmailListExport(
    QAbstractItemView* pList, const QString& pScanPath, const QString& pTitle,
    const TDiskSpaceManagementViewTypes& pEmailExportChartAttachments, int pFilter)
{
    // Tested before anything else, so that no progress window is made and no images are written
    // when nothing could send them.
    if (!ListMailExporter)
        return false;
    TListMailRequest request;
    request.List = pList;
    request.ScanPath = pScanPath;
    request.Title = pTitle;
    request.Filter = pFilter;
    request.Progress = GetProgressForm();
    request.Images = ExportChartImages(TemporaryFolder() + u'/' + ApplicationTitle() + QStringLiteral(".jpg"),
                                       pEmailExportChartAttachments);
    try {
        return ListMailExporter(request);
    } catch (const EInvalidArgumentValue& e) {
        ShowEmailSettingsDialog(QString::fromUtf8(e.what()));
        return false;
    }
}

// Shows pMessage with a choice between going to the email settings and cancelling. It only informs
// and leads to the settings: both callers return false afterwards and do not repeat the export.
void TDiskSpaceManagementController::ShowEmailSettingsDialog(const QString& pMessage)
{
    auto buttons = std::make_shared<TKovDialogCustomButtons>();
    // The number 100 ties this button to the test of the answer below, so the two must change
    // together.
    buttons->append(TKovDialogCustomButton::Create(QStringLiteral("Review settings"),
                                                   QStringLiteral("Go to the email settings page."), 100));
    buttons->append(TKovDialogCustomButton::Create(QStringLiteral("&Cancel"),
                                                   QStringLiteral("Cancel and go back."), 101));
    const TModalResult answer =
        TDialog::ShowTaskDialog(pMessage, QStringLiteral("Invalid email settings"),
                                QStringLiteral("Invalid email settings"), diWarning, buttons, 100);
    // Unattended, nobody could answer the settings dialog: it would wait
    // forever.
    if (answer == 100 && !TDialog::IsQuiet()) {
        if (IOptionsUIPtr optionsUI = GetOptionsUI())
            optionsUI->ShowModal(fOptionsDlgPageControlIndex);
    }
}

void TDiskSpaceManagementController::ShowStatusText(const QString& pText)
{
    if (fView)
        fView->ShowStatusText(pText);
}

void TDiskSpaceManagementController::DragLeave()
{
    // The target is told first and released afterwards. A second call finds no target and does
    // nothing.
    if (fShellDropTarget) {
        fShellDropTarget->DragLeave();
        fShellDropTarget.reset();
    }
}

// The main window's exports of the tree: the dispatch by medium, the
// clipboard, print, PDF and XML paths, the XML import, and the report
// writers the controller runs for the file formats.
#include "MainForm.h"

#include "BackgroundRead.h"
#include "BaseDataHM.h"
#include "BulkBranchReads.h"
#include "BusyCursor.h"
#include "CheckBoxFileDialog.h"
#include "CustomRootData.h"
#include "Dialog.h"
#include "DirTreeModel.h"
#include "EmailExport.h"
#include "EmailListExport.h"
#include "DiskSpaceManagementController.h"
#include "ExcelExport.h"
#include "FileFilters.h"
#include "FolderDataHM.h"
#include "GraphicsUtils.h"
#include "HRMXMLExport.h"
#include "HTMLExport.h"
#include "HarrowmereController.h"
#include "OptionObjects.h"
#include "OffWindowWork.h"
#include "OptionsDLG.h"
#include "PrinterExport.h"
#include "PrinterHelpers.h"
#include "ReportPrinter.h"
#include "RootList.h"
#include "RootSelection.h"
#include "TextExport.h"
#include "TreeTextExport.h"
#include "WindowsEventLog.h"

#include <utility>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>

namespace {

// How deep an export's branch is loaded below its node.
constexpr int BranchLevels = 127;

// Metadata is computed in the calling thread while an export runs; the
// flag is back as it was on every way out.
class TForceSyncScope {
public:
    // Keeps the old value instead of assuming false, so scopes can nest. Export opens one and
    // ExportToClipboard another on the same flag: the inner one finds true and puts back true, and
    // only the outer one brings back the value from before the export.
    explicit TForceSyncScope(bool& pFlag) : fFlag(pFlag), fWas(pFlag) { fFlag = true; }
    ~TForceSyncScope() { fFlag = fWas; }
    // A copy would put the flag back a second time, at a moment of its own, so there is none.
    TForceSyncScope(const TForceSyncScope&) = delete;
    TForceSyncScope& operator=(const TForceSyncScope&) = delete;

private:
    // A reference to the caller's flag, which must outlive the scope.
    bool& fFlag;
    bool fWas;
};

// "Harrowmere - PDF Export" and the like.
QString ProposedFileName(const QString& pMediumCaption)
{
    // One arg call fills the three places in a single pass, so a percent sign inside a name is not
    // taken for a further place.
    return QStringLiteral("%1 - %2 %3").arg(QCoreApplication::applicationName(), pMediumCaption,
                                            QStringLiteral("Export"));
}

// The medium's settings inside the options, not a copy: a write through the pointer changes the
// options themselves. Null when there are no options or they hold no media, so callers check
// before use.
TMediaSettings* SettingsOf(TGlobalOptionsHM* pOptions, TMediaType pMediaType)
{
    return pOptions && pOptions->fMedia ? &pOptions->fMedia->Settings(pMediaType) : nullptr;
}

// Unpacks a request for a writer that makes a file. The mail writer does not come through here,
// since it exports with an empty file name.
bool WriteReport(IHierarchicalExport& pExporter, const TReportExportRequest& pRequest)
{
    return pExporter.Export(pRequest.Folder, pRequest.FileName, pRequest.RecursionLevel, &pRequest.Images,
                            pRequest.Progress);
}

// The window's notification-area icon, when it has one.
IMailNotificationIconPtr WindowTrayIcon()
{
    // Null when there is no window or it has no icon among its children.
    TMainForm* form = TMainForm::Instance();
    QSystemTrayIcon* icon = form ? form->findChild<QSystemTrayIcon*>() : nullptr;
    return icon ? std::make_shared<TTrayIconNotification>(icon) : nullptr;
}

// Sends a report mail. Unattended, a mail that failed, was refused or sent
// nothing leaves its reason with the window for the caller (automation) to
// report; every such failure is in the event log.
bool SendReportMail(TEmailExportBase& pMail, const std::function<bool()>& pSend)
{
    // Set before pSend runs, so that a failure reported while sending is already caught. The
    // window is looked up when the callback runs, so the mail object keeps no pointer to it.
    pMail.OnSendDone = [](bool pSent, const QString& pReason) {
        if (!pSent && TEmailExportBase::Unattended())
            if (TMainForm* form = TMainForm::Instance())
                form->NoteMailError(pReason);
    };
    try {
        return pSend();
    } catch (const EInvalidArgumentValue& e) {
        const QString reason = e.Message();
        // The settings dialog that follows writes to the event log when
        // nobody can see it.
        if (!TDialog::IsQuiet())
            TWindowsEventLog::LogError(reason, 1);
        // With a user present nothing is noted with the window, and the exception alone carries
        // the reason.
        if (TEmailExportBase::Unattended())
            if (TMainForm* form = TMainForm::Instance())
                form->NoteMailError(reason);
        // Goes on to the caller with its original type, so a refused mail is not mistaken for an
        // export that merely returned false.
        throw;
    }
}

// An off-window work's view of the read that runs it.
class TTaskProgress : public TOffWindowWork::TProgress {
public:
    // Holds the task by reference, so the object may live only as long as the task runs. The
    // runner below creates it inside the task's own function.
    explicit TTaskProgress(TBackgroundRead::TTask& pTask) : fTask(pTask) {}
    bool Stopped() const override { return fTask.Stopped(); }
    void SetMax(qint64 pMax) override { fTask.SetMax(pMax); }
    void StepBy(qint64 pDone) override { fTask.StepBy(pDone); }

private:
    TBackgroundRead::TTask& fTask;
};

} // namespace

void TMainForm::RegisterReportWriters()
{
    // An export's reads of a whole branch and a report's pages take long on
    // a large tree: a worker runs them while the window answers; work with
    // a caption shows its progress, with Cancel, over the active window.
    TOffWindowWork::Runner = [](const QString& pCaption, const QString& pText, const TOffWindowWork::TWork& pWork) {
        // Stays null for work without a caption. With one, the active window is the owner, or the
        // main window when the program has no active window.
        QWidget* owner = nullptr;
        if (!pCaption.isEmpty())
            owner = QApplication::activeWindow() ? QApplication::activeWindow() : TMainForm::Instance();
        // The work is captured by reference, which needs Run to return only after the task has
        // ended.
        return TBackgroundRead::Run(owner, pCaption, pText, [&](TBackgroundRead::TTask& pTask) {
            TTaskProgress progress(pTask);
            pWork(progress);
        });
    };
    // Subjects name paths shortened in the active window's font.
    TEmailExportBase::ShortenToWidth = [](const QString& pText, int pWidth) {
        return ShortenNameToWidth(pText, pWidth);
    };
    TDiskSpaceManagementController::RegisterReportExporter(cmMail, [](const TReportExportRequest& pRequest) {
        // A new mail object for each request, so no callback or state is carried over from an
        // earlier report.
        const std::shared_ptr<TEmailExport> mail = TEmailExport::MakeShared(true);
        return SendReportMail(*mail, [&] {
            return mail->Export(pRequest.Folder, QString(), pRequest.RecursionLevel, &pRequest.Images,
                                pRequest.Progress);
        });
    });
    TDiskSpaceManagementController::ListMailExporter = [](const TListMailRequest& pRequest) {
        // The request carries the list in a general form. One that is not a QTreeView ends here
        // with false, before a mail object exists and without a reason noted.
        auto* list = qobject_cast<QTreeView*>(pRequest.List);
        if (!list)
            return false;
        const auto mail = std::make_shared<TEmailListExport>(list, TVSTTextSourceType(pRequest.Filter),
                                                             WindowTrayIcon(), true, pRequest.Progress,
                                                             pRequest.Images, pRequest.Title, pRequest.ScanPath);
        return SendReportMail(*mail, [&] {
            mail->Send();
            // Unattended, only a mail that was really sent counts as success. With a user present
            // the lack of a failure reason is enough, so a mail that was not sent but gave no
            // reason still returns true.
            return TEmailExportBase::Unattended() ? mail->Sent() : mail->FailureReason().isEmpty();
        });
    };
    TDiskSpaceManagementController::RegisterReportExporter(cmText, [](const TReportExportRequest& pRequest) {
        TTextExport exporter;
        return WriteReport(exporter, pRequest);
    });
    TDiskSpaceManagementController::RegisterReportExporter(cmCSV, [](const TReportExportRequest& pRequest) {
        TCSVExport exporter;
        return WriteReport(exporter, pRequest);
    });
    TDiskSpaceManagementController::RegisterReportExporter(cmHTML, [](const TReportExportRequest& pRequest) {
        // Read at each export rather than at registration, so a change of the option takes effect
        // with the next report. Without settings the static writer is used.
        const TMediaSettings* settings = SettingsOf(TGlobalOptionsHM::Instance(), cmHTML);
        if (settings && settings->fExpandableReport) {
            TDynamicHTMLExport exporter;
            return WriteReport(exporter, pRequest);
        }
        TStaticHTMLExport exporter;
        return WriteReport(exporter, pRequest);
    });
    TDiskSpaceManagementController::RegisterReportExporter(cmExcel, [](const TReportExportRequest& pRequest) {
        // The sheet name is taken when the report is written. SaveCurrentRootToExcel relies on
        // this: it stores the name in the options just before it starts the export.
        const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        TExcelExport exporter(options ? options->fExcelSheetName : QString());
        return WriteReport(exporter, pRequest);
    });
}

void TMainForm::ConnectExportActions()
{
    // Comes first because Export refuses a mail while no writer is registered for it.
    RegisterReportWriters();
    // The root's commands export the root folder, the branch commands the
    // selected element; each carries its medium.
    const auto connectMedium = [this](QAction* pAction, bool pBranch) {
        if (!pAction)
            return;
        // Root, selection and medium are all looked up when the command is triggered, so the
        // connection stays right when the tree changes. Without a current root the root commands
        // pass null, and Export or the method it calls deals with that.
        connect(pAction, &QAction::triggered, this, [this, pAction, pBranch] {
            TCustomRootData* root = CurrentRoot();
            TBaseDataHM* element = pBranch ? SelectedTreeNodeData() : root ? root->GetRootFolder() : nullptr;
            Export(element, TMediaType(pAction->data().toInt()));
        });
    };
    for (QAction* action : {CopyToClipboardAction, TextExportAction, CSVExportAction, ExcelExportAction,
                            HTMLExportAction, PDFExportAction, PrintAction, ExportEmailAction})
        connectMedium(action, false);
    for (QAction* action : {CopySubfolderToClipboardAction, TextSubfolderExportAction, CSVSubfolderExportAction,
                            ExcelSubfolderExportAction, HTMLSubfolderExportAction, PDFSubFolderExportAction,
                            PrintSubfolderAction})
        connectMedium(action, true);
    connect(XMLExportAction, &QAction::triggered, this, &TMainForm::XMLExportActionExecute);
    connect(XMLImportAction, &QAction::triggered, this, &TMainForm::XMLImportActionExecute);
    // Takes the root of the selected node, where PrintAction takes the current root. A null folder
    // is passed on when nothing is selected.
    connect(DirectPrintAction, &QAction::triggered, this, [this] {
        TCustomRootData* root = SelectedNodeRoot();
        PrintCurrentRootSilent(root ? root->GetRootFolder() : nullptr);
    });
    connect(CustomizeExportAction, &QAction::triggered, this, &TMainForm::CustomizeExportActionExecute);
    // The commands follow the tree's selection and its roots.
    if (fDirTree) {
        // These connections hold to the selection model and the tree model in place now. If either
        // were replaced later, the commands would no longer follow the tree.
        connect(fDirTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TMainForm::UpdateExportActions);
        // A level that loads, or an export's walk, inserts its rows one by
        // one: the commands are looked at once the changes of a pass of the
        // event loop are in, with the print server's last answer.
        auto* later = new QTimer(this);
        // Starting a timer that is already waiting only restarts it: 1000 rows inserted in one
        // pass lead to one update, not 1000.
        later->setSingleShot(true);
        later->setInterval(0);
        connect(later, &QTimer::timeout, this, &TMainForm::UpdateExportActionsForRows);
        const auto update = [later] { later->start(); };
        // A reset is handled at once and asks for the printer anew, unlike single rows, which go
        // through the timer and keep the last answer.
        connect(fDirTree->Model(), &QAbstractItemModel::modelReset, this, &TMainForm::UpdateExportActions);
        connect(fDirTree->Model(), &QAbstractItemModel::rowsInserted, later, update);
        connect(fDirTree->Model(), &QAbstractItemModel::rowsRemoved, later, update);
    }
    // Sets the first state, as none of the signals above needs to have come yet.
    UpdateExportActions();
}

void TMainForm::UpdateExportActions()
{
    // Empty means not asked yet, which differs from an answer of false. The next update with a
    // scanned root asks again.
    fPrinterAvailable.reset();
    UpdateExportActionsForRows();
}

// Sets the commands from the current root and selection. It keeps a printer answer it already has,
// which makes it cheap enough to run after row changes; UpdateExportActions drops that answer
// first.
void TMainForm::UpdateExportActionsForRows()
{
    // This one action stands for the whole set: the others are used below without a check of their
    // own.
    if (!XMLExportAction)
        return;
    TCustomRootData* root = CurrentRoot();
    const bool scanned = root && root->HasBeenScanned();
    const bool selected = scanned && SelectedTreeNodeData();
    for (QAction* action : {CopyToClipboardAction, TextExportAction, CSVExportAction, ExcelExportAction,
                            HTMLExportAction, PDFExportAction, ExportEmailAction, XMLExportAction})
        action->setEnabled(scanned);
    // A report is mailed of any current root.
    ExportEmailAction->setEnabled(root != nullptr);
    for (QAction* action : {CopySubfolderToClipboardAction, TextSubfolderExportAction, CSVSubfolderExportAction,
                            ExcelSubfolderExportAction, HTMLSubfolderExportAction, PDFSubFolderExportAction})
        action->setEnabled(selected);
    // The print server is asked only when there is something to print.
    if (scanned && !fPrinterAvailable)
        fPrinterAvailable = TKovPrinter::PrinterAvailable(false);
    // The order of the tests matters. With scanned true the answer was filled in just above, so it
    // can be read; with scanned false the expression stops before it reads an optional that may be
    // empty.
    const bool printer = scanned && *fPrinterAvailable && !TKovPrinter::IsPrinting();
    PrintAction->setEnabled(printer);
    DirectPrintAction->setEnabled(printer);
    PrintSubfolderAction->setEnabled(printer && selected);
}

// Sends an export to the code for its medium. Clipboard, print, PDF and XML are done by the window
// itself, while file reports and mail go through the controller to the registered writers. The
// result is false when the export was refused, cancelled or failed.
bool TMainForm::Export(TBaseDataHM* pElement, TMediaType pMediaType, const QString& pFileName)
{
    // Covers every medium below. The methods called open a scope of their own as well, because
    // they can also be called directly.
    TForceSyncScope sync(fForceSyncMetaData);
    switch (pMediaType) {
    case cmScreen:
        return ExportToClipboard(pElement);
    case cmPrinter:
        return PrintTreeReport(pElement);
    case cmXML:
        // An empty file name means that the user is asked for one. XML writes the current root
        // whatever element was given, which is why the null check comes only after the switch.
        return pFileName.isEmpty() ? XMLExportActionExecute() : SaveCurrentRootToXML(pFileName);
    case cmPDF:
        return pFileName.isEmpty() ? ExportToPDF(pElement) : SaveCurrentRootToPDF(pElement, pFileName);
    case cmExcel:
    case cmText:
    case cmHTML:
    case cmCSV:
    case cmMail:
        break;
    default:
        return false;
    }
    if (!pElement)
        return false;
    // Nothing sends mail until a sender is registered: said, not pretended.
    if (pMediaType == cmMail && !TDiskSpaceManagementController::HasReportExporter(cmMail)) {
        TDialog::ShowError(tr("The report cannot be sent: no e-mail sender is set up in this program."),
                           TKovDialogType::dtError);
        return false;
    }
    // The report's charts show the element it writes (the root while a
    // branch is selected); the views show the selection again afterwards.
    const bool other = pElement != SelectedTreeNodeData();
    // Undoes the switch of element on every way out, an exception included. It is destroyed before
    // the sync scope above, so the refresh of the views still runs with metadata computed in the
    // calling thread.
    struct TExportedScope {
        THarrowmereController* Controller;
        bool Other;
        ~TExportedScope()
        {
            // Cleared before the refresh, so that the presenters no longer find the exported
            // element when they update.
            Controller->SetExportedElement(nullptr);
            if (Other)
                Controller->UpdatePresenters(ualFull, {});
        }
    } scope{fController.get(), other};
    if (other)
        fController->SetExportedElement(pElement);
    // The writers walk a whole branch themselves when the medium asks for it.
    return Controller()->UIExport(pElement, TMediaTypes{pMediaType}, CustomizeExportAction, pFileName);
}

bool TMainForm::SaveCurrentRootToExcel(TBaseDataHM* pElement, const QString& pFileName, bool pAppend,
                                       const QString& pSheetName)
{
    // The writer takes its sheet name and append mode from the options, so they must be stored
    // before Export is called. They stay there afterwards.
    fOptions->fExcelSheetName = pSheetName;
    fOptions->fAppendToExisting = pAppend;
    // The writer appends by the medium's setting: the flag given is the one.
    if (TMediaSettings* settings = SettingsOf(fOptions, cmExcel))
        settings->fAppendtoExistingFiles = pAppend;
    return Export(pElement, cmExcel, pFileName);
}

bool TMainForm::SaveCurrentRootToHTML(TBaseDataHM* pElement, const QString& pFileName)
{
    return Export(pElement, cmHTML, pFileName);
}

bool TMainForm::SaveCurrentRootToText(TBaseDataHM* pElement, const QString& pFileName, bool pAppend,
                                      TMediaType pMediaType)
{
    // Everything except CSV is written as text: a call with cmHTML also gives a text report.
    const TMediaType medium = pMediaType == cmCSV ? cmCSV : cmText;
    fOptions->fAppendToExisting = pAppend;
    // Only the chosen medium's flag is set. Appending to a CSV file leaves the flag of the text
    // export as it was.
    if (TMediaSettings* settings = SettingsOf(fOptions, medium))
        settings->fAppendtoExistingFiles = pAppend;
    return Export(pElement, medium, pFileName);
}

// Makes sure that a medium has columns to write, letting the user choose some if it has none.
// False means the user declined, and the callers then give up before loading a branch or writing.
bool TMainForm::ExportColumnsChosen(TMediaType pMediaType)
{
    // A function rather than a value, because the columns must be looked at again after each visit
    // to the options.
    const auto hasColumns = [pMediaType] {
        if (pMediaType == cmPrinter || pMediaType == cmPDF) {
            // The printer's columns are taken afresh (they may follow the Details list's).
            THRMPrinterExport::DropPrinterColumns();
            return !THRMPrinterExport::PrinterColumns().Columns(cmPrinter, true).isEmpty();
        }
        // The header line serves as the test: when nothing but blanks is left in it, no column is
        // selected.
        return !TTreeTextExport::ColumnHeaderExportLine(pMediaType, false).trimmed().isEmpty();
    };
    const bool printing = pMediaType == cmPrinter;
    // Closing the options without choosing a column brings the question back, so the loop ends
    // only with columns or with a refusal.
    while (!hasColumns()) {
        const TKovDialogResult answer = TDialog::Show(
            tr("There are no columns selected for this export.") + QStringLiteral("\r\n") +
                tr("Do you want to customize the columns for this export now?"),
            TKovDialogType::dtWarning, printing ? TKovDialogButtons{dbOk, dbCancel} : TKovDialogButtons{dbYes, dbNo},
            printing ? drOk : drYes);
        // Any answer but the agreeing one counts as a refusal. PDF shares the printer's columns
        // but not its buttons: it asks with Yes and No.
        if (answer != (printing ? drOk : drYes))
            return false;
        ShowOptionsPage(TOptionsDLG::MediaTypeToPageIndex(pMediaType));
    }
    return true;
}

void TMainForm::LoadBranchForExport(TBaseDataHM* pElement, TMediaType pMediaType)
{
    // Without settings, or when they do not ask for the full branch, the tree is left as it is.
    const TMediaSettings* settings = SettingsOf(fOptions, pMediaType);
    if (!pElement || !fDirTree || !settings || !settings->ExportFullBranch())
        return;
    // An element without a node in the tree has nothing to expand.
    const PVirtualNode node = pElement->GetVirtualNode();
    if (!node)
        return;
    TBusyCursor busy;
    // The limit is an absolute level in the tree, so the node's own level is added: a node at
    // level 3 is expanded down to level 130.
    fDirTree->ExpandNode(node, false, 0, fDirTree->Model()->Level(node) + BranchLevels);
}

// The clipboard has no settings of its own here. The text export's settings decide its columns,
// how much of the branch is loaded and whether files are included.
bool TMainForm::ExportToClipboard(TBaseDataHM* pElement)
{
    TCustomRootData* root = CurrentRoot();
    if (!pElement || !root || !root->HasBeenScanned() || !ExportColumnsChosen(cmText))
        return false;
    TForceSyncScope sync(fForceSyncMetaData);
    // Loaded before the copy, so that the text can hold the rows of the whole branch.
    LoadBranchForExport(pElement, cmText);
    const TMediaSettings* settings = SettingsOf(fOptions, cmText);
    const bool withFiles = settings && settings->fIncludedObjectTypes.Contains(htFile);
    TBusyCursor busy;
    std::unique_ptr<IKovProgressControl> progress = CreateProgress();
    TTreeTextExport::CopyNodeTextToClipboard(pElement, progress.get(), withFiles);
    return true;
}

bool TMainForm::PrintTreeReport(TBaseDataHM* pElement)
{
    TCustomRootData* root = CurrentRoot();
    if (!pElement || !root)
        return false;
    // A missing printer says so ("Printer Error") and nothing happens.
    if (!TKovPrinter::PrinterReady(true))
        return false;
    // Asked only once a printer is ready, so nobody chooses columns for a report that cannot be
    // printed.
    if (!ExportColumnsChosen(cmPrinter))
        return false;
    TForceSyncScope sync(fForceSyncMetaData);
    LoadBranchForExport(pElement, cmPrinter);
    // The result of the report window is not looked at: true means that it was shown, not that a
    // page was printed.
    THRMReportPrinter::ShowTreeReport(pElement, root);
    return true;
}

bool TMainForm::ExportToPDF(TBaseDataHM* pElement)
{
    TCustomRootData* root = CurrentRoot();
    if (!pElement || !root || !root->HasBeenScanned() || !ExportColumnsChosen(cmPDF))
        return false;
    TKOVCheckBoxSaveDialog dialog(this);
    dialog.Title = QStringLiteral("Save Harrowmere Data");
    dialog.Initialize(TFileFilterUtils::GetDefaultExt(TFileFilter::ffPdf),
                      TFileFilters{TFileFilter::ffAllFiles, TFileFilter::ffPdf}, tr("O&pen File after Saving"),
                      fOptions->fOpenSavedFiles, QString(), false);
    dialog.SetFileType(TFileFilter::ffPdf);
    dialog.FileName = ProposedFileName(QStringLiteral("PDF"));
    // Offers the export options inside the dialog. CustomizeExportActionExecute finds the running
    // dialog and opens the page for the file type selected in it.
    dialog.AdditionalActions = {CustomizeExportAction};
    if (!dialog.Execute())
        return false;
    // Kept only after the dialog was accepted; cancelling leaves the remembered choice alone.
    fOptions->fOpenSavedFiles = dialog.Checked1;
    const bool saved = SaveCurrentRootToPDF(pElement, dialog.FileName);
    if (saved && dialog.Checked1)
        TDiskSpaceManagementController::OpenFile(dialog.FileName);
    return saved;
}

// Writes the PDF without checking the columns, so a caller with a file name gets no question about
// them. ExportToPDF has made that check before it comes here.
bool TMainForm::SaveCurrentRootToPDF(TBaseDataHM* pElement, const QString& pFileName)
{
    TCustomRootData* root = CurrentRoot();
    if (!pElement || !root || pFileName.isEmpty())
        return false;
    TForceSyncScope sync(fForceSyncMetaData);
    // The printer's settings, not those of the PDF medium, decide how much is loaded, in line with
    // the printer columns and page the report uses.
    LoadBranchForExport(pElement, cmPrinter);
    TBusyCursor busy;
    // The window's reports take the printer's orientation, saved or printed.
    const bool saved =
        THRMPrinterExport::SaveTreeReportAsPDF(pElement, root, pFileName, THRMReportPrinter::DocumentPage());
    // Only a file that was really written is remembered.
    if (saved)
        AddRecentlyUsedPath(pFileName);
    return saved;
}

bool TMainForm::XMLExportActionExecute()
{
    if (!CurrentRoot())
        return false;
    TKOVCheckBoxSaveDialog dialog(this);
    dialog.Title = QStringLiteral("Save Harrowmere Data");
    dialog.Initialize(QStringLiteral("xml"), TFileFilters{TFileFilter::ffAllFiles, TFileFilter::ffXml}, QString(),
                      false, QString(), false);
    dialog.SetFileType(TFileFilter::ffXml);
    dialog.FileName = ProposedFileName(QStringLiteral("XML"));
    if (!dialog.Execute())
        return false;
    return SaveCurrentRootToXML(dialog.FileName);
}

bool TMainForm::SaveCurrentRootToXML(const QString& pFileName)
{
    TCustomRootData* root = CurrentRoot();
    if (!root || pFileName.isEmpty())
        return false;
    TForceSyncScope sync(fForceSyncMetaData);
    const TMediaSettings* settings = SettingsOf(fOptions, cmXML);
    // Without settings the whole depth is written.
    const TRecursionLevel level = settings ? settings->GetRecursionLevel() : TRecursionLevel::Full();
    TBusyCursor busy;
    // Holds back the tree model's updates while the root is written. Every BeginUpdate needs its
    // EndUpdate, so that call comes before the result is looked at.
    fDirTree->Model()->BeginUpdate();
    const bool written = WriteRootToXMLFile(root, root->GetRootFolder(), pFileName, Controller()->GetProgressForm(),
                                            fOptions->fXMLStyleSheet, level);
    fDirTree->Model()->EndUpdate();
    if (written)
        AddRecentlyUsedPath(pFileName);
    return written;
}

bool TMainForm::XMLImportActionExecute()
{
    // Tested before the dialog opens, so nobody picks a file that could not be loaded.
    // LoadXMLReport tests again because it can be called without the dialog.
    TRootList* roots = fRoots ? fRoots->RootList() : nullptr;
    if (!roots || !fDirTree)
        return false;
    TKOVCheckBoxOpenDialog dialog(this);
    dialog.Title = tr("Load XML Report");
    dialog.SetFileFilters(TFileFilters{TFileFilter::ffAllFiles, TFileFilter::ffXml});
    dialog.SetFileType(TFileFilter::ffXml);
    if (!dialog.Execute())
        return false;
    return LoadXMLReport(dialog.FileName);
}

bool TMainForm::LoadXMLReport(const QString& pFileName)
{
    TRootList* roots = fRoots ? fRoots->RootList() : nullptr;
    if (!roots || !fDirTree || pFileName.isEmpty())
        return false;
    TBusyCursor busy;
    std::unique_ptr<IKovProgressControl> progress = CreateProgress();
    // A report that cannot be read ends here: it is not remembered as a recent path, and the tree
    // is not sorted again.
    if (!TCustomRootData::ReadRootFromXMLFile(*roots, fDirTree->NodeTree(), pFileName, progress.get()))
        return false;
    AddRecentlyUsedPath(pFileName);
    ResortTree();
    // The loaded root can change what is current and scanned, so the commands are set once the
    // tree is in its final order.
    UpdateExportActions();
    return true;
}

bool TMainForm::PageSetupActionExecute()
{
    if (!fOptions)
        return false;
    // Without a printer the options say so; nothing changes.
    if (!TKovPrinter::PrinterReady(true))
        return false;
    return fOptions->ShowPageSetupDialog();
}

void TMainForm::CustomizeExportActionExecute()
{
    // The printer's page is the fallback: it is shown when no file dialog is running, and when the
    // dialog's type is undefined or all files.
    TMediaType medium = cmPrinter;
    // Set while a file dialog runs, which tells a call from the dialog's extra action apart from
    // one from the main window.
    if (const TKOVCheckBoxOpenDialog* open = TKOVCheckBoxOpenDialog::ExecutingCheckBoxDialog) {
        const TFileFilter kind = open->RunningFileType();
        if (kind == TFileFilter::ffPdf)
            medium = cmPDF;
        else if (kind != TFileFilter::ffUndefined && kind != TFileFilter::ffAllFiles)
            medium = TMediaOptions::MediaTypeFromFileFilter(kind);
    }
    ShowOptionsPage(TOptionsDLG::MediaTypeToPageIndex(medium));
}


QString TMainForm::TakeLastMailError()
{
    // Hands the reason out once: the text is emptied in the same step, so a second call gives an
    // empty string unless another failure was noted in between.
    return std::exchange(fLastMailError, QString());
}

// The main window's export commands over a scanned folder, each through the
// dialogs a user answers: the file formats through the controller's save
// dialog, PDF (read back with pdfinfo), XML saved and loaded again as a
// root, the clipboard's column question, printing into the tests' print
// server through the preview, a printer's whole branch of a collapsed root,
// the medium that exports nothing, Customize's page, and mail failing
// clearly when no sender is registered.
#include "PrintServerEnvironment.h"
#include "ScannedWindowFixture.h"
#include "StartedProgram.h"
#include "StartedProgramFixture.h"

#include "DirTreeModel.h"
#include "FirebirdEmbedded.h"
#include "DiskSpaceManagementController.h"
#include "DriverParams.h"
#include "HarrowmereController.h"
#include "OptionObjects.h"
#include "OptionsDLG.h"
#include "PrinterHelpers.h"
#include "ProgramOptionsGuard.h"
#include "ScriptedDialogPresenter.h"
#include "TreeNodeHost.h"
#include "XlsxWorkbook.h"
#include "XlsxWorkbookReader.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using WidgetTest::OnNextModal;
using WidgetTest::WaitFor;

const QStringList ExportedNames = {"alpha.txt", "beta.bin", "gamma.txt", "delta.dat"};

// The options dialog stands in: it records the pages it was opened on and
// runs what the test gives it (customizing), answering Cancel.
class TRecordedOptions {
public:
    TRecordedOptions()
    {
        THarrowmereController::CreateOptionsUI = [this](TMainForm*) { return std::make_shared<TShown>(*this); };
    }
    ~TRecordedOptions() { THarrowmereController::CreateOptionsUI = fReal; }
    TRecordedOptions(const TRecordedOptions&) = delete;
    TRecordedOptions& operator=(const TRecordedOptions&) = delete;
    QList<int> Pages;
    std::function<void()> OnShow;

private:
    class TShown : public IOptionsUI {
    public:
        explicit TShown(TRecordedOptions& pOwner) : fOwner(pOwner) {}
        int ShowModal(int pPage) override
        {
            fOwner.Pages << pPage;
            if (fOwner.OnShow)
                fOwner.OnShow();
            return 2;
        }

    private:
        TRecordedOptions& fOwner;
    };
    const decltype(THarrowmereController::CreateOptionsUI) fReal = THarrowmereController::CreateOptionsUI;
};

class ExportCommands : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TScannedWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        folder = base + "/scanned";
        WriteFile(folder + "/alpha.txt", 10);
        WriteFile(folder + "/beta.bin", 100);
        WriteFile(folder + "/sub/gamma.txt", 5);
        WriteFile(folder + "/sub/deep/delta.dat", 7);
        ScanWithBench(folder, cs);
        Open(folder);
        if (HasFatalFailure())
            return;
        // Every level and every kind of element in each file.
        for (const TMediaType medium : {cmText, cmCSV, cmHTML, cmExcel, cmXML, cmPrinter}) {
            TMediaSettings& settings = options().fMedia->Settings(medium);
            settings.SetExportFullBranch(true);
            settings.fIncludedObjectTypes = THierachicalObjectTypes{htFolder, htFile, htFileCollection};
        }
        options().fOpenSavedFiles = false;
        form->UpdateExportActions();
    }
    QAction* Action(const char* pName) const
    {
        QAction* action = form->findChild<QAction*>(QString::fromLatin1(pName));
        EXPECT_TRUE(action) << pName;
        return action;
    }
    // Answers the next save or open dialog with the file, in the file type
    // whose pattern holds the extension given.
    static void AnswerFileDialog(const QString& pFile, const QString& pTypeExtension = QString())
    {
        WidgetTest::AnswerNextFileDialog(pFile, pTypeExtension);
    }
    static QString Read(const QString& pFile)
    {
        QFile file(pFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QString LastDialogText() const
    {
        return presenter->requests.isEmpty() ? QString() : TScriptedPresenter::Texts(presenter->requests.last());
    }
    // Hides every column of the medium's own set.
    void HideColumns(TMediaType pMedium)
    {
        options().fMedia->Settings(pMedium).fUseDetailsViewColumns = false;
        for (TColumn* column : options().fColumns->AllColumns())
            column->Media().GetItem(pMedium).Visible = false;
        options().fColumns->InvalidateColumnOrder();
    }
    bool RootExpandedOnScreen() const
    {
        return form->DirectoryTree()->isExpanded(form->DirectoryTree()->Model()->index(0, 0));
    }

    QString folder;
};

// Each file command writes its format through the save dialog; the CSV
// file has the options' columns only.
TEST_F(ExportCommands, EachFileCommandWritesItsFormatThroughTheSaveDialog)
{
    HideColumns(cmCSV);
    options().fColumns->Column(vt_Name).Media().GetItem(cmCSV).Visible = true;
    options().fColumns->Column(vt_Size).Media().GetItem(cmCSV).Visible = true;
    options().fColumns->NormalizeOrders();
    options().fColumns->InvalidateColumnOrder();
    const struct {
        const char* Action;
        const char* File;
        const char* Extension;
    } cases[] = {
        {"TextExportAction", "report.txt", "txt"},   {"CSVExportAction", "report.csv", "csv"},
        {"ExcelExportAction", "report.xlsx", "xlsx"}, {"HTMLExportAction", "report.html", "html"},
        {"TextSubfolderExportAction", "branch.txt", "txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Action);
        QAction* action = Action(c.Action);
        ASSERT_TRUE(action);
        ASSERT_TRUE(action->isEnabled());
        const QString file = base + "/" + c.File;
        AnswerFileDialog(file, c.Extension);
        action->trigger();
        ASSERT_TRUE(QFile::exists(file));
        QString text = Read(file);
        if (QString(c.Extension) == "xlsx") {
            TXlsxWorkbook book;
            QString error;
            ASSERT_TRUE(TXlsxWorkbookReader::Read(file, book, error)) << error.toStdString();
            text.clear();
            for (const auto& sheet : book.Sheets)
                for (const auto& [row, cells] : sheet->Rows)
                    for (const auto& [column, cell] : cells)
                        text += cell.Text + "\n";
        }
        for (const QString& name : ExportedNames)
            EXPECT_TRUE(text.contains(name)) << name.toStdString() << "\n" << text.toStdString();
        if (QString(c.Extension) == "html") {
            EXPECT_TRUE(text.contains("<html", Qt::CaseInsensitive));
        }
        if (QString(c.Extension) == "csv") {
            // Every row of an element: name and size, nothing else.
            const QString separator = options().fMedia->Settings(cmCSV).GetListSeparator();
            for (const QString& line : text.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts))
                if (line.contains("alpha.txt")) {
                    EXPECT_EQ(line.split(separator).size(), 2) << line.toStdString();
                }
        }
    }
    // Cancelling the dialog writes nothing.
    OnNextModal([](QWidget* pWidget) { QMetaObject::invokeMethod(pWidget, "reject"); });
    EXPECT_FALSE(form->Export(top, cmText));
    EXPECT_FALSE(form->ForceSyncCalculationOfMetaData());
}

// The program's own database is never a report's target, also under a link
// of a report's name: the save dialog's answer is refused with the reason
// and the dialog asks again; the database keeps its content.
TEST_F(ExportCommands, TheSaveDialogRefusesTheProgramsOwnDatabaseAndAsksAgain)
{
    const QString database = DriverParamsFromConnectionString(cs).DatabaseName;
    const QString link = base + "/report.txt";
    ASSERT_TRUE(QFile::link(database, link));
    const QByteArray header = TestEnv::readFile(database).left(1024);
    QString askedAgain;
    OnNextModal([&](QWidget* pWidget) {
        auto* dialog = qobject_cast<QFileDialog*>(pWidget);
        ASSERT_TRUE(dialog);
        for (const QString& filter : dialog->nameFilters())
            if (filter.contains("*.txt"))
                dialog->selectNameFilter(filter);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(link);
        QMetaObject::invokeMethod(dialog, "accept");
        OnNextModal([&](QWidget* pAgain) {
            askedAgain = pAgain->objectName();
            QMetaObject::invokeMethod(pAgain, "reject");
        });
    });
    Action("TextExportAction")->trigger();
    EXPECT_EQ(askedAgain, "CheckBoxSaveDialog");
    EXPECT_TRUE(LastDialogText().contains(QString("The file \"%1\" is the program's own database file: the program "
                                                  "does not write over it. Choose another file.")
                                              .arg(link)))
        << LastDialogText().toStdString();
    EXPECT_EQ(TestEnv::readFile(database).left(1024), header);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// PDF through its own save dialog with the "open after saving" box; the
// file is a PDF that names the files.
TEST_F(ExportCommands, PDFIsWrittenThroughItsSaveDialog)
{
    QStringList opened;
    const auto realOpen = TDiskSpaceManagementController::OpenFile;
    TDiskSpaceManagementController::OpenFile = [&](const QString& pFile) { opened << pFile; };
    options().fOpenSavedFiles = true;
    const QString file = base + "/tree.pdf";
    QString proposed;
    bool openBox = false;
    OnNextModal([&](QWidget* pWidget) {
        auto* dialog = qobject_cast<QFileDialog*>(pWidget);
        ASSERT_TRUE(dialog);
        proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        auto* box = dialog->findChild<QCheckBox*>("CheckBox1");
        ASSERT_TRUE(box);
        openBox = box->isChecked();
        EXPECT_EQ(box->text(), "O&pen File after Saving");
        WidgetTest::SaveScreenShot(dialog, "export_pdf_save_dialog");
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(file);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Action("PDFExportAction")->trigger();
    TDiskSpaceManagementController::OpenFile = realOpen;
    EXPECT_TRUE(openBox);
    EXPECT_EQ(proposed, QCoreApplication::applicationName() + " - PDF Export");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(opened, QStringList{file});
    QProcess info;
    info.start("pdfinfo", {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(info.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+[1-9]")));
    const QString text = PrivateCupsd::PdfText(file);
    for (const QString& name : {QString("sub"), QString("deep")})
        EXPECT_TRUE(text.contains(name)) << text.toStdString();
}

// The XML report is saved through its dialog and opens again as a root.
TEST_F(ExportCommands, AnXMLReportIsSavedAndLoadedAgainAsARoot)
{
    const QString file = base + "/report.xml";
    AnswerFileDialog(file);
    Action("XMLExportAction")->trigger();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(Read(file).contains("delta.dat"));

    const int before = form->DirectoryTree()->Model()->rowCount(QModelIndex());
    AnswerFileDialog(file);
    Action("XMLImportAction")->trigger();
    ASSERT_EQ(form->DirectoryTree()->Model()->rowCount(QModelIndex()), before + 1);
    bool report = false;
    for (TCustomRootData* root : *form->Roots()->RootList())
        report = report || root->IsXMLImport();
    EXPECT_TRUE(report);

    // A file that holds no report changes nothing.
    const QString bad = base + "/bad.xml";
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<nothing/>");
    out.close();
    AnswerFileDialog(bad);
    EXPECT_FALSE(form->XMLImportActionExecute());
    EXPECT_EQ(form->DirectoryTree()->Model()->rowCount(QModelIndex()), before + 1);

    // Closing the window takes every root's node out of the tree before the
    // root's folders go, the report's too: no node is left on a freed folder.
    QAbstractItemModel* model = form->DirectoryTree()->Model();
    const int shown = model->rowCount(QModelIndex());
    int removed = 0;
    QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex& pParent, int pFirst, int pLast) {
                         if (!pParent.isValid())
                             removed += pLast - pFirst + 1;
                     });
    form->close();
    form.reset();
    EXPECT_EQ(removed, shown);
}

// Without text columns the clipboard asks to customize: No copies nothing,
// Yes shows the text page and copies once columns are chosen there.
TEST_F(ExportCommands, CopyToClipboardWithoutTextColumnsAsksToCustomize)
{
    TRecordedOptions shown;
    HideColumns(cmText);
    QApplication::clipboard()->setText("untouched");
    presenter->answers = {mrNo};
    presenter->requests.clear();
    Action("CopyToClipboardAction")->trigger();
    EXPECT_TRUE(LastDialogText().contains("There are no columns selected for this export."))
        << LastDialogText().toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
    EXPECT_TRUE(shown.Pages.isEmpty());

    shown.OnShow = [&] {
        options().fColumns->Column(vt_Name).Media().GetItem(cmText).Visible = true;
        options().fColumns->InvalidateColumnOrder();
    };
    presenter->answers = {mrYes};
    EXPECT_TRUE(form->Export(top, cmScreen));
    EXPECT_EQ(shown.Pages, QList<int>{TOptionsDLG::pgText});
    const QString copied = QApplication::clipboard()->text();
    // The whole branch, though the tree shows only the first level.
    EXPECT_TRUE(copied.contains("deep")) << copied.toStdString();
}

// Print goes through the preview and the print dialog into the queue;
// without a queue the print commands are disabled.
TEST_F(ExportCommands, PrintSendsAJobThroughThePreview)
{
    if (!PrintServer->Server)
        GTEST_SKIP() << PrintServer->Why.toStdString();
    PrivateCupsd& server = *PrintServer->Server;
    TKovPrinter::Reset();
    form->UpdateExportActions();
    if (!TKovPrinter::PrinterAvailable(false)) {
        for (const char* name : {"PrintAction", "PrintSubfolderAction", "DirectPrintAction"})
            EXPECT_FALSE(Action(name)->isEnabled()) << name;
    }
    ASSERT_TRUE(server.AddQueue("tree"));
    TKovPrinter::Reset();
    form->UpdateExportActions();
    for (const char* name : {"PrintAction", "PrintSubfolderAction", "DirectPrintAction"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;

    bool previewed = false;
    OnNextModal([&](QWidget* pWidget) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(pWidget);
        ASSERT_TRUE(preview);
        previewed = true;
        WidgetTest::Idle(300);
        WidgetTest::SaveScreenShot(preview, "export_print_preview");
        QAction* print = nullptr;
        for (QAction* action : preview->findChildren<QAction*>())
            if (action->text().remove('&') == "Print")
                print = action;
        ASSERT_TRUE(print);
        OnNextModal([](QWidget* pDialog) {
            ASSERT_TRUE(qobject_cast<QPrintDialog*>(pDialog));
            QMetaObject::invokeMethod(pDialog, "accept");
        });
        print->trigger();
    });
    Action("PrintAction")->trigger();
    EXPECT_TRUE(previewed);
    ASSERT_TRUE(server.WaitForJob("tree"));
    const QString printed = PrivateCupsd::PdfText(server.Output("tree"));
    EXPECT_TRUE(printed.contains("deep")) << printed.toStdString();
    QProcess::execute("lpadmin", {"-x", "tree"});
    TKovPrinter::Reset();
}

// A printer report of a collapsed root with ExportFullBranch holds every
// level; the tree on screen stays collapsed.
TEST_F(ExportCommands, APrinterFullBranchReportOfACollapsedRootIsWhole)
{
    form->DirectoryTree()->collapse(form->DirectoryTree()->Model()->index(0, 0));
    ASSERT_FALSE(RootExpandedOnScreen());
    const QString file = base + "/branch.pdf";
    ASSERT_TRUE(form->SaveCurrentRootToPDF(top, file));
    const QString text = PrivateCupsd::PdfText(file);
    EXPECT_TRUE(text.contains("deep")) << text.toStdString();
    EXPECT_FALSE(RootExpandedOnScreen());

    if (!PrintServer->Server)
        return;
    ASSERT_TRUE(PrintServer->Server->AddQueue("silent"));
    TKovPrinter::Reset();
    form->UpdateExportActions();
    Action("DirectPrintAction")->trigger();
    ASSERT_TRUE(PrintServer->Server->WaitForJob("silent"));
    EXPECT_TRUE(PrivateCupsd::PdfText(PrintServer->Server->Output("silent")).contains("deep"));
    EXPECT_FALSE(RootExpandedOnScreen());
    QProcess::execute("lpadmin", {"-x", "silent"});
    TKovPrinter::Reset();
}

// A medium without a report answers false and shows nothing.
TEST_F(ExportCommands, AMediumWithoutReportAnswersFalse)
{
    presenter->requests.clear();
    for (const int medium : {int(cmTouchUI), 10, 42})
        EXPECT_FALSE(form->Export(top, TMediaType(medium))) << medium;
    EXPECT_TRUE(presenter->requests.isEmpty());
    EXPECT_FALSE(form->ForceSyncCalculationOfMetaData());
}

// The tree's elements compute their metadata in the calling thread while
// an export writes them, and in the background again afterwards.
TEST_F(ExportCommands, MetadataIsComputedInTheCallingThreadWhileExporting)
{
    bool during = false;
    TDiskSpaceManagementController::RegisterReportExporter(cmText, [&](const TReportExportRequest&) {
        during = TreeNodeHost().ForceSyncCalculationOfMetaData();
        return true;
    });
    AnswerFileDialog(base + "/sync.txt", "txt");
    const bool exported = form->Export(top, cmText);
    TMainForm::RegisterReportWriters();
    EXPECT_TRUE(exported);
    EXPECT_TRUE(during);
    EXPECT_FALSE(TreeNodeHost().ForceSyncCalculationOfMetaData());
}

// A branch is exported from its own menu; the root's report, written while
// a branch is selected, draws its charts of the root; the window shows the
// branch again afterwards.
TEST_F(ExportCommands, TheRootsReportChartsTheRootAndTheBranchHasItsOwnMenu)
{
    QModelIndex sub;
    TDirTreeModel* model = form->DirectoryTree()->Model();
    for (int i = 0; i < model->rowCount(model->index(0, 0)); ++i)
        if (model->DataOf(model->index(i, 0, model->index(0, 0)))->GetName() == "sub")
            sub = model->index(i, 0, model->index(0, 0));
    ASSERT_TRUE(sub.isValid());
    form->DirectoryTree()->setCurrentIndex(sub);
    TBaseDataHM* branch = model->DataOf(sub);
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return form->SelectedTreeNodeData() == branch; }));
    form->UpdateExportActions();
    EXPECT_TRUE(form->BranchExportMenu->actions().contains(Action("HTMLSubfolderExportAction")));
    EXPECT_TRUE(Action("HTMLSubfolderExportAction")->isEnabled());

    options().fMedia->Settings(cmHTML).SetChartsMask(1 << dvtPieChart);
    struct TSeen {
        IHierarchicalElement* Written = nullptr;
        IHierarchicalElement* Charted = nullptr;
        int Images = 0;
    };
    QList<TSeen> seen;
    TDiskSpaceManagementController::RegisterReportExporter(cmHTML, [&](const TReportExportRequest& pRequest) {
        seen << TSeen{pRequest.Folder, form->Controller()->GetCurrentFolder(), int(pRequest.Images.size())};
        return true;
    });
    AnswerFileDialog(base + "/root.html", "html");
    const bool root = form->Export(top, cmHTML);
    AnswerFileDialog(base + "/branch.html", "html");
    Action("HTMLSubfolderExportAction")->trigger();
    TMainForm::RegisterReportWriters();
    EXPECT_TRUE(root);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].Written, top);
    EXPECT_EQ(seen[0].Charted, top);
    EXPECT_EQ(seen[0].Images, 1);
    EXPECT_EQ(seen[1].Written, branch);
    EXPECT_EQ(seen[1].Charted, branch);
    EXPECT_EQ(form->Controller()->GetCurrentFolder(), branch);
}

// Customize opens the page of the file type chosen in the open save
// dialog, else the printer page.
TEST_F(ExportCommands, CustomizeOpensTheFileTypesPage)
{
    TRecordedOptions shown;
    Action("CustomizeExportAction")->trigger();
    EXPECT_EQ(shown.Pages, QList<int>{TOptionsDLG::pgPrinter});

    shown.Pages.clear();
    OnNextModal([&](QWidget* pWidget) {
        auto* dialog = qobject_cast<QFileDialog*>(pWidget);
        ASSERT_TRUE(dialog);
        for (const QString& filter : dialog->nameFilters())
            if (filter.contains("*.csv"))
                dialog->selectNameFilter(filter);
        QPushButton* customize = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == Action("CustomizeExportAction")->text())
                customize = button;
        ASSERT_TRUE(customize);
        customize->click();
        QMetaObject::invokeMethod(dialog, "reject");
    });
    // A save dialog of several kinds, as the controller offers it.
    EXPECT_FALSE(form->Controller()->UIExport(top, TMediaTypes{cmText, cmHTML, cmCSV},
                                              Action("CustomizeExportAction"), QString()));
    EXPECT_EQ(shown.Pages, QList<int>{TOptionsDLG::pgCSV});
}

// Without a registered sender the command says so and sends nothing.
TEST_F(ExportCommands, SendByEmailFailsClearlyWithoutASender)
{
    ASSERT_TRUE(TDiskSpaceManagementController::HasReportExporter(cmMail));
    TDiskSpaceManagementController::UnregisterReportExporter(cmMail);
    struct TRegisterAgain {
        ~TRegisterAgain() { TMainForm::RegisterReportWriters(); }
    } registerAgain;
    presenter->requests.clear();
    QAction* mail = Action("ExportEmailAction");
    ASSERT_TRUE(mail->isEnabled());
    mail->trigger();
    EXPECT_TRUE(LastDialogText().contains("no e-mail sender")) << LastDialogText().toStdString();
    EXPECT_FALSE(form->Export(top, cmMail));
}

// In the started program, File > "Save to Text File...": the save dialog
// offers "Open file after saving" and "Append to existing files", both as
// the options say (off at first); what the user ticks is what the options
// hold afterwards, and the written file is opened as asked.
TEST(ReportSaveDialogInTheProgram, ItsCheckBoxesStartFromTheOptionsAndGoBackIntoThem)
{
    TProgramOptionsGuard guard;
    TScriptedDialogs dialogs;
    const QString data = TestEnv::makeTempDir("report-save");
    const QString folder = data + "/scanned";
    TestEnv::writeFile(folder + "/a.txt", "x");
    const QString cs = StartedProgram::NewProgramDatabase(*guard.Get(), data + "/report.fdb");
    ScanWithBench(folder, cs);
    QStringList opened;
    const auto realOpen = TDiskSpaceManagementController::OpenFile;
    TDiskSpaceManagementController::OpenFile = [&](const QString& pFile) { opened << pFile; };
    const QString report = data + "/report.txt";
    QMap<QString, bool> shown;
    bool openKept = false;
    bool appendKept = false;
    StartedProgram::Run({"Harrowmere", folder}, [&](TMainForm& pForm) {
        ASSERT_TRUE(StartedProgram::WaitForRoot(pForm));
        QAction* save = StartedProgram::MenuEntry(pForm, "Save to Text File...");
        ASSERT_TRUE(save);
        // The window offers its commands once the selection's rows are in.
        ASSERT_TRUE(WaitFor([&] { return save->isEnabled(); }));
        OnNextModal([&](QWidget* pWidget) {
            auto* dialog = qobject_cast<QFileDialog*>(pWidget);
            ASSERT_TRUE(dialog);
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
                if (!box->isVisible())
                    continue;
                shown[box->text()] = box->isChecked();
                box->setChecked(true);
            }
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(report);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        save->trigger();
        // The options the exports read.
        TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        openKept = options->fOpenSavedFiles;
        appendKept = options->fMedia->Settings(cmText).fAppendtoExistingFiles;
    });
    TDiskSpaceManagementController::OpenFile = realOpen;
    EXPECT_EQ(shown, (QMap<QString, bool>{{"O&pen file after saving", false}, {"Append to existing files", false}}));
    EXPECT_TRUE(openKept);
    EXPECT_TRUE(appendKept);
    EXPECT_TRUE(QFile::exists(report));
    EXPECT_EQ(opened, QStringList{report});
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
    QDir(data).removeRecursively();
}

// In the started program, File > "Save to Excel File..." and "Save to HTML
// File...": each save dialog shows its own first box as the options hold
// it (the HTML box says the opposite of "whole branch"); what the user
// changes there is what the options hold afterwards.
TEST(ReportSaveDialogInTheProgram, TheExcelAndHTMLBoxesStartFromTheOptionsAndGoBackIntoThem)
{
    TProgramOptionsGuard guard;
    TScriptedDialogs dialogs;
    const QString data = TestEnv::makeTempDir("report-save-boxes");
    const QString folder = data + "/scanned";
    TestEnv::writeFile(folder + "/sub/a.txt", "x");
    const QString cs = StartedProgram::NewProgramDatabase(*guard.Get(), data + "/report.fdb");
    ScanWithBench(folder, cs);
    const auto realOpen = TDiskSpaceManagementController::OpenFile;
    TDiskSpaceManagementController::OpenFile = [](const QString&) {};
    const struct {
        const char* Entry;
        const char* File;
        const char* Caption;
        TMediaType Medium;
        // The option's value before, and what the box shows for it.
        bool Before;
        bool Shown;
    } cases[] = {
        {"Save to Excel File...", "report.xlsx", "Generate &expandable/collapsible Excel export", cmExcel,
         true, true},
        {"Save to Excel File...", "report2.xlsx", "Generate &expandable/collapsible Excel export", cmExcel,
         false, false},
        {"Save to HTML File...", "report.html", "Export expanded ele&ments only", cmHTML, false, true},
        {"Save to HTML File...", "report2.html", "Export expanded ele&ments only", cmHTML, true, false},
    };
    StartedProgram::Run({"Harrowmere", folder}, [&](TMainForm& pForm) {
        ASSERT_TRUE(StartedProgram::WaitForRoot(pForm));
        TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.File);
            TMediaSettings& settings = options->fMedia->Settings(c.Medium);
            // The option the box stands for: Excel's expandable report,
            // HTML's whole branch.
            bool& option = c.Medium == cmExcel ? settings.fExpandableReport : settings.fExportFullBranch;
            option = c.Before;
            QAction* save = StartedProgram::MenuEntry(pForm, c.Entry);
            ASSERT_TRUE(save);
            ASSERT_TRUE(WidgetTest::WaitFor([&] { return save->isEnabled(); }));
            QString caption;
            bool shown = !c.Shown;
            OnNextModal([&](QWidget* pWidget) {
                auto* dialog = qobject_cast<QFileDialog*>(pWidget);
                ASSERT_TRUE(dialog);
                auto* box = dialog->findChild<QCheckBox*>("CheckBox1");
                ASSERT_TRUE(box);
                caption = box->text();
                shown = box->isChecked();
                box->setChecked(!box->isChecked());
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(data + "/" + c.File);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            save->trigger();
            EXPECT_EQ(caption, c.Caption);
            EXPECT_EQ(shown, c.Shown);
            EXPECT_EQ(option, !c.Before);
            EXPECT_TRUE(QFile::exists(data + "/" + c.File));
        }
    });
    TDiskSpaceManagementController::OpenFile = realOpen;
    TRegUtils::DeleteHive(TGlobalOptionsHM::SettingsKey, HKEY_LOCAL_MACHINE);
    QDir(data).removeRecursively();
}

// "File > Export > PDF" of the whole branch on portrait and landscape
// pages: every folder's name, down to the deepest, and its full path are
// printed whole (a long one over further lines), never cut to "a…".
class StartedReports : public TStartedProgramFixture {
protected:
    void Configure(TGlobalOptionsHM& pOptions) override
    {
        TMediaSettings& printer = pOptions.fMedia->Settings(cmPrinter);
        printer.fExportFullBranch = true;
        printer.fUseDetailsViewColumns = false;
        pOptions.fColumns->Column(vt_FullPath).Media().GetItem(cmPrinter).Visible = true;
    }
};

TEST_F(StartedReports, NamesAndPathsOfTheDeepestFoldersArePrintedWhole)
{
    Run([&](TMainForm& form) {
        for (const bool landscape : {false, true}) {
            SCOPED_TRACE(landscape ? "landscape" : "portrait");
            form.Options()->SetPrinterOrientation(landscape ? poLandscape : poPortrait);
            const QString file = base + (landscape ? "/landscape.pdf" : "/portrait.pdf");
            WidgetTest::OnNextModal([&](QWidget* pWidget) {
                auto* dialog = qobject_cast<QFileDialog*>(pWidget);
                ASSERT_TRUE(dialog);
                if (auto* open = dialog->findChild<QCheckBox*>("CheckBox1"))
                    open->setChecked(false);
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(file);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            form.findChild<QAction*>("PDFExportAction")->trigger();
            ASSERT_TRUE(QFile::exists(file));
            const QString text = PrivateCupsd::PdfText(file);
            EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
            for (const char* name : {"level4", "level5", "level6", "photographs_of_2024"})
                EXPECT_TRUE(text.contains(name)) << name << "\n" << text.toStdString();
            // The lines of a wrapped path follow one another in the page's text.
            QProcess raw;
            raw.start("pdftotext", {"-raw", file, "-"});
            ASSERT_TRUE(raw.waitForFinished(60000));
            QString squeezed = QString::fromUtf8(raw.readAllStandardOutput());
            squeezed.remove(QRegularExpression("\\s"));
            EXPECT_TRUE(squeezed.contains(folder + "/sub/deeper/level4/level5/level6/photographs_of_2024"))
                << squeezed.toStdString();
            if (const QString shots = WidgetTest::ScreenshotDir(); !shots.isEmpty()) {
                QProcess picture;
                picture.start("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", file,
                                           shots + (landscape ? "/report_pdf_landscape" : "/report_pdf_portrait")});
                EXPECT_TRUE(picture.waitForFinished(60000));
            }
        }
    });
}

} // namespace


// Reports printed on a queue of a private print server, and the list report
// of a list view, read back with poppler's pdftotext.
#include "ReportPrinter.h"
#include "PrivateCupsd.h"
#include "ReportTemplates.h"
#include "ReportTreeFixture.h"

#include "PrinterHelpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

namespace {

// Runs pdftotext on the file and returns what it prints; the "-" sends the text to standard output
// and -layout keeps words of one printed row on one line. A tool that is missing or takes longer
// than a minute fails the expectation but does not end the test: the caller then goes on with the
// output so far, perhaps an empty text.
QString PdfText(const QString& pPdf)
{
    QProcess process;
    process.start("pdftotext", {"-layout", pPdf, "-"});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A one-column list of that many rows, enough for two portrait pages.
std::unique_ptr<QStandardItemModel> NamedRows(int pCount)
{
    auto model = std::make_unique<QStandardItemModel>(0, 1);
    model->setHorizontalHeaderLabels({"Name"});
    // Rows count from 0, so 120 rows run from "row 0" to "row 119".
    for (int i = 0; i < pCount; ++i)
        model->appendRow(new QStandardItem(QString("row %1").arg(i)));
    return model;
}

// Runs pLook once the print preview shows its laid-out pages, then closes it.
void WhenThePreviewShows(std::function<void(QPrintPreviewWidget&)> pLook)
{
    // The function sits on the heap because the timer calls it after WhenThePreviewShows has
    // returned, and it needs a handle to itself to be scheduled again. Arm it before the call that
    // opens the preview, so that the timer can fire while the dialog is open.
    auto look = std::make_shared<std::function<void()>>();
    *look = [look, pLook] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        auto* widget = preview ? preview->findChild<QPrintPreviewWidget*>() : nullptr;
        // Until the preview is the active modal widget the cast gives null, and a preview not yet
        // laid out has no pages. Both cases mean trying again in 50 ms.
        if (!widget || widget->pageCount() == 0) {
            QTimer::singleShot(50, *look);
            return;
        }
        pLook(*widget);
        // Rejecting closes the dialog without printing, which is why the tests that use this
        // helper expect PrintActiveList to return false.
        preview->reject();
    };
    QTimer::singleShot(50, *look);
}

} // namespace

// Printing tests share one private print server and its queue "reports". gServer is null when the
// server or the queue could not be set up; a test that needs the server has to look at it first
// and skip with gWhy. The printer state and the report tree are set up afresh for every test.
class ReportPrinterTest : public TReportTreeFixture {
protected:
    // One print server for the suite: the print library keeps the first
    // server it meets for the whole process.
    static void SetUpTestSuite()
    {
        gServer = new PrivateCupsd;
        // The queue is added only to a server that has started. If either step fails the object
        // goes at once, so a non-null gServer means a queue that can be printed to.
        if (!gServer->Start(gWhy) || !gServer->AddQueue("reports")) {
            delete gServer;
            gServer = nullptr;
            return;
        }
    }
    static void TearDownTestSuite()
    {
        delete gServer;
        gServer = nullptr;
    }
    void SetUp() override
    {
        TReportTreeFixture::SetUp();
        // The printer is used through static calls, so its state outlives a test. It is reset here
        // and again in TearDown, or a job one test leaves open would make the next test's print
        // call fail.
        TKovPrinter::Reset();
        // The tree report prints the columns chosen for cmPrinter; the first test looks for these
        // two headings.
        ShowColumns(cmPrinter, {vt_Name, vt_Size});
    }
    void TearDown() override
    {
        TKovPrinter::Reset();
        TReportTreeFixture::TearDown();
    }
    // The job the queue received, once it is there.
    static QByteArray Job()
    {
        // Waits up to 30 seconds for the file with the job's title, then 200 ms more so that files
        // still being written can be completed. A job that never comes gives an empty array, which
        // fails the caller's look for "%PDF".
        QElapsedTimer wait;
        wait.start();
        while (!QFile::exists(gServer->OutputTitle("reports")) && wait.elapsed() < 30000)
            QThread::msleep(50);
        QThread::msleep(200);
        QFile job(gServer->Output("reports"));
        return job.open(QIODevice::ReadOnly) ? job.readAll() : QByteArray();
    }
    static PrivateCupsd* gServer;
    static QString gWhy;
};
PrivateCupsd* ReportPrinterTest::gServer = nullptr;
QString ReportPrinterTest::gWhy;

TEST_F(ReportPrinterTest, TheTreeReportIsPrintedAsOneJobOnTheDefaultPrinter)
{
    if (!gServer)
        GTEST_SKIP() << gWhy.toStdString();
    TFolderDataHM* a = Folder(Top(), "alpha", 100);
    Folder(a, "beta", 50);
    ASSERT_TRUE(THRMReportPrinter::PrintTreeReport(Top(), fRoot.get()))
        << fPresenter->Texts.join("\n").toStdString();
    const QByteArray job = Job();
    ASSERT_TRUE(job.startsWith("%PDF")) << job.left(40).toStdString();
    // The job arrives as bytes, while pdftotext and pdfinfo want a file, so it is written to the
    // test's folder first.
    const QString pdf = fDir + "/job.pdf";
    TestEnv::writeFile(pdf, job);
    const QString text = PdfText(pdf);
    for (const char* expected :
         {"Harrowmere Report:", "Name", "Size", "/srv/data", "alpha", "beta", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    // The parent has to come before its child in the printed tree. Both names were looked for
    // above, as a missing one would give -1 here.
    EXPECT_LT(text.indexOf("alpha"), text.indexOf("beta"));
    QProcess info;
    info.start("pdfinfo", {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    // pdfinfo puts the name of a known paper size in brackets after its measures.
    EXPECT_TRUE(info.readAllStandardOutput().contains("(A4)"));
    QFile title(gServer->OutputTitle("reports"));
    ASSERT_TRUE(title.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(title.readAll()).startsWith("Harrowmere Report:"));
}

// Needs no print server, as the report is saved as a PDF directly; so there is no skip here.
TEST_F(ReportPrinterTest, TheListReportPrintsTheVisibleColumnsAndTheSelectedRows)
{
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({"Extension", "Hidden", "Size"});
    model.setHeaderData(2, Qt::Horizontal, int(Qt::AlignRight), Qt::TextAlignmentRole);
    for (const auto& [name, size] : {std::pair{"txt", "10"}, {"pdf", "20"}, {"iso", "30"}})
        model.appendRow({new QStandardItem(name), new QStandardItem("x"), new QStandardItem(size)});
    QTreeView view;
    view.setModel(&model);
    view.setColumnHidden(1, true);
    view.header()->setSortIndicatorShown(true);
    // Sets the indicator without sorting: sorting is not enabled on the view, so the rows stay in
    // the order txt, pdf, iso and the row numbers below hold.
    view.header()->setSortIndicator(2, Qt::DescendingOrder);
    view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Select without Clear adds to the selection, so rows 0 and 2 are selected and row 1 is left
    // out.
    view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    for (bool selectedOnly : {true, false}) {
        TPrintedList list = THRMReportPrinter::ListOfView(view, selectedOnly);
        list.ListName = "Extensions list";
        list.Path = "/srv/data";
        const QList<int> rows = selectedOnly ? QList<int>{0, 2} : QList<int>{0, 1, 2};
        EXPECT_EQ(list.Rows, rows);
        auto report = ReportTemplates::CreateListReport();
        THRMPrinterExport::FillListPrintReport(*report, list);
        EXPECT_TRUE(report->FindObject("TriangleDesc")->Visible);
        // The mark for descending order belongs to Size, the second column printed once the hidden
        // one is left out, so it must lie right of where HeaderMemo2 starts.
        EXPECT_GT(report->FindObject("TriangleDesc")->Left, report->FindObject("HeaderMemo2")->Left);
        const QString pdf = fDir + "/list.pdf";
        ASSERT_TRUE(THRMPrinterExport::SaveReportAsPDF(*report, pdf));
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains("Harrowmere - Extensions list")) << text.toStdString();
        EXPECT_TRUE(text.contains("Extension")) << text.toStdString();
        EXPECT_FALSE(text.contains("Hidden"));
        EXPECT_TRUE(text.contains("txt")) << text.toStdString();
        // "pdf" is the text of the unselected row 1, so it may appear only in the round that
        // prints all rows.
        EXPECT_EQ(text.contains("pdf"), !selectedOnly);
        EXPECT_TRUE(text.contains("iso"));
    }
}

TEST_F(ReportPrinterTest, NothingIsPrintedWithoutANodeOrWhileAJobRuns)
{
    if (!gServer)
        GTEST_SKIP() << gWhy.toStdString();
    QTreeView view;
    // The null node is what refuses this call.
    EXPECT_FALSE(THRMReportPrinter::PrintActiveList(view, nullptr, "Details list", "/", false, false));
    // An open job blocks the next report even though the tree is valid. It is ended below so that
    // the printer is free again.
    ASSERT_TRUE(TKovPrinter::StartPrintJob("running"));
    EXPECT_FALSE(THRMReportPrinter::PrintTreeReport(Top(), fRoot.get()));
    TKovPrinter::EndPrintJob();
}

TEST_F(ReportPrinterTest, ThePreviewShowsTheListReportsPages)
{
    if (!gServer)
        GTEST_SKIP() << gWhy.toStdString();
    const std::unique_ptr<QStandardItemModel> model = NamedRows(120);
    QTreeView view;
    view.setModel(model.get());
    int pages = -1;
    // pages is filled while PrintActiveList runs; it stays -1, and fails the comparison below, if
    // the preview never showed.
    WhenThePreviewShows([&](QPrintPreviewWidget& pWidget) { pages = pWidget.pageCount(); });
    EXPECT_FALSE(THRMReportPrinter::PrintActiveList(view, Top(), "Details list", "/srv/data", false, true));
    // The same list laid out without the dialog gives the page count to compare with: 120 rows
    // take two portrait pages.
    TPrintedList list = THRMReportPrinter::ListOfView(view, false);
    list.ListName = "Details list";
    auto report = ReportTemplates::CreateListReport();
    THRMPrinterExport::FillListPrintReport(*report, list);
    EXPECT_EQ(report->PageCount(), 2);
    EXPECT_EQ(pages, report->PageCount());
}

// Turning the paper in the preview lays the report out again for it: a
// landscape A4 page holds fewer rows, so there are more pages, none cut off.
TEST_F(ReportPrinterTest, ThePreviewLaysTheReportOutAgainOnTurnedPaper)
{
    if (!gServer)
        GTEST_SKIP() << gWhy.toStdString();
    const std::unique_ptr<QStandardItemModel> model = NamedRows(120);
    QTreeView view;
    view.setModel(model.get());
    int portrait = -1;
    int landscape = -1;
    WhenThePreviewShows([&](QPrintPreviewWidget& pWidget) {
        portrait = pWidget.pageCount();
        // Turning the paper makes the preview widget generate its pages anew before it returns, so
        // the next pageCount already counts the landscape layout.
        pWidget.setLandscapeOrientation();
        landscape = pWidget.pageCount();
    });
    EXPECT_FALSE(THRMReportPrinter::PrintActiveList(view, Top(), "Details list", "/srv/data", false, true));
    TPrintedList list = THRMReportPrinter::ListOfView(view, false);
    list.ListName = "Details list";
    // PrinterPage is asked after the preview has closed and must still give the turned paper; the
    // assertion below guards this, since a portrait page would make the comparison of page counts
    // meaningless.
    auto turned = ReportTemplates::CreateListReport(THRMReportPrinter::PrinterPage());
    ASSERT_TRUE(turned->Page().Landscape());
    THRMPrinterExport::FillListPrintReport(*turned, list);
    EXPECT_EQ(portrait, 2);
    EXPECT_GT(landscape, portrait);
    EXPECT_EQ(landscape, turned->PageCount());
}

/*
 * Drives a disk space management controller with a fake view and fake presenters and checks how it
 * passes on updates, printing, copying, image export, report export and mail. Presenters are
 * registered per view type, answer as the test tells them and record what they were asked. A
 * second controller cannot be created while one exists, so the fixture builds one for each test
 * and destroys it afterwards. The report exporters, the mail exporter, the functions for opening
 * files and finding the temporary folder, and the automated-start flag are static and outlive a
 * test, so they are put back at its end.
 */
#include "DiskSpaceManagementController.h"

#include "CommonGlobalOptions.h"
#include "ScriptedDialogPresenter.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Tests assign Visible directly to decide which views the controller finds open; Status keeps just
// the latest text.
class FakeView : public IDiskSpaceManagementView {
public:
    bool IsVisible(TDiskSpaceManagementViewType pViewType) const override
    {
        return Visible.Contains(pViewType);
    }
    void ShowStatusText(const QString& pText) override { Status = pText; }
    TDiskSpaceManagementViewTypes Visible;
    QString Status;
};

// A presenter that can do everything, each answer set by the test; it keeps
// what it was asked.
class FakePresenter : public IPresenter, public IExportable, public IPrintable, public IToClipboardCopyable {
public:
    void Update(TUpdateActionLevel pLevel) override { Updates << pLevel; }
    bool Export(const TExportOptions& pOptions) override
    {
        // The path is noted before the outcome is decided, so refused exports are listed too.
        Exported << pOptions.FilePath;
        QFile file(pOptions.FilePath);
        // With ExportResult off the condition stops before the file is opened, so a refused export
        // creates nothing. Otherwise five bytes are really written, which lets tests look for the
        // file on disk.
        return ExportResult && file.open(QIODevice::WriteOnly) && file.write("image") == 5;
    }
    bool Print(bool, bool) override
    {
        // Counts the request even when the answer is a failure.
        ++Prints;
        return PrintResult;
    }
    bool CopyToClipboard() override { return CopyResult; }
    QList<TUpdateActionLevel> Updates;
    QStringList Exported;
    int Prints = 0;
    // Everything succeeds by default; a test switches off the one answer it is about.
    bool ExportResult = true, PrintResult = true, CopyResult = true;
};

// Only updates.
class PlainPresenter : public IPresenter {
public:
    // Drops the level and counts the call. With no other interface behind it, this presenter
    // stands for a view that can neither print nor copy.
    void Update(TUpdateActionLevel) override { ++Updates; }
    int Updates = 0;
};

class OptionsUI : public IOptionsUI {
public:
    int ShowModal(int pPageIndex) override
    {
        Pages << pPageIndex;
        // Returns at once with a fixed result, so no window waits for input; tests look at the
        // recorded pages instead.
        return 2;
    }
    QList<int> Pages;
};

// Makes the controller usable without a main window: the folder and scan root functions answer
// with null, which is enough because the tests hand a null folder to the exports themselves.
class TestController : public TDiskSpaceManagementController {
public:
    using TDiskSpaceManagementController::TDiskSpaceManagementController;
    IOptionsUIPtr GetOptionsUI() override
    {
        // Sets the page as a side effect of asking for the options dialog. A test that finds 11 in
        // Pages therefore knows that the controller fetched the dialog first and then passed this
        // index to ShowModal.
        fOptionsDlgPageControlIndex = 11;
        return Options;
    }
    IHierarchicalElement* GetCurrentFolder() override { return nullptr; }
    void SetCurrentFolder(IHierarchicalElement*) override {}
    IScanRoots* GetScanRoots() override { return nullptr; }
    // Shared with the controller, so the recorded pages can still be read after the dialog was
    // used.
    std::shared_ptr<OptionsUI> Options = std::make_shared<OptionsUI>();
};

class ControllerTest : public ::testing::Test {
protected:
    // Starts each test as an interactive program, where questions may be asked.
    void SetUp() override { TKOVCommonGlobalOptions::SetAutomatedStartFlag(false); }
    void TearDown() override
    {
        TKOVCommonGlobalOptions::ResetAutomatedStartFlag();
        // These are the two mediums for which tests register exporters. The functions may refer to
        // local variables of the test, so they must not stay registered after it; TearDown also
        // runs when an assertion ended the test early.
        for (TMediaType m : {cmText, cmMail})
            TDiskSpaceManagementController::UnregisterReportExporter(m);
        // Tests without files leave dir empty, and QDir takes an empty path for the current
        // folder, which would then be deleted with all it holds.
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }
    // Returns the same object the controller holds, so a test can change its answers and read its
    // records after registering it.
    std::shared_ptr<FakePresenter> Register(TDiskSpaceManagementViewType pType)
    {
        auto presenter = std::make_shared<FakePresenter>();
        controller.RegisterPresenter(pType, presenter);
        return presenter;
    }
    FakeView view;
    // Keeps the view's address, so it stays declared after the view and is destroyed before it.
    TestController controller{&view};
    QString dir;
};

TEST_F(ControllerTest, OneControllerPerProgram)
{
    EXPECT_EQ(TDiskSpaceManagementController::Instance(), &controller);
    FakeView other;
    try {
        TestController second(&other);
        // Reached only when the constructor did not throw.
        FAIL() << "a second controller was created";
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_STREQ(e.what(), "A controller has already been created for this application.");
    }
    // The refused second controller must neither replace nor clear the registered instance.
    EXPECT_EQ(TDiskSpaceManagementController::Instance(), &controller);
}

TEST_F(ControllerTest, UpdateReachesVisibleViewsOrExactlyTheGivenOnes)
{
    auto pie = Register(dvtPieChart);
    auto history = Register(dvtHistory);
    auto tree = std::make_shared<PlainPresenter>();
    controller.RegisterPresenter(dvtDirectoryTree, tree);
    // The pie chart already has a presenter, and this registration has to throw. The checks below
    // show that the first one goes on receiving the updates.
    EXPECT_THROW(controller.RegisterPresenter(dvtPieChart, std::make_shared<PlainPresenter>()),
                 EInvalidArgumentValue);

    // An empty set of views means the visible ones. History is registered but hidden, so it gets
    // nothing.
    view.Visible = {dvtPieChart, dvtDirectoryTree};
    controller.UpdatePresenters(ualFull, {});
    EXPECT_EQ(pie->Updates, QList<TUpdateActionLevel>{ualFull});
    EXPECT_TRUE(history->Updates.isEmpty());
    EXPECT_EQ(tree->Updates, 1);

    // Views that are named override visibility both ways: the hidden history chart is updated,
    // while the visible pie chart stays at one update.
    controller.UpdatePresenters(ualQuick, {dvtHistory});
    EXPECT_EQ(history->Updates, QList<TUpdateActionLevel>{ualQuick});
    EXPECT_EQ(pie->Updates.size(), 1);
}

TEST_F(ControllerTest, PrintFailsWhenAnyViewFails)
{
    // Failing first and failing last are both needed. The first catches a result overwritten by
    // the later view, the last catches one taken from the first view alone.
    struct Case {
        const char* name;
        bool firstPrints, lastPrints;
        bool expected;
    } cases[] = {
        {"both print", true, true, true},
        {"first fails", false, true, false},
        {"last fails", true, false, false},
    };
    auto pie = Register(dvtPieChart);
    auto bar = Register(dvtBarChart);
    for (const Case& c : cases) {
        pie->PrintResult = c.firstPrints;
        bar->PrintResult = c.lastPrints;
        EXPECT_EQ(controller.Print({dvtPieChart, dvtBarChart}, false, false), c.expected) << c.name;
    }
    // Nothing selected prints nothing and succeeds; a view that cannot print fails.
    const int prints = pie->Prints;
    EXPECT_TRUE(controller.Print({}, false, false));
    EXPECT_EQ(pie->Prints, prints);
    controller.RegisterPresenter(dvtDirectoryTree, std::make_shared<PlainPresenter>());
    // The last case left the bar chart failing. With both fakes succeeding again, the false below
    // can only come from the directory tree, whose presenter cannot print.
    pie->PrintResult = bar->PrintResult = true;
    EXPECT_FALSE(controller.Print({dvtPieChart, dvtDirectoryTree}, false, false));
}

TEST_F(ControllerTest, CopyNeedsAPresenterThatCanCopy)
{
    auto pie = Register(dvtPieChart);
    controller.RegisterPresenter(dvtDirectoryTree, std::make_shared<PlainPresenter>());
    EXPECT_TRUE(controller.CopyToClipboard(dvtPieChart));
    pie->CopyResult = false;
    EXPECT_FALSE(controller.CopyToClipboard(dvtPieChart));
    // The tree has a presenter that cannot copy and the treemap has none at all; both give false
    // and not an exception.
    EXPECT_FALSE(controller.CopyToClipboard(dvtDirectoryTree));
    EXPECT_FALSE(controller.CopyToClipboard(dvtTreemap));
}

TEST_F(ControllerTest, ImageNamesChangeOnlyTheFileName)
{
    // The view's name goes before the extension of the last path part. In the second case .jpg
    // also occurs in the folder name, so replacing the first match would change the folder.
    // Without an extension the name is simply appended, even if a folder has a dot.
    struct Case {
        QString path;
        TDiskSpaceManagementViewType view;
        QString expected;
    } cases[] = {
        {"/r/chart.jpg", dvtPieChart, "/r/chart_Folders pie chart.jpg"},
        {"/r/out.jpg.d/chart.jpg", dvtHistory, "/r/out.jpg.d/chart_History chart.jpg"},
        {"/r/a.b/chart.png", dvtTreemap, "/r/a.b/chart_Treemap.png"},
        {"/r/noext", dvtBarChart, "/r/noext_Folders bar chart"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDiskSpaceManagementController::AddViewTypeToFileName(c.path, c.view), c.expected)
            << c.path.toStdString();
}

TEST_F(ControllerTest, ExportWritesOneImagePerSelectedChart)
{
    // The name given for the folder contains .jpg, so careless handling of the extension would
    // spoil the folder part of the paths.
    dir = TestEnv::makeTempDir("images.jpg");
    auto pie = Register(dvtPieChart);
    auto history = Register(dvtHistory);
    const QStringList named =
        controller.Export(TExportOptions::Create(dir + "/chart.jpg"), {dvtPieChart, dvtHistory}, true);
    EXPECT_EQ(named, (QStringList{dir + "/chart_Folders pie chart.jpg", dir + "/chart_History chart.jpg"}));
    // The test never asked for an update and marked no view as visible, so this one full update
    // comes from the export itself.
    EXPECT_EQ(pie->Updates, QList<TUpdateActionLevel>{ualFull});

    // Without view names the first chart takes the path as given. That file then exists, so the
    // second chart needs another name; the test fixes only that it differs and lies in the same
    // folder.
    const QStringList unique =
        controller.Export(TExportOptions::Create(dir + "/plain.jpg"), {dvtPieChart, dvtHistory}, false);
    ASSERT_EQ(unique.size(), 2);
    EXPECT_EQ(unique[0], dir + "/plain.jpg");
    EXPECT_NE(unique[1], unique[0]);
    EXPECT_EQ(QFileInfo(unique[1]).path(), dir);
    EXPECT_TRUE(QFileInfo::exists(unique[1]));

    history->ExportResult = false;
    // The returned list holds just the images that were written, so a refused one is missing from
    // it.
    EXPECT_EQ(controller.Export(TExportOptions::Create(dir + "/c.jpg"), {dvtHistory}, true), QStringList());
}

TEST_F(ControllerTest, ReportExportGoesToTheMediumsExporter)
{
    dir = TestEnv::makeTempDir("report");
    QList<TReportExportRequest> requests;
    // Reports success without writing a file, which later makes it visible that the controller
    // itself deletes the old one.
    TDiskSpaceManagementController::RegisterReportExporter(cmText, [&](const TReportExportRequest& r) {
        requests << r;
        return true;
    });
    QStringList opened;
    // Replaced for this test so that an export starts no program. The new function refers to a
    // local list and has to be taken out again before the test ends.
    const auto previousOpen = TDiskSpaceManagementController::OpenFile;
    TDiskSpaceManagementController::OpenFile = [&](const QString& f) { opened << f; };
    const QString target = dir + "/report.txt";

    EXPECT_TRUE(controller.PerformExport(nullptr, target, cmText, TRecursionLevel::Full(), {}));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].FileName, target);
    // No exporter for the medium yet: nothing happens.
    EXPECT_FALSE(controller.PerformExport(nullptr, dir + "/r.csv", cmCSV, TRecursionLevel::Full(), {}));

    // An existing file as automation server: neither asked nor written.
    TestEnv::writeFile(target, "old");
    TKOVCommonGlobalOptions::SetAutomatedStartFlag(true);
    {
        // Yes is ready as the answer, so a controller that did ask would go on and replace the
        // file. The empty list of texts shows that it refused without asking.
        TScriptedDialogs dialogs({mrYes});
        EXPECT_FALSE(controller.PerformExport(nullptr, target, cmText, TRecursionLevel::Full(), {}));
        EXPECT_TRUE(dialogs.Presenter->Texts.isEmpty());
    }
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(TestEnv::readFile(target), QByteArray("old"));

    // Interactive: "No" keeps the file, "Yes" replaces it.
    TKOVCommonGlobalOptions::SetAutomatedStartFlag(false);
    {
        TScriptedDialogs dialogs({mrNo});
        EXPECT_FALSE(controller.PerformExport(nullptr, target, cmText, TRecursionLevel::Full(), {}));
        ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
        // The question gives the file name without its folder.
        EXPECT_TRUE(dialogs.Presenter->Texts[0].contains("A file named \"report.txt\" already exists."));
    }
    EXPECT_TRUE(QFileInfo::exists(target));
    {
        TScriptedDialogs dialogs({mrYes});
        EXPECT_TRUE(controller.PerformExport(nullptr, target, cmText, TRecursionLevel::Full(), {}));
    }
    EXPECT_FALSE(QFileInfo::exists(target)); // deleted; the fake exporter writes nothing
    TDiskSpaceManagementController::OpenFile = previousOpen;
}

TEST_F(ControllerTest, InvalidMailSettingsOfferTheMailPage)
{
    TDiskSpaceManagementController::RegisterReportExporter(cmMail, [](const TReportExportRequest&) -> bool {
        throw EInvalidArgumentValue(QStringLiteral("No recipient given."));
    });
    // Answer 100 leads to the options dialog and 101 does not; the export counts as failed in both
    // cases.
    for (TModalResult answer : {TModalResult(101), TModalResult(100)}) {
        TScriptedDialogs dialogs({answer});
        // Both rounds use the same controller, so pages recorded in an earlier round have to go
        // first.
        controller.Options->Pages.clear();
        EXPECT_FALSE(controller.PerformExport(nullptr, QString(), cmMail, TRecursionLevel::Full(), {}));
        ASSERT_EQ(dialogs.Presenter->Titles.size(), 1);
        EXPECT_TRUE(dialogs.Presenter->Texts[0].contains("No recipient given."));
        EXPECT_EQ(controller.Options->Pages, answer == 100 ? QList<int>{11} : QList<int>{});
    }
}

TEST_F(ControllerTest, ListMailGetsTheChartImagesAndOffersTheMailPageOnBadSettings)
{
    dir = TestEnv::makeTempDir("mail");
    const auto previousFolder = TDiskSpaceManagementController::TemporaryFolder;
    // Sends the chart images to the test's own folder, which TearDown removes.
    TDiskSpaceManagementController::TemporaryFolder = [this] { return dir; };
    Register(dvtPieChart);
    // No mail export of lists yet: nothing is sent.
    EXPECT_FALSE(controller.PerformEmailListExport(nullptr, "/data", "Details", {dvtPieChart}, 0));

    QList<TListMailRequest> sent;
    TDiskSpaceManagementController::ListMailExporter = [&](const TListMailRequest& r) {
        sent << r;
        // The title selects the failure, so one exporter serves both the successful mail and the
        // one with bad settings.
        if (r.Title == "bad")
            throw EInvalidArgumentValue(QStringLiteral("No sender given."));
        return true;
    };
    EXPECT_TRUE(controller.PerformEmailListExport(nullptr, "/data", "Details", {dvtPieChart}, 1));
    ASSERT_EQ(sent.size(), 1);
    // The image is named after the application and the view: for a program called app it would be
    // app_Folders pie chart.jpg in the temporary folder.
    EXPECT_EQ(sent[0].Images,
              QStringList{dir + "/" + QCoreApplication::applicationName() + "_Folders pie chart.jpg"});
    // The last argument of the call arrives unchanged as the filter.
    EXPECT_EQ(sent[0].Filter, 1);
    {
        TScriptedDialogs dialogs({100});
        EXPECT_FALSE(controller.PerformEmailListExport(nullptr, "/data", "bad", {}, 0));
        EXPECT_EQ(controller.Options->Pages, QList<int>{11});
    }
    // Back to no exporter, the state that the first check of this test depends on. The function
    // also refers to a local list that is about to end.
    TDiskSpaceManagementController::ListMailExporter = nullptr;
    TDiskSpaceManagementController::TemporaryFolder = previousFolder;
}

TEST_F(ControllerTest, StatusTextAndDropTargetPassThrough)
{
    controller.ShowStatusText("hello");
    EXPECT_EQ(view.Status, "hello");
    struct Target : IShellDropTarget {
        void DragLeave() override { ++Left; }
        int Left = 0;
    };
    auto target = std::make_shared<Target>();
    controller.SetShellDropTarget(target);
    controller.DragLeave();
    EXPECT_EQ(target->Left, 1);
    // Leaving ends the drag for the controller, which lets go of the target. A new drag needs
    // SetShellDropTarget again; the test's own pointer keeps the object alive for the count above.
    EXPECT_EQ(controller.GetShellDropTarget(), nullptr);
}

} // namespace

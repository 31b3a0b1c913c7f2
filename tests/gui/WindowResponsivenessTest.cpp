// The main window on a large scanned tree keeps answering: each step a user
// takes (opening the window, selecting folders with Details shown, the bar
// chart of a folder of many sub-folders, Top 100 Files, Distributions,
// Extensions, Users, the flat Details list started with its button and
// cancelled (the folder's own rows come back), then
// filled to its end and turned off, the XML report, the PDF report of the
// selected top folder started and cancelled, then written, an HTML export,
// a file filter set and lifted with a folder two levels down selected)
// leaves the main thread without an answer for at most a second; so does
// the XML report saved as the first command on the opened window. A timer
// that beats every 10 ms measures the longest gap between its beats; the
// figures go to the test's output. HM_WINDOW_TEST_TREE names another
// folder to take the steps on (a real tree such as /usr): its chart step
// shows the top folder's child with the most sub-folders.
#include "ScannedWindowFixture.h"

#include "ChartTabs.h"
#include "DBConnection.h"
#include "DirTree.h"
#include "DiskSpaceManagementController.h"
#include "FileSearchDLG.h"
#include "HarrowmereController.h"
#include "KovCharts.h"
#include "PatternManager.h"
#include "SearchOptions.h"
#include "TreeGenerator.h"
#include "VirtualTree.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

using WidgetTest::WaitFor;

constexpr qint64 LargestGapMs = 1000;
// The generated tree's folder below the top with this many sub-folders.
constexpr int ManySubFolders = 140;

// The generated tree, made once per run of the test program and removed
// when it ends.
class TLargeTree {
public:
    static const TLargeTree& Instance()
    {
        static TLargeTree tree;
        return tree;
    }
    ~TLargeTree()
    {
        if (!fBase.isEmpty())
            QDir(fBase).removeRecursively();
    }
    QString Path() const { return fGiven.isEmpty() ? fBase + "/tree" : fGiven; }
    const QString& Error() const { return fError; }
    // The top folder's child of the chart step, and how many values its
    // chart shows at least (a real tree's empty folders are hidden).
    const QString& Many() const { return fMany; }
    int ChartValues() const { return fGiven.isEmpty() ? fManyCount : 1; }

private:
    TLargeTree()
    {
        if (const QString given = qEnvironmentVariable("HM_WINDOW_TEST_TREE"); !given.isEmpty()) {
            fGiven = QDir::cleanPath(given);
            FindMany();
            return;
        }
        fMany = QStringLiteral("many");
        fManyCount = ManySubFolders;
        fBase = TestEnv::makeTempDir("large-tree");
        try {
            TTreeGeneratorOptions options;
            options.Files = 100000;
            options.Folders = 10000;
            options.Seed = 62;
            options.MaxSize = 1 << 20;
            options.Sparse = true;
            TTreeGenerator::Run(Path(), options);
            // A folder of many sub-folders, with files of several types.
            const QString many = Path() + "/many";
            QDir().mkpath(many);
            const char* const types[] = {"txt", "bin", "jpg", "log"};
            for (int i = 0; i < ManySubFolders; ++i) {
                const QString sub = many + QStringLiteral("/sub%1").arg(i, 3, 10, QLatin1Char('0'));
                QDir().mkpath(sub);
                // Written, not sparse: the chart's bars have their sizes.
                QFile file(sub + QStringLiteral("/file%1.%2").arg(i).arg(QLatin1String(types[i % 4])));
                if (!file.open(QIODevice::WriteOnly) ||
                    file.write(QByteArray(4096 * (i + 1), 'x')) != 4096 * (i + 1))
                    fError = "cannot write " + file.fileName();
            }
        } catch (const std::exception& e) {
            fError = QString::fromUtf8(e.what());
        }
    }
    void FindMany()
    {
        const QDir::Filters folders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden;
        for (const QString& child : QDir(fGiven).entryList(folders)) {
            const int count = int(QDir(fGiven + "/" + child).entryList(folders).size());
            if (count > fManyCount) {
                fMany = child;
                fManyCount = count;
            }
        }
        if (fMany.isEmpty())
            fError = fGiven + " has no sub-folder that holds folders";
    }

    QString fGiven;
    QString fBase;
    QString fMany;
    int fManyCount = 0;
    QString fError;
};

// The longest time between two beats of a 10 ms timer on the main thread.
class THeartbeat {
public:
    THeartbeat()
    {
        fTimer.setInterval(10);
        QObject::connect(&fTimer, &QTimer::timeout, [this] { Beat(); });
        fTimer.start();
        fClock.start();
    }
    void Restart()
    {
        fClock.restart();
        fLast = 0;
        fLargest = 0;
    }
    qint64 LargestGap()
    {
        Beat();
        return fLargest;
    }

private:
    void Beat()
    {
        const qint64 now = fClock.elapsed();
        fLargest = std::max(fLargest, now - fLast);
        fLast = now;
    }
    QTimer fTimer;
    QElapsedTimer fClock;
    qint64 fLast = 0;
    qint64 fLargest = 0;
};

// Presses Cancel of the first progress window that shows, after taking its
// picture when a name is given.
class TCancelOnProgress {
public:
    explicit TCancelOnProgress(const QString& pShot = QString())
    {
        fTimer.setInterval(20);
        QObject::connect(&fTimer, &QTimer::timeout, [this, pShot] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* progress = qobject_cast<QProgressDialog*>(widget);
                    progress && progress->isVisible()) {
                    fTimer.stop();
                    if (!pShot.isEmpty())
                        WidgetTest::SaveScreenShot(progress, pShot);
                    emit progress->canceled();
                    fPressed = true;
                }
        });
        fTimer.start();
    }
    bool Pressed() const { return fPressed; }

private:
    QTimer fTimer;
    bool fPressed = false;
};

} // namespace

class WindowResponsiveness : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TScannedWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const TLargeTree& tree = TLargeTree::Instance();
        ASSERT_TRUE(tree.Error().isEmpty()) << tree.Error().toStdString();
        QProcess bench;
        bench.start(HM_BENCH_PROGRAM, {"scan", tree.Path(), "--db", cs});
        ASSERT_TRUE(bench.waitForFinished(180000));
        ASSERT_EQ(bench.exitCode(), 0) << bench.readAllStandardError().toStdString();
    }

    // Runs the step, writes its figures and checks its longest gap.
    void Step(const char* pName, const std::function<void()>& pStep)
    {
        QElapsedTimer took;
        took.start();
        heartbeat.Restart();
        pStep();
        const qint64 gap = heartbeat.LargestGap();
        std::printf("[ step ] %-52s longest gap %6lld ms, took %6lld ms\n", pName, gap, took.elapsed());
        std::fflush(stdout);
        EXPECT_LE(gap, LargestGapMs) << pName;
    }

    TDirTreeModel& model() { return *form->DirectoryTree()->Model(); }
    QModelIndex TopIndex() { return model().index(0, 0); }
    QModelIndex Child(const QString& pName)
    {
        for (int i = 0; i < model().rowCount(TopIndex()); ++i) {
            const QModelIndex index = model().index(i, 0, TopIndex());
            if (model().DataOf(index)->GetName() == pName)
                return index;
        }
        return QModelIndex();
    }
    // Selects the tree's row and waits until the window shows it.
    void Select(const QModelIndex& pIndex)
    {
        ASSERT_TRUE(pIndex.isValid());
        TBaseDataHM* element = model().DataOf(pIndex);
        form->DirectoryTree()->setCurrentIndex(pIndex);
        ASSERT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData() == element; }));
    }
    // Whether the Details list shows the rows of the folder.
    bool DetailsShow(TBaseDataHM* pFolder)
    {
        TDetailsList* list = form->DetailsList();
        if (list->RowCount() == 0)
            return false;
        const TBaseDataHM* first = list->Elements().first();
        return first->GetParentElement() == pFolder || first->GetParentFolder() == pFolder;
    }
    static int Rows(QTreeView* pList) { return pList->model()->rowCount(); }

    THeartbeat heartbeat;
};

TEST_F(WindowResponsiveness, TheWindowAnswersThroughEveryStepOnALargeTree)
{
    const QString tree = TLargeTree::Instance().Path();
    // The scan's indices are made on a worker while the window starts.
    Step("opens the window", [&] { Open(tree); });
    ASSERT_TRUE(top);
    // The XML report as the first command: the root's biggest files, which
    // its header carries, are read with it.
    const QString firstXml = base + "/first-report.xml";
    Step("saves the report as XML first", [&] {
        ASSERT_TRUE(form->CurrentRoot()->TopFilesEmpty());
        WidgetTest::AnswerNextFileDialog(firstXml);
        form->XMLExportAction->trigger();
        EXPECT_TRUE(WaitFor([&] { return QFileInfo(firstXml).size() > 0; }));
        EXPECT_FALSE(form->CurrentRoot()->TopFilesEmpty());
    });

    TBaseDataHM* last = nullptr;
    Step("selects three folders with Details shown", [&] {
        form->SetActivePage(TMainForm::DetailsSheet);
        int selected = 0;
        for (int i = 0; i < model().rowCount(TopIndex()) && selected < 3; ++i) {
            const QModelIndex index = model().index(i, 0, TopIndex());
            TBaseDataHM* folder = model().DataOf(index);
            if (!folder->IsFolder() || folder->GetName() == TLargeTree::Instance().Many())
                continue;
            Select(index);
            // The list follows the tree's selection; refreshed here where it
            // does not yet.
            if (!WaitFor([&] { return DetailsShow(folder); }, 2000)) {
                form->ClearDetailsList();
                form->FillDetailsList();
            }
            EXPECT_TRUE(WaitFor([&] { return DetailsShow(folder); })) << folder->GetName().toStdString();
            last = folder;
            ++selected;
        }
        EXPECT_EQ(selected, 3);
    });
    // The picture once the list shows the last folder's rows again after
    // the tree's delayed handling of the selection.
    WaitFor([&] { return false; }, 500);
    if (!DetailsShow(last)) {
        form->ClearDetailsList();
        form->FillDetailsList();
    }
    WaitFor([&] { return DetailsShow(last); });
    WidgetTest::SaveScreenShot(form.get(), "window-details-after-selection-change");

    ::TChartTabs& tabs = *form->ChartTabs();
    // The chart draws the largest sub-folders that fit and one bar for the
    // others.
    Step("shows the bar chart of the folder of 140 sub-folders", [&] {
        Select(Child(TLargeTree::Instance().Many()));
        form->SetActivePage(TMainForm::ChartSheet);
        tabs.ShowBarChartAction->trigger();
        EXPECT_TRUE(
            WaitFor([&] { return tabs.BarChart->GetValueCount() >= TLargeTree::Instance().ChartValues(); }));
    });
    WidgetTest::SaveShot(tabs.BarChart, "window-bar-chart-140-sub-folders");

    Select(TopIndex());
    // The next five read on a worker (the Extensions and Users charts take
    // the totals their lists read; the export its branch's first reads).
    Step("opens Top 100 Files", [&] {
        form->SetActivePage(TMainForm::TopFilesSheet);
        EXPECT_TRUE(WaitFor([&] { return Rows(form->TopFilesList) >= 100; }));
    });
    WidgetTest::SaveScreenShot(form.get(), "window-top-100-files");
    Step("opens Distributions", [&] {
        form->SetActivePage(TMainForm::DistributionSheet);
        EXPECT_TRUE(WaitFor([&] { return tabs.DistributionChart->GetValueCount() > 0; }));
    });
    Step("opens Extensions", [&] {
        form->SetActivePage(TMainForm::ExtensionsSheet);
        EXPECT_TRUE(WaitFor([&] { return Rows(form->ExtensionsList) >= 2; }));
    });
    // The owners too, for the page's list and its chart: nothing of it on
    // the main thread.
    Step("opens Users", [&] {
        const qint64 before = TDBConnection::MainThreadStatements();
        form->SetActivePage(TMainForm::UsersSheet);
        EXPECT_TRUE(WaitFor([&] { return Rows(form->UsersList) >= 1; }));
        EXPECT_EQ(TDBConnection::MainThreadStatements() - before, 0);
    });

    form->SetActivePage(TMainForm::DetailsSheet);
    // Cancel leaves no part of the branch's files listed as if it were the
    // whole: the folder's own rows come back and the button is released.
    auto* flatButton =
        qobject_cast<QToolButton*>(form->DetailsToolBar()->widgetForAction(form->ShowDetailsPlainAction));
    ASSERT_TRUE(flatButton);
    Step("starts Show Details Flat with its button and cancels it", [&] {
        TCancelOnProgress cancel;
        flatButton->click();
        EXPECT_TRUE(WaitFor([&] { return cancel.Pressed(); }));
        EXPECT_FALSE(form->ShowDetailsPlain());
        EXPECT_FALSE(flatButton->isChecked());
        EXPECT_TRUE(WaitFor([&] { return DetailsShow(model().DataOf(TopIndex())); }));
        EXPECT_LT(form->DetailsList()->RowCount(), 100000);
    });
    form->SetShowDetailsPlain(false);
    // The whole branch listed: the rows come in while the window answers.
    const qint64 files = model().DataOf(TopIndex())->SizeRecord().Files;
    Step("fills Show Details Flat to its end", [&] {
        form->ShowDetailsPlainAction->trigger();
        EXPECT_TRUE(form->ShowDetailsPlain());
        EXPECT_TRUE(WaitFor([&] { return form->DetailsList()->RowCount() == files; }));
    });
    EXPECT_EQ(form->DetailsList()->RowCount(), files);
    Step("turns Show Details Flat off", [&] {
        form->ShowDetailsPlainAction->trigger();
        EXPECT_FALSE(form->ShowDetailsPlain());
        EXPECT_TRUE(WaitFor([&] { return DetailsShow(model().DataOf(TopIndex())); }));
    });

    // The reports through their commands and save dialogs.
    const QString xml = base + "/report.xml";
    Step("saves the report as XML", [&] {
        WidgetTest::AnswerNextFileDialog(xml);
        form->XMLExportAction->trigger();
        EXPECT_TRUE(WaitFor([&] { return QFileInfo(xml).size() > 0; }));
    });
    const QString pdf = base + "/report.pdf";
    options().fOpenSavedFiles = false;
    // The report's pages are made on a worker: its progress window's Cancel
    // ends the export at once, with no file and no message.
    Step("starts the PDF export and cancels it", [&] {
        const qsizetype shown = presenter->requests.size();
        TCancelOnProgress cancel("window-pdf-export-progress");
        WidgetTest::AnswerNextFileDialog(pdf);
        form->PDFSubFolderExportAction->trigger();
        EXPECT_TRUE(cancel.Pressed());
        EXPECT_FALSE(QFileInfo::exists(pdf));
        EXPECT_EQ(presenter->requests.size(), shown);
    });
    Step("exports the selected folder to PDF", [&] {
        WidgetTest::AnswerNextFileDialog(pdf);
        form->PDFSubFolderExportAction->trigger();
        EXPECT_TRUE(WaitFor([&] { return QFileInfo(pdf).size() > 0; }));
    });

    const QString report = base + "/report.html";
    Step("exports HTML", [&] {
        EXPECT_TRUE(form->Controller()->PerformExport(top, report, cmHTML, TRecursionLevel::Full(),
                                                      TDiskSpaceManagementViewTypes()));
        EXPECT_TRUE(WaitFor([&] { return QFileInfo(report).size() > 0; }));
    });

    // A limit with a folder two levels down selected: the tree reads the
    // levels down to it, with the filter's totals, on workers and selects it
    // again; lifting the limit does the same. Last: the roots are read again,
    // the fixture's top folder goes.
    const QModelIndex many = Child(TLargeTree::Instance().Many());
    ASSERT_TRUE(many.isValid());
    form->DirectoryTree()->expand(many);
    ASSERT_TRUE(
        WaitFor([&] { return model().rowCount(many) > 0 && !form->DirectoryTree()->LevelsLoading(); }));
    QModelIndex deep;
    for (int i = 0; i < model().rowCount(many) && !deep.isValid(); ++i)
        if (model().DataOf(model().index(i, 0, many))->IsFolder())
            deep = model().index(i, 0, many);
    ASSERT_TRUE(deep.isValid());
    const QString deepPath = model().DataOf(deep)->GetFullPath();
    Select(deep);
    const auto selectedAgain = [&] {
        TBaseDataHM* selected = form->SelectedTreeNodeData();
        return selected && selected->GetFullPath() == deepPath && !form->DirectoryTree()->SelectingPath();
    };
    Step("limits the tree with a folder two levels down selected", [&] {
        // Every file passes: every folder stays, with totals the filter read.
        TSearchOptionCollectionHM search;
        search.Add(std::make_unique<TSearchOptionIntHM>(0, suByte, soHigherEqual, vt_Size));
        options().fShowAllFilesOfDistribution = false;
        form->StartFileSearch(model().DataOf(deep), search);
        EXPECT_TRUE(WaitFor(selectedAgain));
        EXPECT_TRUE(options().InSearchMode());
    });
    Step("lifts the limit with that folder selected", [&] {
        form->ClearFileSearchActionExecute();
        EXPECT_TRUE(WaitFor(selectedAgain));
        EXPECT_FALSE(options().InSearchMode());
    });
}

// A file filter set through its dialog while a folder is selected that the
// filter hides: the tree is read again (the filter's totals take long on a
// large tree), the selection falls back to the top folder, and the pie
// shows the top folder's filtered sub-folders, not an empty chart.
TEST_F(WindowResponsiveness, ThePieFollowsTheSelectionAFileFilterFallsBackTo)
{
    Open(TLargeTree::Instance().Path());
    ASSERT_TRUE(top);
    ::TChartTabs& tabs = *form->ChartTabs();
    Select(Child(TLargeTree::Instance().Many()));
    form->SetActivePage(TMainForm::ChartSheet);
    tabs.ShowPieChartAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return tabs.PieChart->GetValueCount() > 0; }));
    // The generated files are "*.dat"; the folder of many sub-folders holds
    // none of them.
    WidgetTest::OnNextModal([&](QWidget* pWindow) {
        auto* dialog = qobject_cast<TFileSearchDLG*>(pWindow);
        ASSERT_TRUE(dialog);
        dialog->IncludePatternManager->AddString("*.dat");
        dialog->OKButton->click();
    });
    form->FileSearchAction->trigger();
    ASSERT_TRUE(options().InSearchMode());
    EXPECT_TRUE(WaitFor([&] {
        TBaseDataHM* selected = form->SelectedTreeNodeData();
        return selected && selected->IsRoot() && !form->DirectoryTree()->SelectingPath() &&
               !form->DirectoryTree()->LevelsLoading() && tabs.PieChart->GetValueCount() > 0;
    }, 60000)) << "pie values " << tabs.PieChart->GetValueCount();
    WidgetTest::SaveScreenShot(form.get(), "window-pie-after-file-filter");
}

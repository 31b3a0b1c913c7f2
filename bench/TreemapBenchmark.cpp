// harrowmere-bench-treemap: the GUI side of "harrowmere-bench treemap".
// Reads the connection string from standard input (it may hold a password),
// shows the root of FOLDER on an offscreen treemap through its presenter and
// times the load against "duc graph" on the index DUC-DATABASE, then times
// redraws and hit tests of the loaded map. Pictures go to WORK-FOLDER.
//
//   harrowmere-bench-treemap FOLDER DUC-DATABASE WORK-FOLDER
//
// prints "files=N items=N load_seconds=S duc_seconds=S ratio=R", then per
// painting style "style=S redraw_seconds=S redraw_ratio=R hit_test_ms=S
// statements=N" (medians of 5 runs; hit tests: the median of 1,000 seeded
// points; statements: those the timed redraws began on the main thread).
// With HM_BENCH_DETAIL set, each load also names on standard error its
// rounds of drawing and waiting for expansions, the seconds spent drawing
// those rounds, loading (waiting, with the repaints the loads cause) and
// saving.

#include "BenchGuiRun.h"
#include "BenchMedian.h"
#include "BenchRootOf.h"
#include "CustomRootData.h"
#include "DBConnection.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"
#include "OptionsTreeNodeHost.h"
#include "TreeMapPresenter.h"
#include "TreemapChart.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

constexpr int Side = 1080;
constexpr int Runs = 5;
constexpr int HitTests = 1000;

// The nodes' environment: options from the program's defaults, the root
// shown in a tree held in memory.
class TBenchTreeHost : public TOptionsTreeNodeHost {
public:
    INodeTree* RootTree(const TCustomRootData*) override { return &Tree; }
    TMemoryNodeTree Tree;
};

// One run of "duc graph" drawing the folder from the index; its seconds.
double DucSeconds(const QString& pIndex, const QString& pFolder, const QString& pOutput)
{
    QProcess duc;
    duc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    duc.start("duc",
              {"graph", "-q", "-d", pIndex, "-l", "20", "-s", QString::number(Side), "-o", pOutput, pFolder});
    if (!duc.waitForStarted())
        throw EKovException("duc did not start: " + duc.errorString());
    duc.waitForFinished(-1);
    if (duc.exitStatus() != QProcess::NormalExit || duc.exitCode() != 0 || !QFileInfo(pOutput).isFile())
        throw EKovException("duc graph wrote no picture of " + pFolder);
    return timer.nsecsElapsed() / 1e9;
}

const char* StyleName(TPaintAlgorithm pStyle)
{
    switch (pStyle) {
    case paStandard:
        return "standard";
    case paBevelStyle:
        return "bevel";
    case paCushion:
        return "cushion";
    case paCushionPhong:
        return "phong";
    }
    return "?";
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TBenchGuiRun run("harrowmere-bench-treemap", "FOLDER DUC-DATABASE WORK-FOLDER",
                           [](const QStringList& pArguments) { return pArguments.size() == 3; });
    if (!run.ArgumentsFit())
        return 2;
    const QString index = run.Arguments()[1];
    const QString work = run.Arguments()[2];
    TBenchTreeHost host;
    return run.Run(
        host,
        [&](TGUIDataBase& db) {
            const TBenchRoot benchRoot(db, run.Folder());
            TCustomRootData* root = benchRoot.Root;

            TTreemapChart chart;
            chart.resize(Side, Side);
            chart.SetLegend(true);
            chart.SetMinimumSize(0);
            chart.show();
            TFolderDataHM* top = nullptr;
            TTreeMapPresenter presenter(
                &chart, [&](TBaseDataHM*& pTop) { pTop = top; }, [&db] { return &db; });
            // Counts the items the map asks its source for.
            qint64 items = 0;
            const auto source = chart.Events.OnGetChildData;
            chart.Events.OnGetChildData = [&items, source](TCustomTreemapChart* pSender, qint64 pParentID,
                                                           int pIndex, qint64 pPreviousElementID,
                                                           TTreemapItem& pItem) {
                source(pSender, pParentID, pIndex, pPreviousElementID, pItem);
                if (pItem.Value > 0)
                    ++items;
            };

            TWorkerThreadPool& pool = TTreeMapPresenter::ExpansionPool();
            // One load: a freshly read root folder (untimed), then from its
            // selection until the saved picture.
            const auto loadOnce = [&](const QString& pOutput) {
                presenter.UpdateChart(nullptr);
                top = nullptr;
                root->RemoveFromTree(false);
                root->ShowRootFolder(benchRoot.ReadTop(), true);
                top = root->GetRootFolder();
                if (!top)
                    throw EKovException("The root folder of " + run.Folder() + " cannot be shown");
                QFile::remove(pOutput);
                QCoreApplication::processEvents();
                QElapsedTimer timer;
                timer.start();
                presenter.UpdateChart(top);
                // Each drawing asks for the folders it lays out; loaded, they
                // are drawn again, until a drawing asks for nothing new.
                int rounds = 0;
                qint64 drawing = 0;
                for (;; ++rounds) {
                    const qint64 before = timer.nsecsElapsed();
                    chart.ForceUpdateCachedBitmap();
                    drawing += timer.nsecsElapsed() - before;
                    if (!pool.WorkActive())
                        break;
                    while (pool.WorkActive()) {
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                        QThread::usleep(200);
                    }
                    QCoreApplication::processEvents();
                }
                const qint64 loaded = timer.nsecsElapsed();
                chart.SaveToFile(pOutput, Side, Side);
                const double seconds = timer.nsecsElapsed() / 1e9;
                if (qEnvironmentVariableIsSet("HM_BENCH_DETAIL"))
                    std::fprintf(stderr, "rounds=%d drawing=%.3f loading=%.3f saving=%.3f\n", rounds,
                                 drawing / 1e9, (loaded - drawing) / 1e9, seconds - loaded / 1e9);
                const QSize written = QImageReader(pOutput).size();
                if (written != QSize(Side, Side))
                    throw EKovException(
                        QString("The treemap wrote no %1 x %1 picture to %2").arg(Side).arg(pOutput));
                return seconds;
            };

            // A warm cache for both, untimed; then alternating runs.
            loadOnce(work + "/treemap.png");
            DucSeconds(index, run.Folder(), work + "/duc.png");
            std::vector<double> loads, ducs;
            for (int pass = 0; pass < Runs; ++pass) {
                loads.push_back(loadOnce(work + "/treemap.png"));
                ducs.push_back(DucSeconds(index, run.Folder(), work + "/duc.png"));
            }
            const double load = Median(loads), duc = Median(ducs);
            items = 0;
            chart.SetCacheInvalid(true);
            chart.ForceUpdateCachedBitmap();
            std::printf("files=%lld items=%lld load_seconds=%.3f duc_seconds=%.3f ratio=%.2f\n",
                        static_cast<long long>(top->GetFileCount()), items, load, duc,
                        duc > 0 ? load / duc : 0.0);
            std::fflush(stdout);

            for (const TPaintAlgorithm style : {paStandard, paBevelStyle, paCushion, paCushionPhong}) {
                chart.SetPaintAlgorithm(style);
                chart.ForceUpdateCachedBitmap();
                std::vector<double> redraws;
                const qint64 statements = TDBConnection::MainThreadStatements();
                for (int pass = 0; pass < Runs; ++pass) {
                    QElapsedTimer timer;
                    timer.start();
                    chart.SetCacheInvalid(true);
                    chart.ForceUpdateCachedBitmap();
                    redraws.push_back(timer.nsecsElapsed() / 1e9);
                }
                const qint64 redrawStatements = TDBConnection::MainThreadStatements() - statements;
                // The same points for every style.
                QRandomGenerator random(43);
                std::vector<double> hits;
                hits.reserve(HitTests);
                for (int i = 0; i < HitTests; ++i) {
                    const QPoint point(random.bounded(chart.width()), random.bounded(chart.height()));
                    QElapsedTimer timer;
                    timer.start();
                    chart.GetIDByPosition(point);
                    hits.push_back(timer.nsecsElapsed() / 1e6);
                }
                const double redraw = Median(redraws);
                std::printf(
                    "style=%s redraw_seconds=%.3f redraw_ratio=%.2f hit_test_ms=%.4f statements=%lld\n",
                    StyleName(style), redraw, duc > 0 ? redraw / duc : 0.0, Median(hits),
                    static_cast<long long>(redrawStatements));
                std::fflush(stdout);
            }
            presenter.UpdateChart(nullptr);
            TTreeMapPresenter::FreeExpansionPool();
            return 0;
        },
        [] { TTreeMapPresenter::FreeExpansionPool(); });
}

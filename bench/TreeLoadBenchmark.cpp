// harrowmere-bench-tree: the GUI side of "harrowmere-bench tree". Reads the
// connection string from standard input (it may hold a password), loads the
// root of FOLDER as the directory tree does and compares the time with a
// count of the root's file rows.
//
//   harrowmere-bench-tree FOLDER
//
// prints each first-level node "name<TAB>files<TAB>bytes", then
// "files=N load_seconds=S count_seconds=S ratio=R" (medians of 5 alternating runs).

#include "BenchGuiRun.h"
#include "BenchMedian.h"
#include "BenchRootOf.h"
#include "FileCollectionHM.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"
#include "OptionsTreeNodeHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const TBenchGuiRun run("harrowmere-bench-tree", "FOLDER",
                           [](const QStringList& pArguments) { return pArguments.size() == 1; });
    if (!run.ArgumentsFit())
        return 2;
    TOptionsTreeNodeHost host;
    return run.Run(host, [&](TGUIDataBase& db) {
        const TDBConnectionPtr connection = db.GetDBConnection();
        std::vector<double> loads, counts;
        qint64 files = 0;
        QStringList lines;
        for (int pass = 0; pass < 5; ++pass) {
            QElapsedTimer timer;
            timer.start();
            const TBenchRoot root(db, run.Folder());
            const qint64 listed = timer.nsecsElapsed();
            std::unique_ptr<TFolderDataHM> top = root.ReadTop();
            const qint64 rooted = timer.nsecsElapsed();
            TMemoryNodeTree tree;
            top->AddToTree(tree, true);
            const qint64 added = timer.nsecsElapsed();
            top->ExpandTreeNode(tree, nullptr, true, false);
            loads.push_back(timer.nsecsElapsed() / 1e9);
            if (qEnvironmentVariableIsSet("HM_BENCH_DETAIL"))
                std::fprintf(stderr, "list=%.4f root=%.4f add=%.4f expand=%.4f\n", listed / 1e9,
                             (rooted - listed) / 1e9, (added - rooted) / 1e9, loads.back() - added / 1e9);
            lines.clear();
            for (const auto& child : top->LoadedChildren())
                lines << child->GetName() + '\t' + QString::number(child->GetFileCount()) + '\t' +
                             QString::number(child->GetRealSize());
            const QString filesTable = FilesTableName(RootFullDataTablePrefix(root.Root));
            timer.restart();
            files = connection->Query("SELECT COUNT(*) FROM " + filesTable, {})->Field(0).toLongLong();
            counts.push_back(timer.nsecsElapsed() / 1e9);
        }
        for (const QString& line : lines)
            std::printf("%s\n", qPrintable(line));
        const double load = Median(loads), count = Median(counts);
        std::printf("files=%lld load_seconds=%.4f count_seconds=%.4f ratio=%.3f\n", files, load, count,
                    count > 0 ? load / count : 0.0);
        return 0;
    });
}

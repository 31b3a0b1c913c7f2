// harrowmere-bench-tree: the GUI side of "harrowmere-bench tree". Reads the
// connection string from standard input (it may hold a password), loads the
// root of FOLDER as the directory tree does and compares the time with a
// count of the root's file rows.
//
//   harrowmere-bench-tree FOLDER
//
// prints each first-level node "name<TAB>files<TAB>bytes", then
// "files=N load_seconds=S count_seconds=S ratio=R" (medians of 5 alternating runs).

#include "BenchMedian.h"
#include "BenchRootOf.h"
#include "CustomRootData.h"
#include "Exceptions.h"
#include "FileCollectionHM.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"
#include "OptionsTreeNodeHost.h"
#include "PasswordMask.h"
#include "RootList.h"
#include "TreeNodeHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: harrowmere-bench-tree FOLDER (connection string on standard input)\n");
        return 2;
    }
    const QString folder = QFileInfo(args[0]).canonicalFilePath();
    const QString cs = QTextStream(stdin).readLine().trimmed();
    TOptionsTreeNodeHost host;
    SetTreeNodeHost(&host);
    try {
        TGUIDataBase db(cs);
        db.Connect();
        const TDBConnectionPtr connection = db.GetDBConnection();
        std::vector<double> loads, counts;
        qint64 files = 0;
        QStringList lines;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            TRootList roots(connection, nullptr, &db);
            TCustomRootData* root = BenchRootOf(roots, folder);
            const qint64 listed = timer.nsecsElapsed();
            std::unique_ptr<TFolderDataHM> top = db.QueryRootFolderByRoot(root, false, true);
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
            const QString filesTable = FilesTableName(RootFullDataTablePrefix(root));
            timer.restart();
            files = connection->Query("SELECT COUNT(*) FROM " + filesTable, {})->Field(0).toLongLong();
            counts.push_back(timer.nsecsElapsed() / 1e9);
        }
        for (const QString& line : lines)
            std::printf("%s\n", qPrintable(line));
        const double load = Median(loads), count = Median(counts);
        std::printf("files=%lld load_seconds=%.4f count_seconds=%.4f ratio=%.3f\n", files, load, count,
                    count > 0 ? load / count : 0.0);
        SetTreeNodeHost(nullptr);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harrowmere-bench-tree: %s\n",
                     qPrintable(PasswordMask::MaskPasswords(ExceptionMessage(e))));
        SetTreeNodeHost(nullptr);
        return 1;
    }
}

// harrowmere-bench-details: the GUI side of "harrowmere-bench details". Reads
// the connection string from standard input (it may hold a password), loads
// the root of FOLDER, selects its largest folder and fills the Details list
// for it offscreen (selection to first paint), alternating with the engine's
// own client reading the same rows (every column, into /dev/null).
//
//   harrowmere-bench-details FOLDER CLIENT-PROGRAM CLIENT-ARGUMENT...
//
// The client gets the SELECT on standard input. Prints
// "files=N fill_seconds=S isql_seconds=S ratio=R" (medians of 5 runs after
// one warm-up of each).

#include "BenchGuiRun.h"
#include "BenchMedian.h"
#include "BenchRootOf.h"
#include "DetailsList.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "MemoryNodeTree.h"
#include "NodeQueryTexts.h"
#include "OptionsTreeNodeHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The folder with the most files: the root or one of its first level.
TFolderDataHM* LargestFolder(TFolderDataHM* pTop)
{
    TFolderDataHM* largest = pTop;
    qint64 most = -1;
    for (const auto& child : pTop->LoadedChildren())
        if (auto* folder = dynamic_cast<TFolderDataHM*>(child.get()); folder && folder->IsFolder())
            if (folder->GetFileCount() > most) {
                most = folder->GetFileCount();
                largest = folder;
            }
    return largest;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TBenchGuiRun run("harrowmere-bench-details", "FOLDER CLIENT-PROGRAM [CLIENT-ARGUMENT...]",
                           [](const QStringList& pArguments) { return pArguments.size() >= 2; });
    if (!run.ArgumentsFit())
        return 2;
    const QString client = run.Arguments()[1];
    const QStringList clientArgs = run.Arguments().mid(2);
    TOptionsTreeNodeHost host;
    return run.Run(host, [&](TGUIDataBase& db) {
        const TDBConnectionPtr connection = db.GetDBConnection();
        const TBenchRoot root(db, run.Folder());
        std::unique_ptr<TFolderDataHM> top = root.ReadTop();
        TMemoryNodeTree tree;
        top->AddToTree(tree, true);
        top->ExpandTreeNode(tree, nullptr, true, false);
        TFolderDataHM* selected = LargestFolder(top.get());
        const QByteArray select =
            TFolderQueryTexts(NodeQueryScope(*selected)).GetFilesQuery(0, false, nullptr).toUtf8() + ";\n";

        QList<TViewType> columns;
        for (int i = 0; i < ViewTypeCount; ++i)
            if (host.Columns().Contains(TViewType(i)))
                columns << TViewType(i);
        TDetailsList list;
        list.resize(1000, 700);
        list.SetColumns(columns);
        list.show();
        qint64 rows = 0;
        const auto fillOnce = [&] {
            list.Clear();
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            TDetailsList::TFillRequest request;
            request.Selection = selected;
            request.Connection = connection;
            list.Fill(request);
            list.grab(); // the first paint
            rows = list.RowCount();
            return timer.nsecsElapsed() / 1e9;
        };
        const auto clientOnce = [&] {
            QProcess reader;
            reader.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            reader.start(client, clientArgs);
            if (!reader.waitForStarted(30000))
                throw EKovException(client + " did not start: " + reader.errorString());
            reader.write(select);
            reader.closeWriteChannel();
            reader.waitForFinished(-1);
            if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
                throw EKovException(client +
                                    " failed: " + QString::fromLocal8Bit(reader.readAllStandardError()));
            return timer.nsecsElapsed() / 1e9;
        };
        fillOnce();
        clientOnce();
        std::vector<double> fills, reads;
        for (int pass = 0; pass < 5; ++pass) {
            fills.push_back(fillOnce());
            reads.push_back(clientOnce());
        }
        const double fill = Median(fills), read = Median(reads);
        std::printf("files=%lld fill_seconds=%.4f isql_seconds=%.4f ratio=%.3f\n", rows, fill, read,
                    read > 0 ? fill / read : 0.0);
        list.Clear();
        return 0;
    });
}

// harrowmere-bench-shell-list FOLDER: one offscreen details view of the
// folder list, timed from setting its path to its first painted, sorted rows.
// Prints "items=N seconds=S". harrowmere-bench runs it as "shell-list".

#include "BenchStop.h"
#include "ShellList.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTreeView>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TBenchStop stop;
    if (argc != 2 || !QFileInfo(QString::fromLocal8Bit(argv[1])).isDir()) {
        std::fprintf(stderr, "usage: harrowmere-bench-shell-list FOLDER\n");
        return 2;
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).canonicalFilePath();
    double seconds = 0;
    int items = 0;
    {
        TKovShellList list;
        list.SetShowErrorMessages(false);
        list.resize(1000, 700);
        list.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        list.SetPath(folder);
        // The first rows as a person sees them: painted, with their details.
        list.DetailsView()->viewport()->repaint();
        seconds = double(timer.nsecsElapsed()) / 1e9;
        items = list.ItemCount();
        GlobalThreadPool().TerminateWorkItems();
    }
    FreeGlobalThreadPool();
    std::printf("items=%d seconds=%.4f\n", items, seconds);
    return 0;
}

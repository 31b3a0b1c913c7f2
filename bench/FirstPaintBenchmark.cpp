/*
 * Times a GUI program started on a generated folder tree against an isql-fb row count in the same
 * Firebird database, and returns the median seconds of each. The tree must be scanned into the
 * database before either is timed, because the scan's file count is what each isql-fb run is
 * checked against. Both programs start from the environment that StoreConnectionString returns.
 * Failed checks end the run with EKovException, so no partial result comes back.
 */
#include "FirstPaintBenchmark.h"

#include "BenchEngineEnd.h"
#include "BenchMedian.h"
#include "BenchPrograms.h"
#include "ConnectionString.h"
#include "DBType.h"
#include "Exceptions.h"
#include "FirebirdEmbedded.h"
#include "PasswordMask.h"
#include "ScanBenchmark.h"
#include "TreeGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace BenchPrograms;

TFirstPaintResult TFirstPaintBenchmark::Run(const TFirstPaintOptions& pOptions)
{
    const QString program = pOptions.Program.isEmpty() ? Beside("Harrowmere") : pOptions.Program;
    QTemporaryDir temp;
    if (!temp.isValid())
        throw EKovException("No temporary folder: " + temp.errorString());
    // Declared after temp, so it is destroyed first, while the temporary folder still exists.
    const TBenchEngineEnd engineEnd;
    UseFoldersBelow(temp.path());

    // The database: the given one, or a fresh embedded file.
    QString cs = pOptions.ConnectionString;
    if (cs.isEmpty()) {
        PrepareFirebirdEnvironment();
        const QString file = temp.path() + "/data/firstpaint.fdb";
        CreateFirebirdDatabase(file);
        cs = FirebirdFileConnectionString(file);
    }
    if (ConnectionStringToDBType(cs) != FIREBIRD)
        throw EKovException("The reference count runs isql-fb: the database must be a Firebird one");
    // Needed here too, because a given connection string skips the branch above.
    PrepareFirebirdEnvironment();
    const QString database = ConnectionStringTarget(cs);
    if (database.isEmpty())
        throw EKovException("The connection string names no database file");

    // The root, untimed: a seeded tree of sparse files, scanned through the service's writer.
    const QString tree = temp.path() + "/tree";
    // Integer division: 1000000 files give 50000 folders, while 10 files give 0, which is raised
    // to 1.
    const qint64 folders = pOptions.Folders > 0 ? pOptions.Folders : qMax<qint64>(1, pOptions.Files / 20);
    TTreeGeneratorOptions generate;
    generate.Files = pOptions.Files;
    generate.Folders = folders;
    generate.Seed = pOptions.Seed;
    generate.Sparse = true;
    TTreeGenerator::Run(tree, generate);
    // The scan and the GUI get this same path, with symbolic links resolved.
    const QString root = QFileInfo(tree).canonicalFilePath();
    const TScanBenchmarkResult scanned = TScanBenchmark::Run(root, cs, TScanBenchmarkOptions());
    TFirstPaintResult result;
    result.Files = scanned.Files;
    result.Folders = scanned.Folders;

    // The GUI keeps the connection string for its later starts.
    QProcessEnvironment environment = StoreConnectionString(program, cs);
    // A copy, so that the exit variable reaches the GUI runs and not isql-fb.
    QProcessEnvironment gui = environment;
    gui.insert("HARROWMERE_EXIT_AFTER_FIRST_PAINT", "1");

    // The engine's own client over the root's file rows.
    const QByteArray count = "SELECT COUNT(*) FROM B_1_FILES;\nquit;\n";
    const QStringList isql{"-q", "-user", FirebirdAdministratorUser(), database};
    const auto countOnce = [&] {
        QProcess check;
        check.setProcessEnvironment(environment);
        // Error messages land in the same output, which the exception below quotes.
        check.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        // Started before the process, so the figure includes isql-fb's start and connection as
        // well as the count.
        timer.start();
        check.start("isql-fb", isql);
        if (!check.waitForStarted(30000))
            throw EKovException("isql-fb did not start: " + check.errorString());
        check.write(count);
        // Ends isql-fb's input after the query has been written.
        check.closeWriteChannel();
        check.waitForFinished(RunTimeoutMs);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const QString output = QString::fromLocal8Bit(check.readAllStandardOutput());
        if (!output.contains(QString::number(result.Files)))
            throw EKovException("isql-fb did not count the file rows (exit code " +
                                QString::number(check.exitCode()) + "): " + output);
        return seconds;
    };
    const auto paintOnce = [&] { return TimedRun(program, {root}, QByteArray(), gui, "Harrowmere"); };

    // One warm-up of each, then the runs alternate.
    paintOnce();
    countOnce();
    std::vector<double> paints, counts;
    // A Runs of 0 or less still gives one timed pair, so Median never gets an empty list.
    for (int i = 0; i < qMax(1, pOptions.Runs); ++i) {
        paints.push_back(paintOnce());
        counts.push_back(countOnce());
    }
    result.FirstPaintSeconds = Median(paints);
    result.CountSeconds = Median(counts);
    return result;
}

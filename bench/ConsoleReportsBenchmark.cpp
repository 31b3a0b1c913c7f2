#include "ConsoleReportsBenchmark.h"

#include "PrivateMariaDB.h"
#include "BenchEngineEnd.h"
#include "BenchMedian.h"
#include "BenchPrograms.h"
#include "ConnectionString.h"
#include "DBType.h"
#include "Exceptions.h"
#include "FirebirdEmbedded.h"
#include "PasswordMask.h"
#include "ScanBenchmark.h"
#include "UnfinishedFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/prctl.h>

using namespace BenchPrograms;

namespace {

struct TReportKind {
    const char* Format;
    const char* Switch;
};

const TReportKind Kinds[] = {
    {"xml", "/XML"}, {"csv", "/SAVE"}, {"txt", "/SAVE"}, {"html", "/HTML"}, {"xlsx", "/EXCEL"},
};

// A number of kibibytes from a line of /proc/PID/status; 0 when it is not there.
qint64 StatusKiB(qint64 pPid, const QByteArray& pField)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pPid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(pField))
            return line.mid(pField.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The children of a process: the kernel lists them per thread that
// started them, and the console may start its instance from any thread.
QList<qint64> Children(qint64 pPid)
{
    QList<qint64> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pPid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + "/" + task + "/children");
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& pid : file.readAll().simplified().split(' '))
                if (!pid.isEmpty())
                    children << pid.toLongLong();
    }
    return children;
}

// Whether the process is the GUI program (not the console's session bus).
// Told by its program file: the program names its main thread, and with it
// the process's command name, once it has started.
bool IsInstance(qint64 pPid)
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pPid)).symLinkTarget()).fileName() ==
           QLatin1String("Harrowmere");
}

// One run of the console; its seconds, and into pPeakKiB the largest peak
// resident size its GUI instance reached (read while it runs).
double ConsoleRun(const QString& pConsole, const QStringList& pArguments, const QProcessEnvironment& pEnvironment,
                  qint64& pPeakKiB)
{
    QProcess console;
    console.setProcessEnvironment(pEnvironment);
    // The console, and with it its instance, goes with the benchmark.
    console.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QElapsedTimer timer;
    timer.start();
    console.start(pConsole, pArguments);
    if (!console.waitForStarted(30000))
        throw EKovException("HarrowmereCmdLineParser did not start: " + console.errorString());
    const qint64 pid = console.processId();
    while (!console.waitForFinished(20)) {
        // The instance's mark only grows: the last reading before it ends is its peak.
        for (const qint64 child : Children(pid))
            if (IsInstance(child))
                pPeakKiB = qMax(pPeakKiB, StatusKiB(child, "VmHWM:"));
        if (timer.elapsed() > RunTimeoutMs) {
            console.kill();
            console.waitForFinished();
            throw EKovException("HarrowmereCmdLineParser did not end within " +
                                QString::number(RunTimeoutMs / 1000) + " s");
        }
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (console.exitStatus() != QProcess::NormalExit || console.exitCode() != 0)
        throw EKovException("HarrowmereCmdLineParser " + pArguments.join(' ') + " failed (exit code " +
                            QString::number(console.exitCode()) + "): " +
                            PasswordMask::MaskPasswords(QString::fromLocal8Bit(console.readAll())));
    return seconds;
}

} // namespace

TConsoleReportsResult TConsoleReportsBenchmark::Run(const TConsoleReportsOptions& pOptions)
{
    const bool mariadb = pOptions.Engine == QLatin1String("mariadb");
    if (!mariadb && pOptions.Engine != QLatin1String("firebird"))
        throw EKovException("Unknown engine \"" + pOptions.Engine + "\" (firebird or mariadb)");
    const QString program = Beside("Harrowmere");
    const QString console = Beside("HarrowmereCmdLineParser");
    QTemporaryDir temp;
    if (!temp.isValid())
        throw EKovException("No temporary folder: " + temp.errorString());
    const TBenchEngineEnd engineEnd;
    // The database and the reports go with the run, also when it is stopped.
    const TUnfinishedFile scratch = TUnfinishedFile::Folder(temp.path());
    UseFoldersBelow(temp.path());

    std::unique_ptr<TPrivateMariaDB> server;
    QString cs;
    if (mariadb) {
        // Durable commits, as a server that keeps data runs.
        server = std::make_unique<TPrivateMariaDB>(temp.path() + "/mariadb",
                                                   TPrivateMariaDB::TOptions{QStringLiteral("bench"), true});
        QString output;
        if (!server->Start(&output) || !server->CreateDatabase("hm_console_reports", &output))
            throw EKovException("The benchmark's MariaDB server: " + output);
        cs = BuildConnectionString(MY_SQL, "127.0.0.1", false, false, server->Port(), "{MySQL ODBC 5.1 Driver}",
                                   "hm_console_reports", server->Password(), server->User());
    } else {
        PrepareFirebirdEnvironment();
        const QString file = temp.path() + "/data/reports.fdb";
        CreateFirebirdDatabase(file);
        cs = FirebirdFileConnectionString(file);
    }
    const QString folder = QFileInfo(pOptions.Folder).canonicalFilePath();
    const TScanBenchmarkResult scanned = TScanBenchmark::Run(folder, cs, TScanBenchmarkOptions());
    TConsoleReportsResult result;
    result.Files = scanned.Files;
    result.Folders = scanned.Folders;
    result.ScanSeconds = scanned.Seconds;

    // The GUI keeps the connection string for the instances the console starts.
    QProcessEnvironment environment = StoreConnectionString(program, cs);
    // Each console run brings its own session bus, as a scheduled job does.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");

    const QString reports = temp.path() + "/reports";
    QDir().mkpath(reports);
    const auto reportOnce = [&](const TReportKind& pKind, qint64& pPeakKiB) {
        const QString file = reports + "/report." + pKind.Format;
        QFile::remove(file);
        const double seconds = ConsoleRun(console,
                                          {"/NOGUI", "/EXPAND", "127", QString::fromLatin1(pKind.Switch), file, folder},
                                          environment, pPeakKiB);
        return std::pair(seconds, QFileInfo(file).size());
    };
    const QString ncduFile = temp.path() + "/ncdu.export";
    // One warm-up of each: the tree and the database in the cache.
    qint64 unused = 0;
    for (const TReportKind& kind : Kinds)
        reportOnce(kind, unused);
    NcduSeconds(folder, ncduFile);

    std::vector<std::vector<double>> seconds(std::size(Kinds));
    std::vector<double> ncdu;
    result.Reports.resize(std::size(Kinds));
    for (int round = 0; round < qMax(1, pOptions.Runs); ++round) {
        for (size_t i = 0; i < std::size(Kinds); ++i) {
            TConsoleReport& report = result.Reports[i];
            report.Format = QString::fromLatin1(Kinds[i].Format);
            const auto [time, bytes] = reportOnce(Kinds[i], report.PeakKiB);
            seconds[i].push_back(time);
            report.Bytes = bytes;
        }
        ncdu.push_back(NcduSeconds(folder, ncduFile));
    }
    for (size_t i = 0; i < std::size(Kinds); ++i)
        result.Reports[i].Seconds = Median(seconds[i]);
    result.NcduSeconds = *std::min_element(ncdu.begin(), ncdu.end()) < 0 ? -1 : Median(ncdu);
    return result;
}

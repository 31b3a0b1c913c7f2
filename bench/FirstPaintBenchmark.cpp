#include "FirstPaintBenchmark.h"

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

namespace {

constexpr int RunTimeoutMs = 600000;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QString FindProgram(const QString& pGiven)
{
    if (!pGiven.isEmpty())
        return pGiven;
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {dir + "/Harrowmere", dir + "/../gui/Harrowmere"})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    throw EKovException("The program Harrowmere was not found beside " + dir + " or in " + dir + "/../gui");
}

// The folders the GUI and the engine use while the benchmark runs: all
// below the temporary folder, set before the engine is first used, so that
// the GUI started from here shares them.
void UseFoldersBelow(const QString& pTemp)
{
    const QStringList names{"data", "etc", "config", "share", "run"};
    for (const QString& name : names)
        QDir().mkpath(pTemp + '/' + name);
    QFile::setPermissions(pTemp + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HARROWMERE_DATADIR", QFile::encodeName(pTemp + "/data"));
    qputenv("HARROWMERE_SYSCONFDIR", QFile::encodeName(pTemp + "/etc"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pTemp + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(pTemp + "/share"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(pTemp + "/run"));
}

// Runs the program to its end; its seconds. A run that fails raises with
// its output.
double TimedRun(const QString& pProgram, const QStringList& pArguments, const QByteArray& pInput,
                const QProcessEnvironment& pEnvironment, const QString& pWhat)
{
    QProcess process;
    process.setProcessEnvironment(pEnvironment);
    QElapsedTimer timer;
    timer.start();
    process.start(pProgram, pArguments);
    if (!process.waitForStarted(30000))
        throw EKovException(pWhat + " did not start: " + process.errorString());
    if (!pInput.isEmpty())
        process.write(pInput);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(RunTimeoutMs);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!finished) {
        process.kill();
        process.waitForFinished();
        throw EKovException(pWhat + " did not end within " + QString::number(RunTimeoutMs / 1000) + " s");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw EKovException(
            pWhat + " failed (exit code " + QString::number(process.exitCode()) +
            "): " + PasswordMask::MaskPasswords(QString::fromLocal8Bit(process.readAllStandardError())));
    return seconds;
}

} // namespace

TFirstPaintResult TFirstPaintBenchmark::Run(const TFirstPaintOptions& pOptions)
{
    const QString program = FindProgram(pOptions.Program);
    QTemporaryDir temp;
    if (!temp.isValid())
        throw EKovException("No temporary folder: " + temp.errorString());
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
    PrepareFirebirdEnvironment();
    const QString database = ConnectionStringTarget(cs);
    if (database.isEmpty())
        throw EKovException("The connection string names no database file");

    // The root, untimed: a seeded tree of sparse files, scanned through the service's writer.
    const QString tree = temp.path() + "/tree";
    const qint64 folders = pOptions.Folders > 0 ? pOptions.Folders : qMax<qint64>(1, pOptions.Files / 20);
    TTreeGeneratorOptions generate;
    generate.Files = pOptions.Files;
    generate.Folders = folders;
    generate.Seed = pOptions.Seed;
    generate.Sparse = true;
    TTreeGenerator::Run(tree, generate);
    const QString root = QFileInfo(tree).canonicalFilePath();
    const TScanBenchmarkResult scanned = TScanBenchmark::Run(root, cs, TScanBenchmarkOptions());
    TFirstPaintResult result;
    result.Files = scanned.Files;
    result.Folders = scanned.Folders;

    // The GUI keeps the connection string for its later starts.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    TimedRun(program, {"/CONNECTIONSTRING", "-"}, cs.toUtf8() + '\n', environment,
             "Storing the connection string");
    QProcessEnvironment gui = environment;
    gui.insert("HARROWMERE_EXIT_AFTER_FIRST_PAINT", "1");

    // The engine's own client over the root's file rows.
    const QByteArray count = "SELECT COUNT(*) FROM B_1_FILES;\nquit;\n";
    const QStringList isql{"-q", "-user", FirebirdAdministratorUser(), database};
    const auto countOnce = [&] {
        QProcess check;
        check.setProcessEnvironment(environment);
        check.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        check.start("isql-fb", isql);
        if (!check.waitForStarted(30000))
            throw EKovException("isql-fb did not start: " + check.errorString());
        check.write(count);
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
    for (int i = 0; i < qMax(1, pOptions.Runs); ++i) {
        paints.push_back(paintOnce());
        counts.push_back(countOnce());
    }
    result.FirstPaintSeconds = Median(paints);
    result.CountSeconds = Median(counts);
    return result;
}

/*
 * Finds the programs to measure, points the folders they use at a scratch place through
 * environment variables, and times them from start to exit. UseFoldersBelow changes this process's
 * own environment, which StoreConnectionString copies and hands back for later starts, so it has
 * to be called first. TimedRun raises on a failed run, while NcduSeconds answers -1 and lets the
 * benchmark go on.
 */
#include "BenchPrograms.h"

#include "Exceptions.h"
#include "PasswordMask.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace BenchPrograms {

QString Beside(const QString& pName)
{
    const QString dir = QCoreApplication::applicationDirPath();
    // From /b/bench this tries /b/bench/NAME, then /b/bench/../gui/NAME, which is returned as
    // /b/gui/NAME with symbolic links resolved.
    for (const QString& candidate : {dir + '/' + pName, dir + "/../gui/" + pName})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    throw EKovException("The program " + pName + " was not found beside " + dir + " or in " + dir + "/../gui");
}

void UseFoldersBelow(const QString& pTemp)
{
    const QStringList names{"data", "etc", "config", "share", "run"};
    for (const QString& name : names)
        QDir().mkpath(pTemp + '/' + name);
    // The XDG rules want the runtime folder open to its owner alone, and programs may refuse one
    // with wider permissions.
    QFile::setPermissions(pTemp + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HARROWMERE_DATADIR", QFile::encodeName(pTemp + "/data"));
    qputenv("HARROWMERE_SYSCONFDIR", QFile::encodeName(pTemp + "/etc"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pTemp + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(pTemp + "/share"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(pTemp + "/run"));
}

double TimedRun(const QString& pProgram, const QStringList& pArguments, const QByteArray& pInput,
                const QProcessEnvironment& pEnvironment, const QString& pWhat)
{
    QProcess process;
    process.setProcessEnvironment(pEnvironment);
    QElapsedTimer timer;
    // Started before the process, so the cost of creating it is part of the result.
    timer.start();
    process.start(pProgram, pArguments);
    if (!process.waitForStarted(30000))
        throw EKovException(pWhat + " did not start: " + process.errorString());
    if (!pInput.isEmpty())
        process.write(pInput);
    // Closed even without input, so that a program reading to the end of its input does not wait
    // until the timeout.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(RunTimeoutMs);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!finished) {
        process.kill();
        // Waits for the killed process to be gone before the exception destroys the QProcess
        // object.
        process.waitForFinished();
        throw EKovException(pWhat + " did not end within " + QString::number(RunTimeoutMs / 1000) + " s");
    }
    // A crash is a failure whatever the exit code says. The error text is masked because a program
    // may repeat its connection string there.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw EKovException(
            pWhat + " failed (exit code " + QString::number(process.exitCode()) +
            "): " + PasswordMask::MaskPasswords(QString::fromLocal8Bit(process.readAllStandardError())));
    return seconds;
}

QProcessEnvironment StoreConnectionString(const QString& pProgram, const QString& pConnectionString)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The string travels on standard input, with "-" in its place among the arguments, because it
    // may hold a password.
    TimedRun(pProgram, {"/CONNECTIONSTRING", "-"}, pConnectionString.toUtf8() + '\n', environment,
             "Storing the connection string");
    return environment;
}

double NcduSeconds(const QString& pFolder, const QString& pOutput)
{
    QProcess ncdu;
    QElapsedTimer timer;
    timer.start();
    ncdu.start("ncdu", {"-0", "-o", pOutput, pFolder});
    // No time limit applies here. A program that cannot be started also makes the wait return
    // false, so a missing ncdu gives -1 rather than an exception.
    if (!ncdu.waitForFinished(-1) || ncdu.exitStatus() != QProcess::NormalExit || ncdu.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

} // namespace BenchPrograms

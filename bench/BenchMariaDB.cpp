/*
 * Drives the installed MariaDB programs as child processes to set up, start, poll and stop a
 * throwaway server. The constructor does the setup in a fixed order: data folder, port, server
 * process, a wait until SQL is answered, then the account. Administrative SQL goes as root through
 * the command-line client and the folder's socket, while callers of CreateDatabase get a string
 * for the loopback port and the created account. A step that fails raises EKovException.
 */
#include "BenchMariaDB.h"

#include "ConnectionString.h"
#include "DBType.h"
#include "Exceptions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/prctl.h>

namespace {

QString Program(const QString& pName)
{
    // With a folder list given, findExecutable looks in these two folders only and does not
    // consult PATH.
    const QString path = QStandardPaths::findExecutable(pName, {"/usr/sbin", "/usr/bin"});
    if (path.isEmpty())
        throw EKovException(pName + " is not installed (the MariaDB server programs are needed)");
    return path;
}

bool RunTool(const QString& pProgram, const QStringList& pArguments, const QByteArray& pInput, QString* pOutput)
{
    // On a timeout the function returns with the tool still running; the QProcess destructor then
    // kills it.
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(pProgram, pArguments);
    if (!tool.waitForStarted(10000))
        return false;
    tool.write(pInput);
    // The client reads its SQL until end of input, so without this it would wait for more until
    // the timeout.
    tool.closeWriteChannel();
    const bool finished = tool.waitForFinished(120000);
    if (pOutput)
        *pOutput = QString::fromLocal8Bit(tool.readAll());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// A port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, which lets the kernel choose a free one;
    // getsockname then writes the chosen number back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (probe >= 0)
        ::close(probe);
    if (!bound)
        throw EKovException("No free port on loopback");
    // The port is kept in network byte order: the bytes 0x9C 0x40 give 40000.
    return ntohs(address.sin_port);
}

} // namespace

// If a step here raises, the destructor of this class does not run; the one of the fServer member
// then kills a server that was already started.
TBenchMariaDB::TBenchMariaDB(const QString& pFolder) : fFolder(pFolder)
{
    const QString server = Program("mariadbd");
    QString output;
    QDir().mkpath(fFolder + "/data");
    if (!RunTool(Program("mariadb-install-db"),
                 {"--no-defaults", "--datadir=" + fFolder + "/data", "--user=root",
                  "--auth-root-authentication-method=normal", "--skip-test-db"},
                 {}, &output))
        throw EKovException("mariadb-install-db failed: " + output);
    fPort = FreeLoopbackPort();
    // The MariaDB programs accept --no-defaults only as the first argument; it keeps the machine's
    // own option files out of the measurement.
    fServer.setProgram(server);
    // Durable commits, as a server that keeps data would run.
    fServer.setArguments({"--no-defaults", "--datadir=" + fFolder + "/data", "--socket=" + fFolder + "/sock",
                          "--port=" + QString::number(fPort), "--bind-address=127.0.0.1", "--user=root",
                          "--skip-log-bin", "--skip-name-resolve", "--tmpdir=" + fFolder,
                          "--log-error=" + fFolder + "/error.log"});
    fServer.setStandardOutputFile(QProcess::nullDevice());
    fServer.setStandardErrorFile(QProcess::nullDevice());
    // The server goes with the benchmark, however it ends.
    fServer.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    fServer.start();
    if (!fServer.waitForStarted(10000))
        throw EKovException("mariadbd did not start: " + fServer.errorString());
    QElapsedTimer waited;
    waited.start();
    // The state and the 60 seconds are looked at only after a failed probe, so a server that has
    // died ends the wait early.
    while (!RunAsRoot("SELECT 1")) {
        if (fServer.state() != QProcess::Running || waited.elapsed() > 60000)
            throw EKovException("mariadbd did not answer; see " + fFolder + "/error.log");
        QThread::msleep(100);
    }
    // The Id128 form is 32 hexadecimal digits without braces or hyphens, so the 16 kept need no
    // quoting in the SQL below or in a connection string.
    fPassword = QUuid::createUuid().toString(QUuid::Id128).left(16);
    // The password goes to the client on its input, never on a command line.
    if (!RunAsRoot(QString("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2';"
                           "GRANT ALL PRIVILEGES ON *.* TO '%1'@'127.0.0.1';")
                       .arg(fUser, fPassword),
                   &output))
        throw EKovException("Cannot create the benchmark's user: " + output);
}

TBenchMariaDB::~TBenchMariaDB()
{
    if (fServer.state() == QProcess::NotRunning)
        return;
    // SIGTERM lets the server shut down in order; it is killed only after a minute, and waited for
    // again so that it has left its files when the folder's owner removes them.
    fServer.terminate();
    if (!fServer.waitForFinished(60000)) {
        fServer.kill();
        fServer.waitForFinished();
    }
}

bool TBenchMariaDB::RunAsRoot(const QString& pSql, QString* pOutput) const
{
    return RunTool(Program("mariadb"), {"--no-defaults", "-S", fFolder + "/sock", "-uroot", "--batch"},
                   pSql.toUtf8(), pOutput);
}

// The name goes into the statement unquoted, so it must be a plain identifier. A name already in
// use makes the statement fail and raises. The binary collation keeps names that differ only in
// case apart.
QString TBenchMariaDB::CreateDatabase(const QString& pName)
{
    QString output;
    if (!RunAsRoot("CREATE DATABASE " + pName + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin", &output))
        throw EKovException("Cannot create the database " + pName + ": " + output);
    return BuildConnectionString(MY_SQL, "127.0.0.1", false, false, fPort, "{MySQL ODBC 5.1 Driver}", pName,
                                 fPassword, fUser);
}

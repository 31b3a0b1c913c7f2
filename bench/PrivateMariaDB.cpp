#include "PrivateMariaDB.h"

#include "LoopbackPort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <sys/prctl.h>

TPrivateMariaDB::TPrivateMariaDB(const QString& pFolder, TOptions pOptions)
    : fFolder(pFolder), fOptions(std::move(pOptions))
{
}

TPrivateMariaDB::~TPrivateMariaDB()
{
    Stop();
}

// Looks in the system folders first, since /usr/sbin is often missing from an ordinary user's
// PATH, then in PATH; empty when neither has the program.
QString TPrivateMariaDB::Program(const QString& pName)
{
    const QString path = QStandardPaths::findExecutable(pName, {"/usr/sbin", "/usr/bin"});
    return path.isEmpty() ? QStandardPaths::findExecutable(pName) : path;
}

// Waits up to 10 s for the program's start and 120 s for its end; true only for a normal exit with
// code 0. pOutput gets standard output and errors together, and stays untouched when the program
// cannot start.
bool TPrivateMariaDB::RunTool(const QString& pProgram, const QStringList& pArguments, const QByteArray& pInput,
                              QString* pOutput)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(pProgram, pArguments);
    if (!tool.waitForStarted(10000))
        return false;
    if (!pInput.isEmpty())
        tool.write(pInput);
    // The end of input lets the client finish; without it the client would wait for more SQL until
    // the timeout.
    tool.closeWriteChannel();
    const bool finished = tool.waitForFinished(120000);
    if (pOutput)
        *pOutput = QString::fromLocal8Bit(tool.readAll());
    return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool TPrivateMariaDB::InstallData(const QString& pDataFolder, QString* pOutput)
{
    const QString installDb = Program("mariadb-install-db");
    if (installDb.isEmpty()) {
        if (pOutput)
            *pOutput = "mariadb-install-db is not installed";
        return false;
    }
    QDir().mkpath(pDataFolder);
    // The normal method gives root an empty password, which RunAsRoot and Stop rely on: they pass
    // none.
    return RunTool(installDb,
                   {"--no-defaults", "--datadir=" + pDataFolder, "--user=root",
                    "--auth-root-authentication-method=normal", "--skip-test-db"},
                   {}, pOutput);
}

bool TPrivateMariaDB::Running() const
{
    return fServer && fServer->state() == QProcess::Running;
}

bool TPrivateMariaDB::Start(QString* pWhyNot)
{
    const QString server = Program("mariadbd");
    if (server.isEmpty() || Program("mariadb").isEmpty()) {
        *pWhyNot = "MariaDB server programs are not installed";
        return false;
    }
    QString output;
    const QString data = fFolder + "/data";
    // The mysql folder marks data already installed, so a later Start keeps the databases.
    if (!QFileInfo::exists(data + "/mysql") && !InstallData(data, &output)) {
        *pWhyNot = "mariadb-install-db failed: " + output;
        return false;
    }
    QStringList tuning;
    // Without Durable the log is not flushed at each commit, so a crash may lose the last
    // transactions.
    if (!fOptions.Durable)
        tuning = {"--innodb-buffer-pool-size=16M", "--innodb-flush-log-at-trx-commit=0"};
    // A port freed by a killed server may still be held briefly, and a
    // program running beside this one may take the same free port between
    // the probe and the server's bind; a server that stalls at its start on
    // a loaded machine is the same case: it gets another port.
    for (int attempt = 1;; ++attempt) {
        // With fWantedPort 3307 the first attempt takes 3307, the second and third a free port.
        fPort = attempt == 1 && fWantedPort > 0 ? fWantedPort : LoopbackPort::Free();
        fServer = std::make_unique<QProcess>();
        fServer->setProgram(server);
        fServer->setArguments(QStringList{"--no-defaults", "--datadir=" + data, "--socket=" + fFolder + "/sock",
                                          "--port=" + QString::number(fPort), "--bind-address=127.0.0.1",
                                          "--user=root", "--skip-log-bin", "--skip-name-resolve",
                                          "--log-error=" + fFolder + "/error.log",
                                          // Temporary tables in a folder of its own: servers side by
                                          // side in one folder lost each other's files there.
                                          "--tmpdir=" + fFolder} +
                              tuning);
        fServer->setStandardOutputFile(QProcess::nullDevice());
        fServer->setStandardErrorFile(QProcess::nullDevice());
        // Linux sends the server SIGTERM when the thread that started it ends, so it does not
        // outlive a crashed program.
        fServer->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        fServer->start();
        if (!fServer->waitForStarted(10000)) {
            *pWhyNot = "cannot start mariadbd: " + fServer->errorString();
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        bool answered = false;
        while (!(answered = RunAsRoot("SELECT 1"))) {
            if (!Running() || waited.elapsed() > 60000)
                break;
            QThread::msleep(50);
        }
        if (answered)
            break;
        Kill();
        if (attempt == 3) {
            *pWhyNot = "mariadbd did not answer; see " + fFolder + "/error.log";
            return false;
        }
    }
    // Done once per object, as a restart finds the user in the data folder. The password is 16 hex
    // digits, so it needs no escaping in the SQL.
    if (fPassword.isEmpty()) {
        fPassword = QUuid::createUuid().toString(QUuid::Id128).left(16);
        // The password goes to the client on its input, never on a command line.
        if (!RunAsRoot(QString("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2';"
                               "GRANT ALL PRIVILEGES ON *.* TO '%1'@'127.0.0.1';")
                           .arg(fOptions.User, fPassword),
                       &output)) {
            fPassword.clear();
            *pWhyNot = "cannot create the user " + fOptions.User + ": " + output;
            return false;
        }
    }
    return true;
}

bool TPrivateMariaDB::Restart(QString* pWhyNot)
{
    if (Running())
        return true;
    // Start overwrites fPort and may succeed on another port after a failed attempt, so the old
    // number is kept for the comparison below.
    const int wanted = fWantedPort = fPort;
    const bool started = Start(pWhyNot);
    fWantedPort = 0;
    if (started && fPort != wanted) {
        *pWhyNot = QString("mariadbd could not take its port %1 again").arg(wanted);
        return false;
    }
    return started;
}

void TPrivateMariaDB::Kill()
{
    if (!Running())
        return;
    fServer->kill();
    fServer->waitForFinished(10000);
}

// Asks for an orderly shutdown first, falls back to SIGTERM when that request fails, and kills the
// server if it has not ended after 60 s.
void TPrivateMariaDB::Stop()
{
    if (!Running())
        return;
    const QString admin = Program("mariadb-admin");
    if (admin.isEmpty() ||
        !RunTool(admin, {"--no-defaults", "-S", fFolder + "/sock", "-uroot", "shutdown"}, {}, nullptr))
        fServer->terminate();
    if (!fServer->waitForFinished(60000))
        Kill();
}

// The client stops at the first failing statement, so after false the earlier statements of pSql
// may have taken effect.
bool TPrivateMariaDB::RunAsRoot(const QString& pSql, QString* pOutput) const
{
    return RunTool(Program("mariadb"), {"--no-defaults", "-S", fFolder + "/sock", "-uroot", "--batch"},
                   pSql.toUtf8(), pOutput);
}

// The binary collation keeps names that differ only in case distinct.
bool TPrivateMariaDB::CreateDatabase(const QString& pName, QString* pOutput) const
{
    // Names come from the callers' own counters, never from outside input.
    return RunAsRoot("CREATE DATABASE `" + pName + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin", pOutput);
}

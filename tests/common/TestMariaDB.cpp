#include "TestMariaDB.h"

#include "LoopbackPort.h"

#include "ConnectionString.h"
#include "TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

std::unique_ptr<TestMariaDB> gServer;

// Stops the server when the program's tests are done.
class StopServer : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (auto* s = TestMariaDB::Get(nullptr))
            s->Stop();
    }
};
const auto* gStopRegistration = ::testing::AddGlobalTestEnvironment(new StopServer);

bool RunTool(const QString& program, const QStringList& args, const QByteArray& input, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    const bool finished = p.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// An initialised data folder shared by the test programs of this machine (as
// a cache: each server works on its own copy), made once per server version.
QString Template(const QString& installDb, const QString& server, QString* out)
{
    const QFileInfo info(server);
    const QString path = QString("%1/hm-mariadb-template-%2-%3-%4")
                             .arg(QDir::tempPath())
                             .arg(getuid())
                             .arg(info.size())
                             .arg(info.lastModified().toSecsSinceEpoch());
    if (QFileInfo::exists(path + "/mysql"))
        return path;
    QByteArray work = (QDir::tempPath() + "/hm-mariadb-new-XXXXXX").toLocal8Bit();
    if (!mkdtemp(work.data()))
        return QString();
    const QString dir = QString::fromLocal8Bit(work);
    if (!RunTool(installDb,
                 {"--no-defaults", "--datadir=" + dir, "--user=root",
                  "--auth-root-authentication-method=normal", "--skip-test-db"},
                 {}, out)) {
        QDir(dir).removeRecursively();
        return QString();
    }
    // Another program may have finished first; then its folder stands.
    if (::rename(QFile::encodeName(dir).constData(), QFile::encodeName(path).constData()) != 0)
        QDir(dir).removeRecursively();
    return QFileInfo::exists(path + "/mysql") ? path : QString();
}

} // namespace

TestMariaDB* TestMariaDB::Get(QString* whyNot)
{
    if (!whyNot) // the environment's teardown: only an existing server
        return gServer && gServer->Running() ? gServer.get() : nullptr;
    if (!gServer)
        gServer.reset(new TestMariaDB);
    if (!gServer->Running() && !gServer->Start(whyNot))
        return nullptr;
    return gServer.get();
}

TestMariaDB::~TestMariaDB() = default;

bool TestMariaDB::Running() const
{
    return FProcess && FProcess->state() == QProcess::Running;
}

bool TestMariaDB::Start(QString* whyNot)
{
    const QString server = QStandardPaths::findExecutable("mariadbd", {"/usr/sbin", "/usr/bin"});
    const QString installDb = QStandardPaths::findExecutable("mariadb-install-db");
    const QString client = QStandardPaths::findExecutable("mariadb");
    if (server.isEmpty() || installDb.isEmpty() || client.isEmpty()) {
        *whyNot = "MariaDB server programs are not installed";
        return false;
    }
    QString out;
    if (FDir.isEmpty()) {
        FDir = TestEnv::makeTempDir("mariadb");
        const QString tmpl = Template(installDb, server, &out);
        if (tmpl.isEmpty() || !RunTool("cp", {"-a", "--reflink=auto", tmpl, FDir + "/data"}, {}, &out)) {
            *whyNot = "cannot prepare a MariaDB data folder: " + out;
            return false;
        }
    }
    // A port freed by a killed server may still be held briefly, and a test
    // program running beside this one may take the same free port between our
    // probe and the server's bind: a server that does not answer gets a new
    // port.
    for (int attempt = 1;; ++attempt) {
        FPort = LoopbackPort::Free();
        FProcess = std::make_unique<QProcess>();
        QProcess& p = *FProcess;
        p.setProgram(server);
        p.setArguments({"--no-defaults", "--datadir=" + FDir + "/data", "--socket=" + FDir + "/sock",
                        "--port=" + QString::number(FPort), "--bind-address=127.0.0.1", "--user=root",
                        "--skip-log-bin", "--skip-name-resolve", "--innodb-buffer-pool-size=16M",
                        "--innodb-flush-log-at-trx-commit=0", "--log-error=" + FDir + "/error.log",
                        // Each server its own folder for temporary tables:
                        // servers of test programs running side by side in
                        // one folder lost each other's files there.
                        "--tmpdir=" + FDir});
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start();
        if (!p.waitForStarted(10000)) {
            *whyNot = "cannot start mariadbd";
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        bool answered = false;
        while (!(answered = RunAsRoot("SELECT 1"))) {
            if (!Running() || timer.elapsed() > 60000)
                break;
            QThread::msleep(50);
        }
        if (answered)
            break;
        // A server that stalled at start on a loaded machine gets another
        // try as well, like one that died.
        FProcess->kill();
        FProcess->waitForFinished(10000);
        if (attempt == 3) {
            *whyNot = "mariadbd did not answer; see " + FDir + "/error.log";
            return false;
        }
    }
    if (FPassword.isEmpty()) {
        FPassword = QUuid::createUuid().toString(QUuid::Id128).left(16);
        // The password goes to the client on its input, never on a command line.
        const QString sql = QString("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2';"
                                    "GRANT ALL PRIVILEGES ON *.* TO '%1'@'127.0.0.1';")
                                .arg(FUser, FPassword);
        if (!RunAsRoot(sql, &out)) {
            *whyNot = "cannot create the test user: " + out;
            return false;
        }
    }
    return true;
}

bool TestMariaDB::RunAsRoot(const QString& sql, QString* output) const
{
    const QString client = QStandardPaths::findExecutable("mariadb");
    return RunTool(client, {"--no-defaults", "-S", FDir + "/sock", "-uroot", "--batch"}, sql.toUtf8(),
                   output);
}

QString TestMariaDB::CreateDatabase()
{
    const QString name = QString("hm_test_%1_%2").arg(getpid()).arg(++FDatabases);
    QString out;
    if (!RunAsRoot("CREATE DATABASE " + name + " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin", &out))
        throw std::runtime_error(("cannot create a test database: " + out).toStdString());
    return BuildConnectionString(MY_SQL, "127.0.0.1", false, false, FPort, "{MySQL ODBC 5.1 Driver}", name,
                                 FPassword, FUser);
}

void TestMariaDB::Kill()
{
    if (!Running())
        return;
    FProcess->kill();
    FProcess->waitForFinished(10000);
}

void TestMariaDB::Stop()
{
    if (!Running())
        return;
    const QString admin = QStandardPaths::findExecutable("mariadb-admin");
    if (admin.isEmpty() ||
        !RunTool(admin, {"--no-defaults", "-S", FDir + "/sock", "-uroot", "shutdown"}, {}, nullptr))
        FProcess->terminate();
    if (!FProcess->waitForFinished(30000))
        Kill();
}

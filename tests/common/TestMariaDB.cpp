/*
 * Keeps one MariaDB server per test program in gServer, made when a test first asks for it. Get
 * creates the object and calls Start, which copies a cached template data folder into a temporary
 * folder and hands that to TPrivateMariaDB; the other methods forward to this object. Port, User,
 * Password, RunAsRoot and CreateDatabase use FServer unchecked, so a successful Get must come
 * first. A googletest environment stops the server after the last test.
 */
#include "TestMariaDB.h"

#include "PrivateMariaDB.h"

#include "ConnectionString.h"
#include "TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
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

// An initialised data folder shared by the test programs of this machine (as
// a cache: each server works on its own copy), made once per server version.
QString Template(const QString& server, QString* out)
{
    const QFileInfo info(server);
    // The user id and the size and time of the server program form the key, so an upgraded server
    // gets a new template: user 1000, size 25000000 and time 1700000000 give
    // "hm-mariadb-template-1000-25000000-1700000000".
    const QString path = QString("%1/hm-mariadb-template-%2-%3-%4")
                             .arg(QDir::tempPath())
                             .arg(getuid())
                             .arg(info.size())
                             .arg(info.lastModified().toSecsSinceEpoch());
    if (QFileInfo::exists(path + "/mysql"))
        return path;
    // The new folder lies beside the final one because rename does not move a folder across file
    // systems. The rename also makes the template appear under its final name in one step,
    // complete.
    QByteArray work = (QDir::tempPath() + "/hm-mariadb-new-XXXXXX").toLocal8Bit();
    if (!mkdtemp(work.data()))
        return QString();
    const QString dir = QString::fromLocal8Bit(work);
    if (!TPrivateMariaDB::InstallData(dir, out)) {
        QDir(dir).removeRecursively();
        return QString();
    }
    // Another program may have finished first; then its folder stands.
    if (::rename(QFile::encodeName(dir).constData(), QFile::encodeName(path).constData()) != 0)
        QDir(dir).removeRecursively();
    return QFileInfo::exists(path + "/mysql") ? path : QString();
}

} // namespace

// A call without an argument also passes null and so never starts a server: the first call of a
// test must pass whyNot.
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
    return FServer && FServer->Running();
}

bool TestMariaDB::Start(QString* whyNot)
{
    // After a Kill or Stop the same FServer is started again, so its folder is prepared just once.
    if (!FServer) {
        const QString server = TPrivateMariaDB::Program("mariadbd");
        if (server.isEmpty()) {
            *whyNot = "MariaDB server programs are not installed";
            return false;
        }
        QString out;
        const QString dir = TestEnv::makeTempDir("mariadb");
        const QString tmpl = Template(server, &out);
        if (tmpl.isEmpty() ||
            !TPrivateMariaDB::RunTool("cp", {"-a", "--reflink=auto", tmpl, dir + "/data"}, {}, &out)) {
            *whyNot = "cannot prepare a MariaDB data folder: " + out;
            return false;
        }
        FServer = std::make_unique<TPrivateMariaDB>(dir, TPrivateMariaDB::TOptions{QStringLiteral("hm_test"), false});
    }
    return FServer->Start(whyNot);
}

int TestMariaDB::Port() const
{
    return FServer->Port();
}

const QString& TestMariaDB::User() const
{
    return FServer->User();
}

const QString& TestMariaDB::Password() const
{
    return FServer->Password();
}

bool TestMariaDB::RunAsRoot(const QString& sql, QString* output) const
{
    return FServer->RunAsRoot(sql, output);
}

QString TestMariaDB::CreateDatabase()
{
    // The process id keeps programs apart and the counter keeps calls apart: process 4711 gets
    // hm_test_4711_1, then hm_test_4711_2.
    const QString name = QString("hm_test_%1_%2").arg(getpid()).arg(++FDatabases);
    QString out;
    if (!FServer->CreateDatabase(name, &out))
        throw std::runtime_error(("cannot create a test database: " + out).toStdString());
    return BuildConnectionString(MY_SQL, "127.0.0.1", false, false, Port(), "{MySQL ODBC 5.1 Driver}", name,
                                 Password(), User());
}

void TestMariaDB::Kill()
{
    if (FServer)
        FServer->Kill();
}

bool TestMariaDB::Restart(QString* whyNot)
{
    return FServer && FServer->Restart(whyNot);
}

void TestMariaDB::Stop()
{
    if (FServer)
        FServer->Stop();
}

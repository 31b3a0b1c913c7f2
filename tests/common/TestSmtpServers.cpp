/*
 * Runs the Python SMTP servers as one child process shared by a program's tests. Start makes the
 * certificates, launches the script, reads the ports as a JSON line from its standard output and
 * then points CURL_CA_BUNDLE at the run's authority. After that the results come through files:
 * Mails and AuthAttempts read them under FDir, and Clear removes them. Stop ends the child and
 * then deletes the folder, so mails must be read before it.
 */
#include "TestSmtpServers.h"

#include "TestCertificates.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TestSmtpServers> gServers;

// Long enough for a loaded two-core machine.
constexpr int StartWaitMs = 60000;

class StopSmtpServers : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (gServers)
            gServers->Stop();
        gServers.reset();
    }
};
const auto* gStopRegistration = ::testing::AddGlobalTestEnvironment(new StopSmtpServers);

// The system's interpreter: aiosmtpd comes as a Debian package.
QString Python()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

} // namespace

TestSmtpServers* TestSmtpServers::Get(QString* whyNot)
{
    if (gServers)
        return gServers.get();
    std::unique_ptr<TestSmtpServers> servers(new TestSmtpServers);
    if (!servers->Start(whyNot))
        return nullptr;
    // The object is stored only after a successful start; a failed one is destroyed here, and the
    // next Get tries again from the beginning.
    gServers = std::move(servers);
    return gServers.get();
}

TestSmtpServers::~TestSmtpServers()
{
    Stop();
}

bool TestSmtpServers::Start(QString* whyNot)
{
    FDir = TestEnv::makeTempDir("smtp-servers");
    // The server's certificate names "localhost" only: reaching it as
    // 127.0.0.1 is the tests' wrong name.
    TTestCertificates certificates(FDir);
    if (!certificates.MakeAuthority("ca") || !certificates.MakeAuthority("other-ca") ||
        !certificates.MakeServerCertificate("server", "ca", "DNS:localhost", "localhost")) {
        if (whyNot)
            *whyNot = certificates.Error();
        return false;
    }

    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::SeparateChannels);
    FProcess->start(Python(),
                    {TestEnv::sourceDir() + "/tests/common/smtp_servers.py", FDir, User(), Password()});
    if (!FProcess->waitForStarted(StartWaitMs)) {
        if (whyNot)
            *whyNot = "python3 does not start";
        return false;
    }
    // One read may bring just part of the line, so the pieces are joined until the line end
    // arrives, the child exits or a wait passes with no output.
    QByteArray line;
    while (!line.contains('\n') && FProcess->state() == QProcess::Running &&
           FProcess->waitForReadyRead(StartWaitMs))
        line += FProcess->readAllStandardOutput();
    FPorts = QJsonDocument::fromJson(line).object();
    // There is one port per mode. Text that is not valid JSON gives an empty object, so this check
    // catches a crashed script as well as an incomplete answer.
    if (FPorts.size() != 4) {
        if (whyNot)
            *whyNot = "the SMTP servers do not start: " +
                      QString::fromLocal8Bit(line + FProcess->readAllStandardError());
        Stop();
        return false;
    }
    FOldCaBundle = qgetenv("CURL_CA_BUNDLE");
    qputenv("CURL_CA_BUNDLE", CaFile().toLocal8Bit());
    return true;
}

void TestSmtpServers::Stop()
{
    // The teardown calls Stop and then destroys the object, which calls it again; the second call
    // must not touch the environment.
    if (!FProcess)
        return;
    // The servers end when their input does.
    FProcess->closeWriteChannel();
    if (!FProcess->waitForFinished(10000)) {
        FProcess->kill();
        FProcess->waitForFinished(10000);
    }
    FProcess.reset();
    if (FOldCaBundle.isEmpty())
        qunsetenv("CURL_CA_BUNDLE");
    else
        qputenv("CURL_CA_BUNDLE", FOldCaBundle);
    QDir(FDir).removeRecursively();
}

QList<QJsonObject> TestSmtpServers::Mails() const
{
    QList<QJsonObject> mails;
    const QDir dir(FDir + "/mail");
    for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name))
        mails << QJsonDocument::fromJson(TestEnv::readFile(dir.filePath(name))).object();
    return mails;
}

QList<QJsonObject> TestSmtpServers::WaitForMails(int pCount, int pMs) const
{
    // Only the sleeps are counted: with pMs 120 the folder is looked at after 0, 50, 100 and 150
    // ms. On a timeout the list is shorter than pCount, so callers must check its size.
    for (int waited = 0;; waited += 50) {
        const QList<QJsonObject> mails = Mails();
        if (mails.size() >= pCount || waited >= pMs)
            return mails;
        QThread::msleep(50);
    }
}

QStringList TestSmtpServers::AuthAttempts() const
{
    return QString::fromUtf8(TestEnv::readFile(FDir + "/auth.log")).split(u'\n', Qt::SkipEmptyParts);
}

void TestSmtpServers::Clear() const
{
    QDir(FDir + "/mail").removeRecursively();
    QDir().mkpath(FDir + "/mail");
    QFile::remove(FDir + "/auth.log");
}

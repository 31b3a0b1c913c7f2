/*
 * Runs a private sshd on loopback under the test program's own account, with keys made for the
 * run. The first Get calls Start, which makes the folder, keys and configuration; later ones call
 * only Launch, and only when Kill or Stop has cleared FProcess. The port, keys and configuration
 * outlive a relaunch, so client folders made earlier still match the server. Kill breaks the
 * server and its connections at once, while Stop asks them to end first.
 */
#include "TestSshd.h"

#include "LoopbackPort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<TestSshd> gServer;

// Waits for the helper programs and the server: long enough for a loaded
// two-core machine.
constexpr int StartWaitMs = 60000;
constexpr int RunWaitMs = 120000;

class StopSshd : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (gServer)
            gServer->Stop();
        gServer.reset();
    }
};
const auto* gStopRegistration = ::testing::AddGlobalTestEnvironment(new StopSshd);

bool Run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    // True means that the program ended normally with code 0. If it does not start or finish in
    // time, *output is left as it was.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(StartWaitMs) || !p.waitForFinished(RunWaitMs))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool WriteText(const QString& path, const QByteArray& text, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text);
    file.close();
    return file.setPermissions(permissions);
}

} // namespace

TestSshd* TestSshd::Get(QString* whyNot)
{
    // A failed first start destroys the object and its folder, so the next Get begins with new
    // keys. A failed relaunch keeps the object with FProcess null, and the next Get launches it
    // again.
    if (!gServer) {
        std::unique_ptr<TestSshd> server(new TestSshd);
        if (!server->Start(whyNot))
            return nullptr;
        gServer = std::move(server);
    } else if (!gServer->FProcess && !gServer->Launch(whyNot)) {
        return nullptr;
    }
    return gServer.get();
}

TestSshd::~TestSshd()
{
    Stop();
    // QDir takes an empty path as the current folder, so without this check an object that failed
    // before making its folder would delete the working directory.
    if (!FDir.isEmpty())
        QDir(FDir).removeRecursively();
}

QString TestSshd::User() const
{
    // The log-on name is the account sshd itself runs as, since a server without root rights
    // cannot switch to another one.
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

bool TestSshd::Start(QString* whyNot)
{
    if (!QFile::exists("/usr/sbin/sshd") || !QFile::exists("/usr/bin/ssh-keygen")) {
        if (whyNot)
            *whyNot = "sshd or ssh-keygen is not installed";
        return false;
    }
    QByteArray work = (QDir::tempPath() + "/hm-sshd-XXXXXX").toLocal8Bit();
    if (!mkdtemp(work.data()))
        return false;
    FDir = QString::fromLocal8Bit(work);
    QString out;
    // The runs stop at the first failure, so out then holds that program's message; after success
    // it holds the fingerprint line of the host key.
    if (!Run("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", FDir + "/host_key"}, &out) ||
        !Run("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", FDir + "/id_ed25519"}, &out) ||
        !Run("/usr/bin/ssh-keygen", {"-lf", FDir + "/host_key.pub"}, &out)) {
        if (whyNot)
            *whyNot = "ssh-keygen failed: " + out;
        return false;
    }
    // The line reads like "256 SHA256:abc user@host (ED25519)"; field 1, counted from 0, is
    // "SHA256:abc".
    FFingerprint = out.section(' ', 1, 1);
    QFile::copy(FDir + "/id_ed25519.pub", FDir + "/authorized_keys");
    // Privilege separation needs its empty folder.
    QDir().mkpath("/run/sshd");
    // A test program running beside this one may take the same free port
    // between the probe and the server's bind: a server that does not answer
    // gets a new port.
    for (int attempt = 1;; ++attempt) {
        FPort = LoopbackPort::Free();
        if (FPort == 0)
            return false;
        // The port is part of the configuration, so the file is written again for each attempt.
        // Replacing %1 first leaves %2 and %3 for the call with two arguments, which fills every
        // %2 with the folder.
        const QByteArray config = QString("Port %1\n"
                                          "ListenAddress 127.0.0.1\n"
                                          "HostKey %2/host_key\n"
                                          "PidFile %2/sshd.pid\n"
                                          "AuthorizedKeysFile %2/authorized_keys\n"
                                          "StrictModes no\n"
                                          "UsePAM no\n"
                                          "PermitRootLogin prohibit-password\n"
                                          "PasswordAuthentication no\n"
                                          "KbdInteractiveAuthentication no\n"
                                          "PubkeyAuthentication yes\n"
                                          // A command the client sends runs in the account's
                                          // shell, and bash reads the account's ~/.bashrc for a
                                          // command from sshd unless it runs nested: what that
                                          // file does (a version manager's set-up that waits
                                          // for a lock shared by every session, say) would
                                          // time the tests. The sessions start without it.
                                          "SetEnv TZ=%3 SHLVL=1\n"
                                          "LogLevel ERROR\n")
                                      .arg(FPort)
                                      .arg(FDir, SessionZone())
                                      .toUtf8();
        if (!WriteText(FDir + "/sshd_config", config, QFile::ReadOwner | QFile::WriteOwner))
            return false;
        if (Launch(whyNot))
            return true;
        // After the third failure *whyNot keeps the reason the last Launch gave.
        if (attempt == 3)
            return false;
    }
}

bool TestSshd::Launch(QString* whyNot)
{
    // Needs sshd_config written for the current FPort. Whenever it fails, FProcess is null again,
    // which Get takes as the sign to launch.
    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    // With -D sshd stays in the foreground, so FProcess is the server itself and its pid leads to
    // the connections' processes. With -e it logs to standard error, which ends up in the message
    // below.
    FProcess->start("/usr/sbin/sshd", {"-D", "-e", "-f", FDir + "/sshd_config"});
    if (!FProcess->waitForStarted(StartWaitMs)) {
        if (whyNot)
            *whyNot = "sshd does not start";
        FProcess.reset();
        return false;
    }
    if (LoopbackPort::WaitUntilAnswered(FPort, *FProcess, StartWaitMs))
        return true;
    // The output must be read before Kill, which destroys the process object.
    if (whyNot)
        *whyNot = "sshd does not answer: " + QString::fromLocal8Bit(FProcess->readAll());
    Kill();
    return false;
}

QString TestSshd::MakeClientDir(bool pKnown) const
{
    // The number rises over the whole program, so each call gets a folder of its own. It lies in
    // FDir and is removed together with the server's folder.
    static int count = 0;
    const QString dir = QString("%1/client-%2").arg(FDir).arg(++count);
    FillClientDir(dir, pKnown);
    return dir;
}

void TestSshd::FillClientDir(const QString& dir, bool pKnown) const
{
    QDir().mkpath(dir);
    // QFile::copy does not overwrite, so an old key has to go first. The old known_hosts goes even
    // when pKnown is false, so that the server is then unknown to the client.
    QFile::remove(dir + "/id_ed25519");
    QFile::remove(dir + "/known_hosts");
    QFile::copy(FDir + "/id_ed25519", dir + "/id_ed25519");
    // OpenSSH's client refuses a private key that other accounts can read.
    QFile::setPermissions(dir + "/id_ed25519", QFile::ReadOwner | QFile::WriteOwner);
    if (pKnown) {
        QFile pub(FDir + "/host_key.pub");
        pub.open(QIODevice::ReadOnly);
        const QByteArray key = pub.readAll().split(' ').mid(0, 2).join(' ');
        WriteText(dir + "/known_hosts", QString("[127.0.0.1]:%1 ").arg(FPort).toUtf8() + key + "\n",
                  QFile::ReadOwner | QFile::WriteOwner);
    }
}

// The pids below pPid (the per-connection servers and their shells).
static QList<qint64> Descendants(qint64 pPid)
{
    // Deeper processes come first and pPid itself is left out: if 100 started 101 and 101 started
    // 102, the result for 100 is 102, 101. A process that has already gone adds nothing below it.
    QList<qint64> result;
    QFile children(QString("/proc/%1/task/%1/children").arg(pPid));
    if (!children.open(QIODevice::ReadOnly))
        return result;
    // The list ends with a space, so its last word is empty; it fails the number check and is
    // skipped.
    for (const QByteArray& word : children.readAll().split(' ')) {
        bool ok = false;
        const qint64 child = word.trimmed().toLongLong(&ok);
        if (ok) {
            result << Descendants(child);
            result << child;
        }
    }
    return result;
}

void TestSshd::Kill()
{
    // The children are collected while sshd still lives: once it is gone they get another parent
    // and can no longer be found from its pid.
    if (!FProcess)
        return;
    // Open connections must break as well, as when the host goes down.
    for (qint64 pid : Descendants(FProcess->processId()))
        ::kill(pid_t(pid), SIGKILL);
    FProcess->kill();
    FProcess->waitForFinished(StartWaitMs);
    FProcess.reset();
}

void TestSshd::Stop()
{
    if (!FProcess)
        return;
    for (qint64 pid : Descendants(FProcess->processId()))
        ::kill(pid_t(pid), SIGTERM);
    FProcess->terminate();
    // A server that ignores the request for the whole wait is killed. The second wait collects it,
    // and returns at once if it had already ended.
    if (!FProcess->waitForFinished(StartWaitMs))
        FProcess->kill();
    FProcess->waitForFinished(StartWaitMs);
    FProcess.reset();
}

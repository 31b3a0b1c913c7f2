#include "TestSmbd.h"

#include "LoopbackPort.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

std::unique_ptr<TestSmbd> gServer;

class StopSmbd : public ::testing::Environment {
public:
    void TearDown() override { gServer.reset(); }
};
const auto* gStopRegistration = ::testing::AddGlobalTestEnvironment(new StopSmbd);

QList<qint64> Descendants(qint64 pPid)
{
    QList<qint64> result;
    QFile children(QString("/proc/%1/task/%1/children").arg(pPid));
    if (!children.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& word : children.readAll().split(' ')) {
        bool ok = false;
        const qint64 child = word.trimmed().toLongLong(&ok);
        if (ok)
            result << Descendants(child) << child;
    }
    return result;
}

// The helpers smbd starts detach from it (the RPC daemon): they are found by
// the private configuration file on their command line.
QList<qint64> HelpersOf(const QString& pConfigFile)
{
    QList<qint64> result;
    const QByteArray needle = pConfigFile.toLocal8Bit();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            result << pid;
    }
    return result;
}

} // namespace

TestSmbd* TestSmbd::Get(QString* whyNot)
{
    if (!gServer) {
        std::unique_ptr<TestSmbd> server(new TestSmbd);
        if (!server->Start(whyNot))
            return nullptr;
        gServer = std::move(server);
    }
    return gServer.get();
}

TestSmbd::~TestSmbd()
{
    Stop();
    if (!FDir.isEmpty())
        QDir(FDir).removeRecursively();
}

QString TestSmbd::ShareFolder(const QString& pShare) const
{
    return FDir + "/shares/" + QString(pShare).remove('$');
}

bool TestSmbd::Start(QString* whyNot)
{
    if (!QFile::exists("/usr/sbin/smbd") || !QFile::exists("/usr/bin/smbpasswd")) {
        if (whyNot)
            *whyNot = "smbd is not installed";
        return false;
    }
    QByteArray work = (QDir::tempPath() + "/hm-smbd-XXXXXX").toLocal8Bit();
    if (!mkdtemp(work.data()))
        return false;
    FDir = QString::fromLocal8Bit(work);
    // The guest account must reach the shares' folders.
    QFile::setPermissions(FDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    for (const char* sub : {"private", "lock", "state", "cache", "pid", "ncalrpc", "shares/data",
                            "shares/public", "shares/hidden"})
        QDir().mkpath(FDir + "/" + sub);
    // A port found free may be taken by another program before smbd binds
    // it: a few attempts, each with a port of its own.
    for (int attempt = 1;; ++attempt) {
        FPort = LoopbackPort::Free();
        if (FPort == 0)
            return false;
        // The guest is the account the server runs as: under an unprivileged
        // effective user some kernels refuse smbd the reopening of a folder
        // through /proc/self/fd, and every guest open fails. Guest sessions stay
        // confined to the shares marked "guest ok".
        const QString config =
            QString("[global]\n"
                    "  workgroup = HMTEST\n"
                    "  interfaces = 127.0.0.1\n"
                    "  bind interfaces only = yes\n"
                    "  smb ports = %1\n"
                    "  disable netbios = yes\n"
                    "  server role = standalone server\n"
                    "  passdb backend = tdbsam:%2/private/passdb.tdb\n"
                    "  private dir = %2/private\n"
                    "  lock directory = %2/lock\n"
                    "  state directory = %2/state\n"
                    "  cache directory = %2/cache\n"
                    "  pid directory = %2/pid\n"
                    "  ncalrpc dir = %2/ncalrpc\n"
                    "  log file = %2/log.smbd\n"
                    "  map to guest = bad user\n"
                    "  guest account = root\n"
                    "  load printers = no\n"
                    "  printing = bsd\n"
                    "  printcap name = /dev/null\n"
                    "  disable spoolss = yes\n"
                    "[data]\n  path = %2/shares/data\n  valid users = root\n  read only = yes\n"
                    "[public]\n  path = %2/shares/public\n  guest ok = yes\n"
                    "[hidden$]\n  path = %2/shares/hidden\n  guest ok = yes\n")
                .arg(FPort)
                .arg(FDir);
        QFile file(FDir + "/smb.conf");
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(config.toUtf8());
        file.close();
        QProcess passwd;
        passwd.start("/usr/bin/smbpasswd", {"-c", FDir + "/smb.conf", "-s", "-a", User()});
        passwd.waitForStarted();
        passwd.write((Password() + "\n" + Password() + "\n").toUtf8());
        passwd.closeWriteChannel();
        if (!passwd.waitForFinished(30000) || passwd.exitCode() != 0) {
            if (whyNot)
                *whyNot = "smbpasswd failed: " + QString::fromLocal8Bit(passwd.readAllStandardError());
            return false;
        }
        FProcess = std::make_unique<QProcess>();
        FProcess->setProcessChannelMode(QProcess::MergedChannels);
        // smbd ends its whole process group when it stops: it gets one of its own.
        FProcess->setChildProcessModifier([] { ::setsid(); });
        FProcess->start("/usr/sbin/smbd", {"--foreground", "--no-process-group",
                                           "--configfile=" + FDir + "/smb.conf", "--debug-stdout"});
        if (LoopbackPort::WaitUntilAnswered(FPort, *FProcess, 15000))
            return true;
        // Another program may have taken the free port before smbd bound it.
        if (attempt == 3)
            break;
        Stop();
        FProcess.reset();
    }
    if (whyNot)
        *whyNot = "smbd does not answer: " + QString::fromLocal8Bit(FProcess->readAll());
    Stop();
    return false;
}

void TestSmbd::Stop()
{
    if (!FProcess) {
        for (qint64 pid : HelpersOf(FDir + "/smb.conf"))
            ::kill(pid_t(pid), SIGTERM);
        return;
    }
    for (qint64 pid : Descendants(FProcess->processId()))
        ::kill(pid_t(pid), SIGTERM);
    FProcess->terminate();
    if (!FProcess->waitForFinished(10000))
        FProcess->kill();
    FProcess->waitForFinished(5000);
    FProcess.reset();
    for (qint64 pid : HelpersOf(FDir + "/smb.conf"))
        ::kill(pid_t(pid), SIGTERM);
}

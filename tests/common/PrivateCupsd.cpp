/*
 * Runs a throwaway cupsd out of one temporary folder, so tests can print and then read the raw job
 * from a file. Construction makes the folder; Start fills it with the configuration and a shell
 * backend, launches the server and polls its socket; destruction stops the process and removes the
 * folder. Queues can be added only once Start has succeeded, because lpadmin talks to the server
 * through that socket. A job then passes from the server to the backend, which leaves the output
 * and title files that WaitForJob watches for.
 */
#include "PrivateCupsd.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A short write counts as failure, so Start does not launch cupsd on a truncated file. The
// permissions are set explicitly after closing, so the umask of the test program has no say in
// them.
bool writeFile(const QString& path, const QByteArray& text, QFileDevice::Permissions perms)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    f.close();
    return f.setPermissions(perms);
}

const QFileDevice::Permissions Public =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

} // namespace

PrivateCupsd::PrivateCupsd()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array. If it fails,
    // fDir stays empty and Start reports that.
    char pattern[] = "/tmp/hm-cupsd-XXXXXX";
    if (const char* made = mkdtemp(pattern))
        fDir = QString::fromLocal8Bit(made);
}

PrivateCupsd::~PrivateCupsd()
{
    // The server must be gone before its folder is removed, or it could still write there. SIGTERM
    // gets five seconds before the kill.
    if (fServer.state() != QProcess::NotRunning) {
        fServer.terminate();
        if (!fServer.waitForFinished(5000)) {
            fServer.kill();
            fServer.waitForFinished(2000);
        }
    }
    // An empty path means the current directory to QDir, so without this check a failed mkdtemp
    // would end in deleting the working directory's contents.
    if (!fDir.isEmpty())
        QDir(fDir).removeRecursively();
}

bool PrivateCupsd::Start(QString& pWhy)
{
    const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/bin"});
    if (cupsd.isEmpty() || QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin"}).isEmpty()) {
        pWhy = "cupsd or lpadmin is not installed";
        return false;
    }
    if (geteuid() != 0) {
        pWhy = "cupsd needs root to start";
        return false;
    }
    if (fDir.isEmpty()) {
        pWhy = "no temporary folder";
        return false;
    }
    QDir dir(fDir);
    for (const char* sub : {"root", "spool", "cache", "state", "log", "tmp", "out", "bin", "bin/backend"})
        dir.mkpath(sub);
    // The backends run as the print user: they must reach the output folder.
    QFile(fDir).setPermissions(Public);
    QFile(fDir + "/bin").setPermissions(Public);
    QFile(fDir + "/bin/backend").setPermissions(Public);
    QFile(fDir + "/out").setPermissions(Public | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    // ServerBin points at this folder, so the server looks for its helper programs here. The links
    // supply the installed ones, while the backend folder holds only filedump.
    for (const char* helper : {"daemon", "notifier"})
        QFile::link(QString("/usr/lib/cups/") + helper, fDir + "/bin/" + helper);
    const QByteArray d = fDir.toLocal8Bit();
    bool ok = writeFile(fDir + "/root/cupsd.conf",
                        "Listen " + d +
                            "/cups.sock\nLogLevel warn\nWebInterface No\nDefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther);
    // Every path lies under the temporary folder, which keeps spool, cache, state and logs apart
    // from those of an installed print server.
    ok = ok && writeFile(fDir + "/root/cups-files.conf",
                         "ServerRoot " + d + "/root\nServerBin " + d + "/bin\nRequestRoot " + d +
                             "/spool\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nTempDir " + d +
                             "/tmp\nAccessLog " + d + "/log/access_log\nErrorLog " + d +
                             "/log/error_log\nPageLog " + d + "/log/page_log\nPrintcap " + d + "/printcap\n",
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
    // A backend that writes each job, and its title, to the file its
    // address names. Both appear whole (renamed into place), the title
    // last: a test that sees the title reads the complete job.
    ok = ok && writeFile(fDir + "/bin/backend/filedump",
                         "#!/bin/sh\n"
                         "if [ $# -eq 0 ]; then echo 'direct filedump \"Unknown\" \"File\"'; exit 0; fi\n"
                         "out=\"${DEVICE_URI#filedump:}\"\n"
                         "if [ $# -ge 6 ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi || exit 1\n"
                         "mv -f \"$out.part\" \"$out\" || exit 1\n"
                         "printf '%s' \"$3\" > \"$out.title.part\" && mv -f \"$out.title.part\" \"$out.title\"\n",
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!ok) {
        pWhy = "cannot write the server's files";
        return false;
    }
    fServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server ends with the test program, also when that crashes or is
    // killed: left running it would hold the test runner's output pipe open
    // and turn the crash into a wait for the runner's time-out.
    fServer.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -f the server stays in the foreground, so fServer is cupsd itself, and its state and
    // termination refer to the real process.
    fServer.start(cupsd, {"-f", "-c", fDir + "/root/cupsd.conf", "-s", fDir + "/root/cups-files.conf"});
    if (!fServer.waitForStarted(30000)) {
        pWhy = "cupsd did not start";
        return false;
    }
    // A loaded machine may take seconds to bring the server up.
    QElapsedTimer listening;
    listening.start();
    while (listening.elapsed() < 30000) {
        QLocalSocket probe;
        probe.connectToServer(Socket());
        if (probe.waitForConnected(100)) {
            // The program's print clients find the server through it.
            qputenv("CUPS_SERVER", Socket().toLocal8Bit());
            return true;
        }
        if (fServer.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    pWhy = "cupsd did not listen on its socket";
    return false;
}

bool PrivateCupsd::StartWithQueue(const QString& pName, QString& pWhy)
{
    if (!Start(pWhy))
        return false;
    if (AddQueue(pName))
        return true;
    pWhy = "the queue " + pName + " could not be added";
    return false;
}

bool PrivateCupsd::Admin(const QStringList& pArguments)
{
    QProcess admin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CUPS_SERVER", Socket());
    admin.setProcessEnvironment(env);
    admin.start(QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin"}), pArguments);
    // waitForFinished is also false when lpadmin could not be started, so a missing program, a
    // time-out, a crash and a nonzero exit code all give false.
    return admin.waitForFinished(10000) && admin.exitStatus() == QProcess::NormalExit &&
           admin.exitCode() == 0;
}

bool PrivateCupsd::AddQueue(const QString& pName)
{
    // Placed after -p, -E enables the queue and lets it accept jobs. For a queue named a, the
    // device address is "filedump:" plus the folder and /out/a.prn; the backend strips the prefix
    // and writes to the rest. The queue becomes the default only if adding it succeeded.
    return Admin({"-p", pName, "-E", "-v", "filedump:" + Output(pName)}) && Admin({"-d", pName});
}

bool PrivateCupsd::WaitForJob(const QString& pName, int pMilliseconds) const
{
    QElapsedTimer wait;
    wait.start();
    // Nothing here removes a title file, so one left by an earlier job of the same queue ends the
    // wait at once.
    while (!QFile::exists(OutputTitle(pName)) && wait.elapsed() < pMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(30);
    }
    // The backend renames the title into place after the whole job.
    return QFile::exists(OutputTitle(pName));
}

QString PrivateCupsd::PdfText(const QString& pPath)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pPath, QStringLiteral("-")});
    if (!text.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(text.readAllStandardOutput());
}

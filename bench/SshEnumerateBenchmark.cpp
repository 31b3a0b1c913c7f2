/*
 * Compares three ways of listing a remote folder: the enumerator's walk, one find, and a shell
 * loop that lists folder by folder. Run prepares the global communicator, takes its listing
 * command for the later loop and clears it once the walk is done. The other two go through
 * RemoteCommand, which starts an ssh process for each, so their times include connecting and
 * logging in.
 */
#include "SshEnumerateBenchmark.h"

#include "Exceptions.h"
#include "FileSystemEnumeratorUnix.h"
#include "UnixCommunicatorSSH.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A text as one word of a POSIX shell command.
QString ShellWord(const QString& pText)
{
    // Inside single quotes only the quote itself is special: it's becomes 'it'\''s', which closes
    // the quotes, adds an escaped one and opens them again.
    QString text = pText;
    text.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Runs one remote command through the ssh client, with the same key and
// known hosts as the walk and nothing taken from the user's configuration.
QByteArray RemoteCommand(const TSshEnumerateOptions& pOptions, const QString& pCommand, double& pSeconds)
{
    // BatchMode makes ssh fail instead of waiting for a password or an answer, and a host absent
    // from the known hosts file is refused. The command is one argument that the remote shell
    // parses, so paths in it must be quoted first.
    const QStringList args = {"-F",          "/dev/null",
                              "-p",          QString::number(pOptions.Port),
                              "-i",          pOptions.IdentityFile,
                              "-o",          "IdentitiesOnly=yes",
                              "-o",          "BatchMode=yes",
                              "-o",          "StrictHostKeyChecking=yes",
                              "-o",          "UserKnownHostsFile=" + pOptions.KnownHostsFile,
                              "-o",          "GlobalKnownHostsFile=/dev/null",
                              "-l",          pOptions.User,
                              pOptions.Host, pCommand};
    QProcess ssh;
    QElapsedTimer timer;
    timer.start();
    ssh.start(QStringLiteral("ssh"), args);
    if (!ssh.waitForStarted(10000))
        throw EKovException(QStringLiteral("The ssh client cannot be started."));
    QByteArray output;
    // Output is drained while the process runs, so a long listing does not pile up; the read after
    // the loop takes what came with the end.
    while (ssh.state() != QProcess::NotRunning) {
        ssh.waitForReadyRead(1000);
        output += ssh.readAllStandardOutput();
    }
    output += ssh.readAllStandardOutput();
    pSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // ssh passes on the remote command's exit code, so a find that could not read some folder
    // raises here as well.
    if (ssh.exitStatus() != QProcess::NormalExit || ssh.exitCode() != 0)
        throw EKovException(
            QStringLiteral("\"%1\" failed on %2: %3")
                .arg(pCommand, pOptions.Host, QString::fromLocal8Bit(ssh.readAllStandardError()).trimmed()));
    return output;
}

} // namespace

bool TSshEnumerateBenchmark::ParseTarget(const QString& pTarget, TSshEnumerateOptions& pOptions)
{
    // "u@h:2222" gives user u, host h and port 2222. "h" alone gives an empty user and leaves the
    // port as it was.
    static const QRegularExpression form(QStringLiteral("^(?:([^@]+)@)?([^:@]+)(?::(\\d+))?$"));
    const QRegularExpressionMatch m = form.match(pTarget);
    if (!m.hasMatch())
        return false;
    pOptions.User = m.captured(1);
    pOptions.Host = m.captured(2);
    if (!m.captured(3).isEmpty()) {
        bool ok = false;
        // Digits too many for an int clear ok. User and host are already written by then, so the
        // options count only when the answer is true.
        pOptions.Port = m.captured(3).toInt(&ok);
        if (!ok || pOptions.Port < 1 || pOptions.Port > 65535)
            return false;
    }
    return true;
}

TSshEnumerateResult TSshEnumerateBenchmark::Run(const TSshEnumerateOptions& pOptions)
{
    // The communicator reads its key and known hosts from one folder: a
    // private one that links to the files given.
    QTemporaryDir config;
    // Link targets must be absolute: a relative one would be looked up from the temporary folder.
    if (!config.isValid() ||
        !QFile::link(QFileInfo(pOptions.IdentityFile).absoluteFilePath(), config.filePath("id_bench")) ||
        !QFile::link(QFileInfo(pOptions.KnownHostsFile).absoluteFilePath(), config.filePath("known_hosts")))
        throw EKovException(QStringLiteral("No private folder for the SSH configuration could be made."));
    TUnixConnectInfo info;
    info.Host = pOptions.Host;
    info.Port = pOptions.Port;
    info.User = pOptions.User;
    info.ConfigDir = config.path();

    TSshEnumerateResult result;
    // What a scan does first: the host's communicator, asked whether its ls
    // takes long options.
    if (!TUnixCommunicatorSSH::PrepareGlobalCommunicator(info, pOptions.Path, false))
        throw EKovException(TUnixCommunicatorBase::GlobalCommunicator()->LastError());
    const auto communicator =
        std::dynamic_pointer_cast<TUnixCommunicatorBase>(TUnixCommunicatorBase::GlobalCommunicator());
    const QString listing = communicator->LSCommand();
    TFileSystemEnumeratorUnix::RegisterWithFactory();
    // The address names no host, so the walk depends on the global communicator prepared above and
    // must run before it is cleared.
    result.Walk = TEnumerateBenchmark::Run(QStringLiteral("ssh://") + pOptions.Path,
                                           THierarchicalEnumeratorOptions(), pOptions.Threads);
    TUnixCommunicatorBase::SetGlobalCommunicator(nullptr);

    const QByteArray found =
        RemoteCommand(pOptions, QStringLiteral("find %1 -printf '%y %s\\n'").arg(ShellWord(pOptions.Path)),
                      result.FindSeconds);
    bool first = true;
    // Each line is a type letter, a space and a size: "f 120" adds one file and 120 bytes, "d
    // 4096" one folder and no size. The empty piece after the last newline is too short and is
    // skipped.
    for (const QByteArray& line : found.split('\n')) {
        if (line.size() < 3)
            continue;
        // find prints its starting point before what lies below it.
        if (first) { // the path itself
            first = false;
            continue;
        }
        if (line[0] == 'd' || line[0] == 'l') {
            ++result.FindFolders;
        } else {
            ++result.FindFiles;
            result.FindSize += line.mid(2).toLongLong();
        }
    }

    // Every folder's cd and listing in one remote loop, the output sent back.
    double loopSeconds = 0;
    // Only the time is kept. The path is absolute, so find prints absolute paths and each cd works
    // wherever the previous one led. Both texts go into one arg call, so a "%2" within the path is
    // not replaced.
    RemoteCommand(pOptions,
                  QStringLiteral("find %1 -type d | while IFS= read -r d; do cd -- \"$d\" && %2; done")
                      .arg(ShellWord(pOptions.Path), listing),
                  loopSeconds);
    result.LoopSeconds = loopSeconds;
    return result;
}

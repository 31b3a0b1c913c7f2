/*
 * Runs folder listings on a remote host through libssh and checks or stores that host's key.
 * Connect passes through OpenSession, VerifyHostKey, Authenticate and OpenShell in this order, and
 * the shell it leaves open serves one listing after another until Drop frees it. The fingerprint
 * and acceptance calls stop after OpenSession, so they need no log-in. A failing step leaves its
 * text in fLastError, which Drop does not clear, and ListFolder raises it as an exception.
 * Session, channel and error fields are guarded by fLock, which is recursive because methods
 * holding it call others that lock it again.
 */
#include "UnixCommunicatorSSH.h"

#include "AppPaths.h"
#include "CommonMessageManager.h"
#include "FileNames.h"
#include "RegUtils.h"
#include "SysErrors.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <libssh/libssh.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A text as one word of a POSIX shell command: nothing in it is interpreted.
QByteArray ShellQuoted(const QString& pText)
{
    QByteArray bytes = pText.toUtf8();
    // Inside single quotes only the quote itself is special, so each one closes the word, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    bytes.replace('\'', "'\\''");
    return '\'' + bytes + '\'';
}

QString RandomMarker()
{
    // Two 64-bit random numbers, each padded to 16 hex digits, give 32 digits. File names in a
    // listing then have no realistic chance of matching the marker.
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QStringLiteral("HM-END-%1%2")
        .arg(words[0], 16, 16, QLatin1Char('0'))
        .arg(words[1], 16, 16, QLatin1Char('0'));
}

// Private keys that only their owner may read: anything else is refused, as
// ssh refuses them.
QStringList OwnerOnlyKeys(const QString& pFolder)
{
    QStringList keys;
    const QFileInfoList files =
        QDir(pFolder).entryInfoList({QStringLiteral("id_*")}, QDir::Files, QDir::Name);
    // Sorted by name, which is also the order in which Authenticate offers the keys.
    for (const QFileInfo& file : files) {
        if (file.suffix() == QLatin1String("pub"))
            continue;
        struct stat st {};
        if (::stat(FileNames::Encode(file.absoluteFilePath()).constData(), &st) != 0)
            continue;
        // The mask 077 covers every group and other permission bit: mode 0600 leaves 0 and passes,
        // 0640 leaves 040 and is refused. The owner is compared with the effective user, the one
        // the process acts as.
        if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
            TCommonMessageManager::WriteWarning(
                QStringLiteral("The SSH key \"%1\" is ignored: it must belong to this "
                               "account and be readable by its owner only.")
                    .arg(file.absoluteFilePath()));
            continue;
        }
        keys << file.absoluteFilePath();
    }
    return keys;
}

const QString SettingsKey = QStringLiteral("Software\\Kov Software\\Harrowmere\\");

} // namespace

QString TUnixConnectInfo::EffectiveConfigDir() const
{
    return ConfigDir.isEmpty() ? AppPaths::SysConfDir() + QStringLiteral("/ssh") : ConfigDir;
}

QString TUnixConnectInfo::KnownHostsFile() const
{
    return EffectiveConfigDir() + QStringLiteral("/known_hosts");
}

TUnixCommunicatorSSH::TUnixCommunicatorSSH(const TUnixConnectInfo& pInfo) : fInfo(pInfo) {}

TUnixCommunicatorSSH::~TUnixCommunicatorSSH()
{
    Drop();
}

QString TUnixCommunicatorSSH::SessionError() const
{
    return fSession ? QString::fromUtf8(ssh_get_error(fSession)) : QString();
}

// The channel belongs to the session and so has to go first. Nulling both pointers makes a
// repeated call harmless, which matters because failed steps, Disconnect and the destructor all
// end here. The error fields stay, so the reason can still be read afterwards.
void TUnixCommunicatorSSH::Drop()
{
    std::lock_guard guard(fLock);
    if (fChannel) {
        ssh_channel_free(fChannel);
        fChannel = nullptr;
    }
    if (fSession) {
        ssh_disconnect(fSession);
        ssh_free(fSession);
        fSession = nullptr;
    }
}

bool TUnixCommunicatorSSH::IsConnected() const
{
    std::lock_guard guard(fLock);
    // End of file counts as not connected: the remote shell has then ended, and a command written
    // to it would get no answer. The next Connect builds a new session instead.
    return fChannel && ssh_channel_is_open(fChannel) && !ssh_channel_is_eof(fChannel);
}

QString TUnixCommunicatorSSH::LastError() const
{
    std::lock_guard guard(fLock);
    return fLastError;
}

void TUnixCommunicatorSSH::Disconnect()
{
    Drop();
}

// Leaves a connected session with a checked host key but no log-in. On failure the session is
// dropped and fLastError tells why.
bool TUnixCommunicatorSSH::OpenSession(THostKeyCheck pCheck, const QString& pAcceptFingerprint)
{
    // Frees a session left from before, for example one whose shell has ended, since fSession is
    // overwritten below.
    Drop();
    fLastError.clear();
    fLastErrorCode = 0;
    fSession = ssh_new();
    if (!fSession) {
        fLastError = QStringLiteral("No SSH session could be created.");
        fLastErrorCode = WinError::NOT_READY;
        return false;
    }
    const QByteArray host = fInfo.Host.toUtf8();
    const QByteArray user = fInfo.User.toUtf8();
    const QByteArray knownHosts = FileNames::Encode(fInfo.KnownHostsFile());
    const unsigned int port = static_cast<unsigned int>(fInfo.Port);
    // The connect itself waits at most the listing time-out (in seconds).
    const long timeOut = qMax<long>(1, static_cast<long>((fInfo.TimeOutMs + 999) / 1000));
    // Keeps ssh_connect from reading ssh configuration files, which could otherwise change the
    // host, port, user or known hosts set here. Like the other options it must be set before
    // connecting.
    const int noConfig = 0;
    ssh_options_set(fSession, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    ssh_options_set(fSession, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(fSession, SSH_OPTIONS_PORT, &port);
    // Without this option libssh logs in under the local account's name.
    if (!user.isEmpty())
        ssh_options_set(fSession, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(fSession, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
    // Only this system's own file decides which hosts are trusted.
    ssh_options_set(fSession, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    ssh_options_set(fSession, SSH_OPTIONS_TIMEOUT, &timeOut);

    if (ssh_connect(fSession) != SSH_OK) {
        // The session's error text has to be fetched before Drop frees the session.
        fLastError = QStringLiteral("The SSH server %1:%2 cannot be reached: %3")
                         .arg(fInfo.Host)
                         .arg(fInfo.Port)
                         .arg(SessionError());
        fLastErrorCode = WinError::BAD_NETPATH;
        Drop();
        return false;
    }
    if (!VerifyHostKey(pCheck, pAcceptFingerprint)) {
        Drop();
        return false;
    }
    return true;
}

// Expects a connected session. It computes the fingerprint first, as every mode needs it, and then
// lets the known_hosts file decide. Only Accept with a matching fingerprint writes to that file.
bool TUnixCommunicatorSSH::VerifyHostKey(THostKeyCheck pCheck, const QString& pAcceptFingerprint)
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(fSession, &key) != SSH_OK) {
        fLastError =
            QStringLiteral("The SSH server %1 shows no host key: %2").arg(fInfo.Host, SessionError());
        return false;
    }
    unsigned char* hash = nullptr;
    size_t hashLength = 0;
    const int hashed = ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLength);
    // Only the hash is used from here on. Key, hash and text are each allocated by libssh for the
    // caller and released as soon as they have been used.
    ssh_key_free(key);
    if (hashed != 0) {
        fLastError = QStringLiteral("The host key of the SSH server %1 cannot be read.").arg(fInfo.Host);
        fLastErrorCode = WinError::ACCESS_DENIED;
        return false;
    }
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLength);
    ssh_clean_pubkey_hash(&hash);
    fFingerprint = QString::fromLatin1(text);
    ssh_string_free_char(text);
    // HostKeyFingerprint only wants to show the key, so neither an unknown nor a changed one is an
    // error here.
    if (pCheck == THostKeyCheck::FingerprintOnly)
        return true;

    const QString where = QStringLiteral("%1:%2").arg(fInfo.Host).arg(fInfo.Port);
    switch (ssh_session_is_known_server(fSession)) {
    case SSH_KNOWN_HOSTS_OK:
        return true;
    case SSH_KNOWN_HOSTS_CHANGED:
    // The host is on file with a key of another type. That is refused like a changed key, even in
    // Accept mode, so a new key never joins an old one unnoticed.
    case SSH_KNOWN_HOSTS_OTHER:
        fLastError = QStringLiteral("The host key of the SSH server %1 has changed (it now shows %2); the "
                                    "connection is refused. If the change is expected, remove the old key "
                                    "from %3.")
                         .arg(where, fFingerprint, fInfo.KnownHostsFile());
        fLastErrorCode = WinError::ACCESS_DENIED;
        return false;
    case SSH_KNOWN_HOSTS_UNKNOWN:
    // A missing known_hosts file is treated like a host that is not listed in it.
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        // The key is compared again at the moment of storing, because the host may show another
        // one than when the user was asked. The comparison is of the exact text, including the
        // "SHA256:" prefix.
        if (pCheck == THostKeyCheck::Accept && fFingerprint == pAcceptFingerprint) {
            // On the first acceptance the configuration folder may not exist yet.
            QDir().mkpath(fInfo.EffectiveConfigDir());
            if (ssh_session_update_known_hosts(fSession) != SSH_OK) {
                fLastError = QStringLiteral("The host key of the SSH server %1 could not be stored in %2: %3")
                                 .arg(where, fInfo.KnownHostsFile(), SessionError());
                fLastErrorCode = WinError::ACCESS_DENIED;
                return false;
            }
            return true;
        }
        if (pCheck == THostKeyCheck::Accept)
            fLastError =
                QStringLiteral("The SSH server %1 now shows the host key %2, not %3: nothing was stored.")
                    .arg(where, fFingerprint, pAcceptFingerprint);
        else
            fLastError = QStringLiteral("The host key of the SSH server %1 is not known: %2. Accept it to "
                                        "scan this host.")
                             .arg(where, fFingerprint);
        fLastErrorCode = WinError::ACCESS_DENIED;
        return false;
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        fLastError = QStringLiteral("The known hosts of %1 cannot be read: %2")
                         .arg(fInfo.KnownHostsFile(), SessionError());
        fLastErrorCode = WinError::ACCESS_DENIED;
        return false;
    }
}

// Tries one method after another until the server accepts one. A refused attempt is not an error
// in itself; only when all are used up is the message set. Needs a session whose host key was
// checked, because the password is sent here.
bool TUnixCommunicatorSSH::Authenticate()
{
    // This request has to come first: the server's answer to it carries the list of methods that
    // ssh_userauth_list returns. A server that asks for no credentials already lets the user in
    // here.
    int result = ssh_userauth_none(fSession, nullptr);
    if (result == SSH_AUTH_SUCCESS)
        return true;
    const int methods = ssh_userauth_list(fSession, nullptr);
    if (methods & SSH_AUTH_METHOD_PUBLICKEY) {
        for (const QString& path : OwnerOnlyKeys(fInfo.EffectiveConfigDir())) {
            ssh_key key = nullptr;
            // No passphrase and no callback are given, so a key protected by a passphrase fails to
            // load and is passed over.
            if (ssh_pki_import_privkey_file(FileNames::Encode(path).constData(), nullptr, nullptr, nullptr,
                                            &key) != SSH_OK)
                continue;
            result = ssh_userauth_publickey(fSession, nullptr, key);
            ssh_key_free(key);
            if (result == SSH_AUTH_SUCCESS)
                return true;
        }
        // The agent is reached through the socket this variable names, so without it there is
        // nothing to ask.
        if (qEnvironmentVariableIsSet("SSH_AUTH_SOCK") &&
            ssh_userauth_agent(fSession, nullptr) == SSH_AUTH_SUCCESS)
            return true;
    }
    const QByteArray password = fInfo.Password.toUtf8();
    if (!password.isEmpty() && (methods & SSH_AUTH_METHOD_PASSWORD) &&
        ssh_userauth_password(fSession, nullptr, password.constData()) == SSH_AUTH_SUCCESS)
        return true;
    if (!password.isEmpty() && (methods & SSH_AUTH_METHOD_INTERACTIVE)) {
        result = ssh_userauth_kbdint(fSession, nullptr, nullptr);
        // The server may ask in several rounds, and a round may have no prompts at all; it must
        // still be answered by calling again. With the two prompts "Password:" and "Code:" the
        // first gets the password, the second an empty answer.
        while (result == SSH_AUTH_INFO) {
            // The first prompt of each round asks for the password.
            const int prompts = ssh_userauth_kbdint_getnprompts(fSession);
            for (int i = 0; i < prompts; ++i)
                ssh_userauth_kbdint_setanswer(fSession, static_cast<unsigned int>(i),
                                              i == 0 ? password.constData() : "");
            result = ssh_userauth_kbdint(fSession, nullptr, nullptr);
        }
        if (result == SSH_AUTH_SUCCESS)
            return true;
    }
    fLastError = QStringLiteral("The SSH server %1 refused the log-in of the user \"%2\" (access denied).")
                     .arg(fInfo.Host, fInfo.User);
    fLastErrorCode = WinError::ACCESS_DENIED;
    return false;
}

// Starts the one shell that all listings share. The leading exec lets /bin/sh take the place of
// the login shell. A channel left by a failure is freed by the Drop in Connect.
bool TUnixCommunicatorSSH::OpenShell()
{
    fChannel = ssh_channel_new(fSession);
    if (!fChannel || ssh_channel_open_session(fChannel) != SSH_OK ||
        ssh_channel_request_exec(fChannel, "exec /bin/sh") != SSH_OK) {
        fLastError = QStringLiteral("No shell could be started on the SSH server %1: %2")
                         .arg(fInfo.Host, SessionError());
        fLastErrorCode = WinError::BROKEN_PIPE;
        return false;
    }
    return true;
}

bool TUnixCommunicatorSSH::Connect()
{
    std::lock_guard guard(fLock);
    // A living shell is reused, so calling Connect before every listing costs no new log-in.
    if (IsConnected())
        return true;
    // Each step needs the one before it, and the first failure skips the rest. Its reason stays in
    // fLastError for the caller.
    if (!OpenSession(THostKeyCheck::Verify) || !Authenticate() || !OpenShell()) {
        TCommonMessageManager::WriteDebug("TUnixCommunicatorSSH.Connect: " + fLastError);
        Drop();
        return false;
    }
    return true;
}

// Sends one command line to the shared shell and collects output until the marker line arrives.
// The lock is held throughout, so two listings cannot mix in the channel.
QString TUnixCommunicatorSSH::ListFolder(const QString& pFolder)
{
    std::lock_guard guard(fLock);
    // A step that failed without setting a code leaves 0, and NOT_READY stands in for it.
    if (!Connect())
        throw EKOVCommunicatorError(fLastErrorCode != 0 ? fLastErrorCode : WinError::NOT_READY, fLastError);
    const QString marker = RandomMarker();
    // A failed cd skips the listing, and $? then holds the status of cd, so both failures arrive
    // the same way. The cd lasts in the shell: a relative pFolder would be resolved against the
    // folder of the previous listing.
    const QByteArray command = "cd -- " + ShellQuoted(pFolder) + " && " + LSCommand().toUtf8() +
                               "; printf '\\n%s %d\\n' " + marker.toLatin1() + " $?\n";
    // A write may take only part of the command, so the loop goes on from the bytes accepted so
    // far.
    for (qsizetype written = 0; written < command.size();) {
        const int n = ssh_channel_write(fChannel, command.constData() + written,
                                        static_cast<uint32_t>(command.size() - written));
        if (n == SSH_ERROR) {
            const QString reason = SessionError();
            Drop();
            throw EKOVCommunicatorError(QStringLiteral("The listing of \"%1\" could not be sent to %2: %3")
                                            .arg(pFolder, fInfo.Host, reason));
        }
        written += n;
    }

    // The line break printed before the marker puts it at the start of a line even if the listing
    // does not end with one. It belongs to the marker and is cut off with it: "total 0\n" followed
    // by the marker line gives back exactly "total 0\n".
    const QByteArray end = "\n" + marker.toLatin1() + ' ';
    QByteArray output;
    QByteArray errors;
    char buffer[65536];
    QElapsedTimer sinceData;
    sinceData.start();
    for (;;) {
        // Waits for output; error output alone is looked at every 100 ms.
        const qint64 left = qint64(fInfo.TimeOutMs) - sinceData.elapsed();
        // The wait is what remains of the time-out, held between 0 and 100 ms: 250 ms left waits
        // 100, 40 left waits 40, and an overrun waits 0.
        const int ready =
            ssh_channel_poll_timeout(fChannel, int(qBound<qint64>(qint64(0), left, qint64(100))), 0);
        bool gotData = false;
        if (ready > 0) {
            const int n = ssh_channel_read_nonblocking(fChannel, buffer, sizeof(buffer), 0);
            if (n > 0) {
                output.append(buffer, n);
                gotData = true;
            }
        }
        // Error output is emptied on every pass. It shares the channel's flow-control window with
        // the normal output, so leaving it unread could stall the listing.
        for (int n; (n = ssh_channel_read_nonblocking(fChannel, buffer, sizeof(buffer), 1)) > 0;) {
            errors.append(buffer, n);
            gotData = true;
        }
        if (gotData)
            sinceData.restart();
        // The whole output is searched each time, because the marker may arrive split over two
        // reads.
        const qsizetype at = output.indexOf(end);
        if (at >= 0) {
            const qsizetype lineEnd = output.indexOf('\n', at + end.size());
            // Without the closing line break the status may be cut short, with 12 read as 1, so
            // the loop reads on.
            if (lineEnd >= 0) {
                bool ok = false;
                const int status =
                    output.mid(at + end.size(), lineEnd - at - end.size()).trimmed().toInt(&ok);
                // Anything after the marker line is not ours: start afresh.
                if (lineEnd + 1 != output.size())
                    Drop();
                // The shell has finished the command, so a failed listing does not by itself cost
                // the connection; the next folder can use it.
                if (!ok || status != 0) {
                    const QString reason = QString::fromUtf8(errors).trimmed();
                    throw EKOVCommunicatorError(
                        WinError::ACCESS_DENIED,
                        QStringLiteral("The listing of \"%1\" on %2 failed (status %3)%4")
                            .arg(pFolder, fInfo.Host)
                            .arg(status)
                            .arg(reason.isEmpty() ? QStringLiteral(".") : ": " + reason));
                }
                output.truncate(at);
                // Names are bytes: every one of them stays (see FileNames).
                return FileNames::Decode(output);
            }
        }
        // Looked at only after the marker search, so a listing that arrived complete just before
        // the connection closed is still returned.
        if (ready == SSH_ERROR || ready == SSH_EOF || ssh_channel_is_eof(fChannel) ||
            !ssh_channel_is_open(fChannel)) {
            const QString reason =
                ready == SSH_ERROR ? SessionError() : QStringLiteral("the connection was closed");
            Drop();
            throw EKOVCommunicatorError(
                WinError::BROKEN_PIPE,
                QStringLiteral("The listing of \"%1\" on %2 broke off: %3").arg(pFolder, fInfo.Host, reason));
        }
        // Data restarts the clock, so a long listing that keeps flowing is not cut off, however
        // long it takes in total.
        if (sinceData.elapsed() >= qint64(fInfo.TimeOutMs)) {
            Drop();
            throw EKOVCommunicatorError(
                WinError::TIMEOUT, QStringLiteral("The listing of \"%1\" on %2 timed out: no data for %3 ms.")
                                       .arg(pFolder, fInfo.Host)
                                       .arg(fInfo.TimeOutMs));
        }
    }
}

void TUnixCommunicatorSSH::CheckLSSupportLongOptions(const QString& pTestPath)
{
    std::lock_guard guard(fLock);
    // Stands outside the try below, so an unreachable host reaches the caller instead of passing
    // for an undecided test.
    if (!Connect())
        throw EKOVCommunicatorError(fLastErrorCode != 0 ? fLastErrorCode : WinError::NOT_READY, fLastError);
    const quint32 savedTimeOut = fInfo.TimeOutMs;
    // The test listing gets at most 5 seconds: 60000 becomes 5000, while 3000 stays. Connect above
    // still had the full time.
    fInfo.TimeOutMs = qMin<quint32>(savedTimeOut, 5000);
    // Must be set before the listing, since LSCommand adds the long options only then. With an
    // override set, the test runs that command instead.
    fLSSupportLongOptions = true;
    try {
        ListFolder(pTestPath);
    } catch (const EKOVCommunicatorError& e) {
        // ListFolder puts the remote error output into its message, which is where the complaint
        // of ls is found.
        static const QRegularExpression refused(QStringLiteral("ls: (illegal|unrecognized) option"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (refused.match(e.Message()).hasMatch())
            fLSSupportLongOptions = false;
        // Other failures (the test folder itself) leave the question open:
        // a GNU ls is the rule.
    }
    fInfo.TimeOutMs = savedTimeOut;
}

bool TUnixCommunicatorSSH::TestConnection(const TUnixConnectInfo& pInfo, const QString& pUnixPath,
                                          QString& pErrorMessage)
{
    pErrorMessage.clear();
    // A communicator of its own, so the test leaves the process-wide one alone; its connection
    // closes on return.
    TUnixCommunicatorSSH communicator(pInfo);
    if (!communicator.Connect()) {
        pErrorMessage = communicator.LastError();
        return false;
    }
    try {
        communicator.ListFolder(pUnixPath);
    } catch (const EKOVCommunicatorError& e) {
        // The user sees only this general text; the detailed reason goes to the debug log.
        pErrorMessage =
            QStringLiteral("Could not find path \"%1\" on server \"%2\".").arg(pUnixPath, pInfo.Host);
        TCommonMessageManager::WriteDebug(pErrorMessage + ' ' + e.Message());
        return false;
    }
    return true;
}

QString TUnixCommunicatorSSH::HostKeyFingerprint(const TUnixConnectInfo& pInfo, QString& pErrorMessage)
{
    TUnixCommunicatorSSH communicator(pInfo);
    // Declared after the communicator, so it unlocks before the mutex is destroyed with it.
    std::lock_guard guard(communicator.fLock);
    if (!communicator.OpenSession(THostKeyCheck::FingerprintOnly)) {
        pErrorMessage = communicator.fLastError;
        return QString();
    }
    pErrorMessage.clear();
    return communicator.fFingerprint;
}

bool TUnixCommunicatorSSH::AcceptHostKey(const TUnixConnectInfo& pInfo, const QString& pFingerprint,
                                         QString& pErrorMessage)
{
    TUnixCommunicatorSSH communicator(pInfo);
    std::lock_guard guard(communicator.fLock);
    // Spaces around a pasted fingerprint are removed, as the comparison is exact.
    const bool stored = communicator.OpenSession(THostKeyCheck::Accept, pFingerprint.trimmed());
    // Empty after success, because OpenSession clears it at the start.
    pErrorMessage = communicator.fLastError;
    return stored;
}

bool TUnixCommunicatorSSH::PrepareGlobalCommunicator(const TUnixConnectInfo& pInfo, const QString& pTestPath,
                                                     bool pForceNoLongOptions)
{
    // Set before the check below, whose test listing already uses the override.
    SetListingCommandOverride(TRegUtils::GetKeyString(SettingsKey + "SSHGlobalLSCommand"));
    auto communicator = std::make_shared<TUnixCommunicatorSSH>(pInfo);
    bool reached = true;
    if (pForceNoLongOptions) {
        // Nothing is connected in this case, so the answer stays true and the first listing makes
        // the connection.
        communicator->SetLSSupportLongOptions(false);
    } else {
        try {
            communicator->CheckLSSupportLongOptions(pTestPath);
        } catch (const EKOVCommunicatorError& e) {
            TCommonMessageManager::WriteDebug("TUnixCommunicatorSSH.PrepareGlobalCommunicator: " +
                                              e.Message());
            reached = false;
        }
    }
    // Installed even when the host was not reached: each ListFolder tries to connect again, so a
    // host that comes back later can still be scanned.
    SetGlobalCommunicator(communicator);
    return reached;
}

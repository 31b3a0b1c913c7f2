/*
 * Asks SMB servers for shares, folders and share space through libsmbclient and keeps the logins
 * for them. Logins, port and a generation number sit in one locked state. Each change raises the
 * generation, and a thread whose context carries an older one builds a new context at its next
 * request. While connecting, libsmbclient calls Authenticate, which looks up the login. Failures
 * are turned from errno into Windows error numbers with a text. The functions at the end let
 * TNetwork log on and off on top of these calls.
 */
#include "SmbClient.h"

#include "FileNames.h"
#include "Network.h"
#include "SysErrors.h"

#include <QHash>
#include <QUrl>

#include <libsmbclient.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// Held as UTF-8 because Authenticate copies the bytes straight into libsmbclient's buffers. Domain
// is empty when the user name had none.
struct TLogin {
    QByteArray Domain;
    QByteArray User;
    QByteArray Password;
};

// Lock guards all the other fields; hold it for every access to them.
struct TState {
    std::mutex Lock;
    QHash<QString, TLogin> Logins; // "server" or "server/share", lower case
    quint16 Port = 0;
    // Raised by each change to Port or Logins, which is how threads notice that their context is
    // out of date.
    int Generation = 0;
};

TState& State()
{
    static TState state;
    return state;
}

QString LoginKey(const QString& pServer, const QString& pShare)
{
    // "Srv" and "Docs" give "srv/docs"; an empty share gives "srv", the key of the login for the
    // whole server.
    return pShare.isEmpty() ? pServer.toLower() : pServer.toLower() + '/' + pShare.toLower();
}

// Cuts the value to the buffer and always ends it with a zero byte: a buffer of 16 takes at most
// 15 bytes.
void CopyOut(const QByteArray& pValue, char* pBuffer, int pLength)
{
    if (pLength <= 0)
        return;
    const int n = qMin(pLength - 1, int(pValue.size()));
    std::memcpy(pBuffer, pValue.constData(), size_t(n));
    pBuffer[n] = 0;
}

// Called back by libsmbclient when it needs a login. The lock is held only for the lookup, so no
// caller may hold it while making an SMB request.
void Authenticate(SMBCCTX*, const char* pServer, const char* pShare, char* pDomain, int pDomainLength,
                  char* pUser, int pUserLength, char* pPassword, int pPasswordLength)
{
    const QString server = QString::fromUtf8(pServer);
    const QString share = QString::fromUtf8(pShare);
    TLogin login;
    {
        std::lock_guard guard(State().Lock);
        // A login for the share wins over the one for its server; with neither, the result is an
        // empty TLogin.
        login =
            State().Logins.value(LoginKey(server, share), State().Logins.value(LoginKey(server, QString())));
    }
    // No login kept: the guest account.
    if (!login.Domain.isEmpty())
        CopyOut(login.Domain, pDomain, pDomainLength);
    // User and password are written even when empty, so nothing preset in the buffers is used. The
    // domain, in contrast, stays as preset unless the login names one.
    CopyOut(login.User, pUser, pUserLength);
    CopyOut(login.Password, pPassword, pPasswordLength);
}

// The client context of the calling thread, made anew when the logins changed
// (the context keeps its server connections with the login they were made with).
class TThreadContext {
public:
    // The object is thread_local, so the context is released when its thread ends.
    ~TThreadContext() { Free(); }
    SMBCCTX* Get()
    {
        int generation;
        quint16 port;
        {
            // Port and generation are copied under one lock so that they belong together.
            std::lock_guard guard(State().Lock);
            generation = State().Generation;
            port = State().Port;
        }
        if (fContext && generation == fGeneration)
            return fContext;
        // The old context goes with its server connections, which were made with the former login
        // or port.
        Free();
        fContext = smbc_new_context();
        if (!fContext)
            return nullptr;
        smbc_setOptionUseKerberos(fContext, 0);
        smbc_setOptionFallbackAfterKerberos(fContext, 1);
        // Has to come before smbc_init_context, which turns down a context without an
        // authentication callback.
        smbc_setFunctionAuthDataWithContext(fContext, Authenticate);
        if (port != 0)
            smbc_setPort(fContext, port);
        if (!smbc_init_context(fContext)) {
            // Clearing the pointer prevents a second release and makes the next Get try again.
            smbc_free_context(fContext, 1);
            fContext = nullptr;
            return nullptr;
        }
        // This is the generation read at the start, not the present one: if a login changed
        // meanwhile, the next Get sees a difference and builds anew.
        fGeneration = generation;
        return fContext;
    }

private:
    void Free()
    {
        // The 1 closes connections and files even if they are still in use.
        if (fContext)
            smbc_free_context(fContext, 1);
        fContext = nullptr;
    }
    SMBCCTX* fContext = nullptr;
    int fGeneration = -1;
};

SMBCCTX* Context()
{
    thread_local TThreadContext context;
    return context.Get();
}

QByteArray Url(const QString& pServer, const QString& pShare, const QString& pPath)
{
    QByteArray url = "smb://" + QUrl::toPercentEncoding(pServer);
    if (!pShare.isEmpty())
        url += '/' + QUrl::toPercentEncoding(pShare);
    for (const QString& part : pPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += '/' + QUrl::toPercentEncoding(part);
    return url;
}

quint32 ErrorCode(int pErrno, bool pShareLevel)
{
    switch (pErrno) {
    case EACCES:
    case EPERM:
        return WinError::ACCESS_DENIED;
    case ENOENT:
    case ENODEV:
        // The same errno means a missing share when only the share was addressed, and a missing
        // folder when a path below it was.
        return pShareLevel ? WinError::BAD_NET_NAME : WinError::PATH_NOT_FOUND;
    case ENOTDIR:
        return WinError::DIRECTORY;
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ETIMEDOUT:
        return WinError::BAD_NETPATH;
    default:
        return WinError::NOT_READY;
    }
}

QString ErrorText(quint32 pCode, int pErrno, const QByteArray& pUrl)
{
    QString what;
    switch (pCode) {
    case WinError::ACCESS_DENIED:
        what = QStringLiteral("access denied");
        break;
    case WinError::BAD_NET_NAME:
        what = QStringLiteral("the share does not exist");
        break;
    case WinError::PATH_NOT_FOUND:
        what = QStringLiteral("the folder does not exist");
        break;
    case WinError::BAD_NETPATH:
        what = QStringLiteral("the server cannot be reached");
        break;
    default:
        // The remaining codes cover several causes, so the system's text for the errno says more
        // than the code would.
        what = QString::fromLocal8Bit(std::strerror(pErrno));
    }
    // The URL holds no login: libsmbclient asks for it separately.
    return QStringLiteral("%1 (%2)").arg(what, QUrl::fromPercentEncoding(pUrl));
}

qint64 Seconds(const struct timespec& pTime)
{
    return pTime.tv_sec;
}

} // namespace

void TSmbClient::SetPort(quint16 pPort)
{
    std::lock_guard guard(State().Lock);
    State().Port = pPort;
    // Without this, contexts already made would go on using the old port.
    ++State().Generation;
}

quint16 TSmbClient::Port()
{
    std::lock_guard guard(State().Lock);
    return State().Port;
}

bool TSmbClient::SplitUnc(const QString& pPath, QString& pServer, QString& pShare, QString& pRest)
{
    QString path = pPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.startsWith(QLatin1String("//")))
        return false;
    // "\\srv\docs\a\b" gives "srv", "docs" and "a/b". Empty parts are skipped, so "//srv/" is the
    // server alone. The rest is joined with "/" whatever the input used, as Url expects.
    const QStringList parts = path.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    pServer = parts.at(0);
    pShare = parts.size() > 1 ? parts.at(1) : QString();
    pRest = parts.mid(2).join(QLatin1Char('/'));
    return true;
}

void TSmbClient::SetCredentials(const QString& pResource, const QString& pUser, const QString& pPassword)
{
    QString server, share, rest;
    if (!SplitUnc(pResource, server, share, rest))
        return;
    std::lock_guard guard(State().Lock);
    if (pUser.isEmpty()) {
        State().Logins.remove(LoginKey(server, share));
    } else {
        // "DOM\ann" splits into "DOM" and "ann"; "\ann" gives an empty domain and "ann"; without a
        // backslash the whole text is the user.
        const qsizetype slash = pUser.indexOf(QLatin1Char('\\'));
        const QString domain = slash > 0 ? pUser.left(slash) : QString();
        const QString user = slash >= 0 ? pUser.mid(slash + 1) : pUser;
        State().Logins.insert(LoginKey(server, share),
                              TLogin{domain.toUtf8(), user.toUtf8(), pPassword.toUtf8()});
    }
    ++State().Generation;
}

bool TSmbClient::DropCredentials(const QString& pResource)
{
    QString server, share, rest;
    if (!SplitUnc(pResource, server, share, rest))
        return false;
    std::lock_guard guard(State().Lock);
    const bool had = State().Logins.remove(LoginKey(server, share)) > 0;
    // Raised so that connections opened with the dropped login are not used any longer.
    ++State().Generation;
    return had;
}

quint32 TSmbClient::ListShares(const QString& pServer, QList<TSmbShareInfo>& pShares, QString& pError)
{
    pShares.clear();
    pError.clear();
    SMBCCTX* context = Context();
    const QByteArray url = Url(pServer, QString(), QString());
    if (!context) {
        pError = QStringLiteral("No SMB client could be set up.");
        return WinError::NOT_READY;
    }
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, url.constData());
    if (!dir) {
        // errno is saved at once, since later calls may overwrite it.
        const int error = errno;
        const quint32 code = ErrorCode(error, false);
        pError = ErrorText(code, error, url);
        return code;
    }
    while (const smbc_dirent* entry = smbc_getFunctionReaddir(context)(context, dir)) {
        if (entry->smbc_type == SMBC_IPC_SHARE)
            continue;
        // Only file and printer shares get through.
        if (entry->smbc_type != SMBC_FILE_SHARE && entry->smbc_type != SMBC_PRINTER_SHARE)
            continue;
        // The name is a flexible array member: read up to its end, not one byte.
        pShares.append(
            {QString::fromUtf8(static_cast<const char*>(entry->name)), QString::fromUtf8(entry->comment)});
    }
    smbc_getFunctionClosedir(context)(context, dir);
    return 0;
}

quint32 TSmbClient::ListFolder(const QString& pServer, const QString& pShare, const QString& pPath,
                               QList<TSmbFileInfo>& pEntries, QString& pError)
{
    pEntries.clear();
    pError.clear();
    SMBCCTX* context = Context();
    const QByteArray url = Url(pServer, pShare, pPath);
    if (!context) {
        pError = QStringLiteral("No SMB client could be set up.");
        return WinError::NOT_READY;
    }
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, url.constData());
    if (!dir) {
        const int error = errno;
        // With an empty path the share itself was opened, so "not found" is reported as a missing
        // share.
        const quint32 code = ErrorCode(error, pPath.isEmpty());
        pError = ErrorText(code, error, url);
        return code;
    }
    struct stat st {};
    // One call delivers both the SMB attributes and a stat record for the entry; both are used
    // below.
    while (const libsmb_file_info* info = smbc_getFunctionReaddirPlus2(context)(context, dir, &st)) {
        const QString name = FileNames::Decode(info->name); // keeps a leading U+FEFF
        // Left in, these two would lead a walk through the subfolders back to the same folder or
        // its parent.
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        TSmbFileInfo entry;
        entry.Name = name;
        entry.DosAttributes = info->attrs;
        // Either the directory bit of the attributes or the stat mode is enough to make the entry
        // a folder.
        entry.IsFolder = (info->attrs & 0x10) != 0 || S_ISDIR(st.st_mode);
        entry.Size = entry.IsFolder ? 0 : qint64(info->size);
        // st_blocks counts units of 512 bytes: 8 blocks are 4096 bytes.
        entry.Allocated = qint64(st.st_blocks) * 512;
        entry.CreationTime = Seconds(info->btime_ts);
        entry.AccessTime = Seconds(info->atime_ts);
        entry.WriteTime = Seconds(info->mtime_ts);
        pEntries.append(entry);
    }
    smbc_getFunctionClosedir(context)(context, dir);
    return 0;
}

quint32 TSmbClient::ShareSpace(const QString& pServer, const QString& pShare, qint64& pTotal, qint64& pFree,
                               QString& pError)
{
    // Both stay at -1 when the space cannot be read.
    pTotal = pFree = -1;
    SMBCCTX* context = Context();
    QByteArray url = Url(pServer, pShare, QString());
    if (!context)
        return WinError::NOT_READY;
    struct statvfs st {};
    if (smbc_getFunctionStatVFS(context)(context, url.data(), &st) != 0) {
        const int error = errno;
        const quint32 code = ErrorCode(error, true);
        pError = ErrorText(code, error, url);
        return code;
    }
    pTotal = qint64(st.f_blocks) * qint64(st.f_frsize);
    pFree = qint64(st.f_bavail) * qint64(st.f_frsize);
    return 0;
}

namespace {

// No login was kept for the resource.
constexpr quint32 NotConnected = 2250;

quint32 connectToShare(const QString& pPath, const QString& pUserName, const QString& pPassword,
                       QString& pErrorText)
{
    QString server, share, rest;
    if (!TSmbClient::SplitUnc(pPath, server, share, rest)) {
        pErrorText = QStringLiteral("\"%1\" names no server.").arg(pPath);
        return WinError::BAD_NET_NAME;
    }
    // Logins are kept per server: a range or the whole network has none.
    if (server.contains(QLatin1Char('*')) || server.contains(QLatin1Char('?'))) {
        pErrorText =
            QStringLiteral("A login cannot be kept for \"%1\": it names no single server.").arg(pPath);
        return WinError::BAD_NET_NAME;
    }
    // A server alone: the login is kept for all its shares.
    const QString resource = QStringLiteral("//") + server + (share.isEmpty() ? QString() : '/' + share);
    // The login has to be stored before the trial below, because Authenticate takes it from there.
    // An empty user name removes the stored one instead, and the trial uses what is left.
    TSmbClient::SetCredentials(resource, pUserName, pPassword);
    quint32 code;
    if (share.isEmpty()) {
        QList<TSmbShareInfo> shares;
        code = TSmbClient::ListShares(server, shares, pErrorText);
    } else {
        QList<TSmbFileInfo> entries;
        // Listing the top folder is the test of the login; the entries themselves are not needed.
        code = TSmbClient::ListFolder(server, share, QString(), entries, pErrorText);
    }
    // A login the server refuses is not kept.
    if (code != 0)
        TSmbClient::DropCredentials(resource);
    return code;
}

quint32 disconnectShare(const QString& pResourceName)
{
    QString server, share, rest;
    if (!TSmbClient::SplitUnc(pResourceName, server, share, rest))
        return NotConnected;
    // For a server alone this builds "//srv/", whose empty last part SplitUnc skips, so the login
    // of the whole server is dropped.
    return TSmbClient::DropCredentials(QStringLiteral("//") + server + '/' + share) ? 0 : NotConnected;
}

} // namespace

void TSmbClient::RegisterWithNetwork()
{
    TNetwork::SetShareLogins(connectToShare, disconnectShare);
}

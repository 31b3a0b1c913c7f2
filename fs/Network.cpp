/*
 * Works out this computer's domain or workgroup, finds domain controllers, tells whether a server
 * runs Windows Server, and passes share logins on to installed hooks. Join information comes from
 * the directory settings first and the SMB configuration second; the controller search builds on
 * it to choose between the configured directory server and a DNS query. Join states, controllers
 * and hooks live in function-local statics shared by the whole process. The controller map and its
 * lookup function are guarded by a mutex, while the login hooks are not and have to be in place
 * before they are used concurrently.
 */
#include "Network.h"

#include "CommonMessageManager.h"
#include "DirectorySearch.h"
#include "Exceptions.h"
#include "SambaShares.h"
#include "SysErrors.h"
#include "ThreadSafeCache.h"

#include <QCoreApplication>
#include <QDnsLookup>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <mutex>

namespace {

constexpr quint32 NotConnected = 2250;

// Installed once at start, before any thread asks.
struct TShareLoginHooks {
    TNetwork::TShareLogOn LogOn;
    TNetwork::TShareLogOff LogOff;
};
TShareLoginHooks& ShareLogins()
{
    static TShareLoginHooks hooks;
    return hooks;
}

TThreadSafeCache<QString, TNetJoinInformation>& JoinCache()
{
    static TThreadSafeCache<QString, TNetJoinInformation> cache;
    return cache;
}

// Lock guards both ByDomain and Lookup; take it for any access to either.
struct TControllers {
    std::mutex Lock;
    QHash<QString, QString> ByDomain; // lower-case domain -> "\\host"
    TNetwork::TControllerLookup Lookup;
};

TControllers& Controllers()
{
    static TControllers controllers;
    return controllers;
}

// The domain named by the "dc=" parts of a DN, joined by dots.
QString DomainOfBaseDN(const QString& pBaseDN)
{
    // "ou=people, DC=corp,dc=example" gives "corp.example". A DN without such parts gives empty
    // text, which sends GetJoinInformation on to the workgroup.
    QStringList parts;
    for (const QString& rdn : pBaseDN.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString part = rdn.trimmed();
        if (part.startsWith(QLatin1String("dc="), Qt::CaseInsensitive))
            parts << part.mid(3).trimmed();
    }
    return parts.join(QLatin1Char('.'));
}

// Returns the first workgroup set in a [global] section, or empty text when the file cannot be
// opened or names none.
QString SmbWorkgroup()
{
    QFile file(TSambaShares::ConfigPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    static const QRegularExpression section(QStringLiteral("^\\s*\\[([^\\]]*)\\]"));
    // The lazy group leaves trailing blanks, including the carriage return of a CRLF line, to the
    // final \s*. Lines commented out with # or ; fail at the anchor.
    static const QRegularExpression workgroup(QStringLiteral("^\\s*workgroup\\s*=\\s*(.*?)\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    // Starts false, so a setting ahead of the first section header does not count.
    bool global = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (const auto m = section.match(line); m.hasMatch()) {
            global = m.captured(1).trimmed().compare(QLatin1String("global"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (const auto m = workgroup.match(line); global && m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

// Blocks the caller in a nested event loop, which keeps handling the thread's other events
// meanwhile. A failure, a timeout and an answer without records all give empty text.
QString DnsController(const QString& pDomain)
{
    QDnsLookup lookup(QDnsLookup::SRV, QStringLiteral("_ldap._tcp.dc._msdcs.") + pDomain);
    QEventLoop loop;
    QObject::connect(&lookup, &QDnsLookup::finished, &loop, &QEventLoop::quit);
    // Bounds the wait at ten seconds; the lookup then has no records and the result is empty.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    lookup.lookup();
    // A quit sent before exec has no effect, so entering the loop after the lookup had already
    // finished would wait for the timer.
    if (!lookup.isFinished())
        loop.exec();
    if (lookup.error() != QDnsLookup::NoError || lookup.serviceRecords().isEmpty())
        return QString();
    QString host = lookup.serviceRecords().first().target();
    // Drops the root dot of a fully qualified name: "dc1.corp.example." becomes
    // "dc1.corp.example".
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    return host;
}

} // namespace

TNetJoinInformation TNetwork::GetJoinInformation(const QString& pComputername)
{
    TNetJoinInformation info;
    if (JoinCache().TryGetValue(pComputername, info))
        return info;
    // A named computer throws before anything is stored, so the cache only ever holds the entry
    // for the empty name.
    if (!pComputername.isEmpty())
        throw EOSError(
            QStringLiteral("The domain membership of the computer \"%1\" cannot be asked from here.")
                .arg(pComputername),
            WinError::NOT_SUPPORTED);
    const TDirectorySettings settings = TDirectorySearch::Settings();
    // Being configured is not enough: a base DN such as "o=corp" yields no domain, and the
    // workgroup decides.
    const QString domain = settings.IsConfigured() ? DomainOfBaseDN(settings.BaseDN) : QString();
    if (!domain.isEmpty()) {
        info = {domain, jsNetSetupDomainName};
    } else {
        const QString group = SmbWorkgroup();
        info = group.isEmpty() ? TNetJoinInformation{QString(), jsNetSetupUnjoined}
                               : TNetJoinInformation{group, jsNetSetupWorkgroupName};
    }
    // The unjoined state is cached as well, so changed settings show only once the entry expires
    // or ClearCaches runs.
    JoinCache().Add(pComputername, info);
    return info;
}

TNetSetupJoinStatus TNetwork::GetJoinStatus(const QString& pComputername)
{
    try {
        // Only EOSError turns into the unknown status; other exceptions reach the caller.
        return GetJoinInformation(pComputername).JoinStatus;
    } catch (const EOSError& e) {
        TCommonMessageManager::WriteError(e.Message());
        return jsNetSetupUnknownStatus;
    }
}

bool TNetwork::IsPartOfDomain(const QString& pComputername)
{
    // False also covers the unknown status, so for a named computer it does not prove that the
    // computer is outside a domain.
    return GetJoinStatus(pComputername) == jsNetSetupDomainName;
}

QString TNetwork::GetMachineDomainName(const QString& pComputername)
{
    try {
        const TNetJoinInformation info = GetJoinInformation(pComputername);
        // A workgroup name is held back here, so callers can take non-empty text as a domain.
        return info.JoinStatus == jsNetSetupDomainName ? info.DomainOrWorkgroupName : QString();
    } catch (const EOSError& e) {
        TCommonMessageManager::WriteError(e.Message());
        return QString();
    }
}

QString TNetwork::GetDomainController(const QString& pSystem)
{
    // Needed even when pSystem is given, because comparing with it decides between the directory
    // server and DNS.
    const QString own = GetMachineDomainName();
    const QString domain = pSystem.isEmpty() ? own : pSystem;
    if (domain.isEmpty())
        return QString();
    TControllerLookup lookup;
    {
        // The lock covers only the map check and the copying of Lookup. The search below may take
        // seconds, and a lookup function that called back into this class would deadlock on the
        // non-recursive mutex. Two threads may therefore search for the same domain; the later
        // insert stays.
        std::lock_guard guard(Controllers().Lock);
        const auto it = Controllers().ByDomain.constFind(domain.toLower());
        // An empty answer counts as a hit too, so a domain without a known controller is not
        // searched again until the map is cleared.
        if (it != Controllers().ByDomain.constEnd())
            return it.value();
        lookup = Controllers().Lookup;
    }
    QString host;
    if (domain.compare(own, Qt::CaseInsensitive) == 0)
        host = QUrl(TDirectorySearch::Settings().ServerUri).host();
    else
        host = lookup ? lookup(domain) : DnsController(domain);
    const QString result = host.isEmpty() ? QString() : QStringLiteral("\\\\") + host;
    std::lock_guard guard(Controllers().Lock);
    Controllers().ByDomain.insert(domain.toLower(), result);
    return result;
}

bool TNetwork::IsWindowsServerType(quint32 pServerType, const QString& pComment)
{
    constexpr quint32 serverNT = 0x8000, domainController = 0x8, backupController = 0x10, unixServer = 0x800;
    // 0x8800 (NT and Unix server) fails the last test, while 0x8808 adds the domain-controller bit
    // and passes, unless the comment starts with "Samba 3".
    return (pServerType & (serverNT | domainController | backupController)) != 0 &&
           !pComment.startsWith(QLatin1String("Samba 3"), Qt::CaseInsensitive) &&
           ((pServerType & unixServer) == 0 || (pServerType & domainController) != 0);
}

bool TNetwork::IsWindowsServer(const QString& pServerName)
{
    if (pServerName.isEmpty())
        throw EInvalidArgumentValue(
            QStringLiteral("This function cannot return a result for an empty server name"));
    QString name = pServerName;
    // Accepts UNC-style names: "\\srv1" becomes "srv1".
    while (name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    const TDirectorySettings settings = TDirectorySearch::Settings();
    if (!settings.IsConfigured())
        return false;
    QList<TDirectoryRow> rows;
    QString error;
    // The values fill the placeholders in order: "srv1.corp.example" searches for cn "srv1" or
    // dNSHostName "srv1.corp.example". A short name is used for both and can match by cn.
    const QString filter =
        TDirectorySearch::BuildFilter(QStringLiteral("(&(objectClass=computer)(|(cn=%s)(dNSHostName=%s)))"),
                                      {name.section('.', 0, 0), name});
    // A failed search throws, so a false result means that the directory is not configured, has no
    // such computer, or describes something else.
    if (!TDirectorySearch::Search(settings, settings.BaseDN, TDirectorySearch::dsSubtree, filter,
                                  {QStringLiteral("operatingSystem"), QStringLiteral("userAccountControl")},
                                  rows, error)) {
        TCommonMessageManager::WriteError("TNetwork.IsWindowsServer: the directory search failed: " + error);
        throw EOSError(error + QStringLiteral(" Server: ") + pServerName, WinError::BAD_NETPATH);
    }
    if (rows.isEmpty())
        return false;
    const QString system = rows.first().Text(QStringLiteral("operatingSystem"));
    // The attribute is a decimal number: 532480 is 0x82000, which contains 0x2000. Text that is no
    // number converts to 0 and counts as no controller.
    const bool controller = (rows.first().Text(QStringLiteral("useraccountcontrol")).toUInt() & 0x2000) != 0;
    TCommonMessageManager::WriteInformation(
        QStringLiteral("TNetwork.IsWindowsServer: operatingSystem=%1 domain controller=%2")
            .arg(system)
            .arg(controller));
    // The controller flag suffices whatever the system is called; otherwise both words must occur,
    // so a plain Windows workstation fails.
    return controller || (system.contains(QLatin1String("Windows"), Qt::CaseInsensitive) &&
                          system.contains(QLatin1String("Server"), Qt::CaseInsensitive));
}

quint32 TNetwork::ConnectToNetworkResource(const QString& pResourceName, const QString& pUserName,
                                           const QString& pPassword, const QString& pLocalMapping,
                                           quint32 pAddtionalFlags)
{
    Q_UNUSED(pAddtionalFlags);
    // Refused before the log-on hook runs, so no login is checked or kept for a mapping request.
    if (!pLocalMapping.isEmpty())
        return WinError::NOT_SUPPORTED;
    QString error;
    const quint32 code = ConnectToShare(pResourceName, pUserName, pPassword, error);
    // The reason goes only to the debug log; callers that want to show it use ConnectToShare.
    if (code != 0)
        TCommonMessageManager::WriteDebug("TNetwork.ConnectToNetworkResource: " + error);
    return code;
}

quint32 TNetwork::ConnectToShare(const QString& pPath, const QString& pUserName, const QString& pPassword,
                                 QString& pErrorText)
{
    // Cleared first so that text from an earlier attempt does not survive a success.
    pErrorText.clear();
    if (!ShareLogins().LogOn) {
        pErrorText =
            QStringLiteral("\"%1\" cannot be reached: this program has no network client.").arg(pPath);
        return WinError::BAD_NETPATH;
    }
    return ShareLogins().LogOn(pPath, pUserName, pPassword, pErrorText);
}

quint32 TNetwork::DisconnectNetworkResource(const QString& pResourceName, bool pForce)
{
    Q_UNUSED(pForce);
    // Calling an empty std::function would throw, hence the test.
    return ShareLogins().LogOff ? ShareLogins().LogOff(pResourceName) : NotConnected;
}

void TNetwork::SetShareLogins(TShareLogOn pLogOn, TShareLogOff pLogOff)
{
    // Replaces the hooks without a lock, so this must not overlap a connect or disconnect on
    // another thread.
    ShareLogins().LogOn = std::move(pLogOn);
    ShareLogins().LogOff = std::move(pLogOff);
}

quint32 TNetwork::RefreshNetworkDriveMapping(QChar pDriveLetter, bool pInteractive)
{
    Q_UNUSED(pDriveLetter);
    Q_UNUSED(pInteractive);
    return WinError::NOT_SUPPORTED;
}

void TNetwork::SetControllerLookup(TControllerLookup pLookup)
{
    std::lock_guard guard(Controllers().Lock);
    Controllers().Lookup = std::move(pLookup);
    // Answers from the previous lookup go in the same locked step, so the new one is asked afresh.
    Controllers().ByDomain.clear();
}

void TNetwork::ClearCaches()
{
    // Both caches have to go, because the kept controllers were chosen using the cached domain.
    JoinCache().Clear();
    std::lock_guard guard(Controllers().Lock);
    Controllers().ByDomain.clear();
}

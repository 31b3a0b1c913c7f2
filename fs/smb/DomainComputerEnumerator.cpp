/*
 * Enumerates the computers of a domain through a directory search that is put off until the first
 * Next. DoApiCall turns each directory row into a name and a server-type word and keeps those that
 * match the wanted bits; Next then moves a cursor over that list, and GetObjectName and
 * GetImageIndex read the entry under it. Reset only rewinds the cursor, so a second pass shows the
 * same list without a new search.
 */
#include "DomainComputerEnumerator.h"

#include "CommonMessageManager.h"
#include "DirectorySearch.h"
#include "Network.h"

namespace {

constexpr quint32 ServerTrustAccount = 0x2000;

// "corp.example" as "dc=corp,dc=example".
QString BaseOfDomain(const QString& pDomain)
{
    QStringList parts;
    // Empty parts are skipped, so "corp.example." gives the same base as "corp.example".
    for (const QString& part : pDomain.split(QLatin1Char('.'), Qt::SkipEmptyParts))
        parts << QStringLiteral("dc=") + part;
    return parts.join(QLatin1Char(','));
}

} // namespace

TDomainComputerEnumerator::TDomainComputerEnumerator(const QString& pDomainName, quint32 pTypesToList,
                                                     const THierarchicalEnumeratorOptions& pOptions)
    : TBaseNetworkComputerEnumerator(pOptions), fDomainName(pDomainName), fTypeToList(pTypesToList)
{
}

IHierarchicalEnumeratorPtr
TDomainComputerEnumerator::CreateForPath(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
{
    QString path = pPath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (path.size() > 2 && path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    // After the clean-up "//corp.example/" has become "\\corp.example". A further backslash means
    // a share or folder below a machine, which is not a domain.
    if (!path.startsWith(QLatin1String("\\\\")) || path.indexOf(QLatin1Char('\\'), 2) >= 0)
        return nullptr;
    const QString domain = TNetwork::GetMachineDomainName();
    if (domain.isEmpty() || path.mid(2).compare(domain, Qt::CaseInsensitive) != 0)
        return nullptr;
    return std::make_shared<TDomainComputerEnumerator>(QString(), 0xFFFFFFFF, pOptions);
}

quint32 TDomainComputerEnumerator::ServerTypeOf(const QString& pOperatingSystem, quint32 pUserAccountControl)
{
    quint32 type = 0x1 | 0x2; // workstation and server service
    if (pOperatingSystem.contains(QLatin1String("Server"), Qt::CaseInsensitive))
        type |= SV_TYPE_SERVER_NT;
    // Account control 532480 (0x82000) contains 0x2000, so the result is 0x800B whatever the
    // system name says.
    if (pUserAccountControl & ServerTrustAccount)
        type |= SV_TYPE_DOMAIN_CTRL | SV_TYPE_SERVER_NT;
    return type;
}

bool TDomainComputerEnumerator::DoApiCall()
{
    const TDirectorySettings settings = TDirectorySearch::Settings();
    const QString own = TNetwork::GetMachineDomainName();
    // The configured base is used for the own domain; only a foreign name is translated into one.
    const QString base = fDomainName.isEmpty() || fDomainName.compare(own, Qt::CaseInsensitive) == 0
                             ? settings.BaseDN
                             : BaseOfDomain(fDomainName);
    QList<TDirectoryRow> rows;
    QString error;
    if (!TDirectorySearch::Search(
            settings, base, TDirectorySearch::dsSubtree, QStringLiteral("(objectClass=computer)"),
            {QStringLiteral("cn"), QStringLiteral("operatingSystem"), QStringLiteral("userAccountControl")},
            rows, error)) {
        TCommonMessageManager::WriteDebug(
            "TDomainComputerEnumerator.DoApiCall: the directory search failed: " + error);
        return false;
    }
    fComputers.clear();
    for (const TDirectoryRow& row : rows) {
        // The attributes are requested in mixed case but read back under lower-case names. A
        // missing account control converts to 0.
        const quint32 type = ServerTypeOf(row.Text(QStringLiteral("operatingsystem")),
                                          row.Text(QStringLiteral("useraccountcontrol")).toUInt());
        if ((type & fTypeToList) == 0 || row.Text(QStringLiteral("cn")).isEmpty())
            continue;
        fComputers.append({row.Text(QStringLiteral("cn")), type});
    }
    TCommonMessageManager::WriteDebug(
        QStringLiteral("TDomainComputerEnumerator.DoApiCall: total:%1").arg(fComputers.size()));
    // An empty list counts as failure, so Next falls back to localhost even if the search worked
    // but the type filter dropped every row.
    return !fComputers.isEmpty();
}

bool TDomainComputerEnumerator::Next()
{
    if (!fLoaded) {
        // Set before the attempt, so a failed search is not repeated by later calls.
        fLoaded = true;
        if (!TNetwork::IsPartOfDomain() || !DoApiCall()) {
            TCommonMessageManager::WriteDebug(QStringLiteral("localhost Fallback is used"));
            fComputers = {{QStringLiteral("localhost"), SV_TYPE_SERVER_NT}};
            fFallBackUsed = true;
        }
    }
    // At the end the cursor stays on the last entry, which remains readable.
    if (fCurrent + 1 >= fComputers.size())
        return false;
    ++fCurrent;
    return true;
}

QString TDomainComputerEnumerator::GetObjectName()
{
    return fCurrent >= 0 && fCurrent < fComputers.size() ? fComputers.at(fCurrent).Name : QString();
}

int TDomainComputerEnumerator::GetImageIndex()
{
    if (fCurrent < 0 || fCurrent >= fComputers.size())
        return imgComputer;
    // The mask includes both server bits that ServerTypeOf can add, so the localhost fallback also
    // gets the server image.
    return (fComputers.at(fCurrent).ServerType & 0x8018) != 0 ? imgServer : imgComputer;
}

/*
 * Lists the directory groups that a user or group belongs to. The constructor only builds the
 * search filter; the first Next calls Load, which runs the search, cuts each returned DN down to
 * its first RDN value and keeps the distinct names sorted. Next then moves an index that starts at
 * -1, and GetObjectName reads the name at that index, so Next has to come before the first read.
 */
#include "GroupsEnumerators.h"

#include "CommonMessageManager.h"
#include "DirectorySearch.h"
#include "Network.h"

TBaseGroupsEnumerator::TBaseGroupsEnumerator(const QString& pObjectClass, const QString& pName,
                                             const QString& pDomain)
    : fDomain(pDomain.isEmpty() ? TNetwork::GetMachineDomainName() : pDomain)
{
    const TDirectorySettings settings = TDirectorySearch::Settings();
    // The name is matched literally, whatever it holds.
    fFilter = TDirectorySearch::BuildFilter(QStringLiteral("(&(objectClass=") + pObjectClass +
                                                QStringLiteral(")(") + settings.AccountAttribute +
                                                QStringLiteral("=%s))"),
                                            {pName});
}

QString TBaseGroupsEnumerator::FirstRdnValue(const QString& pDN)
{
    const QByteArray dn = pDN.toUtf8();
    const qsizetype equals = dn.indexOf('=');
    if (equals < 0)
        return QString();
    QByteArray value;
    // Works on UTF-8 bytes because a hex escape stands for one byte and a character may take
    // several: \C3\A4 becomes two bytes that only together decode to one letter.
    for (qsizetype i = equals + 1; i < dn.size(); ++i) {
        const char c = dn.at(i);
        if (c == '\\' && i + 1 < dn.size()) {
            bool isHex = false;
            const int code = i + 2 < dn.size() ? dn.mid(i + 1, 2).toInt(&isHex, 16) : 0;
            if (isHex) {
                // "\2C": one byte of the UTF-8 value.
                value.append(char(code));
                i += 2;
            } else {
                value.append(dn.at(++i));
            }
            continue;
        }
        // Only an unescaped separator ends the value; an escaped one was appended above.
        if (c == ',' || c == '+')
            break;
        value.append(c);
    }
    return QString::fromUtf8(value).trimmed();
}

void TBaseGroupsEnumerator::Load()
{
    // Set before the search, so a failed search or a machine outside a domain leaves an empty list
    // that later calls to Next don't query again.
    fLoaded = true;
    fAddresses.clear();
    if (!TNetwork::IsPartOfDomain())
        return;
    const TDirectorySettings settings = TDirectorySearch::Settings();
    QList<TDirectoryRow> rows;
    QString error;
    if (!TDirectorySearch::Search(settings, settings.BaseDN, TDirectorySearch::dsSubtree, fFilter,
                                  {QStringLiteral("memberOf")}, rows, error)) {
        TCommonMessageManager::WriteError(
            QStringLiteral("Unable to get user groups because this machine is not part of the domain %1: %2")
                .arg(fDomain, error));
        return;
    }
    for (const TDirectoryRow& row : rows)
        for (const QString& dn : row.Texts(QStringLiteral("memberof"))) {
            const QString name = FirstRdnValue(dn);
            if (!name.isEmpty() && !fAddresses.contains(name))
                fAddresses << name;
        }
    fAddresses.sort(Qt::CaseInsensitive);
}

bool TBaseGroupsEnumerator::Next()
{
    if (!fLoaded)
        Load();
    return ++fCurrentAddressIndex < fAddresses.size();
}

QString TBaseGroupsEnumerator::GetObjectName()
{
    return fCurrentAddressIndex >= 0 && fCurrentAddressIndex < fAddresses.size()
               ? fAddresses.at(fCurrentAddressIndex)
               : QString();
}

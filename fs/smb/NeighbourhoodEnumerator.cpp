/*
 * Lists the servers that a browse source reports, group by group, optionally for one group only.
 * The first Next collects the whole list: it asks the source for the groups, then for the servers
 * of each group that passes the filter. Later calls only move an index, and Reset discards the
 * list so that it is collected again. The source is shared by all enumerators and guarded by a
 * lock; SmbBrowse is used while none has been set.
 */
#include "NeighbourhoodEnumerator.h"

#include "CommonMessageManager.h"

#include <QUrl>

#include <libsmbclient.h>

#include <mutex>

namespace {

std::mutex gSourceLock;
TNetworkComputerEnumerator::TBrowseSource gSource;

// Browsing through SMB: "smb://" lists workgroups, "smb://GROUP" its servers.
QStringList SmbBrowse(const QString& pContainer)
{
    QStringList names;
    SMBCCTX* context = smbc_new_context();
    if (!context)
        return names;
    if (smbc_init_context(context)) {
        const QByteArray url = "smb://" + QUrl::toPercentEncoding(pContainer);
        if (SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, url.constData())) {
            // The root is searched for workgroup entries, a named container for server entries;
            // other types are passed over.
            const unsigned int wanted = pContainer.isEmpty() ? SMBC_WORKGROUP : SMBC_SERVER;
            while (const smbc_dirent* entry = smbc_getFunctionReaddir(context)(context, dir))
                if (entry->smbc_type == wanted)
                    names << QString::fromUtf8(static_cast<const char*>(entry->name));
            smbc_getFunctionClosedir(context)(context, dir);
        } else {
            TCommonMessageManager::WriteDebug(
                QStringLiteral("TNetworkComputerEnumerator: browsing \"%1\" failed (errno %2)")
                    .arg(pContainer)
                    .arg(errno));
        }
    }
    smbc_free_context(context, 1);
    return names;
}

} // namespace

TNetworkComputerEnumerator::TNetworkComputerEnumerator(const QString& pDomain,
                                                       const THierarchicalEnumeratorOptions& pOptions)
    : TBaseNetworkComputerEnumerator(pOptions), fDomain(pDomain)
{
    // Next cuts off exactly two characters to get the filter back, so a plain "GROUP" has to
    // become "\\GROUP" here.
    if (!fDomain.isEmpty() && !fDomain.startsWith(QLatin1String("\\\\")))
        fDomain = QStringLiteral("\\\\") + fDomain;
}

IHierarchicalEnumeratorPtr
TNetworkComputerEnumerator::CreateForPath(const QString& pPath,
                                          const THierarchicalEnumeratorOptions& pOptions)
{
    if (pPath == QLatin1String("\\\\") || pPath == QLatin1String("\\\\*"))
        return std::make_shared<TNetworkComputerEnumerator>(QString(), pOptions);
    return nullptr;
}

void TNetworkComputerEnumerator::SetBrowseSource(TBrowseSource pSource)
{
    std::lock_guard guard(gSourceLock);
    gSource = std::move(pSource);
}

bool TNetworkComputerEnumerator::Next()
{
    if (!fLoaded) {
        TBrowseSource source;
        {
            std::lock_guard guard(gSourceLock);
            // The source is copied so that the lock is released before browsing starts, which can
            // take long.
            source = gSource ? gSource : TBrowseSource(&SmbBrowse);
        }
        fServers.clear();
        const QString filter = fDomain.mid(2);
        for (const QString& group : source(QString())) {
            if (!filter.isEmpty() && group.compare(filter, Qt::CaseInsensitive) != 0)
                continue;
            // A server reported by several groups, or in another letter case, is kept once with
            // its first spelling.
            for (const QString& server : source(group))
                if (!fServers.contains(server, Qt::CaseInsensitive))
                    fServers << server;
        }
        fLoaded = true;
        fCurrent = -1;
    }
    return ++fCurrent < fServers.size();
}

void TNetworkComputerEnumerator::Reset()
{
    fLoaded = false;
    fCurrent = -1;
}

QString TNetworkComputerEnumerator::GetObjectName()
{
    return fCurrent >= 0 && fCurrent < fServers.size() ? fServers.at(fCurrent) : QString();
}

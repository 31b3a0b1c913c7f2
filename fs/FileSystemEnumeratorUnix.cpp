/*
 * Walks one remote folder through a communicator. The first Next fetches and parses the whole
 * listing, later calls step an index through it, and the getters answer from a copy of the current
 * entry, so they mean something only after Next has returned true. A child inherits the options,
 * the communicator and the chain of folders passed so far; that chain is what keeps followed links
 * from leading the walk in circles.
 */
#include "FileSystemEnumeratorUnix.h"

#include "HierarchicalEnumeratorFactory.h"
#include "SysErrors.h"

#include <mutex>

namespace {

// Chain entries are compared as text, so "/home/" and "/home" must end up equal. The size test
// keeps "/" from becoming empty.
QString WithoutTrailingSlash(QString pPath)
{
    while (pPath.size() > 1 && pPath.endsWith(QLatin1Char('/')))
        pPath.chop(1);
    return pPath;
}

// pAncestor is pPath or a folder above it.
bool IsSameOrAncestor(const QString& pAncestor, const QString& pPath)
{
    // The root needs its own case: the test below would look for the prefix "//".
    if (pAncestor == QLatin1String("/") || pAncestor == pPath)
        return true;
    // The added slash keeps "/home/al" from passing as an ancestor of "/home/alan".
    return pPath.startsWith(pAncestor + QLatin1Char('/'));
}

} // namespace

TFileSystemEnumeratorUnix::TFileSystemEnumeratorUnix(const QString& pPath,
                                                     const THierarchicalEnumeratorOptions& pOptions,
                                                     IUnixCommunicatorPtr pCommunicator)
    : TBaseHierarchicalEnumerator(pOptions), fPath(pPath), fCommunicator(std::move(pCommunicator))
{
    if (fOptions.ClusterSize == 0)
        fOptions.ClusterSize = 512;
    fChain << WithoutTrailingSlash(fPath);
}

IHierarchicalEnumeratorPtr
TFileSystemEnumeratorUnix::CreateFor(const QString& pSourceIdentifier,
                                     const THierarchicalEnumeratorOptions& pOptions)
{
    static const QString prefix = QStringLiteral("ssh:");
    if (!pSourceIdentifier.startsWith(prefix, Qt::CaseInsensitive))
        return nullptr;
    QString path = THierarchicalEnumeratorFactory::ExtractPath(prefix, pSourceIdentifier);
    if (path.isEmpty())
        path = QStringLiteral("/");
    return std::make_shared<TFileSystemEnumeratorUnix>(path, pOptions);
}

IHierarchicalEnumeratorPtr
TFileSystemEnumeratorUnix::CreateForPath(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
{
    return CreateFor(pPath, pOptions);
}

void TFileSystemEnumeratorUnix::RegisterWithFactory()
{
    // The lock makes the lookup and the registration one step; without it two threads could both
    // miss the name and append the class twice.
    static std::mutex lock;
    const std::lock_guard guard(lock);
    const QString name = QStringLiteral("TFileSystemEnumeratorUnix");
    if (!THierarchicalEnumeratorFactory::RegisteredClassNames().contains(name))
        THierarchicalEnumeratorFactory::RegisterEnumerator<TFileSystemEnumeratorUnix>(name, false);
}

void TFileSystemEnumeratorUnix::List()
{
    IUnixCommunicatorPtr communicator =
        fCommunicator ? fCommunicator : TUnixCommunicatorBase::GlobalCommunicator();
    if (!communicator)
        throw EKOVCommunicatorError(WinError::NOT_READY,
                                    QStringLiteral("No SSH connection is set up to list \"%1\".").arg(fPath));
    // Kept so that children share the connection. fListed is set last: when ListFolder throws, the
    // following Next tries the listing again.
    fCommunicator = communicator;
    fEntries = TUnixListingParser::ParseListing(communicator->ListFolder(fPath), &fCountBlocks);
    fListed = true;
}

bool TFileSystemEnumeratorUnix::Next()
{
    if (!fListed)
        List();
    // The index starts at -1, so an empty listing fails here at once. Running off the end rewinds,
    // and a further Next begins again with the first entry.
    if (++fIndex < fEntries.size()) {
        fCurrent = fEntries.at(fIndex);
        return true;
    }
    Reset();
    return false;
}

void TFileSystemEnumeratorUnix::Reset()
{
    fIndex = -1;
    fCurrent = TUnixFileAttributes();
}

QString TFileSystemEnumeratorUnix::GetFullPath()
{
    return fPath.endsWith(QLatin1Char('/')) ? fPath + fCurrent.ObjectName : fPath + '/' + fCurrent.ObjectName;
}

TAttributes TFileSystemEnumeratorUnix::GetAttributes()
{
    if (fCurrent.IsLink())
        return attrDirectory | attrReparsePoint;
    return fCurrent.IsFolder() ? attrDirectory : TAttributes();
}

bool TFileSystemEnumeratorUnix::MayEnterLink(const QString& pTarget) const
{
    if (!fOptions.Flags.Contains(heoFollowLinks) && !fParentWasSymLink)
        return false;
    // A relative target cannot be compared with the absolute paths of the chain.
    if (!PathIsRooted(pTarget))
        return false;
    const QString target = WithoutTrailingSlash(pTarget);
    // With "/home" and "/home/a" on the chain, a link to "/home" is refused because the walk would
    // come back to itself, while "/srv" or "/home/b" passes.
    for (const QString& folder : fChain)
        if (IsSameOrAncestor(target, folder))
            return false;
    return true;
}

IHierarchicalEnumeratorPtr TFileSystemEnumeratorUnix::GetChildHierachicalEnumerator()
{
    if (!IsFolder())
        return nullptr;
    if (fCurrent.IsLink() && !MayEnterLink(fCurrent.LinkDestination))
        return nullptr;
    auto child = std::make_shared<TFileSystemEnumeratorUnix>(GetFullPath(), fOptions, fCommunicator);
    child->fParentWasSymLink = fCurrent.IsLink();
    child->fChain = fChain;
    child->fChain << WithoutTrailingSlash(child->fPath);
    // The child is listed under the link's own path, but a deeper link may name the real folder.
    // With "/a/l" leading to "/srv", both go on the chain, so a later link to "/srv" is refused
    // too.
    if (fCurrent.IsLink())
        child->fChain << WithoutTrailingSlash(fCurrent.LinkDestination);
    return child;
}

void TFileSystemEnumeratorUnix::CalculateObjectSize(ISizeData& pSizeData)
{
    const qint64 size = fCurrent.FileSize;
    const qint64 cluster = fOptions.ClusterSize > 0 ? fOptions.ClusterSize : 512;
    pSizeData.Reset(0);
    pSizeData.SetSize(size);
    // For 1000 bytes and clusters of 512 the remainder is 488, which wastes 24 and allocates 1024.
    // The outer modulo turns a full cluster into 0 when the size fits exactly.
    const qint64 wasted = (cluster - size % cluster) % cluster;
    pSizeData.SetWasted(wasted);
    pSizeData.SetAllocated(wasted == 0 ? size : (size / cluster + 1) * cluster);
    pSizeData.SetFiles(1);
    pSizeData.SetCDSectors(static_cast<qint32>(size / 2048 + (size % 2048 != 0 ? 1 : 0)));
}

QString TSSHMetaDataCache::GetMetaData(const QString&, TViewType, bool, bool)
{
    return QString();
}

/*
 * Finds the snapshots that hold earlier states of a path. Provider classes are registered by
 * priority in one locked list, and the factory tries them in that order until one accepts the
 * path; if none does, it raises the last reason given. The btrfs provider accepts paths on btrfs
 * when run as root, and lists the subvolumes whose parent is the one the path lies in. Providers
 * have to be registered before the first request.
 */
#include "ShadowCopy.h"

#include "BtrfsSubvolumes.h"
#include "CommonMessageManager.h"
#include "DateUtils.h"
#include "FileNames.h"
#include "Path.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <unistd.h>

namespace {

// A provider with its rank; a higher Priority is tried earlier.
struct TRegisteredClass {
    TShadowCopyProviderClass Class;
    int Priority = 0;
};

struct TRegistry {
    QMutex lock;
    QList<TRegisteredClass> classes;
};

// Built on first use, so it is ready even if a provider registers during static initialisation.
TRegistry& registry()
{
    static TRegistry r;
    return r;
}

QString withTrailingSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

// ---------------------------------------------------------------------------

bool TCustomShadowCopyProvider::ContainsShadowCopy(const QString& pShadowCopyPath, const QString& pPath)
{
    // The factory raises EShadowCopyException instead of returning null. A false result therefore
    // means that the list was read and the copy is not in it.
    const TShadowCopyProviderPtr provider = TShadowCopyProviderFactory::CreateShadowCopyProvider(pPath);
    // Both sides get a closing slash, so "/snap/1" and "/snap/1/" count as the same copy.
    const QString wanted = withTrailingSlash(pShadowCopyPath);
    for (const TShadowCopy& copy : provider->GetShadowCopies(pPath))
        if (withTrailingSlash(copy.GetPath()) == wanted)
            return true;
    return false;
}

// ---------------------------------------------------------------------------

bool TBtrfsShadowCopyProvider::TryCreateInstance(const QString& pPath, TShadowCopyProviderPtr& pInstance,
                                                 QString& pReason)
{
    // Cleared first, so that each refusal below leaves the caller without an instance.
    pInstance.reset();
    // Listing a file system's subvolumes needs CAP_SYS_ADMIN.
    if (::geteuid() != 0) {
        pReason = QStringLiteral("Administrator privileges required.");
        return false;
    }
    if (BtrfsSubvolumes::RootOf(pPath).isEmpty()) {
        // An empty type is taken to mean that the path does not exist; otherwise the message names
        // the file system found.
        const QString type = BtrfsSubvolumes::FileSystemType(pPath);
        pReason = type.isEmpty()
                      ? QStringLiteral("\"%1\" does not exist.").arg(FileNames::ForMessage(pPath))
                      : QStringLiteral("\"%1\" lies on a file system of type %2, which keeps no snapshots here "
                                       "(only btrfs does).")
                            .arg(FileNames::ForMessage(pPath), type);
        return false;
    }
    pInstance = std::make_unique<TBtrfsShadowCopyProvider>();
    return true;
}

TShadowCopyList TBtrfsShadowCopyProvider::GetShadowCopies(const QString& pPath)
{
    QString rest;
    // Splits the path into the root of its subvolume and the rest below it, which is later looked
    // for under each snapshot.
    const QString source = BtrfsSubvolumes::RootOf(pPath, &rest);
    TBtrfsSubvolume sourceInfo;
    QString error;
    if (source.isEmpty())
        throw EShadowCopyException(
            QStringLiteral("\"%1\" does not lie on btrfs.").arg(FileNames::ForMessage(pPath)));
    QList<TBtrfsSubvolume> subvolumes;
    // The listing runs only after the source's own data was read; whichever step fails leaves its
    // text in error.
    if (!BtrfsSubvolumes::InfoOf(source, sourceInfo, error) || !BtrfsSubvolumes::List(source, subvolumes, error))
        throw EShadowCopyException(error);

    // Oldest first. Snapshots with the same creation time keep the order of the listing.
    std::stable_sort(subvolumes.begin(), subvolumes.end(),
                     [](const TBtrfsSubvolume& a, const TBtrfsSubvolume& b) { return a.CreatedMSecs < b.CreatedMSecs; });
    TShadowCopyList result;
    for (const TBtrfsSubvolume& s : subvolumes) {
        // A snapshot records the UUID of the subvolume it was taken from. Without the test for an
        // empty UUID, a source that has none would match every subvolume that has no parent.
        if (sourceInfo.Uuid.isEmpty() || s.ParentUuid != sourceInfo.Uuid)
            continue;
        if (s.ReachedPath.isEmpty()) {
            TCommonMessageManager::WriteDebug(QStringLiteral("Snapshot \"%s\" is left out: no mount shows it."),
                                              {s.TreePath});
            continue;
        }
        // With the rest "docs/a.txt" and a snapshot reached at "/snap/1" this gives
        // "/snap/1/docs/a.txt". Whether the file existed at that time is not tested here.
        const QString path = rest.isEmpty() ? s.ReachedPath : withTrailingSlash(s.ReachedPath) + rest;
        result.append(TShadowCopy(source, TDateUtils::UTCToLocal(UnixMSecsToDateTime(s.CreatedMSecs)), path));
    }
    TCommonMessageManager::WriteDebug(
        QStringLiteral("GetShadowCopies(\"%s\") finished, %d items are contained in the result set."),
        {pPath, int(result.size())});
    return result;
}

// ---------------------------------------------------------------------------

void TShadowCopyProviderFactory::RegisterClass(const TShadowCopyProviderClass& pClass, int pPriority)
{
    TRegistry& r = registry();
    QMutexLocker lock(&r.lock);
    // Keeps the list in falling priority, with equal ones in order of registration. Given 10, 5,
    // 5, a new 7 goes to index 1 and a new 5 to index 3.
    qsizetype at = 0;
    while (at < r.classes.size() && r.classes[at].Priority >= pPriority)
        ++at;
    r.classes.insert(at, TRegisteredClass{pClass, pPriority});
}

QStringList TShadowCopyProviderFactory::RegisteredClassNames()
{
    TRegistry& r = registry();
    QMutexLocker lock(&r.lock);
    QStringList names;
    for (const TRegisteredClass& c : r.classes)
        names << c.Class.ClassName;
    return names;
}

void TBtrfsShadowCopyProvider::RegisterWithFactory()
{
    const QString name = QStringLiteral("TBtrfsShadowCopyProvider");
    // Makes repeated calls harmless, as RegisterClass itself accepts the same name twice.
    if (TShadowCopyProviderFactory::RegisteredClassNames().contains(name))
        return;
    TShadowCopyProviderClass btrfs;
    btrfs.ClassName = name;
    btrfs.TryCreateInstance = &TBtrfsShadowCopyProvider::TryCreateInstance;
    TShadowCopyProviderFactory::RegisterClass(btrfs, 0);
}

void TShadowCopyProviderFactory::UnregisterClass(const QString& pClassName)
{
    TRegistry& r = registry();
    QMutexLocker lock(&r.lock);
    r.classes.removeIf([&](const TRegisteredClass& c) { return c.Class.ClassName == pClassName; });
}

TShadowCopyProviderPtr TShadowCopyProviderFactory::CreateShadowCopyProvider(const QString& pPath, bool pRemote)
{
    QList<TRegisteredClass> classes;
    {
        TRegistry& r = registry();
        QMutexLocker lock(&r.lock);
        // Works on a copy so that the lock is free while providers run. They may be slow, and one
        // that calls back into the registry would otherwise block itself.
        classes = r.classes;
    }
    const bool networkPath = IsNetworkPath(pPath);
    QString failure;
    for (const TRegisteredClass& c : classes) {
        const QString& name = c.Class.ClassName;
        TCommonMessageManager::WriteDebug(QStringLiteral("Trying shadow copy provider: ") + name);
        // Sets no failure text, so if all classes are skipped here the general message at the end
        // is raised.
        if (pRemote && !c.Class.Remote) {
            TCommonMessageManager::WriteDebug(QStringLiteral("Passed interface does not match for: ") + name);
            continue;
        }
        if (networkPath && !c.Class.Remote) {
            failure = QStringLiteral("\"%1\" is a network path; no snapshot provider serves it.")
                          .arg(FileNames::ForMessage(pPath));
            continue;
        }
        TShadowCopyProviderPtr instance;
        // Starts with the previous failure, so a provider that refuses without a reason does not
        // wipe out an earlier one.
        QString reason = failure;
        // A provider that reports success but hands over no instance counts as failed, so callers
        // can use the result without a null check.
        if (c.Class.TryCreateInstance(pPath, instance, reason) && instance) {
            TCommonMessageManager::WriteDebug(QStringLiteral("Successfully created instance of shadow copy provider: ") +
                                              name);
            TCommonMessageManager::WriteDebug(QStringLiteral("Returning shadow copy provider: ") + name);
            return instance;
        }
        failure = reason;
        TCommonMessageManager::WriteDebug(QStringLiteral("Creation failed: ") + failure);
    }
    // Also reached when no class is registered at all; the text is then the general one.
    throw EShadowCopyException(failure.isEmpty() ? QStringLiteral("Unknown exception while creating provider.")
                                                 : failure);
}

/*
 * Registers the remote enumerators with the factory, by class name and priority, and passes the
 * SMB logins to the network functions. A repeated call adds nothing that is still registered by
 * RegisterOnce.
 */
#include "RemoteEnumerators.h"

#include "DomainComputerEnumerator.h"
#include "FileSystemEnumeratorUnix.h"
#include "HierarchicalEnumeratorFactory.h"
#include "IPv4RangeEnumerator.h"
#include "NeighbourhoodEnumerator.h"
#include "ShareEnumerator.h"
#include "SmbClient.h"
#include "UncFolderEnumerator.h"

#include <mutex>

namespace {

// Registers the class unless it is registered already (a registry a test
// put back may have lost it).
template <typename T> void RegisterOnce(const QString& pName, bool pHighPriority)
{
    if (!THierarchicalEnumeratorFactory::RegisteredClassNames().contains(pName))
        THierarchicalEnumeratorFactory::RegisterEnumerator<T>(pName, pHighPriority);
}

} // namespace

void RegisterRemoteEnumerators()
{
    TSmbClient::RegisterWithNetwork();
    static std::mutex lock;
    // RegisterOnce looks up and then registers in two steps; the lock keeps two threads from both
    // finding a name absent.
    const std::lock_guard guard(lock);
    RegisterOnce<TUncFolderEnumerator>(QStringLiteral("TUncFolderEnumerator"), true);
    RegisterOnce<TIpV4ClassCNetEnumerator>(QStringLiteral("TIpV4ClassCNetEnumerator"), true);
    RegisterOnce<TNetworkComputerEnumerator>(QStringLiteral("TNetworkComputerEnumerator"), true);
    RegisterOnce<TDomainComputerEnumerator>(QStringLiteral("TDomainComputerEnumerator"), true);
    // This class would also take "\\192.168.1.*" as a server name, so the range enumerator must be
    // asked first.
    RegisterOnce<TShareEnumerator>(QStringLiteral("TShareEnumerator"), false);
    TFileSystemEnumeratorUnix::RegisterWithFactory();
}

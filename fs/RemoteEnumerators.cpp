/*
 * Makes the network, share, Unix file system and database enumerators known to the hierarchical
 * enumerator factory, once per process.
 */
#include "RemoteEnumerators.h"

#include "DomainComputerEnumerator.h"
#include "FileSystemEnumeratorUnix.h"
#include "HierarchicalEnumeratorFactory.h"
#include "IPv4RangeEnumerator.h"
#include "MSSQLEnumerators.h"
#include "NeighbourhoodEnumerator.h"
#include "ShareEnumerator.h"
#include "UncFolderEnumerator.h"

#include <mutex>

void RegisterRemoteEnumerators()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait for it, so each caller returns with the
    // registration finished. If a registration throws, the flag stays unset and the next call runs
    // the whole block again.
    std::call_once(once, [] {
        using F = THierarchicalEnumeratorFactory;
        F::RegisterEnumerator<TUncFolderEnumerator>(QStringLiteral("TUncFolderEnumerator"), true);
        F::RegisterEnumerator<TIpV4ClassCNetEnumerator>(QStringLiteral("TIpV4ClassCNetEnumerator"), true);
        F::RegisterEnumerator<TNetworkComputerEnumerator>(QStringLiteral("TNetworkComputerEnumerator"), true);
        F::RegisterEnumerator<TDomainComputerEnumerator>(QStringLiteral("TDomainComputerEnumerator"), true);
        F::RegisterEnumerator<TShareEnumerator>(QStringLiteral("TShareEnumerator"), false);
        // This one registers itself, since other code calls the same method directly.
        TFileSystemEnumeratorUnix::RegisterWithFactory();
        F::RegisterEnumerator<TKOVHierarchicalMSSQLDBEnumerator>(
            QStringLiteral("TKOVHierarchicalMSSQLDBEnumerator"), false);
    });
}

/*
 * Checks which enumerator the factory picks for each form of root path, and what computer entries
 * offer once listed: an image and a child that lists shares. RegisterRemoteEnumerators fills the
 * registry the factory searches, and the tests cast each result to see which type answered. The
 * registry and the browse source are static, so the tests snapshot the one and reset the other.
 */
#include "RemoteEnumerators.h"
#include "DomainComputerEnumerator.h"
#include "FileSystemEnumerator.h"
#include "FileSystemEnumeratorUnix.h"
#include "HierarchicalEnumeratorFactory.h"
#include "IPv4RangeEnumerator.h"
#include "NeighbourhoodEnumerator.h"
#include "NetworkComputerImages.h"
#include "ShareEnumerator.h"
#include "UncFolderEnumerator.h"

#include <gtest/gtest.h>

TEST(RemoteEnumerators, EachRootFormReachesItsEnumerator)
{
    // Has to come before the registrations: a snapshot taken later would already contain them.
    THierarchicalEnumeratorFactory::TRegistrySnapshot snapshot;
    TFileSystemEnumerator::RegisterWithFactory();
    RegisterRemoteEnumerators();
    using F = THierarchicalEnumeratorFactory;
    // The casts look at the type alone and Next is not called, so none of these hosts has to
    // exist. A null from the factory fails the same check.
    EXPECT_NE(std::dynamic_pointer_cast<TIpV4ClassCNetEnumerator>(F::CreateForPath("\\\\10.1.2.*", {})),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TShareEnumerator>(F::CreateForPath("\\\\fileserver", {})), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TUncFolderEnumerator>(F::CreateForPath("//fileserver/data/x", {})),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TNetworkComputerEnumerator>(F::CreateForPath("\\\\*", {})), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TFileSystemEnumeratorUnix>(F::CreateFor("ssh:///home", {})), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TFileSystemEnumerator>(F::CreateForPath("/srv", {})), nullptr);
    // Registering again adds nothing.
    const QStringList names = F::RegisteredClassNames();
    RegisterRemoteEnumerators();
    EXPECT_EQ(F::RegisteredClassNames(), names);
    // The remote enumerators hold the first four places although the call registering
    // TFileSystemEnumerator came before theirs.
    EXPECT_EQ(names.mid(0, 4), (QStringList{"TDomainComputerEnumerator", "TNetworkComputerEnumerator",
                                            "TIpV4ClassCNetEnumerator", "TUncFolderEnumerator"}));
}

// A computer entry shows its image from the network computers' list: a
// server (the lone "localhost" outside a domain is one) as a server, an
// address as a computer.
TEST(RemoteEnumerators, ComputerEntriesShowTheNetworkComputersImages)
{
    THierarchicalEnumeratorFactory::TRegistrySnapshot snapshot;
    RegisterRemoteEnumerators();
    const struct {
        const char* Name;
        IHierarchicalEnumeratorPtr Enumerator;
        int Image;
    } cases[] = {
        {"address range", THierarchicalEnumeratorFactory::CreateForPath("\\\\10.1.2.*", {}), imgComputer},
        {"domain", std::make_shared<TDomainComputerEnumerator>(), imgServer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NE(c.Enumerator, nullptr);
        // The image belongs to the current entry, so there has to be one before GetImage is
        // called.
        ASSERT_TRUE(c.Enumerator->Next());
        const auto images = std::dynamic_pointer_cast<IImageProvider>(c.Enumerator);
        ASSERT_NE(images, nullptr);
        // An image number means something only together with its list, so this starts as no list
        // and GetImage must set it.
        int list = NoImageList;
        EXPECT_EQ(images->GetImage(ikNormal, 16, list), c.Image);
        EXPECT_EQ(list, NetworkComputerImageList);
    }
}

TEST(NeighbourhoodEnumerator, ListsTheServersOfTheWorkgroupsBrowsingShows)
{
    // Browsing needs broadcasts, which loopback does not carry: a source of our own.
    TNetworkComputerEnumerator::SetBrowseSource([](const QString& container) {
        // An empty container asks for the workgroups, a name for the servers in that workgroup.
        // Every name other than OFFICE, compared exactly, gets BENCH.
        if (container.isEmpty())
            return QStringList{"OFFICE", "LAB"};
        return container == "OFFICE" ? QStringList{"PRINTSRV", "FILESRV"} : QStringList{"BENCH"};
    });
    // Takes an rvalue so that the calls below can pass a temporary, which is drained here.
    auto names = [](TNetworkComputerEnumerator&& e) {
        QStringList list;
        while (e.Next())
            list << e.GetFullPath();
        return list;
    };
    // Servers come workgroup by workgroup in the order of the source, unsorted: PRINTSRV stays
    // ahead of FILESRV, and BENCH from LAB comes last.
    EXPECT_EQ(names(TNetworkComputerEnumerator()), (QStringList{"\\\\PRINTSRV", "\\\\FILESRV", "\\\\BENCH"}));
    EXPECT_EQ(names(TNetworkComputerEnumerator("lab")), QStringList{"\\\\BENCH"});
    TNetworkComputerEnumerator one("office");
    ASSERT_TRUE(one.Next());
    EXPECT_NE(std::dynamic_pointer_cast<TShareEnumerator>(one.GetChildHierachicalEnumerator()), nullptr);
    // The source is static and would otherwise go on answering for later tests.
    TNetworkComputerEnumerator::SetBrowseSource(nullptr);
}

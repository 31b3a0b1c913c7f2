/*
 * Checks how network paths are enumerated and how logins to shares are kept, first on fixed data
 * and then against a live test SMB server. Enumerators are pulled with Next, which must succeed
 * before the getters describe the current entry, and GetChildHierachicalEnumerator goes one level
 * down from that entry. The mount table, smb.conf path, directory settings, controller lookup and
 * caches are static state, so a test that replaces one puts it back before it ends. The server
 * tests share a fixture that skips them when no server is available.
 */
#include "DirectorySearch.h"
#include "HierarchicalEnumeratorFactory.h"
#include "IPv4RangeEnumerator.h"
#include "MountTable.h"
#include "Network.h"
#include "SambaShares.h"
#include "ShareEnumerator.h"
#include "SizeData.h"
#include "SysErrors.h"
#include "TestEnv.h"
#include "TestSmbd.h"
#include "UncFolderEnumerator.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Drains the enumerator, so a test that also needs attributes or paths has to walk the entries
// itself.
QStringList Names(IHierarchicalEnumerator& pEnumerator)
{
    QStringList names;
    while (pEnumerator.Next())
        names << pEnumerator.GetObjectName();
    return names;
}

// Both ends are included: Range(10, 19) gives ten names. They come in numeric order, which the
// whole-list comparisons depend on.
QStringList Range(int pFirst, int pLast)
{
    QStringList names;
    for (int i = pFirst; i <= pLast; ++i)
        names << "192.168.1." + QString::number(i);
    return names;
}

} // namespace

TEST(IPv4RangeEnumerator, ListsTheAddressesThatMatchTheLastByte)
{
    // The mask is matched against the last byte as text, yet the results stay in numeric order:
    // "1*" takes 1, then 10 to 19, then 100 to 199, 111 addresses in all. A "?" stands for exactly
    // one digit, so "2?" gives neither 2 nor 200. A bare "*" leaves out 0 and 255.
    const struct {
        const char* Path;
        QStringList Expected;
    } cases[] = {
        {"\\\\192.168.1.1*", Range(1, 1) + Range(10, 19) + Range(100, 199)},
        {"\\\\192.168.1.*", Range(1, 254)},
        {"\\\\192.168.1.2?\\", Range(20, 29)},
    };
    for (const auto& c : cases) {
        auto e = TIpV4ClassCNetEnumerator::CreateForPath(c.Path, {});
        ASSERT_NE(e, nullptr) << c.Path;
        EXPECT_EQ(Names(*e), c.Expected) << c.Path;
    }
    // A path of another form is answered with null, not an exception: no wildcard, a wildcard
    // before the last byte, a server name, a local path.
    for (const char* path : {"\\\\192.168.1.10", "\\\\192.168.1*.1", "\\\\server", "/srv/data"})
        EXPECT_EQ(TIpV4ClassCNetEnumerator::CreateForPath(path, {}), nullptr) << path;

    auto loopback = TIpV4ClassCNetEnumerator::CreateForPath("\\\\127.0.0.*", {});
    const QStringList hosts = Names(*loopback);
    ASSERT_EQ(hosts.size(), 254);
    EXPECT_EQ(hosts.first(), "127.0.0.1");
    EXPECT_EQ(hosts.last(), "127.0.0.254");

    // "5?" starts at 50, so the first entry is known without draining the list. Its child must be
    // for that single address, with the mask gone.
    auto e = TIpV4ClassCNetEnumerator::CreateForPath("\\\\10.0.0.5?", {});
    ASSERT_TRUE(e->Next());
    EXPECT_EQ(e->GetFullPath(), "\\\\10.0.0.50");
    EXPECT_EQ(e->GetAttributes(), attrDirectory);
    auto shares = std::dynamic_pointer_cast<TShareEnumerator>(e->GetChildHierachicalEnumerator());
    ASSERT_NE(shares, nullptr);
    EXPECT_EQ(shares->GetEnumeratedPath(), "\\\\10.0.0.50");
}

TEST(ShareEnumerator, TakesBareServerNames)
{
    // Both slash directions and a trailing slash are accepted; a wildcard or a further path part
    // gives null. The constructor instead takes the name without slashes, adds them itself and
    // throws on an empty name.
    EXPECT_NE(TShareEnumerator::CreateForPath("\\\\fileserver", {}), nullptr);
    EXPECT_NE(TShareEnumerator::CreateForPath("//fileserver/", {}), nullptr);
    EXPECT_EQ(TShareEnumerator::CreateForPath("\\\\*", {}), nullptr);
    EXPECT_EQ(TShareEnumerator::CreateForPath("\\\\fileserver\\share", {}), nullptr);
    EXPECT_EQ(TShareEnumerator("fileserver").GetEnumeratedPath(), "\\\\fileserver");
    EXPECT_THROW(TShareEnumerator(""), EInvalidArgumentValue);
}

TEST(UncFolderEnumerator, AMountedShareIsListedAtItsMountPointInUncForm)
{
    const QString mount = TestEnv::makeTempDir("cifs-mount");
    TestEnv::writeFile(mount + "/sub/file.txt", "12345");
    // This is a mountinfo line: the fifth field is the mount point, here a real folder, and the
    // share follows the file system type. The table says "Share" and the path "share", so the
    // match ignores case, while the results keep the spelling and forward slashes of the request.
    TMountTable::SetFixture(
        QString("36 25 0:50 / %1 rw,relatime - cifs //srv/Share rw\n").arg(mount).toUtf8());
    auto root = TUncFolderEnumerator::CreateForPath("//srv/share", {});
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->Next());
    EXPECT_EQ(root->GetFullPath(), "//srv/share/sub");
    auto child = root->GetChildHierachicalEnumerator();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->Next());
    EXPECT_EQ(child->GetFullPath(), "//srv/share/sub/file.txt");
    EXPECT_EQ(child->GetSize(), 5);
    TMountTable::ClearFixture();
}

TEST(Network, TheDomainIsTheDirectoryOtherwiseTheWorkgroup)
{
    const TDirectorySettings saved = TDirectorySearch::Settings();
    const QString savedConfig = TSambaShares::ConfigPath();
    // The second section has a workgroup line too, so a reader that ignored section names could
    // answer NOT.
    const QString conf = TestEnv::writeFile(TestEnv::makeTempDir("smbconf") + "/smb.conf",
                                            "[global]\n  workgroup = OFFICE\n[x]\n  workgroup = NOT\n");
    TSambaShares::SetConfigPath(conf);
    TDirectorySearch::SetSettings({});
    // Cleared only after both settings are in place, so that the next query reads them and not an
    // earlier answer.
    TNetwork::ClearCaches();
    EXPECT_EQ(TNetwork::GetJoinStatus(), jsNetSetupWorkgroupName);
    EXPECT_EQ(TNetwork::GetJoinInformation().DomainOrWorkgroupName, "OFFICE");
    EXPECT_FALSE(TNetwork::IsPartOfDomain());
    EXPECT_EQ(TNetwork::GetMachineDomainName(), "");
    EXPECT_EQ(TNetwork::GetJoinStatus("other"), jsNetSetupUnknownStatus);

    TDirectorySettings directory;
    directory.ServerUri = "ldap://dc1.corp.example:389";
    directory.BaseDN = "dc=corp,dc=example";
    TDirectorySearch::SetSettings(directory);
    // Cached for a day.
    EXPECT_EQ(TNetwork::GetJoinStatus(), jsNetSetupWorkgroupName);
    // Until this call the new directory settings have no effect. The expected domain is the dc
    // parts of BaseDN joined by dots.
    TNetwork::ClearCaches();
    EXPECT_TRUE(TNetwork::IsPartOfDomain());
    EXPECT_EQ(TNetwork::GetMachineDomainName(), "corp.example");

    // One controller per domain.
    int asked = 0;
    // The count shows who is asked. The own domain, named by no argument or an empty one, is
    // answered from ServerUri without scheme and port; other.example is asked once and then
    // cached; none.example is asked once and gives an empty name. That makes 2.
    TNetwork::SetControllerLookup([&](const QString& domain) {
        ++asked;
        return domain == "other.example" ? QString("dc9.other.example") : QString();
    });
    EXPECT_EQ(TNetwork::GetDomainController(), "\\\\dc1.corp.example");
    EXPECT_EQ(TNetwork::GetDomainController("other.example"), "\\\\dc9.other.example");
    EXPECT_EQ(TNetwork::GetDomainController(""), "\\\\dc1.corp.example");
    EXPECT_EQ(TNetwork::GetDomainController("other.example"), "\\\\dc9.other.example");
    EXPECT_EQ(TNetwork::GetDomainController("none.example"), "");
    EXPECT_EQ(asked, 2);

    // The lookup holds a reference to the local counter, so it has to go before the test returns.
    TNetwork::SetControllerLookup(nullptr);
    TDirectorySearch::SetSettings(saved);
    TSambaShares::SetConfigPath(savedConfig);
    TNetwork::ClearCaches();
}

TEST(Network, WindowsServerTypes)
{
    // Flags and text are weighed together: 0x8000 counts until the text names Samba or 0x800 is
    // set as well, while 0x808 counts in spite of both, so its bit 0x8 outranks them.
    EXPECT_TRUE(TNetwork::IsWindowsServerType(0x8000, "File server"));
    EXPECT_FALSE(TNetwork::IsWindowsServerType(0x8000, "Samba 3.6.25"));
    EXPECT_FALSE(TNetwork::IsWindowsServerType(0x8800, ""));
    EXPECT_TRUE(TNetwork::IsWindowsServerType(0x808, "Samba 4"));
    EXPECT_FALSE(TNetwork::IsWindowsServerType(0x2, ""));
    EXPECT_THROW(TNetwork::IsWindowsServer(""), EInvalidArgumentValue);
    EXPECT_EQ(TNetwork::RefreshNetworkDriveMapping('Z', false), WinError::NOT_SUPPORTED);
}

namespace {

class SmbSharesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString whyNot;
        Server = TestSmbd::Get(&whyNot);
        if (!Server)
            GTEST_SKIP() << whyNot.toStdString();
        // A UNC path has no place for a port, so it is set apart from Data and before any share is
        // reached.
        TSmbClient::SetPort(quint16(Server->Port()));
        // The share logins every program that reaches shares installs at start.
        TSmbClient::RegisterWithNetwork();
        Data = "\\\\" + Server->Address() + "\\data";
    }
    // GoogleTest calls this after a skip too, when Server is null and Data empty, so Server must
    // not be used here. Login and port are static and would otherwise reach the next test.
    void TearDown() override
    {
        TNetwork::DisconnectNetworkResource(Data, true);
        TSmbClient::SetPort(0);
    }
    // Borrowed from TestSmbd::Get; the fixture never deletes it.
    TestSmbd* Server = nullptr;
    QString Data;
};

} // namespace

TEST_F(SmbSharesTest, ShareListsShowHiddenSharesAndNeverIPC)
{
    TShareEnumerator shares("\\\\" + Server->Address());
    QMap<QString, TAttributes> listed;
    while (shares.Next())
        listed[shares.GetObjectName()] = shares.GetAttributes();
    EXPECT_FALSE(listed.contains("IPC$"));
    // The share ending in a dollar sign has the 16 of the plain ones plus 2 for hidden. A missing
    // share would yield a default value and fail here.
    EXPECT_EQ(listed.value("hidden$"), 18u);
    EXPECT_EQ(listed.value("data"), 16u);
    EXPECT_EQ(listed.value("public"), 16u);
}

TEST_F(SmbSharesTest, FoldersAreReadWithTheKeptLoginElseAsGuest)
{
    TestEnv::writeFile(Server->ShareFolder("public") + "/it's a file.txt", "abc");
    TUncFolderEnumerator guest("\\\\" + Server->Address() + "\\public", {});
    EXPECT_EQ(Names(guest), QStringList{"it's a file.txt"});

    TestEnv::writeFile(Server->ShareFolder("data") + "/sub/n.bin", "1234567");
    // Constructing the enumerator does not fail; the refusal comes from the first Next, as an
    // exception carrying the system error code.
    TUncFolderEnumerator denied(Data, {});
    try {
        denied.Next();
        FAIL() << "listed without a login";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), WinError::ACCESS_DENIED);
        EXPECT_TRUE(e.Message().contains("access denied")) << e.Message().toStdString();
    }
    EXPECT_EQ(TNetwork::ConnectToNetworkResource(Data, Server->User(), "wrong"), WinError::ACCESS_DENIED);
    // The rejected login was not kept, so there is nothing to drop, which is reported as 2250.
    EXPECT_EQ(TNetwork::DisconnectNetworkResource(Data, false), 2250u);
    EXPECT_EQ(TNetwork::ConnectToNetworkResource(Data, Server->User(), Server->Password(), "Z:"),
              WinError::NOT_SUPPORTED);
    // A server's login is kept for its shares; a range has no single server.
    const QString server = "//" + Server->Address();
    QString why;
    EXPECT_EQ(TNetwork::ConnectToShare(server, Server->User(), Server->Password(), why), 0u)
        << why.toStdString();
    // Data itself has no login at this point; it opens through the one kept for its server.
    TUncFolderEnumerator viaServer(Data, {});
    EXPECT_TRUE(viaServer.Next());
    EXPECT_EQ(TNetwork::DisconnectNetworkResource(server, false), 0u);
    EXPECT_EQ(TNetwork::ConnectToShare("//127.0.0.*", Server->User(), Server->Password(), why),
              WinError::BAD_NET_NAME);
    EXPECT_TRUE(why.contains("127.0.0.*")) << why.toStdString();

    // A login with its domain reaches the server's own.
    ASSERT_EQ(TNetwork::ConnectToNetworkResource(Data, "HMTEST\\" + Server->User(), Server->Password()), 0u);

    // A fresh enumerator, made after the login, takes the place of the one that was refused.
    TUncFolderEnumerator data(Data, {});
    ASSERT_TRUE(data.Next());
    EXPECT_EQ(data.GetFullPath(), Data + "\\sub");
    EXPECT_TRUE(data.IsFolder());
    auto sub = data.GetChildHierachicalEnumerator();
    ASSERT_TRUE(sub->Next());
    EXPECT_EQ(sub->GetObjectName(), "n.bin");
    TSizeData size;
    sub->CalculateObjectSize(size);
    EXPECT_EQ(size.GetSize(), 7);
    EXPECT_EQ(size.GetFiles(), 1);
    EXPECT_NE(sub->LastChangeDate().Date(), 0u);

    // Total starts at 0, so a positive value proves that the call filled it in. Free space may
    // rightly be 0 on a full disk.
    qint64 total = 0, free = 0;
    QString error;
    EXPECT_EQ(TSmbClient::ShareSpace(Server->Address(), "data", total, free, error), 0u) << error.toStdString();
    EXPECT_GT(total, 0);
    EXPECT_GE(free, 0);

    EXPECT_EQ(TNetwork::DisconnectNetworkResource(Data, false), 0u);
    // The second call finds nothing left, which proves that the first one removed the login.
    EXPECT_EQ(TNetwork::DisconnectNetworkResource(Data, false), 2250u);
}

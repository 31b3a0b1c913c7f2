/*
 * Checks account, group and computer lookups against a real LDAP server that the suite fills and
 * starts on loopback. The suite set-up writes a configuration and the entries, loads them with
 * slapadd, starts slapd and waits until a search succeeds. If a step fails it stores a reason,
 * which makes each test skip itself. Before a test the shared settings are pointed at the server
 * and the account caches are emptied; afterwards the settings are cleared again. Several entries
 * have names with parentheses, commas or asterisks, so a lookup that does not escape them gives a
 * wrong answer.
 */
#include "DirectorySearch.h"
#include "DomainComputerEnumerator.h"
#include "GroupsEnumerators.h"
#include "Network.h"
#include "TestEnv.h"
#include "UserAccounts.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Both programs must exist at these fixed paths, otherwise the suite is skipped.
const char* const slapdPath = "/usr/sbin/slapd";
const char* const slapaddPath = "/usr/sbin/slapadd";

// Our own identifiers for the attributes and classes directories of domain
// accounts carry; the standard schemas have none of them.
const char* const schema = R"(
attributetype ( 1.3.6.1.4.1.32473.1.1 NAME 'objectSid' EQUALITY octetStringMatch
  SYNTAX 1.3.6.1.4.1.1466.115.121.1.40 SINGLE-VALUE )
attributetype ( 1.3.6.1.4.1.32473.1.2 NAME 'sAMAccountName' EQUALITY caseIgnoreMatch
  SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 1.3.6.1.4.1.32473.1.3 NAME 'memberOf' EQUALITY distinguishedNameMatch
  SYNTAX 1.3.6.1.4.1.1466.115.121.1.12 )
objectclass ( 1.3.6.1.4.1.32473.2.1 NAME 'user' SUP top STRUCTURAL MUST cn
  MAY ( sAMAccountName $ objectSid $ memberOf $ displayName $ description ) )
objectclass ( 1.3.6.1.4.1.32473.2.2 NAME 'group' SUP top STRUCTURAL MUST cn
  MAY ( sAMAccountName $ objectSid $ memberOf $ description ) )
attributetype ( 1.3.6.1.4.1.32473.1.4 NAME 'operatingSystem' EQUALITY caseIgnoreMatch
  SYNTAX 1.3.6.1.4.1.1466.115.121.1.15 SINGLE-VALUE )
attributetype ( 1.3.6.1.4.1.32473.1.5 NAME 'userAccountControl' EQUALITY integerMatch
  SYNTAX 1.3.6.1.4.1.1466.115.121.1.27 SINGLE-VALUE )
objectclass ( 1.3.6.1.4.1.32473.2.3 NAME 'computer' SUP top STRUCTURAL MUST cn
  MAY ( sAMAccountName $ operatingSystem $ userAccountControl ) )
)";

// The parentheses have a meaning of their own in LDAP search filters, so a search for members of
// this group works only when the name is escaped.
const char* const adminsDN = "cn=Admins (built-in),ou=groups,dc=hm,dc=test";

// Identifiers are stored in binary form. LDIF marks such values with a double colon and expects
// them in base64, so the callers write "objectSid:: " in front of the result. The text must be a
// valid identifier, because the outcome of the parsing is not checked.
QByteArray sidValue(const char* text)
{
    TSid sid;
    TSid::FromString(QString::fromLatin1(text), sid);
    return sid.ToBinary().toBase64();
}

QByteArray entries()
{
    QByteArray a = adminsDN;
    // Blank lines separate the entries, and each container stands before the entries below it.
    // Alice is in the administrators group and in Staff, Bob only in Staff. Carol Star lists Staff
    // twice in different case, and the tests expect it once. DC01 names no Windows Server system
    // but must still be recognised as a server.
    return "dn: dc=hm,dc=test\nobjectClass: dcObject\nobjectClass: organization\no: hm\ndc: hm\n\n"
           "dn: ou=groups,dc=hm,dc=test\nobjectClass: organizationalUnit\nou: groups\n\n"
           "dn: ou=people,dc=hm,dc=test\nobjectClass: organizationalUnit\nou: people\n\n"
           "dn: " +
           a +
           "\nobjectClass: group\ncn: Admins (built-in)\nsAMAccountName: Administrators\n"
           "objectSid:: " +
           sidValue("S-1-5-32-544") +
           "\n\n"
           // Two groups nested into each other.
           "dn: cn=Staff,ou=groups,dc=hm,dc=test\nobjectClass: group\ncn: Staff\nsAMAccountName: Staff\n"
           "memberOf: cn=Everyone,ou=groups,dc=hm,dc=test\n\n"
           "dn: cn=Everyone,ou=groups,dc=hm,dc=test\nobjectClass: group\ncn: Everyone\nsAMAccountName: "
           "Everyone\n"
           "memberOf: cn=Staff,ou=groups,dc=hm,dc=test\n\n"
           "dn: cn=Alice Example,ou=people,dc=hm,dc=test\nobjectClass: user\ncn: Alice Example\n"
           "sAMAccountName: alice\ndisplayName: Alice Example\ndescription: Test account\n"
           "objectSid:: " +
           sidValue("S-1-5-21-1-2-3-1001") + "\nmemberOf: " + a +
           "\nmemberOf: cn=Staff,ou=groups,dc=hm,dc=test\n\n"
           "dn: cn=Bob,ou=people,dc=hm,dc=test\nobjectClass: user\ncn: Bob\nsAMAccountName: bob\n"
           "objectSid:: " +
           sidValue("S-1-5-21-1-2-3-1002") +
           "\nmemberOf: cn=Staff,ou=groups,dc=hm,dc=test\n\n"
           // A group whose name holds a comma, and users whose names hold filter characters.
           "dn: cn=Admins\\, Domain,ou=groups,dc=hm,dc=test\nobjectClass: group\ncn: Admins, Domain\n\n"
           "dn: cn=Carol Star,ou=people,dc=hm,dc=test\nobjectClass: user\ncn: Carol Star\n"
           "sAMAccountName: car(o)l*\nmemberOf: cn=Admins\\, Domain,ou=groups,dc=hm,dc=test\n"
           "memberOf: cn=Staff,ou=groups,dc=hm,dc=test\nmemberOf: CN=Staff,OU=groups,DC=hm,DC=test\n\n"
           "dn: cn=Carol,ou=people,dc=hm,dc=test\nobjectClass: user\ncn: Carol\nsAMAccountName: carol\n"
           "memberOf: cn=Everyone,ou=groups,dc=hm,dc=test\n\n"
           "dn: ou=computers,dc=hm,dc=test\nobjectClass: organizationalUnit\nou: computers\n\n"
           "dn: cn=WS01,ou=computers,dc=hm,dc=test\nobjectClass: computer\ncn: WS01\n"
           "operatingSystem: Windows 10 Pro\nuserAccountControl: 4096\n\n"
           "dn: cn=SRV01,ou=computers,dc=hm,dc=test\nobjectClass: computer\ncn: SRV01\n"
           "operatingSystem: Windows Server 2019 Standard\nuserAccountControl: 4096\n\n"
           "dn: cn=DC01,ou=computers,dc=hm,dc=test\nobjectClass: computer\ncn: DC01\n"
           "operatingSystem: Samba\nuserAccountControl: 532480\n";
}

int freePort()
{
    // The port in the zeroed address is 0, so the kernel picks a free one, and getsockname reads
    // back which. The socket is closed before returning so that the server can bind the number. A
    // failure gives 0.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(s);
    return port;
}

// A directory server of the test's own on loopback, for the whole suite.
class DirectoryAccountsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QFile::exists(slapdPath) || !QFile::exists(slapaddPath)) {
            // The reason is only recorded here; SetUp turns it into a skip for each test.
            skipReason = "the directory server package is not installed";
            return;
        }
        const QString dir = TestEnv::makeTempDir(QStringLiteral("slapd"));
        const QString conf = dir + "/slapd.conf";
        // The database folder must exist before slapadd runs, as the server's tools do not create
        // it.
        QDir().mkpath(dir + "/db");
        // Order matters in this file: the standard schemas come before the test's own definitions,
        // and the module is loaded before the database that uses it. Reading is open to everyone
        // because the settings below carry no log-on data.
        TestEnv::writeFile(conf, QByteArray("include /etc/ldap/schema/core.schema\n"
                                            "include /etc/ldap/schema/cosine.schema\n"
                                            "include /etc/ldap/schema/inetorgperson.schema\n") +
                                     schema +
                                     "\nmodulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                                     "pidfile " +
                                     dir.toLocal8Bit() +
                                     "/slapd.pid\n"
                                     "database mdb\nmaxsize 10485760\nsuffix \"dc=hm,dc=test\"\n"
                                     "directory " +
                                     dir.toLocal8Bit() +
                                     "/db\n"
                                     "access to * by * read\n");
        TestEnv::writeFile(dir + "/data.ldif", entries());
        QProcess add;
        // slapadd writes straight into the database files, so it has to finish before the server
        // opens them.
        add.start(slapaddPath, {"-f", conf, "-l", dir + "/data.ldif"});
        if (!add.waitForFinished(20000) || add.exitCode() != 0) {
            skipReason = "the directory could not be filled: " + add.readAllStandardError().toStdString();
            return;
        }
        const int port = freePort();
        server = new QProcess;
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // "-d 0" keeps the server in the foreground, where the test can end it.
        server->start(slapdPath,
                      {"-f", conf, "-h", QStringLiteral("ldap://127.0.0.1:%1/").arg(port), "-d", "0"});
        // The settings are kept for the whole suite, and SetUp activates them for each test. Here
        // they are passed directly to the search.
        settings.ServerUri = QStringLiteral("ldap://127.0.0.1:%1").arg(port);
        settings.BaseDN = QStringLiteral("dc=hm,dc=test");
        settings.TimeoutSeconds = 5;
        // The server needs a moment before it accepts connections. The loop reads the base entry
        // every 50 milliseconds, for at most 15 seconds, and stops earlier when the process is
        // reported as not running. A search that succeeds without rows does not count as ready.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline && server->state() != QProcess::NotRunning) {
            QList<TDirectoryRow> rows;
            QString error;
            if (TDirectorySearch::Search(settings, settings.BaseDN, TDirectorySearch::dsBase,
                                         QStringLiteral("(objectClass=*)"), {}, rows, error) &&
                !rows.isEmpty())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Reached only when the wait ended without an answer.
        skipReason = "the directory server did not start";
    }
    static void TearDownTestSuite()
    {
        // The pointer stays null when the suite gave up before the start. Otherwise the server is
        // asked to end, killed if it has not done so within five seconds, and waited for before
        // its object is deleted.
        if (server) {
            server->terminate();
            if (!server->waitForFinished(5000))
                server->kill();
            server->waitForFinished(2000);
            delete server;
            server = nullptr;
        }
    }
    void SetUp() override
    {
        // A skip leaves SetUp at once, so neither the settings nor the caches are touched and the
        // test body does not run.
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        // Earlier tests may have remembered that an account is unknown, so the caches are emptied
        // along with the change of directory.
        TDirectorySearch::SetSettings(settings);
        TSID2Username::GetCache().Clear();
        TUserGroupCache::GetInstance().Clear();
        TUserCache::GetInstance().Clear();
    }
    // Tests of other suites in the same process expect no directory, and this server ends with the
    // suite.
    void TearDown() override { TDirectorySearch::SetSettings(TDirectorySettings()); }

    // The members are static because one server process serves all tests of the suite.
    static inline QProcess* server = nullptr;
    static inline TDirectorySettings settings;
    static inline std::string skipReason;
};

TEST_F(DirectoryAccountsTest, DomainAdministratorsAreFoundThroughAGroupNameThatNeedsEscaping)
{
    // Alice belongs to the group with the parentheses in its name, and the spelling of her name
    // does not depend on case. Bob is only in Staff.
    EXPECT_TRUE(TUser::IsDomainAdmin(QStringLiteral("alice")));
    EXPECT_TRUE(TUser::IsDomainAdmin(QStringLiteral("ALICE")));
    EXPECT_FALSE(TUser::IsDomainAdmin(QStringLiteral("bob")));
    // The asterisk must be taken literally. As a wildcard it would match Alice and make the answer
    // true.
    EXPECT_FALSE(TUser::IsDomainAdmin(QStringLiteral("*")));
}

TEST_F(DirectoryAccountsTest, DomainIdentifiersAndNames)
{
    TSid alice;
    TSid::FromString(QStringLiteral("S-1-5-21-1-2-3-1001"), alice);
    EXPECT_EQ(TSID2Username::GetUserNameFromCache(alice), QStringLiteral("alice"));
    // No entry carries this identifier, so the text itself is shown, as for an unknown local
    // owner.
    TSid deleted;
    TSid::FromString(QStringLiteral("S-1-5-21-1-2-3-4294967295"), deleted);
    EXPECT_EQ(TSID2Username::GetUserNameFromCache(deleted), QStringLiteral("S-1-5-21-1-2-3-4294967295"));

    // Emptying the cache makes the names below go to the directory and not to answers left by the
    // first half.
    TSID2Username::GetCache().Clear();
    TSid sid;
    ASSERT_TRUE(GetSidForUserName(QStringLiteral("HM\\bob"), sid));
    EXPECT_EQ(sid.ToString(), QStringLiteral("S-1-5-21-1-2-3-1002"));
    // As a wildcard this would find Bob, so the lookup has to fail.
    EXPECT_FALSE(GetSidForUserName(QStringLiteral("b*"), sid));
    // The full name comes from displayName and the comment from description. The domain prefix is
    // removed before the search.
    EXPECT_EQ(TUser::GetUserFullName(QStringLiteral("HM\\alice")), QStringLiteral("Alice Example"));
    EXPECT_EQ(TUser::GetUserComment(QStringLiteral("alice")), QStringLiteral("Test account"));
}

TEST_F(DirectoryAccountsTest, NestedGroupsOfAUser)
{
    // Alice is directly in Administrators and Staff, and Staff brings in Everyone. Everyone lists
    // Staff again, which must not cause an endless loop or a second entry. The names are the
    // account names, so "Admins (built-in)" appears as "Administrators".
    const auto groups = TUserGroupCache::GetAllGroups(QStringLiteral("alice"));
    ASSERT_TRUE(groups);
    // A copy is sorted, so the comparison does not depend on the order in which groups were found.
    QStringList sorted = *groups;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"Administrators", "Everyone", "Staff"}));
    // Bob reaches Everyone only through Staff, so this checks that nested groups count for
    // patterns too.
    EXPECT_TRUE(TUser::IsInGroup(QStringLiteral("bob"), QStringLiteral("every*")));
    EXPECT_FALSE(TUser::IsInGroup(QStringLiteral("bob"), QStringLiteral("Admin*")));
}

TEST_F(DirectoryAccountsTest, GroupsOfAnAccountAreTheFirstNamesOfItsGroups)
{
    TNetwork::ClearCaches();
    // Next has to succeed before a name may be read. Taking the base type lets the same helper
    // drain both kinds of enumerator.
    auto names = [](IHierarchicalEnumerator&& e) {
        QStringList list;
        while (e.Next())
            list << e.GetObjectName();
        return list;
    };
    // Only direct groups are listed here, so Everyone is missing although Staff belongs to it. The
    // name is the first part of the group's distinguished name, where the escaped comma belongs to
    // the value and does not end it.
    EXPECT_EQ(names(TUserGroupsEnumerator("car(o)l*", "")), (QStringList{"Admins, Domain", "Staff"}));
    EXPECT_EQ(names(TUserGroupsEnumerator("carol", "")), QStringList{"Everyone"});
    // Taken as a wildcard, this would match carol and return Everyone.
    EXPECT_EQ(names(TUserGroupsEnumerator("car*", "")), QStringList{});
    EXPECT_EQ(names(TADGroupGroupsEnumerator("Staff", "")), QStringList{"Everyone"});
    // Pairs of hex digits after a backslash are UTF-8 bytes, so \C3\A9 becomes "é", and \+ becomes
    // a plain plus sign. The first unescaped comma ends the value, so "OU=a" is dropped.
    EXPECT_EQ(TBaseGroupsEnumerator::FirstRdnValue("CN=R\\C3\\A9sum\\C3\\A9\\+x,OU=a"),
              QString::fromUtf8("Résumé+x"));
    TNetwork::ClearCaches();
}

TEST_F(DirectoryAccountsTest, DomainComputersComeFromTheDirectory)
{
    TNetwork::ClearCaches();
    // The domain name follows from the base "dc=hm,dc=test", whose parts are joined with a dot.
    ASSERT_EQ(TNetwork::GetMachineDomainName(), "hm.test");
    // The path is accepted in different case and with trailing backslashes. A path to another
    // domain gives null, as checked below.
    auto e = TDomainComputerEnumerator::CreateForPath("\\\\HM.test\\\\", {});
    ASSERT_NE(e, nullptr);
    // The image index is not reached through the base pointer, so the concrete type is needed.
    auto* computers = dynamic_cast<TDomainComputerEnumerator*>(e.get());
    // The map makes the comparison independent of the order in which the server returns the
    // computers.
    QMap<QString, int> images;
    while (e->Next())
        images[e->GetFullPath()] = computers->GetImageIndex();
    EXPECT_FALSE(computers->IsFallBackUsed());
    EXPECT_EQ(images, (QMap<QString, int>{
                          {"\\\\DC01", imgServer}, {"\\\\SRV01", imgServer}, {"\\\\WS01", imgComputer}}));
    EXPECT_EQ(TDomainComputerEnumerator::CreateForPath("\\\\other.test", {}), nullptr);
    // The name is accepted with or without the leading backslashes.
    EXPECT_TRUE(TNetwork::IsWindowsServer("\\\\SRV01"));
    EXPECT_TRUE(TNetwork::IsWindowsServer("DC01"));
    EXPECT_FALSE(TNetwork::IsWindowsServer("WS01"));

    // Outside a domain: localhost alone.
    TDirectorySearch::SetSettings(TDirectorySettings());
    // The answers gathered from the domain have to go as well, or the change of settings would not
    // show.
    TNetwork::ClearCaches();
    TDomainComputerEnumerator alone;
    ASSERT_TRUE(alone.Next());
    EXPECT_EQ(alone.GetFullPath(), "\\\\localhost");
    EXPECT_EQ(alone.GetImageIndex(), imgServer);
    EXPECT_FALSE(alone.Next());
    // Keeps the state without a domain from reaching later tests.
    TNetwork::ClearCaches();
}

} // namespace

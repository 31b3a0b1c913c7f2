/*
 * Runs the program's start-up against a registry key of its own and checks what it leaves behind:
 * registered snapshot and path enumerators, carried-out file deletions, a named thread, and
 * directory and PAM settings. Start-up writes to static state that outlives a test, so the fixture
 * saves the account settings before each test and puts them back after Stop. The share test also
 * needs a running SMB test server and skips itself without one. The two helper tests at the end
 * use no fixture; they replace the command line or the application name and restore it themselves.
 */
#include "CoreStartup.h"

#include "ApplicationHelper.h"
#include "CommandLineParser.h"
#include "DirectorySearch.h"
#include "FileHelpers.h"
#include "HierarchicalEnumeratorFactory.h"
#include "PamAuthentication.h"
#include "RegUtils.h"
#include "ShadowCopy.h"
#include "ShareEnumerator.h"
#include "SmbClient.h"
#include "StringUtils.h"
#include "TestEnv.h"
#include "TestSmbd.h"
#include "UncFolderEnumerator.h"
#include "Version.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The tests write their settings below this key and hand it to the start-up, so the key of an
// installed program is not involved. TearDown deletes it, which keeps values of one test out of
// the next.
const QString Key = QStringLiteral("Software\\Kov Software\\HarrowmereStartupTest");

class CoreStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDirectory = TDirectorySearch::Settings();
        savedPamService = TPamAuthentication::Service();
        savedPamFolder = TPamAuthentication::ConfigFolder();
    }
    void TearDown() override
    {
        // This also runs after tests that call ApplyAccountSettings without Start, so Stop has to
        // accept a start-up that did not take place.
        TCoreStartup::Stop();
        TDirectorySearch::SetSettings(savedDirectory);
        TPamAuthentication::SetService(savedPamService, savedPamFolder);
        TRegUtils::DeleteKey(Key);
    }
    TDirectorySettings savedDirectory;
    QString savedPamService, savedPamFolder;
    // Being a member, it is built before SetUp and destroyed after TearDown, so its lifetime spans
    // everything Start and Stop do to the enumerator factory.
    THierarchicalEnumeratorFactory::TRegistrySnapshot factory;
};

} // namespace

TEST_F(CoreStartupTest, WiresTheLibrariesTogether)
{
    // Marked for deletion before Start, because the test expects the file to be gone once start-up
    // has run.
    const QString leftOver = TestEnv::writeFile(TestEnv::makeTempDir("startup") + "/left-over.tmp", "x");
    ASSERT_TRUE(IODeleteFileAtReboot(leftOver));

    // Nothing but the start-up makes the snapshot provider known.
    EXPECT_TRUE(TShadowCopyProviderFactory::RegisteredClassNames().isEmpty());
    TCoreStartup::Start({"prog"}, TCoreStartupOptions{Key});
    EXPECT_TRUE(TCoreStartup::Started());
    EXPECT_TRUE(THierarchicalEnumeratorFactory::RegisteredClassNames().contains("TFileSystemEnumerator"));
    // Snapshots of a path are asked of the btrfs provider: off btrfs its
    // reason names the file system.
    EXPECT_EQ(TShadowCopyProviderFactory::RegisteredClassNames(), QStringList{"TBtrfsShadowCopyProvider"});
    try {
        TShadowCopyProviderFactory::CreateShadowCopyProvider(TestEnv::root());
        ADD_FAILURE() << "a provider for a folder off btrfs";
    } catch (const EShadowCopyException& e) {
        // One of three words is enough: the test pins that the refusal is explained, not its exact
        // wording.
        EXPECT_TRUE(e.Message().contains("file system") || e.Message().contains("btrfs") ||
                    e.Message().contains("Administrator"))
            << e.Message().toStdString();
    }
    // A plain path that no other class takes reaches the file-system enumerator.
    EXPECT_NE(THierarchicalEnumeratorFactory::CreateForPath(TestEnv::root(), {}), nullptr);
    EXPECT_FALSE(QFile::exists(leftOver));
    EXPECT_EQ(QThread::currentThread()->objectName(), "Main Thread");
}

// Every program reaches shares: a share root and a server are listed by the
// network's enumerators (the window checks a share this way before its scan),
// never taken for local folders.
TEST_F(CoreStartupTest, SharesAndServersReachTheNetworksEnumerators)
{
    using F = THierarchicalEnumeratorFactory;
    QString whyNot;
    TestSmbd* smb = TestSmbd::Get(&whyNot);
    // Skipping returns from the test before the port is changed or the marker is written, so there
    // is nothing to undo on this path.
    if (!smb)
        GTEST_SKIP() << whyNot.toStdString();
    TSmbClient::SetPort(quint16(smb->Port()));
    // The client's port is static. A destructor resets it because a failing ASSERT returns from
    // the middle of the test and would skip a plain reset at the end.
    struct TPort {
        ~TPort() { TSmbClient::SetPort(0); }
    } port;
    const QString marker = smb->ShareFolder("public") + "/startup-marker.txt";
    TestEnv::writeFile(marker, "x");
    struct TMarker {
        QString Path;
        ~TMarker() { QFile::remove(Path); }
    } removeMarker{marker};

    TCoreStartup::Start({"prog"}, TCoreStartupOptions{Key});
    const QString server = "//" + smb->Address();
    // With a share name in the path the factory must choose the folder enumerator; the bare server
    // address further down must give the share enumerator instead.
    auto share = F::CreateForPath(server + "/public/", {});
    // The cast gives null both for a missing enumerator and for one of another class. It has to be
    // an ASSERT, since the loop below dereferences the pointer.
    ASSERT_NE(std::dynamic_pointer_cast<TUncFolderEnumerator>(share), nullptr);
    QStringList names;
    while (share->Next())
        names << share->GetObjectName();
    EXPECT_TRUE(names.contains("startup-marker.txt")) << names.join(", ").toStdString();

    auto shares = F::CreateForPath(server, {});
    ASSERT_NE(std::dynamic_pointer_cast<TShareEnumerator>(shares), nullptr);
    names.clear();
    while (shares->Next())
        names << shares->GetObjectName();
    EXPECT_TRUE(names.contains("public")) << names.join(", ").toStdString();
}

TEST_F(CoreStartupTest, AccountSettingsComeFromTheMachineSettings)
{
    TRegUtils::SetKeyString(Key + "\\Directory\\ServerUri", "ldap://dir.example:389");
    TRegUtils::SetKeyString(Key + "\\Directory\\BaseDN", "dc=example,dc=org");
    // Stored scrambled with the start-up's own key constant. The plain text expected below
    // therefore shows that ApplyAccountSettings unscrambles the value.
    TRegUtils::SetKeyString(Key + "\\Directory\\BindPassword",
                            ScrambleText("bind-secret", TCoreStartup::DirectoryPasswordKey));
    TRegUtils::SetKeyValue(Key + "\\Directory\\TimeoutSeconds", 3);
    TRegUtils::SetKeyString(Key + "\\Authentication\\PamService", "harrowmere-test");

    TCoreStartup::ApplyAccountSettings(Key);
    const TDirectorySettings s = TDirectorySearch::Settings();
    EXPECT_EQ(s.ServerUri, "ldap://dir.example:389");
    EXPECT_EQ(s.BaseDN, "dc=example,dc=org");
    EXPECT_EQ(s.BindPassword, "bind-secret");
    EXPECT_EQ(s.TimeoutSeconds, 3);
    // No value was written for this one, so it shows the default that applies when the entry is
    // absent.
    EXPECT_EQ(s.AccountAttribute, "sAMAccountName");
    EXPECT_EQ(TPamAuthentication::Service(), "harrowmere-test");
}

TEST_F(CoreStartupTest, AnUnreadableDirectoryPasswordStaysEmpty)
{
    TRegUtils::SetKeyString(Key + "\\Directory\\ServerUri", "ldap://dir.example");
    // This text was not produced by ScrambleText. It must not end up as the password as it stands,
    // and it must not keep the server address from being applied.
    TRegUtils::SetKeyString(Key + "\\Directory\\BindPassword", "not scrambled");
    TCoreStartup::ApplyAccountSettings(Key);
    EXPECT_EQ(TDirectorySearch::Settings().ServerUri, "ldap://dir.example");
    EXPECT_EQ(TDirectorySearch::Settings().BindPassword, QString());
}

TEST(ApplicationHelper, CommandLineWithoutTheProgram)
{
    const QStringList saved = TCommandLineParser::Parameters();
    struct Case {
        QStringList parameters;
        QString expected;
    };
    // The first parameter is dropped as the program, even when its path contains a space, and
    // nothing after it gives an empty string. Quotes are put only where a space needs them: "b c"
    // gets them, -a does not.
    for (const Case& c :
         {Case{{"/opt/h/Harrowmere"}, ""}, Case{{"/opt/my programs/Harrowmere", "/NOGUI"}, "/NOGUI"},
          Case{{"/opt/h/Harrowmere", "-a", "b c"}, "-a \"b c\""}}) {
        TCommandLineParser::SetParameters(c.parameters);
        EXPECT_EQ(TApplicationHelper::GetCommandLineWithoutProgram(), c.expected);
    }
    TCommandLineParser::SetParameters(saved);
}

TEST(ApplicationHelper, TitlesWithTheVersion)
{
    const QString savedName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName("Harrowmere Enterprise");
    const QString v = TVersion::ProgramVersionText();
    // Of the values used here, 2 adds the version, 3 adds the second word of the application name
    // as well, and 0 leaves just the first word.
    EXPECT_EQ(TApplicationHelper::GetVersionInfoText(2), "V" + v);
    EXPECT_EQ(TApplicationHelper::GetVersionInfoText(3), "Enterprise V" + v);
    EXPECT_EQ(TApplicationHelper::GetTitleWithVersion(3), "Harrowmere Enterprise V" + v);
    EXPECT_EQ(TApplicationHelper::GetTitleWithVersion(2), "Harrowmere V" + v);
    EXPECT_EQ(TApplicationHelper::GetTitleWithVersion(0), "Harrowmere");
    QCoreApplication::setApplicationName(savedName);
}

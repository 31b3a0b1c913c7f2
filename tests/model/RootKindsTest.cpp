/*
 * Checks how database rows become roots of the matching kind, and how each kind then treats paths,
 * credentials, log-on, accessibility and equality. Rows built by a helper go through
 * CreateNewRoot, which appends the root to the fixture's list; the root takes its database gateway
 * from that list, so the SQL it sends can be compared as text. Later states are produced by
 * passing altered rows to Refresh. Log-on calls, the SSH probe and the option source are static
 * hooks, which tests replace with lambdas and which have to be put back afterwards. The report
 * root is the exception: it is built directly and refuses rows.
 */
#include "RootKinds.h"
#include "CustomDataBase.h"
#include "Exceptions.h"
#include "FileSystemEnumerator.h"
#include "FormatSettings.h"
#include "RegUtils.h"
#include "RootList.h"
#include "RootOptions.h"
#include "RootTestFixture.h"
#include "StringUtils.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// A gateway without a connection that records the statements it is given.
class TRecordingDataBase : public TCustomDataBase {
public:
    TDBConnectionPtr GetDBConnection() override { return nullptr; }
    TDBType GetCurrentDB() override { return FIREBIRD; }
    bool ColumnExistsInTable(const QString&, const QString&) override { return false; }
    bool ExecuteQuery(const QString& query, const QVariantList& params, bool, bool, int retryCount) override
    {
        Statements << query;
        // Values must be written into the statement itself; only then does the recorded text tell
        // the whole update.
        EXPECT_TRUE(params.isEmpty());
        Retries = retryCount;
        return true;
    }
    QString GetConnectedDBName() override { return QString(); }
    // One table name at most counts as present, which lets a test decide what the root finds.
    bool TableExists(const QString& table) override { return table == ExistingTable; }
    bool TableExists(const QString& table, const QString&) override { return TableExists(table); }
    void SetRootStatus(int, const QString&) override {}
    void ExecuteFireAndForgetQuery(const QString& query, bool, TSQLQueryTerminateEvent) override
    {
        // Both ways of sending share one list, so their relative order is kept. The terminate
        // event is not called.
        Statements << query;
    }

    QStringList Statements;
    QString ExistingTable;
    // Starts at -1 to tell "ExecuteQuery was never called" from a call with a retry count of 0.
    int Retries = -1;
};

// Builds a row of full width. Columns not assigned here stay invalid variants, which read as null.
// The table prefix follows the id, so id 7 gives "T_7", and each row carries port 2222 whether or
// not its kind uses it.
QVariantList Row(int id, const QString& path, const QVariant& sshServer = QVariant())
{
    QVariantList v(rcColumnCount);
    v[rcROOT_ID] = id;
    v[rcPATH] = path;
    v[rcDATA_TABLE_PREFIX] = QString("T_%1").arg(id);
    v[rcSSH_SERVER_NAME] = sshServer;
    v[rcSSH_SERVER_PORT] = 2222;
    v[rcSSH_USER_NAME] = QVariant();
    v[rcSSH_USER_PWD] = QVariant();
    v[rcFLAGS] = 0;
    return v;
}

class RootKindsTest : public TRootTestFixture {
protected:
    void SetUp() override
    {
        TRootTestFixture::SetUp();
        // Has to come before the first root is made, because roots reach the gateway through their
        // list.
        list.SetDBRootAccess(&db);
    }
    void TearDown() override
    {
        // The fakes capture locals of a test by reference. Left in place, they would be called by
        // a later test after those locals are gone.
        TWinRootData::SetLogOnCalls(TRootLogOnCalls::Defaults());
        TSSHRootData::SetProbe(nullptr);
        TRootTestFixture::TearDown();
    }
    // Each call starts again from the defaults, so a second call replaces the first change and
    // does not add to it. The change is captured by value because the source is asked long after
    // this function has returned.
    void SetOption(const std::function<void(TRootOptionValues&)>& change)
    {
        TRootOptions::SetSource([change] {
            TRootOptionValues v = TRootOptionValues::Defaults();
            v.OptionsExist = true;
            change(v);
            return v;
        });
    }
    // Creates a root from the row and checks its kind. The root stays in the list and the caller
    // only borrows the pointer. The result is null when the kind is wrong; the checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    template <typename T> T* Make(const QVariantList& row)
    {
        TCustomRootData* root = TCustomRootData::CreateNewRoot(&list, TRootsRecord(row));
        EXPECT_NE(root, nullptr);
        T* result = dynamic_cast<T*>(root);
        EXPECT_NE(result, nullptr) << (root ? root->GetClassName().toStdString() : "none");
        return result;
    }

    // Declared before the list, so it is destroyed after it and roots can still reach the gateway
    // while the list goes.
    TRecordingDataBase db;
    TCustomRootDataList list{true};
};

} // namespace

TEST_F(RootKindsTest, CreateNewRootPicksTheKindByRow)
{
    // The scheme needs both slashes, so "ssh:host" stays a local path, while its case does not
    // matter. A server name in the row is enough on its own to make "C:\Data" an SSH root; an
    // empty one counts like null.
    struct {
        QString path;
        QVariant sshServer;
        QString className;
        TScanType type;
    } cases[] = {
        {"/srv/data", QVariant(), "TWinRootData", TScanType::st_Windows},
        {"C:\\Data", "", "TWinRootData", TScanType::st_Windows},
        {"ssh:host", QVariant(), "TWinRootData", TScanType::st_Windows},
        {"SSH://host/var", "", "TSSHRootData", TScanType::st_Linux},
        {"C:\\Data", "unixhost", "TSSHRootData", TScanType::st_Linux},
        {"exchange://mail", QVariant(), "TExchangeRootData", TScanType::st_Exchange},
        {"sql://;Data Source=db1", QVariant(), "TSQLRootData", TScanType::st_Unknown},
    };
    int id = 1;
    for (const auto& c : cases) {
        TCustomRootData* root =
            TCustomRootData::CreateNewRoot(&list, TRootsRecord(Row(id, c.path, c.sshServer)));
        ASSERT_NE(root, nullptr) << c.path.toStdString();
        EXPECT_EQ(root->GetClassName(), c.className) << c.path.toStdString();
        EXPECT_EQ(root->GetScanType(), c.type) << c.path.toStdString();
        EXPECT_EQ(root->RootID(), id);
        EXPECT_EQ(root->FullPath(), c.path);
        EXPECT_EQ(root->Owner(), &list);
        EXPECT_EQ(root->GetDataBase(), &db);
        // New roots go to the end of the list: id 1 is at index 0, id 2 at index 1.
        EXPECT_EQ(list.IndexOf(root), id - 1);
        ++id;
    }
    // A merged row makes a merged root.
    TCustomRootData* merged = TCustomRootData::CreateNewRoot(&list, TRootsRecord(Row(20, "merged://Projects")));
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetClassName(), "TVirtualRootData");
    EXPECT_EQ(merged->GetPlainPath(), "Projects");
    // The loop leaves id at 8 after seven cases, which equals the seven roots plus the merged one.
    EXPECT_EQ(list.Count(), id);
}

TEST_F(RootKindsTest, CredentialsOfLocalAndExchangeRows)
{
    // Scrambled with the key the roots use, this is the form in which the column holds a password.
    const QString stored = ScrambleText("s3cret", RootPasswordKey);
    // Both kinds read the user and password from the columns named for SSH, so one sequence of
    // rows serves for both. The steps build on each other: each Refresh works on what the previous
    // one left.
    for (const QString& path : {QString("/srv"), QString("exchange://mail")}) {
        QVariantList row = Row(1, path);
        row[rcSSH_USER_NAME] = "DOMAIN\\scan";
        row[rcSSH_USER_PWD] = stored;
        TCustomRootData* root = TCustomRootData::CreateNewRoot(&list, TRootsRecord(row));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetUserName(), "DOMAIN\\scan");
        EXPECT_EQ(root->GetPassword(), "s3cret");
        EXPECT_EQ(root->GetStoredPassword().isEmpty(), false);

        // Not read without the configuration; a null user keeps them.
        row[rcSSH_USER_NAME] = "other";
        // The record is a temporary that dies at the end of the statement, so a root must copy
        // what it needs during Refresh.
        root->Refresh(std::make_unique<TRootsRecord>(row).get(), false);
        EXPECT_EQ(root->GetUserName(), "DOMAIN\\scan");
        row[rcSSH_USER_NAME] = QVariant();
        root->Refresh(std::make_unique<TRootsRecord>(row).get(), true);
        EXPECT_EQ(root->GetUserName(), "DOMAIN\\scan");
        EXPECT_EQ(root->GetPassword(), "s3cret");
        // A row without the credential columns keeps them as well.
        root->Refresh(std::make_unique<TRootsRecord>(row.mid(0, 30)).get(), true);
        EXPECT_EQ(root->GetUserName(), "DOMAIN\\scan");
        // An empty user clears both.
        row[rcSSH_USER_NAME] = "";
        root->Refresh(std::make_unique<TRootsRecord>(row).get(), true);
        EXPECT_EQ(root->GetUserName(), "");
        EXPECT_EQ(root->GetPassword(), "");
        // A stored password that cannot be decrypted loads as none.
        row[rcSSH_USER_NAME] = "scan";
        row[rcSSH_USER_PWD] = "00112233445566778899";
        EXPECT_NO_THROW(root->Refresh(std::make_unique<TRootsRecord>(row).get(), true));
        EXPECT_EQ(root->GetUserName(), "scan");
        EXPECT_EQ(root->GetPassword(), "");
    }
    // The stored form goes back to the password.
    TWinRootData root(nullptr, nullptr);
    // A letter outside ASCII, both quote marks and a backslash are the characters that an encoding
    // or quoting step would damage first.
    root.SetPassword(QString::fromUtf8("p\xC3\xA4ss'\"\\"));
    TWinRootData other(nullptr, nullptr);
    // SetStoredPassword takes the scrambled form and GetPassword undoes it. The last check makes
    // sure the round trip is not trivially passing plain text along.
    other.SetStoredPassword(root.GetStoredPassword());
    EXPECT_EQ(other.GetPassword(), root.GetPassword());
    EXPECT_NE(root.GetStoredPassword(), root.GetPassword());
}

TEST_F(RootKindsTest, SSHRoot)
{
    QVariantList row = Row(3, "ssh://unixhost/var/data", "unixhost");
    row[rcSSH_USER_NAME] = "scan";
    row[rcSSH_USER_PWD] = ScrambleText("pw", RootPasswordKey);
    auto* root = Make<TSSHRootData>(row);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->HasSSHLogin());
    EXPECT_EQ(root->GetSSHLogin()->ServerName, "unixhost");
    EXPECT_EQ(root->GetSSHLogin()->Port, 2222);
    EXPECT_EQ(root->GetUserName(), "scan");
    EXPECT_EQ(root->GetPassword(), "pw");
    // The server name appears twice because the text is put together from the login's server, then
    // the path without its scheme, then the kind.
    EXPECT_EQ(root->GetPlainPath(), "unixhost: unixhost/var/data (SSH)");
    EXPECT_EQ(root->GetPathForEnumeratorFactory(), "ssh://unixhost/var/data");
    EXPECT_EQ(root->GetPathDelimiter(), "/");
    EXPECT_TRUE(root->GetCleanCollect());
    EXPECT_FALSE(root->StillExisting());
    EXPECT_EQ(root->GetNameComparer(), Qt::CaseSensitive);
    EXPECT_EQ(root->GetFileSystemName(), "SSH");
    EXPECT_EQ(root->GetVolumeName(), "");
    EXPECT_EQ(root->GetClusterSize(), 512u);
    EXPECT_TRUE(root->PathEquals("ssh://unixhost/var/data/", false));
    EXPECT_FALSE(root->PathEquals("unixhost/var/data", false));
    EXPECT_TRUE(root->PathEquals("unixhost/var/data", true));

    // The login is read even without the configuration.
    row[rcSSH_SERVER_NAME] = "otherhost";
    root->Refresh(std::make_unique<TRootsRecord>(row).get(), false);
    EXPECT_EQ(root->GetSSHLogin()->ServerName, "otherhost");

    // A failing probe makes the root unreachable without asking further.
    QString probedPath;
    int probedTimeOut = 0;
    // The probe stands in for the connection and always reports failure. It receives the path
    // without the scheme, and the login still has the user "scan", since the refresh changed only
    // the server.
    TSSHRootData::SetProbe([&](const TSSHLoginInformation& login, const QString& path, bool, int timeOut) {
        EXPECT_EQ(login.UserName, "scan");
        probedPath = path;
        probedTimeOut = timeOut;
        return false;
    });
    EXPECT_FALSE(root->IsAccessible(0));
    EXPECT_EQ(probedPath, "unixhost/var/data");

    // The probe waits as long as the machine-wide setting says, also in a
    // program without an options object (the scan service).
    const QString timeOutValue = QStringLiteral("Software\\Kov Software\\Harrowmere\\SSHTimeOut");
    const struct {
        bool OptionsExist;
        int Setting; // 0: none written
        int Expected;
    } waits[] = {{false, 0, 60000}, {false, 4321, 4321}, {true, 0, 60000}, {true, 2500, 2500}};
    // The order of the cases matters: the third one writes no value and follows one that wrote
    // 4321, so it gets 60000 only if the earlier value was really deleted.
    for (const auto& c : waits) {
        SCOPED_TRACE(testing::Message() << c.OptionsExist << " " << c.Setting);
        TRootOptions::SetSource([&c] {
            TRootOptionValues values = TRootOptionValues::Defaults();
            values.OptionsExist = c.OptionsExist;
            return values;
        });
        if (c.Setting)
            TRegUtils::SetKeyValue(timeOutValue, c.Setting);
        else
            TRegUtils::DeleteKey(timeOutValue);
        // Reset so that a probe that is not called shows as 0 and not as the previous round's
        // time.
        probedTimeOut = 0;
        EXPECT_FALSE(root->IsAccessible(0));
        EXPECT_EQ(probedTimeOut, c.Expected);
    }
    // The setting is machine-wide and would otherwise change the wait seen by later tests.
    TRegUtils::DeleteKey(timeOutValue);
    // The last source refers into the waits array, which ends with this test, and this fixture's
    // own TearDown does not reset it.
    TRootOptions::SetSource(nullptr);
}

TEST_F(RootKindsTest, ExchangeRoot)
{
    QVariantList row = Row(4, "exchange://localhost");
    row[rcSSH_USER_NAME] = "admin";
    row[rcSSH_USER_PWD] = ScrambleText("pw", RootPasswordKey);
    auto* root = Make<TExchangeRootData>(row);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->EnumeratorFlags().Contains(heoIgnoreItemAttributes));
    EXPECT_EQ(root->GetPlainPath(), "localhost (Exchange Server)");
    // The enumerator gets its credentials inside the path, as fields separated by semicolons.
    EXPECT_EQ(root->GetPathForEnumeratorFactory(), "exchange://localhost;User:admin;Pwd:pw");
    EXPECT_FALSE(root->GetScanWithRedemption());
    root->SetScanWithRedemption(true);
    // With redemption switched on the user stays in the path but the password field is left out.
    EXPECT_TRUE(root->GetPathForEnumeratorFactory().startsWith("exchange://localhost;User:"));
    EXPECT_FALSE(root->GetPathForEnumeratorFactory().contains("Pwd:"));
    EXPECT_EQ(root->GetFileSystemName(), "Exchange");
    EXPECT_EQ(root->GetClusterSize(), 1u);
    EXPECT_EQ(root->GetCustomImageIndex(), 106);
    EXPECT_FALSE(root->StillExisting());

    // The loopback addresses and "localhost" in whatever case stand for the same server, but only
    // when nothing follows the server name: with "/box" appended the path no longer equals the
    // bare server.
    struct {
        QString path;
        bool local;
        bool equal;
    } cases[] = {
        {"exchange://127.0.0.1", false, true},
        {"EXCHANGE://LocalHost", false, true},
        {"exchange://::1", false, true},
        {"exchange://otherhost", false, false},
        {"exchange://127.0.0.1/box", false, false},
        {"localhost", true, true},
        // A bare server name names the local server too.
        {"localhost", false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(root->PathEquals(c.path, c.local), c.equal) << c.path.toStdString();
    auto* mailbox = Make<TExchangeRootData>(Row(5, "exchange://localhost/box"));
    EXPECT_FALSE(mailbox->PathEquals("exchange://127.0.0.1/box", false));
    EXPECT_TRUE(mailbox->PathEquals("exchange://localhost/box/", false));

    EXPECT_EQ(root->PrepareDisplayName("Inbox (4F2A)"), "Inbox (4F2A)");
    SetOption([](TRootOptionValues& v) { v.HideUniqueIdOfExchangeItems = true; });
    // The option cuts the bracketed id together with the blank before it, and a name without an id
    // comes back unchanged. Before the option was set, the full name was shown.
    EXPECT_EQ(root->PrepareDisplayName("Inbox (4F2A)"), "Inbox");
    EXPECT_EQ(root->PrepareDisplayName("Inbox"), "Inbox");
}

TEST_F(RootKindsTest, SQLServerRoot)
{
    // The name shown is the Data Source value, which ends at the next semicolon unless it is
    // quoted: "srv;2" in quotes stays whole and loses its quotes. Without a Data Source the text
    // after the scheme is used as it is, with neither the "sql:" prefix nor the suffix.
    struct {
        QString path;
        QString plain;
        QString local;
    } cases[] = {
        {"sql://;Data Source=db1;Initial Catalog=x", "db1 (SQL Server)", "sql:db1"},
        {"sql://;Data Source=\"srv;2\"", "srv;2 (SQL Server)", "sql:srv;2"},
        {"sql://server1", "server1", "server1"},
    };
    int id = 1;
    for (const auto& c : cases) {
        auto* root = Make<TSQLRootData>(Row(id++, c.path));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetPlainPath(), c.plain) << c.path.toStdString();
        EXPECT_EQ(root->GetLocalPath(), c.local) << c.path.toStdString();
        // This kind belongs to none of the three scan families, so code that branches on them must
        // allow for a root that answers false to each.
        EXPECT_FALSE(root->IsWindowsScan() || root->IsSSHScan() || root->IsExchangeScan());
    }
}

TEST_F(RootKindsTest, LocalRootPathsAndDriveMark)
{
    // The delimiter added at the end follows the style of the path: "C:\Data" gets a backslash,
    // "/srv/data" a slash, and "/" or "C:\" nothing, as they already end in one. The drive mark
    // goes to the top of a file system, of a drive letter or of a network share.
    struct {
        QString path;
        QString local;
        bool drive;
    } cases[] = {
        {"/srv/data", "/srv/data/", false},
        {"/", "/", true},
        {"C:\\", "C:\\", true},
        {"C:\\Data", "C:\\Data\\", false},
        {"\\\\server\\share", "\\\\server\\share\\", true},
    };
    int id = 1;
    for (const auto& c : cases) {
        auto* root = Make<TWinRootData>(Row(id++, c.path));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetLocalPath(), c.local) << c.path.toStdString();
        EXPECT_EQ(root->StateBits().Contains(rsIsDrive), c.drive) << c.path.toStdString();
        // The enumerator gets the path just as the row has it, without the delimiter that the
        // local path gains.
        EXPECT_EQ(root->GetPathForEnumeratorFactory(), "file://" + c.path);
    }
    // The mark is never cleared by a later path.
    QVariantList row = Row(9, "/");
    auto* root = Make<TWinRootData>(row);
    row[rcPATH] = "/srv";
    root->Refresh(std::make_unique<TRootsRecord>(row).get(), true);
    EXPECT_TRUE(root->StateBits().Contains(rsIsDrive));
    EXPECT_TRUE(root->IsLocalFolder());
    // A local file system tells "a" from "A".
    EXPECT_EQ(root->GetNameComparer(), Qt::CaseSensitive);
}

TEST_F(RootKindsTest, LocalRootLogOn)
{
    struct TCall {
        QString user, domain, password;
    };
    // These variables are captured by reference, so changing a flag further down changes what the
    // installed fakes do without installing them again.
    QList<TCall> calls;
    bool logOnWorks = true;
    bool backupWorks = true;
    QList<bool> impersonated;
    int reverted = 0;
    TRootLogOnCalls fake;
    // Each request is recorded before the answer is chosen, so refused log-ons are counted too. A
    // nonzero result means refusal and leaves the token unset; zero comes with a token.
    fake.LogOn = [&](const QString& user, const QString& domain, const QString& password,
                     TUserTokenPtr& token) {
        calls << TCall{user, domain, password};
        if (!logOnWorks)
            return quint32(1326);
        auto t = std::make_shared<TUserToken>();
        t->UserName = user;
        t->Uid = 1234;
        token = t;
        return quint32(0);
    };
    fake.EnableBackupPrivilege = [&] { return backupWorks; };
    // Keeps the backup argument of each call, which later shows that the log-on went on without
    // the privilege.
    fake.Impersonate = [&](const TUserTokenPtr&, bool backup) {
        impersonated << backup;
        return true;
    };
    fake.RevertToSelf = [&] { ++reverted; };
    TWinRootData::SetLogOnCalls(fake);

    TWinRootData root(nullptr, nullptr);
    // No user: nothing is logged on.
    EXPECT_TRUE(root.LogOnUser());
    // Logging off without a preceding log-on must not revert anything, which the zero count below
    // confirms.
    root.LogOffUser();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(reverted, 0);

    // The account is split at the backslash into domain and user. Without a backslash the whole
    // name is the user and the domain is empty.
    struct {
        QString name, user, domain;
    } names[] = {{"DOMAIN\\scanuser", "scanuser", "DOMAIN"}, {"scanuser", "scanuser", ""}};
    for (const auto& n : names) {
        calls.clear();
        root.SetUserName(n.name);
        root.SetPassword("pw");
        EXPECT_TRUE(root.LogOnUser());
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].user, n.user);
        EXPECT_EQ(calls[0].domain, n.domain);
        EXPECT_EQ(calls[0].password, "pw");
        // The number comes from the Uid of the token made by the fake, so the root holds that very
        // token.
        EXPECT_EQ(root.GetLogOnToken(), 1234);
        root.LogOffUser();
    }
    // One revert for each of the two rounds; the log-off at the top, which had no user, added
    // none.
    EXPECT_EQ(reverted, 2);
    // Disconnect gives up the token, after which -1 is reported as the sign that there is none.
    EXPECT_TRUE(root.Disconnect());
    EXPECT_EQ(root.GetLogOnToken(), -1);

    // A refused backup privilege is dropped for this root; the log-on goes on.
    SetOption([](TRootOptionValues& v) { v.EnumeratorFlags = {heoUseBackupPrivilege}; });
    TWinRootData withBackup(nullptr, nullptr);
    withBackup.SetUserName("scanuser");
    backupWorks = false;
    impersonated.clear();
    EXPECT_TRUE(withBackup.LogOnUser());
    // There is exactly one impersonation, without backup: the refusal is noticed before it and not
    // answered with a second attempt.
    EXPECT_EQ(impersonated, QList<bool>{false});
    EXPECT_FALSE(withBackup.EnumeratorFlags().Contains(heoUseBackupPrivilege));

    // A refused log-on makes the root inaccessible, and logs off again.
    logOnWorks = false;
    reverted = 0;
    EXPECT_FALSE(withBackup.LogOnUser());
    EXPECT_FALSE(withBackup.IsAccessible(0));
    // The count covers both calls above, which together revert once.
    EXPECT_EQ(reverted, 1);
}

TEST_F(RootKindsTest, AccessibilityOfALocalRoot)
{
    TFileSystemEnumerator::RegisterWithFactory();
    const QString dir = TestEnv::makeTempDir("rootkinds-access");
    auto* present = Make<TWinRootData>(Row(1, dir));
    EXPECT_TRUE(present->IsAccessible(0));
    EXPECT_TRUE(present->StillExisting());
    auto* missing = Make<TWinRootData>(Row(2, dir + "/gone"));
    EXPECT_FALSE(missing->IsAccessible(0));
    EXPECT_FALSE(missing->StillExisting());
    // When the volume cannot be read, the root falls back to a placeholder name and a cluster of
    // 512 bytes, so size calculations never divide by zero.
    EXPECT_EQ(missing->GetFileSystemName(), "Unknown FS");
    EXPECT_EQ(missing->GetClusterSize(), 512u);
}

TEST_F(RootKindsTest, LocalRootWritesServiceFlags)
{
    auto* root = Make<TWinRootData>(Row(7, "/srv"));
    // Matches the prefix "T_7" that the row helper gives id 7, so the gateway reports this root's
    // file table as present.
    db.ExistingTable = "T_7_FILES";
    root->SetCalcMD5CheckSums(true);
    root->SetCalcMD5CheckSums(true); // unchanged: nothing written
    root->SetCalcDirTreeSim(true);
    root->SetCalcMD5CheckSums(false);
    EXPECT_TRUE(root->GetCalcDirTreeSim());
    EXPECT_FALSE(root->GetCalcMD5CheckSums());
    // A count other than -1 proves that the flags were written through ExecuteQuery and not
    // through the fire-and-forget call, which records no retries.
    EXPECT_EQ(db.Retries, 2);
    // Only updates of ROOTS are compared, so other statements the root may send do not disturb the
    // check.
    const QStringList updates = db.Statements.filter("UPDATE ROOTS");
    // Three updates for four calls. NOTIFICATION collects bits: the first flag gives 4, the second
    // adds 8 to make 12. Switching a flag off writes just its column, with no notification and no
    // refresh request.
    EXPECT_EQ(updates,
              QStringList({"UPDATE ROOTS SET SAVE_MD5_CHECKSUM= 1 , NOTIFICATION=4, REFRESH_ROOTS= 1  "
                           "WHERE ROOT_ID=7",
                           "UPDATE ROOTS SET DIR_TREE_SIM= 1 , NOTIFICATION=12, REFRESH_ROOTS= 1  "
                           "WHERE ROOT_ID=7",
                           "UPDATE ROOTS SET SAVE_MD5_CHECKSUM= 0  WHERE ROOT_ID=7"}));
    // Only the local kind computes them.
    auto* ssh = Make<TSSHRootData>(Row(8, "ssh://h/x"));
    // On other kinds the setter is silently without effect, so callers have to read the value back
    // to know whether it took.
    ssh->SetCalcMD5CheckSums(true);
    EXPECT_FALSE(ssh->GetCalcMD5CheckSums());
}

TEST_F(RootKindsTest, XMLReportRoot)
{
    // The constructor itself enters the root into the list passed as owner, so it is not added or
    // deleted here.
    auto* root = new TXMLRootData(&list, "/tmp/report.xml", false);
    EXPECT_EQ(list.IndexOf(root), 0);
    EXPECT_EQ(root->RootID(), -1);
    EXPECT_TRUE(root->IsXMLImport());
    EXPECT_EQ(root->GetScanType(), TScanType::st_Unknown);
    // A report counts as scanned although it has no folders table, so one answer must not be taken
    // for the other.
    EXPECT_TRUE(root->HasBeenScanned());
    EXPECT_FALSE(root->FoldersTableExists());
    // The row is refused and its id 3 is not taken over: a report has no database identity and
    // stays at -1.
    EXPECT_FALSE(root->Refresh(std::make_unique<TRootsRecord>(Row(3, "/x")).get(), true));
    EXPECT_EQ(root->RootID(), -1);
    EXPECT_FALSE(root->ShowFiles());

    // Prefix, delimiter and image follow the kind found from the report's path and not the style
    // of the path: "/srv/data" counts as a Windows scan and so gets a backslash. An image of -1
    // means there is no special one.
    struct {
        QString path;
        TScanType type;
        QString prefix, delimiter;
        int image;
    } cases[] = {
        {"/srv/data", TScanType::st_Windows, "file:", "\\", -1},
        {"ssh://h/x", TScanType::st_Linux, "ssh:", "/", -1},
        {"exchange://m", TScanType::st_Exchange, "exchange:", "/", 106},
        {"merged://All", TScanType::st_Virtual, "merged:", "\\", 102},
    };
    for (const auto& c : cases) {
        // The same root is given each path in turn, so its answers have to follow the latest path
        // and must not be kept from the first.
        root->SetReportPath(c.path);
        EXPECT_EQ(root->GetScanType(), c.type) << c.path.toStdString();
        EXPECT_EQ(root->GetUrlPrefix(), c.prefix) << c.path.toStdString();
        EXPECT_EQ(root->GetPathDelimiter(), c.delimiter) << c.path.toStdString();
        EXPECT_EQ(root->GetCustomImageIndex(), c.image) << c.path.toStdString();
    }
    root->SetReportPath("sql://;Data Source=x");
    // A kind for which no prefix or delimiter is defined throws instead of returning a default, so
    // callers have to be ready for it.
    EXPECT_THROW(root->GetUrlPrefix(), EUnknownEnumException);
    EXPECT_THROW(root->GetPathDelimiter(), EUnknownEnumException);

    root->SetReportPath("/");
    // The drive mark is worked out for report paths as well, here from the bare root folder.
    EXPECT_TRUE(root->StateBits().Contains(rsIsDrive));
    root->SetReportPath("/srv/data");
    EXPECT_EQ(root->GetRemoveMessage(), "Remove \"/srv/data\" from directory tree?");

    // Equal only to another report in the same tree node.
    TXMLRootData other(nullptr, "/tmp/other.xml", true);
    // Only the addresses of these two integers matter: they serve as distinct tree nodes and are
    // not read.
    int nodeA = 0, nodeB = 0;
    root->SetReportNode(&nodeA);
    other.SetReportNode(&nodeB);
    EXPECT_FALSE(root->Equals(&other));
    other.SetReportNode(&nodeA);
    // Equal although the two report files have different names, because the shared node alone
    // decides between reports.
    EXPECT_TRUE(root->Equals(&other));
    TWinRootData plain(nullptr, nullptr);
    EXPECT_FALSE(root->Equals(&plain));
}

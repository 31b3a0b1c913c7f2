// Scans of Exchange roots ("exchange://127.0.0.1:PORT") through the scan job
// into a database of either engine, against the fake Exchange server of the
// test: mailboxes and folder trees as FOLDERS, items as FILES, and each way
// the server can fail keeps the rows and names the cause.
#include "CustomRootData.h"
#include "EwsClient.h"
#include "ExchangeEnumerators.h"
#include "FakeEwsServer.h"
#include "FileSystemEnumerator.h"
#include "HierarchicalEnumeratorFactory.h"
#include "RemoteRoots.h"
#include "RootKinds.h"
#include "RootScan.h"
#include "ServiceScanDataBase.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TrustedAuthority.h"

#include <gtest/gtest.h>

#include <QDate>

#include <memory>

namespace {

const QString Prefix = "S_1_";

class ExchangeRootScan : public ::testing::TestWithParam<TDBType>, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        if (!server.Error().isEmpty())
            GTEST_SKIP() << server.Error().toStdString();
        TFileSystemEnumerator::RegisterWithFactory();
        InstallRemoteRoots();
        TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), TestEnv::makeTempDir("exchange-scan"), &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        trust = std::make_unique<TTrustedAuthority>(server.CaFile());
        // Small pages, so that every level is read in several; short waits.
        TEwsSession::SetPageSize(2);
        TEwsSession::SetTimeout(10000);
        ASSERT_TRUE(server.Load(Fixture("mailboxes.xml")));
    }
    void TearDown() override
    {
        roots.clear();
        trust.reset();
        TEwsSession::SetPageSize(100);
        TEwsSession::SetTimeout(120000);
        TBaseExchangeMailboxEnumerator::ClearSessions();
    }
    static QString Fixture(const QString& pName) { return TestEnv::sourceDir() + "/tests/service/ews/" + pName; }
    QString Url() const { return QString("exchange://127.0.0.1:%1").arg(server.Port()); }

    // A root of its own table prefix; the first is "S_1_".
    TCustomRootData* MakeRoot(const QString& pUser, const QString& pPassword)
    {
        const QString prefix = QString("S_%1").arg(roots.size() + 1);
        auto writer =
            std::make_unique<TServiceScanDataBase>(cs, 30, prefix + "_", QString(), true, false, false, true);
        writer->CreateRootsTable();
        RunSql("INSERT INTO ROOTS (PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, HISTORY_PERIOD, ERROR) "
               "VALUES (?, ?, '', 0, 30, '')",
               {Url(), prefix});
        const int id = Value("SELECT max(ROOT_ID) FROM ROOTS").toInt();
        auto root = TRootScan::LoadRoot(Check(), id);
        EXPECT_TRUE(dynamic_cast<TExchangeRootData*>(root.get()));
        if (!root)
            return nullptr;
        TServiceScanDataBase::GiveTo(*root, std::move(writer));
        root->SetUserName(pUser);
        root->SetPassword(pPassword);
        roots.push_back(std::move(root));
        return roots.back().get();
    }
    static bool Scan(TCustomRootData* pRoot) { return pRoot->IsAccessible(0) && !TRootScan::Run(*pRoot).Failed; }
    QVariant RootValue(TCustomRootData* pRoot, const QString& pColumn)
    {
        return Value("SELECT " + pColumn + " FROM ROOTS WHERE ROOT_ID = ?", {pRoot->RootID()});
    }
    QStringList Live(const QString& pTable, const QString& pPrefix = Prefix)
    {
        QStringList names;
        auto rows = Check()->Query("SELECT CURRENT_NAME FROM " + pPrefix + pTable +
                                   " WHERE DELETION_TIME is null AND PARENT_ID is not null");
        for (; !rows->Eof(); rows->MoveNext())
            names << rows->Field(0).toString();
        names.sort();
        return names;
    }
    QStringList Deleted(const QString& pTable)
    {
        QStringList names;
        auto rows = Check()->Query("SELECT CURRENT_NAME FROM " + Prefix + pTable + " WHERE DELETION_TIME is not null");
        for (; !rows->Eof(); rows->MoveNext())
            names << rows->Field(0).toString();
        names.sort();
        return names;
    }
    QVariant File(const QString& pName, const QString& pColumn)
    {
        return Value("SELECT " + pColumn + " FROM " + Prefix + "FILES WHERE CURRENT_NAME = ? AND DELETION_TIME is null",
                     {pName});
    }
    QVariant Folder(const QString& pName, const QString& pColumn)
    {
        return Value("SELECT " + pColumn + " FROM " + Prefix + "FOLDERS WHERE CURRENT_NAME = ?", {pName});
    }
    // The rows of the first scan of the fixture.
    const QStringList Folders{"Inbox",          "Inbox",           "Projects\u22152024", "Sent Items",
                              "Unread Mail",    "alice@corp.test", "bob@corp.test",      "vault@corp.test"};
    const QStringList Files{"Hi (BBMk1)",
                            "Lunch (AAMk3)",
                            "Plan (AAMk4)",
                            "Quarterly report (AAMk1\u2215x=)",
                            "Quarterly report (AAMk2)",
                            "Re: Lunch (AAMk5)"};

    TFakeEwsServer server;
    std::unique_ptr<TTrustedAuthority> trust;
    std::vector<std::unique_ptr<TCustomRootData>> roots;
};

double Days(int y, int m, int d, double hours)
{
    return QDate(1899, 12, 30).daysTo(QDate(y, m, d)) + hours / 24.0;
}

TEST_P(ExchangeRootScan, MailboxesFoldersAndItemsAreStoredAndAnUpdateScanSeesTheChange)
{
    // The address book answers two names at a time: the list is asked for
    // again by longer prefixes until every answer is complete.
    server.CutNamesAt(2);
    TCustomRootData* root = MakeRoot("alice", "alice-pw-1");
    ASSERT_TRUE(root);
    ASSERT_TRUE(Scan(root)) << root->ErrorText().toStdString();
    EXPECT_TRUE(server.NamesAsked().contains("SMTP:a")) << server.NamesAsked().join(' ').toStdString();
    // Lists and contacts are no mailboxes; "/" in a name is no delimiter.
    EXPECT_EQ(Live("FOLDERS"), Folders);
    EXPECT_EQ(Live("FILES"), Files);
    EXPECT_EQ(File("Lunch (AAMk3)", "C_REAL_SIZE").toLongLong(), 8192);
    EXPECT_EQ(File("Quarterly report (AAMk1\u2215x=)", "C_REAL_SIZE").toLongLong(), 5000);
    EXPECT_NEAR(File("Quarterly report (AAMk1\u2215x=)", "C_LASTWRITE_TIME").toDouble(), Days(2024, 3, 2, 11.5),
                1e-6);
    EXPECT_EQ(File("Hi (BBMk1)", "C_OWNER").toString(), "Bob Baker");
    // A folder's hidden tag is its hidden attribute.
    EXPECT_EQ(Folder("Sent Items", "C_ATTRIBUTES").toInt() & 0x2, 0x2);
    EXPECT_EQ(Folder("Inbox", "C_ATTRIBUTES").toInt() & 0x2, 0);
    // A search folder is a link, and its items are not listed twice.
    EXPECT_TRUE(Folder("Unread Mail", "C_ATTRIBUTES").toInt() & 0x400);
    // The mailbox without rights fails alone.
    EXPECT_EQ(Folder("vault@corp.test", "ERROR_CODE").toInt(), 5);
    EXPECT_EQ(Folder("alice@corp.test", "ERROR_CODE").toInt(), 0);

    ASSERT_TRUE(server.Load(Fixture("mailboxes-changed.xml")));
    ASSERT_TRUE(Scan(root)) << root->ErrorText().toStdString();
    QStringList files = Files;
    files.removeAll("Plan (AAMk4)");
    files.removeAll("Re: Lunch (AAMk5)");
    files << "New order (AAMk6)" << "Re: Lunch (moved) (AAMk5)";
    files.sort();
    EXPECT_EQ(Live("FILES"), files);
    EXPECT_EQ(Deleted("FILES"), (QStringList{"Plan (AAMk4)", "Re: Lunch (AAMk5)"}));
    EXPECT_EQ(File("Lunch (AAMk3)", "C_REAL_SIZE").toLongLong(), 9000);
}

TEST_P(ExchangeRootScan, TwoRootsWithTwoAccountsEachSeeTheirOwnMailboxes)
{
    TCustomRootData* alice = MakeRoot("alice", "alice-pw-1");
    TCustomRootData* dave = MakeRoot("dave", "dave-pw-2");
    ASSERT_TRUE(alice && dave);
    // Checked one after the other on this thread, then scanned.
    ASSERT_TRUE(alice->IsAccessible(0) && dave->IsAccessible(0));
    ASSERT_TRUE(Scan(alice)) << alice->ErrorText().toStdString();
    ASSERT_TRUE(Scan(dave)) << dave->ErrorText().toStdString();
    EXPECT_EQ(Live("FOLDERS", "S_2_"), (QStringList{"Inbox", "dave@corp.test"}));
    EXPECT_EQ(Live("FILES", "S_2_"), (QStringList{"Dave's note (DDMk1)"}));
    EXPECT_EQ(Live("FOLDERS"), Folders);
}

// One way to fail, and what the root's ERROR must then say.
struct TFailure {
    const char* Name;
    std::function<void(TFakeEwsServer&, TCustomRootData&)> Cue;
    quint32 Code;
    const char* Text;
    // No credentials may have reached the server.
    bool NoCredentials;
};

TEST_P(ExchangeRootScan, EachFailureKeepsTheRowsAndNamesTheCause)
{
    const QList<TFailure> failures{
        {"wrong password", [](TFakeEwsServer&, TCustomRootData& r) { r.SetPassword("guessed-wrong"); }, 1326,
         "The user name or password is incorrect.", false},
        {"drop while paging", [](TFakeEwsServer& s, TCustomRootData&) { s.DropItemPagesFrom(2); }, 64, "broke off",
         false},
        {"stall", [](TFakeEwsServer& s, TCustomRootData&) { TEwsSession::SetTimeout(1000); s.Stall(1500); }, 1460, "did not answer in time", false},
        {"untrusted certificate", [](TFakeEwsServer& s, TCustomRootData&) { s.SetCertificate(TFakeEwsServer::ctUntrusted); },
         12045, "is not trusted or does not name \"127.0.0.1", true},
        {"misnamed certificate", [](TFakeEwsServer& s, TCustomRootData&) { s.SetCertificate(TFakeEwsServer::ctMisnamed); },
         12038, "is not trusted or does not name \"127.0.0.1", true},
        {"MAPI route", [](TFakeEwsServer&, TCustomRootData& r) { static_cast<TExchangeRootData&>(r).SetScanWithRedemption(true); },
         1157, "not available on this platform", true},
    };
    TCustomRootData* root = MakeRoot("alice", "alice-pw-1");
    ASSERT_TRUE(root);
    ASSERT_TRUE(Scan(root)) << root->ErrorText().toStdString();
    for (const TFailure& f : failures) {
        SCOPED_TRACE(f.Name);
        f.Cue(server, *root);
        const int seen = server.CredentialsSeen();
        EXPECT_FALSE(Scan(root));
        const QString error = RootValue(root, "ERROR").toString();
        EXPECT_TRUE(error.contains(f.Text)) << error.toStdString();
        EXPECT_EQ(RootValue(root, "ERROR_CODE").toUInt(), f.Code) << error.toStdString();
        EXPECT_FALSE(error.contains("alice-pw-1") || error.contains("guessed-wrong")) << error.toStdString();
        if (f.NoCredentials) {
            EXPECT_EQ(server.CredentialsSeen(), seen);
        }
        // Nothing the scan could not read is taken for deleted.
        EXPECT_EQ(Live("FOLDERS"), Folders);
        EXPECT_EQ(Live("FILES"), Files);
        EXPECT_TRUE(Deleted("FILES").isEmpty()) << Deleted("FILES").join(", ").toStdString();
        // Back to a server that answers.
        server.Stall(0);
        TEwsSession::SetTimeout(10000);
        server.DropItemPagesFrom(-1);
        server.SetCertificate(TFakeEwsServer::ctGood);
        static_cast<TExchangeRootData*>(root)->SetScanWithRedemption(false);
        root->SetPassword("alice-pw-1");
    }
    // A mailbox that was read before and is refused now fails alone and
    // keeps its folders and items.
    server.Deny("bob@corp.test");
    ASSERT_TRUE(Scan(root)) << root->ErrorText().toStdString();
    EXPECT_EQ(Folder("bob@corp.test", "ERROR_CODE").toInt(), 5);
    EXPECT_EQ(Live("FOLDERS"), Folders);
    EXPECT_EQ(Live("FILES"), Files);
}

INSTANTIATE_TEST_SUITE_P(Engines, ExchangeRootScan, ::testing::Values(FIREBIRD, MY_SQL), [](const auto& info) {
    return std::string(info.param == FIREBIRD ? "Firebird" : "MariaDB");
});

} // namespace

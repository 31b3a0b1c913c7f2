/*
 * Tests the scan root list against a real ROOTS table on Firebird and, where a server can be had,
 * MariaDB, and tests its bulk properties on roots built by hand. A TScanDB opens the connection,
 * creates the table and owns the gateway; rows go in through Insert, a TRootList reads them while
 * it is constructed, and later edits to the table reach it through Refresh. The lists get a raw
 * pointer to the gateway, so the TScanDB has to outlive them. The user test and the option source
 * are static hooks, set before the roots that depend on them are made.
 */
#include "RootList.h"
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBSchema.h"
#include "FirebirdEmbedded.h"
#include "FormatSettings.h"
#include "RootKinds.h"
#include "RootOptions.h"
#include "RootTestFixture.h"
#include "ScheduleTrigger.h"
#include "TestEnv.h"
#include "TestMariaDB.h"

#include <QCoreApplication>
#include <QThread>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// The roots' own gateway: statements go to the one connection.
class TListDataBase : public TCustomDataBase {
public:
    TListDataBase(TDBType kind, TDBConnectionPtr connection) : FKind(kind), FConnection(std::move(connection))
    {
    }
    TDBConnectionPtr GetDBConnection() override { return FConnection; }
    TDBType GetCurrentDB() override { return FKind; }
    bool ColumnExistsInTable(const QString&, const QString&) override { return false; }
    // The record set of the previous statement is closed before the member is replaced. The result
    // is true whenever Execute returns, so a failing statement shows only as an exception from the
    // connection.
    bool ExecuteQuery(const QString& query, const QVariantList& params, bool hasResult, bool, int) override
    {
        CloseRecordSet();
        fRecordSet = FConnection->Execute(query, params, hasResult, &fRecordsAffected);
        return true;
    }
    QString GetConnectedDBName() override { return QString(); }
    bool TableExists(const QString&) override { return false; }
    bool TableExists(const QString&, const QString&) override { return false; }
    void SetRootStatus(int, const QString&) override {}
    // The text is only collected in Queued: nothing reaches the connection and the terminate event
    // is not called.
    void ExecuteFireAndForgetQuery(const QString& query, bool, TSQLQueryTerminateEvent) override
    {
        Queued << query;
    }
    QStringList Queued;

private:
    TDBType FKind;
    // The same connection TScanDB uses for its own inserts and updates, so what a test changes
    // there is what the roots' statements see.
    TDBConnectionPtr FConnection;
};

struct TRowSpec {
    int id;
    QString path;
    // A field left out stays a null QVariant and is stored as NULL, while "" is stored as an empty
    // string. The hidden-rows test uses both for the readers.
    QVariant sshServer = QVariant();
    QVariant database = QVariant();
    QVariant readers = QVariant();
};

QVariantList MakeRow(const TRowSpec& spec)
{
    // Sized to the full column count, so columns not set below are null and the row still lines up
    // with the complete column list used by Insert.
    QVariantList v(rcColumnCount);
    v[rcROOT_ID] = spec.id;
    v[rcPATH] = spec.path;
    // The prefix follows the id, so root 3 gets T_3 and no two ids share one.
    v[rcDATA_TABLE_PREFIX] = QString("T_%1").arg(spec.id);
    v[rcSSH_SERVER_NAME] = spec.sshServer;
    v[rcSSH_SERVER_PORT] = 22;
    v[rcDATA_BASE] = spec.database;
    v[rcROLE_READ_DATA] = spec.readers;
    v[rcERROR] = "";
    v[rcFLAGS] = 0;
    v[rcSCANHOUR] = 1.0;
    return v;
}

// A scan database with a ROOTS table of its own.
struct TScanDB {
    TDBType dialect;
    TDBConnectionPtr connection;
    std::unique_ptr<TListDataBase> gateway;

    // The connection comes first, then the table, then the gateway that is handed the connection.
    // Only MariaDB needs the database name for the creation script; for Firebird it stays empty.
    TScanDB(TDBType kind, const QString& connectionString) : dialect(kind)
    {
        connection = OpenDatabaseConnection(connectionString);
        const QString dbName = kind == MY_SQL ? GetConnectionStringDatabase(connectionString) : QString();
        connection->ExecuteScript(LoadTableCreationScript(
            TDBScriptType::ct_table, tt_roots, TestEnv::sourceDir() + "/db/scripts", dbName, "", kind));
        gateway = std::make_unique<TListDataBase>(kind, connection);
    }
    // Writes one placeholder for each value of the row, so the count always matches. This depends
    // on TRootsRecord::ColumnList() naming the columns in the order of the rc constants that index
    // the row.
    void Insert(const TRowSpec& spec)
    {
        const QVariantList row = MakeRow(spec);
        QStringList marks;
        for (int i = 0; i < row.size(); ++i)
            marks << "?";
        connection->Execute(
            "INSERT INTO ROOTS (" + TRootsRecord::ColumnList() + ") VALUES (" + marks.join(',') + ")", row);
    }
    void Delete(int id) { connection->Execute("DELETE FROM ROOTS WHERE ROOT_ID=?", {id}); }
    // Changes the table behind the list's back; a list shows the new text only after its next
    // Refresh.
    void SetError(int id, const QString& text)
    {
        connection->Execute("UPDATE ROOTS SET ERROR=? WHERE ROOT_ID=?", {text, id});
    }
};

QStringList Paths(const TCustomRootDataList& list)
{
    QStringList paths;
    for (TCustomRootData* root : list)
        paths << root->FullPath();
    return paths;
}

// Loading, lookups and refreshes over a real ROOTS table.
void ExerciseList(TScanDB& db)
{
    // The rows go in neither by id nor by path, so the order expected below can only come from the
    // list's sorting. As plain text data10 would come before data9; natural order compares 9 with
    // 10 as numbers.
    db.Insert({3, "/srv/data10"});
    db.Insert({1, "/srv/data9"});
    db.Insert({2, "ssh://unixhost/var", "unixhost"});
    db.Insert({4, "exchange://mail"});
    db.Insert({5, "sql://;Data Source=dbsrv"});

    // A null include list means that no row is filtered out by its database.
    TRootList list(db.connection, nullptr, db.gateway.get());
    ASSERT_TRUE(list.IsConnected());
    ASSERT_EQ(list.Count(), 5);
    // Sorted by local path in natural order.
    EXPECT_EQ(Paths(list), QStringList({"/srv/data9", "/srv/data10", "exchange://mail",
                                        "sql://;Data Source=dbsrv", "ssh://unixhost/var"}));
    EXPECT_EQ(list.GetRootByID(2)->GetClassName(), "TSSHRootData");
    EXPECT_EQ(list.GetRootByID(4)->GetClassName(), "TExchangeRootData");
    EXPECT_EQ(list.GetRootByID(5)->GetClassName(), "TSQLRootData");
    EXPECT_EQ(list.GetRootByID(3)->GetDataBase(), db.gateway.get());
    EXPECT_EQ(list.GetRootByID(6), nullptr);
    EXPECT_TRUE(list.RootExists(1));
    EXPECT_FALSE(list.RootExists(99));
    // The name is asked for in capitals although the row holds dbsrv, so the lookup has to ignore
    // case.
    EXPECT_EQ(list.GetRootByDisplayName("DBSRV (sql server)"), list.GetRootByID(5));
    EXPECT_EQ(list.GetRootByDisplayName("nothing"), nullptr);
    TCustomRootData* found = nullptr;
    // The result 1 stands for a match among the visible roots; a match among the excluded ones
    // gives -1. The trailing slash must not prevent the match.
    EXPECT_EQ(list.PathIsRoot("/srv/data10/", found, false, false), 1);
    EXPECT_EQ(found, list.GetRootByID(3));
    EXPECT_TRUE(list.RootExists("ssh://unixhost/var"));
    EXPECT_FALSE(list.RootExists("/srv"));
    // The ids come in the order of the sorted list, not by number: data9 is 1, data10 is 3, then
    // exchange 4, sql 5 and ssh 2.
    EXPECT_EQ(*list.GetRootIDs(), QList<int>({1, 3, 4, 5, 2}));

    // Nothing changed: no change reported, the same objects.
    TCustomRootData* kept = list.GetRootByID(1);
    EXPECT_FALSE(list.Refresh(true));
    EXPECT_EQ(list.GetRootByID(1), kept);

    // A changed row, a new row and a removed row.
    db.SetError(1, "Error: disk gone");
    EXPECT_TRUE(list.Refresh(false));
    // The pointer was taken before the refresh, so this also shows that a changed row is written
    // into the existing object. Whoever holds a root across a refresh depends on that.
    EXPECT_EQ(kept->ErrorText(), "Error: disk gone");
    EXPECT_EQ(list.GetRootByID(1), kept);

    // The constructor enters the root into the list it is given: there is no Add here, yet IndexOf
    // finds it below.
    auto* xml = new TXMLRootData(&list, "/tmp/report.xml", true);
    QList<int> beforeDelete;
    // The handler notes the id and then throws. Refresh has to catch this and still finish the
    // removal, otherwise root 3 would remain and root 7 might not be loaded.
    list.SetBeforeDeleteRoot([&](TCustomRootData* root) {
        beforeDelete << root->RootID();
        throw EKovException("swallowed");
    });
    db.Insert({7, "/srv/alpha"});
    db.Delete(3);
    EXPECT_TRUE(list.Refresh(false));
    EXPECT_EQ(beforeDelete, QList<int>({3}));
    EXPECT_EQ(list.GetRootByID(3), nullptr);
    ASSERT_NE(list.GetRootByID(7), nullptr);
    EXPECT_EQ(list.GetRootByID(7)->GetClassName(), "TWinRootData");
    // The report stays; it is never read from ROOTS.
    EXPECT_GE(list.IndexOf(xml), 0);
    // Five roots from the first load, plus row 7, minus row 3, plus the report make 6.
    EXPECT_EQ(list.Count(), 6);

    // A list that cannot read ROOTS keeps its roots and reports the failure once.
    int reports = 0;
    // The writer is global and captures a local counter by reference, so it is taken out again
    // before this function returns.
    SetDatabaseErrorLogWriter([&](const QString&, int) { ++reports; });
    db.connection->Execute("DROP TABLE ROOTS");
    EXPECT_FALSE(list.Refresh(true));
    // The second failure in a row returns false as well but must not be logged again, which keeps
    // the counter at 1.
    EXPECT_FALSE(list.Refresh(true));
    SetDatabaseErrorLogWriter(nullptr);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(list.LastErrorMessage().isEmpty());
    EXPECT_EQ(list.Count(), 6);

    // Another connection: the list starts again from its rows.
    list.ReConnect(nullptr);
    EXPECT_FALSE(list.IsConnected());
    // Even the report, which survived the refreshes, is gone: the count falls from 6 to 0.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Refresh(true));
}

class RootListTest : public TRootTestFixture {
protected:
    // The hook may hold a lambda that refers to locals of the finished test body, so it is cleared
    // before the next test can call it.
    void TearDown() override
    {
        TRootList::SetUserIncludedTest(nullptr);
        TRootTestFixture::TearDown();
    }
    // Each call makes a new database file in a temporary directory. The file has to exist before
    // TScanDB connects to it and runs the creation script.
    std::unique_ptr<TScanDB> Firebird(const QString& name)
    {
        const QString file = TestEnv::makeTempDir(name) + "/roots.fdb";
        CreateFirebirdDatabase(file);
        return std::make_unique<TScanDB>(FIREBIRD, FirebirdFileConnectionString(file));
    }
};

// Roots made by hand for the bulk properties.
class TLooseRoot : public TWinRootData {
public:
    // There is neither a list nor a database behind this root, so its values come from the record
    // passed to AfterConstruction. The record is a local and is gone once the constructor ends.
    explicit TLooseRoot(const QVariantList& row) : TWinRootData(nullptr, nullptr)
    {
        const TRootsRecord record(row);
        AfterConstruction(&record);
    }
};

} // namespace

TEST_F(RootListTest, RowsOnFirebird)
{
    auto db = Firebird("rootlist-fb");
    ExerciseList(*db);
}

TEST_F(RootListTest, RowsOnMariaDB)
{
    QString why;
    TestMariaDB* server = TestMariaDB::Get(&why);
    // Without a server the test is skipped with the reason Get supplied, instead of failing.
    if (!server)
        GTEST_SKIP() << why.toStdString();
    TScanDB db(MY_SQL, server->CreateDatabase());
    ExerciseList(db);
}

TEST_F(RootListTest, HiddenRowsBecomeExcludedRoots)
{
    auto db = Firebird("rootlist-hidden");
    // With "archive" as the only included database, rows 1 and 2 stay because case is ignored, 3
    // and 4 go because neither "other" nor "" matches, 5 goes because bob is not among its
    // readers, and 6 stays because an empty reader list restricts nobody.
    db->Insert({1, "/srv/a", QVariant(), "archive"});
    db->Insert({2, "/srv/b", QVariant(), "ARCHIVE"});
    db->Insert({3, "/srv/c", QVariant(), "other"});
    db->Insert({4, "/srv/d", QVariant(), ""});
    db->Insert({5, "/srv/e", QVariant(), "archive", "alice;staff"});
    db->Insert({6, "/srv/f", QVariant(), "archive", ""});

    QStringList asked;
    // Replaces the real membership check and records each list it is asked about, so the test can
    // also see when the check is not made.
    TRootList::SetUserIncludedTest([&](const QString& user, const QString& users) {
        asked << users;
        return user == "bob" && users.contains("bob");
    });
    TRootOptions::SetSource([] {
        TRootOptionValues v = TRootOptionValues::Defaults();
        v.OLEAuthentificatedUser = "bob";
        return v;
    });

    const QStringList include = {"archive"};
    TRootList list(db->connection, &include, db->gateway.get());
    EXPECT_EQ(Paths(list), QStringList({"/srv/a", "/srv/b", "/srv/f"}));
    EXPECT_EQ(Paths(list.ExcludedRoots()), QStringList({"/srv/c", "/srv/d", "/srv/e"}));
    // Only row 5 names readers, so only it leads to a question; null and empty lists are passed
    // without one. This is checked before the further lists below are built, since they can ask
    // again.
    EXPECT_EQ(asked, QStringList({"alice;staff"}));
    // Excluded roots are still found by path and by name.
    EXPECT_TRUE(list.RootExists("/srv/c"));
    TCustomRootData* root = nullptr;
    // The value -1 tells a match among the excluded roots from the 1 of a visible root.
    EXPECT_EQ(list.PathIsRoot("/srv/c", root, false, false), -1);
    // The excluded roots are sorted too, as c, d, e, so index 1 is /srv/d. The name matches
    // despite its capitals and the slash at the end.
    EXPECT_EQ(list.GetRootByDisplayName("/SRV/d/"), list.ExcludedRoots()[1]);

    // An empty include list hides every row; none at all hides none.
    const QStringList none;
    TRootList hidden(db->connection, &none, db->gateway.get());
    EXPECT_EQ(hidden.Count(), 0);
    EXPECT_EQ(hidden.ExcludedRoots().Count(), 6);
    TRootList all(db->connection, nullptr, db->gateway.get());
    EXPECT_EQ(all.Count(), 5); // only the read rights hide one
}

TEST_F(RootListTest, UserIncludedByNameOrPattern)
{
    // Names are separated by semicolon or comma and compared without case. A domain on either side
    // may be missing on the other, and * is a wildcard. Otherwise the whole name has to match, so
    // alicex does not include alice.
    struct {
        QString user, list;
        bool included;
    } cases[] = {
        {"alice", "alice", true},         {"alice", "bob;ALICE", true},
        {"alice", "DOMAIN\\alice", true}, {"DOMAIN\\alice", "alice, bob", true},
        {"alice", "al*", true},           {"alice", "bob;carol", false},
        {"alice", "alicex", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRootList::IsUserIncluded(c.user, c.list), c.included)
            << c.user.toStdString() << " in " << c.list.toStdString();
}

TEST_F(RootListTest, IntervalRefresh)
{
    auto db = Firebird("rootlist-interval");
    db->Insert({1, "/srv/a"});
    TRootList list(db->connection, nullptr, db->gateway.get());
    ASSERT_EQ(list.Count(), 1);
    // The table changes before the interval refresh starts, so its refresh has both a root to add
    // and a root to remove.
    db->Insert({2, "/srv/b"});
    db->Delete(1);
    // Roots are made and freed only on the main thread, where the window's
    // tree and lists use them.
    QList<bool> deletedOnMain;
    list.SetBeforeDeleteRoot(
        [&](TCustomRootData*) { deletedOnMain << (QThread::currentThread() == qApp->thread()); });

    int events = 0;
    bool sawChange = false;
    list.ActivateIntervalRefresh(10, [&](bool changed, bool connected) {
        ++events;
        // Refreshes after the first change report false, so the flag accumulates instead of taking
        // the latest value.
        sawChange = sawChange || changed;
        EXPECT_TRUE(connected);
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
    });
    list.ActivateIntervalRefresh(10, nullptr); // already active: nothing happens
    // Ends the wait after 30 seconds, so a refresh that never reports makes the test fail rather
    // than hang.
    QDeadlineTimer guard(30000);
    // The callbacks run on the main thread, which is busy in this loop, so they can arrive only
    // while events are processed here.
    while (!sawChange && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Stopped before the checks, so that no further refresh changes the list or the counters while
    // they are read.
    list.DeActivateIntervalRefresh();
    EXPECT_TRUE(sawChange);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0)->RootID(), 2);
    // Exactly one entry: root 1 was removed once, and on the main thread.
    EXPECT_EQ(deletedOnMain, QList<bool>({true}));
    EXPECT_FALSE(list.IntervalRefreshActive());
    // Nothing of the stopped thread arrives later.
    const int seen = events;
    // A callback still waiting in the event queue would be delivered here and raise the counter.
    QCoreApplication::processEvents();
    EXPECT_EQ(events, seen);
}

TEST_F(RootListTest, PathMembership)
{
    auto db = Firebird("rootlist-paths");
    db->Insert({1, "C:\\Data"});
    db->Insert({2, "/srv/data"});
    TRootList list(db->connection, nullptr, db->gateway.get());
    // The prefix is compared without case, so c:\data\sub belongs to C:\Data. The path /srv is
    // shorter than the root /srv/data and lies outside it, so no root is set and the id reads as
    // -1.
    struct {
        QString path;
        TPathScannedType type;
        int rootID;
    } cases[] = {
        {"C:\\Database", ps_Included, 1}, // a plain prefix test
        {"c:\\data\\sub", ps_Included, 1}, {"C:\\Data", ps_IsRoot, 1},
        {"/srv/data/x", ps_Included, 2},   {"/srv", ps_NotScanned, -1},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a root found by the previous case cannot pass for a result of
        // this one.
        TCustomRootData* root = nullptr;
        EXPECT_EQ(list.PathIsScanned(c.path, root, false, false, nullptr), c.type) << c.path.toStdString();
        EXPECT_EQ(root ? root->RootID() : -1, c.rootID) << c.path.toStdString();
    }
    // The default root is tried first.
    TCustomRootData* root = nullptr;
    TLooseRoot other(MakeRow({9, "/srv"}));
    // The path lies under root 2 as well as under the default root /srv. The default wins although
    // it is not in the list and its path is the shorter match.
    EXPECT_EQ(list.PathIsScanned("/srv/data/x", root, false, false, &other), ps_Included);
    EXPECT_EQ(root, &other);
    EXPECT_EQ(TRootList::GetScanTypeByPath("merged://Projects"), TScanType::st_Virtual);
    EXPECT_EQ(TRootList::ToLocal("C:"), "C:\\");
}

TEST_F(RootListTest, EmptyListReadsTheDefaults)
{
    TCustomRootDataList list(false);
    // With no roots to agree on a value, the getters return markers: -2, grayed, "INVALID", -1 or
    // null. Callers have to tell these from real settings.
    EXPECT_EQ(list.GetArchiveInterval(), -2);
    for (TKovSelectionState state : {list.GetFollowLinks(), list.GetTrackHardLinksAndADS(),
                                     list.GetCalcMD5CheckSums(), list.GetCalcDirTreeSim()})
        EXPECT_EQ(state, TKovSelectionState::ssGrayed);
    EXPECT_EQ(list.GetUserName(), "INVALID");
    EXPECT_EQ(list.GetCostPerGB(), -1);
    EXPECT_EQ(list.GetSelection(), TSelectionState::ssNone);
    EXPECT_EQ(list.GetScheduleTrigger(), nullptr);
    EXPECT_EQ(list.GetFullPath(), "");
    EXPECT_TRUE(list.GetEnableNTFSChangeJournal());
    // A condition on all roots holds when there are none, as do the two Only tests below.
    EXPECT_TRUE(list.GetAllInScanProgressOrScanNowSet());
    // No roots give a null pointer, not an empty list, so the result has to be checked before it
    // is dereferenced.
    EXPECT_EQ(list.GetRootIDs(), nullptr);
    EXPECT_TRUE(list.OnlyWindowsScansIncluded());
    EXPECT_TRUE(list.OnlyExchangeScansIncluded());
}

TEST_F(RootListTest, BulkPropertiesOverRoots)
{
    TRootOptions::SetSource([] {
        TRootOptionValues v = TRootOptionValues::Defaults();
        v.DBType = FIREBIRD; // how the rows' flags read
        return v;
    });
    QVariantList a = MakeRow({1, "/srv/a"});
    a[rcFOLLOWREPARSEPOINTS] = 1;
    a[rcHISTORY_PERIOD] = 30;
    a[rcSSH_USER_NAME] = "Scan";
    a[rcSCANHOUR] = 44927.25; // daily at 6:00
    a[rcSCANINTERVALL] = 1.0;
    a[rcNEXTSCAN_TIME] = 44927.25;
    // Copied from the first row, so the two roots differ only in id, path, the case of the user
    // name and the parent. Whatever else is read over both has one common value.
    QVariantList b = a;
    b[rcROOT_ID] = 2;
    b[rcPATH] = "/srv/b";
    b[rcSSH_USER_NAME] = "scan";
    b[rcPARENT_ID] = 9;
    TLooseRoot rootA(a), rootB(b);
    TCustomRootDataList list(false);
    list.Add(&rootA);
    list.Add(&rootB);
    list.Add(&rootA); // once only
    EXPECT_EQ(list.Count(), 2);

    // A value shared by both roots is reported as it is. Both also agree on not tracking hard
    // links, which gives unchecked and not the grayed state of an empty list.
    EXPECT_EQ(list.GetFollowLinks(), TKovSelectionState::ssChecked);
    EXPECT_EQ(list.GetTrackHardLinksAndADS(), TKovSelectionState::ssUnChecked);
    EXPECT_EQ(list.GetArchiveInterval(), 30);
    // Scan and scan count as the same user, and the spelling of the first root is returned. The
    // paths really differ, so the common path below is empty.
    EXPECT_EQ(list.GetUserName(), "Scan");
    EXPECT_EQ(list.GetFullPath(), "");
    EXPECT_EQ(list.GetSelection(), TSelectionState::ssOnlyRootsMixed);
    ASSERT_NE(list.GetScheduleTrigger(), nullptr);
    // The common trigger is the first root's own object, not a copy, so it is valid only as long
    // as that root keeps it.
    EXPECT_EQ(list.GetScheduleTrigger(), rootA.GetScheduleTrigger());
    EXPECT_TRUE(list.OnlyWindowsScansIncluded());
    EXPECT_TRUE(list.AnyWindowsScansIncluded());
    EXPECT_FALSE(list.OnlyExchangeScansIncluded());
    EXPECT_TRUE(list.PhysicalRootsIncluded());

    // One root without a schedule: no common trigger; applying one gives it
    // to that root only.
    rootB.SetScheduleTrigger(TScheduleType::st_None, 0, 1, {}, {}, true, false);
    EXPECT_EQ(list.GetScheduleTrigger(), nullptr);
    list.ApplyScheduleTrigger(rootA.GetScheduleTrigger());
    ASSERT_NE(rootB.GetScheduleTrigger(), nullptr);
    EXPECT_TRUE(rootB.GetScheduleTrigger()->Equals(rootA.GetScheduleTrigger()));
    // Applying the trigger does not bring the other root's next scan time along: it is 0 here,
    // while rootA was loaded with 44927.25.
    EXPECT_EQ(rootB.NextScanTime(), 0);
    list.ApplyScheduleTrigger(nullptr);
    EXPECT_EQ(rootA.GetScheduleTrigger(), nullptr);
    EXPECT_EQ(rootB.GetScheduleTrigger(), nullptr);

    // Kinds in the tests: a SQL Server root is none of the file kinds.
    TSQLRootData sql(nullptr, nullptr);
    TCustomRootDataList sqlOnly(false);
    sqlOnly.Add(&sql);
    // The Only tests fail on a root of another file kind, and a SQL Server root does not count as
    // one, so both hold. The Any tests need a real match and find none.
    EXPECT_TRUE(sqlOnly.OnlyWindowsScansIncluded());
    EXPECT_TRUE(sqlOnly.OnlyExchangeScansIncluded());
    EXPECT_FALSE(sqlOnly.AnyWindowsScansIncluded());
    TExchangeRootData exchange(nullptr, nullptr);
    sqlOnly.Add(&exchange);
    EXPECT_FALSE(sqlOnly.OnlyWindowsScansIncluded());
    EXPECT_FALSE(sqlOnly.AnyRedemptionScansIncluded());
    // An Exchange root counts for this test only once the flag is set on it, so the answer changes
    // without a change to the list.
    exchange.SetScanWithRedemption(true);
    EXPECT_TRUE(sqlOnly.AnyRedemptionScansIncluded());
}

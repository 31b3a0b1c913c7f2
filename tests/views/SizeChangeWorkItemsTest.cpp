// Growth and history points over real version rows: a folder scanned on days
// 0, 10 and 20 (the clock moved forward for the test and the scanning
// program, file times set to the day), files grown, added and deleted in
// between. A file counts from its birth, which no test can move: one born
// after the scan before the one that finds it counts from its birth (here
// seconds after the first scan), one born earlier from the scan that finds
// it. Otherwise the sizes the items read equal the folder's totals of the
// scan then in force. Failures are made in the database itself (sizes whose
// sum passes 64 bits, a database that refuses connections): they fail the
// query instead of storing a partial or wrong total, and a container's
// history point needs every member's query.
#include "GatewayFixture.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "DateUtils.h"
#include "DriverParams.h"
#include "ExpandFolderWorkItem.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "HistoryCache.h"
#include "MemoryNodeTree.h"
#include "RootList.h"
#include "SizeChangeWorkItems.h"
#include "SizeIncrease.h"
#include "TreeNodeHost.h"
#include "VirtualRootData.h"

#include <QDirIterator>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

class TGrowthHost : public TShownRootHost {
public:
    TGrowthHost() { ShownTree = &Tree; }
    TMemoryNodeTree Tree;
};

// Sets the clock of this process and of the programs it starts.
void MoveClock(double days)
{
    SetClockOffsetDays(days);
    qputenv("HARROWMERE_CLOCK_OFFSET_DAYS", QByteArray::number(days, 'f', 6));
}

// Gives a file the modification time of the (moved) present.
void TouchNow(const QString& path)
{
    const qint64 ms = DateTimeToUnixMSecs(Now()) - QDateTime::currentDateTime().offsetFromUtc() * 1000LL;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ms / 1000;
    times[0].tv_nsec = times[1].tv_nsec = (ms % 1000) * 1000000;
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void Write(const QString& path, qint64 size)
{
    WriteFile(path, size);
    TouchNow(path);
}

// The apparent size of every file below the folder (what `du -sb` counts
// for files).
qint64 Total(const QString& folder)
{
    qint64 sum = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        sum += QFileInfo(it.next()).size();
    return sum;
}

class TGrowthProbe : public TCustomSizeChangesWorkItem {
public:
    using TCustomSizeChangesWorkItem::TCustomSizeChangesWorkItem;
    bool SizeAt(TDateTime t, TSizeAtTimeTotals& totals) { return QuerySize(t, totals); }
};

} // namespace

class SizeChangeWorkItemsTest : public TGatewayFixture {
protected:
    void SetUp() override
    {
        TGatewayFixture::SetUp();
        if (IsSkipped())
            return;
        SetTreeNodeHost(&host);
        folder = TestEnv::makeTempDir("growth");
        MoveClock(0);
        Write(folder + "/a/one.bin", 1000);
        Write(folder + "/b/two.bin", 2000);
        Write(folder + "/b/gone.bin", 700);
        ScanWithBench(folder, cs);
        totals << Total(folder);
        day0 = Now();

        MoveClock(10);
        Write(folder + "/a/one.bin", 3500); // grown
        Write(folder + "/b/new.bin", 400);  // added
        ScanWithBench(folder, cs, true);
        totals << Total(folder);
        day10 = Now();

        MoveClock(20);
        ASSERT_TRUE(QFile::remove(folder + "/b/gone.bin")); // deleted
        Write(folder + "/a/late.bin", 50);                  // added
        ScanWithBench(folder, cs, true);
        totals << Total(folder);

        root = ShowOnlyRoot(roots);
        ASSERT_TRUE(root);
        top = root->GetRootFolder();
    }
    void TearDown() override
    {
        MoveClock(0);
        qunsetenv("HARROWMERE_CLOCK_OFFSET_DAYS");
        roots.reset();
        ShownRoots().Clear();
        SetTreeNodeHost(nullptr);
        TGatewayFixture::TearDown();
    }
    std::unique_ptr<TGrowthProbe> Probe(TSizeIncrease* growth = nullptr, TDateTime begin = 0,
                                        TDateTime end = 0)
    {
        return std::make_unique<TGrowthProbe>(top, growth, begin, end, root->GetLastScanTimeForSizeChange(),
                                              root->FirstScanTime(), db.get(), nullptr);
    }

    TGrowthHost host;
    QString folder;
    QList<qint64> totals;
    TDateTime day0 = 0, day10 = 0;
    std::unique_ptr<TRootList> roots;
    TCustomRootData* root = nullptr;
    TFolderDataHM* top = nullptr;
};

TEST_P(SizeChangeWorkItemsTest, SizeAtEachDayIsTheTotalOfTheScanThenInForce)
{
    ASSERT_NEAR(root->FirstScanTime(), day0, 0.01);
    // new.bin is born seconds after the first scan and counts from then on;
    // late.bin, born before the second, from the third, which found it.
    const qint64 born = 400;
    const struct {
        double at;    // days after the first scan; -1 the first scan, 20 the last
        int scan;     // the scan then in force
        qint64 extra; // what existed then that the scan had not seen yet
    } cases[] = {{-1, 0, 0}, {0.5, 0, born}, {9, 0, born}, {10.5, 1, 0}, {19, 1, 0}, {20, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        auto probe = Probe();
        TSizeAtTimeTotals sizes;
        const TDateTime t = c.at < 0     ? root->FirstScanTime()
                            : c.at == 20 ? root->GetLastScanTimeForSizeChange()
                                         : day0 + c.at;
        ASSERT_TRUE(probe->SizeAt(t, sizes));
        EXPECT_EQ(sizes.RealSize, totals[c.scan] + c.extra);
    }
}

TEST_P(SizeChangeWorkItemsTest, GrowthOverTheHistoryIntervalIsTheDifferenceOfTotals)
{
    TSizeIncrease growth;
    TDateTime begin = 0, end = 0;
    ASSERT_TRUE(TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, vt_SizeChange, begin, end));
    auto item = Probe(&growth, begin, end);
    item->DoWork();
    item->GetOnWorkDone()();
    ASSERT_TRUE(growth.IsSet());
    EXPECT_EQ(growth.Size(), totals[2] - totals[0]);
    EXPECT_EQ(growth.Files(), 1); // four files now, three at first

    // From day 10 on: the change of the last ten days only.
    root->SetHistoryInterval(day10, root->LastScanTime());
    TSizeIncrease recent;
    ASSERT_TRUE(TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, vt_SizeChange, begin, end));
    auto second = Probe(&recent, begin, end);
    second->DoWork();
    second->GetOnWorkDone()();
    EXPECT_EQ(recent.Size(), totals[2] - totals[1]);
    EXPECT_EQ(recent.Files(), 0); // one added, one deleted

    // The export path computes the same, once.
    root->SetHistoryInterval(0, 0);
    TCustomSizeChangesWorkItem::QuerySizeChangesForExport(top, vt_SizeChange, db.get(), nullptr, root);
    ASSERT_TRUE(top->GetSizeIncrease(vt_SizeChange)->IsSet());
    EXPECT_EQ(top->GetSizeIncrease(vt_SizeChange)->Size(), totals[2] - totals[0]);
}

TEST_P(SizeChangeWorkItemsTest, NoIntervalMeansNoGrowth)
{
    TDateTime begin = 0, end = 0;
    // An interval that ends where it begins.
    root->SetHistoryInterval(day10, day10);
    EXPECT_FALSE(TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, vt_SizeChange, begin, end));
    EXPECT_FALSE(TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, vt_FilesChange, begin, end));
    // The first scan lies 20 days back: a week, but no month.
    EXPECT_TRUE(TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, vt_SizeChangeLastWeek, begin, end));
    EXPECT_FALSE(
        TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, vt_SizeChangeLastMonth, begin, end));
    TCustomSizeChangesWorkItem::QuerySizeChangesForExport(top, vt_SizeChange, db.get(), nullptr, root);
    EXPECT_FALSE(top->GetSizeIncrease(vt_SizeChange)->IsSet());
    EXPECT_THROW(TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, vt_Name, begin, end),
                 EUnknownEnumException);
    // Three days after a first scan, last week has no interval either.
    MoveClock(3);
    EXPECT_FALSE(TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, vt_SizeChangeLastWeek, begin, end));
    TCustomSizeChangesWorkItem::QuerySizeChangesForExport(top, vt_SizeChangeLastWeek, db.get(), nullptr,
                                                          root);
    EXPECT_FALSE(top->GetSizeIncrease(vt_SizeChangeLastWeek)->IsSet());
}

// Sparse files may claim exabytes each: four of 2^62 bytes add up past what
// 64 bits hold. Firebird raises an overflow on every attempt, MariaDB hands
// back a decimal too large for a total: either way the begin fails and the
// end is never read.
TEST_P(SizeChangeWorkItemsTest, ASumBeyondSixtyFourBitsFailsTheQuery)
{
    RunSql("UPDATE " + FilesTableName(root->GetDataTablePrefix()) + " SET C_REAL_SIZE=4611686018427387904");
    TSizeIncrease growth;
    auto item = Probe(&growth, day0 + 1, day10 + 1);
    item->DoWork();
    item->GetOnWorkDone()();
    EXPECT_FALSE(item->QuerySuccessfull());
    EXPECT_TRUE(growth.CalculationFailed());
    EXPECT_FALSE(growth.IsSet());
    EXPECT_EQ(item->EndRealSize(), -1); // a failed begin leaves the end unread
}

// A database that refuses the first connections and counts every attempt
// in a table that outlives the refusal. Firebird refuses in an ON CONNECT
// trigger (the count kept by a transaction of its own); MariaDB in the
// statement it runs for each new connection of a user without
// administrator rights, here a reader of the test's database.
TEST_P(SizeChangeWorkItemsTest, ElevenRefusedConnectionsFailAPartTenDoNot)
{
    RunSql("CREATE TABLE CONNECT_ATTEMPTS (N INTEGER)");
    QString reader = cs;
    if (GetParam() == FIREBIRD) {
        RunSql("CREATE EXCEPTION CONNECTION_REFUSED 'Connection refused for the test.'");
    } else {
        TestMariaDB* server = TestMariaDB::Get();
        ASSERT_NE(server, nullptr);
        const QString database = DriverParamsFromConnectionString(cs).DatabaseName;
        RunSql("CREATE TABLE CONNECT_LIMIT (N INTEGER) ENGINE=MyISAM");
        RunSql("ALTER TABLE CONNECT_ATTEMPTS ENGINE=MyISAM");
        RunSql("INSERT INTO CONNECT_LIMIT VALUES (0)");
        RunSql("CREATE PROCEDURE REFUSE_CONNECTIONS() BEGIN INSERT INTO CONNECT_ATTEMPTS VALUES (1); "
               "IF (SELECT COUNT(*) FROM CONNECT_ATTEMPTS) <= (SELECT N FROM CONNECT_LIMIT) THEN "
               "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'Connection refused for the test.'; END IF; END");
        QString output;
        ASSERT_TRUE(server->RunAsRoot(
            QString("CREATE USER 'hm_refused'@'127.0.0.1' IDENTIFIED BY 'refused-42'; "
                    "GRANT SELECT ON `%1`.* TO 'hm_refused'@'127.0.0.1'; "
                    "GRANT EXECUTE ON PROCEDURE `%1`.REFUSE_CONNECTIONS TO 'hm_refused'@'127.0.0.1'; "
                    "SET GLOBAL init_connect='CALL `%1`.REFUSE_CONNECTIONS()';")
                .arg(database),
            &output))
            << output.toStdString();
        reader = BuildConnectionString(MY_SQL, "127.0.0.1", false, false, server->Port(),
                                       "{MySQL ODBC 5.1 Driver}", database, "refused-42", "hm_refused");
    }
    TGUIDataBase readerDB(reader);
    for (const int refused : {10, 11}) {
        SCOPED_TRACE(refused);
        RunSql("DELETE FROM CONNECT_ATTEMPTS");
        if (GetParam() == FIREBIRD)
            RunSql(QString("RECREATE TRIGGER REFUSE_CONNECTIONS ON CONNECT AS DECLARE N INTEGER; BEGIN "
                           "IN AUTONOMOUS TRANSACTION DO BEGIN INSERT INTO CONNECT_ATTEMPTS VALUES (1); "
                           "SELECT COUNT(*) FROM CONNECT_ATTEMPTS INTO N; END "
                           "IF (N <= %1) THEN EXCEPTION CONNECTION_REFUSED; END")
                       .arg(refused));
        else
            RunSql("UPDATE CONNECT_LIMIT SET N=?", {refused});
        // The item runs on this thread: its connection there is opened anew.
        TDBConnectionPool::CloseThreadConnections();
        TGrowthProbe probe(top, nullptr, 0, 0, root->GetLastScanTimeForSizeChange(), root->FirstScanTime(),
                           &readerDB, nullptr);
        TSizeAtTimeTotals sizes;
        // Current values: one part.
        EXPECT_EQ(probe.SizeAt(root->GetLastScanTimeForSizeChange(), sizes), refused == 10);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM CONNECT_ATTEMPTS"), 11);
        if (refused == 10) {
            EXPECT_EQ(sizes.RealSize, totals[2]);
            EXPECT_EQ(sizes.Files, 4);
        }
    }
    TDBConnectionPool::CloseThreadConnections();
    if (GetParam() == FIREBIRD)
        RunSql("DROP TRIGGER REFUSE_CONNECTIONS");
    else
        TestMariaDB::Get()->RunAsRoot("SET GLOBAL init_connect=''; DROP USER 'hm_refused'@'127.0.0.1';");
}

// A container whose members are the scanned folder's sub-folders: one of
// them holds files that claim 2^62 bytes each, whose sum no total holds. Its
// query fails, wherever it stands among the members, and then the container
// has no point.
TEST_P(SizeChangeWorkItemsTest, AContainersHistoryPointNeedsEveryMembersQuery)
{
    TCustomRootData* box = roots->GetVirtualRoot("Box", false);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsVirtualRoot());
    TExpandFolderWorkItem(top, db.get()).DoWork();
    TFolderDataHM* sound = nullptr;
    TFolderDataHM* huge = nullptr;
    for (const std::unique_ptr<TBaseDataHM>& child : top->LoadedChildren())
        if (auto* sub = dynamic_cast<TFolderDataHM*>(child.get()))
            (sub->GetName() == "a" ? sound : huge) = sub;
    ASSERT_TRUE(sound && huge && huge->GetName() == "b");
    RunSql("UPDATE " + FilesTableName(root->GetDataTablePrefix()) +
               " SET C_REAL_SIZE=4611686018427387904 WHERE PARENT_ID=?",
           {huge->GetElementID()});
    const TDateTime at = root->GetLastScanTimeForSizeChange();
    TSizeAtTimeTotals one;
    ASSERT_TRUE(
        TGrowthProbe(sound, nullptr, 0, 0, at, root->FirstScanTime(), db.get(), nullptr).SizeAt(at, one));
    ASSERT_EQ(one.RealSize, 3500 + 50);
    ASSERT_EQ(one.Files, 2);

    struct TCase {
        const char* name;
        int failing; // the member whose query fails, -1 none
    };
    for (const TCase& c : {TCase{"first fails", 0}, TCase{"last fails", 1}, TCase{"all succeed", -1}}) {
        SCOPED_TRACE(c.name);
        box->ShowRootFolder(TFolderDataHM::CreateRootFolder(nullptr, box, false), false);
        TFolderDataHM* boxFolder = box->GetRootFolder();
        ASSERT_NE(boxFolder, nullptr);
        for (int i = 0; i < 2; ++i)
            boxFolder->AdoptChild((i == c.failing ? huge : sound)->Clone());
        THistoryCache::Instance().Add(boxFolder, std::make_unique<TSizeAtTimeStampCache>(at - 1, at + 1));
        int redrawn = 0;
        THistoryValueWorkItem item([&] { ++redrawn; }, boxFolder, boxFolder, at, box, db.get(), nullptr);
        item.DoWork();
        item.GetOnWorkDone()();
        const auto cache = THistoryCache::Instance().Find(boxFolder);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(redrawn, 1);
        if (c.failing >= 0) {
            EXPECT_FALSE(item.QuerySuccessfull());
            EXPECT_EQ(cache->GetYoungest(), 0); // no point
        } else {
            EXPECT_TRUE(item.QuerySuccessfull());
            EXPECT_EQ(item.Totals().RealSize, 2 * one.RealSize);
            EXPECT_EQ(item.Totals().AllocSize, 2 * one.AllocSize);
            EXPECT_EQ(item.Totals().Files, 2 * one.Files);
            EXPECT_NEAR(cache->GetYoungest(), at, 1e-6);
        }
        THistoryCache::Instance().Remove(boxFolder);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SizeChangeWorkItemsTest, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

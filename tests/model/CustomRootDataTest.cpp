/*
 * Tests how a root object takes its state from a ROOTS row and what it reports and writes back.
 * SampleRow supplies one row as a list of values; TRootsRecord wraps it, TTestRoot reads it while
 * being built, and ExpectSampleFields compares the getters with it. The other tests alter a column
 * or shorten the row, pass it through Refresh, and tell apart two results: whether a value was
 * taken and whether a change was reported. TTestDataBase replaces the real gateway with table
 * names kept in a set and queries collected in a list. At the end the same row goes through a real
 * Firebird and a real MariaDB table.
 */
#include "CustomRootData.h"
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBSchema.h"
#include "DateTime.h"
#include "FirebirdEmbedded.h"
#include "FormatSettings.h"
#include "PatternMatching.h"
#include "RootOptions.h"
#include "RootTestFixture.h"
#include "SizeData.h"
#include "TestEnv.h"
#include "TestMariaDB.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

namespace {

// A gateway over one connection, or over none with tables named by hand.
class TTestDataBase : public TCustomDataBase {
public:
    explicit TTestDataBase(TDBType kind, TDBConnectionPtr connection = nullptr)
        : FKind(kind), FConnection(std::move(connection))
    {
    }
    TDBConnectionPtr GetDBConnection() override { return FConnection; }
    TDBType GetCurrentDB() override { return FKind; }
    bool ColumnExistsInTable(const QString&, const QString&) override { return false; }
    // Closes the previous record set before the next statement runs, then leaves the new one and
    // the affected row count in the inherited members. It uses FConnection without a check, so a
    // gateway built without a connection must not be asked to run queries here.
    bool ExecuteQuery(const QString& query, const QVariantList& params, bool hasResult, bool, int) override
    {
        CloseRecordSet();
        fRecordSet = FConnection->Execute(query, params, hasResult, &fRecordsAffected);
        return true;
    }
    QString GetConnectedDBName() override { return QString(); }
    // Counts the question first, whichever way it is answered. Without a connection the asked name
    // is upper-cased and looked up in Tables, so names put there must be in upper case:
    // "T_7_Folders" finds "T_7_FOLDERS". With a connection the table exists if the dialect's query
    // returns a row.
    bool TableExists(const QString& table) override
    {
        ++TableQuestions;
        if (!FConnection)
            return Tables.count(table.toUpper()) > 0;
        return !FConnection->Query(TableExistsQuery(FKind, table))->Eof();
    }
    bool TableExists(const QString& table, const QString&) override { return TableExists(table); }
    void SetRootStatus(int, const QString&) override {}
    // Keeps the SQL text instead of running it, so a test can compare the statement word for word.
    // The terminate event is dropped and never called.
    void ExecuteFireAndForgetQuery(const QString& query, bool, TSQLQueryTerminateEvent) override
    {
        Queued << query;
    }

    std::set<QString> Tables;
    QStringList Queued;
    // Lets a test prove that an answer was remembered: the count stays the same when the root does
    // not ask again.
    int TableQuestions = 0;

private:
    TDBType FKind;
    TDBConnectionPtr FConnection;
};

// The base class with a public way in, as the kinds will have.
class TTestRoot : public TCustomRootData {
public:
    explicit TTestRoot(TCustomDataBase* db, const TRootsRecord* record = nullptr)
        : TCustomRootData(nullptr, db)
    {
        // The row is handed over in a second step, once the base constructor is done. A null
        // record leaves the root with its defaults, and the gateway may be null as well.
        AfterConstruction(record);
    }
};

// A TDateTime counts days and its fraction is the time of day, so Day + 0.25 is 06:00. This day is
// a Sunday, which the weekly schedules below rely on.
const TDateTime Day = 44927; // 2023-01-01

// A complete row of a root that is not scanning, in select-list order.
QVariantList SampleRow()
{
    // Starts with a null value for every column, so a column that gets no assignment below would
    // read as NULL. RoundTrip binds this list against ColumnList(), so the rc indexes and the
    // select list must keep the same order.
    QVariantList v(rcColumnCount);
    v[rcROOT_ID] = 7;
    v[rcPATH] = "/srv/data";
    v[rcFIRSTSCAN_TIME] = Day + 0.25;
    v[rcLASTSCAN_TIME] = Day + 3.5;
    // Capacity, free space and the USN below are all too large for 32 bits, so a narrowing
    // anywhere between the column and the getter would show.
    v[rcCAPACITY] = qint64(5000000000000);
    v[rcFREESPACE] = qint64(123456789012);
    v[rcCLUSTER_SIZE] = 4096;
    v[rcSCANINTERVALL] = 2.0;
    v[rcSCANNOW] = 1;
    v[rcSTATUS] = "walking";
    // The fraction carries the hour, here 10:00. The whole part is the date and does not set the
    // time.
    v[rcSCANHOUR] = Day + 10.0 / 24;
    v[rcNEXTSCAN_TIME] = Day + 4 + 10.0 / 24; // a Thursday
    v[rcLAST_DURATION] = 0.0125;
    v[rcERROR] = "Error: disk gone";
    v[rcFOLLOWREPARSEPOINTS] = 1;
    v[rcSCAN_PRIORITY] = 2;
    v[rcHISTORY_PERIOD] = 30;
    v[rcERROR_CODE] = 5;
    v[rcNEXT_USN] = qint64(9876543210123);
    v[rcDATA_TABLE_PREFIX] = "T_7";
    v[rcFILES_SCANNED] = 1;
    v[rcINCLUDE_ADS] = 1;
    v[rcUSE_CHGJRL] = 1;
    // A semicolon separates server names, and quotes keep one inside a name. The column thus holds
    // two names, hostA and host;B, not three.
    v[rcSERVER_NAME] = "hostA;\"host;B\"";
    v[rcDATA_BASE] = "archive";
    v[rcTOTAL_FILES] = 1500;
    v[rcSCANNED_FILES] = 1500;
    v[rcONLY_INIT_SCANS] = 0;
    v[rcSSH_SERVER_NAME] = QVariant();
    v[rcSSH_SERVER_PORT] = 22;
    v[rcSSH_USER_NAME] = "scan";
    v[rcSSH_USER_PWD] = "00ff";
    v[rcCLEAN_COLLECT] = 1;
    v[rcSAVE_MD5_CHECKSUM] = 1;
    v[rcREFRESH_ROOTS] = 0;
    v[rcFULL_PATH_SET] = 0;
    // Bit 2 gives 4 and bit 5 gives 32, so the trigger's mask must come out as 36.
    v[rcSCHEDULE_WEEK_DAYS] = (1 << 2) | (1 << 5); // Monday and Thursday
    v[rcSCHEDULE_MONTH_DAYS] = 0;
    // A colon separates the patterns. The list returns them as "*.tmp", "~snapshot", so a
    // comparison must not expect the order of the column.
    v[rcEXCLUDE_PATTERN] = "~snapshot:*.tmp";
    v[rcNOTIFICATION] = 6;
    v[rcPARENT_ID] = 3;
    v[rcFLAGS] = 1;
    v[rcROLE_READ_DATA] = "DOMAIN\\users";
    v[rcCOST_VALUE] = 2.5;
    v[rcCOST_UNIT] = "EUR/year";
    v[rcDIR_TREE_SIM] = 1;
    return v;
}

// Every field the sample row sets.
void ExpectSampleFields(TCustomRootData& root)
{
    EXPECT_EQ(root.RootID(), 7);
    EXPECT_EQ(root.FullPath(), "/srv/data");
    EXPECT_EQ(root.DriveRoot(), "/");
    EXPECT_EQ(root.FirstScanTime(), Day + 0.25);
    EXPECT_EQ(root.LastScanTime(), Day + 3.5);
    EXPECT_EQ(root.GetCapacityBytes(), qint64(5000000000000));
    EXPECT_EQ(root.GetFreeSpaceBytes(), qint64(123456789012));
    EXPECT_EQ(root.GetClusterSize(), 4096u);
    EXPECT_TRUE(root.ScanNow());
    EXPECT_EQ(root.GetStatusText(), "walking");
    EXPECT_EQ(root.NextScanTime(), Day + 4 + 10.0 / 24);
    // Taken from the row only if the root's FOLDERS table exists. Whoever calls this helper must
    // therefore provide T_7_FOLDERS before the root is built, as Load and RoundTrip do.
    EXPECT_EQ(root.GetLastDuration(), 0.0125);
    EXPECT_EQ(root.ErrorText(), "Error: disk gone");
    EXPECT_FALSE(root.ScanPaused());
    EXPECT_TRUE(root.GetFollowLinks());
    EXPECT_EQ(root.ScanPriority(), 2);
    EXPECT_EQ(root.GetArchiveInterval(), 30);
    EXPECT_EQ(root.ErrorCode(), 5);
    EXPECT_EQ(root.NextUsn(), qint64(9876543210123));
    EXPECT_EQ(root.DataTablePrefix(), "T_7");
    // The stored prefix gains a trailing underscore here, which leads to the table name
    // T_7_FOLDERS.
    EXPECT_EQ(root.GetDataTablePrefix(), "T_7_");
    EXPECT_TRUE(root.GetTrackHardLinksAndADS());
    EXPECT_TRUE(root.GetChangeJournalActive());
    EXPECT_EQ(root.GetServerNames(), "hostA;\"host;B\"");
    EXPECT_EQ(root.ServerNameList(), QStringList({"hostA", "host;B"}));
    EXPECT_EQ(root.GetRemoteDatabase(), "archive");
    EXPECT_EQ(root.TotalFiles(), 1500);
    EXPECT_EQ(root.SizeData().GetFiles(), 1500);
    EXPECT_TRUE(root.GetCleanCollect());
    EXPECT_TRUE(root.GetCalcMD5CheckSums());
    EXPECT_FALSE(root.FullPathSet());
    EXPECT_EQ(root.GetExcludePatterns()->Items(), QStringList({"*.tmp", "~snapshot"}));
    EXPECT_EQ(root.Notifications(), 6u);
    EXPECT_EQ(root.ParentID(), 3);
    EXPECT_TRUE(root.EnumeratorFlags().Contains(heoLegacy));
    EXPECT_EQ(root.AuthorizedUsers(), "DOMAIN\\users");
    EXPECT_EQ(root.GetCostPerGB(), 2.5);
    EXPECT_EQ(root.GetCostUnit(), "EUR/year");
    EXPECT_TRUE(root.GetCalcDirTreeSim());
    EXPECT_FALSE(root.InScanProgress());
    // Weekly every two weeks on Monday and Thursday, starting with the row's
    // next scan.
    const TCustomScheduleTrigger* trigger = root.GetScheduleTrigger();
    // A failed ASSERT leaves just this helper, not the calling test. It guards the dereferences
    // below, and it requires the function to return void.
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->ScheduleType(), TScheduleType::st_Weekly);
    EXPECT_EQ(trigger->GetInterval(), 2u);
    EXPECT_EQ(trigger->GetDaysOfTheWeek().ToMask(), 36u);
    EXPECT_NEAR(trigger->ScanTime(), Day + 4 + 10.0 / 24, 1e-9);
}

// The gateway is a member of the fixture, so it outlives the roots a test holds in local variables
// and which point to it.
class RootTest : public TRootTestFixture {
protected:
    // A root read from the sample row (with one change) over a Firebird-kind
    // gateway without connection, whose folders table exists.
    std::unique_ptr<TTestRoot> Load(const QVariantList& row)
    {
        // Must come before the root is built, since the constructor already reads the row and
        // would skip the last duration without this table.
        db.Tables.insert("T_7_FOLDERS");
        // The record ends with this function, so a root must take what it needs while being built
        // and not keep the pointer.
        const TRootsRecord record(row);
        return std::make_unique<TTestRoot>(&db, &record);
    }

    TTestDataBase db{FIREBIRD};
};

} // namespace

TEST_F(RootTest, ReadsEveryFieldOfTheRow)
{
    auto root = Load(SampleRow());
    ExpectSampleFields(*root);
}

TEST_F(RootTest, KindFromPathPrefixAndSSHServer)
{
    // A filled SSH server name decides first: "C:\Data" with "unixhost" is st_Linux. A null or
    // empty one leaves it to the path's prefix, which needs both slashes, so "ssh:/" does not
    // count. Everything else falls back to st_Windows, as does a row cut down to one column, where
    // the ssh path is no longer found.
    struct {
        QVariant path;
        QVariant sshServer;
        int columns;
        TScanType type;
    } cases[] = {
        {"/home/data", QVariant(), rcColumnCount, TScanType::st_Windows},
        {"C:\\Data", "", rcColumnCount, TScanType::st_Windows},
        {"C:\\Data", "unixhost", rcColumnCount, TScanType::st_Linux},
        {"ssh://host/var", "", rcColumnCount, TScanType::st_Linux},
        {"EXCHANGE://mail.example", QVariant(), rcColumnCount, TScanType::st_Exchange},
        {"sql://;Data Source=db1", QVariant(), rcColumnCount, TScanType::st_SQL},
        {"Merged://all", QVariant(), rcColumnCount, TScanType::st_Virtual},
        {"ssh:/not-a-url", QVariant(), rcColumnCount, TScanType::st_Windows},
        // Too short for the SSH server column: the path decides.
        {"/x", "unixhost", 28, TScanType::st_Windows},
        {"ssh://host", QVariant(), 1, TScanType::st_Windows},
    };
    for (const auto& c : cases) {
        QVariantList row = SampleRow();
        row[rcPATH] = c.path;
        row[rcSSH_SERVER_NAME] = c.sshServer;
        EXPECT_EQ(TCustomRootData::ScanTypeOfRow(TRootsRecord(row.mid(0, c.columns))), c.type)
            << c.path.toString().toStdString();
    }
}

TEST_F(RootTest, ChangeFlagOfEachColumn)
{
    // Three kinds of column show here. Some report a change in either mode, some just with config
    // set, such as SCAN_PRIORITY, and some not at all, such as CAPACITY. NULL in SERVER_NAME,
    // FIRSTSCAN_TIME, INCLUDE_ADS or PARENT_ID is no change. FLAGS going from 1 to 0 loses bit 0
    // and is reported; going from 1 to 5 keeps that bit and is not.
    struct {
        int column;
        QVariant value;
        bool config;
        bool changed;
    } cases[] = {
        {rcROOT_ID, 8, true, true},
        {rcSERVER_NAME, "hostC", false, true},
        {rcSERVER_NAME, QVariant(), false, false},
        {rcPATH, "/srv/other", false, true},
        {rcFIRSTSCAN_TIME, Day + 0.5, false, true},
        {rcFIRSTSCAN_TIME, QVariant(), false, false},
        {rcLASTSCAN_TIME, Day + 4, false, true},
        {rcCAPACITY, qint64(1), false, false},
        {rcFREESPACE, qint64(1), false, false},
        {rcCLUSTER_SIZE, 512, false, false},
        {rcSTATUS, "other", false, false},
        {rcSCANNOW, 0, false, true},
        {rcNEXTSCAN_TIME, Day + 9, false, true},
        {rcFOLLOWREPARSEPOINTS, 0, true, true},
        {rcFOLLOWREPARSEPOINTS, 0, false, false},
        {rcSCAN_PRIORITY, 4, true, true},
        {rcSCAN_PRIORITY, 4, false, false},
        {rcHISTORY_PERIOD, 0, true, true},
        {rcHISTORY_PERIOD, 0, false, false},
        {rcINCLUDE_ADS, 0, true, true},
        {rcINCLUDE_ADS, QVariant(), true, false},
        {rcUSE_CHGJRL, 0, true, true},
        {rcUSE_CHGJRL, 0, false, false},
        {rcSCANINTERVALL, 3.0, true, true},
        {rcSCANINTERVALL, 3.0, false, false},
        {rcDATA_BASE, "", false, true},
        {rcTOTAL_FILES, 1600, false, true},
        {rcERROR, "", false, true},
        {rcERROR_CODE, 0, false, true},
        {rcNEXT_USN, qint64(1), false, false},
        {rcDATA_TABLE_PREFIX, "T_8", false, false},
        {rcCLEAN_COLLECT, 0, false, true},
        {rcSAVE_MD5_CHECKSUM, 0, false, true},
        {rcFULL_PATH_SET, 1, false, true},
        {rcEXCLUDE_PATTERN, "~snapshot", false, true},
        // The same patterns in another order and case are no change.
        {rcEXCLUDE_PATTERN, "*.TMP:~snapshot", false, false},
        {rcNOTIFICATION, 1, false, true},
        {rcPARENT_ID, -1, false, true},
        {rcPARENT_ID, QVariant(), false, false},
        {rcFLAGS, 0, false, true},
        {rcFLAGS, 5, false, false},
        {rcROLE_READ_DATA, "", false, true},
        {rcCOST_VALUE, 3.0, false, true},
        {rcCOST_UNIT, "$/year", false, true},
        {rcDIR_TREE_SIM, 0, false, true},
    };
    for (const auto& c : cases) {
        // A new root for each case, so that a value taken in one case cannot hide or cause a
        // change in the next.
        auto root = Load(SampleRow());
        // The unchanged row must report nothing, or the result below could not be put down to the
        // one altered column. The temporary record lives until the end of the full expression,
        // which is long enough for the call.
        EXPECT_FALSE(root->Refresh(std::make_unique<TRootsRecord>(SampleRow()).get(), c.config));
        QVariantList row = SampleRow();
        row[c.column] = c.value;
        const TRootsRecord record(row);
        EXPECT_EQ(root->Refresh(&record, c.config), c.changed) << "column " << c.column;
    }
}

TEST_F(RootTest, UnmarkedColumnsAreStillTakenAndConfigurationOnlyWhenAsked)
{
    auto root = Load(SampleRow());
    QVariantList row = SampleRow();
    row[rcCAPACITY] = qint64(10);
    row[rcCLUSTER_SIZE] = 512;
    row[rcSTATUS] = "done";
    // NULL is taken too and resets the value to 0, unlike columns where NULL leaves the old value
    // alone.
    row[rcNEXT_USN] = QVariant();
    row[rcDATA_TABLE_PREFIX] = "T_8";
    row[rcSCAN_PRIORITY] = 6;
    row[rcNEXTSCAN_TIME] = Day + 9;
    const TRootsRecord record(row);
    root->Refresh(&record, false);
    EXPECT_EQ(root->GetCapacityBytes(), 10);
    EXPECT_EQ(root->GetClusterSize(), 512u);
    EXPECT_EQ(root->GetStatusText(), "done");
    EXPECT_EQ(root->NextUsn(), 0);
    EXPECT_EQ(root->DataTablePrefix(), "T_8");
    EXPECT_EQ(root->ScanPriority(), 2);       // not read without the configuration
    EXPECT_EQ(root->NextScanTime(), Day + 9); // taken as it is
    // The same record once more. The priority stayed at 2 in the first call, so it still differs
    // and is now taken.
    root->Refresh(&record, true);
    EXPECT_EQ(root->ScanPriority(), 6);
}

TEST_F(RootTest, ScheduleColumns)
{
    // SCANHOUR decides first: NULL or exactly 1.0 means no schedule. Then a week day mask wins
    // over a month day mask, and with neither the schedule is daily. Bit 2 is Monday, so the
    // weekly row's next run is Day + 1.25, Monday 2 January at 06:00. Month bit 1 is the first
    // day, and bit 31 the last, here 31 January.
    struct {
        const char* name;
        QVariant scanHour, interval, weekDays, monthDays;
        TDateTime next; // a run of the schedule
        TScheduleType type;
    } cases[] = {
        {"no scan hour", QVariant(), 3.0, 0, 0, Day, TScheduleType::st_None},
        {"scan hour 1.0", 1.0, 3.0, 0, 0, Day, TScheduleType::st_None},
        {"daily", Day + 0.25, 3.0, 0, 0, Day + 0.25, TScheduleType::st_Daily},
        {"week and month days", Day + 0.25, 1.0, 4, 2, Day + 1.25, TScheduleType::st_Weekly},
        {"monthly", Day + 0.25, 0.0, 0, 2, Day + 0.25, TScheduleType::st_Monthly},
        // Only the last day: the bit pattern is negative in the column.
        {"monthly last day", Day + 0.25, 0.0, QVariant(), static_cast<qint32>(0x80000000u), Day + 30.25,
         TScheduleType::st_Monthly},
    };
    for (const auto& c : cases) {
        QVariantList row = SampleRow();
        row[rcSCANHOUR] = c.scanHour;
        row[rcSCANINTERVALL] = c.interval;
        row[rcSCHEDULE_WEEK_DAYS] = c.weekDays;
        row[rcSCHEDULE_MONTH_DAYS] = c.monthDays;
        row[rcNEXTSCAN_TIME] = c.next;
        auto root = Load(row);
        const TCustomScheduleTrigger* trigger = root->GetScheduleTrigger();
        // st_None stands for a trigger that must not exist, so the checks that dereference it are
        // skipped.
        if (c.type == TScheduleType::st_None) {
            EXPECT_EQ(trigger, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(trigger, nullptr) << c.name;
        EXPECT_EQ(trigger->ScheduleType(), c.type) << c.name;
        // The same row again is no change; the trigger stays.
        EXPECT_FALSE(root->Refresh(std::make_unique<TRootsRecord>(row).get(), true)) << c.name;
        // Comparing the pointers shows that the trigger was kept and not replaced by an equal one.
        EXPECT_EQ(root->GetScheduleTrigger(), trigger) << c.name;
    }

    // Without a next scan time the start is today at the scan hour.
    QVariantList row = SampleRow();
    row[rcNEXTSCAN_TIME] = QVariant();
    row[rcSCHEDULE_WEEK_DAYS] = 0;
    // Differs from a plain 1.0, which would mean no schedule: here the fraction 0.75 is the time,
    // 0.75 * 24 = 18.
    row[rcSCANHOUR] = 1.75; // 18:00
    auto root = Load(row);
    EXPECT_NEAR(root->NextScanTime(), Today() + 0.75, 1e-9);
    ASSERT_NE(root->GetScheduleTrigger(), nullptr);
    EXPECT_EQ(root->GetScheduleTrigger()->ScheduleType(), TScheduleType::st_Daily);
}

TEST_F(RootTest, ScheduleWriteUsesTheRowEncoding)
{
    auto root = Load(SampleRow());
    // The time of Day + 0.5 is written as SCANHOUR 0.5. In the month mask md_1 is bit 1 with the
    // value 2 and md_Last is bit 31, which as a signed 32-bit number is -2147483648; together they
    // give -2147483646. The last argument asks for the row to be written.
    root->SetScheduleTrigger(TScheduleType::st_Monthly, Day + 0.5, 0, {}, {md_1, md_Last}, false, true);
    ASSERT_EQ(db.Queued.size(), 1);
    EXPECT_EQ(db.Queued[0], "UPDATE ROOTS SET SCANHOUR=0.5, NEXTSCAN_TIME=44927.5, SCANINTERVALL=0, "
                            "SCHEDULE_WEEK_DAYS=0, SCHEDULE_MONTH_DAYS=-2147483646 WHERE ROOT_ID=7");
    // No schedule is written as SCANHOUR 1, the value that reading takes for none. The interval of
    // 1 passed in is stored as 0.
    root->SetScheduleTrigger(TScheduleType::st_None, 0, 1, {}, {}, true, true);
    EXPECT_EQ(db.Queued[1], QString("UPDATE ROOTS SET SCANHOUR=1, NEXTSCAN_TIME=0, SCANINTERVALL=0, "
                                    "SCHEDULE_WEEK_DAYS=0, SCHEDULE_MONTH_DAYS=0 WHERE ROOT_ID=7"));
    EXPECT_FALSE(root->ScheduledScanActive());
    // With a false last argument the schedule changes in memory and no statement is queued.
    root->SetScheduleTrigger(TScheduleType::st_Daily, Day + 0.5, 3, {}, {}, false, false);
    EXPECT_EQ(db.Queued.size(), 2);

    // What was written reads back as the same schedule.
    root->SetScheduleTrigger(TScheduleType::st_Monthly, Day + 0.5, 0, {}, {md_1, md_Last}, false, false);
    QVariantList row = SampleRow();
    row[rcSCANHOUR] = 0.5;
    row[rcNEXTSCAN_TIME] = Day + 0.5;
    row[rcSCANINTERVALL] = 0.0;
    row[rcSCHEDULE_WEEK_DAYS] = 0;
    row[rcSCHEDULE_MONTH_DAYS] = -2147483646;
    // Taken after the schedule was set and before the refresh, so equal pointers prove that the
    // row's encoding matched the trigger in memory.
    const TCustomScheduleTrigger* before = root->GetScheduleTrigger();
    root->Refresh(std::make_unique<TRootsRecord>(row).get(), true);
    EXPECT_EQ(root->GetScheduleTrigger(), before);
}

TEST_F(RootTest, AccessStoresDriveSizesInKilobytes)
{
    // Has to be set before Load, because the row is read during construction. The gateway still
    // says FIREBIRD, so it is the DBType of the options that selects the unit.
    TRootOptions::SetSource([] {
        TRootOptionValues v = TRootOptionValues::Defaults();
        v.OptionsExist = true;
        v.DBType = MS_ACCESS;
        return v;
    });
    QVariantList row = SampleRow();
    row[rcCAPACITY] = qint64(3);
    row[rcFREESPACE] = qint64(-1);
    auto root = Load(row);
    // 3 KB become 3 * 1024 = 3072 bytes, while -1 is passed through and not multiplied.
    EXPECT_EQ(root->GetCapacityBytes(), 3072);
    EXPECT_EQ(root->GetFreeSpaceBytes(), -1);
    // Access Booleans are "True" texts: a stored 1 is not true there.
    EXPECT_FALSE(root->ScanNow());
}

TEST_F(RootTest, ConstructorTakesTheOptions)
{
    // Built without gateway and row, so the getters show the bare defaults; -1 stands for a value
    // not set. It must precede the SetSource call below, since the options are taken at
    // construction.
    TTestRoot plain(nullptr);
    EXPECT_TRUE(plain.EnumeratorFlags().IsEmpty());
    EXPECT_EQ(plain.GetCostPerGB(), 1.0);
    EXPECT_EQ(plain.GetCostUnit(), FormatSettings().CurrencyString + "/year");
    EXPECT_EQ(plain.RootID(), -1);
    EXPECT_EQ(plain.GetCapacityBytes(), -1);
    EXPECT_EQ(plain.GetClusterSize(), 1u);
    EXPECT_TRUE(plain.FullPathSet());
    EXPECT_EQ(plain.ParentID(), -1);

    TRootOptions::SetSource([] {
        TRootOptionValues v = TRootOptionValues::Defaults();
        v.OptionsExist = true;
        v.EnumeratorFlags = {heoUseBackupPrivilege};
        v.DefaultCostPerGB = 0.2;
        v.DefaultCostUnit = "EUR/year";
        return v;
    });
    TTestRoot configured(nullptr);
    EXPECT_TRUE(configured.EnumeratorFlags().Contains(heoUseBackupPrivilege));
    EXPECT_EQ(configured.GetCostPerGB(), 0.2);
    EXPECT_EQ(configured.GetCostUnit(), "EUR/year");
}

TEST_F(RootTest, EdgeCasesOfARefresh)
{
    // A first scan whose counter has not passed the files already counted
    // reports no change at all, though an earlier column changed.
    QVariantList scanning = SampleRow();
    // An empty last scan time together with a zero duration makes this row count as a scan in
    // progress.
    scanning[rcLASTSCAN_TIME] = QVariant();
    scanning[rcLAST_DURATION] = 0.0;
    scanning[rcSCANNED_FILES] = 0;
    auto first = Load(scanning);
    EXPECT_TRUE(first->InScanProgress());
    // The incoming SCANNED_FILES is held against this counter. 150 is below 200, so Refresh
    // returns false and 200 stays; 250 passes it, is taken and reports a change.
    first->SizeData().SetFiles(200);
    scanning[rcSCANNED_FILES] = 150;
    scanning[rcSCANNOW] = 0;
    EXPECT_FALSE(first->Refresh(std::make_unique<TRootsRecord>(scanning).get(), false));
    EXPECT_EQ(first->SizeData().GetFiles(), 200);
    scanning[rcSCANNED_FILES] = 250;
    EXPECT_TRUE(first->Refresh(std::make_unique<TRootsRecord>(scanning).get(), false));
    EXPECT_EQ(first->SizeData().GetFiles(), 250);

    // A changed duration is not taken while the FOLDERS table is missing,
    // but the refresh still reports a change.
    db.Tables.clear();
    QVariantList row = SampleRow();
    // A prefix whose FOLDERS table has not been named yet, so the row's duration of 0.0125 is not
    // taken at construction and stays 0.
    row[rcDATA_TABLE_PREFIX] = "T_9";
    const TRootsRecord noTable(row);
    TTestRoot fresh(&db, &noTable);
    EXPECT_EQ(fresh.GetLastDuration(), 0);
    row[rcLAST_DURATION] = 0.5;
    EXPECT_TRUE(fresh.Refresh(std::make_unique<TRootsRecord>(row).get(), false));
    EXPECT_EQ(fresh.GetLastDuration(), 0);
    // Once the table is there, it is taken; the answer "exists" is kept.
    db.Tables.insert("T_9_FOLDERS");
    // The duration was left at 0, so the same row still differs and is tried again. That it is
    // taken now also shows that the earlier answer "missing" was not remembered.
    EXPECT_TRUE(fresh.Refresh(std::make_unique<TRootsRecord>(row).get(), false));
    EXPECT_EQ(fresh.GetLastDuration(), 0.5);
    const int asked = db.TableQuestions;
    EXPECT_TRUE(fresh.FoldersTableExists());
    EXPECT_EQ(db.TableQuestions, asked);

    // Paused only by the exact text.
    for (const auto& [text, paused] : {std::pair<QString, bool>{"scan paused", true},
                                       {"scan paused!", false},
                                       {"Error: scan paused", false}}) {
        QVariantList r = SampleRow();
        r[rcERROR] = text;
        EXPECT_EQ(Load(r)->ScanPaused(), paused) << text.toStdString();
    }

    // An older database without DIR_TREE_SIM leaves the flag as it was, and
    // a row without the later columns reads what it has.
    auto root = Load(SampleRow());
    // Cuts the row just before DIR_TREE_SIM, so that column is absent rather than NULL.
    const TRootsRecord older(SampleRow().mid(0, rcDIR_TREE_SIM));
    root->Refresh(&older, true);
    EXPECT_TRUE(root->GetCalcDirTreeSim());
    const TRootsRecord veryOld(SampleRow().mid(0, rcLAST_DURATION));
    // The change comes from ERROR going from "Error: disk gone" to empty. The error code is also
    // missing but keeps its 5.
    EXPECT_TRUE(root->Refresh(&veryOld, true)); // a missing ERROR reads as empty
    EXPECT_EQ(root->ErrorText(), "");
    EXPECT_EQ(root->ErrorCode(), 5);
    // None reads nothing.
    EXPECT_FALSE(root->Refresh(static_cast<const TRootsRecord*>(nullptr), true));
    EXPECT_FALSE(root->Refresh(TDBRecordSetPtr(), true));
}

TEST_F(RootTest, EqualsByRootID)
{
    auto a = Load(SampleRow());
    auto b = Load(SampleRow());
    QVariantList other = SampleRow();
    other[rcROOT_ID] = 9;
    auto c = Load(other);
    // Two separate objects with ROOT_ID 7 are equal; a different id or a null pointer is not.
    EXPECT_TRUE(a->Equals(b.get()));
    EXPECT_FALSE(a->Equals(c.get()));
    EXPECT_FALSE(a->Equals(nullptr));
    // The prefix is put directly before the table name, so it must bring its own dot; RoundTrip
    // passes an empty one.
    EXPECT_EQ(TCustomRootData::GetRootsQuery("x."), "SELECT " + TRootsRecord::ColumnList() + " FROM x.ROOTS");
}

// --- a real ROOTS row ------------------------------------------------------------------------

namespace {

// Creates ROOTS, inserts the sample row with bound parameters, reads it
// back through the root's own query and checks every field.
void RoundTrip(TDBType dialect, const QString& connectionString)
{
    TDBConnectionPtr connection = OpenDatabaseConnection(connectionString);
    // The MySQL dialect hands the script loader the database name from the connection string;
    // Firebird gets an empty name.
    const QString dbName = dialect == MY_SQL ? GetConnectionStringDatabase(connectionString) : QString();
    connection->ExecuteScript(LoadTableCreationScript(
        TDBScriptType::ct_table, tt_roots, TestEnv::sourceDir() + "/db/scripts", dbName, "", dialect));
    // Must exist before the root is built, or the last duration would stay 0 and
    // ExpectSampleFields would fail.
    connection->Execute("CREATE TABLE T_7_FOLDERS (FO_ID INTEGER)");

    const QVariantList row = SampleRow();
    QStringList marks;
    for (int i = 0; i < row.size(); ++i)
        marks << "?";
    connection->Execute(
        "INSERT INTO ROOTS (" + TRootsRecord::ColumnList() + ") VALUES (" + marks.join(',') + ")", row);

    // Shares the connection, so the root's question about its FOLDERS table is answered by the
    // real database.
    TTestDataBase gateway(dialect, connection);
    auto rs = connection->Query(TCustomRootData::GetRootsQuery(""));
    ASSERT_FALSE(rs->Eof());
    // The record is read by column index, so the query must deliver exactly as many columns as the
    // rc indexes cover.
    ASSERT_EQ(rs->FieldCount(), rcColumnCount);
    const TRootsRecord record = TRootsRecord::FromRecordSet(*rs);
    TTestRoot root(&gateway, &record);
    ExpectSampleFields(root);
    EXPECT_TRUE(root.HasBeenScanned());
    EXPECT_EQ(TCustomRootData::ScanTypeOfRow(record), TScanType::st_Windows);
    // Reading the same row again changes nothing.
    EXPECT_FALSE(root.Refresh(rs, true));
    // Lets go of the record set before the connection that produced it.
    rs.reset();
    connection.reset();
}

} // namespace

TEST_F(RootTest, RealRowOnFirebird)
{
    // A new temporary directory per run, so the file does not exist yet and the script can create
    // ROOTS in an empty database.
    const QString file = TestEnv::makeTempDir("fbroots") + "/roots.fdb";
    CreateFirebirdDatabase(file);
    RoundTrip(FIREBIRD, FirebirdFileConnectionString(file));
}

TEST_F(RootTest, RealRowOnMariaDB)
{
    QString why;
    TestMariaDB* server = TestMariaDB::Get(&why);
    // The skip returns from the test, so a null server is not used below; the message carries the
    // reason that Get put into why.
    if (!server)
        GTEST_SKIP() << why.toStdString();
    RoundTrip(MY_SQL, server->CreateDatabase());
}

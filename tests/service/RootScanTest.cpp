/*
 * Checks how a root reports and runs a scan, from status rows and error reports through the
 * schedule and the SQL texts to starting the first job on a thread pool. A recording writer
 * collects the rows a root would write, so assertions read them from memory. The registry values
 * and the event log outlive a single test: SetUp resets three error values, while log entries are
 * compared by the count before and after. The job factory and the option source are static hooks,
 * and TearDown takes them out again.
 */
#include "DBSchema.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "EventLogStore.h"
#include "Exceptions.h"
#include "FileSystemEnumerator.h"
#include "RegUtils.h"
#include "RootOptions.h"
#include "ScanRecordsFixture.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "TestEnv.h"
#include "WorkItem.h"
#include "WorkerThreadPool.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>

namespace {

QString RootValue(const char* pName)
{
    return TCustomRootData::SettingsKey + '\\' + pName;
}

// Relies on ReadAll returning the newest record last; an empty log gives an empty string, so a
// comparison fails instead of reading past the list.
QString LastEventText()
{
    const QList<TEventLogStoreRecord> records = TEventLogStore().ReadAll();
    return records.isEmpty() ? QString() : records.last().MessageText;
}

// The log is not emptied between tests, so callers take this count before an action and compare
// the difference, never an absolute number.
int EventCount()
{
    return TEventLogStore().ReadAll().size();
}

class RootScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // tzset makes the C library take up the changed variable; without it, local time
        // conversions could still use the machine's zone.
        setenv("TZ", "UTC", 1);
        tzset();
        TFileSystemEnumerator::RegisterWithFactory();
        // ReportError and AbortScan leave these values in the registry, so a test that expects 0
        // or an empty text would otherwise see what an earlier one wrote.
        TRegUtils::SetKeyValue(RootValue("LastServiceError"), 0);
        TRegUtils::SetKeyString(RootValue("LastScanErrorMessage"), QString());
        TRegUtils::SetKeyString(RootValue("LastAccessDeniedPath"), QString());
    }
    void TearDown() override
    {
        // The factory set in the last test captures that test's local variables by reference and
        // must not outlive it. Clearing it also restores the state in which Scan throws
        // ENotImplemented.
        TCustomRootData::SetScanJobFactory(nullptr);
        TRootOptions::SetSource(nullptr);
    }
};

// Gives a pool something to run that only leaves a count behind, so a test can tell that the job
// ran and how often.
class TCountingJob : public TBasicWorkItem {
public:
    void DoWork() override { ++Runs; }
    // Static because the job object is handed to the pool, atomic because the pool's threads
    // increment it. It keeps its value between tests, so whoever checks it sets it to 0 first.
    static inline std::atomic<int> Runs{0};
};

} // namespace

TEST_F(RootScanTest, StatusIsWrittenOncePerIntervalAndCutTo255)
{
    TTestRoot root("/srv/data");
    TRecordingWriter* writer = root.InstallWriter();
    TOneEntryEnumerator entry("", attrDirectory);
    TFolderDataHM* rootFolder = TFolderDataHM::CreateRootFolder(&root, &entry);
    rootFolder->SizeRecord().Files = 12;
    // One hour in milliseconds, so the second call below surely falls within the interval however
    // slow the machine is.
    root.SetStatusInterval(3600 * 1000);

    // 10 characters of folder plus 290 make a path of 300, so the status exceeds 255 characters
    // whatever the computer is called.
    const QString longPath = "/srv/data/" + QString(290, 'p');
    root.UpdateScanStatus(longPath, true);
    root.UpdateScanStatus("/srv/data/second", true); // within the interval: nothing
    ASSERT_EQ(writer->Statuses.size(), 1u);
    // The cut applies to the finished sentence, not to the path: the closing quote is lost, and a
    // longer computer name leaves less of the path.
    const QString expected =
        QString("Server \"%1\" scans \"%2\"").arg(TSystem::GetComputerName(), longPath).left(255);
    EXPECT_EQ(writer->Statuses[0].Status, expected);
    EXPECT_EQ(writer->Statuses[0].Status.size(), 255);
    EXPECT_TRUE(writer->Statuses[0].RootFolderInformation);
    EXPECT_EQ(writer->Statuses[0].FileCount, 12);
    EXPECT_EQ(writer->Statuses[0].RootID, 7);

    // With an interval of 0 the next call writes at once, although the first status was written
    // only a moment ago.
    root.SetStatusInterval(0);
    root.UpdateScanStatus("/srv/data/x", false);
    ASSERT_EQ(writer->Statuses.size(), 2u);
    // The flag follows the call's second argument, but the file count of 12 is written either way.
    EXPECT_FALSE(writer->Statuses[1].RootFolderInformation);
    EXPECT_EQ(writer->Statuses[1].FileCount, 12);

    // A status is only information, so a writer that fails must not end the scan: the exception
    // has to stay inside UpdateScanStatus.
    writer->Fail = true;
    EXPECT_NO_THROW(root.UpdateScanStatus("/srv/data/y", false));
}

TEST_F(RootScanTest, ErrorReportReachesLogRowAndRegistry)
{
    TTestRoot root("/srv/data");
    TRecordingWriter* writer = root.InstallWriter();
    // Shows up as NextScan in the recorded error row below.
    root.SetUpdateNextScanTimeAtEnd(true);
    const int before = EventCount();

    // One two-line message serves three targets: the row and the registry keep only the text
    // before the first line break, while the event log gets all of it after a heading with the
    // root's path.
    root.ReportError("Access is denied.\r\nsecond line", 5, false);
    ASSERT_EQ(writer->Errors.size(), 1u);
    EXPECT_EQ(writer->Errors[0].Message, "Access is denied.");
    EXPECT_EQ(writer->Errors[0].Code, 5);
    EXPECT_FALSE(writer->Errors[0].LastScan);
    EXPECT_TRUE(writer->Errors[0].NextScan);
    EXPECT_EQ(EventCount(), before + 1);
    EXPECT_EQ(LastEventText(),
              "Error in File System scan \"/srv/data\":\r\nAccess is denied.\r\nsecond line");
    EXPECT_EQ(TRegUtils::GetKeyValue(RootValue("LastServiceError")), 16);
    EXPECT_EQ(TRegUtils::GetKeyString(RootValue("LastScanErrorMessage")), "Access is denied.");
    EXPECT_EQ(TRegUtils::GetKeyString(RootValue("LastAccessDeniedPath")), "/srv/data");

    // The upper-case word in the message and code 1460 both point to a timeout; the log entry then
    // ends with a hint about the server, after the message itself.
    root.ReportError("Connection TIMEOUT", 1460, false);
    EXPECT_TRUE(
        LastEventText().endsWith("Connection TIMEOUT\r\nNote: A timeout error most likely indicates that "
                                 "the server is not reachable. Please check if the server has been "
                                 "started correctly."));

    // Silent: only the row.
    TRegUtils::SetKeyValue(RootValue("LastServiceError"), 0);
    // Counted anew, because the two reports above have each added an entry.
    const int events = EventCount();
    root.ReportError("quiet", 3, true);
    EXPECT_EQ(writer->Errors.back().Message, "quiet");
    EXPECT_EQ(EventCount(), events);
    EXPECT_EQ(TRegUtils::GetKeyValue(RootValue("LastServiceError")), 0);
}

TEST_F(RootScanTest, ErrorReportWithoutMessageTakesTheLastSystemError)
{
    TTestRoot root("/srv/data");
    TRecordingWriter* writer = root.InstallWriter();
    // Set after the root and writer exist, so that their construction cannot overwrite errno
    // before it is read.
    errno = ENOENT;
    const quint32 code = GetLastOSError();
    // An empty message with code 0 makes ReportError fetch the system error itself. The row then
    // holds that code and the first line of its system text.
    root.ReportError(QString(), 0, true);
    ASSERT_EQ(writer->Errors.size(), 1u);
    EXPECT_EQ(writer->Errors[0].Code, static_cast<int>(code));
    EXPECT_EQ(writer->Errors[0].Message, SysErrorMessage(code).section(QRegularExpression("[\r\n]"), 0, 0));
}

TEST_F(RootScanTest, AbortIsReportedAndClearedByTheNextScanOfThePath)
{
    TTestRoot root("/srv/data");
    // The second argument asks for the abort to be reported, which leaves 32 in LastServiceError,
    // where ReportError leaves 16.
    EXPECT_TRUE(root.AbortScan("stopped by user", true));
    EXPECT_TRUE(root.Aborted());
    EXPECT_EQ(root.AbortMessage(), "stopped by user");
    EXPECT_EQ(TRegUtils::GetKeyValue(RootValue("LastServiceError")), 32);
    EXPECT_EQ(TRegUtils::GetKeyString(RootValue("LastAccessDeniedPath")), "/srv/data");

    // Differs in path and ID, so starting its scan must not wipe the error recorded for
    // "/srv/data".
    TTestRoot other("/srv/other", 8);
    other.StartScanPool(std::make_shared<TCountingJob>(), 1, 80, nullptr, true);
    EXPECT_EQ(TRegUtils::GetKeyValue(RootValue("LastServiceError")), 32); // another path keeps it

    // Starting the pool for the path that failed clears both the registry values and the root's
    // own abort state; a leftover abort would otherwise mark the new scan as cancelled.
    root.StartScanPool(std::make_shared<TCountingJob>(), 1, 80, nullptr, true);
    EXPECT_EQ(TRegUtils::GetKeyValue(RootValue("LastServiceError")), 0);
    EXPECT_TRUE(TRegUtils::GetKeyString(RootValue("LastScanErrorMessage")).isEmpty());
    EXPECT_TRUE(TRegUtils::GetKeyString(RootValue("LastAccessDeniedPath")).isEmpty());
    EXPECT_FALSE(root.Aborted());
    EXPECT_TRUE(root.AbortMessage().isEmpty());
}

TEST_F(RootScanTest, AfterScanStatementPerOutcome)
{
    // The upper-cased copy of this text still has to give code 1223, so the abort message is
    // recognised regardless of case; any other message gives 1067.
    const QString cancelled = SysErrorMessage(WinError::CANCELLED);
    // Each case gives only the part of the statement between SCANNOW=0 and the WHERE clause, since
    // the rest is the same for all outcomes. Only a complete scan writes LAST_DURATION,
    // SCANNED_FILES and CLEAN_COLLECT; an abort writes its text and code instead of any file
    // totals.
    const struct {
        const char* name;
        bool aborted;
        QString message;
        bool errorWritten;
        QString expectedTail;
    } cases[] = {
        {"complete", false, QString(), false,
         ", LAST_DURATION=0.5, SCANNED_FILES=42, CLEAN_COLLECT= 0 , TOTAL_FILES=42, FILES_SCANNED=1"},
        {"error written", false, QString(), true, ", TOTAL_FILES=42, FILES_SCANNED=1"},
        {"cancelled", true, cancelled.toUpper(), false,
         ", ERROR='" + cancelled.toUpper() + "', ERROR_CODE=1223, FILES_SCANNED=1"},
        {"other abort", true, "it's over", false, ", ERROR='it''s over', ERROR_CODE=1067, FILES_SCANNED=1"},
    };
    for (const auto& c : cases) {
        TTestRoot root("/srv/data", 9);
        root.SetLastScanTime(45000.25);
        root.SetLastDuration(0.5);
        if (c.aborted)
            root.AbortScan(c.message, false);
        // Set after the possible abort and before the query is built, because
        // GetUpdateAfterScanQuery chooses its columns from this state.
        root.SetErrorWritten(c.errorWritten);
        const QString query = root.GetUpdateAfterScanQuery(42);
        EXPECT_EQ(query, "UPDATE " + RootsTableName() +
                             " SET LASTSCAN_TIME=" + TDateUtils::ToSQLString(45000.25) +
                             ", STATUS='', SCANNOW=0" + c.expectedTail + " WHERE ROOT_ID=9")
            << c.name;
        // The count is taken over even when the statement leaves it out, as it does after an
        // abort.
        EXPECT_EQ(root.NewFileCount(), 42);
        if (c.aborted) {
            EXPECT_EQ(root.ErrorCode(), QString(c.name) == "cancelled" ? 1223 : 1067);
        }
    }
}

TEST_F(RootScanTest, ScheduleFromItsColumns)
{
    TTestRoot root("/srv/data");
    // A scan hour of exactly 1 means no schedule, week days or not.
    EXPECT_FALSE(root.RefreshScheduleTrigger(TValueRow({1, 1.0, 0x7F, 0, 0})));
    // Without a schedule there is no trigger to ask, so the next scan time is 0 rather than a
    // date.
    EXPECT_FALSE(root.ScheduledScanActive());
    EXPECT_EQ(root.CalculateNextScanTime(), 0);

    // The values stand in the order of the SELECT list checked at the end of this test. The
    // interval 2.7 loses its fraction and becomes 2, and the result tells whether the schedule
    // changed.
    EXPECT_TRUE(root.RefreshScheduleTrigger(TValueRow({2.7, 0.75, 0x04, 0, QVariant()})));
    ASSERT_TRUE(root.ScheduledScanActive());
    EXPECT_EQ(root.GetScheduleTrigger()->GetScheduleType(), TScheduleType::st_Weekly);
    EXPECT_EQ(root.ScheduleInterval(), 2u);
    EXPECT_GT(root.CalculateNextScanTime(), Now());
    // The same values again change nothing, whichever weekday is today's.
    EXPECT_FALSE(root.RefreshScheduleTrigger(TValueRow({2.7, 0.75, 0x04, 0, QVariant()})));
    // Runs through 0x02 to 0x80, one bit at a time. Only the repeated call is checked: a mask that
    // did not survive the comparison would report a change on every refresh.
    for (int day = 1; day <= 7; ++day) { // the row's week-day bits
        root.RefreshScheduleTrigger(TValueRow({2.7, 0.75, 1 << day, 0, QVariant()}));
        EXPECT_FALSE(root.RefreshScheduleTrigger(TValueRow({2.7, 0.75, 1 << day, 0, QVariant()}))) << day;
    }
    // The loop ended with 0x80, so going back to 0x04 is a real change again.
    EXPECT_TRUE(root.RefreshScheduleTrigger(TValueRow({2.7, 0.75, 0x04, 0, QVariant()})));

    // With neither week days nor month days set, the schedule falls back to daily.
    EXPECT_TRUE(root.RefreshScheduleTrigger(TValueRow({3, 0.25, 0, 0, QVariant()})));
    EXPECT_EQ(root.GetScheduleTrigger()->GetScheduleType(), TScheduleType::st_Daily);
    EXPECT_EQ(root.ScheduleInterval(), 3u);
    EXPECT_EQ(root.GetScheduleQuery(QString()), "SELECT SCANINTERVALL, SCANHOUR, SCHEDULE_WEEK_DAYS, "
                                                "SCHEDULE_MONTH_DAYS, NEXTSCAN_TIME FROM " +
                                                    RootsTableName() + " WHERE ROOT_ID = 7");
}

TEST_F(RootScanTest, ScanStateChangedQueryQuotesTheServerName)
{
    // The third argument limits the query to roots asking for a refresh, so the scan-now and
    // next-scan conditions are absent.
    EXPECT_EQ(
        TCustomRootData::GetScanStateChangedQuery("host", QString(), true, FIREBIRD),
        "SELECT PATH FROM " + RootsTableName() +
            " WHERE ( (REFRESH_ROOTS <> 0) ) and ((SERVER_NAME = '') or (SERVER_NAME like ('%host%')))");
    const QString all = TCustomRootData::GetScanStateChangedQuery("o'host", QString(), false, FIREBIRD);
    // The current time stands in the middle of this text, so only the pieces around it can be
    // compared.
    EXPECT_TRUE(all.contains(" WHERE ( (SCANNOW <> 0) or ((NEXTSCAN_TIME < ")) << qPrintable(all);
    EXPECT_TRUE(all.contains(") and (NEXTSCAN_TIME <> 0)) or  (REFRESH_ROOTS <> 0) ) and "))
        << qPrintable(all);
    // The quote is doubled inside the literal; a single one would end the string and break the
    // statement.
    EXPECT_TRUE(all.endsWith("(SERVER_NAME like ('%o''host%')))")) << qPrintable(all);
}

TEST_F(RootScanTest, AccessibilityIsReportedOncePerFailureRun)
{
    const QString dir = TestEnv::makeTempDir("rootscan-access");
    TTestRoot good(dir);
    EXPECT_TRUE(good.IsAccessible(0));

    TTestRoot missing(dir + "/gone");
    TRecordingWriter* writer = missing.InstallWriter();
    const int events = EventCount();
    // The first failure writes an error row and a log entry and sets LastErrorReported; the next
    // one still answers false but leaves the log alone.
    EXPECT_FALSE(missing.IsAccessible(0));
    EXPECT_TRUE(missing.LastErrorReported());
    ASSERT_EQ(writer->Errors.size(), 1u);
    EXPECT_EQ(writer->Errors[0].Code, static_cast<int>(WinError::PATH_NOT_FOUND));
    EXPECT_EQ(EventCount(), events + 1);
    EXPECT_FALSE(missing.IsAccessible(0)); // reported again only silently
    EXPECT_EQ(EventCount(), events + 1);
}

TEST_F(RootScanTest, ScanStartsTheFirstJobOnTheRootsPool)
{
    TTestRoot root("/srv/data");
    // Depends on no factory being installed, which is why TearDown of the preceding test has to
    // clear it.
    EXPECT_THROW(root.Scan(), ENotImplemented); // no job maker installed
    TOneEntryEnumerator entry("", attrDirectory);
    TFolderDataHM::CreateRootFolder(&root, &entry);
    EXPECT_THROW(root.Scan(root.RootFolder(), nullptr), ENotImplemented);

    bool initialSeen = false;
    TCustomRootData::SetScanJobFactory(
        [&](TCustomRootData* pRoot, TFolderDataHM* pRootFolder, IScanDataBase*, bool pInitial) {
            EXPECT_EQ(pRoot, &root);
            EXPECT_EQ(pRootFolder, root.RootFolder());
            initialSeen = pInitial;
            return std::make_shared<TCountingJob>();
        });
    TCountingJob::Runs = 0;
    std::atomic<bool> finished{false};
    // With nullptr for the folder, Scan falls back to the root folder created above, as the
    // factory's second check confirms.
    root.Scan(nullptr, [&](TWorkerThreadPool*) { finished = true; });
    EXPECT_TRUE(initialSeen); // no completed scan yet
    EXPECT_FALSE(root.ScanMultiThreaded());
    // The loop pumps this thread's events while it waits, so that a completion delivered through
    // them can arrive; the 30 seconds only keep a failure from hanging the run.
    const QDeadlineTimer deadline(30000);
    while (!finished && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(finished);
    EXPECT_EQ(TCountingJob::Runs, 1);
    ASSERT_NE(root.ScanPool(), nullptr);
    // 8 threads and 80 percent apply while no option source is set. ScanMultiThreaded is still
    // false, because this is an initial scan.
    EXPECT_EQ(root.ScanPool()->MaxRunningThreads(), 8);
    EXPECT_EQ(root.ScanPool()->MaxCpuUsage(), 80);
    EXPECT_TRUE(root.ScanPool()->UseLIFO());

    // An update scan with several threads makes folders lock.
    root.SetHistory(0.01, 30);
    // OptionsExist has to be true for the values to count; the thread and CPU limits checked below
    // come from here.
    TRootOptions::SetSource([] {
        TRootOptionValues values;
        values.OptionsExist = true;
        values.MaxSubThreads = 3;
        values.MaxCPUUsage = 60;
        return values;
    });
    // Must be reset before Scan, or the wait below would end at once on the first scan's result.
    finished = false;
    root.Scan(nullptr, [&](TWorkerThreadPool*) { finished = true; });
    EXPECT_FALSE(initialSeen);
    EXPECT_TRUE(root.ScanMultiThreaded());
    EXPECT_EQ(root.GetMaxThreads(), 3);
    EXPECT_EQ(root.ScanPool()->MaxCpuUsage(), 60);
    const QDeadlineTimer second(30000);
    while (!finished && !second.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(finished);

    // Any pointer to the folder or the scan database taken earlier is invalid after this.
    root.FreeScanObjects();
    EXPECT_EQ(root.RootFolder(), nullptr);
    EXPECT_EQ(root.ScanDataBase(), nullptr);
}

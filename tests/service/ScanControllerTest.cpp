// The scan controller in this process on an embedded Firebird file, with a
// stand-in scan job: requests, schedules, notifications, interrupted scans
// and the connection's failure and return.
#include "ScanController.h"

#include "AppPaths.h"
#include "ConnectionString.h"
#include "CustomRootData.h"
#include "DBSchema.h"
#include "DateTime.h"
#include "EventLogStore.h"
#include "FileSystemEnumerator.h"
#include "FirebirdEmbedded.h"
#include "FolderDataHM.h"
#include "RegUtils.h"
#include "RootList.h"
#include "ServiceDataBase.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "TestEnv.h"
#include "WorkItem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QString Value(const QString& pName)
{
    return TScanController::SettingsKey + '\\' + pName;
}

// Gives every entry, because one step can write several and the wanted one need not be the last.
QStringList EventTexts()
{
    QStringList texts;
    for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
        texts << r.MessageText;
    return texts;
}

// The stand-in for the scan job: counts three files and, when asked, runs
// until it is told to stop.
class TFakeScanJob : public TBasicWorkItem {
public:
    // Both pointers are borrowed: root and folder must stay alive until the job has ended.
    TFakeScanJob(TCustomRootData* pRoot, TFolderDataHM* pFolder) : fRoot(pRoot), fFolder(pFolder) {}
    void DoWork() override
    {
        ++Started;
        // The factory passes on whatever folder it is given, so a null one is skipped rather than
        // dereferenced.
        if (fFolder)
            fFolder->SizeRecord().Files = 3;
        // Writes the status row from the job itself, so it can collide with a test that updates
        // the same ROOTS row at that moment.
        fRoot->UpdateScanStatus(fRoot->FullPath(), true);
        // Ends in two ways: the test clears Block, or the controller terminates the job. The short
        // sleep keeps the wait from using a whole core.
        while (Block && !Terminated())
            QThread::msleep(5);
    }
    // The controller's factory makes the jobs, so a test has no object to talk to and steers them
    // through static members. They are atomic because a job reads them while the test changes
    // them.
    static inline std::atomic<bool> Block{false};
    static inline std::atomic<int> Started{0};

private:
    TCustomRootData* fRoot;
    TFolderDataHM* fFolder;
};

// Gives each test its own database path, a clean settings key and a second connection for
// checking. The usual order is CreateDatabase, AddRoot, Start, then ScanRoots and FinishScan;
// Start comes last in the preparation because it already connects and reads the roots.
class ScanControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        TEventLogStore::SetSyslogMirror(false);
        TFileSystemEnumerator::RegisterWithFactory();
        TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
        // Removes settings left by earlier tests, including the connection string, which one test
        // needs to be absent.
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        // Tests change a ROOTS row and expect the very next ScanRoots call to notice it, so no
        // interval may lie between two reads.
        TRegUtils::SetKeyValue(Value("UpdateRootsInterval"), 0);
        TCustomRootData::SetScanJobFactory([](TCustomRootData* root, TFolderDataHM* folder, IScanDataBase*,
                                              bool) { return std::make_shared<TFakeScanJob>(root, folder); });
        TFakeScanJob::Block = false;
        TFakeScanJob::Started = 0;
        // A list left by an earlier run would make the controller mark the roots named in it as
        // interrupted.
        QFile::remove(AppPaths::DataDir() + "/Harrowmere_Agent.scanning");
        dir = TestEnv::makeTempDir("controller");
        scanned = TestEnv::makeTempDir("controller-tree");
        TestEnv::writeFile(scanned + "/a.txt", "abc");
        // Only a name so far. CreateDatabase makes the file, which lets one test start with the
        // database missing.
        file = dir + "/scan.fdb";
    }
    void TearDown() override
    {
        // The controller goes first, while the factory and the settings still exist, and Shutdown
        // gives a running scan up to five seconds to stop. It is null when a test ended before
        // creating it.
        if (controller)
            controller->Shutdown(5000);
        controller.reset();
        check.reset();
        TCustomRootData::SetScanJobFactory(nullptr);
        TRegUtils::DeleteHive(TScanController::SettingsKey);
    }

    void CreateDatabase()
    {
        // The file has to exist before the Sql call below, since that opens the checking
        // connection through cs.
        CreateFirebirdDatabase(file);
        cs = FirebirdFileConnectionString(file);
        Sql(LoadTableCreationScript(TDBScriptType::ct_table, tt_roots, TestEnv::sourceDir() + "/db/scripts",
                                    "", "", FIREBIRD),
            {}, true);
    }
    TDBConnectionPtr Check()
    {
        // Opened on first use and then kept, so a later change of cs does not affect it. It is
        // separate from the controller's connection and therefore sees only what the controller
        // has committed.
        if (!check) {
            check = TDBConnection::Create(cs);
            check->Open();
        }
        return check;
    }
    // With script set, the text goes to ExecuteScript and the values are ignored.
    void Sql(const QString& sql, const QVariantList& values = {}, bool script = false)
    {
        if (script)
            Check()->ExecuteScript(sql);
        else
            Check()->Execute(sql, values);
    }
    // A missing row and a NULL column both give a null QVariant, so isNull alone does not prove
    // that the root exists. The column name is joined into the text because SQL cannot bind
    // identifiers.
    QVariant Field(int rootId, const QString& column)
    {
        auto rows = Check()->Query("SELECT " + column + " FROM ROOTS WHERE ROOT_ID=?", {rootId});
        return rows->Eof() ? QVariant() : rows->Field(0);
    }
    // The defaults describe a root that asks for nothing: no scan request and no next scan time.
    // The prefix T_<id> gives each root its own tables, for example T_1, although all of them scan
    // the same tree.
    void AddRoot(int id, const QString& serverName = QString(), bool scanNow = false, double nextScan = 0)
    {
        Sql("INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, NEXTSCAN_TIME, "
            "ERROR, FLAGS, "
            "NOTIFICATION, LAST_DURATION) VALUES (?, ?, ?, ?, ?, ?, '', 0, 0, 0)",
            {id, scanned, QString("T_%1").arg(id), serverName.isNull() ? QString("") : serverName,
             scanNow ? 1 : 0, nextScan});
    }
    void Start()
    {
        // Must be written before RefreshSettings, which reads it and connects.
        TRegUtils::SetKeyString(Value("ConnectionString"), cs);
        controller = std::make_unique<TScanController>(true);
        // Records the requested milliseconds and returns at once, so tests can check delays of
        // many seconds without waiting. It captures the fixture, which outlives the controller
        // because TearDown resets that first.
        controller->SetWaitFunction([this](quint32 ms) {
            waits << ms;
            return true;
        });
        // A fixed 7 replaces the random length, so the wait can be recognised in the recorded
        // list.
        controller->SetRandomWait([] { return 7u; });
        controller->RefreshSettings();
    }
    // Runs steps until the scan is over (its end comes through this
    // thread's events).
    void FinishScan()
    {
        QDeadlineTimer deadline(30000);
        // The job's end needs both steps: processing events delivers it to this thread, and
        // ProcessScanEnd lets the controller finish the scan. The deadline stops a job that never
        // ends from blocking the run.
        while (controller->ScanActive() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            controller->ProcessScanEnd();
            QThread::msleep(5);
        }
        // A fatal assertion in a helper leaves only the helper; the calling test carries on after
        // it.
        ASSERT_FALSE(controller->ScanActive());
    }

    QString dir, scanned, file, cs;
    TDBConnectionPtr check;
    std::unique_ptr<TScanController> controller;
    // Holds every wait since the last clear, so a test clears it before checking a single step.
    QList<quint32> waits;
};

} // namespace

TEST_F(ScanControllerTest, ScanNowIsScannedAndReportedInRoots)
{
    CreateDatabase();
    AddRoot(1, QString(), true);
    Start();
    ASSERT_TRUE(controller->Connected());
    // The default of -1 tells a value that was never written from the 0 that reports success.
    EXPECT_EQ(TRegUtils::GetKeyValue(Value("LastServiceError"), -1), 0);
    EXPECT_EQ(waits.value(0), 5000u); // the first connect waits 5 s

    controller->ScanRoots();
    EXPECT_TRUE(waits.contains(7u)); // a root open to every computer waits a random time first
    FinishScan();
    EXPECT_EQ(TFakeScanJob::Started.load(), 1);

    EXPECT_EQ(Field(1, "SCANNOW").toInt(), 0);
    EXPECT_FALSE(Field(1, "FIRSTSCAN_TIME").isNull());
    EXPECT_FALSE(Field(1, "LASTSCAN_TIME").isNull());
    // The times count in days, so 1.0 / 86400 allows a difference of one second.
    EXPECT_NEAR(Field(1, "LASTSCAN_TIME").toDouble(), Field(1, "FIRSTSCAN_TIME").toDouble(), 1.0 / 86400);
    // The 3 comes from the job's folder record; the tree itself holds a single file.
    EXPECT_EQ(Field(1, "SCANNED_FILES").toInt(), 3);
    EXPECT_EQ(Field(1, "TOTAL_FILES").toInt(), 3);
    EXPECT_GT(Field(1, "CAPACITY").toLongLong(), 0);
    EXPECT_GT(Field(1, "CLUSTER_SIZE").toInt(), 0);
    EXPECT_EQ(Field(1, "STATUS").toString(), QString());
    EXPECT_TRUE(EventTexts().contains("Start initial scan: \"" + scanned + "\""));
    // The duration varies from run to run, so only the beginning and the end of the entry are
    // compared.
    bool finished = false;
    for (const QString& t : EventTexts())
        finished |= t.startsWith("Initial scan finished: \"" + scanned + "\"\r\nDuration: ") &&
                    t.endsWith("; Scanned files: 3");
    EXPECT_TRUE(finished);
    // The index the GUI reads the root's branches through is there.
    EXPECT_FALSE(
        Check()->Query("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME='INDEX_T_1_FILES_FILE_TYPES'")->Eof());

    // The request was taken: nothing starts again.
    controller->ScanRoots();
    EXPECT_FALSE(controller->ScanActive());
    EXPECT_EQ(TFakeScanJob::Started.load(), 1);
}

// "DropGuiIndexesBeforeScan" decides whether the GUI's indexes are gone while
// a scan writes; the scan's end makes them again either way.
TEST_F(ScanControllerTest, TheGuiIndexesGoWhileAScanRunsOnlyWhenSet)
{
    CreateDatabase();
    AddRoot(1, QString(), true);
    Start();
    controller->ScanRoots();
    FinishScan();
    // Asks the database's own catalogue through the second connection, so it shows the real state
    // even in the middle of a scan.
    auto indexed = [&] {
        return !Check()
                    ->Query("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME=?", {QString("INDEX_T_1_FILES_1")})
                    ->Eof();
    };
    ASSERT_TRUE(indexed());
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        TRegUtils::SetKeyValue(Value("DropGuiIndexesBeforeScan"), drop ? 1 : 0);
        // Holds the job in its loop, so that the indexes can be looked at while the scan is
        // certainly still running.
        TFakeScanJob::Block = true;
        // The first scan has used up its request, so each round needs a new one.
        Sql("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
        controller->ScanRoots();
        ASSERT_TRUE(controller->ScanActive());
        // Has to be checked before Block is released, because the end of the scan creates the
        // indexes again and would hide the difference.
        EXPECT_EQ(indexed(), !drop);
        TFakeScanJob::Block = false;
        FinishScan();
        EXPECT_TRUE(indexed());
    }
}

TEST_F(ScanControllerTest, RootsOfOtherComputersAreNotStartedAndScheduledRootsAre)
{
    CreateDatabase();
    AddRoot(1, "another-computer", true);
    // 1440 minutes make a day, so this root has been due for one minute and root 3 for two.
    AddRoot(2, QString(), false, double(Now()) - 1.0 / 1440);
    AddRoot(3, QString(), false, double(Now()) - 2.0 / 1440); // due earlier: first
    Start();
    controller->ScanRoots();
    ASSERT_NE(controller->CurrentScanRoot(), nullptr);
    EXPECT_EQ(controller->CurrentScanRoot()->RootID(), 3);
    FinishScan();
    // A single ScanRoots call starts one root only: root 2 is due as well but still waits. Root 1
    // keeps its request for the computer it names.
    EXPECT_FALSE(Field(3, "LASTSCAN_TIME").isNull());
    EXPECT_TRUE(Field(2, "LASTSCAN_TIME").isNull());
    EXPECT_TRUE(Field(1, "FIRSTSCAN_TIME").isNull());
    EXPECT_EQ(Field(1, "SCANNOW").toInt(), 1);
}

TEST_F(ScanControllerTest, NotificationOneAbortsTheRunningScan)
{
    CreateDatabase();
    AddRoot(1, TSystem::GetComputerName(), true);
    // Without this the job could end by itself before the notification is written, and there would
    // be nothing to abort.
    TFakeScanJob::Block = true;
    Start();
    controller->ScanRoots();
    ASSERT_TRUE(controller->ScanActive());
    EXPECT_FALSE(waits.contains(7u)); // a root that names this computer needs no random wait
    // The GUI's write may meet the scan's status write on the same row: it tries again.
    for (int attempt = 0;; ++attempt) {
        try {
            Sql("UPDATE ROOTS SET NOTIFICATION=1, REFRESH_ROOTS=1 WHERE ROOT_ID=1");
            break;
        } catch (const std::exception&) {
            // Twenty failed attempts, each followed by 50 ms, give the status write about a second
            // to finish; the next failure ends the test instead of looping for ever.
            ASSERT_LT(attempt, 20);
            QThread::msleep(50);
        }
    }
    // This call reads the notification and stops the scan. Block is still true, so FinishScan can
    // only succeed because the job sees Terminated.
    controller->ScanRoots();
    FinishScan();
    EXPECT_EQ(Field(1, "NOTIFICATION").toInt(), 0);
    EXPECT_EQ(Field(1, "REFRESH_ROOTS").toInt(), 0);
    EXPECT_EQ(Field(1, "ERROR").toString(), SysErrorMessage(WinError::CANCELLED));
    EXPECT_EQ(Field(1, "ERROR_CODE").toInt(), 1223);
    EXPECT_FALSE(Field(1, "LASTSCAN_TIME").isNull());
}

TEST_F(ScanControllerTest, ARequestWrittenAfterTheReadIsNotCleared)
{
    CreateDatabase();
    AddRoot(1);
    Start();
    TCustomRootData* root = controller->RootList()->GetRootByID(1);
    ASSERT_NE(root, nullptr);
    Sql("UPDATE ROOTS SET NOTIFICATION=5 WHERE ROOT_ID=1"); // the GUI asked again after the read of 4
    // The value read goes along with the clearing, and the row is reset only if it still holds
    // that value. Here 5 is stored and 4 was read, so the newer request survives.
    controller->ClearNotifications(root, 4);
    EXPECT_EQ(Field(1, "NOTIFICATION").toInt(), 5);
    controller->ClearNotifications(root, 5);
    EXPECT_EQ(Field(1, "NOTIFICATION").toInt(), 0);
}

TEST_F(ScanControllerTest, OnlyOwnInterruptedScansAreMarked)
{
    CreateDatabase();
    AddRoot(1);                             // another service may be scanning it now
    AddRoot(2, TSystem::GetComputerName()); // only this computer scans it
    AddRoot(3);                             // this service was scanning it
    // Has no WHERE clause on purpose: all three roots look like scans begun a day ago and never
    // ended, so only the server name and the list file can tell them apart.
    Sql("UPDATE ROOTS SET FIRSTSCAN_TIME=?, LASTSCAN_TIME=NULL", {double(Now()) - 1});
    // The first line names the database and the next one root 3. An entry counts as this service's
    // own scan only together with that target.
    TestEnv::writeFile(AppPaths::DataDir() + "/Harrowmere_Agent.scanning",
                       ConnectionStringTarget(FirebirdFileConnectionString(file)).toUtf8() + "\n3\t\n");
    // The marking happens while the controller connects and reads the roots; no ScanRoots call is
    // needed.
    Start();
    const QString message = "The scan terminated unexpectedly. (See: Windows event log)";
    EXPECT_TRUE(Field(1, "LASTSCAN_TIME").isNull());
    EXPECT_EQ(Field(1, "ERROR").toString(), QString());
    for (int id : {2, 3}) {
        EXPECT_EQ(Field(id, "ERROR").toString(), message) << id;
        // 0x80004004 does not fit a signed 32-bit number, so the column holds it as -2147467260.
        EXPECT_EQ(Field(id, "ERROR_CODE").toInt(), qint32(0x80004004u)) << id;
        EXPECT_FALSE(Field(id, "LASTSCAN_TIME").isNull()) << id;
    }
}

TEST_F(ScanControllerTest, LostConnectionIsReportedMaskedAndTheControllerReconnects)
{
    // The file is missing at first.
    cs = BuildConnectionString(FIREBIRD, file, false, false, 0, QString(), QString(), "Secret-Pw-77",
                               "SYSDBA");
    // Nothing has created the file, so this first connect must fail and leave 4 in
    // LastServiceError.
    Start();
    EXPECT_FALSE(controller->Connected());
    EXPECT_EQ(TRegUtils::GetKeyValue(Value("LastServiceError"), -1), 4);
    const QStringList events = EventTexts();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.last().startsWith("The connection to the database failed!\r\nConnectionstring: "));
    // The entry quotes the connection string, so every logged text is searched for the password,
    // not just the last one.
    for (const QString& t : events)
        EXPECT_FALSE(t.contains("Secret-Pw-77")) << t.toStdString();

    // A second failure writes no second entry.
    const int before = EventTexts().size();
    waits.clear();
    controller->RefreshSettings();
    // After a failed connect the next attempt waits 15 seconds instead of the 5 of the first one.
    EXPECT_EQ(waits.value(0), 15000u);
    EXPECT_EQ(EventTexts().size(), before);

    // The database returns.
    const QString plain = cs;
    // Replaces cs with the plain file string, which is why the one with the password is saved
    // before and put back after. The controller's own setting in the registry is not touched.
    CreateDatabase();
    cs = plain;
    controller->RefreshSettings();
    EXPECT_TRUE(controller->Connected());
    EXPECT_EQ(TRegUtils::GetKeyValue(Value("LastServiceError"), -1), 0);
    EXPECT_TRUE(EventTexts().contains("Connection to database successful."));
}

TEST_F(ScanControllerTest, MissingConnectionStringIsReportedOnce)
{
    // Built by hand because Start would write a connection string, and this test needs the setting
    // to be absent.
    controller = std::make_unique<TScanController>(true);
    controller->SetWaitFunction([](quint32) { return true; });
    const int before = EventTexts().size();
    controller->RefreshSettings();
    controller->RefreshSettings();
    const QStringList events = EventTexts();
    ASSERT_EQ(events.size(), before + 1);
    EXPECT_TRUE(events.last().startsWith("Main service error: Tried to read database connection"));

    // An empty value with ReportToEventLog off writes nothing.
    TRegUtils::SetKeyString(Value("ConnectionString"), QString());
    controller->RefreshSettings();
    EXPECT_EQ(EventTexts().size(), before + 1);
}

// Server lists: this computer named later waits ten seconds per server before
// it (only when waiting is asked); a quoted entry holding ";" is one name.
TEST_F(ScanControllerTest, ObservingServerListDecidesAndDelays)
{
    CreateDatabase();
    Start();
    const QString self = controller->ServerName();
    // The expected wait is 10000 ms for each entry before this computer: in the second case "A"
    // and the quoted "x;y" make 20000, where splitting inside the quotes would give 30000. The
    // changed case of the name must not matter. An empty list follows successIfEmpty, and if
    // accepted waits the random 7.
    struct {
        QString servers;
        bool successIfEmpty;
        bool expected;
        quint32 wait;
    } const cases[] = {
        {"A;" + self.toUpper(), false, true, 10000},
        {"A;\"x;y\";" + self.toLower(), false, true, 20000},
        {self, false, true, 0},
        {"\"x;" + self + "\"", false, false, 0},
        {"another", true, false, 0},
        {"", true, true, 7},
        {"", false, false, 0},
    };
    TCustomRootDataList list(true);
    int id = 1;
    for (const auto& c : cases) {
        // Starts with every column null and fills in only four of them, by their column constants
        // rather than by position.
        QVariantList row(rcColumnCount);
        // Every case adds a root to the same list, so each gets an ID of its own.
        row[rcROOT_ID] = id++;
        row[rcPATH] = scanned;
        row[rcSERVER_NAME] = c.servers;
        row[rcFLAGS] = 0;
        TCustomRootData* root = TCustomRootData::CreateNewRoot(&list, TRootsRecord(row));
        ASSERT_NE(root, nullptr);
        waits.clear();
        EXPECT_EQ(controller->CanBeScannedByServer(root, c.successIfEmpty, true), c.expected) << c.servers.toStdString();
        // The second argument is the fallback: with no wait recorded it gives 0, the same as the
        // table's entry for no wait.
        EXPECT_EQ(waits.value(0, 0), c.wait) << c.servers.toStdString();
        waits.clear();
        // Asked without waiting, the answer has to be the same and no delay may be requested, not
        // even one of 0.
        EXPECT_EQ(controller->CanBeScannedByServer(root, c.successIfEmpty, false), c.expected);
        EXPECT_TRUE(waits.isEmpty());
    }
}

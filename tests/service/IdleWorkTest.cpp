// The scan controller's idle work in this process on an embedded Firebird
// file: a real scan of a fixture tree, then the checksums of its files and
// the search for similar folders, with the files that cannot be hashed.
#include "IdleWork.h"

#include "AppPaths.h"
#include "ConnectionString.h"
#include "CustomRootData.h"
#include "DBSchema.h"
#include "EventLogStore.h"
#include "FileSystemEnumerator.h"
#include "FirebirdEmbedded.h"
#include "IdleWorkTree.h"
#include "RegUtils.h"
#include "ScanController.h"
#include "ScanJob.h"
#include "ServiceDataBase.h"
#include "SharedConnections.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the full settings path of one value, the hive key and the name joined by a backslash.
// Writing through it keeps the values under the key that SetUp and TearDown delete, so nothing
// leaks into the next test.
QString IdleValue(const QString& pName)
{
    return TScanController::SettingsKey + '\\' + pName;
}

// Reads the whole event store on each call and returns the bare message texts, so callers can
// match or count complete messages.
QStringList IdleEventTexts()
{
    QStringList texts;
    for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
        texts << r.MessageText;
    return texts;
}

// Drives a controller by hand from the test's own thread. SetUp prepares one root with ROOT_ID 1
// and prefix T_1, StepUntil moves the controller on, and the tests judge progress from the tables
// and events through their own connection.
class IdleWorkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEventLogStore::SetSyslogMirror(false);
        TFileSystemEnumerator::RegisterWithFactory();
        TScanJob::RegisterScanJobFactory();
        TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        // Must be in the settings before RefreshSettings below. The tests count on a ScanRoots
        // call noticing a changed ROOTS row without a long delay.
        TRegUtils::SetKeyValue(IdleValue("UpdateRootsInterval"), 0);
        QFile::remove(AppPaths::DataDir() + "/Harrowmere_Agent.scanning");
        dir = TestEnv::makeTempDir("idlework");
        tree = TestEnv::makeTempDir("idlework-tree");
        IdleWorkTree::Create(tree);
        QString file = dir + "/scan.fdb";
        CreateFirebirdDatabase(file);
        cs = FirebirdFileConnectionString(file);
        check = TDBConnection::Create(cs);
        check->Open();
        check->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, tt_roots,
                                                     TestEnv::sourceDir() + "/db/scripts", "", "", FIREBIRD));
        // SCANNOW=1 requests the first scan, and the two ones at the end switch on checksums and
        // the folder search for this root. The prefix T_1 is why the tests query T_1_FILES,
        // T_1_FOLDERS and T_1_SimScores.
        check->Execute(
            "INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, NEXTSCAN_TIME, "
            "ERROR, FLAGS, NOTIFICATION, LAST_DURATION, SAVE_MD5_CHECKSUM, DIR_TREE_SIM) "
            "VALUES (1, ?, 'T_1', '', 1, 0, '', 0, 0, 0, 1, 1)",
            {tree});
        // The controller gets its database from the settings, so the connection string has to be
        // stored before RefreshSettings runs.
        TRegUtils::SetKeyString(IdleValue("ConnectionString"), cs);
        controller = std::make_unique<TScanController>(true);
        // Both waits are replaced, this one returning at once and the random one giving 0, so that
        // stepping the controller does not hold up the test thread.
        controller->SetWaitFunction([](quint32) { return true; });
        controller->SetRandomWait([] { return 0u; });
        controller->RefreshSettings();
    }
    void TearDown() override
    {
        // The order matters: work is shut down first, then the controller and the connections go,
        // and the folder with the database file is deleted last. The check covers a SetUp that
        // ended before the controller was made.
        if (controller)
            controller->Shutdown(5000);
        controller.reset();
        check.reset();
        TADOConnectionAutoDictionary::FreeGlobalInstance();
        TCustomRootData::SetScanJobFactory(nullptr);
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        QDir(tree).removeRecursively();
        QDir(dir).removeRecursively();
    }

    void Write(const QString& relative, const QByteArray& contents)
    {
        IdleWorkTree::Write(tree, relative, contents);
    }
    // Steps until the condition holds (the pool's ends come through this
    // thread's events).
    bool StepUntil(const std::function<bool()>& done, int ms = 20000)
    {
        // The condition is tested after events and scan ends are handled but before ScanRoots, so
        // a true result returns without another poll that could start new work. If the time runs
        // out during the last sleep, the condition is not tried again.
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            controller->ProcessScanEnd();
            if (done())
                return true;
            controller->ScanRoots();
            QThread::msleep(10);
        }
        return false;
    }
    QVariant Value1(const QString& sql)
    {
        auto rows = check->Query(sql);
        // No row gives an invalid QVariant, while an SQL null comes back as the field's value.
        // Count turns both into 0.
        return rows->Eof() ? QVariant() : rows->Field(0);
    }
    int Count(const QString& sql) { return Value1(sql).toInt(); }
    int ResultPairs() { return Count("SELECT COUNT(*) FROM T_1_SimScores"); }
    bool TableExists(const QString& table) { return !check->Query(TableExistsQuery(FIREBIRD, table))->Eof(); }
    void Scan()
    {
        // An idle controller alone proves nothing, since it is also idle before the scan starts.
        // LASTSCAN_TIME, which the inserted row does not set, shows that a scan has ended, and the
        // table check keeps the count below from querying a missing table.
        ASSERT_TRUE(StepUntil([&] {
            return !controller->ScanActive() &&
                   !Value1("SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=1").isNull() &&
                   TableExists("T_1_FILES");
        })) << IdleEventTexts().join("\n").toStdString()
            << " / " << Value1("SELECT ERROR FROM ROOTS").toString().toStdString();
        ASSERT_GT(Count("SELECT COUNT(*) FROM T_1_FILES"), 0) << IdleEventTexts().join("\n").toStdString();
    }

    // dir holds the database file, tree is the scanned root, and cs is the connection string that
    // check and the controller both use.
    QString dir, tree, cs;
    TDBConnectionPtr check;
    std::unique_ptr<TScanController> controller;
};

} // namespace

TEST_F(IdleWorkTest, ChecksumsThenSimilarFoldersAndBadFilesGetTheFailedMarker)
{
    Scan();
    // After the scan: one file goes, one becomes a FIFO, a folder becomes a
    // link to a folder outside the root holding a file of the same name.
    QFile::remove(tree + "/E/gone.txt");
    QFile::remove(tree + "/E/fifo");
    // Opening a FIFO for reading normally blocks until a writer appears, so a hasher that opened
    // it like a plain file would hang here. The regular file has to go first because mkfifo fails
    // on an existing name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree + "/E/fifo").constData(), 0600), 0);
    const QString outside = TestEnv::makeTempDir("idlework-outside");
    TestEnv::writeFile(outside + "/behind.txt", "outside the root");
    QDir(tree + "/F").removeRecursively();
    ASSERT_TRUE(QFile::link(outside, tree + "/F"));

    // Counts live files not yet dealt with. A failed file has LOW null but HIGH 0, so it drops out
    // of this count just as a hashed one does.
    const QString lacking = "SELECT COUNT(*) FROM T_1_FILES WHERE MD5_CHECKSUM_LOW is null and "
                            "MD5_CHECKSUM_HIGH is null and DELETION_TIME is null";
    // The result table may exist before the search has ended, so the wait also asks for no active
    // work before the rows are read.
    ASSERT_TRUE(StepUntil([&] {
        return Count(lacking) == 0 && TableExists("T_1_SimScores") && !controller->IdleWork().WorkActive();
    }));

    // Every readable file has its checksum; the three others the marker.
    for (auto rows =
             check->Query("SELECT f.CURRENT_NAME, d.FULL_PATH, f.MD5_CHECKSUM_LOW, f.MD5_CHECKSUM_HIGH, "
                          "d.FO_ID FROM T_1_FILES f, T_1_FOLDERS d WHERE f.PARENT_ID = d.FO_ID");
         !rows->Eof(); rows->MoveNext()) {
        const QString name = rows->Field(0).toString();
        if (name == "gone.txt" || name == "fifo" || name == "behind.txt") {
            EXPECT_TRUE(rows->Field(2).isNull()) << name.toStdString();
            EXPECT_EQ(rows->Field(3).toLongLong(), 0) << name.toStdString();
            continue;
        }
        QFile file(tree + "/" + QDir(tree).relativeFilePath(rows->Field(1).toString() + "/" + name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // The digest is stored as two 64-bit halves. They are joined again and compared as hex
        // text with Qt's own MD5 of the file.
        const TMD5Hash stored =
            TMD5::Int64ToMD5Hash(rows->Field(2).toLongLong(), rows->Field(3).toLongLong());
        EXPECT_EQ(stored.ToString(),
                  QString(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()))
            << name.toStdString();
    }
    QDir(outside).removeRecursively();

    // The similar folders: A and B only, with their columns.
    auto pairs =
        check->Query("SELECT s.FOLDER1, s.FOLDER2, s.SIM_SCORE, s.FOLDER1_FULL_PATH, s.FOLDER2_FULL_PATH, "
                     "s.FOLDER2_NSRIGHT, s.FOLDER1_FILECOUNT FROM T_1_SimScores s");
    ASSERT_FALSE(pairs->Eof());
    EXPECT_EQ(pairs->Field(2).toDouble(), 100.0);
    // A pair is stored with the lower folder number first. Which of A and B gets the lower number
    // is left open, so the paths below are compared as a set.
    EXPECT_LT(pairs->Field(0).toInt(), pairs->Field(1).toInt());
    EXPECT_EQ(QSet<QString>({pairs->Field(3).toString(), pairs->Field(4).toString()}),
              QSet<QString>({tree + "/A", tree + "/B"}));
    EXPECT_EQ(pairs->Field(6).toInt(), 4);
    pairs->MoveNext();
    EXPECT_TRUE(pairs->Eof()) << "nested and weak pairs stay out";
    pairs.reset();

    // toString turns a null into an empty string, so a null status passes as well as an empty one.
    EXPECT_EQ(Value1("SELECT STATUS FROM ROOTS WHERE ROOT_ID=1").toString(), "");
    const QStringList events = IdleEventTexts();
    EXPECT_TRUE(events.contains(tree + "\r\nCalculating MD5 checksums..."));
    EXPECT_TRUE(events.contains(tree + "\r\nFinished MD5 checksums."));
    EXPECT_TRUE(events.contains(tree + "\r\nFinished search for similar folders."));

    // NOTIFICATION 12 (as the GUI writes it) asks for checksums and then the search again.
    const auto searches = [&] {
        // Counts messages equal to the whole text. The result table already holds a pair from the
        // first search, so only a second finish message can show that the search ran again.
        return IdleEventTexts().count(tree + "\r\nFinished search for similar folders.");
    };
    ASSERT_EQ(searches(), 1);
    check->Execute("UPDATE ROOTS SET NOTIFICATION=12, REFRESH_ROOTS=1 WHERE ROOT_ID=1");
    ASSERT_TRUE(StepUntil([&] { return searches() == 2 && !controller->IdleWork().WorkActive(); }))
        << IdleEventTexts().join("|").toStdString()
        << " N=" << Value1("SELECT NOTIFICATION FROM ROOTS").toString().toStdString();
    // Still one pair after two searches: the second run must not add its result to that of the
    // first.
    EXPECT_EQ(ResultPairs(), 1);

    // A rescan brings a changed file back, and it is hashed.
    Write("E/gone.txt", "back again");
    check->Execute("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
    // Valid means that a live row exists, not null means that it has a real digest. A row that
    // still carries the failed marker has LOW null and keeps the wait going.
    ASSERT_TRUE(StepUntil([&] {
        return Value1("SELECT MD5_CHECKSUM_LOW FROM T_1_FILES WHERE CURRENT_NAME='gone.txt' and "
                      "DELETION_TIME is null")
                   .isValid() &&
               !Value1("SELECT MD5_CHECKSUM_LOW FROM T_1_FILES WHERE CURRENT_NAME='gone.txt' and "
                       "DELETION_TIME is null")
                    .isNull();
    }));
}

TEST_F(IdleWorkTest, PauseStopsIdleWorkAndContinueResumesIt)
{
    Scan();
    ASSERT_TRUE(controller->PauseController());
    // Polls repeatedly while paused, giving idle work many chances to start. The count below tests
    // HIGH, so a failed marker written during the pause would be noticed as well as a digest.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        controller->ScanRoots();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_1_FILES WHERE MD5_CHECKSUM_HIGH is not null"), 0)
        << "nothing is hashed while paused";
    EXPECT_FALSE(controller->IdleWork().WorkActive());
    ASSERT_TRUE(controller->ContinueController());
    ASSERT_TRUE(StepUntil(
        [&] { return Count("SELECT COUNT(*) FROM T_1_FILES WHERE MD5_CHECKSUM_HIGH is not null") > 0; }));
}

TEST_F(IdleWorkTest, AScanRequestStopsIdleWork)
{
    // Folders of large files (sparse: they take no room), so that hashing
    // still runs when the request comes.
    constexpr int Folders = 8;
    constexpr int PerFolder = 3;
    for (int d = 0; d < Folders; ++d)
        for (int f = 0; f < PerFolder; ++f) {
            const QString name = QString("slow%1/big%2").arg(d).arg(f);
            // Each file starts with its own number, for example d=2 and f=1 give 7, so the
            // contents differ although the rest reads as zeros.
            Write(name, QByteArray::number(d * PerFolder + f));
            // Growing the file to 96 MiB leaves a hole that still has to be read in full. The 24
            // files make 2304 MiB to hash.
            ASSERT_TRUE(QFile::resize(tree + "/" + name, qint64(96) << 20));
        }
    Scan();
    const QString hashed = "SELECT COUNT(*) FROM T_1_FILES WHERE CURRENT_NAME LIKE 'big%' and "
                           "MD5_CHECKSUM_HIGH is not null";
    ASSERT_TRUE(StepUntil([&] { return controller->IdleWork().WorkActive(); }));

    // A scan request as the GUI writes it: the next poll takes it and the
    // scan stops the idle work. The running items end with their current
    // file, the waiting ones do not run.
    check->Execute("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
    controller->ScanRoots();
    // A cleared SCANNOW shows that this single poll has taken the request.
    EXPECT_EQ(Value1("SELECT SCANNOW FROM ROOTS WHERE ROOT_ID=1").toInt(), 0);
    QDeadlineTimer deadline(60000);
    // A plain loop instead of StepUntil, which would call ScanRoots and could start further work.
    // Events are still processed, because the ends of the pool's items arrive through them.
    while (controller->IdleWork().WorkActive() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_FALSE(controller->IdleWork().WorkActive());
    QThread::msleep(500); // stores handed over at the end are written
    // Fewer than 24 files done proves that the work was cut short and did not simply run to its
    // end.
    EXPECT_LT(Count(hashed), Folders * PerFolder);

    // After the scan the idle work goes on to the end.
    ASSERT_TRUE(StepUntil([&] { return Count(hashed) == Folders * PerFolder; }, 120000));
}

// Calls the hashing function directly, without controller or database. An invalid hash is how it
// reports that a file was not hashed.
TEST(IdleWorkHashing, OnlyRegularFilesBelowTheRootAreHashed)
{
    const QString root = TestEnv::makeTempDir("beneath");
    const QString outside = TestEnv::makeTempDir("beneath-outside");
    TestEnv::writeFile(root + "/plain.txt", "plain");
    TestEnv::writeFile(outside + "/secret.txt", "secret");
    QDir().mkpath(root + "/sub");
    ASSERT_TRUE(QFile::link(outside, root + "/linked"));
    ASSERT_TRUE(QFile::link(outside + "/secret.txt", root + "/sub/file-link"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/fifo").constData(), 0600), 0);
    const QString plainMd5 = QCryptographicHash::hash("plain", QCryptographicHash::Md5).toHex();
    // The same path under the linked folder appears with both settings: without followLinks a link
    // in the middle of the path is refused, with it the file behind the link is hashed. The FIFO,
    // the missing name and the directory give no hash.
    struct Case {
        QString path;
        bool followLinks;
        bool hashed;
    } cases[] = {
        {root + "/plain.txt", false, true},
        {root + "/linked/secret.txt", false, false},
        {root + "/sub/file-link", false, false},
        {root + "/linked/secret.txt", true, true},
        {root + "/fifo", false, false},
        {root + "/missing", false, false},
        {root + "/sub", false, false},
        {outside + "/secret.txt", false, false},
        {root + "/../beneath-outside/secret.txt", true, false},
    };
    for (const Case& c : cases) {
        const TMD5Hash hash = TMD5CheckSumWorkItem::HashFileBeneath(root, c.path, c.followLinks);
        EXPECT_EQ(!hash.IsInvalid(), c.hashed) << c.path.toStdString();
    }
    // A root written with a trailing slash must accept the same file, and the digest itself is
    // checked here, not just its validity.
    EXPECT_EQ(TMD5CheckSumWorkItem::HashFileBeneath(root + "/", root + "/plain.txt", false).ToString(),
              plainMd5);
    QDir(root).removeRecursively();
    QDir(outside).removeRecursively();
}

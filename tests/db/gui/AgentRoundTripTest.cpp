// The gateway with the scan service running: roots added through the
// gateway are scanned, deleted without trace, and copied between engines
// so that the service scans the copies again.
#include "DataPump.h"
#include "GatewayFixture.h"

#include "ConnectionString.h"
#include "EventLogStore.h"
#include "FirebirdEmbedded.h"
#include "FolderDataHM.h"
#include "RecordSetFieldRow.h"
#include "RegUtils.h"
#include "RootList.h"
#include "TestAgent.h"
#include "TestMariaDB.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

// Polls on the calling thread, sleeping 50 ms between tries. The condition is tested before the
// deadline, so it runs at least once even with ms = 0, and a result that turns true during the
// last sleep still counts. A timeout only returns false; the callers turn that into a failure with
// ASSERT_TRUE.
template <typename F> bool WaitFor(F condition, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Files and their bytes below the folder, as find and du -sb --apparent
// count them without the folders' own sizes.
qint64 FileBytes(const QString& folder)
{
    // Hidden files are counted too, because a scan that finds them would otherwise seem to report
    // too much. Folders add nothing, so the sum can be compared with a root folder's C_REAL_SIZE.
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

// Builds 22 files in 41 folders: 1000 and 5000 bytes at the top, then 20 files of 20 to 39 bytes
// (590 together), each two levels down, 6590 bytes in all. The quote, percent sign and underscore
// in the second name have a meaning in SQL literals or LIKE patterns, so a badly quoted statement
// shows up. Tests rely on the count of 22 and on the size of a.txt.
QString MakeTree(const QString& dir)
{
    const QString tree = dir + "/tree";
    TestEnv::writeFile(tree + "/a.txt", QByteArray(1000, 'a'));
    TestEnv::writeFile(tree + "/it's %_.bin", QByteArray(5000, 'b'));
    for (int i = 0; i < 20; ++i)
        TestEnv::writeFile(tree + QString("/sub%1/deeper/c%1.dat").arg(i), QByteArray(20 + i, 'c'));
    return tree;
}

// Joins the messages of the event log into one text, which a failed wait prints to show what the
// service reported.
std::string EventLogText()
{
    QString text;
    for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
        text += r.MessageText + "\n";
    return text.toStdString();
}

} // namespace

class TGatewayWithAgent : public TGatewayFixture {
protected:
    // A scan counts as finished only when three things hold together: a positive duration, SCANNOW
    // back at 0 and a last scan time. The Eof test comes first because the fields of an absent row
    // must not be read.
    bool Scanned(const TDBConnectionPtr& c, int rootId)
    {
        auto rows =
            c->Query("SELECT LAST_DURATION, SCANNOW, LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {rootId});
        return !rows->Eof() && !rows->IsNull(0) && rows->Field(0).toDouble() > 0 &&
               rows->Field(1).toInt() == 0 && !rows->IsNull(2);
    }
};

TEST_P(TGatewayWithAgent, ARootAddedWithScanNowIsScannedAndDeletedWithoutTrace)
{
    const QString tree = MakeTree(TestEnv::makeTempDir("agent-tree"));
    ASSERT_TRUE(db->CreateDatebaseStructure());
    // The root is inserted with its scan request before the agent exists, so the service finds the
    // request waiting when it starts.
    const int id = db->InsertNewRoot(tree, true, nullptr);
    {
        // The agent lives only in this block, so it is gone before DeleteRoot drops the root's
        // tables below.
        TAgent agent(cs);
        ASSERT_TRUE(WaitFor([&] { return Scanned(Check(), id); }));
        EXPECT_EQ(Value("SELECT ERROR_CODE FROM ROOTS WHERE ROOT_ID=?", {id}).toInt(), 0);
        const QString prefix = PrefixOf(id);
        // GetSize and GetFiles read the gateway's current record set, so the lock has to span the
        // query, both reads and the closing. Another user of the gateway could otherwise replace
        // the record set in between.
        std::lock_guard lock(db->Lock());
        ASSERT_TRUE(db->ExecuteQuery("SELECT C_REAL_SIZE, C_ALLOCATED_SIZE, C_FILE_COUNT FROM " +
                                     db->DatabaseNamePrefix() + prefix + "_FOLDERS WHERE PARENT_ID is null"));
        EXPECT_EQ(db->GetSize(), FileBytes(tree));
        EXPECT_EQ(db->GetFiles(), 22);
        db->CloseRecordSet();
    }
    // Taken before the deletion, since the names of the dropped tables are still needed for the
    // checks afterwards.
    const QString prefix = PrefixOf(id);
    EXPECT_TRUE(db->DeleteRoot(id, prefix, false));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ROOTS"), 0);
    // Counting in an absent table would fail the statement, so the log rows are checked only where
    // the table exists.
    if (db->TableExists("EVENTLOG")) {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM EVENTLOG WHERE ROOT_ID=?", {id}), 0);
    }
    for (const char* t : {"_FOLDERS", "_FILES", "_FolderVersion", "_FileVersion"})
        EXPECT_FALSE(db->TableExists(prefix + t)) << t;
}

// An abort request (NOTIFICATION 1) written while the root scans ends the
// scan before its end: the root is not scanning any more and not every file
// has its row.
TEST_P(TGatewayWithAgent, AnAbortRequestEndsARunningScan)
{
    const QString tree = TestEnv::makeTempDir("agent-abort") + "/tree";
    // 240 folders of 500 empty files. The number has to keep the scan busy for longer than the 50
    // ms between two polls: if it started and ended between them, the wait for a running scan
    // would never succeed.
    const int files = 120000;
    for (int d = 0; d < files / 500; ++d) {
        QDir().mkpath(tree + QString("/d%1").arg(d));
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        // QFile does not create folders, hence the mkpath before the loop.
        for (int f = 0; f < 500; ++f)
            QFile(tree + QString("/d%1/f%2").arg(d).arg(f)).open(QIODevice::WriteOnly);
    }
    ASSERT_TRUE(db->CreateDatebaseStructure());
    const int id = db->InsertNewRoot(tree, true, nullptr);
    TAgent agent(cs);
    // True only during a root's first scan: before it both times are null, and once LASTSCAN_TIME
    // is written the last condition fails. It would not recognise a later scan, which starts with
    // LASTSCAN_TIME already set.
    auto scanning = [&] {
        auto r = Check()->Query("SELECT FIRSTSCAN_TIME, LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {id});
        return !r->Eof() && !r->IsNull(0) && r->IsNull(1);
    };
    ASSERT_TRUE(WaitFor(scanning));
    db->UpdateRootNotifications(id, 1);
    ASSERT_TRUE(WaitFor([&] { return !scanning(); }));
    const QString prefix = PrefixOf(id);
    // A scan that ran to its end would have one row for each of the 120000 files, so a smaller
    // count proves that the request took effect.
    EXPECT_LT(Count("SELECT COUNT(*) FROM " + prefix + "_FILES"), files);
    // The request is cleared in its own time, possibly after the scan has ended, so this is waited
    // for instead of checked once.
    EXPECT_TRUE(
        WaitFor([&] { return Value("SELECT NOTIFICATION FROM ROOTS WHERE ROOT_ID=?", {id}).toInt() == 0; }));
}

// A file grows and the root is scanned again: the root folder's totals at
// the first scan's time are the first scan's, the current ones have grown.
TEST_P(TGatewayWithAgent, AfterAFileGrowsTheSizeAtTheFirstScanIsTheFirstScansTotal)
{
    const QString tree = MakeTree(TestEnv::makeTempDir("agent-grow"));
    ASSERT_TRUE(db->CreateDatebaseStructure());
    const int id = db->InsertNewRoot(tree, true, nullptr);
    TAgent agent(cs);
    ASSERT_TRUE(WaitFor([&] { return Scanned(Check(), id); }));
    const qint64 firstTotal = FileBytes(tree);
    // Kept because Scanned() is still true from the first scan until the service takes up the
    // second request. Only a later LASTSCAN_TIME tells the new scan from the old one.
    const double lastScan = Value("SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {id}).toDouble();
    QThread::msleep(1100); // a write time the scan can tell apart
    // a.txt goes from 1000 to 6000 bytes, so the total rises by 5000, from 6590 to 11590.
    // FileBytes was taken before this write and stays the first scan's figure.
    TestEnv::writeFile(tree + "/a.txt", QByteArray(6000, 'a'));
    // The hook is static and stays in force beyond this list, so the last line of the test sets it
    // back to nullptr.
    TRootList::SetUserIncludedTest([](const QString&, const QString&) { return true; });
    TDBConnectionPtr connection = TDBConnection::Create(cs);
    connection->Open();
    TRootList list(connection, nullptr, db.get());
    TCustomRootData* root = list.GetRootByID(id);
    ASSERT_NE(root, nullptr);
    root->Scan();
    ASSERT_TRUE(WaitFor([&] {
        return Scanned(Check(), id) &&
               Value("SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {id}).toDouble() > lastScan;
    }));
    // The list was read before the second scan. Without the refresh, the root's size data would
    // still be the first scan's.
    list.Refresh(true);
    std::unique_ptr<TFolderDataHM> folder = root->QueryRootFolder(false, false);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(root->SizeData().Size, firstTotal + 5000);
    EXPECT_EQ(root->RootFolderID(), folder->GetElementID());
    std::unique_ptr<TFolderDataHM> original = root->QueryRootFolderWithOriginalSizes(false, nullptr);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(root->GetOriginalSizeData().Size, firstTotal + 5000);
    ASSERT_NE(folder, nullptr);
    // Each call overwrites the totals in the same folder object, so every check has to follow its
    // own call. Time 0 gives the current totals (11590), the first scan's time gives the old ones
    // (6590). The file count is 22 either way, because a file grew and none was added.
    db->GetTotalFolderInfo(folder.get(), 0, nullptr, TQueryColumns());
    EXPECT_EQ(folder->GetRealSize(), firstTotal + 5000);
    db->GetTotalFolderInfo(folder.get(), root->FirstScanTime(), nullptr, TQueryColumns());
    EXPECT_EQ(folder->GetRealSize(), firstTotal);
    EXPECT_EQ(folder->GetFileCount(), 22);
    TRootList::SetUserIncludedTest(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, TGatewayWithAgent, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

namespace {

// Every row of a root's table in key order, for comparing copies.
QList<QVariantList> Rows(const QString& cs, const QString& table, const QString& columns, const QString& key,
                         const QString& where = QString())
{
    // Opens a connection of its own for each call, so tables of different databases and engines
    // can be read side by side. The where text is pasted directly after the table name and must
    // begin with a space.
    TDBConnectionPtr c = TDBConnection::Create(cs);
    c->Open();
    QList<QVariantList> rows;
    for (auto r = c->Query("SELECT " + columns + " FROM " + table + where + " ORDER BY " + key); !r->Eof();
         r->MoveNext()) {
        QVariantList row;
        // Values are compared as text, since the two engines may return different types for the
        // same column. The added dot turns an empty string into "." while NULL stays an invalid
        // QVariant, so a copy that swaps the two is noticed.
        for (int i = 0; i < r->FieldCount(); ++i)
            row << (r->IsNull(i) ? QVariant() : QVariant(r->Field(i).toString() + "."));
        rows << row;
    }
    return rows;
}

} // namespace

TEST(DataPump, CopiesAScannedRootFirebirdToMariaDBToFirebirdKeepingEverything)
{
    QString whyNot;
    if (!TestMariaDB::Get(&whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    // This test has no gateway fixture, so it sets the static settings itself before the first
    // gateway is created.
    TGUIDataBase::SetScriptFolder(TestEnv::binDir() + "/database");
    TGUIDataBase::LocalServerName = [] { return QString(); };
    const QString dir = TestEnv::makeTempDir("pump");
    const QString tree = MakeTree(dir);
    const QString source = FreshTestDatabase(FIREBIRD, TestEnv::makeTempDir("pump-a"), &whyNot);
    const QString middle = FreshTestDatabase(MY_SQL, dir, &whyNot);
    const QString last = FreshTestDatabase(FIREBIRD, TestEnv::makeTempDir("pump-c"), &whyNot);
    int id = 0;
    {
        TGUIDataBase a(source);
        ASSERT_TRUE(a.CreateDatebaseStructure());
        a.InsertNewRoot(dir + "/unscanned", false, nullptr); // an ID before the scanned root's
        id = a.InsertNewRoot(tree, true, nullptr);
        // MariaDB by default reads a backslash in a literal as an escape and Firebird does not,
        // while the quote ends a literal in both. The text survives the two copies only if each
        // direction treats it properly.
        a.SetRootStatus(id, "it's \\ copied");
        TAgent agent(source);
        TDBConnectionPtr c = TDBConnection::Create(source);
        c->Open();
        ASSERT_TRUE(WaitFor([&] {
            auto r = c->Query("SELECT LAST_DURATION FROM ROOTS WHERE ROOT_ID=?", {id});
            return !r->Eof() && r->Field(0).toDouble() > 0;
        }));
    }
    // Built with its closing underscore, for instance "T_2_" for ID 2, so the table names below
    // are added without one.
    const QString prefix = "T_" + QString::number(id) + "_";
    // Names the scanned root alone, so the unscanned one must not appear in Copied. Its tables
    // hold 41 folder rows and 22 file rows, which puts the row count well above 40.
    auto pump = [&](const QString& from, const QString& to) {
        TDataPump p(from, to, TGUIDataBase::ScriptFolder());
        const TDataPump::TResult r = p.Pump(true, {id}, 50, nullptr);
        EXPECT_EQ(r.Copied, QList<int>{id}) << r.Skipped.join("\n").toStdString();
        EXPECT_GT(r.Rows, 40);
    };
    // The second copy reads what the first one wrote, so a loss in either direction shows in the
    // last database.
    pump(source, middle);
    pump(middle, last);

    const QString folderColumns = "FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME, C_REAL_SIZE, "
                                  "C_ALLOCATED_SIZE, C_FILE_COUNT, FULL_PATH";
    const QString fileColumns =
        "FI_ID, PARENT_ID, PARENT_NSLEFT, CURRENT_NAME, C_REAL_SIZE, C_LASTWRITE_TIME";
    const QString middleQualifier = "`" + GetConnectionStringDatabase(middle) + "`.";
    for (const QString& copy : {middle, last}) {
        const QString q = copy == middle ? middleQualifier : QString();
        EXPECT_EQ(Rows(copy, q + prefix + "FOLDERS", folderColumns, "FO_ID"),
                  Rows(source, prefix + "FOLDERS", folderColumns, "FO_ID"));
        EXPECT_EQ(Rows(copy, q + prefix + "FILES", fileColumns, "FI_ID"),
                  Rows(source, prefix + "FILES", fileColumns, "FI_ID"));
        // The source also holds the unscanned root, so its rows are narrowed to the copied ID. The
        // copies are read whole, which also proves that no other root came along.
        EXPECT_EQ(Rows(copy, q + "ROOTS", "ROOT_ID, PATH, STATUS, SERVER_NAME, DATA_TABLE_PREFIX", "ROOT_ID"),
                  Rows(source, "ROOTS", "ROOT_ID, PATH, STATUS, SERVER_NAME, DATA_TABLE_PREFIX", "ROOT_ID",
                       " WHERE ROOT_ID=" + QString::number(id)));
    }

    // The last copy is scanned again by the service, and new roots get new IDs.
    TestEnv::writeFile(tree + "/new.txt", QByteArray(7, 'n'));
    {
        TGUIDataBase c(last);
        // The copied row brought its own ID along. The database has to hand out numbers beyond it,
        // or a new root would collide with the copy.
        const int fresh = c.InsertNewRoot(dir + "/other", false, nullptr);
        EXPECT_GT(fresh, id);
        // The copied row still carries the positive duration of the source's scan. Unless it is
        // set to 0 here, the wait below could be satisfied by the old value.
        c.ExecuteQuery("UPDATE ROOTS SET SCANNOW=1, LAST_DURATION=0 WHERE ROOT_ID=" + QString::number(id), {},
                       false, true, 2);
        // The service's upkeep alters the copied tables on start; Firebird
        // makes that wait while another program has them open.
        TDBConnectionPool::CloseThreadConnections();
        TAgent agent(last);
        TDBConnectionPtr check = TDBConnection::Create(last);
        check->Open();
        ASSERT_TRUE(WaitFor([&] {
            auto r = check->Query("SELECT LAST_DURATION, SCANNOW FROM ROOTS WHERE ROOT_ID=?", {id});
            return !r->Eof() && r->Field(0).toDouble() > 0 && r->Field(1).toInt() == 0;
        })) << EventLogText();
        EXPECT_EQ(check->Query("SELECT ERROR_CODE FROM ROOTS WHERE ROOT_ID=?", {id})->Field(0).toInt(), 0);
        // The file was written after both copies were made, so its single row can only come from
        // the service scanning into the copied tables.
        EXPECT_EQ(check->Query("SELECT COUNT(*) FROM " + prefix + "FILES WHERE CURRENT_NAME='new.txt'")
                      ->Field(0)
                      .toInt(),
                  1);
    }
}

TEST(DataPump, SkipsATakenIdDroppingNothingAndWritesAFaithfulRootsScript)
{
    TGUIDataBase::SetScriptFolder(TestEnv::binDir() + "/database");
    TGUIDataBase::LocalServerName = [] { return QString(); };
    QString whyNot;
    const QString source = FreshTestDatabase(FIREBIRD, TestEnv::makeTempDir("pump-s"), &whyNot);
    const QString dest = FreshTestDatabase(FIREBIRD, TestEnv::makeTempDir("pump-d"), &whyNot);
    TGUIDataBase s(source), d(dest);
    ASSERT_TRUE(s.CreateDatebaseStructure());
    ASSERT_TRUE(d.CreateDatebaseStructure());
    const int id = s.InsertNewRoot("/from/source", false, nullptr);
    ASSERT_TRUE(s.CreateTableStructure(DataTablePrefix(id, FIREBIRD), false));
    // Two fresh databases give their first root the same ID, so the source's ID is already taken
    // in the destination by an unrelated root. The literal T_1_ names below rely on that ID being
    // 1.
    const int other = d.InsertNewRoot("/unrelated", false, nullptr);
    ASSERT_EQ(other, id);
    ASSERT_TRUE(d.CreateTableStructure(DataTablePrefix(id, FIREBIRD), false));
    d.ExecuteQuery("INSERT INTO T_1_FOLDERS (CURRENT_NAME) VALUES ('kept')", {}, false, true, 2);

    // An empty ID list does not mean no roots: the source's only root is tried and comes back as
    // skipped, with its path in the message.
    const TDataPump::TResult r =
        TDataPump(source, dest, TGUIDataBase::ScriptFolder()).Pump(true, {}, 50, nullptr);
    EXPECT_TRUE(r.Copied.isEmpty());
    ASSERT_EQ(r.Skipped.size(), 1);
    EXPECT_TRUE(r.Skipped[0].contains("/from/source"));
    {
        TDBConnectionPtr c = TDBConnection::Create(dest);
        c->Open();
        // The old path and the one row written by hand show that the destination's root and its
        // folder table were neither replaced nor created anew.
        EXPECT_EQ(c->Query("SELECT PATH FROM ROOTS")->Field(0).toString(), "/unrelated");
        EXPECT_EQ(c->Query("SELECT COUNT(*) FROM T_1_FOLDERS")->Field(0).toInt(), 1);
    }

    // The script recreates the rows' settings in a fresh database.
    s.ExecuteQuery(
        "UPDATE ROOTS SET EXCLUDE_PATTERN=?, COST_VALUE=0.1, SSH_USER_PWD=?, SCANHOUR=0.3333333333333333",
        {"it's \\ *.tmp", "enc:'x'"}, false, true, 2);
    // The row now holds quotes, a backslash and two fractions without an exact binary form. The
    // script has to escape the texts and write enough digits for the same numbers to be read back.
    const QString script = TDataPump(source, source, QString()).RootsScript({});
    const QString fresh = FreshTestDatabase(FIREBIRD, TestEnv::makeTempDir("pump-f"), &whyNot);
    TGUIDataBase f(fresh);
    ASSERT_TRUE(f.CreateDatebaseStructure());
    // The script runs as one statement, which fits because the source has a single root. Trimming
    // comes first so that chopped(1) removes the closing character and not a line break.
    ASSERT_TRUE(f.ExecuteQuery(script.trimmed().chopped(1), {}, false, true, 0));
    const QString columns = TDataPump::RootsScriptColumns;
    EXPECT_EQ(Rows(fresh, "ROOTS", columns, "PATH"), Rows(source, "ROOTS", columns, "PATH"));
}

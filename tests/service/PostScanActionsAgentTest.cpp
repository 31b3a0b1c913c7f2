// The service program's post-scan actions: after a scan, matching files
// move below the destination with a link left behind, their rows and the
// event rows follow, bad destinations and taken targets move nothing, and
// the next scan moves nothing more.
#include "AgentService.h"

#include "AgentProgramHelpers.h"

#include "DBSchema.h"
#include "DirectoryHelpers.h"
#include "EventLogStore.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "Path.h"
#include "PostScanAction.h"
#include "RegUtils.h"
#include "SearchOptions.h"
#include "StoredTreeCheck.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

using namespace AgentProgram;

// Starts the service program as a process of its own on a freshly made database, lets it scan a
// tree and run the stored actions, and judges the outcome from outside by log files, links, bytes
// on disk and database rows. The ROOTS and POSTSCANACTIONS rows and the connection string in the
// settings are its whole instruction, so they are written before it starts. The test then polls
// the action log and the event rows, and sets SCANNOW again for a second scan. Files with awkward
// names go through WriteRaw and ReadRaw, the others through ReadText.
QString ReadText(const QString& pPath)
{
    QFile f(pPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Files by names that may stand for bytes that are no UTF-8.
void WriteRaw(const QString& pPath, const QByteArray& pBytes)
{
    // fopen creates the file but no folders, so the parents have to exist first.
    IOForceDirectories(QFileInfo(pPath).path());
    // QFile would encode the name by its own rules; here FileNames::Encode decides the bytes on
    // disk, and ReadRaw uses it too, so both reach the same file.
    FILE* out = ::fopen(FileNames::Encode(pPath).constData(), "w");
    // A failed assertion returns from this helper only: the test goes on with the failure
    // recorded.
    ASSERT_TRUE(out) << pPath.toStdString();
    ::fwrite(pBytes.constData(), 1, size_t(pBytes.size()), out);
    ::fclose(out);
}

// A file that cannot be opened gives an empty array, just as an empty file does, so comparing with
// the 2000 expected bytes fails either way.
QByteArray ReadRaw(const QString& pPath)
{
    QByteArray bytes;
    if (FILE* in = ::fopen(FileNames::Encode(pPath).constData(), "r")) {
        char buffer[4096];
        // Reads until fread returns 0: a 2000-byte file takes one round of 2000 and a second that
        // ends the loop.
        for (size_t n; (n = ::fread(buffer, 1, sizeof buffer, in)) > 0;)
            bytes.append(buffer, qsizetype(n));
        ::fclose(in);
    }
    return bytes;
}

} // namespace

class PostScanAgent : public ::testing::TestWithParam<TDBType> {
protected:
    // Also runs after a skip or a failed assertion, when agent and check may still be null. The
    // connection and the process go before the folder they work in.
    void TearDown() override
    {
        check.reset();
        AgentProgram::Stop(agent.get());
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        // An empty path means the current folder to QDir, so without this test a run that failed
        // early would delete the working folder.
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }

    QString dir;
    std::unique_ptr<QProcess> agent;
    TDBConnectionPtr check;
};

TEST_P(PostScanAgent, MovesMatchingFilesAndLeavesLinks)
{
    TEventLogStore::SetSyslogMirror(false);
    TRegUtils::DeleteHive(TScanController::SettingsKey);
    dir = TestEnv::makeTempDir("postscan");
    const QString root = dir + "/root";
    const QString archive = dir + "/archive/";
    // 2000 bytes meet the size condition of at least 1000; the 10 bytes of small.dat do not.
    const QByteArray big(2000, 'b');
    // Moved: names that need care in SQL, in logs and in paths.
    const QStringList moved = {root + "/a.dat",
                               root + "/sub/b.dat",
                               root + "/q\"uote's.dat",
                               root + "/per%cent.dat",
                               root + "/new\nline.dat",
                               root + "/odd\uF7FF.dat",
                               root + "/odd\uF7FE folder/c.dat"};
    for (const QString& p : moved)
        WriteRaw(p, big);
    TestEnv::writeFile(root + "/small.dat", QByteArray(10, 's')); // too small
    TestEnv::writeFile(root + "/keep.txt", big);                  // other name
    TestEnv::writeFile(root + "/taken.dat", big);                 // its target exists
    // The whole source path is kept below the destination: /t/root/taken.dat goes to
    // /t/archive/t/root/taken.dat. The leading slash is dropped because archive already ends in
    // one.
    const QString taken = archive + TPath::RemoveDriveIndicatorChar(root + "/taken.dat");
    TestEnv::writeFile(taken, "old");

    QString whyNot;
    const QString cs = FreshTestDatabase(GetParam(), dir, &whyNot);
    if (cs.isEmpty())
        GTEST_SKIP() << whyNot.toStdString();

    TSearchOptionCollectionHM criteria;
    // A file must meet both conditions: keep.txt is big enough but fails the name, small.dat has
    // the name but fails the size.
    criteria.Add(std::make_unique<TSearchOptionTStringsHM>(QStringList{"*.dat"}, false, soLike, vt_Name));
    criteria.Add(std::make_unique<TSearchOptionIntHM>(1000, soHigherEqual, vt_Size));
    TActionCollectionHM actions;
    // Run in order: two refused destinations, the move, and a second move
    // that finds only the first one's links.
    auto* empty = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
    // This action gets no destination, which is the case under test. It needs a log path of its
    // own, since the default Log.txt lies in the destination.
    empty->SetLogFilePath(dir + "/empty.log");
    auto* relative = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
    relative->SetDestination("relative/archive");
    auto* move = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
    move->SetDestination(archive);
    move->SetCreateStubFiles(TStubFileType::sfShellShortCut);
    auto* second = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
    // A separate log keeps this action's lines out of archive/Log.txt, where the test counts one
    // finishing line for each scan.
    second->SetLogFilePath(dir + "/second.log");
    second->SetDestination(archive);
    {
        // The scope drops this connection before the program starts; the checks open another.
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        for (TDBTableType table : {tt_roots, tt_postscanactions})
            c->ExecuteScript(LoadTableCreationScript(
                TDBScriptType::ct_table, table, TestEnv::sourceDir() + "/db/scripts", "", "", GetParam()));
        // SCANNOW is 1, so the program scans the root without waiting for a schedule. The id 1 and
        // the prefix T_1_ recur in the queries below.
        c->Execute("INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR, FLAGS, "
                   "NOTIFICATION, LAST_DURATION) VALUES (1, ?, 'T_1_', '', 1, '', 0, 0, 0)",
                   {root});
        c->Execute(
            "INSERT INTO POSTSCANACTIONS (ACTION_ID, ROOT_ID, CONDITIONAL, ACTIONS) VALUES (1, 1, ?, ?)",
            {criteria.ToXMLString(), actions.ToXMLString()});
    }
    TRegUtils::SetKeyString(Setting("ConnectionString"), cs);

    // Whatever lands relative to the working folder shows there.
    const QString workingFolder = dir + "/cwd";
    // The program runs in this empty folder, so a relative destination taken at its word would
    // leave something here.
    QDir().mkpath(workingFolder);
    agent = AgentProgram::Start(workingFolder);
    ASSERT_TRUE(agent);
    const QString log = archive + "Log.txt";
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).contains("TFileMoveAction Finished"); }, 120000));

    check = TDBConnection::Create(cs);
    check->Open();
    const QString text = ReadText(log);
    for (const QString& p : moved) {
        const QString target = archive + TPath::RemoveDriveIndicatorChar(p);
        EXPECT_TRUE(text.contains("File \"" + p + "\" Moved to \"" + target + "\"  successful."))
            << p.toStdString();
        EXPECT_EQ(ReadRaw(target), big) << p.toStdString();
        QString link;
        EXPECT_TRUE(IOGetLinkTarget(p, false, link) && link == target) << p.toStdString();
        // Bound parameters carry the quotes, the line break and the odd characters unchanged, so
        // the row must hold both paths exactly.
        auto rows = check->Query("SELECT COUNT(*) FROM EVENTLOG WHERE EVENT_ID=16 and ORIGINALPATH=? and "
                                 "DESTINATIONPATH=? and DISCRIBTION<>''",
                                 {p, target});
        EXPECT_EQ(rows->Field(0).toInt(), 1) << p.toStdString();
    }
    // The taken target: reported with the system's text, nothing overwritten.
    EXPECT_TRUE(text.contains("File \"" + root + "/taken.dat\" Moved to \"" + taken + "\"  failed! ("));
    EXPECT_EQ(ReadText(taken), "old");
    EXPECT_EQ(ReadText(root + "/taken.dat").toUtf8(), big);
    EXPECT_EQ(ReadText(root + "/keep.txt").toUtf8(), big);
    EXPECT_FALSE(QFileInfo(root + "/small.dat").isSymLink());
    // The empty and the relative destination moved nothing and said why.
    EXPECT_TRUE(ReadText(dir + "/empty.log").contains("The destination \"\" "))
        << ReadText(dir + "/empty.log").toStdString();
    EXPECT_GE(EventsStartingWith("The destination \"\" "), 1);
    // The reported path ends in a slash that the setting did not have.
    EXPECT_GE(EventsStartingWith("The destination \"relative/archive/\""), 1);
    EXPECT_TRUE(QDir(workingFolder).isEmpty());
    // The second move found only links.
    const QString secondLog = ReadText(dir + "/second.log");
    EXPECT_TRUE(secondLog.contains("TFileMoveAction Finished")) << secondLog.toStdString();
    EXPECT_FALSE(secondLog.contains("successful.")) << secondLog.toStdString();

    auto count = [&](const QString& where) {
        return check->Query("SELECT COUNT(*) FROM T_1_FILES WHERE " + where)->Field(0).toInt();
    };
    // A moved file's row stays in the table with its deletion time set, so this count is 7. The
    // row of taken.dat stays live.
    EXPECT_EQ(count("DELETION_TIME is not null"), moved.size());
    EXPECT_EQ(count("CURRENT_NAME='taken.dat' and DELETION_TIME is null"), 1);
    QStringList problems = TStoredTreeCheck::Problems(check, "T_1_", root);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();

    // The next scan finds the links and moves nothing more.
    const int movedLines = text.count(" successful.");
    // Counted before the scan is asked for: taken afterwards, the count could already include a
    // quick scan and the wait would never end.
    const int scans = EventsStartingWith("Scan finished: \"" + root + "\"");
    check->Execute("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
    ASSERT_TRUE(
        WaitFor([&] { return EventsStartingWith("Scan finished: \"" + root + "\"") > scans; }, 120000));
    // The event only tells that the scan is over. The second finishing line shows that the move
    // has run too, and only then does the count of moves mean anything.
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).count("TFileMoveAction Finished") == 2; }, 60000));
    EXPECT_EQ(ReadText(log).count(" successful."), movedLines);
    // With no path in the condition, a new move of any file would raise the count above 7.
    EXPECT_EQ(check->Query("SELECT COUNT(*) FROM EVENTLOG WHERE EVENT_ID=16")->Field(0).toInt(),
              moved.size());
    problems = TStoredTreeCheck::Problems(check, "T_1_", root);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, PostScanAgent, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             // Becomes the end of the test's name, where gtest takes only letters,
                             // digits and underscores.
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

// The post-scan action executor: launchers left by a copy-delete move bring
// the files back, and files changed after the scan (a folder swapped for a
// link, a file rewritten) move nothing.
#include "PostScanActions.h"

#include "CustomRootData.h"
#include "DBSchema.h"
#include "FileSystemEnumerator.h"
#include "Path.h"
#include "PostScanAction.h"
#include "RootScan.h"
#include "SearchOptions.h"
#include "ServiceScanDataBase.h"
#include "StoredTreeCheck.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Scans a tree and runs the action executor within the test process, without the service program.
// Scan stores the tree as root 1 and creates the action table, SetAction fills that table with one
// move, and Execute passes the executor the scan database that the root holds, so they are called
// in this order. Whatever a test changes on disk between Scan and Execute is unknown to the stored
// rows, which is how the second test gets its stale files. The first test goes on to run the
// launchers the move left behind.
QString ReadText(const QString& pPath)
{
    QFile f(pPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class PostScanActionsTest : public ::testing::Test, protected TDatabaseCheck {
protected:
    // The check connection and the root, which holds the writer, are released before the folder
    // with the database is deleted.
    void TearDown() override
    {
        check.reset();
        root.reset();
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }

    // Scans pTree as root 1 on a fresh embedded database.
    void Scan(const QString& pTree)
    {
        TFileSystemEnumerator::RegisterWithFactory();
        TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
        QString whyNot;
        cs = FreshTestDatabase(FIREBIRD, dir, &whyNot);
        // A fatal failure leaves only Scan, so each test asks HasFatalFailure after calling it.
        // Otherwise it would go on with a null root.
        ASSERT_FALSE(cs.isEmpty()) << whyNot.toStdString();
        auto writer =
            std::make_unique<TServiceScanDataBase>(cs, 30, "T_1_", QString(), true, false, false, true);
        // The tables have to exist before the root's row can be inserted and loaded.
        writer->CreateRootsTable();
        writer->CreateLogEventTable(true);
        RunSql("INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR) "
               "VALUES (1, ?, 'T_1_', '', 0, '')",
               {pTree});
        root = TRootScan::LoadRoot(Check(), 1);
        ASSERT_TRUE(root);
        // The root takes over the writer, and the local pointer is empty from here on. Execute
        // gets the same writer back through Of.
        TServiceScanDataBase::GiveTo(*root, std::move(writer));
        ASSERT_FALSE(TRootScan::Run(*root).Failed);
        Check()->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, tt_postscanactions,
                                                       TestEnv::sourceDir() + "/db/scripts", "", "",
                                                       FIREBIRD));
        tree = pTree;
    }

    // One POSTSCANACTIONS row: names like pPattern, one move to pDestination.
    void SetAction(const QString& pPattern, const QString& pDestination, TStubFileType pStub)
    {
        TSearchOptionCollectionHM criteria;
        criteria.Add(
            std::make_unique<TSearchOptionTStringsHM>(QStringList{pPattern}, false, soLike, vt_Name));
        TActionCollectionHM actions;
        auto* move = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
        move->SetDestination(pDestination);
        move->SetCreateStubFiles(pStub);
        // The conditions and the actions are stored as XML, the form in which the executor has to
        // find them. The row belongs to root 1, the id Execute passes.
        RunSql("INSERT INTO POSTSCANACTIONS (ACTION_ID, ROOT_ID, CONDITIONAL, ACTIONS) VALUES (1, 1, ?, ?)",
               {criteria.ToXMLString(), actions.ToXMLString()});
    }

    void Execute()
    {
        // These facts repeat what Scan put into the ROOTS row; a different prefix or id would
        // point the executor at other tables or actions.
        TActionExecutorHM::TRootFacts facts;
        facts.RootID = 1;
        facts.TablePrefix = "T_1_";
        facts.RootPath = tree;
        TActionExecutorHM::Execute(*TServiceScanDataBase::Of(*root), facts);
    }

    QString dir, tree;
    std::unique_ptr<TCustomRootData> root;
};

TEST_F(PostScanActionsTest, CopyDeleteLaunchersBringTheFilesBack)
{
    if (QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_SKIP() << "gio is not installed";
    dir = TestEnv::makeTempDir("postscan-launcher");
    const QString archive = dir + "/archive/";
    // Each name holds something that a shell or a launcher's command line treats specially:
    // quotes, a command substitution, a percent sign, double blanks, a backslash and backticks.
    // The substitution would leave a file named pwned if it were ever run.
    const QString names[] = {"quote\"s 'and' more.dat", "$(touch pwned).dat", "100% sure.dat",
                             " two  blanks .dat", "back\\slash `tick`;&|.dat"};
    for (const QString& name : names)
        TestEnv::writeFile(dir + "/tree/sub/" + name, "content of " + name.toUtf8());
    // A name no launcher can carry gets a symbolic link.
    TestEnv::writeFile(dir + "/tree/new\nline.dat", "nl");
    // Something else takes this one's place before its launcher runs.
    TestEnv::writeFile(dir + "/tree/taken.dat", "taken");
    Scan(dir + "/tree");
    if (HasFatalFailure())
        return;
    // The pattern also takes in the launchers.
    SetAction("*.dat*", archive, TStubFileType::sfCopyDeleteShortCut);
    Execute();

    const QString log = ReadText(archive + "Log.txt");
    // Five names, the one with the line break and taken.dat make 7 moves.
    EXPECT_EQ(log.count(" successful."), 7) << log.toStdString();
    EXPECT_FALSE(log.contains("Error")) << log.toStdString();
    for (const QString& name : names) {
        const QString original = tree + "/sub/" + name;
        EXPECT_TRUE(QFileInfo(original + ".desktop").isExecutable()) << name.toStdString();
        EXPECT_EQ(ReadText(archive + TPath::RemoveDriveIndicatorChar(original)), "content of " + name)
            << name.toStdString();
    }
    // archive ends in a slash, so mid(1) drops the one that dir begins with: /t gives
    // /t/archive/t/tree and so on.
    EXPECT_EQ(QFileInfo(tree + "/new\nline.dat").symLinkTarget(),
              archive + dir.mid(1) + "/tree/new\nline.dat");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FILES WHERE DELETION_TIME is not null").toInt(), 7);
    // The stubs' rows and the folder totals are those a scan stores.
    QStringList problems = TStoredTreeCheck::Problems(Check(), "T_1_", tree);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();

    // Run again, the launchers' rows included: nothing more moves.
    Execute();
    // The log is appended to, so the first run's 7 lines are still there and an eighth would be a
    // new move. The launchers match the pattern, since a.dat.desktop fits *.dat*.
    EXPECT_EQ(ReadText(archive + "Log.txt").count(" successful."), 7);

    // A desktop runs the launchers; its opener is replaced by one that
    // records what it was asked to open.
    const QString fakeBin = dir + "/bin";
    TestEnv::writeFile(fakeBin + "/xdg-open",
                       "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (dir + "/opened").toUtf8() + "\"\n");
    // Without the execute bit the search through PATH would pass over this script and find the
    // real opener.
    QFile::setPermissions(fakeBin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The archive still holds the moved file with the text "taken", while its old place is now
    // occupied.
    TestEnv::writeFile(tree + "/taken.dat", "something else");
    // The launched command can outlive gio, so the helper polls the opener's record until the text
    // shows up or the time runs out. Running out is no failure here; the caller's checks decide. A
    // failed assertion inside leaves only the lambda.
    auto launch = [&](const QString& launcher, const QString& until, int waitMs = 5000) {
        QProcess gio;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Put first in PATH, so this opener is found before an installed one.
        env.insert("PATH", fakeBin + ':' + env.value("PATH"));
        gio.setProcessEnvironment(env);
        gio.start("gio", {"launch", launcher});
        ASSERT_TRUE(gio.waitForFinished(10000));
        ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
        QDeadlineTimer deadline(waitMs);
        while (!ReadText(dir + "/opened").contains(until) && !deadline.hasExpired())
            QThread::msleep(20);
    };
    for (const QString& name : names) {
        const QString original = tree + "/sub/" + name;
        // The line break makes the wait match a whole recorded line. The checks below follow at
        // once, so by the time the opener is called the launcher must have moved the file back and
        // removed itself.
        launch(original + ".desktop", original + '\n');
        EXPECT_EQ(ReadText(original), "content of " + name) << name.toStdString();
        EXPECT_FALSE(QFile::exists(archive + TPath::RemoveDriveIndicatorChar(original)))
            << name.toStdString();
        EXPECT_FALSE(QFile::exists(original + ".desktop")) << name.toStdString();
    }
    // The text never appears in the record, so this waits the full second, giving a wrongly
    // working launcher time to do damage.
    launch(tree + "/taken.dat.desktop", "never", 1000);
    EXPECT_EQ(ReadText(tree + "/taken.dat"), "something else");
    EXPECT_EQ(ReadText(archive + TPath::RemoveDriveIndicatorChar(tree + "/taken.dat")), "taken");
    EXPECT_TRUE(QFile::exists(tree + "/taken.dat.desktop"));
    EXPECT_FALSE(ReadText(dir + "/opened").contains("taken.dat"));
    // A substitution that ran would create the file in the folder of the data file or in the
    // test's working folder, so both are looked at.
    EXPECT_FALSE(QFile::exists(tree + "/sub/pwned") || QFile::exists("pwned"));
}

TEST_F(PostScanActionsTest, FilesChangedSinceTheScanAreNotMoved)
{
    dir = TestEnv::makeTempDir("postscan-changed");
    TestEnv::writeFile(dir + "/tree/sub/x.dat", QByteArray(2000, 'x'));
    TestEnv::writeFile(dir + "/tree/y.dat", QByteArray(2000, 'y'));
    Scan(dir + "/tree");
    if (HasFatalFailure())
        return;

    // After the scan: the folder becomes a link to a folder outside the
    // root, the other file is rewritten.
    ASSERT_TRUE(QDir().rename(tree + "/sub", dir + "/elsewhere"));
    // The stored path sub/x.dat still leads to the same file with the same 2000 bytes, so
    // comparing the file alone would notice nothing. Only looking at the folders on the way
    // reveals the link.
    ASSERT_TRUE(QFile::link(dir + "/elsewhere", tree + "/sub"));
    // The scan stored 2000 bytes for this path, and now there are 3000.
    TestEnv::writeFile(tree + "/y.dat", QByteArray(3000, 'z'));
    SetAction("*.dat", dir + "/archive", TStubFileType::sfShellShortCut);
    Execute();

    const QString text = ReadText(dir + "/archive/Log.txt");
    // The destination was given without a closing slash, yet the target and the log lie inside the
    // folder.
    EXPECT_TRUE(text.contains("/sub/x.dat\" Moved to \"" + dir + "/archive/")) << text.toStdString();
    EXPECT_TRUE(text.contains(" failed! (The path leads through a symbolic link.)")) << text.toStdString();
    EXPECT_TRUE(text.contains(" failed! (The file is not the one the scan found.)")) << text.toStdString();
    EXPECT_FALSE(text.contains("successful."));
    EXPECT_TRUE(QFile::exists(dir + "/elsewhere/x.dat"));
    EXPECT_EQ(QFileInfo(tree + "/y.dat").size(), 3000);
    // Refused moves are told in the log file only: no event row is written, and no file row is
    // marked as deleted.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM EVENTLOG").toInt(), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FILES WHERE DELETION_TIME is not null").toInt(), 0);
}

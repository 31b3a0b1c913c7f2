// The service program following changes between scans: roots with
// USE_CHGJRL stay current without a rescan, each root gets its own changes,
// changes elsewhere change nothing, and lost records give one update scan.
#include "AgentService.h"

#include "AgentProgramHelpers.h"

#include "ConnectionString.h"
#include "DBSchema.h"
#include "DeepTree.h"
#include "EventLogStore.h"
#include "RegUtils.h"
#include "StoredTreeCheck.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace AgentProgram;

// The closing quote belongs to the prefix: without it, the count for ".../one" would also take in
// the scans of ".../one/nested". The log only grows, so tests compare with a count taken earlier
// rather than with a fixed number.
int ScansFinished(const QString& pPath)
{
    return EventsStartingWith("Scan finished: \"" + pPath + "\"");
}

// One row of ROOTS as the tests need it. Prefix() serves both the insert and the later reads, so
// root 3 is registered with T_3_ and checked in the tables of that prefix.
struct TRoot {
    int ID;
    QString Path;
    QString Prefix() const { return QString("T_%1_").arg(ID); }
};

// "within 5 seconds", with room for a loaded machine.
constexpr int ChangeWaitMs = 20000;

} // namespace

// Inotify set forces that source through the environment; unset leaves the choice to the service,
// which the test then expects to be fanotify.
struct TJournalParam {
    TDBType Engine;
    bool Inotify;
};

// Cases print as their names, in test names and in failure messages alike.
void PrintTo(const TJournalParam& p, std::ostream* os)
{
    *os << (p.Engine == FIREBIRD ? "Firebird" : "MariaDB") << (p.Inotify ? "Inotify" : "Fanotify");
}

// SetUp prepares the trees, the database and the settings, but starts nothing; each test calls
// StartAgent itself, so it can add to the trees first or pass a hold file. After that, tests
// change the disk and let ExpectAllCurrent compare it with the rows.
class ChangeJournalAgent : public ::testing::TestWithParam<TJournalParam> {
protected:
    void SetUp() override
    {
        // A skip here leaves before anything is made, yet TearDown still runs, so it has to cope
        // with an empty dir and with no agent or connection.
        if (!GetParam().Inotify && ::geteuid() != 0)
            GTEST_SKIP() << "fanotify needs root rights; the inotify cases run instead";
        TEventLogStore::SetSyslogMirror(false);
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        dir = TestEnv::makeTempDir("journal");
        // The third root lies inside the first, so a change below "nested" belongs to two roots at
        // once. The order matters: the overflow test takes roots[1] as the one that has no other
        // root in it.
        roots = {{1, dir + "/one"}, {2, dir + "/two"}, {3, dir + "/one/nested"}};
        TestEnv::writeFile(dir + "/one/a.txt", QByteArray(1000, 'a'));
        TestEnv::writeFile(dir + "/one/sub/b.txt", QByteArray(300, 'b'));
        TestEnv::writeFile(dir + "/one/sub/deep/c.txt", QByteArray(30, 'c'));
        TestEnv::writeFile(dir + "/one/nested/n.txt", QByteArray(70, 'n'));
        TestEnv::writeFile(dir + "/two/t.txt", QByteArray(10, 't'));
        // Lies beside the roots and in none of them; changes here must leave no trace in their
        // tables.
        TestEnv::writeFile(dir + "/outside/o.txt", QByteArray(5, 'o'));
        QString whyNot;
        cs = FreshTestDatabase(GetParam().Engine, dir, &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        c->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, tt_roots,
                                                 TestEnv::sourceDir() + "/db/scripts", "", "",
                                                 GetParam().Engine));
        for (const TRoot& r : roots)
            c->Execute(
                "INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR, FLAGS, "
                "NOTIFICATION, LAST_DURATION, USE_CHGJRL) VALUES (?, ?, ?, '', 1, '', 0, 0, 0, 1)",
                {r.ID, r.Path, r.Prefix()});
        TRegUtils::SetKeyString(Setting("ConnectionString"), cs);
        TRegUtils::SetKeyValue(Setting("ProcessChangeJournalIntervall"), 1000);
        // The first test reads this file back to see which records the service took up.
        TRegUtils::SetKeyString(Setting("ChangeJournalLogFileName"), dir + "/journal.log");
    }

    void TearDown() override
    {
        check.reset();
        AgentProgram::Stop(agent.get());
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        // QDir of an empty path stands for the current directory, so without this check a case
        // skipped at the top of SetUp would delete the directory the tests run in.
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }

    // Returns once every root has been scanned and its SCANNOW is back at 0. An ASSERT leaves only
    // this function, not the test that called it, so callers must check HasFatalFailure() before
    // they go on.
    void StartAgent(const QString& pHoldFile = QString())
    {
        agent = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
        if (GetParam().Inotify)
            env.insert("HARROWMERE_CHANGE_JOURNAL", "inotify");
        // The file need not exist yet. The service only learns its path here, and a test creates
        // and removes it later to hold the processing and let it go on.
        if (!pHoldFile.isEmpty())
            env.insert("HARROWMERE_CHANGE_JOURNAL_HOLD", pHoldFile);
        agent->setProcessEnvironment(env);
        agent->setProcessChannelMode(QProcess::ForwardedChannels);
        agent->start(HM_AGENT_PROGRAM, {});
        ASSERT_TRUE(agent->waitForStarted());
        check = TDBConnection::Create(cs);
        check->Open();
        // The first scan, then the update scan that listening starts with.
        for (const TRoot& r : roots)
            ASSERT_TRUE(WaitFor(
                [&] { return ScansFinished(r.Path) >= 1 && RootValue(r, "SCANNOW").toInt() == 0; }, 120000))
                << r.Path.toStdString() << "\n"
                << Events().toStdString();
    }

    // The column name is joined into the statement because a parameter can stand only for a value;
    // the ID is bound. No row gives an invalid QVariant.
    QVariant RootValue(const TRoot& pRoot, const QString& pColumn)
    {
        auto rows = check->Query("SELECT " + pColumn + " FROM ROOTS WHERE ROOT_ID=?", {pRoot.ID});
        return rows->Eof() ? QVariant() : rows->Field(0);
    }

    QStringList Problems(const TRoot& pRoot)
    {
        // The service may be changing the same tables while this reads them. An exception becomes
        // a problem text, so the waiting caller tries again instead of the test breaking off.
        try {
            QStringList problems = TStoredTreeCheck::Problems(check, pRoot.Prefix(), pRoot.Path);
            // Every live folder's totals are those of the live files below it.
            const QString below = "FROM " + FilesTableName(pRoot.Prefix()) +
                                  " fi WHERE fi.DELETION_TIME is null and fi.PARENT_NSLEFT>=fo.NS_LEFT and "
                                  "fi.PARENT_NSLEFT<=fo.NS_RIGHT";
            // Folders are nested intervals: one with NS_LEFT 2 and NS_RIGHT 7 must total all live
            // files whose PARENT_NSLEFT is 2 to 7, its own files included. A total that is null
            // becomes -1, which no count or size equals; compared as null it would drop out of the
            // WHERE and go unseen. The sum over no files is null too, so it is turned into 0 to
            // match an empty folder's total.
            auto rows =
                check->Query("SELECT fo.CURRENT_NAME FROM " + FoldersTableName(pRoot.Prefix()) +
                             " fo WHERE fo.DELETION_TIME is null and (COALESCE(fo.C_FILE_COUNT,-1)<>(SELECT "
                             "COUNT(*) " +
                             below +
                             ") or COALESCE(fo.C_REAL_SIZE,-1)<>(SELECT "
                             "COALESCE(SUM(fi.C_REAL_SIZE),0) " +
                             below + "))");
            for (; !rows->Eof(); rows->MoveNext())
                problems << "folder totals: " + rows->Field(0).toString();
            return problems;
        } catch (const std::exception& e) {
            return {QString::fromUtf8(e.what())};
        }
    }

    // Every root's rows equal its tree within the wait.
    void ExpectAllCurrent(const std::string& pWhat)
    {
        for (const TRoot& r : roots) {
            // Declared outside the condition so that the problems of the last attempt are still
            // there for the failure message. Each root has a full wait of its own, and a root that
            // fails does not keep the others from being checked.
            QStringList last;
            const bool ok = WaitFor(
                [&] {
                    last = Problems(r);
                    return last.isEmpty();
                },
                ChangeWaitMs);
            EXPECT_TRUE(ok) << pWhat << " root " << r.Path.toStdString() << "\n"
                            << last.join('\n').toStdString();
        }
    }

    QString dir, cs;
    QList<TRoot> roots;
    std::unique_ptr<QProcess> agent;
    TDBConnectionPtr check;
};

TEST_P(ChangeJournalAgent, FollowsChangesOfEachRootWithoutRescan)
{
    StartAgent();
    if (HasFatalFailure())
        return;
    // Taken after the first scans and compared at the end: if both the time and the number of
    // finished scans are unchanged, the rows can only have become current through the change
    // records.
    QList<QVariant> lastScan;
    QList<int> scans;
    for (const TRoot& r : roots) {
        lastScan << RootValue(r, "LASTSCAN_TIME");
        scans << ScansFinished(r.Path);
    }
    const QString one = dir + "/one";
    struct Case {
        const char* what;
        std::function<void()> change;
        QString name; // a name the change-journal log must hold
    };
    // The cases build on one another and must keep their order: new.txt is created, grown to 5000
    // bytes, renamed and at last deleted as renamed.txt, and the counts after the loop rely on
    // exactly that course.
    const Case cases[] = {
        {"create a file", [&] { TestEnv::writeFile(one + "/new.txt", QByteArray(100, 'x')); }, "new.txt"},
        {"grow it", [&] { TestEnv::writeFile(one + "/new.txt", QByteArray(5000, 'y')); }, "new.txt"},
        {"rename it", [&] { QFile::rename(one + "/new.txt", one + "/renamed.txt"); }, "renamed.txt"},
        {"rename a folder", [&] { QDir().rename(one + "/sub", one + "/moved"); }, "moved"},
        {"create a folder tree",
         [&] {
             // Folders and files come in quick succession. An inotify watch covers one folder and
             // not those below it, so files can be there before their new folder is watched, and
             // they must still get their rows.
             TestEnv::writeFile(one + "/tree/x/y/f1.txt", QByteArray(11, '1'));
             TestEnv::writeFile(one + "/tree/x/f2.txt", QByteArray(22, '2'));
             TestEnv::writeFile(one + "/tree/z/f3.txt", QByteArray(33, '3'));
         },
         "tree"},
        {"names that need care",
         [&] {
             // Quote marks, a percent sign and a line break test that names reach the database and
             // the log as plain data.
             TestEnv::writeFile(one + "/q\"uote's 100%.txt", QByteArray(7, 'q'));
             TestEnv::writeFile(one + "/new\nline.txt", QByteArray(8, 'l'));
             // A name that is no UTF-8.
             FILE* out = ::fopen((QFile::encodeName(one) + "/odd\xff.txt").constData(), "w");
             // This ASSERT leaves only the lambda; the loop goes on with its check of the rows.
             ASSERT_TRUE(out);
             ::fputs("odd", out);
             ::fclose(out);
         },
         "q\"uote's 100%.txt"},
        {"names that differ only in letter case",
         [&] {
             // A comparison that ignores case would take the two for one file; the sizes 11 and 22
             // show which row belongs to which.
             TestEnv::writeFile(one + "/Case.txt", QByteArray(11, 'c'));
             TestEnv::writeFile(one + "/CASE.txt", QByteArray(22, 'C'));
         },
         "CASE.txt"},
        {"grow and delete one of them",
         [&] {
             // Growing one and deleting the other in the same step shows a mix-up: a match that
             // ignores case could date the wrong row or give it the wrong size.
             TestEnv::writeFile(one + "/CASE.txt", QByteArray(3000, 'C'));
             QFile::remove(one + "/Case.txt");
         },
         "Case.txt"},
        {"delete a file", [&] { QFile::remove(one + "/renamed.txt"); }, "renamed.txt"},
        {"delete a folder tree", [&] { QDir(one + "/tree").removeRecursively(); }, "tree"},
        {"change in the second root", [&] { TestEnv::writeFile(dir + "/two/u.txt", QByteArray(44, 'u')); },
         "u.txt"},
        {"change in the nested root", [&] { TestEnv::writeFile(one + "/nested/m.txt", QByteArray(55, 'm')); },
         "m.txt"},
        {"change outside every root",
         [&] { TestEnv::writeFile(dir + "/outside/p.txt", QByteArray(66, 'p')); }, ""},
    };
    for (const Case& c : cases) {
        c.change();
        // Waits until the rows match before the next change is made, so that a failure names the
        // case that caused it and records of different cases do not run together.
        ExpectAllCurrent(c.what);
    }
    for (int i = 0; i < roots.size(); ++i) {
        EXPECT_EQ(RootValue(roots[i], "LASTSCAN_TIME"), lastScan[i]) << roots[i].Path.toStdString();
        EXPECT_EQ(ScansFinished(roots[i].Path), scans[i]) << roots[i].Path.toStdString();
    }
    // Deleted rows stay, dated; the nested root's file reached
    // both roots that hold it.
    auto count = [&](const QString& prefix, const QString& where) {
        // COUNT(*) gives one row even when nothing matches, so the field is read without a test
        // for Eof.
        auto rows = check->Query("SELECT COUNT(*) FROM " + FilesTableName(prefix) + " WHERE " + where);
        return rows->Field(0).toInt();
    };
    // The grown file twice: under its old name (renamed) and its new one (deleted).
    EXPECT_EQ(count("T_1_", "DELETION_TIME is not null and C_REAL_SIZE=5000"), 2);
    EXPECT_EQ(count("T_1_", "CURRENT_NAME='m.txt'"), 1);
    EXPECT_EQ(count("T_3_", "CURRENT_NAME='m.txt'"), 1);
    EXPECT_EQ(count("T_2_", "CURRENT_NAME='m.txt'"), 0);
    EXPECT_EQ(count("T_1_", "CURRENT_NAME='p.txt'"), 0);

    QFile log(dir + "/journal.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    for (const Case& c : cases) {
        // The case outside every root has no name to look for; its absence is checked after the
        // loop.
        if (!c.name.isEmpty()) {
            // The text on both sides pins the whole name: "tree" is not found in a longer name
            // that merely starts or ends with it.
            EXPECT_TRUE(text.contains("; Name: " + c.name + "; Path: ")) << c.what;
        }
    }
    EXPECT_FALSE(text.contains("; Name: p.txt;"));
    // A line tells the record: its folder's inode and its reasons.
    struct stat folder {};
    // The log gives the parent folder by its inode number, so the expected ParentFRN has to come
    // from stat. In the pattern, [^;]* cannot run past a semicolon, which keeps each part within
    // its own field of one record.
    ASSERT_EQ(::stat(QFile::encodeName(one).constData(), &folder), 0);
    EXPECT_TRUE(text.contains(
        QRegularExpression("; Name: new\\.txt; Path: [^;]*; ParentFRN: " + QString::number(folder.st_ino) +
                           "; Reason: [^;]*FILE_CREATE [^;]*; Event time: ")))
        << text.toStdString();

    // A stop ends the listening and the processing cleanly.
    ::kill(agent->processId(), SIGTERM);
    EXPECT_TRUE(agent->waitForFinished(60000));
    EXPECT_EQ(agent->exitCode(), 0);
}

// Changes below 4,096 bytes of path are followed like any other: the
// folders are watched (or resolved) through their handles.
TEST_P(ChangeJournalAgent, FollowsChangesBelowFourThousandBytes)
{
    const QString one = dir + "/one";
    // Clears the deep folders at the end of the test body, also when an ASSERT leaves early, and
    // so before TearDown removes dir. TearDown works with whole paths, and these are too long for
    // the system to accept.
    struct TChain {
        QString Top;
        ~TChain() { DeepTree::RemoveAll(DeepTree::PathAt(Top, 1)); }
    } chain{one};
    ASSERT_TRUE(DeepTree::Make(one, 20));
    // Stored by the first scan, so that the last case has an existing row to mark as deleted.
    ASSERT_TRUE(DeepTree::Write(one, 19, "old.txt", "old"));
    StartAgent();
    if (HasFatalFailure())
        return;
    ExpectAllCurrent("first scan");
    const int scans = ScansFinished(one);
    // Each change returns whether it worked, so a failure to alter the disk is reported as such
    // and not as a service that missed the change. Level 21 is created only while the service
    // runs, below the deepest folder it knew at the start.
    const struct {
        const char* what;
        std::function<bool()> change;
    } cases[] = {
        {"create a file", [&] { return DeepTree::Write(one, 20, "new.txt", QByteArray(300, 'n')); }},
        {"grow it", [&] { return DeepTree::Write(one, 20, "new.txt", QByteArray(9000, 'g')); }},
        {"create a folder with a file",
         [&] { return DeepTree::Make(one, 21) && DeepTree::Write(one, 21, "in21.txt", "21"); }},
        {"delete a file", [&] { return DeepTree::Remove(one, 19, "old.txt"); }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.change()) << c.what;
        ExpectAllCurrent(c.what);
    }
    EXPECT_EQ(ScansFinished(one), scans) << "followed, not rescanned";
}

// Records the kernel could not keep give one update scan, after which the
// rows are those of the tree.
class ChangeJournalOverflow : public ChangeJournalAgent {};

TEST_P(ChangeJournalOverflow, LostRecordsGiveOneUpdateScan)
{
    // Must not exist before StartAgent returns, since the first scans are to run unhindered.
    const QString hold = dir + "/hold";
    StartAgent(hold);
    if (HasFatalFailure())
        return;
    const TRoot& two = roots[1];
    const int before = ScansFinished(two.Path);
    const QVariant lastScan = RootValue(two, "LASTSCAN_TIME");
    // From here on the service leaves the records where they are, so the kernel's queue can only
    // fill.
    TestEnv::writeFile(hold, "");
    // More records than the kernel's queue holds (16384 by default), from
    // files made and removed again, so that the scan stays small...
    const QString many = two.Path + "/many";
    QDir().mkpath(many);
    // Each round uses a new name, so even if the kernel merged all that happens to one file into a
    // single record, 17000 records would still exceed 16384.
    for (int i = 0; i < 17000; ++i) {
        const QString name = many + QString("/f%1").arg(i);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ASSERT_TRUE(QFile::remove(name));
    }
    // ...and changes whose records the full queue cannot take.
    for (int i = 0; i < 5; ++i)
        TestEnv::writeFile(many + QString("/kept%1.txt").arg(i), QByteArray(10 * i, 'k'));
    // An existing row must change as well: the update scan has to find this file gone without any
    // record of its deletion.
    QFile::remove(dir + "/two/t.txt");
    // Lets the service read on. It comes after all the changes, so that the queue is still full
    // when the last of them happen.
    QFile::remove(hold);
    EXPECT_TRUE(WaitFor([&] { return ScansFinished(two.Path) > before; }, 120000));
    EXPECT_NE(RootValue(two, "LASTSCAN_TIME"), lastScan);
    ExpectAllCurrent("after the overflow");
    // Checked only after the rows are current: the overflow must lead to exactly one further scan,
    // not to one for each lost record or each reading of the queue.
    EXPECT_EQ(ScansFinished(two.Path), before + 1);
    EXPECT_TRUE(Events().contains("the kernel queue overflowed")) << Events().toStdString();
}

// The names come from PrintTo, for example FirebirdFanotify, and must stay unique and free of
// blanks and punctuation to be valid in test names.
INSTANTIATE_TEST_SUITE_P(Sources, ChangeJournalAgent,
                         ::testing::Values(TJournalParam{FIREBIRD, false}, TJournalParam{FIREBIRD, true},
                                           TJournalParam{MY_SQL, false}, TJournalParam{MY_SQL, true}),
                         ::testing::PrintToStringParamName());

// The derived fixture is a suite of its own and needs its own instantiation; it shares the set-up
// but does not run the tests of ChangeJournalAgent again.
INSTANTIATE_TEST_SUITE_P(Sources, ChangeJournalOverflow,
                         ::testing::Values(TJournalParam{FIREBIRD, false}, TJournalParam{FIREBIRD, true},
                                           TJournalParam{MY_SQL, false}, TJournalParam{MY_SQL, true}),
                         ::testing::PrintToStringParamName());

// The service program's post-scan actions: after a scan, matching files
// move below the destination with a link left behind, their rows and the
// event rows follow, bad destinations and taken targets move nothing, and
// the next scan moves nothing more.
#include "AgentService.h"

#include "AgentProgramHelpers.h"

#include "DBSchema.h"
#include "EventLogStore.h"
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
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

using namespace AgentProgram;

QString ReadText(const QString& pPath)
{
    QFile f(pPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class PostScanAgent : public ::testing::TestWithParam<TDBType> {
protected:
    void TearDown() override
    {
        check.reset();
        if (agent && agent->state() != QProcess::NotRunning) {
            ::kill(agent->processId(), SIGTERM);
            if (!agent->waitForFinished(60000))
                agent->kill();
            agent->waitForFinished();
        }
        TRegUtils::DeleteHive(TScanController::SettingsKey);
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
    const QByteArray big(2000, 'b');
    // Moved: names that need care in SQL, in logs and in paths.
    const QStringList moved = {root + "/a.dat", root + "/sub/b.dat", root + "/q\"uote's.dat",
                               root + "/per%cent.dat", root + "/new\nline.dat"};
    for (const QString& p : moved)
        TestEnv::writeFile(p, big);
    TestEnv::writeFile(root + "/small.dat", QByteArray(10, 's')); // too small
    TestEnv::writeFile(root + "/keep.txt", big);                  // other name
    TestEnv::writeFile(root + "/taken.dat", big);                 // its target exists
    const QString taken = archive + TPath::RemoveDriveIndicatorChar(root + "/taken.dat");
    TestEnv::writeFile(taken, "old");
    // A name that is no UTF-8: the service reports it, nothing is lost.
    const QByteArray rawName = QFile::encodeName(root) + "/odd\xff.dat";
    {
        FILE* out = ::fopen(rawName.constData(), "w");
        ASSERT_TRUE(out);
        ::fwrite(big.constData(), 1, size_t(big.size()), out);
        ::fclose(out);
    }

    QString whyNot;
    const QString cs = FreshTestDatabase(GetParam(), dir, &whyNot);
    if (cs.isEmpty())
        GTEST_SKIP() << whyNot.toStdString();

    TSearchOptionCollectionHM criteria;
    criteria.Add(std::make_unique<TSearchOptionTStringsHM>(QStringList{"*.dat"}, false, soLike, vt_Name));
    criteria.Add(std::make_unique<TSearchOptionIntHM>(1000, soHigherEqual, vt_Size));
    TActionCollectionHM actions;
    auto* refused = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
    refused->SetLogFilePath(dir + "/refused.log");
    refused->SetDestination("relative/archive");
    auto* move = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
    move->SetDestination(archive);
    move->SetCreateStubFiles(TStubFileType::sfShellShortCut);
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        for (TDBTableType table : {tt_roots, tt_postscanactions})
            c->ExecuteScript(LoadTableCreationScript(
                TDBScriptType::ct_table, table, TestEnv::sourceDir() + "/db/scripts", "", "", GetParam()));
        c->Execute("INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR, FLAGS, "
                   "NOTIFICATION, LAST_DURATION) VALUES (1, ?, 'T_1_', '', 1, '', 0, 0, 0)",
                   {root});
        c->Execute(
            "INSERT INTO POSTSCANACTIONS (ACTION_ID, ROOT_ID, CONDITIONAL, ACTIONS) VALUES (1, 1, ?, ?)",
            {criteria.ToXMLString(), actions.ToXMLString()});
    }
    TRegUtils::SetKeyString(Setting("ConnectionString"), cs);

    agent = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
    agent->setProcessEnvironment(env);
    agent->setProcessChannelMode(QProcess::ForwardedChannels);
    agent->start(HM_AGENT_PROGRAM, {});
    ASSERT_TRUE(agent->waitForStarted());
    const QString log = archive + "Log.txt";
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).contains("TFileMoveAction Finished"); }, 120000));

    check = TDBConnection::Create(cs);
    check->Open();
    const QString text = ReadText(log);
    for (const QString& p : moved) {
        const QString target = archive + TPath::RemoveDriveIndicatorChar(p);
        EXPECT_TRUE(text.contains("File \"" + p + "\" Moved to \"" + target + "\"  successful."))
            << p.toStdString();
        EXPECT_EQ(ReadText(target).toUtf8(), big) << p.toStdString();
        EXPECT_EQ(QFileInfo(p).symLinkTarget(), target) << p.toStdString();
        auto rows = check->Query("SELECT COUNT(*) FROM EVENTLOG WHERE EVENT_ID=16 and ORIGINALPATH=? and "
                                 "DESTINATIONPATH=? and DISCRIBTION<>''",
                                 {p, target});
        EXPECT_EQ(rows->Field(0).toInt(), 1) << p.toStdString();
    }
    // The taken target: reported with the system's text, nothing overwritten.
    EXPECT_TRUE(text.contains("File \"" + root + "/taken.dat\" Moved to \"" + taken + "\"  failed! ("));
    EXPECT_EQ(ReadText(taken), "old");
    EXPECT_EQ(ReadText(root + "/taken.dat").toUtf8(), big);
    {
        // Either still in place (reported failed) or moved; never lost.
        const qsizetype at = text.indexOf("/odd");
        const QString line = at < 0 ? QString() : text.mid(at, text.indexOf('\n', at) - at);
        EXPECT_TRUE(::access(rawName.constData(), F_OK) == 0 || line.contains("successful."))
            << line.toStdString();
        EXPECT_TRUE(line.contains(" failed! (") || line.contains("successful.")) << text.toStdString();
    }
    EXPECT_EQ(ReadText(root + "/keep.txt").toUtf8(), big);
    EXPECT_FALSE(QFileInfo(root + "/small.dat").isSymLink());
    // The relative destination moved nothing and said why.
    EXPECT_TRUE(ReadText(dir + "/refused.log").contains("no absolute folder"));
    EXPECT_FALSE(QDir("relative").exists());
    EXPECT_GE(EventsStartingWith("The destination \"relative/archive/\""), 1);

    auto count = [&](const QString& where) {
        return check->Query("SELECT COUNT(*) FROM T_1_FILES WHERE " + where)->Field(0).toInt();
    };
    EXPECT_EQ(count("DELETION_TIME is not null"), moved.size());
    EXPECT_EQ(count("CURRENT_NAME='taken.dat' and DELETION_TIME is null"), 1);
    QStringList problems = TStoredTreeCheck::Problems(check, "T_1_", root);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();

    // The next scan finds the links and moves nothing more.
    const int movedLines = text.count(" successful.");
    const int scans = EventsStartingWith("Scan finished: \"" + root + "\"");
    check->Execute("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
    ASSERT_TRUE(
        WaitFor([&] { return EventsStartingWith("Scan finished: \"" + root + "\"") > scans; }, 120000));
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).count("TFileMoveAction Finished") == 2; }, 60000));
    EXPECT_EQ(ReadText(log).count(" successful."), movedLines);
    EXPECT_EQ(check->Query("SELECT COUNT(*) FROM EVENTLOG WHERE EVENT_ID=16")->Field(0).toInt(),
              moved.size());
    problems = TStoredTreeCheck::Problems(check, "T_1_", root);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, PostScanAgent, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

// The service program on trees whose names and rights need care: names that
// differ only in letter case stay apart through a first scan, update scans
// and changes, and a folder that can be listed but not entered is marked as
// one that cannot be opened, its stored rows kept.
#include "AgentProgramHelpers.h"

#include "DBSchema.h"
#include "EventLogStore.h"
#include "RegUtils.h"
#include "StoredTreeCheck.h"
#include "SysErrors.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace AgentProgram;

} // namespace

class AgentNamesAndRights : public ::testing::TestWithParam<TDBType> {
protected:
    void SetUp() override
    {
        TEventLogStore::SetSyslogMirror(false);
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        dir = TestEnv::makeTempDir("names-rights");
        root = dir + "/root";
        ASSERT_TRUE(QDir().mkpath(root));
        QString whyNot;
        check = DatabaseWithRootToScan(GetParam(), dir, root, whyNot);
        if (!check)
            GTEST_SKIP() << whyNot.toStdString();
    }
    void TearDown() override
    {
        check.reset();
        AgentProgram::Stop(agent.get());
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        for (const QString& folder : std::as_const(closed))
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }

    // Starts the service and waits for its first scan of the root. Run
    // unprivileged, it has none of the rights that pass over a folder's
    // permissions (as root it is root without them).
    void StartAgent(bool pUnprivileged)
    {
        agent = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
        agent->setProcessEnvironment(env);
        agent->setProcessChannelMode(QProcess::ForwardedChannels);
        if (pUnprivileged && ::geteuid() == 0)
            agent->setChildProcessModifier([] {
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
            });
        agent->start(HM_AGENT_PROGRAM, {});
        ASSERT_TRUE(agent->waitForStarted());
        ASSERT_TRUE(WaitFor(
            [&] { return ScansFinished() == 1 && Value("SELECT SCANNOW FROM ROOTS").toInt() == 0; }, 120000))
            << Events().toStdString();
    }
    // An update scan asked for as the window asks for it.
    void Scan()
    {
        const int before = ScansFinished();
        check->Execute("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
        ASSERT_TRUE(WaitFor(
            [&] { return ScansFinished() > before && Value("SELECT SCANNOW FROM ROOTS").toInt() == 0; },
            120000))
            << Events().toStdString();
        EXPECT_EQ(Value("SELECT ERROR FROM ROOTS WHERE ROOT_ID=1").toString(), QString());
    }
    int ScansFinished() { return EventsContaining("can finished: \"" + root + "\""); }
    QVariant Value(const QString& pSql, const QVariantList& pParams = {})
    {
        auto rows = check->Query(pSql, pParams);
        return rows->Eof() ? QVariant() : rows->Field(0);
    }
    // Read by the owner, but not entered by anyone without the rights.
    void Close(const QString& pFolder)
    {
        ASSERT_EQ(::chmod(QFile::encodeName(pFolder).constData(), 0644), 0);
        closed << pFolder;
    }
    // The rows against the tree as find sees it, and every folder's totals
    // against the live rows below it.
    void ExpectRowsAreTheTree(const char* pWhen)
    {
        QStringList problems = TStoredTreeCheck::Problems(check, "T_1_", root);
        problems << TStoredTreeCheck::StoredRowProblems(check, "T_1_");
        EXPECT_TRUE(problems.isEmpty()) << pWhen << "\n" << problems.join('\n').toStdString();
    }
    // The warnings of the service that name the path.
    int WarningsNaming(const QString& pPath)
    {
        int n = 0;
        for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
            n += r.EventType == 2 && r.MessageText.contains("\"" + pPath) ? 1 : 0;
        return n;
    }
    // The live files of the folder of that name: how many, and their bytes.
    QPair<int, qint64> LiveFilesOf(const QString& pFolder)
    {
        auto rows = check->Query(
            "SELECT COUNT(*), COALESCE(SUM(fi.C_REAL_SIZE),0) FROM T_1_FILES fi JOIN T_1_FOLDERS "
            "fo ON fo.FO_ID=fi.PARENT_ID WHERE fo.CURRENT_NAME=? and fi.DELETION_TIME is null",
            {pFolder});
        return {rows->Field(0).toInt(), rows->Field(1).toLongLong()};
    }

    QString dir, root;
    QStringList closed;
    std::unique_ptr<QProcess> agent;
    TDBConnectionPtr check;
};

TEST_P(AgentNamesAndRights, NamesThatDifferOnlyInLetterCaseStayApart)
{
    const struct {
        const char* Path;
        int Size;
    } files[] = {{"Readme.txt", 10},      {"README.txt", 20},      {"readme.txt", 30},
                 {"Docs/a.txt", 1},       {"Docs/b.txt", 2},       {"Docs/c.txt", 3},
                 {"docs/a.txt", 40},      {"docs/b.txt", 50},      {"docs/c.txt", 60},
                 {"DOCS/sub/a.txt", 700}, {"DOCS/sub/b.txt", 800}, {"DOCS/sub/c.txt", 900}};
    for (const auto& f : files)
        TestEnv::writeFile(root + "/" + f.Path, QByteArray(f.Size, 'x'));
    StartAgent(false);
    if (HasFatalFailure())
        return;
    ExpectRowsAreTheTree("first scan");

    Scan();
    ExpectRowsAreTheTree("update scan");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FILES WHERE DELETION_TIME is not null").toInt(), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FOLDERS WHERE DELETION_TIME is not null").toInt(), 0);

    // One of the namesakes grown, one new beside them, one gone.
    TestEnv::writeFile(root + "/README.txt", QByteArray(2000, 'g'));
    TestEnv::writeFile(root + "/docs/d.txt", QByteArray(5, 'n'));
    ASSERT_TRUE(QFile::remove(root + "/Docs/a.txt"));
    Scan();
    ExpectRowsAreTheTree("update scan after the changes");
    Scan();
    ExpectRowsAreTheTree("another update scan");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FOLDERS WHERE DELETION_TIME is not null").toInt(), 0);
    const QString live =
        "SELECT C_REAL_SIZE FROM T_1_FILES WHERE CURRENT_NAME=? and DELETION_TIME is null and "
        "PARENT_ID=(SELECT FO_ID FROM T_1_FOLDERS WHERE PARENT_ID is null)";
    EXPECT_EQ(Value(live, {"README.txt"}).toLongLong(), 2000);
    EXPECT_EQ(Value(live, {"Readme.txt"}).toLongLong(), 10);
    EXPECT_EQ(Value(live, {"readme.txt"}).toLongLong(), 30);
}

TEST_P(AgentNamesAndRights, AFolderListedButNotEnteredIsMarkedAndKeepsItsRows)
{
    TestEnv::writeFile(root + "/open.txt", QByteArray(100, 'o'));
    TestEnv::writeFile(root + "/closed/in1.txt", QByteArray(1000, 'c'));
    TestEnv::writeFile(root + "/closed/in2.txt", QByteArray(2000, 'c'));
    TestEnv::writeFile(root + "/later/l1.txt", QByteArray(300, 'l'));
    TestEnv::writeFile(root + "/later/l2.txt", QByteArray(400, 'l'));
    Close(root + "/closed");
    StartAgent(true);
    if (HasFatalFailure())
        return;
    // Nothing of it is known: no file stored as empty, the folder marked.
    const QString error = "SELECT ERROR_CODE FROM T_1_FOLDERS WHERE CURRENT_NAME=? and DELETION_TIME is null";
    EXPECT_EQ(Value(error, {"closed"}).toInt(), int(WinError::ACCESS_DENIED));
    EXPECT_EQ(LiveFilesOf("closed"), qMakePair(0, qint64(0)));
    EXPECT_EQ(WarningsNaming(root + "/closed"), 1) << Events().toStdString();
    EXPECT_EQ(Value(error, {"later"}).toInt(), 0);
    EXPECT_EQ(LiveFilesOf("later"), qMakePair(2, qint64(700)));

    // Closed after its first scan: marked, and its files keep their rows.
    Close(root + "/later");
    Scan();
    EXPECT_EQ(Value(error, {"later"}).toInt(), int(WinError::ACCESS_DENIED));
    EXPECT_EQ(LiveFilesOf("later"), qMakePair(2, qint64(700)));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FileVersion").toInt(), 0);
    EXPECT_EQ(WarningsNaming(root + "/later"), 1) << Events().toStdString();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FILES WHERE DELETION_TIME is null").toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, AgentNamesAndRights, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

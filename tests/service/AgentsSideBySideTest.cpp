// Two scan services on one database, started together with a new root
// each to scan: each takes one root, both make their tables at the same
// moment, and both scans end well, their rows equal to their trees.
#include "AgentService.h"

#include "AgentProgramHelpers.h"

#include "DBSchema.h"
#include "EventLogStore.h"
#include "RegUtils.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Folders and files enough that a scan lasts beyond its tables' creation.
int MakeTree(const QString& pTree, int pSeed)
{
    int files = 0;
    for (int d = 0; d < 6; ++d)
        for (int f = 0; f < 20; ++f, ++files)
            TestEnv::writeFile(QString("%1/d%2/f%3.txt").arg(pTree).arg(d).arg(f),
                               QByteArray((pSeed + d + f) % 40, 'x'));
    return files;
}

} // namespace

class AgentsSideBySide : public ::testing::TestWithParam<TDBType> {
protected:
    void SetUp() override
    {
        TEventLogStore::SetSyslogMirror(false);
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        dir = TestEnv::makeTempDir("agents-side-by-side");
    }
    void TearDown() override
    {
        check.reset();
        for (auto& agent : agents)
            AgentProgram::Stop(agent.get());
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        QDir(dir).removeRecursively();
    }
    QVariant Value(const QString& pSql, const QVariantList& pValues = {})
    {
        auto rows = check->Query(pSql, pValues);
        return rows->Eof() ? QVariant() : rows->Field(0);
    }

    QString dir;
    TDBConnectionPtr check;
    std::unique_ptr<QProcess> agents[2];
};

TEST_P(AgentsSideBySide, TwoNewRootsScannedAtOnceBothEndWell)
{
    // The tables of both roots are made within moments of each other; a few
    // rounds make the overlap of their statements likely.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString folder = dir + QString("/round%1").arg(round);
        QDir().mkpath(folder);
        const QString trees[2] = {folder + "/one", folder + "/two"};
        const int files[2] = {MakeTree(trees[0], round), MakeTree(trees[1], round + 7)};
        QString whyNot;
        check = AgentProgram::DatabaseWithRootToScan(GetParam(), folder, trees[0], whyNot);
        if (!check)
            GTEST_SKIP() << whyNot.toStdString();
        check->Execute(
            "INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR, FLAGS, "
            "NOTIFICATION, LAST_DURATION, SAVE_MD5_CHECKSUM, DIR_TREE_SIM) "
            "VALUES (2, ?, 'T_2_', '', 1, '', 0, 0, 0, 0, 0)",
            {trees[1]});
        // Each service looks for work at once, not a second apart.
        TRegUtils::SetKeyValue(AgentProgram::Setting("UpdateRootsInterval"), 0);

        // The event log is the test program's: earlier cases' entries stay.
        const int errorsBefore = AgentProgram::EventsContaining("Error while scanning");
        agents[0] = AgentProgram::Start();
        agents[1] = AgentProgram::Start();
        ASSERT_TRUE(agents[0] && agents[1]);
        const QString ended = "SELECT COUNT(*) FROM ROOTS WHERE LASTSCAN_TIME is not null and SCANNOW=0";
        ASSERT_TRUE(AgentProgram::WaitFor([&] { return Value(ended).toInt() == 2; }, 120000))
            << AgentProgram::Events().toStdString();
        for (int id : {1, 2}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(Value("SELECT ERROR FROM ROOTS WHERE ROOT_ID=?", {id}).toString(), "")
                << AgentProgram::Events().toStdString();
            EXPECT_EQ(
                Value(QString("SELECT COUNT(*) FROM T_%1_FILES WHERE DELETION_TIME is null").arg(id)).toInt(),
                files[id - 1]);
            EXPECT_EQ(Value(QString("SELECT COUNT(*) FROM T_%1_FOLDERS WHERE DELETION_TIME is null").arg(id))
                          .toInt(),
                      7);
        }
        EXPECT_EQ(AgentProgram::EventsContaining("Error while scanning"), errorsBefore)
            << AgentProgram::Events().toStdString();
        for (auto& agent : agents) {
            AgentProgram::Stop(agent.get());
            EXPECT_EQ(agent->exitCode(), 0);
            agent.reset();
        }
        check.reset();
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AgentsSideBySide, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

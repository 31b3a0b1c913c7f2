// The service program on a root whose tables cannot be made as they should:
// its files table is a view that cannot gain the checksum columns, or its
// folders table is there without its columns, so that its insert procedure
// cannot be made and the scan's start cannot read it. The scan ends with
// the database's error in the root's row, the service does not hang on its
// own reconnect, and a stop ends it at once.
#include "AgentService.h"

#include "AgentProgramHelpers.h"

#include "EventLogStore.h"
#include "RegUtils.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

struct TBrokenTables {
    const char* Name;
    const char* FirebirdSql;
    const char* MariaDBSql;
    // What the root's error names; empty: any error.
    const char* ErrorNames;
};

const TBrokenTables BrokenTables[] = {
    {"FilesTableIsAView", "CREATE VIEW T_1_FILES (FI_ID) AS SELECT 1 FROM RDB$DATABASE",
     "CREATE VIEW T_1_FILES AS SELECT 1 AS FI_ID", ""},
    {"FoldersTableWithoutItsColumns", "CREATE TABLE T_1_FOLDERS (FO_ID INTEGER NOT NULL PRIMARY KEY)",
     "CREATE TABLE T_1_FOLDERS (FO_ID INTEGER NOT NULL PRIMARY KEY)", "T_1_FOLDERS"},
};

// Cases print as their names in failure messages.
void PrintTo(const TBrokenTables& pCase, std::ostream* pOut)
{
    *pOut << pCase.Name;
}

} // namespace

class AgentTableFailure : public ::testing::TestWithParam<std::tuple<TDBType, TBrokenTables>> {
protected:
    void TearDown() override
    {
        check.reset();
        AgentProgram::Stop(agent.get());
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }
    QVariant Value(const QString& pSql)
    {
        auto rows = check->Query(pSql);
        return rows->Eof() ? QVariant() : rows->Field(0);
    }

    QString dir;
    std::unique_ptr<QProcess> agent;
    TDBConnectionPtr check;
};

TEST_P(AgentTableFailure, TheScanFailsWithTheErrorAndTheServiceStops)
{
    TEventLogStore::SetSyslogMirror(false);
    TRegUtils::DeleteHive(TScanController::SettingsKey);
    dir = TestEnv::makeTempDir("agent-table-failure");
    const QString tree = dir + "/tree";
    TestEnv::writeFile(tree + "/a.txt", "a");
    const auto& [engine, broken] = GetParam();
    QString whyNot;
    check = AgentProgram::DatabaseWithRootToScan(engine, dir, tree, whyNot);
    if (!check)
        GTEST_SKIP() << whyNot.toStdString();
    check->Execute(engine == FIREBIRD ? broken.FirebirdSql : broken.MariaDBSql);

    agent = AgentProgram::Start();
    ASSERT_TRUE(agent);
    const QString error = "SELECT ERROR FROM ROOTS WHERE ROOT_ID=1";
    ASSERT_TRUE(AgentProgram::WaitFor([&] { return !Value(error).toString().isEmpty(); }, 120000))
        << AgentProgram::Events().toStdString();
    EXPECT_TRUE(Value(error).toString().contains(broken.ErrorNames, Qt::CaseInsensitive))
        << Value(error).toString().toStdString();

    QElapsedTimer stop;
    stop.start();
    AgentProgram::Stop(agent.get());
    EXPECT_EQ(agent->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent->exitCode(), 0);
    EXPECT_LT(stop.elapsed(), 30000);
}

INSTANTIATE_TEST_SUITE_P(Cases, AgentTableFailure,
                         ::testing::Combine(::testing::Values(FIREBIRD, MY_SQL),
                                            ::testing::ValuesIn(BrokenTables)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).Name) +
                                    (std::get<0>(info.param) == FIREBIRD ? "_Firebird" : "_MariaDB");
                         });

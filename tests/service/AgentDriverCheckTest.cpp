// The service program set for a database whose driver is not installed.
#include "AgentProgramHelpers.h"

#include "ConnectionString.h"
#include "EventLogStore.h"
#include "RegUtils.h"
#include "TestEnv.h"

#include <QProcess>

#include <gtest/gtest.h>

// SQL Server without FreeTDS registered with the ODBC driver manager: the
// service logs the warning naming the package and stops at once.
TEST(AgentDriverCheck, ASqlServerConnectionWithoutFreeTDSStopsTheServiceWithTheWarning)
{
    TEventLogStore::SetSyslogMirror(false);
    // The service reads its settings from this hive, so anything left by an earlier test goes
    // first.
    TRegUtils::DeleteHive(TScanController::SettingsKey);
    TRegUtils::SetKeyString(AgentProgram::Setting("ConnectionString"),
                            BuildConnectionString(MS_SQL_SERVER, "127.0.0.1", false, false, 0, "", "scans",
                                                  "agent-secret", "scanner"));
    const QString odbc = TestEnv::makeTempDir("odbc-without-freetds");
    // With no driver section in it, this file registers nothing, whatever the machine itself has
    // installed.
    TestEnv::writeFile(odbc + "/odbcinst.ini", "");
    // The log may already hold such entries from earlier runs, so both counts are taken before the
    // start and compared as differences.
    const int warnings = AgentProgram::EventsContaining("\"tdsodbc\"");
    const int started = AgentProgram::EventsStartingWith("The service has been started.");

    QProcess agent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // unixODBC looks for odbcinst.ini in this folder; only the child process gets the variable.
    env.insert("ODBCSYSINI", odbc);
    agent.setProcessEnvironment(env);
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    agent.start(HM_AGENT_PROGRAM, {});
    ASSERT_TRUE(agent.waitForStarted());
    const bool ended = agent.waitForFinished(60000);
    // A service still running after a minute is ended here, so the exit checks below read a
    // finished process.
    if (!ended)
        AgentProgram::Stop(&agent);
    EXPECT_TRUE(ended) << AgentProgram::Events().toStdString();
    // The exit code means something only after a normal exit, not a crash.
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(agent.exitCode(), 0);
    EXPECT_EQ(AgentProgram::EventsContaining("\"tdsodbc\"") - warnings, 1)
        << AgentProgram::Events().toStdString();
    EXPECT_EQ(AgentProgram::EventsStartingWith("The service has been started.") - started, 0);
    // No difference here: the password may not stand in any entry at all.
    EXPECT_EQ(AgentProgram::EventsContaining("agent-secret"), 0);
    TRegUtils::DeleteHive(TScanController::SettingsKey);
}

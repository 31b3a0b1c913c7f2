// The service program: its switches, and the program itself as a child
// process under the control channel and signals.
#include "AgentService.h"

#include "ConnectionString.h"
#include "DBSchema.h"
#include "EventLogStore.h"
#include "FirebirdEmbedded.h"
#include "RegUtils.h"
#include "ServiceControlChannel.h"
#include "StoredTreeCheck.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Tests use these names both to set up the service before it starts and to read what it reports,
// because the child process works on the same settings key.
QString AgentValue(const QString& pName)
{
    return TScanController::SettingsKey + '\\' + pName;
}

// Reads the whole store again on each call, so it also sees events the child process wrote in the
// meantime. The text has to match in full; a longer message that contains it does not count.
bool EventLogged(const QString& pText)
{
    for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
        if (r.MessageText == pText)
            return true;
    return false;
}

// Tests the condition before the deadline, so one that already holds returns without a sleep, and
// one that comes true during the last sleep still counts. The time the condition itself takes
// comes on top: a slow one can run past pMs.
template <typename F> bool AgentWaitFor(F pCondition, int pMs = 20000)
{
    QDeadlineTimer deadline(pMs);
    while (!pCondition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(AgentCommandLine, SwitchesValuesAndExitCodes)
{
    struct Case {
        QStringList args;
        int code;
        bool install, uninstall, accountGiven;
        QString account;
        bool password;
    };
    // Each row gives the arguments after the program name and all that the parser must report for
    // them. A refused line leaves every switch unset: "/INSTALL /LOG" with "bad name;rm" returns
    // 160 and Install stays false, so a caller cannot install from a half-read line.
    const Case cases[] = {
        {{}, 0, false, false, false, "", false},
        {{"/INSTALL"}, 0, true, false, false, "", false},
        {{"-install"}, 0, true, false, false, "", false},
        {{"/UNINSTALL"}, 0, false, true, false, "", false},
        {{"/INSTALL", "/LOG", "scanner", "/PWD", "\"se cret\""}, 0, true, false, true, "scanner", true},
        {{"/INSTALL", "/log", "scanner", "/pwd", "x"}, 0, true, false, true, "scanner", true},
        {{"/INSTALL", "/LOG"}, 0, true, false, false, "", false},  // last without its value: ignored
        {{"/LOG", "scanner"}, 87, false, false, false, "", false}, // only after "/INSTALL"
        {{"/PWD", "x", "/INSTALL"}, 87, false, false, false, "", false},
        {{"/INSTALL", "/LOG", "bad name;rm"}, 160, false, false, false, "", false},
    };
    for (const Case& c : cases) {
        TAgentCommandLine line;
        QString message;
        // The list begins with a program name, as argv does, so the row with no arguments still
        // passes one element.
        const int code =
            THarrowmere_Agent::ParseCommandLine(QStringList{"HarrowmereAgent"} + c.args, line, message);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(code, c.code) << what;
        EXPECT_EQ(line.Install, c.install) << what;
        EXPECT_EQ(line.Uninstall, c.uninstall) << what;
        EXPECT_EQ(line.AccountGiven, c.accountGiven) << what;
        EXPECT_EQ(line.Account, c.account) << what;
        EXPECT_EQ(line.PasswordGiven, c.password) << what;
        // A message must be there exactly when the code is not 0, so success stays silent and no
        // refusal goes unexplained.
        EXPECT_EQ(message.isEmpty(), c.code == 0) << what;
    }
}

TEST(AgentCommandLine, FailureActionsRestartThreeTimes)
{
    const TServiceFailureActions actions = THarrowmere_Agent::FailureActions();
    EXPECT_EQ(actions.ResetPeriodSeconds, 86400u);
    // Asserted rather than expected, because the lines below index up to entry 3.
    ASSERT_EQ(actions.Actions.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(actions.Actions[i].Type, faRestart);
    EXPECT_EQ(actions.Actions[3].Type, faNone);
}

// The program on an embedded Firebird file that appears only after start:
// the error shows in the settings, the connection follows when the file is
// there, pause and continue go through the control channel, and SIGTERM
// ends it with its stop message.
TEST(AgentProgram, ReconnectsPausesContinuesAndStopsOnSignal)
{
    TEventLogStore::SetSyslogMirror(false);
    // Values left by an earlier run would otherwise reach the service as its settings.
    TRegUtils::DeleteHive(TScanController::SettingsKey);
    const QString file = TestEnv::makeTempDir("agent") + "/scan.fdb";
    const QString cs = FirebirdFileConnectionString(file);
    TRegUtils::SetKeyString(AgentValue("ConnectionString"), cs);
    // The service must write the values waited for below: -1 is neither the 4 of the failed
    // connection nor the 0 of the working one, and it is also the default when the value is
    // absent.
    TRegUtils::SetKeyValue(AgentValue("LastServiceError"), -1);

    QProcess agent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HARROWMERE_AGENT_WAIT_DIVISOR", "50"); // the 5 s and 15 s waits last 100 and 300 ms
    agent.setProcessEnvironment(env);
    // Forwarding puts the service's output into the test's own, so nobody has to read a pipe for
    // it.
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    agent.start(HM_AGENT_PROGRAM, {});
    ASSERT_TRUE(agent.waitForStarted());

    // This wait has to come before the database is created. Otherwise the service could connect at
    // its first attempt and the error would never show.
    EXPECT_TRUE(AgentWaitFor([] { return TRegUtils::GetKeyValue(AgentValue("LastServiceError"), -1) == 4; }));

    CreateFirebirdDatabase(file);
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        c->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, tt_roots,
                                                 TestEnv::sourceDir() + "/db/scripts", "", "", FIREBIRD));
    }
    // The same process must get from 4 to 0 by itself; nothing here restarts it or tells it that
    // the file has come.
    EXPECT_TRUE(AgentWaitFor([] { return TRegUtils::GetKeyValue(AgentValue("LastServiceError"), -1) == 0; }));

    const QString name = THarrowmere_Agent::ServiceName;
    quint32 state = 0;
    // A return of 0 says only that the request was taken. The state is therefore polled
    // afterwards, and it is compared only when the STATE request itself returned 0.
    ASSERT_EQ(ServiceControlChannel::Request(name, "PAUSE", 5000, state), 0u);
    EXPECT_TRUE(AgentWaitFor([&] {
        return ServiceControlChannel::Request(name, "STATE", 5000, state) == 0 &&
               state == ServiceState::Paused;
    }));
    ASSERT_EQ(ServiceControlChannel::Request(name, "CONTINUE", 5000, state), 0u);
    EXPECT_TRUE(AgentWaitFor([&] {
        return ServiceControlChannel::Request(name, "STATE", 5000, state) == 0 &&
               state == ServiceState::Running;
    }));

    ::kill(agent.processId(), SIGTERM);
    EXPECT_TRUE(agent.waitForFinished(20000));
    // A process that dies of an unhandled SIGTERM is reported as CrashExit, so NormalExit shows
    // that the service caught the signal and ended by its own path.
    EXPECT_EQ(agent.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(agent.exitCode(), 0);
    EXPECT_TRUE(EventLogged("The service has been started."));
    EXPECT_TRUE(EventLogged("The service has been stopped."));
    TRegUtils::DeleteHive(TScanController::SettingsKey);
}

// The program as it runs in the field: a root whose SCANNOW is set is scanned
// by the service's own scan job into the embedded database, and ROOTS shows
// the result.
class AgentScan : public ::testing::TestWithParam<TDBType> {};

TEST_P(AgentScan, ScansARootOnRequest)
{
    TEventLogStore::SetSyslogMirror(false);
    TRegUtils::DeleteHive(TScanController::SettingsKey);
    const QString dir = TestEnv::makeTempDir("agent-scan");
    const QString tree = dir + "/tree";
    // Files at three depths with different sizes, so that a row stored under the wrong folder or
    // with another file's size differs from the tree.
    TestEnv::writeFile(tree + "/a.txt", QByteArray(1000, 'a'));
    TestEnv::writeFile(tree + "/sub/b.bin", QByteArray(5000, 'b'));
    TestEnv::writeFile(tree + "/sub/deeper/c.dat", QByteArray(20, 'c'));
    QString whyNot;
    const QString cs = FreshTestDatabase(GetParam(), dir, &whyNot);
    // An empty connection string means that this engine cannot be used here; the reason goes into
    // the skip message, and no service has been started yet.
    if (cs.isEmpty())
        GTEST_SKIP() << whyNot.toStdString();
    {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        c->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, tt_roots,
                                                 TestEnv::sourceDir() + "/db/scripts", "", "", GetParam()));
        // SCANNOW 1 asks for the scan and LAST_DURATION starts at 0, so both must change before
        // the wait below ends. The path is bound as a parameter, and the prefix is the one the
        // check of the stored rows uses later.
        c->Execute("INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR, FLAGS, "
                   "NOTIFICATION, LAST_DURATION) VALUES (1, ?, 'T_1_', '', 1, '', 0, 0, 0)",
                   {tree});
    }
    TRegUtils::SetKeyString(AgentValue("ConnectionString"), cs);

    QProcess agent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
    agent.setProcessEnvironment(env);
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    agent.start(HM_AGENT_PROGRAM, {});
    ASSERT_TRUE(agent.waitForStarted());

    TDBConnectionPtr check = TDBConnection::Create(cs);
    check->Open();
    // Queries anew on each call, so that polling sees the service's latest update; a missing row
    // gives a null value.
    auto rootValue = [&](const QString& column) {
        auto rows = check->Query("SELECT " + column + " FROM ROOTS WHERE ROOT_ID=1");
        return rows->Eof() ? QVariant() : rows->Field(0);
    };
    EXPECT_TRUE(AgentWaitFor(
        [&] {
            const QVariant duration = rootValue("LAST_DURATION");
            // Both are needed: a duration above 0 shows that a scan was recorded, and SCANNOW back
            // at 0 that the request is done.
            return !duration.isNull() && duration.toDouble() > 0 && rootValue("SCANNOW").toInt() == 0;
        },
        60000));
    // A null ERROR_CODE also converts to 0, so this accepts a column that was never filled as well
    // as a stored 0.
    EXPECT_EQ(rootValue("ERROR_CODE").toInt(), 0) << rootValue("ERROR").toString().toStdString();
    EXPECT_FALSE(rootValue("LASTSCAN_TIME").isNull());
    const QStringList problems = TStoredTreeCheck::Problems(check, "T_1_", tree);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    check.reset();

    ::kill(agent.processId(), SIGTERM);
    EXPECT_TRUE(agent.waitForFinished(20000));
    EXPECT_EQ(agent.exitCode(), 0);
    TRegUtils::DeleteHive(TScanController::SettingsKey);
}

INSTANTIATE_TEST_SUITE_P(Engines, AgentScan, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             // The returned names become part of the test names, so they must be
                             // unique and made of letters, digits and underscores.
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

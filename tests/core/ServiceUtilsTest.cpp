/*
 * Drives TServiceControl through installing, starting, pausing, stopping and removing a service,
 * and compares the answers with Windows error numbers and service states. The fixture points unit
 * files at a temporary folder and installs a supervisor as the manager, which runs a small real
 * program as the service. These settings are global, so the fixture puts them back after each
 * test. The tests at the end need no fixture, because they only check how account names and
 * failure actions are translated.
 */
#include "ServiceUtils.h"

#include "EventLogStore.h"
#include "SysErrors.h"
#include "TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

namespace {

const QString Name = QStringLiteral("Harrowmere_Agent");

// The supervisor runs the small stand-in program as the service.
class ServiceUtilsTest : public ::testing::Test {
protected:
    // Both the unit folder and the manager have to be in place before a test installs anything.
    void SetUp() override
    {
        TEventLogStore::SetSyslogMirror(false);
        TServiceUnit::SetUnitFolder(TestEnv::makeTempDir("units"));
        ServiceControlLayer::SetManager(ServiceControlLayer::CreateSupervisor());
    }
    void TearDown() override
    {
        // A test that failed half-way leaves no service behind.
        QFile pid(ServiceControlChannel::PidFilePath(Name));
        if (pid.open(QIODevice::ReadOnly)) {
            const pid_t p = pid_t(pid.readAll().trimmed().toLongLong());
            // The guard on p matters because kill treats 0 and negative numbers as process groups,
            // and unreadable text converts to 0. Asking for the state first avoids signalling a
            // number left behind by a service that has already stopped. The query needs the
            // manager, so it has to come before the manager is reset.
            if (p > 0 && TServiceControl::GetState(Name) != ServiceState::Stopped)
                ::kill(p, SIGKILL);
        }
        // A process ended by SIGKILL cannot remove its own pid file, so it is done here.
        QFile::remove(ServiceControlChannel::PidFilePath(Name));
        ServiceControlLayer::SetManager(nullptr);
        TServiceUnit::SetUnitFolder(QString());
        TEventLogStore::SetSyslogMirror(true);
    }
    static quint32 install(const QStringList& extra = {})
    {
        return TServiceControl::Install(Name, "Scan service", HM_FAKE_AGENT,
                                        QStringList{"--name", Name} + extra, QString(), QString());
    }
};

} // namespace

TEST_F(ServiceUtilsTest, NotInstalledAnswers1060)
{
    EXPECT_EQ(TServiceControl::GetState(Name), WinError::SERVICE_DOES_NOT_EXIST);
    // Pins the named constant to its number, which callers may see as plain 1060.
    EXPECT_EQ(TServiceControl::GetState(Name), 1060u);
    EXPECT_EQ(TServiceControl::Start(Name), 1060u);
    EXPECT_EQ(TServiceControl::Stop(Name), 1060u);
    EXPECT_EQ(TServiceControl::Pause(Name), 1060u);
    EXPECT_EQ(TServiceControl::Continue(Name), 1060u);
    EXPECT_EQ(TServiceControl::GetExecutingFile(Name), QString());
    // Starts with a text so the check below can show that a failed GetLogin clears the variable
    // instead of leaving an old account in it.
    QString account = "x";
    EXPECT_FALSE(TServiceControl::GetLogin(Name, account));
    EXPECT_EQ(account, QString());
    // A foreign host is refused as unsupported, not reported as a service that does not exist.
    EXPECT_EQ(TServiceControl::GetState(Name, "far-away-host"), WinError::NOT_SUPPORTED);
}

TEST_F(ServiceUtilsTest, SupervisorRunsTheServiceThroughItsStates)
{
    ASSERT_EQ(install(), 0u);
    EXPECT_EQ(TServiceControl::GetExecutingFile(Name), QString(HM_FAKE_AGENT));
    EXPECT_EQ(TServiceControl::GetState(Name), ServiceState::Stopped);
    EXPECT_EQ(TServiceControl::Pause(Name), WinError::SERVICE_NOT_ACTIVE);

    // The third argument makes the call wait for the target state and the fourth limits that wait
    // in milliseconds. Without waiting, the state checks that follow could still see a pending
    // state.
    ASSERT_EQ(TServiceControl::Start(Name, QString(), true, 20000), 0u);
    EXPECT_EQ(TServiceControl::GetState(Name), ServiceState::Running);
    EXPECT_TRUE(QFile::exists(ServiceControlChannel::PidFilePath(Name)));
    // Repeating a request that is already fulfilled gives its own error code, here for Start and
    // further down for Stop.
    EXPECT_EQ(TServiceControl::Start(Name), WinError::SERVICE_ALREADY_RUNNING);

    EXPECT_EQ(TServiceControl::Pause(Name, QString(), true, 20000), 0u);
    EXPECT_EQ(TServiceControl::GetState(Name), ServiceState::Paused);
    EXPECT_EQ(TServiceControl::Continue(Name, QString(), true, 20000), 0u);
    EXPECT_EQ(TServiceControl::GetState(Name), ServiceState::Running);

    EXPECT_EQ(TServiceControl::Stop(Name, QString(), true, 20000), 0u);
    EXPECT_EQ(TServiceControl::GetState(Name), ServiceState::Stopped);
    EXPECT_EQ(TServiceControl::Stop(Name), WinError::SERVICE_NOT_ACTIVE);

    EXPECT_EQ(TServiceControl::Uninstall(Name), 0u);
    EXPECT_EQ(TServiceControl::GetState(Name), 1060u);
}

TEST_F(ServiceUtilsTest, AWaitThatRunsOutAnswers1460)
{
    // With this switch the program accepts the pause but never completes it, so the 200 ms wait is
    // certain to run out.
    ASSERT_EQ(install({"--pause-stays-pending"}), 0u);
    ASSERT_EQ(TServiceControl::Start(Name, QString(), true, 20000), 0u);
    EXPECT_EQ(TServiceControl::Pause(Name, QString(), true, 200), WinError::TIMEOUT);
    // Running out of time does not withdraw the request: the service stays in its pending state,
    // and can still be stopped from there.
    EXPECT_EQ(TServiceControl::GetState(Name), ServiceState::PausePending);
    EXPECT_EQ(TServiceControl::Stop(Name, QString(), true, 20000), 0u);
}

TEST_F(ServiceUtilsTest, StartupTypesStartAndStop)
{
    ASSERT_EQ(install(), 0u);
    // Disabling blocks a later Start with an error of its own.
    TServiceControl::SetStartupType(Name, TServiceStartType::stDisabled);
    EXPECT_EQ(TServiceControl::GetStartupType(Name), TServiceStartType::stDisabled);
    EXPECT_EQ(TServiceControl::Start(Name), WinError::SERVICE_DISABLED);

    // Changing the startup type also acts on the service. Each state is checked directly after the
    // call, so SetStartupType must not return before the start or stop is complete.
    TServiceControl::SetStartupType(Name, TServiceStartType::stAuto); // starts the stopped service
    EXPECT_EQ(TServiceControl::GetState(Name), ServiceState::Running);
    TServiceControl::SetStartupType(Name, TServiceStartType::stDemand); // stops the running one
    EXPECT_EQ(TServiceControl::GetState(Name), ServiceState::Stopped);
}

// A state that could not be read is unknown: it reads neither as stopped (1)
// nor as any other state, whether the manager failed or gave no answer.
TEST_F(ServiceUtilsTest, AStateThatCannotBeReadIsUnknown)
{
    ASSERT_EQ(install(), 0u);
    // A manager whose state query throws; the other calls only return codes, so the exception can
    // come from nowhere else.
    struct TFailing : IServiceManager {
        quint32 Start(const QString&) override { return WinError::ACCESS_DENIED; }
        quint32 Stop(const QString&) override { return WinError::ACCESS_DENIED; }
        quint32 QueryState(const QString&) override { throw std::runtime_error("the manager went away"); }
        quint32 Install(const TServiceUnit&) override { return WinError::ACCESS_DENIED; }
        quint32 Uninstall(const QString&) override { return WinError::ACCESS_DENIED; }
        quint32 Reconfigure(const TServiceUnit&) override { return WinError::ACCESS_DENIED; }
        TServiceStartType StartType(const QString&) override { return TServiceStartType::stDemand; }
    };
    // systemd's manager on a system bus that cannot be reached.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + TestEnv::makeTempDir("nobus").toUtf8() + "/bus");
    // The bus address set above points into a new folder without a socket. It has to be set before
    // the systemd manager is created in this list, so that it cannot reach a real bus.
    for (const IServiceManagerPtr& manager :
         {IServiceManagerPtr(std::make_shared<TFailing>()), ServiceControlLayer::CreateSystemdManager()}) {
        ServiceControlLayer::SetManager(manager);
        const quint32 state = TServiceControl::GetState(Name);
        // The exception must not leave GetState, and Unknown must fail IsState, so code that tests
        // for a real state does not act on it.
        EXPECT_EQ(state, ServiceState::Unknown);
        EXPECT_FALSE(ServiceState::IsState(state));
    }
}

TEST_F(ServiceUtilsTest, AccountAndPasswordOfTheInstallation)
{
    EXPECT_EQ(TServiceControl::Install(Name, "d", HM_FAKE_AGENT, {}, ".\\scanner", "Secret-123"), 0u);
    const QString unitFile = TServiceUnit::UnitFilePath(Name);
    QFile f(unitFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The line breaks on both sides make this match a whole line, so a longer account name would
    // not pass. The ".\" prefix for a local account is dropped, and the password must not appear
    // in the file.
    EXPECT_TRUE(text.contains("\nUser=scanner\n"));
    EXPECT_FALSE(text.contains("Secret-123"));
    QString account;
    EXPECT_TRUE(TServiceControl::GetLogin(Name, account));
    EXPECT_EQ(account, "scanner");

    // Installing over an existing service succeeds and replaces the account; LocalSystem comes
    // back as root.
    EXPECT_EQ(TServiceControl::Install(Name, "d", HM_FAKE_AGENT, {}, "LocalSystem", QString()), 0u);
    EXPECT_TRUE(TServiceControl::GetLogin(Name, account));
    EXPECT_EQ(account, "root");

    // An account with a blank or a semicolon and a program path that is not absolute are refused
    // with different codes.
    EXPECT_EQ(TServiceControl::Install(Name, "d", HM_FAKE_AGENT, {}, "bad name;rm", QString()),
              WinError::INVALID_ACCOUNT_NAME);
    EXPECT_EQ(TServiceControl::Install(Name, "d", "relative/agent", {}, QString(), QString()),
              WinError::INVALID_PARAMETER);
}

TEST(ServiceAccounts, ShortAccountNames)
{
    struct Case {
        QString account, expected;
    };
    // Only the first label of the domain is kept, so "corp.example" becomes "corp". An empty
    // domain leaves the bare user name, and a name without "@" passes through unchanged.
    for (const Case& c : {Case{"LocalSystem", "LocalSystem"}, Case{"scan@corp.example", "corp\\scan"},
                          Case{"scan@corp", "corp\\scan"}, Case{"scan@", "scan"}})
        EXPECT_EQ(TServiceControl::ShortAccountName(c.account), c.expected) << c.account.toStdString();
}

TEST(ServiceFailureActions, RestartPolicyAsFarAsAUnitCanSayIt)
{
    struct Case {
        QList<TServiceFailureAction> actions;
        bool restart;
        quint32 delay, maxRestarts;
        bool reboot;
    };
    const TServiceFailureAction r1{faRestart, 1000}, r5{faRestart, 5000}, none{faNone, 0}, boot{faReboot, 0},
        cmd{faRunCommand, 0};
    // The first action decides whether there is a restart at all, so none followed by r1 gives no
    // restart. The delay comes from the first restart: r1, r5 gives 1000 and not 5000. The limit
    // counts the restarts before another kind of action, and 0 means no limit if RestartOnFailure
    // is set. A command has no counterpart in the policy and only ends the restarts.
    for (const Case& c : {
             Case{{}, false, 0, 0, false},
             Case{{r1}, true, 1000, 0, false},           // the last action repeats: no limit
             Case{{r1, r5, none}, true, 1000, 2, false}, // two restarts, then the service stays down
             Case{{r5, boot}, true, 5000, 1, true},
             Case{{none, r1}, false, 0, 0, false},
             Case{{r1, cmd}, true, 1000, 1, false},
         }) {
        TServiceFailureActions actions;
        // The reset period is carried over in every case, even when there are no actions.
        actions.ResetPeriodSeconds = 86400;
        actions.Actions = c.actions;
        const TServiceRestartPolicy p = TServiceControl::RestartPolicyFor(actions);
        EXPECT_EQ(p.RestartOnFailure, c.restart) << c.actions.size();
        EXPECT_EQ(p.RestartDelayMs, c.delay) << c.actions.size();
        EXPECT_EQ(p.MaxRestarts, c.maxRestarts) << c.actions.size();
        EXPECT_EQ(p.RebootOnFailure, c.reboot) << c.actions.size();
        EXPECT_EQ(p.ResetPeriodSeconds, 86400u);
    }
}

// The options unit's routines that reach the scan service: its state as
// text, the question before a stopped service is started, and a restart.
#include "GlobalOptionsHM.h"
#include "ProgramOptionsGuard.h"
#include "ScriptedDialogPresenter.h"
#include "ServiceControl.h"

#include <gtest/gtest.h>

namespace {

// A service manager whose service is in the state the test sets; a stop
// stops it at once, a start starts it.
class TScanServiceManagerStandIn : public IServiceManager {
public:
    // QueryState hands this number out as it stands, so a test can also put in a value that is no
    // service state, such as 1060.
    quint32 State = ServiceState::Stopped;
    // Only Start and Stop write here, in call order; state queries leave no trace, so an empty
    // list means the routine asked for no change.
    QStringList Requests;
    quint32 Start(const QString& pName) override
    {
        Requests << "start " + pName;
        // The new state is visible to the very next QueryState, so code that waits for the service
        // to come up has nothing to wait for.
        State = ServiceState::Running;
        return 0;
    }
    quint32 Stop(const QString& pName) override
    {
        Requests << "stop " + pName;
        State = ServiceState::Stopped;
        return 0;
    }
    quint32 QueryState(const QString&) override { return State; }
    quint32 Install(const TServiceUnit&) override { return 0; }
    quint32 Uninstall(const QString&) override { return 0; }
    quint32 Reconfigure(const TServiceUnit&) override { return 0; }
    TServiceStartType StartType(const QString&) override { return TServiceStartType::stAuto; }
};

class ScanServiceRoutines : public ::testing::Test {
protected:
    void SetUp() override { ServiceControlLayer::SetManager(fManager); }
    void TearDown() override { ServiceControlLayer::SetManager(nullptr); }
    std::shared_ptr<TScanServiceManagerStandIn> fManager = std::make_shared<TScanServiceManagerStandIn>();
};

} // namespace

TEST(ScanServiceStateText, NamesTheSevenStatesOnly)
{
    // The index is the state number: 0 and 8 lie just outside the named states 1 to 7 and give an
    // empty text.
    const QStringList expected = {"",
                                  "Service stopped",
                                  "Service starting",
                                  "Service stopping",
                                  "Service running",
                                  "Service continuing",
                                  "Service pausing",
                                  "Service paused",
                                  ""};
    for (quint32 state = 0; state <= 8; ++state)
        EXPECT_EQ(ServiceStateToString(state), expected[int(state)]) << state;
    EXPECT_EQ(ServiceStateToString(1060), "");
}

TEST_F(ScanServiceRoutines, AStoppedServiceIsStartedWhenTheUserSaysYes)
{
    TProgramOptionsGuard guard;
    const struct {
        quint32 State;
        TModalResult Answer;
        // A started service gives the 0 that Start returned; in the other cases the queried state
        // comes back unchanged, so Stopped answered with No returns Stopped and 1060 returns 1060.
        quint32 Result;
        QStringList Requests;
        bool Asked;
    } cases[] = {
        {ServiceState::Stopped, mrYes, 0, {"start Harrowmere_Agent"}, true},
        {ServiceState::Stopped, mrNo, ServiceState::Stopped, {}, true},
        {ServiceState::Running, mrYes, ServiceState::Running, {}, false},
        {1060, mrYes, 1060, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.State);
        fManager->State = c.State;
        fManager->Requests.clear();
        // Made anew for each case, so Texts holds the questions of this case alone; where no
        // question is expected the scripted answer stays unused.
        TScriptedDialogs dialogs({c.Answer});
        EXPECT_EQ(StartScanServiceIfStopped(), c.Result);
        EXPECT_EQ(fManager->Requests, c.Requests);
        // An ASSERT, because Texts[0] is read next and must exist.
        ASSERT_EQ(dialogs.Presenter->Texts.size(), c.Asked ? 1 : 0);
        if (c.Asked) {
            EXPECT_EQ(dialogs.Presenter->Texts[0],
                      "The scan service \"Harrowmere Agent\" is not running.\r\nThis service has to be started "
                      "to execute scans on this machine.\r\n\r\nDo you want to start the service now?");
        }
    }
}

TEST_F(ScanServiceRoutines, ARestartStopsAndStartsARunningServiceAndLeavesAMissingOne)
{
    // For a running service the order matters: stop comes first and start second. A service in
    // ContinuePending is left alone, like an unknown one.
    const struct {
        quint32 State;
        QStringList Requests;
    } cases[] = {
        {ServiceState::Running, {"stop Harrowmere_Agent", "start Harrowmere_Agent"}},
        {ServiceState::Stopped, {"start Harrowmere_Agent"}},
        {ServiceState::ContinuePending, {}},
        {1060, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.State);
        fManager->State = c.State;
        fManager->Requests.clear();
        // The result is 0 even for 1060, unlike StartScanServiceIfStopped, so only the recorded
        // requests tell the cases apart.
        EXPECT_EQ(RestartScanService(), 0u);
        EXPECT_EQ(fManager->Requests, c.Requests);
    }
}

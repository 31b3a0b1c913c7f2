#include "GuiUnitsFixture.h"

#include "ConnectionString.h"
#include "FirebirdEmbedded.h"
#include "GlobalOptionsHM.h"
#include "RegUtils.h"
#include "ServiceControl.h"
#include "ServiceControlChannel.h"
#include "ServiceUnitFile.h"
#include "ServiceUtils.h"
#include "SysErrors.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>

namespace {

TKovRegIniFile* Machine()
{
    return TGlobalOptionsHM::Instance()->RegistryWriterHKLM();
}

// Polls until the service reports the state, for at most 30 seconds. The state is read before the
// deadline is looked at, so a state already reached returns true without any sleep.
bool WaitForState(quint32 state)
{
    QDeadlineTimer deadline(30000);
    while (TServiceControl::GetState(TAgentControl::ServiceName) != state) {
        if (deadline.hasExpired())
            return false;
        // Blocks this thread without running its event loop, so no queued Qt event is handled
        // while waiting.
        QThread::msleep(50);
    }
    return true;
}

} // namespace

class AgentControlTest : public TGuiUnitsFixture {
protected:
    void SetUp() override
    {
        TGuiUnitsFixture::SetUp();
        agent = std::make_unique<TAgentControl>(&window);
        // Replaces the real pause with a recorder: a request for 5000 ms adds 5000 to the list and
        // costs the test no time.
        agent->Wait = [this](int ms) { waits << ms; };
    }
    void TearDown() override
    {
        // The agent was given a pointer to the fixture's window, so it goes before the base class
        // tears down.
        agent.reset();
        TGuiUnitsFixture::TearDown();
    }
    std::unique_ptr<TAgentControl> agent;
};

// What the service left in the machine settings is shown once and cleared.
TEST_F(AgentControlTest, TheMainTimerShowsTheServicesLastErrorAndClearsIt)
{
    // One row per error code. 4 leads to a question and options page 12 without a pause; 16 and 32
    // give the same title after a 5000 ms pause, but the message decides which hint follows, and
    // "TIMEOUT" in capitals must still count as a timeout; 8 shows nothing.
    const struct {
        int error;
        QString message;
        QString title; // of the one dialog; empty: none
        QStringList texts;
        QStringList absent;
        QList<int> waits;
        QList<int> optionsPages;
    } cases[] = {
        {4,
         "",
         "failed to connect to the database",
         {"Do you want to configure the database connection?"},
         {},
         {},
         {12}},
        {16,
         "Access denied",
         "An error occurred while scanning \"/data/share\".",
         {"Access denied", "may not have sufficient access permissions"},
         {"Note: A timeout"},
         {5000},
         {}},
        {32,
         "Connection TIMEOUT expired",
         "An error occurred while scanning \"/data/share\".",
         {"Connection TIMEOUT expired", "Note: A timeout error"},
         {"may not have sufficient"},
         {5000},
         {}},
        {8, "kept", "", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // All rows share one fixture, so the records are emptied first; otherwise the second row
        // would find two dialogs instead of one.
        presenter->requests.clear();
        waits.clear();
        window.optionsPages.clear();
        Machine()->WriteInteger(QString(), "LastServiceError", c.error);
        Machine()->WriteString(QString(), "LastAccessDeniedPath", "/data/share");
        Machine()->WriteString(QString(), "LastScanErrorMessage", c.message);

        agent->MainTimerTimer();

        // The default of -1 differs from the expected 0, so a value that is missing fails as well.
        EXPECT_EQ(Machine()->ReadInteger(QString(), "LastServiceError", -1), 0);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(window.optionsPages, c.optionsPages);
        // A silent code is reset to 0 like the others, but its message must survive: "kept" is
        // still there afterwards.
        if (c.title.isEmpty()) {
            EXPECT_TRUE(presenter->requests.isEmpty());
            EXPECT_EQ(Machine()->ReadString(QString(), "LastScanErrorMessage", QString()), c.message);
            continue;
        }
        ASSERT_EQ(presenter->requests.size(), 1);
        const TDialogRequest& r = presenter->requests[0];
        EXPECT_TRUE(r.MainInstruction.contains(c.title)) << r.MainInstruction.toStdString();
        for (const QString& t : c.texts)
            EXPECT_TRUE(r.Text.contains(t)) << t.toStdString();
        for (const QString& t : c.absent)
            EXPECT_FALSE(r.Text.contains(t)) << t.toStdString();
        // Only the scan errors 16 and 32 are checked for emptied texts; the default "x" tells an
        // emptied value from a missing one.
        if (c.error != 4) {
            EXPECT_EQ(Machine()->ReadString(QString(), "LastScanErrorMessage", "x"), QString());
            EXPECT_EQ(Machine()->ReadString(QString(), "LastAccessDeniedPath", "x"), QString());
        }
    }
}

// A start that fails with the GUI shows the system's text and opens the
// options on the service page.
TEST_F(AgentControlTest, AFailedAutoStartShowsTheErrorAndTheServicePage)
{
    auto manager = std::make_shared<TFakeServiceManager>();
    manager->startResult = 1058; // disabled
    ServiceControlLayer::SetManager(manager);
    agent->AutoStartService();
    // Reset before the checks, because a failing ASSERT leaves the test at once and would hand the
    // fake to later tests. The local pointer keeps the fake alive for reading what was started.
    ServiceControlLayer::SetManager(nullptr);
    EXPECT_EQ(manager->started, QStringList{TAgentControl::ServiceName});
    ASSERT_EQ(presenter->requests.size(), 1);
    EXPECT_TRUE(TScriptedPresenter::Texts(presenter->requests[0]).contains(SysErrorMessage(1058)));
    EXPECT_EQ(window.optionsPages, QList<int>{TAgentControl::ServicePage});
}

// An agent that is not installed while it is to start with the program:
// the user is told why it does not run and is shown the service page;
// nothing is started.
TEST_F(AgentControlTest, AnAutoStartOfAnAgentNotInstalledSaysSo)
{
    class TNotInstalled : public TFakeServiceManager {
    public:
        quint32 QueryState(const QString&) override { return TAgentControl::NotInstalled; }
    };
    auto manager = std::make_shared<TNotInstalled>();
    ServiceControlLayer::SetManager(manager);
    agent->AutoStartService();
    ServiceControlLayer::SetManager(nullptr);
    EXPECT_TRUE(manager->started.isEmpty());
    ASSERT_EQ(presenter->requests.size(), 1);
    const QString texts = TScriptedPresenter::Texts(presenter->requests[0]);
    EXPECT_TRUE(texts.contains(SysErrorMessage(1060))) << texts.toStdString();
    EXPECT_TRUE(texts.contains("is not installed")) << texts.toStdString();
    EXPECT_EQ(window.optionsPages, QList<int>{TAgentControl::ServicePage});
}

TEST(AgentPanel, ImageAndMenuFollowTheState)
{
    // Pending and not installed share image 3, so only the menu tells them apart. Start is also
    // offered while paused, where it continues the service.
    const struct {
        quint32 state;
        int image;
        bool start, pause, stop;
    } cases[] = {
        {ServiceState::Running, 0, false, true, true},
        {ServiceState::Paused, 1, true, false, true},
        {ServiceState::Stopped, 2, true, false, false},
        {ServiceState::StartPending, 3, true, false, true},
        // Not installed: nothing to start, pause or stop.
        {1060, 3, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(TAgentControl::StateImageIndex(c.state), c.image);
        const TAgentControl::TMenuState m = TAgentControl::MenuState(c.state);
        EXPECT_EQ(m.Start, c.start);
        EXPECT_EQ(m.Pause, c.pause);
        EXPECT_EQ(m.Stop, c.stop);
    }
}

// The real agent, run by the built-in supervisor: started with the GUI, it
// scans a folder typed into the window; then it is paused, continued and
// stopped from the panel's commands, and the panel is redrawn on the tick
// after each change.
TEST_F(AgentControlTest, TheAgentStartsScansATypedFolderAndFollowsThePanel)
{
    TServiceUnit::SetUnitFolder(TestEnv::makeTempDir("units"));
    ServiceControlLayer::SetManager(ServiceControlLayer::CreateSupervisor());
    const QString file = TestEnv::makeTempDir("agent-db") + "/scan.fdb";
    CreateFirebirdDatabase(file);
    TGlobalOptionsHM::Instance()->WriteConnectionString(FirebirdFileConnectionString(file), true);
    qputenv("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
    // Its destructor runs on every way out of the test, including a failed ASSERT. The order
    // matters: stop, kill what is left, uninstall, and only then give up the manager and the unit
    // folder.
    struct TCleanUp {
        ~TCleanUp()
        {
            if (TServiceControl::GetState(TAgentControl::ServiceName) != ServiceState::Stopped)
                TServiceControl::Stop(TAgentControl::ServiceName, QString(), true, 30000);
            QFile pid(ServiceControlChannel::PidFilePath(TAgentControl::ServiceName));
            if (pid.open(QIODevice::ReadOnly)) {
                const pid_t p = pid_t(pid.readAll().trimmed().toLongLong());
                // Text that is no number converts to 0, and kill with 0 or a negative number would
                // signal whole process groups, hence the check for p > 0. Signal 0 only asks
                // whether the process exists.
                if (p > 0 && ::kill(p, 0) == 0)
                    ::kill(p, SIGKILL);
            }
            TServiceControl::Uninstall(TAgentControl::ServiceName);
            ServiceControlLayer::SetManager(nullptr);
            TServiceUnit::SetUnitFolder(QString());
            qunsetenv("HARROWMERE_AGENT_WAIT_DIVISOR");
        }
    } cleanUp;
    ASSERT_EQ(TServiceControl::Install(TAgentControl::ServiceName, "Harrowmere Agent", HM_AGENT_PROGRAM, {},
                                       QString(), QString()),
              0u);
    ASSERT_EQ(TServiceControl::GetState(TAgentControl::ServiceName), ServiceState::Stopped);

    agent->AutoStartService();
    ASSERT_TRUE(WaitForState(ServiceState::Running));
    EXPECT_TRUE(presenter->requests.isEmpty());

    connection->SetConnectionString(FirebirdFileConnectionString(file));
    ASSERT_TRUE(connection->InitConnection());
    const QString tree = TestEnv::makeTempDir("typed-tree");
    TestEnv::writeFile(tree + "/a.txt", QByteArray(3000, 'a'));
    TestEnv::writeFile(tree + "/sub/b.bin", QByteArray(7000, 'b'));
    roots->PathEntered(tree, true, TScanType::st_Windows);
    ASSERT_EQ(window.treeRoots.size(), 1);
    const int id = window.treeRoots[0]->RootID();
    TDBConnectionPtr check = TDBConnection::Create(FirebirdFileConnectionString(file));
    check->Open();
    // The scan counts as finished once the root's row exists, has a duration, is no longer marked
    // as running and holds both files, including the one in the sub-folder. Eof is tested first,
    // so no field is read without a row.
    auto scanned = [&] {
        auto rows =
            check->Query("SELECT LAST_DURATION, SCANNOW, TOTAL_FILES FROM ROOTS WHERE ROOT_ID=?", {id});
        return !rows->Eof() && rows->Field(0).toDouble() > 0 && rows->Field(1).toInt() == 0 &&
               rows->Field(2).toInt() == 2;
    };
    QDeadlineTimer deadline(60000);
    while (!scanned() && !deadline.hasExpired())
        QThread::msleep(100);
    // Asks once more, so a scan that finishes just as the deadline passes still succeeds.
    EXPECT_TRUE(scanned());
    check.reset();
    // The first tick after the start repaints once; after the state has been queried, a second
    // tick without a change must leave the count at 1.
    agent->MainTimerTimer();
    EXPECT_EQ(window.statusBarRepaints, 1);
    agent->QueryServiceState(); // the panel draws the state
    agent->MainTimerTimer();
    EXPECT_EQ(window.statusBarRepaints, 1);

    const struct {
        int command;
        quint32 state;
    } steps[] = {
        {TAgentControl::acPause, ServiceState::Paused},
        {TAgentControl::acStart, ServiceState::Running},
        {TAgentControl::acStop, ServiceState::Stopped},
    };
    int repaints = window.statusBarRepaints;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        agent->AgentStateExecute(s.command);
        // Each command needs the state the one before it reached, so a missed state ends the test
        // here.
        ASSERT_TRUE(WaitForState(s.state));
        agent->MainTimerTimer();
        // The expected count rises by exactly one per step: from 1 it goes to 2, 3 and 4.
        EXPECT_EQ(window.statusBarRepaints, ++repaints);
        EXPECT_EQ(agent->QueryServiceState(), s.state);
    }
}

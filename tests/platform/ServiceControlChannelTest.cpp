/*
 * Tests the text requests that control a service. TServiceControlServer::Handle takes a request
 * word, moves the state and answers OK with the number of the new state, or ERR with an error
 * number. Two tests call Handle directly; the last one asks through ServiceControlChannel::Request
 * for a service that nobody runs.
 */
#include "ServiceControlChannel.h"

#include "SysErrors.h"

#include <gtest/gtest.h>

TEST(ServiceControlChannel, RequestsMoveTheState)
{
    struct Case {
        quint32 before;
        QString request;
        QString answer;
        quint32 after;
    };
    // 1061 is the Windows error for a service that cannot accept a control now. The text after the
    // space is left open, as answers are compared by their start.
    const QString refused = "ERR 1061 ";
    for (const Case& c : {
             Case{ServiceState::Running, "STATE", "OK 4", ServiceState::Running},
             Case{ServiceState::Running, "PAUSE", "OK 7", ServiceState::Paused},
             Case{ServiceState::Paused, "PAUSE", "OK 7", ServiceState::Paused},
             Case{ServiceState::Paused, "CONTINUE", "OK 4", ServiceState::Running},
             Case{ServiceState::Running, "CONTINUE", "OK 4", ServiceState::Running},
             Case{ServiceState::StartPending, "PAUSE", refused, ServiceState::StartPending},
             Case{ServiceState::StopPending, "CONTINUE", refused, ServiceState::StopPending},
             Case{ServiceState::Running, "STOP", "OK 3", ServiceState::StopPending},
             Case{ServiceState::Running, "REBOOT", "ERR 1 ", ServiceState::Running},
             Case{ServiceState::Running, "", "ERR 1 ", ServiceState::Running},
         }) {
        // A new server for each case, so no state carries over. Repeating a request is no error:
        // PAUSE while paused answers OK 7 again.
        TServiceControlServer server("Harrowmere_Agent");
        server.SetStopHandler([] {});
        server.SetState(c.before);
        EXPECT_TRUE(server.Handle(c.request).startsWith(c.answer))
            << c.request.toStdString() << " in " << c.before;
        EXPECT_EQ(server.State(), c.after) << c.request.toStdString() << " in " << c.before;
    }
}

TEST(ServiceControlChannel, AHandlerThatIsNotDoneLeavesTheStatePending)
{
    TServiceControlServer server("Harrowmere_Agent");
    server.SetState(ServiceState::Running);
    // A handler that returns false has not finished, so PAUSE stops at 6 instead of 7 and the
    // service has to report Paused itself through SetState.
    server.SetPauseHandler([] { return false; });
    EXPECT_EQ(server.Handle("PAUSE"), "OK 6");
    EXPECT_EQ(server.State(), ServiceState::PausePending);
    server.SetState(ServiceState::Paused); // the service finished pausing
    server.SetContinueHandler([] { return false; });
    EXPECT_EQ(server.Handle("CONTINUE"), "OK 5");
}

TEST(ServiceControlChannel, NoListeningServiceIsNotActive)
{
    // Starts at a value other than 0 to show that Request resets it on failure.
    quint32 state = 99;
    EXPECT_EQ(ServiceControlChannel::Request("Nobody_Here", "STATE", 500, state),
              WinError::SERVICE_NOT_ACTIVE);
    EXPECT_EQ(state, 0u);
}

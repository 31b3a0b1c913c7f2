#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// Service states in the service manager's numbering.
namespace ServiceState {
constexpr quint32 Stopped = 1;
constexpr quint32 StartPending = 2;
constexpr quint32 StopPending = 3;
constexpr quint32 Running = 4;
constexpr quint32 ContinuePending = 5;
constexpr quint32 PausePending = 6;
constexpr quint32 Paused = 7;
// A state query that could not read the state (no access to the service
// manager, the manager failed). It is none of the states above and no error
// a caller tests for, so that nothing is concluded from it: in particular it
// never reads as stopped.
constexpr quint32 Unknown = 0xFFFFFFFFu;
// True for the states 1 to 7, false for Unknown and for error numbers.
constexpr bool IsState(quint32 value)
{
    return value >= Stopped && value <= Paused;
}
} // namespace ServiceState

// The control channel of a running service: a local socket in the run folder
// ("<service>.sock"), beside the service's pid file ("<service>.pid").
//
// Protocol: the client sends one request line, the service answers one line
// and closes the connection.
//   STATE | PAUSE | CONTINUE | STOP
//   -> "OK <state>"          the state after the request
//   -> "ERR <code> <text>"   the request was refused (error number and text)
// Only the service's own account and root may use the channel.
namespace ServiceControlChannel {

QString SocketPath(const QString& serviceName);
QString PidFilePath(const QString& serviceName);

// Sends the request and waits up to timeoutMs for the answer. Returns 0 and
// the state, or an error number: 1062 when no service listens, 1053 when it
// does not answer in time, the service's code when it refused.
quint32 Request(const QString& serviceName, const QString& request, int timeoutMs, quint32& state);

} // namespace ServiceControlChannel

// The service's side of the control channel, hosted by the service program
// on its main thread (it needs a running event loop).
class TServiceControlServer {
public:
    // Answers true when the request is done, false when it is still under
    // way (the service then reports the final state through SetState).
    using THandler = std::function<bool()>;

    explicit TServiceControlServer(const QString& serviceName);
    ~TServiceControlServer();
    TServiceControlServer(const TServiceControlServer&) = delete;
    TServiceControlServer& operator=(const TServiceControlServer&) = delete;

    // Starts listening and writes the pid file; false with the reason when
    // the socket cannot be made. The state becomes running.
    bool Listen(QString& error);
    // Stops listening and removes the socket and the pid file.
    void Close();

    quint32 State() const { return fState; }
    void SetState(quint32 state) { fState = state; }

    // Without a handler, pause and continue take effect at once and stop
    // quits the application's event loop.
    void SetPauseHandler(THandler handler) { fOnPause = std::move(handler); }
    void SetContinueHandler(THandler handler) { fOnContinue = std::move(handler); }
    void SetStopHandler(std::function<void()> handler) { fOnStop = std::move(handler); }

    // The answer line to one request line (the protocol above); runs the
    // handlers. Exposed for tests.
    QString Handle(const QString& request);

private:
    void OnConnection();
    void Serve(QLocalSocket* socket);

    QString fServiceName;
    std::unique_ptr<QLocalServer> fServer;
    quint32 fState = ServiceState::StartPending;
    THandler fOnPause;
    THandler fOnContinue;
    std::function<void()> fOnStop;
};

/*
 * Carries one-line text requests between a controlling program and a running service over a local
 * socket named after the service. Request is the client side: it connects, sends one word, waits
 * for a line and turns it into an error number and a state. The server side lives in the service
 * and needs its event loop: a new connection is checked for its account, its line is handed to
 * Handle, and the connection is closed after the answer. Handle keeps the service's state and
 * calls its pause, continue and stop handlers.
 */
#include "ServiceControlChannel.h"

#include "AppPaths.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSaveFile>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds what a client can make the service buffer while no line end has come.
constexpr qsizetype MaxRequestLength = 64;

// Only root and the service's own account may control it.
bool peerAllowed(QLocalSocket* socket)
{
    // The kernel supplies these credentials, so the client cannot choose them. When they cannot be
    // read, the client is refused.
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == 0 || cred.uid == geteuid();
}

// The number comes before the message because Request reads only the second word; blanks in the
// message do no harm.
QString errorLine(quint32 code)
{
    return QStringLiteral("ERR %1 %2").arg(code).arg(SysErrorMessage(code));
}

QString okLine(quint32 state)
{
    return QStringLiteral("OK %1").arg(state);
}

} // namespace

QString ServiceControlChannel::SocketPath(const QString& serviceName)
{
    return AppPaths::RuntimeDir() + "/" + serviceName + ".sock";
}

QString ServiceControlChannel::PidFilePath(const QString& serviceName)
{
    return AppPaths::RuntimeDir() + "/" + serviceName + ".pid";
}

quint32 ServiceControlChannel::Request(const QString& serviceName, const QString& request, int timeoutMs,
                                       quint32& state)
{
    // The state means something only when the result is SUCCESS; on every other path it must not
    // be used.
    state = 0;
    const QString path = SocketPath(serviceName);
    if (!QFile::exists(path))
        return WinError::SERVICE_NOT_ACTIVE;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs)) {
        return socket.error() == QLocalSocket::SocketTimeoutError ? WinError::SERVICE_REQUEST_TIMEOUT
                                                                  : WinError::SERVICE_NOT_ACTIVE;
    }
    socket.write((request + "\n").toUtf8());
    if (!socket.waitForBytesWritten(timeoutMs))
        return WinError::SERVICE_REQUEST_TIMEOUT;
    QByteArray answer;
    while (!answer.contains('\n')) {
        // False means a timeout or a closed connection, so what has already arrived is still
        // collected. A peer that closed without a byte counts as not active, an incomplete line as
        // a timeout.
        if (!socket.waitForReadyRead(timeoutMs)) {
            answer += socket.readAll();
            if (!answer.contains('\n') && socket.state() == QLocalSocket::UnconnectedState &&
                answer.isEmpty())
                return WinError::SERVICE_NOT_ACTIVE;
            if (!answer.contains('\n'))
                return WinError::SERVICE_REQUEST_TIMEOUT;
            break;
        }
        answer += socket.readAll();
    }
    // "OK 4" gives SUCCESS with state 4, and "ERR 5 text" gives 5. "ERR 0" becomes INVALID_DATA,
    // since 0 would read as success.
    const QStringList words = QString::fromUtf8(answer.left(answer.indexOf('\n'))).split(u' ');
    bool ok = false;
    if (words.size() >= 2 && words[0] == QLatin1String("OK")) {
        state = words[1].toUInt(&ok);
        return ok ? WinError::SUCCESS : WinError::INVALID_DATA;
    }
    if (words.size() >= 2 && words[0] == QLatin1String("ERR")) {
        const quint32 code = words[1].toUInt(&ok);
        return ok && code != 0 ? code : WinError::INVALID_DATA;
    }
    return WinError::INVALID_DATA;
}

TServiceControlServer::TServiceControlServer(const QString& serviceName) : fServiceName(serviceName) {}

TServiceControlServer::~TServiceControlServer()
{
    Close();
}

bool TServiceControlServer::Listen(QString& error)
{
    AppPaths::Ensure(AppPaths::RuntimeDir());
    const QString path = ServiceControlChannel::SocketPath(fServiceName);
    fServer = std::make_unique<QLocalServer>();
    fServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a service that died is in the way.
    QLocalServer::removeServer(path);
    if (!fServer->listen(path)) {
        error = path + ": " + fServer->errorString();
        fServer.reset();
        return false;
    }
    // The server object is also the context, so the callback ends with it. The pid file and the
    // Running state follow only once listening has succeeded.
    QObject::connect(fServer.get(), &QLocalServer::newConnection, fServer.get(), [this] { OnConnection(); });
    QSaveFile pid(ServiceControlChannel::PidFilePath(fServiceName));
    if (pid.open(QIODevice::WriteOnly)) {
        pid.write(QByteArray::number(qint64(getpid())) + "\n");
        pid.commit();
    }
    fState = ServiceState::Running;
    return true;
}

// May be called repeatedly. After a failed Listen there is no server, so the pid file is left
// alone.
void TServiceControlServer::Close()
{
    if (!fServer)
        return;
    fServer->close();
    fServer.reset();
    QFile::remove(ServiceControlChannel::PidFilePath(fServiceName));
}

void TServiceControlServer::OnConnection()
{
    // One signal may stand for several waiting connections, so all are taken.
    while (QLocalSocket* socket = fServer->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerAllowed(socket)) {
            socket->write((errorLine(WinError::ACCESS_DENIED) + "\n").toUtf8());
            socket->disconnectFromServer();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { Serve(socket); });
        // Data that came before readyRead was connected would raise no signal for this handler, so
        // it is served at once.
        if (socket->bytesAvailable() > 0)
            Serve(socket);
    }
}

void TServiceControlServer::Serve(QLocalSocket* socket)
{
    // An incomplete line is left in the buffer until more data arrives, unless it has outgrown the
    // limit.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxRequestLength)
            socket->abort();
        return;
    }
    // The extra byte leaves room for the line end. A longer line is cut there and fails in Handle
    // as an unknown request.
    const QString request = QString::fromUtf8(socket->readLine(MaxRequestLength + 1)).trimmed();
    socket->write((Handle(request) + "\n").toUtf8());
    socket->flush();
    socket->disconnectFromServer();
}

// Repeating a request that is already met or under way is answered OK without calling the handler
// again. A handler that is not set counts as having succeeded.
QString TServiceControlServer::Handle(const QString& request)
{
    if (request == QLatin1String("STATE"))
        return okLine(fState);
    if (request == QLatin1String("PAUSE")) {
        if (fState == ServiceState::Paused || fState == ServiceState::PausePending)
            return okLine(fState);
        if (fState != ServiceState::Running)
            return errorLine(WinError::SERVICE_CANNOT_ACCEPT_CTRL);
        // The pending state is set before the handler runs, so a request that arrives during it
        // sees the change under way.
        fState = ServiceState::PausePending;
        if (!fOnPause || fOnPause())
            fState = ServiceState::Paused;
        return okLine(fState);
    }
    if (request == QLatin1String("CONTINUE")) {
        if (fState == ServiceState::Running || fState == ServiceState::ContinuePending)
            return okLine(fState);
        if (fState != ServiceState::Paused)
            return errorLine(WinError::SERVICE_CANNOT_ACCEPT_CTRL);
        fState = ServiceState::ContinuePending;
        if (!fOnContinue || fOnContinue())
            fState = ServiceState::Running;
        return okLine(fState);
    }
    if (request == QLatin1String("STOP")) {
        if (fState == ServiceState::StopPending)
            return okLine(fState);
        fState = ServiceState::StopPending;
        // Stop after the answer went out.
        QTimer::singleShot(0, [handler = fOnStop] {
            // The handler was copied into the timer's function, so it does not depend on this
            // server still existing when it runs.
            if (handler)
                handler();
            else
                QCoreApplication::quit();
        });
        return okLine(fState);
    }
    return errorLine(WinError::INVALID_FUNCTION);
}

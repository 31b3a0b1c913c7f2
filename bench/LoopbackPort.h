#pragma once

// Loopback ports of the tests' private servers.
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace LoopbackPort {

// A port on 127.0.0.1 that nothing listens on right now; 0 when none is had.
inline int Free()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Waits until the server started as pProcess accepts connections on the
// port; false when it ends first or does not answer within pMs.
inline bool WaitUntilAnswered(int pPort, const QProcess& pProcess, int pMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < pMs) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(pPort));
        if (socket.waitForConnected(200))
            return true;
        if (pProcess.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

} // namespace LoopbackPort

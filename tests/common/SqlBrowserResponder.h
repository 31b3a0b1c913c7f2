/*
 * Answers UDP queries on the loopback address from a background thread. The constructor binds the
 * socket and starts the thread, which polls until the destructor sets the stop flag. The answers
 * are fixed before the thread starts, so it reads them without a lock; the flag and the query
 * counter are atomic because both threads use them.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

// A stand-in for the SQL Server browser service on a free UDP port of
// 127.0.0.1: every query datagram (0x02) is answered with each of the given
// datagrams in turn, as several servers on a network would answer.
class TSqlBrowserResponder {
public:
    explicit TSqlBrowserResponder(QList<QByteArray> pAnswers) : fAnswers(std::move(pAnswers))
    {
        fSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Port 0 lets the system pick a free port, which getsockname reads back. On failure no
        // thread starts and Port() stays 0.
        if (fSocket < 0 || bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        fPort = ntohs(address.sin_port);
        fThread = std::thread([this] { Serve(); });
    }
    ~TSqlBrowserResponder()
    {
        fStop = true;
        // Joining before close keeps Serve from using a closed descriptor; the 50 ms poll lets the
        // thread notice the flag soon.
        if (fThread.joinable())
            fThread.join();
        if (fSocket >= 0)
            close(fSocket);
    }
    TSqlBrowserResponder(const TSqlBrowserResponder&) = delete;
    TSqlBrowserResponder& operator=(const TSqlBrowserResponder&) = delete;

    quint16 Port() const { return fPort; }
    int Queries() const { return fQueries.load(); }

    // A well-formed answer holding the records ("Key;Value;...;;" each).
    static QByteArray Answer(const QByteArray& pRecords)
    {
        QByteArray datagram(1, char(0x05));
        // The length goes low byte first: 300 bytes give 0x2c, then 0x01. Two bytes hold at most
        // 65535.
        datagram.append(char(pRecords.size() & 0xff)).append(char(pRecords.size() >> 8));
        return datagram + pRecords;
    }

private:
    void Serve()
    {
        char buffer[512];
        while (!fStop) {
            pollfd p = {fSocket, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            sockaddr_in from = {};
            socklen_t length = sizeof from;
            const ssize_t got =
                recvfrom(fSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            // Only a datagram of exactly one byte counts as a query.
            if (got != 1 || buffer[0] != 0x02)
                continue;
            ++fQueries;
            for (const QByteArray& answer : fAnswers)
                sendto(fSocket, answer.constData(), size_t(answer.size()), 0,
                       reinterpret_cast<sockaddr*>(&from), length);
        }
    }

    QList<QByteArray> fAnswers;
    int fSocket = -1;
    quint16 fPort = 0;
    std::atomic<bool> fStop{false};
    std::atomic<int> fQueries{0};
    std::thread fThread;
};

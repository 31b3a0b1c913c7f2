/*
 * Relays loopback TCP connections to a port that can be switched while the relay runs. One thread
 * accepts clients and opens a matching connection to the current target, then hands each pair to a
 * thread of its own that copies bytes both ways. The socket list keeps every paired descriptor
 * until destruction, which ends the threads before it closes them.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A loopback port that forwards every connection to a target port which the
// test may change: a database client keeps one address while the server
// behind it is killed and started again on another port.
class TcpForwarder {
public:
    explicit TcpForwarder(int targetPort) : fTarget(targetPort)
    {
        fListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
        a.sin_port = 0;
        bind(fListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fListen, 16);
        socklen_t len = sizeof a;
        getsockname(fListen, reinterpret_cast<sockaddr*>(&a), &len);
        fPort = ntohs(a.sin_port);
        fAccept = std::thread([this] { AcceptLoop(); });
    }

    ~TcpForwarder()
    {
        fStop = true;
        shutdown(fListen, SHUT_RDWR);
        close(fListen);
        // Once this thread has ended, no socket or pump can be added to the lists walked below.
        fAccept.join();
        {
            std::lock_guard lock(fLock);
            // Pumps wait in poll without a time-out; the shutdown wakes them so that the joins
            // return.
            for (int s : fSockets)
                shutdown(s, SHUT_RDWR);
        }
        for (std::thread& t : fPumps)
            t.join();
        for (int s : fSockets)
            close(s);
    }

    int Port() const { return fPort; }
    void SetTarget(int port) { fTarget = port; }

private:
    void AcceptLoop()
    {
        while (!fStop) {
            pollfd p{fListen, POLLIN, 0};
            // The 100 ms limit brings the loop back to look at fStop even when no client comes.
            if (poll(&p, 1, 100) <= 0)
                continue;
            const int client = accept(fListen, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            // The target is read per connection, so SetTarget affects later connections and leaves
            // established pairs alone.
            a.sin_port = htons(static_cast<uint16_t>(fTarget.load()));
            if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                close(server);
                close(client);
                continue;
            }
            std::lock_guard lock(fLock);
            fSockets.push_back(client);
            fSockets.push_back(server);
            fPumps.emplace_back([client, server] { Pump(client, server); });
        }
    }

    // Copies both ways until either side closes, then closes both.
    static void Pump(int a, int b)
    {
        char buffer[16384];
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        for (;;) {
            if (poll(p, 2, -1) < 0)
                break;
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = read(p[i].fd, buffer, sizeof buffer);
                // Data read from p[0] goes to p[1] and the reverse; end of stream, an error or a
                // short write ends the pair.
                if (n <= 0 || write(p[1 - i].fd, buffer, n) != n)
                    done = true;
            }
            if (done)
                break;
        }
        // Only shut down here: the descriptors stay open for the destructor, so their numbers in
        // fSockets cannot be reused meanwhile.
        shutdown(a, SHUT_RDWR);
        shutdown(b, SHUT_RDWR);
    }

    std::atomic<int> fTarget;
    std::atomic<bool> fStop{false};
    int fListen = -1;
    int fPort = 0;
    std::thread fAccept;
    std::mutex fLock;
    std::vector<int> fSockets;
    std::vector<std::thread> fPumps;
};

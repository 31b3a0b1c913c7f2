#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Finds SQL Server instances on the network the way their browser service is
// asked: one UDP datagram (0x02) sent as a broadcast to port 1434, and each
// server's answer (0x05, a 16-bit little-endian length, then records of
// "Key;Value;" pairs, each record closed by ";;") collected until the wait
// ends. Answers come from anywhere on the network, so they are read with
// care: an answer that is short, too long, malformed or holds names that
// could not be a server or instance name is left out whole.
class TSqlServerBrowser {
public:
    struct TInstance {
        QString ServerName;
        QString InstanceName;
        QString Version;
        bool Clustered = false;
        int TcpPort = 0; // 0 when the instance names none
        // "SERVER" for the default instance, else "SERVER\INSTANCE": the form
        // a connection string names it by.
        QString SourceName() const;
    };

    // The instances of one answer; empty for an answer that is not sound.
    static QList<TInstance> ParseResponse(const QByteArray& pDatagram);

    // The source names of every instance that answered within the wait,
    // each once (compared ignoring case), in the order they arrived. A
    // network that cannot be reached answers nothing: the list is empty.
    static QStringList Discover();

    // Where and how long Discover asks. Defaults: port 1434, 1500 ms, the
    // limited broadcast address and the broadcast address of every
    // interface. Tests point it at a stand-in responder on loopback.
    static void SetPort(quint16 pPort);
    static void SetWaitMs(int pMs);
    // IPv4 addresses in dotted form; an empty list restores the broadcasts.
    static void SetTargets(const QStringList& pAddresses);
};

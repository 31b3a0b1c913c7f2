/*
 * Asks the network for SQL Server instances over one UDP socket and turns the answers into names
 * for connection strings. Discover copies the process-wide settings, sends the query to its
 * targets, then feeds what arrives before the deadline to ParseResponse, which returns either all
 * instances of a datagram or none. The setters may be called from other threads; a running search
 * keeps the values it has already read.
 */
#include "SqlServerBrowser.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringDecoder>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

constexpr char BroadcastQuery = 0x02;
constexpr char ServerResponse = 0x05;
constexpr int HeaderSize = 3;

// The numbers are atomic on their own, while the list needs Lock, since a QStringList must not be
// read while another thread assigns it.
struct TSettings {
    std::atomic<int> Port{1434};
    std::atomic<int> WaitMs{1500};
    std::mutex Lock;
    QStringList Targets;
};

TSettings& Settings()
{
    static TSettings settings;
    return settings;
}

// Server and instance names end up in connection strings: only the
// characters such names are made of pass.
bool IsName(const QString& pName)
{
    static const QRegularExpression name(QStringLiteral("^[\\p{L}\\p{N}_.$#-]{1,255}$"));
    return name.match(pName).hasMatch();
}

bool IsVersion(const QString& pVersion)
{
    static const QRegularExpression version(QStringLiteral("^[0-9][0-9.]{0,31}$"));
    return pVersion.isEmpty() || version.match(pVersion).hasMatch();
}

// The limited broadcast and the broadcast address of every interface that
// has one.
QStringList BroadcastTargets()
{
    QStringList targets{QStringLiteral("255.255.255.255")};
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return targets;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // On Linux this field shares storage with a point-to-point peer address, so IFF_BROADCAST
        // has to confirm its meaning; the family test must come before the cast to sockaddr_in.
        if (!i->ifa_broadaddr || !(i->ifa_flags & IFF_BROADCAST) || !(i->ifa_flags & IFF_UP) ||
            i->ifa_broadaddr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) && !targets.contains(text))
            targets << QString::fromLatin1(text);
    }
    freeifaddrs(list);
    return targets;
}

class TSocket {
public:
    TSocket() : fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~TSocket()
    {
        if (fd >= 0)
            close(fd);
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    const int fd;
};

} // namespace

QString TSqlServerBrowser::TInstance::SourceName() const
{
    return InstanceName.compare(QLatin1String("MSSQLSERVER"), Qt::CaseInsensitive) == 0
               ? ServerName
               : ServerName + QLatin1Char('\\') + InstanceName;
}

QList<TSqlServerBrowser::TInstance> TSqlServerBrowser::ParseResponse(const QByteArray& pDatagram)
{
    if (pDatagram.size() < HeaderSize || pDatagram.at(0) != ServerResponse)
        return {};
    // The quint8 casts keep bytes from 0x80 up from turning negative. Bytes 0x2C 0x01 give 44 +
    // 256 = 300, so the datagram needs at least 303 bytes; bytes after the announced length are
    // ignored.
    const int length = quint8(pDatagram.at(1)) | (quint8(pDatagram.at(2)) << 8);
    if (length == 0 || length > pDatagram.size() - HeaderSize)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString data = decoder.decode(pDatagram.mid(HeaderSize, length));
    if (decoder.hasError() || data.contains(QChar(0)))
        return {};

    QList<TInstance> instances;
    const QStringList tokens = data.split(QLatin1Char(';'));
    QList<QPair<QString, QString>> record;
    // Checks the collected pairs and empties the record for the next one. Both names must be
    // present and valid; unknown keys are skipped, and a repeated name key counts with its last
    // value. A false result makes the caller discard the instances already gathered too.
    auto finish = [&]() -> bool {
        TInstance instance;
        bool server = false, name = false;
        for (const auto& [key, value] : record) {
            if (key.compare(QLatin1String("ServerName"), Qt::CaseInsensitive) == 0) {
                instance.ServerName = value;
                server = IsName(value);
            } else if (key.compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0) {
                instance.InstanceName = value;
                name = IsName(value);
            } else if (key.compare(QLatin1String("IsClustered"), Qt::CaseInsensitive) == 0) {
                instance.Clustered = value.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
            } else if (key.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0) {
                if (!IsVersion(value))
                    return false;
                instance.Version = value;
            } else if (key.compare(QLatin1String("tcp"), Qt::CaseInsensitive) == 0) {
                bool ok = false;
                const int port = value.toInt(&ok);
                if (!ok || port < 1 || port > 65535)
                    return false;
                instance.TcpPort = port;
            }
        }
        record.clear();
        if (!server || !name)
            return false;
        instances << instance;
        return true;
    };
    // "ServerName;A;InstanceName;B;;" splits into four texts and two empty ones. Pairs advance i
    // by two, the first empty token finishes the record, and the second finds the record empty and
    // is skipped.
    for (int i = 0; i < tokens.size();) {
        if (tokens[i].isEmpty()) {
            // ";;" closes a record; the text ends with one.
            if (!record.isEmpty() && !finish())
                return {};
            ++i;
            continue;
        }
        if (i + 1 >= tokens.size() || tokens[i + 1].isEmpty())
            return {}; // a key without its value
        record.append({tokens[i], tokens[i + 1]});
        i += 2;
    }
    if (!record.isEmpty())
        return {}; // the last record was cut off
    return instances;
}

QStringList TSqlServerBrowser::Discover()
{
    QStringList targets;
    {
        // Copied under the lock, so SetTargets need not wait while the network is being polled.
        std::lock_guard guard(Settings().Lock);
        targets = Settings().Targets;
    }
    if (targets.isEmpty())
        targets = BroadcastTargets();
    const int port = Settings().Port.load();
    const int waitMs = Settings().WaitMs.load();

    QStringList names;
    TSocket s;
    if (s.fd < 0)
        return names;
    const int on = 1;
    // Without this option the system refuses sends to a broadcast address.
    setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    bool sent = false;
    for (const QString& target : targets) {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(port));
        if (inet_pton(AF_INET, target.toLatin1().constData(), &to.sin_addr) != 1)
            continue;
        // One successful send is enough to wait for answers; when all fail, the search ends
        // without spending the wait.
        sent |= sendto(s.fd, &BroadcastQuery, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 1;
    }
    if (!sent)
        return names;

    QElapsedTimer timer;
    timer.start();
    QByteArray buffer(HeaderSize + 65535, Qt::Uninitialized);
    // The remaining time is recomputed each round, so a stream of answers cannot extend the
    // search: after 400 of 1500 ms, poll gets 1100. A wait of 0 sends the query but collects
    // nothing.
    for (qint64 left = waitMs; left > 0; left = waitMs - timer.elapsed()) {
        pollfd p = {s.fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        // The kernel can drop a datagram for a bad checksum after poll reported it; MSG_DONTWAIT
        // keeps recv from blocking past the deadline then.
        const ssize_t got = recv(s.fd, buffer.data(), size_t(buffer.size()), MSG_DONTWAIT);
        if (got <= 0)
            continue;
        for (const TInstance& instance : ParseResponse(buffer.left(int(got)))) {
            const QString name = instance.SourceName();
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
        }
    }
    return names;
}

void TSqlServerBrowser::SetPort(quint16 pPort)
{
    // Port 0 selects the default again.
    Settings().Port = pPort == 0 ? 1434 : pPort;
}

void TSqlServerBrowser::SetWaitMs(int pMs)
{
    Settings().WaitMs = pMs < 0 ? 0 : pMs;
}

void TSqlServerBrowser::SetTargets(const QStringList& pAddresses)
{
    std::lock_guard guard(Settings().Lock);
    Settings().Targets = pAddresses;
}

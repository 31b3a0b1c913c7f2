#include "VersionCollector.h"

#include "DBConnection.h"
#include "DBExceptions.h"

#include <chrono>

namespace {

// How often the oldest snapshot is asked for, and for how long at most.
constexpr auto PollInterval = std::chrono::milliseconds(20);
constexpr int MaxPolls = 1500;

} // namespace

TVersionCollector::~TVersionCollector()
{
    fStop = true;
    if (fThread.joinable())
        fThread.join();
}

QString TVersionCollector::OldestSnapshotQuery()
{
    return QStringLiteral("SELECT MON$OLDEST_SNAPSHOT FROM MON$DATABASE");
}

QString TVersionCollector::ReadAllQuery(const QString& table)
{
    return "SELECT COUNT(*) FROM " + table;
}

void TVersionCollector::Start(const QString& connectionString, const QString& table, qint64 afterTransaction)
{
    Finish();
    fStop = false;
    fReading = false;
    fCollected = false;
    fThread = std::thread([this, connectionString, table, afterTransaction] {
        Collect(connectionString, table, afterTransaction);
    });
}

void TVersionCollector::Finish()
{
    if (!fThread.joinable())
        return;
    // A collection that has begun to read is cheaper to wait for than to
    // repeat in the caller's next statement; one still waiting is not.
    if (!fReading)
        fStop = true;
    fThread.join();
}

void TVersionCollector::Collect(const QString& connectionString, const QString& table,
                                qint64 afterTransaction)
{
    try {
        TDBConnectionPtr connection = TDBConnection::Create(connectionString);
        connection->Open();
        // Each statement runs in a transaction of its own, so every answer
        // is the engine's present state.
        for (int polls = 0;; ++polls) {
            if (fStop || polls >= MaxPolls)
                return;
            TDBRecordSetPtr rows = connection->Execute(OldestSnapshotQuery(), {}, true, nullptr);
            if (rows && !rows->Eof() && rows->Field(0).toLongLong() > afterTransaction)
                break;
            rows.reset();
            std::this_thread::sleep_for(PollInterval);
        }
        fReading = true;
        if (fStop)
            return;
        connection->Execute(ReadAllQuery(table), {}, true, nullptr);
        fCollected = true;
    } catch (const EOleException&) {
        // Nothing is lost: the next read of the table collects instead.
    }
}

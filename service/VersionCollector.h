#pragma once

#include <QString>

#include <atomic>
#include <thread>

// Collects the old record versions a large update left behind, on a
// connection and thread of its own, while the scan goes on.
//
// The embedded engine removes an old version only when some statement reads
// its record again, and only once no transaction that may still see it is
// running. Left alone, the first read of the table after a large update pays
// for the whole collection; here a read of the whole table waits until every
// transaction older than the update has ended and then reads every record, so
// that the collection runs beside the walk instead of at the scan's end.
class TVersionCollector {
public:
    TVersionCollector() = default;
    // Stops and waits for the collection.
    ~TVersionCollector();
    TVersionCollector(const TVersionCollector&) = delete;
    TVersionCollector& operator=(const TVersionCollector&) = delete;

    // Starts collecting the table once the oldest running transaction is
    // younger than `afterTransaction` (the update's own). A collection still
    // running is finished first.
    void Start(const QString& connectionString, const QString& table, qint64 afterTransaction);
    // Waits for a collection that is reading; one still waiting for older
    // transactions to end is given up (the next read of the table then
    // collects). Any failure is dropped: the collection only saves time.
    void Finish();
    // True once the last collection started has read the whole table.
    bool Collected() const { return fCollected; }

    // The statement that reads the engine's oldest running snapshot.
    static QString OldestSnapshotQuery();
    // The statement that reads every record of the table.
    static QString ReadAllQuery(const QString& table);

private:
    void Collect(const QString& connectionString, const QString& table, qint64 afterTransaction);

    std::thread fThread;
    std::atomic<bool> fStop{false};
    std::atomic<bool> fReading{false};
    std::atomic<bool> fCollected{false};
};

#pragma once

#include "DBConnection.h"

#include <QString>

#include <memory>

// Serialises changes of the schema (tables, procedures, indexes) among the
// programs that share one database, whatever process they run in. Two
// services that make their roots' tables at the same moment would otherwise
// meet inside the engine: embedded Firebird, several processes on one file,
// loses a table made a moment ago ("Table ... does not exist" right after its
// CREATE TABLE).
//
// The lock is a row of the roots table with a key no root has, inserted by a
// transaction of a connection of its own and never committed: every other
// holder's insert of the same key waits until this one rolls back (on
// Firebird it fails as a duplicate and is tried again), and no reader ever
// sees the row. A holder that dies loses the lock with its
// connection. The lock is taken in the constructor (waiting at most the
// given seconds) and given back by the destructor, on the thread that made
// it. When it cannot be had (no right to write the roots table, the wait ran
// out) Held() is false and the work goes on without it, as it did before
// there was a lock; Busy() tells when another program held it all along.
//
// A lock taken again on a thread that already holds it for the same
// database is held at once and gives nothing back: its second row would
// wait for the first, which its own thread holds.
class TSchemaChangeLock {
public:
    // The key of the lock's row; no root is ever given it.
    static constexpr int LockRootID = -1;

    TSchemaChangeLock(const QString& pConnectionString, const QString& pRootsTable, int pWaitSeconds);
    ~TSchemaChangeLock();
    TSchemaChangeLock(const TSchemaChangeLock&) = delete;
    TSchemaChangeLock& operator=(const TSchemaChangeLock&) = delete;

    bool Held() const { return fHeld; }
    // Not held because another program held it for the whole wait.
    bool Busy() const { return fBusy; }
    // Why the lock is not held; empty when it is.
    const QString& WhyNot() const { return fWhyNot; }

private:
    void Release();

    TDBConnectionPtr fConnection;
    // Firebird: the lock's own transaction, begun with a lock time-out (the
    // driver's transactions have none).
    struct TFirebirdTransaction;
    std::unique_ptr<TFirebirdTransaction> fFirebird;
    QString fConnectionString;
    bool fHeld = false;
    // Held through an outer lock of this thread.
    bool fNested = false;
    bool fBusy = false;
    QString fWhyNot;
};

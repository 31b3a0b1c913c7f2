#pragma once

#include "DBConnection.h"

class TCustomRootData;

// One transaction around many reads of a root's nodes (a walk that loads
// level after level): on Firebird every statement outside a transaction
// starts and ends one of its own, and each start writes the database's
// header page to disk. Held on the calling thread's connection to the
// root's database; where none can be had, or it cannot begin, the reads
// run as before. It ends (committed) with the holder.
class TNodeReadsTransaction {
public:
    explicit TNodeReadsTransaction(TCustomRootData* pRoot);
    ~TNodeReadsTransaction();
    TNodeReadsTransaction(const TNodeReadsTransaction&) = delete;
    TNodeReadsTransaction& operator=(const TNodeReadsTransaction&) = delete;

    // Ends it now (committed); nothing when none is held.
    void End();
    bool Held() const { return fConnection != nullptr; }

private:
    TDBConnectionPtr fConnection;
};

#pragma once

#include "DBConnection.h"

#include <QString>

#include <memory>

#include <functional>

class TCustomRootData;

// One scan of a root from start to end, as the service runs it: the root is
// taken in its ROOTS row, the jobs walk it on the root's pool, the rows
// still queued are written, and the end-of-scan steps run. The root must
// hold its writer (a TServiceScanDataBase) as its scan database.
class TRootScan {
public:
    struct TResult {
        bool InitialScan = false;
        // The scan stopped early or recorded an error: its ROOTS row says which.
        bool Failed = false;
        QString ErrorMessage;
    };
    // Called on the calling thread about every 10 ms while the jobs run
    // (abort or pause a scan from here in tests).
    using TWaitHook = std::function<void()>;

    // Raises what the start of a scan raises (a missing ROOTS row, a root
    // another scan holds) and what the end-of-scan row raises.
    // Call it on the main thread: the pool reports the end of the jobs there.
    static TResult Run(TCustomRootData& pRoot, const TWaitHook& pWhileWaiting = TWaitHook());
    // The root of a ROOTS row, of the row's kind; none without the row.
    static std::unique_ptr<TCustomRootData> LoadRoot(const TDBConnectionPtr& pConnection, int pRootID,
                                                     const QString& pRootsPrefix = QString());
};

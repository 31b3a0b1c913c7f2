#pragma once

#include "WriterRows.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TServiceDataBase;

// Hands a scan's rows to the database writer without making the walk wait
// for them: new and changed file rows and folder sizes are queued here and
// written by a thread of their own, in the order they were handed over,
// waiting batches of new rows joined into larger ones. The walk waits only
// when too many rows are queued (so memory stays bounded) and for the
// statements whose answer it needs (folder keys, stored rows), which it
// sends to the writer directly.
//
// The first failure stops the writing: what was queued after it is dropped,
// and the failure is raised to whoever hands over more or waits for the end.
class TScanWriteBehind {
public:
    explicit TScanWriteBehind(TServiceDataBase& writer, int maxQueuedRows = 20000);
    // Writes what is queued, then ends the thread; a failure is dropped.
    ~TScanWriteBehind();
    TScanWriteBehind(const TScanWriteBehind&) = delete;
    TScanWriteBehind& operator=(const TScanWriteBehind&) = delete;

    void InsertFiles(TFileRows files);
    void UpdateFiles(TFileRows files);
    void UpdateFolderSizes(const TFolderRow& folder, bool updateNSRight);
    // Any other writer operation, in order with the rows.
    void Run(std::function<void()> operation);
    // Waits until everything handed over is written; raises the first
    // failure (once: the next scan starts clean).
    void Flush();
    // Raises the first failure, if any (without waiting).
    void RaiseIfFailed();

private:
    enum TKind { wkInsertFiles, wkUpdateFiles, wkFolderSizes, wkOperation };
    struct TItem {
        TKind Kind;
        TFileRows Files;
        TFolderRow Folder;
        bool UpdateNSRight = false;
        std::function<void()> Operation;
    };
    void Push(TItem item, int rows);
    void Loop();
    void Write(std::deque<TItem>& items);

    TServiceDataBase& fWriter;
    const int fMaxQueuedRows;
    std::mutex fLock;
    std::condition_variable fWake;
    std::condition_variable fDrained;
    std::deque<TItem> fQueue;
    int fQueuedRows = 0;
    bool fBusy = false;
    bool fStop = false;
    std::exception_ptr fError;
    std::thread fThread;
};

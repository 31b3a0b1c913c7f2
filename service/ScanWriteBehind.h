#pragma once

#include "WriterRows.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TServiceDataBase;

// The key of a folder whose row is still queued: the write of the row fills
// it in, and whatever was queued after it for that folder (its files, its
// sub-folders, its sizes) reads it from here. Only the writing side touches
// it.
using TPendingFolderKey = std::shared_ptr<int>;

// Hands a scan's rows to the database writer without making the walk wait
// for them: new folders, new and changed file rows and folder sizes are
// queued here and written by a thread of their own. Whatever is queued when
// the thread looks goes to the database as one transaction (repeated as a
// whole after a reconnect): new folders first, in the order they were
// handed over, then the new files in as few multi-row statements as
// possible, then everything else in order. The walk waits only when too many
// rows are queued (so memory stays bounded) and for the statements whose
// answer it needs (stored rows), which it sends to the writer directly.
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

    // A folder of an initial scan, numbered by the walk; its parent's key
    // is read from parent when given, its own key is written to key.
    void InsertFolder(const TFolderRow& folder, TPendingFolderKey parent, TPendingFolderKey key);
    // Files with parent given take their parent's key from there.
    void InsertFiles(TFileRows files, TPendingFolderKey parent = {});
    void UpdateFiles(TFileRows files);
    void UpdateFolderSizes(const TFolderRow& folder, bool updateNSRight, TPendingFolderKey key = {});
    // Any other writer operation, in order with the rows.
    void Run(std::function<void()> operation);
    // Waits until everything handed over is written; raises the first
    // failure (once: the next scan starts clean).
    void Flush();
    // Raises the first failure, if any (without waiting).
    void RaiseIfFailed();

private:
    enum TKind { wkInsertFolder, wkInsertFiles, wkUpdateFiles, wkFolderSizes, wkOperation };
    struct TItem {
        TKind Kind;
        TFileRows Files;
        TFolderRow Folder;
        bool UpdateNSRight = false;
        std::function<void()> Operation;
        TPendingFolderKey Parent;
        TPendingFolderKey Key;
    };
    void Push(TItem item, int rows);
    void Loop();
    void Write(const std::deque<TItem>& items);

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

/*
 * Takes rows from the calling threads into a queue and writes them to the database on one
 * background thread, batch by batch. The public calls wrap their arguments in an item and pass it
 * to Push; Loop swaps out the whole queue, lets go of the lock and gives the batch to Write, which
 * runs it as one transaction of the writer. One mutex guards the queue, the row count, the busy
 * and stop flags and the stored error. fWake tells the thread of new items or the end, fDrained
 * tells waiting callers that a batch is finished, well or not.
 */
#include "ScanWriteBehind.h"

#include "DBExceptions.h"
#include "ServiceDataBase.h"

#include <QHash>

// Loop starts running here at once and uses the lock, the conditions and the flags. That works
// because fThread is declared last in the class and so is constructed after them; keep it last.
TScanWriteBehind::TScanWriteBehind(TServiceDataBase& writer, int maxQueuedRows)
    : fWriter(writer), fMaxQueuedRows(maxQueuedRows), fThread([this] { Loop(); })
{
}

TScanWriteBehind::~TScanWriteBehind()
{
    {
        // Set under the lock, so Loop cannot miss the wake-up between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> lock(fLock);
        fStop = true;
    }
    fWake.notify_all();
    fThread.join();
}

void TScanWriteBehind::InsertFolder(const TFolderRow& folder, TPendingFolderKey parent, TPendingFolderKey key)
{
    TItem item{wkInsertFolder, {}, folder, false, {}, std::move(parent), std::move(key)};
    Push(std::move(item), 1);
}

void TScanWriteBehind::InsertFiles(TFileRows files, TPendingFolderKey parent)
{
    if (files.isEmpty())
        return;
    // Counted before the move: the order in which call arguments are evaluated is not fixed, so a
    // count taken in the call could see an emptied list.
    const int n = files.size();
    Push(TItem{wkInsertFiles, std::move(files), {}, false, {}, std::move(parent), {}}, n);
}

void TScanWriteBehind::UpdateFiles(TFileRows files)
{
    if (files.isEmpty())
        return;
    const int n = files.size();
    Push(TItem{wkUpdateFiles, std::move(files), {}, false, {}, {}, {}}, n);
}

void TScanWriteBehind::UpdateFolderSizes(const TFolderRow& folder, bool updateNSRight, TPendingFolderKey key)
{
    Push(TItem{wkFolderSizes, {}, folder, updateNSRight, {}, {}, std::move(key)}, 1);
}

void TScanWriteBehind::Run(std::function<void()> operation)
{
    Push(TItem{wkOperation, {}, {}, false, std::move(operation), {}, {}}, 1);
}

void TScanWriteBehind::Push(TItem item, int rows)
{
    std::unique_lock<std::mutex> lock(fLock);
    // The count is tested before the new rows are added. With a limit of 20000 and 19999 rows
    // queued, an item of 5000 still goes in and makes 24999, so one item larger than the limit
    // cannot wait for ever.
    fDrained.wait(lock, [&] { return fError || fQueuedRows < fMaxQueuedRows; });
    // The error stays stored here; Flush is what clears it, so further calls keep failing until
    // then.
    if (fError)
        std::rethrow_exception(fError);
    fQueuedRows += rows;
    fQueue.push_back(std::move(item));
    lock.unlock();
    fWake.notify_one();
}

void TScanWriteBehind::Flush()
{
    std::unique_lock<std::mutex> lock(fLock);
    // An empty queue is not enough, because Loop empties it before the batch is written; fBusy
    // covers that time.
    fDrained.wait(lock, [&] { return fQueue.empty() && !fBusy; });
    if (fError) {
        std::exception_ptr error = fError;
        fError = nullptr;
        std::rethrow_exception(error);
    }
}

void TScanWriteBehind::RaiseIfFailed()
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fError)
        std::rethrow_exception(fError);
}

void TScanWriteBehind::Loop()
{
    std::unique_lock<std::mutex> lock(fLock);
    for (;;) {
        fWake.wait(lock, [&] { return fStop || !fQueue.empty(); });
        if (fQueue.empty() && fStop)
            return;
        std::deque<TItem> items;
        items.swap(fQueue);
        fBusy = true;
        lock.unlock();
        int rows = 0;
        // Must count as the callers of Push do, list size for files and 1 for the rest, or
        // fQueuedRows drifts away from the queue.
        for (const TItem& item : items)
            rows += item.Kind == wkInsertFiles || item.Kind == wkUpdateFiles
                        ? static_cast<int>(item.Files.size())
                        : 1;
        std::exception_ptr error;
        try {
            Write(items);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        fBusy = false;
        fQueuedRows -= rows;
        if (error && !fError) {
            fError = error;
            fQueuedRows = 0;
            fQueue.clear(); // nothing after a failed write may land
        }
        fDrained.notify_all();
    }
}

void TScanWriteBehind::Write(const std::deque<TItem>& items)
{
    // Runs again as a whole after a failed attempt: the items stay as they
    // are, and the keys are filled in anew.
    fWriter.WriteAsOneTransaction([&] {
        TFolderRows folders;
        // Holds for each new folder the place of its parent in folders, or -1. For A below a
        // folder stored earlier and B below A it becomes -1, 0: A takes its ParentID from the
        // stored key, B is linked by place.
        QList<int> parentInList;
        QHash<const int*, int> placeOfKey;
        for (const TItem& item : items) {
            if (item.Kind != wkInsertFolder)
                continue;
            TFolderRow row = item.Folder;
            int parent = -1;
            if (item.Parent) {
                // A parent queued in this batch gets its key only now.
                parent = placeOfKey.value(item.Parent.get(), -1);
                if (parent < 0)
                    row.ParentID = *item.Parent;
            }
            if (item.Key)
                placeOfKey.insert(item.Key.get(), int(folders.size()));
            folders << row;
            parentInList << parent;
        }
        fWriter.InsertFoldersOnInitialScan(folders, parentInList);
        int place = 0;
        for (const TItem& item : items) {
            if (item.Kind != wkInsertFolder)
                continue;
            // Walks the items in the same order and with the same filter as the first loop, so
            // place leads to the row of this item.
            const TFolderRow& row = folders[place++];
            if (row.ID <= 0)
                throw EBaseDBException("The database gave no key for the folder \"" + row.FullPath + "\".",
                                       -1);
            if (item.Key)
                *item.Key = row.ID;
        }
        // Joined only now, as the parents' keys have just been filled in. The keys go into this
        // copy, not into the queued items.
        TFileRows joined;
        for (const TItem& item : items) {
            if (item.Kind != wkInsertFiles)
                continue;
            const qsizetype first = joined.size();
            joined += item.Files;
            if (item.Parent)
                for (qsizetype k = first; k < joined.size(); ++k)
                    joined[k].ParentID = *item.Parent;
        }
        fWriter.InsertFiles(joined);
        // Folder sizes go together, in order, until something else comes.
        TFolderRows sizes;
        bool sizesWithNSRight = false;
        auto writeSizes = [&] {
            fWriter.UpdateCachedFolderSizes(sizes, sizesWithNSRight);
            sizes.clear();
        };
        for (const TItem& item : items) {
            if (item.Kind == wkFolderSizes) {
                // One call takes one flag for all its rows, so a change of flag ends the group:
                // flags true, true, false make two calls, with two rows and one.
                if (!sizes.isEmpty() && sizesWithNSRight != item.UpdateNSRight)
                    writeSizes();
                sizesWithNSRight = item.UpdateNSRight;
                sizes << item.Folder;
                if (item.Key)
                    sizes.last().ID = *item.Key;
                continue;
            }
            if (!sizes.isEmpty() && (item.Kind == wkUpdateFiles || item.Kind == wkOperation))
                writeSizes();
            switch (item.Kind) {
            case wkUpdateFiles:
                fWriter.UpdateFiles(item.Files);
                break;
            case wkOperation:
                // Runs inside the transaction, and runs again when the batch is repeated.
                item.Operation();
                break;
            default:
                break;
            }
        }
        if (!sizes.isEmpty())
            writeSizes();
    });
}

#include "ScanWriteBehind.h"

#include "ServiceDataBase.h"

namespace {

// Rows of new files joined into one hand-over to the writer (one
// transaction of several multi-row statements).
constexpr int JoinedInsertRows = 2000;

} // namespace

TScanWriteBehind::TScanWriteBehind(TServiceDataBase& writer, int maxQueuedRows)
    : fWriter(writer), fMaxQueuedRows(maxQueuedRows), fThread([this] { Loop(); })
{
}

TScanWriteBehind::~TScanWriteBehind()
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fStop = true;
    }
    fWake.notify_all();
    fThread.join();
}

void TScanWriteBehind::InsertFiles(TFileRows files)
{
    if (files.isEmpty())
        return;
    const int n = files.size();
    Push(TItem{wkInsertFiles, std::move(files), {}, false, {}}, n);
}

void TScanWriteBehind::UpdateFiles(TFileRows files)
{
    if (files.isEmpty())
        return;
    const int n = files.size();
    Push(TItem{wkUpdateFiles, std::move(files), {}, false, {}}, n);
}

void TScanWriteBehind::UpdateFolderSizes(const TFolderRow& folder, bool updateNSRight)
{
    Push(TItem{wkFolderSizes, {}, folder, updateNSRight, {}}, 1);
}

void TScanWriteBehind::Run(std::function<void()> operation)
{
    Push(TItem{wkOperation, {}, {}, false, std::move(operation)}, 1);
}

void TScanWriteBehind::Push(TItem item, int rows)
{
    std::unique_lock<std::mutex> lock(fLock);
    fDrained.wait(lock, [&] { return fError || fQueuedRows < fMaxQueuedRows; });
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
        for (const TItem& item : items)
            rows += item.Kind == wkInsertFiles || item.Kind == wkUpdateFiles ? item.Files.size() : 1;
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

void TScanWriteBehind::Write(std::deque<TItem>& items)
{
    size_t i = 0;
    while (i < items.size()) {
        TItem& item = items[i];
        switch (item.Kind) {
        case wkInsertFiles: {
            TFileRows joined = std::move(item.Files);
            ++i;
            while (i < items.size() && items[i].Kind == wkInsertFiles &&
                   joined.size() + items[i].Files.size() <= JoinedInsertRows) {
                joined += items[i].Files;
                ++i;
            }
            fWriter.InsertFiles(joined);
            break;
        }
        case wkUpdateFiles:
            fWriter.UpdateFiles(item.Files);
            ++i;
            break;
        case wkFolderSizes: {
            // Consecutive folder sizes go to the writer's thread as one
            // hand-over; the statement lock is taken here, never on the
            // writer's own thread, where a scan thread holding it would wait
            // for this very hand-over.
            size_t end = i;
            while (end < items.size() && items[end].Kind == wkFolderSizes)
                ++end;
            TServiceDataBase::TStatementLock held(fWriter);
            fWriter.InWriterThread([&] {
                for (size_t k = i; k < end; ++k)
                    fWriter.UpdateCachedFolderSizes(items[k].Folder, items[k].UpdateNSRight, false);
            });
            i = end;
            break;
        }
        case wkOperation:
            item.Operation();
            ++i;
            break;
        }
    }
}

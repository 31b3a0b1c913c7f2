#include "ReadWriteSynchronizer.h"

#include <QtGlobal>

void TReadWriteSynchronizer::Forget(std::thread::id id, const THold& hold)
{
    if (hold.Reads == 0 && hold.Writes == 0)
        fHolds.erase(id);
}

void TReadWriteSynchronizer::BeginRead()
{
    const auto id = std::this_thread::get_id();
    std::unique_lock lk(fMutex);
    THold& hold = fHolds[id];
    // Nested reads, and reads inside the own write section, never wait: a
    // waiting writer would wait for this very thread.
    if (fWriter == id || hold.Reads > 0) {
        ++hold.Reads;
        return;
    }
    fChanged.wait(lk, [this] { return fWriter == std::thread::id() && fWaitingWriters == 0; });
    ++hold.Reads; // references into the map survive its rehashing
    ++fActiveReaders;
}

void TReadWriteSynchronizer::EndRead()
{
    const auto id = std::this_thread::get_id();
    std::lock_guard lk(fMutex);
    auto it = fHolds.find(id);
    Q_ASSERT(it != fHolds.end() && it->second.Reads > 0);
    if (it == fHolds.end() || it->second.Reads == 0)
        return;
    if (--it->second.Reads == 0 && fWriter != id) {
        --fActiveReaders;
        fChanged.notify_all();
    }
    Forget(id, it->second);
}

void TReadWriteSynchronizer::BeginWrite()
{
    const auto id = std::this_thread::get_id();
    std::unique_lock lk(fMutex);
    THold& hold = fHolds[id];
    if (fWriter == id) {
        ++hold.Writes;
        return;
    }
    if (hold.Reads > 0) {
        // Give the read hold up for the write section, so that two readers
        // that both want to write do not wait for each other.
        --fActiveReaders;
        fChanged.notify_all();
    }
    ++fWaitingWriters;
    fChanged.wait(lk, [this] { return fWriter == std::thread::id() && fActiveReaders == 0; });
    --fWaitingWriters;
    fWriter = id;
    hold.Writes = 1;
}

void TReadWriteSynchronizer::EndWrite()
{
    const auto id = std::this_thread::get_id();
    std::lock_guard lk(fMutex);
    auto it = fHolds.find(id);
    Q_ASSERT(fWriter == id && it != fHolds.end() && it->second.Writes > 0);
    if (fWriter != id || it == fHolds.end() || it->second.Writes == 0)
        return;
    if (--it->second.Writes > 0)
        return;
    fWriter = std::thread::id();
    // The read hold taken before (or inside) the write section is back in
    // force at once: the thread is still inside its read section.
    if (it->second.Reads > 0)
        ++fActiveReaders;
    Forget(id, it->second);
    fChanged.notify_all();
}

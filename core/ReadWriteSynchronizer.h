#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

// A multi-reader, exclusive-writer lock for structures whose handlers call back
// into them while the lock is held (the thread-safe cache runs its expiry and
// notification handlers inside its lock). It is therefore re-entrant:
// - a thread that holds the read or the write section may take either again;
// - a thread that holds the read section may take the write section: its read
//   hold is given up while it waits and writes and is restored when the write
//   section ends. Two readers that do this at once do not deadlock; one writes
//   after the other. What such a reader read before may have changed.
// Waiting writers go before new readers, so a stream of lookups cannot starve a
// store; a thread that already reads is never held back by a waiting writer.
class TReadWriteSynchronizer {
public:
    TReadWriteSynchronizer() = default;
    TReadWriteSynchronizer(const TReadWriteSynchronizer&) = delete;
    TReadWriteSynchronizer& operator=(const TReadWriteSynchronizer&) = delete;

    void BeginRead();
    void EndRead();
    void BeginWrite();
    void EndWrite();

private:
    struct THold {
        int Reads = 0;
        int Writes = 0;
    };
    void Forget(std::thread::id id, const THold& hold);

    std::mutex fMutex;
    std::condition_variable fChanged;
    std::unordered_map<std::thread::id, THold> fHolds;
    std::thread::id fWriter; // default-constructed: nobody writes
    // Threads other than the writer whose read hold is in force.
    int fActiveReaders = 0;
    int fWaitingWriters = 0;
};

// Scoped sections: released also when the guarded code raises.
class TReadSection {
public:
    explicit TReadSection(TReadWriteSynchronizer& lock) : fLock(lock) { fLock.BeginRead(); }
    ~TReadSection() { fLock.EndRead(); }
    TReadSection(const TReadSection&) = delete;
    TReadSection& operator=(const TReadSection&) = delete;

private:
    TReadWriteSynchronizer& fLock;
};

class TWriteSection {
public:
    explicit TWriteSection(TReadWriteSynchronizer& lock) : fLock(lock) { fLock.BeginWrite(); }
    ~TWriteSection() { fLock.EndWrite(); }
    TWriteSection(const TWriteSection&) = delete;
    TWriteSection& operator=(const TWriteSection&) = delete;

private:
    TReadWriteSynchronizer& fLock;
};

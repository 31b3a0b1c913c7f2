#include "StopSignals.h"

#include "UnfinishedFiles.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <pthread.h>
#include <unistd.h>

namespace {

// The pipe's ends; -1 while no object is installed.
int gReadEnd = -1;
std::atomic<int> gWriteEnd{-1};
// The second pipe, read by the thread that ends a process whose main thread
// does not get to the stop; -1 without it.
int gWatchReadEnd = -1;
std::atomic<int> gWatchWriteEnd{-1};

constexpr int Signals[] = {SIGTERM, SIGINT};
struct sigaction gPrevious[std::size(Signals)];

void Handler(int pSignal)
{
    // Only async-signal-safe calls here; a full pipe drops the signal,
    // one already waiting there ends the program as well.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(pSignal);
    for (const std::atomic<int>* end : {&gWriteEnd, &gWatchWriteEnd}) {
        const int fd = end->load();
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
        }
    }
    errno = saved;
}

} // namespace

TStopSignals::TStopSignals(QObject* pParent) : QObject(pParent)
{
    int ends[2];
    if (gReadEnd >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gReadEnd = ends[0];
    gWriteEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &action, &gPrevious[i]);
    fNotifier = new QSocketNotifier(gReadEnd, QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, &TStopSignals::ReadSignals);
}

void TStopSignals::EndAfter(int pMilliseconds)
{
    int ends[2];
    if (!fNotifier || fWatcher.joinable() || ::pipe2(ends, O_CLOEXEC) != 0)
        return;
    // The handler never waits on a full pipe; the thread waits for a byte.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    gWatchReadEnd = ends[0];
    gWatchWriteEnd = ends[1];
    // The main loop has ended once the application says it quits; what runs
    // after it (saving the window's state) is the normal end.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        const std::lock_guard guard(fMutex);
        fEnded = true;
        fLoopEnded.notify_all();
    });
    fWatcher = std::thread(&TStopSignals::Watch, this, pMilliseconds);
}

void TStopSignals::Watch(int pMilliseconds)
{
    unsigned char number = 0;
    // The pipe's end (its writing end closed) ends the thread.
    while (::read(gWatchReadEnd, &number, 1) == 1) {
        std::unique_lock lock(fMutex);
        if (fLoopEnded.wait_for(lock, std::chrono::milliseconds(pMilliseconds), [this] { return fEnded; }))
            return;
        lock.unlock();
        TUnfinishedFile::RemoveAll();
        // Ends as the signal's own action would have: the parent sees it.
        ::signal(number, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, number);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(number);
        ::_exit(128 + number);
    }
}

TStopSignals::~TStopSignals()
{
    if (!fNotifier)
        return;
    for (size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &gPrevious[i], nullptr);
    if (fWatcher.joinable()) {
        {
            const std::lock_guard guard(fMutex);
            fEnded = true;
            fLoopEnded.notify_all();
        }
        ::close(gWatchWriteEnd.exchange(-1));
        fWatcher.join();
        ::close(gWatchReadEnd);
        gWatchReadEnd = -1;
    }
    const int writeEnd = gWriteEnd.exchange(-1);
    ::close(writeEnd);
    delete fNotifier;
    ::close(gReadEnd);
    gReadEnd = -1;
}

void TStopSignals::ReadSignals()
{
    unsigned char number = 0;
    while (::read(gReadEnd, &number, 1) == 1)
        emit Received(number);
}

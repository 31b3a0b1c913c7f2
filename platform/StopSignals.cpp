#include "StopSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

// The pipe's ends; -1 while no object is installed.
int gReadEnd = -1;
std::atomic<int> gWriteEnd{-1};

constexpr int Signals[] = {SIGTERM, SIGINT};
struct sigaction gPrevious[std::size(Signals)];

void Handler(int pSignal)
{
    // Only async-signal-safe calls here; a full pipe drops the signal,
    // one already waiting there ends the program as well.
    const int saved = errno;
    const int fd = gWriteEnd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(pSignal);
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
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

TStopSignals::~TStopSignals()
{
    if (!fNotifier)
        return;
    for (size_t i = 0; i < std::size(Signals); ++i)
        ::sigaction(Signals[i], &gPrevious[i], nullptr);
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

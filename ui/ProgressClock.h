#pragma once

#include <QtGlobal>

#include <functional>

// The milliseconds the progress displays measure their times with: a
// monotonic clock, replaced by tests.
namespace ProgressClock {

qint64 NowMs();
// An empty function restores the real clock.
void Set(std::function<qint64()> pClock);

} // namespace ProgressClock

#pragma once

#include <QObject>

#include <condition_variable>
#include <mutex>
#include <thread>

class QSocketNotifier;

// SIGTERM and SIGINT as an event of the main thread: the handler only
// writes the signal's number into a pipe, whose reading end the event loop
// watches, so that a program asked to stop ends the way a person's close
// ends it (its saves run) instead of dying in the middle of anything.
// One object per process; the handlers stay until it goes.
class TStopSignals : public QObject {
    Q_OBJECT
public:
    explicit TStopSignals(QObject* pParent = nullptr);
    ~TStopSignals() override;
    // Whether the handlers are in place (false: a second object, or no pipe).
    bool Installed() const { return fNotifier != nullptr; }
    // A stop must not wait for work that holds the main thread (a report of
    // a large tree runs there for many minutes): when the application's
    // main loop has not ended pMilliseconds after a stop signal, the
    // unfinished files (TUnfinishedFile) are removed and the process ends by
    // that signal. Call once, with the application object in place.
    void EndAfter(int pMilliseconds);

signals:
    void Received(int pSignal);

private:
    void ReadSignals();
    void Watch(int pMilliseconds);

    QSocketNotifier* fNotifier = nullptr;
    std::thread fWatcher;
    std::mutex fMutex;
    std::condition_variable fLoopEnded;
    bool fEnded = false;
};

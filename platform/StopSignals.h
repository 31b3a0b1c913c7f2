#pragma once

#include <QObject>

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

signals:
    void Received(int pSignal);

private:
    void ReadSignals();

    QSocketNotifier* fNotifier = nullptr;
};

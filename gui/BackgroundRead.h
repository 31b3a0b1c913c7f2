#pragma once

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

// Runs a read of the database on a worker of a pool of its own while the
// window keeps answering: the main thread handles its events meanwhile
// (repaints, timers, the other workers' results), keyboard and mouse wait
// until the read is done, and a read that lasts shows a progress window
// with Cancel, which then takes them. The caller goes on when the read has
// ended, so what the read fills is the caller's to show.
//
// Unattended (automation, no window) and off the main thread the read runs
// in the calling thread, as it did before.
class TBackgroundRead {
public:
    // What a read sees of its run: whether Cancel was pressed, and how far
    // it is for the progress window's bar (without a maximum the bar only
    // moves). Its members may be called from any thread.
    class TTask {
    public:
        bool Stopped() const { return fStop.load(); }
        void SetMax(qint64 pMax) { fMax = pMax; }
        void StepBy(qint64 pDone) { fDone += pDone; }

    private:
        friend class TBackgroundRead;
        std::atomic<bool> fStop{false};
        std::atomic<qint64> fMax{0};
        std::atomic<qint64> fDone{0};
    };
    using TRead = std::function<void(TTask& pTask)>;

    // Runs the read; false when Cancel stopped it (it has ended all the
    // same). An exception of the read reaches the caller on its own thread.
    // pOwner owns the progress window; none: no progress window.
    static bool Run(QWidget* pOwner, const QString& pCaption, const TRead& pRead);
    // The same for work other than a read: its progress window says pText.
    static bool Run(QWidget* pOwner, const QString& pCaption, const QString& pText, const TRead& pRead);

    // How long a read runs before its progress window shows.
    static constexpr int ProgressAfterMs = 400;
};

#include "BackgroundRead.h"

#include "CommonGlobalOptions.h"
#include "MainThread.h"
#include "WinProgressDialog.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <memory>

namespace {

// The read on its worker; it keeps what the read raised for the caller.
class TBackgroundReadItem : public TBasicWorkItem {
public:
    TBackgroundReadItem(const TBackgroundRead::TRead& pRead, TBackgroundRead::TTask& pTask)
        : fRead(pRead), fTask(pTask)
    {
    }
    void DoWork() override
    {
        try {
            fRead(fTask);
        } catch (...) {
            fRaised = std::current_exception();
        }
        fEnded = true;
    }
    bool Ended() const { return fEnded.load(); }
    std::exception_ptr Raised() const { return fRaised; }

private:
    const TBackgroundRead::TRead& fRead;
    TBackgroundRead::TTask& fTask;
    std::exception_ptr fRaised;
    std::atomic<bool> fEnded{false};
};

std::unique_ptr<TWorkerThreadPool> gReadsPool;

void FreeReadsPool()
{
    gReadsPool.reset();
}

// Reads nest (a read's events may start another): each has a worker. The
// workers keep their database connections for the next read, so they end
// with the application object, while the database drivers are still
// there, not among the statics after it.
TWorkerThreadPool& ReadsPool()
{
    if (!gReadsPool) {
        gReadsPool = std::make_unique<TWorkerThreadPool>();
        gReadsPool->SetMinWorkerThreads(4);
        if (QCoreApplication::instance())
            qAddPostRoutine(FreeReadsPool);
    }
    return *gReadsPool;
}

// The bar's scale: the progress window counts in int.
int Scaled(qint64 pValue, qint64 pMax)
{
    return pMax <= 1000000 ? int(pValue) : int(pValue * 1000000 / pMax);
}

} // namespace

bool TBackgroundRead::Run(QWidget* pOwner, const QString& pCaption, const TRead& pRead)
{
    return Run(pOwner, pCaption, QCoreApplication::translate("TBackgroundRead", "Reading from the database..."),
               pRead);
}

bool TBackgroundRead::Run(QWidget* pOwner, const QString& pCaption, const QString& pText, const TRead& pRead)
{
    TTask task;
    if (TKOVCommonGlobalOptions::AutomatedStart() || !MainThread::IsMainThread()) {
        pRead(task);
        return true;
    }
    auto item = std::make_shared<TBackgroundReadItem>(pRead, task);
    ReadsPool().AddWorkItem(item);

    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    std::unique_ptr<TWinProgressDialog> progress;
    bool cancelled = false;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    // Wakes the loop to look at the read and the progress window.
    QTimer tick;
    tick.setInterval(15);
    tick.start();
    // Events already waiting are handled at least once, however soon the
    // read ends.
    for (;;) {
        const bool shown = progress && progress->Window() && progress->Window()->isVisible();
        loop.processEvents((shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) |
                           QEventLoop::WaitForMoreEvents);
        if (item->Ended())
            break;
        if (!progress && !cancelled && pOwner && pOwner->isVisible() && clock.elapsed() >= ProgressAfterMs) {
            progress = std::make_unique<TWinProgressDialog>(pOwner, ProgressDialogFlags::AutoTime |
                                                                        ProgressDialogFlags::NoMinimize);
            progress->SetCaption(pCaption);
            // The window says what it waits for, also before a read counts.
            progress->SetTextLine1(pText);
            progress->SetMarquee(task.fMax.load() <= 0);
            progress->Show();
        }
        if (!progress)
            continue;
        const qint64 max = task.fMax.load();
        if (max > 0) {
            progress->SetMarquee(false);
            progress->SetMax(Scaled(max, max));
            progress->SetPosition(Scaled(std::min(task.fDone.load(), max), max));
        }
        if (progress->IsCancelled() && !cancelled) {
            // The read stops at its next look; the window goes at once.
            cancelled = true;
            task.fStop = true;
            item->Terminate();
            progress->Close();
        }
    }
    if (progress)
        progress->Close();
    QGuiApplication::restoreOverrideCursor();
    if (item->Raised())
        std::rethrow_exception(item->Raised());
    return !cancelled && !task.Stopped();
}

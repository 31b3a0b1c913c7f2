/*
 * Reads through a folder in repeated passes on a pool worker and reports each object to the
 * notifier. Create queues the item, and DoWork then drains the enumerator once per pass and
 * decides whether another pass is worthwhile.
 */
#include "ShellFolderEnumeratorWorkItem.h"

#include "MainThread.h"
#include "ShellChangeNotifier.h"
#include "WorkerThreadPool.h"

#include <QElapsedTimer>

TShellFolderEnumeratorWorkItem::TShellFolderEnumeratorWorkItem(TKovShellChangeNotifier* notifier,
                                                               const TFernwicket* fernwicket)
    : fNotifier(notifier), fFernwicket(std::make_unique<TFernwicket>(fernwicket))
{
    // The address serves only as a number that marks the group; the item enumerates with its own
    // object.
    SetGroupTag(reinterpret_cast<qintptr>(fernwicket));
}

std::shared_ptr<TShellFolderEnumeratorWorkItem>
TShellFolderEnumeratorWorkItem::Create(TKovShellChangeNotifier* notifier, const TFernwicket* fernwicket)
{
    auto item = std::make_shared<TShellFolderEnumeratorWorkItem>(notifier, fernwicket);
    GlobalThreadPool().AddWorkItem(item);
    return item;
}

void TShellFolderEnumeratorWorkItem::DoWork()
{
    int previous = 0;
    for (int pass = 1; pass <= 10; ++pass) {
        if (pass > 1 && SleepUnlessTerminated(PassDelay))
            return;
        int count = 0;
        QElapsedTimer timer;
        timer.start();
        while (!Terminated() && fFernwicket->Next()) {
            ++count;
            const IItemIdList absolute = fFernwicket->AbsoluteItemIdList();
            const TNotificationEvent event = fFernwicket->IsFolder() ? TNotificationEvent::neFolderCreate
                                                                     : TNotificationEvent::neFileCreate;
            // The notifier pointer is tested on the main thread, inside the call, because the
            // notifier may be gone by the time the call runs.
            MainThread::Synchronize([this, absolute, event] {
                if (fNotifier)
                    fNotifier->ItemFound(absolute, event);
            });
        }
        if (Terminated())
            return;
        // The time includes the waits for the main thread, not just the reading.
        if (timer.elapsed() > 1500)
            return;
        // Counts of 5, 8, 8, 8 stop after pass 4, as pass 3 is still too early. A pass that finds
        // nothing never ends the loop here.
        if (count > 0 && count <= previous && pass > 3)
            return;
        previous = count;
    }
}

#pragma once

#include "Fernwicket.h"
#include "WorkItem.h"

#include <QPointer>

#include <memory>

class TKovShellChangeNotifier;

// Continues the enumeration of a slow folder on a pool worker: each object
// found is handed to the notifier on the main thread (which waits for it) as
// a created folder or file. Up to ten passes, three seconds apart; it stops
// after a pass longer than 1.5 s, or once a pass after the third finds no more
// objects than the one before.
class TShellFolderEnumeratorWorkItem : public TBasicWorkItem {
public:
    TShellFolderEnumeratorWorkItem(TKovShellChangeNotifier* notifier, const TFernwicket* fernwicket);
    // Creates the item and queues it on the global pool.
    static std::shared_ptr<TShellFolderEnumeratorWorkItem> Create(TKovShellChangeNotifier* notifier,
                                                                  const TFernwicket* fernwicket);
    void DoWork() override;
    // Milliseconds between passes (tests shorten it).
    int PassDelay = 3000;

private:
    QPointer<TKovShellChangeNotifier> fNotifier;
    std::unique_ptr<TFernwicket> fFernwicket;
};

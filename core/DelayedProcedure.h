#pragma once

#include "WorkItem.h"

#include <functional>
#include <memory>

// Runs a procedure after a delay, from the global pool: on the pool's worker
// when asynchronous, else handed to the main thread (without waiting for it).
// Terminating the item during the delay cancels the call.
class TDelayedProcedure : public TBasicWorkItem {
public:
    TDelayedProcedure(std::function<void()> pMethod, int pDelay, bool pExecuteAsynchronous);
    // Creates the item and queues it on the global pool at once.
    static std::shared_ptr<TDelayedProcedure> Create(std::function<void()> pMethod, int pDelay,
                                                     bool pExecuteAsynchronous);
    void DoWork() override;

    int Delay() const { return fDelay; }
    bool ExecuteAsynchronous() const { return fExecuteAsynchronous; }

private:
    int fDelay;
    std::function<void()> fMethod;
    bool fExecuteAsynchronous;
};

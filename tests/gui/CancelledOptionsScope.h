#pragma once

#include "HarrowmereController.h"

#include <memory>

// While it lives, the options dialog answers Cancel at once: a window made
// without a database (a remote client here) opens it on the Database page
// while it is made, which would wait for a user.
class TCancelledOptionsScope {
public:
    TCancelledOptionsScope()
    {
        THarrowmereController::CreateOptionsUI = [](TMainForm*) { return std::make_shared<TCancelled>(); };
    }
    ~TCancelledOptionsScope() { THarrowmereController::CreateOptionsUI = Real; }
    TCancelledOptionsScope(const TCancelledOptionsScope&) = delete;
    TCancelledOptionsScope& operator=(const TCancelledOptionsScope&) = delete;
    // What makes the real dialog.
    const decltype(THarrowmereController::CreateOptionsUI) Real = THarrowmereController::CreateOptionsUI;

private:
    class TCancelled : public IOptionsUI {
    public:
        int ShowModal(int) override { return 2; }
    };
};

#pragma once

#include "DialogPresenter.h"

// Shows the user dialogs on screen, as windows of the application's active
// window. The GUI registers it at start (Register).
class TQtDialogPresenter : public IDialogPresenter {
public:
    bool CanShow() const override;
    TModalResult Present(TDialogRequest& pRequest) override;

    static void Register();
};

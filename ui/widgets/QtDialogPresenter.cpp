/*
 * Runs a dialog request as an application-modal form and returns the button chosen.
 */
#include "QtDialogPresenter.h"

#include "Dialog.h"
#include "TaskDialogForm.h"

#include <QApplication>

bool TQtDialogPresenter::CanShow() const
{
    // The cast gives null without an application object or with a plain QCoreApplication, which
    // cannot show widgets.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

TModalResult TQtDialogPresenter::Present(TDialogRequest& pRequest)
{
    TKovTaskDialogForm form(pRequest, QApplication::activeWindow());
    form.setWindowModality(Qt::ApplicationModal);
    const int result = form.exec();
    // Closed by anything else than a button (the application quitting, say):
    // the preset default.
    if (result == mrNone)
        return pRequest.DefaultButton;
    // Written back only after a button was chosen; otherwise the request keeps its check state.
    pRequest.CheckState = form.CheckState();
    return result;
}

void TQtDialogPresenter::Register()
{
    TDialog::SetPresenter(std::make_shared<TQtDialogPresenter>());
}

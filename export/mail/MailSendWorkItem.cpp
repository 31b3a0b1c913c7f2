/*
 * Runs one mail's Send as a work item and turns the outcome into a success flag and an error text.
 */
#include "MailSendWorkItem.h"

#include "MailException.h"
#include "WorkerThreadPool.h"

TMailSendWorkerItem::TMailSendWorkerItem(TMailPtr pMail, std::shared_ptr<void> pOwner, TNotifyEvent pOnWorkDone)
    : fOwner(std::move(pOwner)), fMail(std::move(pMail))
{
    if (pOnWorkDone)
        SetOnTerminate(std::move(pOnWorkDone));
}

std::shared_ptr<TMailSendWorkerItem> TMailSendWorkerItem::Start(TMailPtr pMail, std::shared_ptr<void> pOwner,
                                                                TNotifyEvent pOnWorkDone)
{
    auto item = std::make_shared<TMailSendWorkerItem>(std::move(pMail), std::move(pOwner), std::move(pOnWorkDone));
    GlobalThreadPool().AddWorkItem(item);
    return item;
}

void TMailSendWorkerItem::DoWork()
{
    // Both results are reset first, so an item run again does not show its previous outcome.
    fSuccess = false;
    fErrorMessage.clear();
    // The callback holds a bare pointer to this item, so it is taken off the mail after the send.
    fMail->SetAbortCheck([this] { return TerminateRequested(); });
    try {
        fMail->Send();
        fSuccess = true;
    } catch (const EMailException& e) {
        fErrorMessage = e.Message();
    }
    fMail->SetAbortCheck({});
}

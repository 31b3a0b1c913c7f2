#pragma once

#include "Mail.h"
#include "WorkItem.h"

#include <QString>

#include <memory>

// Sends one mail on the worker pool (or in the caller's thread). A send that
// fails with EMailException leaves its text in ErrorMessage; other
// exceptions pass on to whoever runs the item. Terminating the item aborts a
// send in progress.
class TMailSendWorkerItem : public TBasicWorkItem {
public:
    // Keeps owner and mail; the creator runs DoWork itself or hands the item
    // to a pool. pOnWorkDone runs on the main thread after a pool's send.
    TMailSendWorkerItem(TMailPtr pMail, std::shared_ptr<void> pOwner, TNotifyEvent pOnWorkDone);

    // Makes an item and puts it on the global worker pool.
    static std::shared_ptr<TMailSendWorkerItem> Start(TMailPtr pMail, std::shared_ptr<void> pOwner,
                                                      TNotifyEvent pOnWorkDone);

    void DoWork() override;

    bool Success() const { return fSuccess; }
    QString ErrorMessage() const { return fErrorMessage; }
    const TMailPtr& Mail() const { return fMail; }

private:
    std::shared_ptr<void> fOwner;
    TMailPtr fMail;
    bool fSuccess = false;
    QString fErrorMessage;
};

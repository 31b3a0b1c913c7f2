#include "FileOperationProgressDialog.h"

#include "WorkerThreadPool.h"

TFileOperationProgressDialog::TFileOperationProgressDialog(TWorkerThreadPool* pool, QWidget* parent,
                                                           bool autoCalcFooter, TCommonAVI animation)
    : TWinProgressDialog(parent, autoCalcFooter, animation)
    , fPool(pool)
{
}

bool TFileOperationProgressDialog::IsCancelled() const
{
    if (!TWinProgressDialog::IsCancelled())
        return false;
    // Work items still queued or running would go on copying after Cancel.
    if (fPool)
        fPool->TerminateWorkItems();
    return true;
}

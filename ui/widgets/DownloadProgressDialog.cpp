/*
 * Shows progress for a download that keeps the main thread busy. The transfer's regular
 * IsCancelled calls drive the event processing that keeps the window alive, and Show and Close
 * bracket the wait cursor.
 */
#include "DownloadProgressDialog.h"

#include "UrlDownload.h"

#include <QApplication>

TDownloadProgressDialog::TDownloadProgressDialog(const TDownloadProgressRequest& pRequest, QObject* pOwner)
    : TProgressDialog(pOwner, pRequest.Caption, pRequest.LeftCaption, pRequest.DoneCaption, pRequest.DelayMs)
{
}

TDownloadProgressDialog::~TDownloadProgressDialog()
{
    // Restores the cursor even if nobody called Close; a repeated Close leaves it alone.
    Close();
}

void TDownloadProgressDialog::Show()
{
    if (!fHourglass) {
        // Override cursors stack, so the flag allows one push per restore.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        fHourglass = true;
    }
    fSinceEvents.start();
    TProgressDialog::Show();
}

void TDownloadProgressDialog::Close()
{
    TProgressDialog::Close();
    if (fHourglass) {
        QApplication::restoreOverrideCursor();
        fHourglass = false;
    }
}

bool TDownloadProgressDialog::IsCancelled() const
{
    // Often enough to paint and answer a click; rarely enough not to slow
    // a fast transfer.
    if (!fSinceEvents.isValid() || fSinceEvents.elapsed() >= 40) {
        QCoreApplication::processEvents();
        // Restarted after the events, so their own running time does not count.
        fSinceEvents.start();
    }
    return TProgressDialog::IsCancelled();
}

void TDownloadProgressDialog::Register()
{
    SetDownloadProgressMaker([](const TDownloadProgressRequest& pRequest) -> IKovProgressControlPtr {
        return std::make_shared<TDownloadProgressDialog>(pRequest);
    });
}

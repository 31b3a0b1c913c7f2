#pragma once

#include "ProgressDialog.h"

#include <QElapsedTimer>

struct TDownloadProgressRequest;

// A download's progress window. The download blocks the main thread, so the
// window lets queued events through whenever the download asks whether it
// was cancelled: it paints, and its Cancel can be pressed. The hourglass
// shows from Show to Close.
class TDownloadProgressDialog : public TProgressDialog {
    Q_OBJECT
public:
    explicit TDownloadProgressDialog(const TDownloadProgressRequest& pRequest, QObject* pOwner = nullptr);
    ~TDownloadProgressDialog() override;

    void Show() override;
    void Close() override;
    bool IsCancelled() const override;

    // Makes downloads that ask for progress show this window. The GUI
    // calls it once at start.
    static void Register();

private:
    bool fHourglass = false;
    mutable QElapsedTimer fSinceEvents;
};

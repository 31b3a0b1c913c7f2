#pragma once

#include "WinProgressDialog.h"

class TWorkerThreadPool;
class QWidget;

// The progress window of a file operation. Tied to the engine's worker pool,
// it ends the pool's work items once the user cancels.
class TFileOperationProgressDialog : public TWinProgressDialog {
    Q_OBJECT
public:
    TFileOperationProgressDialog(TWorkerThreadPool* pool, QWidget* parent, bool autoCalcFooter,
                                 TCommonAVI animation);

    bool IsCancelled() const override;

private:
    TWorkerThreadPool* fPool;
};

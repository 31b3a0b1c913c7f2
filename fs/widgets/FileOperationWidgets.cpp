#include "FileOperationWidgets.h"

#include "DiscBurner.h"
#include "FileOperation.h"
#include "FileOperationProgressDialog.h"
#include "InsertDiscForm.h"

#include <QApplication>
#include <QWidget>

void RegisterFileOperationWidgets()
{
    TKovDiscBurner::SetInsertDiscFormMaker(&TInsertDiscForm::Execute);
    SetFileOperationProgressMaker([](const TFileOperationProgressRequest& request) -> IKovProgressControlPtr {
        // The window handle names the caller's window; the active window
        // stands in when none is named or it is gone.
        QWidget* parent = request.ParentWindow != 0 ? QWidget::find(WId(request.ParentWindow)) : nullptr;
        if (parent == nullptr)
            parent = QApplication::activeWindow();
        return std::make_shared<TFileOperationProgressDialog>(request.Pool, parent, request.AutomaticTimeEstimate,
                                                              request.DeleteAnimation ? aviDeleteFile : aviCopyFiles);
    });
}

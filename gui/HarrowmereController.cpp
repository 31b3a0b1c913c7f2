#include "HarrowmereController.h"

#include "BaseDataHM.h"
#include "MainForm.h"
#include "OptionsDLG.h"

#include <QPointer>

std::function<IOptionsUIPtr(TMainForm*)> THarrowmereController::CreateOptionsUI = [](TMainForm* pOwner) {
    // The window owns the dialog; the last holder of the interface frees it
    // unless the window went first.
    auto* dialog = new TOptionsDLG(pOwner, pOwner);
    const QPointer<TOptionsDLG> guard(dialog);
    return IOptionsUIPtr(dialog, [guard](IOptionsUI*) { delete guard.data(); });
};

THarrowmereController::THarrowmereController(TMainForm* pForm)
    : TDiskSpaceManagementController(pForm), fForm(pForm)
{
    fOptionsDlgPageControlIndex = 11;
    fSearch = pForm;
    // An export shows its progress over the window, active or not.
    fProgressOwner = pForm;
}

IOptionsUIPtr THarrowmereController::GetOptionsUI()
{
    fOptionsUI = CreateOptionsUI(fForm);
    return fOptionsUI;
}

IHierarchicalElement* THarrowmereController::GetCurrentFolder()
{
    if (fExported)
        return fExported;
    return fForm->SelectedTreeNodeData();
}

void THarrowmereController::SetCurrentFolder(IHierarchicalElement* pFolder)
{
    if (auto* data = dynamic_cast<TBaseDataHM*>(pFolder))
        fForm->DirectoryChanged(data);
}

IScanRoots* THarrowmereController::GetScanRoots()
{
    return fForm->ScanRoots();
}

void THarrowmereController::DragLeave()
{
    fForm->DragLeave();
}

IShellDropTargetPtr THarrowmereController::GetShellDropTarget()
{
    return fForm->ShellDropTarget;
}

void THarrowmereController::SetShellDropTarget(const IShellDropTargetPtr& pTarget)
{
    fForm->ShellDropTarget = pTarget;
}

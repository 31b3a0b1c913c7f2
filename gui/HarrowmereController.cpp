#include "HarrowmereController.h"

#include "BaseDataHM.h"
#include "MainForm.h"

std::function<IOptionsUIPtr(TMainForm*)> THarrowmereController::CreateOptionsUI = [](TMainForm*) {
    return std::make_shared<TCancelledOptionsUI>();
};

THarrowmereController::THarrowmereController(TMainForm* pForm)
    : TDiskSpaceManagementController(pForm), fForm(pForm)
{
    fOptionsDlgPageControlIndex = 11;
    fSearch = pForm;
}

IOptionsUIPtr THarrowmereController::GetOptionsUI()
{
    fOptionsUI = CreateOptionsUI(fForm);
    return fOptionsUI;
}

IHierarchicalElement* THarrowmereController::GetCurrentFolder()
{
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

#pragma once

#include "DiskSpaceManagementController.h"

class TMainForm;

// The GUI program's view controller: the current folder, the scan roots, the
// options dialog and the shell drag and drop come from the main window.
class THarrowmereController : public TDiskSpaceManagementController {
public:
    explicit THarrowmereController(TMainForm* pForm);

    // A new options dialog on every call; the last one is kept.
    IOptionsUIPtr GetOptionsUI() override;
    // The tree's selection; during an export, the element it writes, so
    // that the report's charts show what the report holds.
    IHierarchicalElement* GetCurrentFolder() override;
    void SetExportedElement(IHierarchicalElement* pElement) { fExported = pElement; }
    void SetCurrentFolder(IHierarchicalElement* pFolder) override;
    IScanRoots* GetScanRoots() override;
    void DragLeave() override;
    IShellDropTargetPtr GetShellDropTarget() override;
    void SetShellDropTarget(const IShellDropTargetPtr& pTarget) override;

    // What makes the options dialog: the program's Options dialog owned by
    // the window (tests replace it).
    static std::function<IOptionsUIPtr(TMainForm* pOwner)> CreateOptionsUI;

private:
    TMainForm* fForm;
    IHierarchicalElement* fExported = nullptr;
};

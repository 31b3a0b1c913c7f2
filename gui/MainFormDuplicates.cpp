// The main window's side of the Duplicate Files page.
#include "MainForm.h"

#include "DuplicatesList.h"
#include "DuplicatesTab.h"

const TSizeData* TMainForm::CheckedDuplicates() const
{
    if (ActivePage() != DuplicatesSheet || !fDuplicates || !fDuplicates->List)
        return nullptr;
    return &fDuplicates->List->CheckedTotal();
}

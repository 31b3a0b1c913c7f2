// The main window's side of the Duplicate Files page.
#include "MainForm.h"

#include "DuplicatesList.h"

const TSizeData* TMainForm::CheckedDuplicates() const
{
    if (ActivePage() != DuplicatesSheet || !DuplicatesList)
        return nullptr;
    return &DuplicatesList->CheckedTotal();
}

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

qint64 TMainForm::DuplicateFilesShown() const
{
    if (ActivePage() != DuplicatesSheet || !fDuplicates || !fDuplicates->List)
        return -1;
    // A closed group holds its files too: its own count tells them.
    qint64 files = 0;
    for (const auto& row : fDuplicates->List->Model()->Root()->Children)
        if (const TDuplicateFileGroup* group = fDuplicates->List->GroupOf(row.get()))
            files += qMax(group->SizeRecord().Files, 0);
    return files;
}


/*
 * Runs one query for a folder's child folders and hands the records out one by one as new folder
 * objects. The constructor opens the record set, and GetNextFolder builds from the current record
 * and moves on until Empty answers true.
 */
#include "FolderCollectionHM.h"

#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "RecordSetFieldRow.h"

TFolderCollectionHM::TFolderCollectionHM(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder,
                                         TDateTime pMinCreationDate, bool pFollowReparsePoints,
                                         bool pSearchOptionsEmpty)
    : fParent(pFolder)
{
    // Returning here leaves fRecordSet null, which Empty reports as no folders.
    if (!pConnection || !pConnection->Connected() || !pFolder)
        return;
    fUseCurrentData = pMinCreationDate == 0 && pSearchOptionsEmpty;
    const QString sql = TFolderQueryTexts(NodeQueryScope(*pFolder))
                            .GetChildFolderQuery(pMinCreationDate, pFollowReparsePoints, fUseCurrentData);
    fRecordSet = pConnection->Query(sql, {});
    if (!fRecordSet->Eof())
        fCount = fRecordSet->RecordCount();
}

TFolderCollectionHM::~TFolderCollectionHM()
{
    // An exception leaving a destructor would end the program, so a failing Close is swallowed.
    if (fRecordSet) {
        try {
            fRecordSet->Close();
        } catch (...) {
        }
    }
}

bool TFolderCollectionHM::Empty() const
{
    return !fRecordSet || fRecordSet->Eof();
}

std::unique_ptr<TFolderDataHM> TFolderCollectionHM::GetNextFolder()
{
    if (Empty())
        return nullptr;
    // The row reads the current record, so the folder must be built before MoveNext.
    const TRecordSetFieldRow row(fRecordSet.get());
    auto folder = std::make_unique<TFolderDataHM>(row, fUseCurrentData, fParent);
    fRecordSet->MoveNext();
    return folder;
}

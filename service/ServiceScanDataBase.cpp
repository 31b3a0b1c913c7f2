#include "ServiceScanDataBase.h"

#include "FileDataHM.h"
#include "FolderDataHM.h"

TServiceScanDataBase::~TServiceScanDataBase()
{
    // The queue writes through this writer: it goes first.
    fWriteBehind.reset();
}

void TServiceScanDataBase::SetRootStatus(int pRootID, const QString& pStatus, int pFileCount)
{
    TServiceDataBase::SetRootStatus(pRootID, pStatus, pFileCount);
}

void TServiceScanDataBase::UpdateCurrentRootFolderInformation(TFolderDataHM* pRootFolder,
                                                              const QString& pStatus, int pRootID,
                                                              const QString&)
{
    if (!pRootFolder) {
        TServiceDataBase::SetRootStatus(pRootID, pStatus, -1);
        return;
    }
    TServiceDataBase::UpdateCurrentRootFolderInformation(FolderRow(*pRootFolder), pStatus, pRootID);
}

void TServiceScanDataBase::SetRootError(TCustomRootData* pRoot, const QString& pMessage, int pErrorCode,
                                        bool pUpdateLastScanTime, bool pUpdateNextScanTime)
{
    TServiceDataBase::SetRootError(RootLinkFor(pRoot), pMessage, pErrorCode, pUpdateLastScanTime,
                                   pUpdateNextScanTime);
}

TScanWriteBehind& TServiceScanDataBase::WriteBehind()
{
    if (!fWriteBehind)
        fWriteBehind = std::make_unique<TScanWriteBehind>(*this);
    return *fWriteBehind;
}

TFolderRow TServiceScanDataBase::FolderRow(TFolderDataHM& pFolder)
{
    TFolderRow row;
    row.ID = pFolder.GetElementID();
    const TBaseDataHM* parent = pFolder.GetParentFolder();
    row.ParentID = parent ? parent->GetElementID() : -1;
    row.NSLeft = pFolder.GetNSLeft();
    row.NSRight = pFolder.GetNSRight();
    row.FRN = pFolder.GetFRN();
    row.Name = pFolder.GetName();
    row.Owner = pFolder.GetOwner();
    row.Attributes = pFolder.GetAttributes();
    row.FullPath = pFolder.GetFullPath();
    row.CreationTime = pFolder.GetCreationDate().ToDateTime();
    row.LastAccessTime = pFolder.GetLastAccessDate().ToDateTime();
    row.LastWriteTime = pFolder.GetLastChangeDate().ToDateTime();
    row.RealSize = pFolder.GetRealSize();
    row.AllocatedSize = pFolder.GetAllocatedSize();
    row.FileCount = pFolder.GetFileCount();
    return row;
}

TFileRow TServiceScanDataBase::FileRow(const TFileDataHM& pFile)
{
    TFileRow row;
    row.ID = pFile.GetElementID();
    row.ParentID = pFile.GetParentID();
    row.ParentNSLeft = pFile.GetParentNSLeft();
    row.Name = pFile.GetName();
    row.RealSize = pFile.GetRealSize();
    row.AllocatedSize = pFile.GetAllocatedSize();
    row.Attributes = pFile.GetAttributes();
    row.HardLinks = pFile.GetHardLinks();
    row.FileType = pFile.GetFileTypeText();
    row.Owner = pFile.GetOwner();
    row.LastAccessTime = pFile.GetLastAccessDate().ToDateTime();
    row.LastWriteTime = pFile.GetLastChangeDate().ToDateTime();
    row.CreationTime = pFile.GetCreationDate().ToDateTime();
    for (int flag = 0; flag < 5; ++flag)
        if (pFile.HasScanFlag(static_cast<TScanFlag>(flag)))
            row.ScanFlags.Include(static_cast<TScanFlag>(flag));
    return row;
}

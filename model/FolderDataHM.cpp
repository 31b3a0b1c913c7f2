#include "FolderDataHM.h"

#include "CustomRootData.h"
#include "DirectoryHelpers.h"
#include "FileHelpers.h"
#include "Path.h"
#include "RecordPaths.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

TFolderDataHM* AsFolder(TBaseDataHM* pNode)
{
    return pNode && pNode->IsFolder() ? static_cast<TFolderDataHM*>(pNode) : nullptr;
}

// The root's path without its URL prefix.
QString PlainRootPath(const TCustomRootData* pRoot)
{
    const QString prefix = pRoot->GetUrlPrefix();
    const QString path = pRoot->FullPath();
    if (!prefix.isEmpty() && path.startsWith(prefix, Qt::CaseInsensitive))
        return path.mid(prefix.size());
    return path;
}

} // namespace

TFolderDataHM::TFolderDataHM()
{
    ResetFields();
}

TFolderDataHM::TFolderDataHM(const TFolderDataHM* pFolder) : TFolderDataHM()
{
    Assign(pFolder);
}

TFolderDataHM::TFolderDataHM(const IFieldRow& pRow, bool pUseCurrentData, TFolderDataHM* pParent)
    : TFolderDataHM()
{
    SetParentFolder(pParent);
    Assign(pRow, pUseCurrentData);
}

TFolderDataHM::~TFolderDataHM() = default;

void TFolderDataHM::ResetFields()
{
    fRootData = nullptr;
    fSizeRecord.Reset(-1);
    fNSRight = 0;
    fErrorCode = 0;
    fFolderStates = TFolderStates();
}

std::unique_ptr<TFolderDataHM> TFolderDataHM::Clone() const
{
    return std::make_unique<TFolderDataHM>(this);
}

std::unique_ptr<TFolderDataHM> TFolderDataHM::CreateRootFolder(const IFieldRow* pRow, TCustomRootData* pRoot,
                                                               bool pUseCachedData)
{
    auto folder = std::make_unique<TFolderDataHM>();
    folder->SetRoot(pRoot);
    folder->AddFolderState(fsIsRoot);
    if (!pRow || !pRow->HasRecord()) {
        folder->ResetRootFolder();
    } else {
        folder->Assign(*pRow, pUseCachedData);
        if (pRoot)
            folder->fErrorCode = pRoot->ErrorCode();
    }
    folder->fExistence = TreeNodeHost().GreyOutDeletedFiles() && !folder->StillExisting() ? 2 : 1;
    if (pRoot && pRoot->IsVirtualRoot()) {
        // A merged root has no rows of its own: no range condition applies.
        folder->fNSLeft = -2;
        folder->fNSRight = -2;
    }
    return folder;
}

void TFolderDataHM::Assign(const TFolderDataHM* pFolder)
{
    TElementDataHM::Assign(pFolder);
    if (!pFolder)
        return;
    fNSRight = pFolder->fNSRight;
    fErrorCode = pFolder->fErrorCode;
    fRootData = pFolder->fRootData;
    fFolderStates = pFolder->fFolderStates;
}

void TFolderDataHM::Assign(const IFieldRow& pRow, bool pAssignSizeData)
{
    if (!pRow.HasRecord())
        return;
    auto has = [&pRow](int index) { return !pRow.Field(index).isNull(); };
    auto time = [&pRow](int index) { return TKovFileTime::FromDateTime(pRow.Field(index).toDouble()); };
    if (has(0))
        fElementID = pRow.Field(0).toInt();
    if (has(1))
        fNSLeft = pRow.Field(1).toInt();
    if (has(2))
        fNSRight = pRow.Field(2).toInt();
    if (IsRoot() && GetRoot())
        SetName(GetRoot()->GetLocalPath());
    else if (has(3))
        SetName(pRow.Field(3).toString());
    if (has(4))
        fCreationTime = time(4);
#ifdef HARROWMERE_SERVICE
    if (pAssignSizeData && has(5))
        fSizeRecord.Files = pRow.Field(5).toInt();
    if (has(6))
        SetOwner(pRow.Field(6).toString());
#else
    if (has(5))
        fLastAccessTime = time(5);
    if (has(6))
        fLastChangeTime = time(6);
    int r = 7;
    if (pAssignSizeData) {
        AssignSizes(pRow, 7);
        r = 13;
    }
    // Rows of the shorter select lists end before the owner; a field past the
    // end of the row reads as null.
    if (has(r))
        SetOwner(pRow.Field(r).toString());
    if (has(r + 1))
        AssignAttributes(static_cast<TAttributes>(pRow.Field(r + 1).toLongLong()));
    if (has(r + 2))
        fErrorCode = pRow.Field(r + 2).toInt();
    if (has(r + 3))
        fAnnotation = pRow.Field(r + 3).toString();
    if (has(r + 4) && (pRow.Field(r + 4).toInt() & 2) != 0)
        fFolderStates.Include(fsScanComplete);
#endif
    fFolderStates.Exclude(fsCDSizeIsSet);
    fFolderStates.Exclude(fsWastedSpaceIsSet);
}

void TFolderDataHM::AssignSizes(const IFieldRow& pRow, int pStartIndex)
{
    fSizeRecord.Assign(&pRow, pStartIndex);
}

void TFolderDataHM::ResetRootFolder()
{
    if (GetRoot())
        SetName(GetRoot()->GetLocalPath());
    fElementID = -1;
    fNSLeft = -1;
    fNSRight = -1;
    fErrorCode = GetRoot() ? GetRoot()->ErrorCode() : 0;
    fSizeRecord.Reset(0);
    fSizeRecord.Folders = -1;
}

void TFolderDataHM::Reset()
{
    fSizeRecord.Reset(-1);
#ifndef HARROWMERE_SERVICE
    ResetIncrease();
    if (fSizeIncreaseLastWeek)
        fSizeIncreaseLastWeek->Reset();
    if (fSizeIncreaseLastMonth)
        fSizeIncreaseLastMonth->Reset();
    ClearExtensionSizeArray();
    ClearUserSizeArray();
#endif
    for (TFolderState state : {fsExpanded, fsExpanding, fsScanInProcess, fsFillDetailsAfterExpanding,
                               fsCDSizeIsSet, fsWastedSpaceIsSet})
        fFolderStates.Exclude(state);
}

// ---- States ----------------------------------------------------------------------

void TFolderDataHM::AddFolderState(int pState)
{
    if (pState < 0 || pState > 15)
        return;
    fFolderStates.Include(static_cast<TFolderState>(pState));
}

void TFolderDataHM::SubFolderState(int pState)
{
    if (pState < 0 || pState > 15)
        return;
    fFolderStates.Exclude(static_cast<TFolderState>(pState));
}

void TFolderDataHM::SetScanInProcess(bool pValue)
{
    if (pValue)
        AddFolderState(fsScanInProcess);
    else
        SubFolderState(fsScanInProcess);
}

// ---- Nested sets -------------------------------------------------------------------

void TFolderDataHM::InitNestSets(qint32 pValue)
{
    fNSLeft = pValue;
    fNSRight = pValue;
}

void TFolderDataHM::MoveNestedSets(qint32 pIncrement)
{
    fNSLeft += pIncrement;
    fNSRight += pIncrement;
}

// ---- Node behaviour ----------------------------------------------------------------

bool TFolderDataHM::IsRoot() const
{
    return fFolderStates.Contains(fsIsRoot);
}

THierachicalObjectType TFolderDataHM::GetHierarchicalObjectType() const
{
    return htFolder;
}

QString TFolderDataHM::GetName() const
{
    // A root folder read from a row carries the root's local path; one
    // without a name stands for the root's path.
    if (IsRoot() && fName.isEmpty() && GetRoot())
        return PlainRootPath(GetRoot());
    return fName;
}

QString TFolderDataHM::GetParentPath() const
{
    if (IsRoot())
        return GetName();
#ifdef HARROWMERE_SERVICE
    if (fParentPathCache.isEmpty() && fParentFolder)
        fParentPathCache = IncludeRecordDelimiter(GetRoot(), fParentFolder->GetFullPath());
    return fParentPathCache;
#else
    return TElementDataHM::GetParentPath();
#endif
}

QString TFolderDataHM::GetParentShortPath() const
{
    if (IsRoot())
        return GetName();
    return TElementDataHM::GetParentShortPath();
}

QString TFolderDataHM::GetFullPath() const
{
    if (IsRoot())
        return GetName();
#ifdef HARROWMERE_SERVICE
    return IncludeRecordDelimiter(GetRoot(), GetParentPath()) + GetName();
#else
    return IncludePathDelimiter(GetParentPath()) + GetName();
#endif
}

QString TFolderDataHM::GetShortPath() const
{
    if (IsRoot())
        return GetParentShortPath();
#ifdef HARROWMERE_SERVICE
    return IncludeRecordDelimiter(GetRoot(), GetParentShortPath()) + GetShortName();
#else
    return IncludePathDelimiter(GetParentShortPath()) + GetShortName();
#endif
}

bool TFolderDataHM::HasSubfolders()
{
    return GetFolderCount() > 0;
}

bool TFolderDataHM::StillExisting() const
{
    const TCustomRootData* root = GetRoot();
    if (root && (root->IsSSHScan() || root->IsExchangeScan())) {
        fExistsResult = false;
        return false;
    }
    fExistsResult = IODirectoryExists(GetFullPath());
    return fExistsResult;
}

bool TFolderDataHM::Exists() const
{
    if (fExistence != 0)
        return fExistence == 1;
    const TCustomRootData* root = GetRoot();
    bool exists = false;
    if (!(root && (root->IsSSHScan() || root->IsExchangeScan()))) {
        const TFolderDataHM* parent = AsFolder(fParentFolder);
        if (parent && (parent->Exists() || parent->IsVirtualRootFolder()))
            exists = StillExisting();
    }
    fExistence = exists ? 1 : 2;
    return exists;
}

void TFolderDataHM::ResetSizes()
{
    TElementDataHM::ResetSizes();
    fSizeRecord.Folders = -1;
}

bool TFolderDataHM::IsVirtualRootFolder() const
{
    return IsRoot() && GetRoot() && GetRoot()->IsVirtualRoot();
}

bool TFolderDataHM::OnUpdateScan() const
{
    return GetRoot() && GetRoot()->InScanProgress();
}

#ifndef HARROWMERE_SERVICE

QString TFolderDataHM::GetFileType() const
{
    return QCoreApplication::translate("TFolderDataHM", "Folder");
}

#else

// ---- Scan records ------------------------------------------------------------------

TFolderDataHM::TFolderDataHM(IHierarchicalEnumerator& pEnumerator, TFolderDataHM* pParent, bool pQueryOwner)
    : TFolderDataHM()
{
    InitForScan(pEnumerator);
    SetParentFolder(pParent);
    if (pParent)
        InitNestSets(pParent->fNSRight + 1);
    if (pQueryOwner)
        AssignOwner(pEnumerator.GetOwner());
    if (pParent)
        PrepareForScan(pParent->GetAttributes());
    CreateLockIfMultiThreaded();
    fFilesAreReparsePointFiles = IsReparsePoint() || (pParent && pParent->fFilesAreReparsePointFiles);
}

TFolderDataHM::TFolderDataHM(IHierarchicalEnumerator& pEnumerator, const QString& pParentPath)
    : TFolderDataHM()
{
    InitForScan(pEnumerator);
    fParentPathCache = IncludeRecordDelimiter(nullptr, pParentPath);
    fFilesAreReparsePointFiles = IsReparsePoint();
}

void TFolderDataHM::InitForScan(IHierarchicalEnumerator& pEnumerator)
{
    fFolderStates = TFolderStates{fsScanInProcess};
    SetName(pEnumerator.GetObjectName());
    fSizeRecord.Reset(0);
    SetAttributes(pEnumerator.GetAttributes());
    SetFileDates(pEnumerator);
}

TFolderDataHM* TFolderDataHM::CreateRootFolder(TCustomRootData* pRoot, IHierarchicalEnumerator* pEnumerator)
{
    auto folder = std::make_unique<TFolderDataHM>();
    folder->SetRoot(pRoot);
    folder->AddFolderState(fsIsRoot);
    folder->fExistence = 1;
    if (pRoot) {
        QString name = pRoot->FullPath();
        if (pRoot->GetUserName().isEmpty()) {
            name = TPath::ToLocal(name);
            // A bare drive names the drive's top folder only with its delimiter.
            if (name.size() == 2 && name[1] == u':')
                name += u'\\';
        }
        folder->SetName(name);
        if (pRoot->IsWindowsScan())
            folder->SetOwner(IOGetFileOwner(pRoot->FullPath()));
        else if (pEnumerator)
            folder->SetOwner(pEnumerator->GetOwner());
    } else if (pEnumerator) {
        folder->SetOwner(pEnumerator->GetOwner());
    }
    folder->CreateLockIfMultiThreaded();
    TFolderDataHM* result = folder.get();
    if (pRoot)
        pRoot->SetRootFolder(std::move(folder));
    else
        folder.release(); // the caller owns a root folder without root
    return result;
}

void TFolderDataHM::AssignRoot(const IFieldRow& pRow, TCustomRootData* pRoot, bool pFolderIsNew)
{
    if (pRoot)
        SetRoot(pRoot);
    if (!pRow.HasRecord())
        return;
    if (!pRow.Field(0).isNull())
        fElementID = pRow.Field(0).toInt();
    fIsNew = pFolderIsNew;
    if (pFolderIsNew)
        return;
    if (!pRow.Field(1).isNull())
        fNSLeft = pRow.Field(1).toInt();
    if (!pRow.Field(2).isNull())
        fNSRight = pRow.Field(2).toInt();
    if (!pRow.Field(3).isNull())
        fSizeRecord.Files = pRow.Field(3).toInt();
}

void TFolderDataHM::PrepareForScan(TAttributes pParentAttributes)
{
    if (pParentAttributes & attrSystem)
        SetAttributes(fAttributes | attrSystem);
}

void TFolderDataHM::CreateLockIfMultiThreaded()
{
    if (GetRoot() && GetRoot()->ScanMultiThreaded() && !fLock)
        fLock = std::make_unique<std::recursive_mutex>();
}

std::unique_lock<std::recursive_mutex> TFolderDataHM::LockFolder() const
{
    if (!fLock)
        return std::unique_lock<std::recursive_mutex>();
    return std::unique_lock<std::recursive_mutex>(*fLock);
}

void TFolderDataHM::IncSubFoldersInScan(int pCount)
{
    for (TFolderDataHM* folder = this; folder; folder = AsFolder(folder->fParentFolder)) {
        const auto lock = folder->LockFolder();
        folder->fSubFoldersInScan += pCount;
    }
}

void TFolderDataHM::DecSubFoldersInScan()
{
    for (TFolderDataHM* folder = this; folder; folder = AsFolder(folder->fParentFolder)) {
        const auto lock = folder->LockFolder();
        if (folder->fSubFoldersInScan != 0)
            --folder->fSubFoldersInScan;
    }
}

int TFolderDataHM::GetSubFoldersInScan() const
{
    const auto lock = LockFolder();
    return fSubFoldersInScan;
}

void TFolderDataHM::Add(const TElementDataHM& pElement, bool pNotifyParent)
{
    const TKovFileTime access = pElement.GetLastAccessDate();
    const TKovFileTime change = pElement.GetLastChangeDate();
    for (TFolderDataHM* folder = this; folder;
         folder = pNotifyParent ? AsFolder(folder->fParentFolder) : nullptr) {
        const auto lock = folder->LockFolder();
        if (folder->GetFileCount() > 0) {
            if (access.Date() > folder->fLastAccessTime.Date())
                folder->fLastAccessTime = access;
            if (change.Date() > folder->fLastChangeTime.Date())
                folder->fLastChangeTime = change;
            if (folder->fLastAccessTime.Date() < folder->fLastChangeTime.Date())
                folder->fLastAccessTime = folder->fLastChangeTime;
        } else {
            folder->fLastAccessTime = access;
            folder->fLastChangeTime = change;
        }
        folder->AddSize(pElement);
    }
}

void TFolderDataHM::AddToFolderList(std::unique_ptr<TFolderList>& pList, IHierarchicalEnumerator& pEnumerator)
{
    if (!pList)
        pList = std::make_unique<TFolderList>();
    fIsNew = true;
    pList->push_back(this);
    fChildEnumerator = pEnumerator.GetChildHierachicalEnumerator();
    if (fOwnerName.isEmpty())
        AssignOwner(pEnumerator.GetOwner());
}

void TFolderDataHM::FreeParentsIfNotRootFolder()
{
    std::vector<TFolderDataHM*> done;
    for (TFolderDataHM* folder = AsFolder(fParentFolder); folder; folder = AsFolder(folder->fParentFolder)) {
        if (folder->IsRoot() || folder->HasFolderState(fsScanInProcess) || folder->GetSubFoldersInScan() != 0)
            break;
        done.push_back(folder);
    }
    if (done.empty())
        return;
    // Nothing below may point at a freed folder: this one keeps its path.
    GetParentPath();
    fParentFolder = nullptr;
    for (auto it = done.rbegin(); it != done.rend(); ++it)
        delete *it;
}

void TFolderDataHM::QueryOwner()
{
    AssignOwner(GetRoot() ? GetRoot()->GetOwnerByPath(GetFullPath()) : QString());
}

void TFolderDataHM::AssignOwner(const QString& pOwner)
{
    if (pOwner.isEmpty())
        SetOwner("<" + QCoreApplication::translate("TFolderDataHM", "Access Denied") + ">");
    else
        SetOwner(pOwner);
}

void TFolderDataHM::MarkForOwnerReRead()
{
    for (TFolderDataHM* folder = this; folder; folder = AsFolder(folder->fParentFolder))
        folder->fReReadOwner = true;
}

QString TFolderDataHM::GetFullLocalPath() const
{
    return IncludeRecordDelimiter(GetRoot(), TPath::ToLocal(GetFullPath()));
}

qint64 TFolderDataHM::GetFRN()
{
    if (fFRN == -1)
        fFRN = static_cast<qint64>(IOGetFileReferenceNumber(GetFullPath()));
    return fFRN;
}

#endif

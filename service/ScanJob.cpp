#include "ScanJob.h"

#include "CustomRootData.h"
#include "DBExceptions.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "ExchangeWebServicesEnumeratorError.h"
#include "FileDataHM.h"
#include "FileSystemEnumerator.h"
#include "FolderDataHM.h"
#include "HierarchicalEnumeratorFactory.h"
#include "PatternMatching.h"
#include "ScanController.h"
#include "ServiceScanDataBase.h"
#include "SysErrors.h"
#include "UnixCommunicatorError.h"
#include "WorkerThreadPool.h"

#include <QHash>
#include <QThread>

#include <cmath>

namespace {

// Two stored times count as equal within this many days (about two seconds:
// the resolution of the coarsest file systems).
constexpr double TimeTolerance = 2.2768670309653916e-05;

bool SameTime(TDateTime a, TDateTime b)
{
    return std::fabs(a - b) < TimeTolerance;
}

TFolderDataHM* ParentOf(TFolderDataHM* pFolder)
{
    TBaseDataHM* parent = pFolder->GetParentFolder();
    return parent && parent->IsFolder() ? static_cast<TFolderDataHM*>(parent) : nullptr;
}

template <typename Row> struct TStored {
    Row Value;
    bool Detected = false;
};

} // namespace

// What one folder's walk keeps while it runs.
struct TScanJob::TWalk {
    TFolderDataHM* Folder = nullptr;
    IHierarchicalEnumeratorPtr Enumerator;
    TFileList Inserts;
    TFileList Updates;
    std::unique_ptr<TFolderList> NewFolders;
    // The folder's key while its row may still be queued (initial scans).
    TPendingFolderKey Key;
    QHash<QString, TStored<TFileRow>> Files;
    QHash<QString, TStored<TFolderRow>> SubFolders;
    // Stored rows that share their name with another live row of the folder
    // (older versions stored undecodable bytes as one replacement
    // character): no file can be theirs, so they go as not found.
    QList<int> DuplicateFiles, DuplicateFolders;
    // The listing ended with an error: what was not met may still exist.
    bool ListingFailed = false;
    // The enumerator as a local file system's, asked once (null for others).
    TFileSystemEnumerator* FileSystem = nullptr;
    bool FileSystemKnown = false;
};

TScanJob::TScanJob(TCustomRootData* pRoot, TFolderDataHM* pRootFolder, TServiceScanDataBase* pDBAccess,
                   bool pScanIsInitialScan)
    : fDBAccess(pDBAccess), fScanIsInitialScan(pScanIsInitialScan), fRoot(pRoot), fFolderToScan(pRootFolder),
      fRootFolder(pRootFolder)
{
    if (!pRoot || !pRootFolder)
        return;
    if (pScanIsInitialScan)
        pRootFolder->ResetSizes();
    fFolderEnumerator = THierarchicalEnumeratorFactory::CreateFor(pRoot->GetPathForEnumeratorFactory(),
                                                                  pRoot->GetEnumeratorOptions());
}

TScanJob::TScanJob(TCustomRootData* pRoot, bool pScanIsInitialScan, TServiceScanDataBase* pDBAccess,
                   IHierarchicalEnumeratorPtr pEnumerator, TFolderDataHM* pFolder, TFolderDataHM* pRootFolder)
    : fDBAccess(pDBAccess), fScanIsInitialScan(pScanIsInitialScan), fRoot(pRoot), fFolderToScan(pFolder),
      fFolderEnumerator(std::move(pEnumerator)), fRootFolder(pRootFolder)
{
}

TScanJob::~TScanJob()
{
    fFolderEnumerator.reset();
}

void TScanJob::RegisterScanJobFactory()
{
    TCustomRootData::SetScanJobFactory(
        // The root's scan database is the writer the service gave it.
        [](TCustomRootData* pRoot, TFolderDataHM* pRootFolder, IScanDataBase*, bool pInitialScan) {
            TServiceScanDataBase* writer = pRoot ? TServiceScanDataBase::Of(*pRoot) : nullptr;
            return std::make_shared<TScanJob>(pRoot, pRootFolder, writer, pInitialScan);
        });
}

void TScanJob::DoWork()
{
    if (!fRoot || !fFolderToScan)
        return;
    if (fFolderToScan == fRootFolder) {
        if (!fFolderEnumerator)
            return;
        // The root folder's sizes are written only when its own walk is over.
        fRootFolder->SetScanInProcess(true);
    }
    if (fScanIsInitialScan)
        ScanFolderInitial(fFolderToScan, fFolderEnumerator,
                          std::make_shared<int>(fFolderToScan->GetElementID()));
    else if (fFolderToScan->IsNew())
        ScanNewFolder(fFolderToScan, fFolderEnumerator);
    else
        ScanKnownFolder(fFolderToScan, fFolderEnumerator);
}

void TScanJob::SetPause(bool pValue)
{
    if (fDBAccess && fRoot) {
        try {
            fDBAccess->SetRootStatus(fRoot->RootID(), pValue ? TCustomRootData::ScanPausedText() : QString(),
                                     -1);
        } catch (const std::exception&) {
            // The pause itself must not fail for a status line.
        }
    }
    TBasicWorkItem::SetPause(pValue);
}

bool TScanJob::MayHandOffSubFolder() const
{
    TWorkerThreadPool* pool = fRoot ? fRoot->ScanPool() : nullptr;
    return pool && pool->MaxRunningThreads() > 1 && TWorkerThreadPool::GetCPUUsage() < HandOffCPULimit;
}

void TScanJob::LogScanError(const QString& pText, int pEventType, bool pWithCallStack)
{
    TServiceDataBase::LogEvent(pText, pEventType, pWithCallStack);
}

TDateTime TScanJob::LastScanTime() const
{
    return fDBAccess ? fDBAccess->LastScanTime() : 0;
}

bool TScanJob::Excluded(IHierarchicalEnumerator& pEnumerator) const
{
    TPathPatterns* patterns = fRoot->GetExcludePatterns();
    return patterns && !patterns->MatchesNothing() && patterns->Matches(pEnumerator);
}

void TScanJob::DatabaseFailed(const std::exception& pError)
{
    if (fRoot && !fRoot->ErrorWritten()) {
        const auto* db = dynamic_cast<const EOleException*>(&pError);
        fRoot->ReportError(ExceptionMessage(pError), db ? static_cast<int>(db->ErrorCode()) : -1, false);
    }
    // Nothing queued after a failed write is written: the whole walk ends,
    // on every thread, and the scan's end reports it.
    if (fRoot && !fRoot->Aborted())
        fRoot->AbortScan(dynamic_cast<const EConnectionFailedException*>(&pError) ||
                                 dynamic_cast<const EDBConnectionLost*>(&pError)
                             ? TScanController::DatabaseFailedText()
                             : ExceptionMessage(pError),
                         false);
    Terminate();
}

void TScanJob::HostFailed(const EOSError& pError)
{
    if (fRoot && !fRoot->ErrorWritten() && !fRoot->Aborted())
        fRoot->ReportError(
            pError.Message(),
            static_cast<int>(pError.ErrorCode() != 0 ? pError.ErrorCode() : WinError::BROKEN_PIPE), false);
    // The folders not listed yet keep their rows: with the root's error
    // written, the scan's end takes nothing unseen for deleted.
    if (fRoot)
        fRoot->TerminateScanItems();
    Terminate();
}

// ---- listing ------------------------------------------------------------------------------

void TScanJob::EnumerationFailed(TWalk& pWalk, quint32 pCode, const QString& pMessage)
{
    pWalk.ListingFailed = true;
    const QString message = pCode != 0 ? SysErrorMessage(pCode) : pMessage;
    QString head = fRoot->ScanErrorPrefix();
    head.replace(QLatin1String("%s"), pWalk.Folder->GetFullPath());
    const bool isRoot = pWalk.Folder == fRootFolder;
    LogScanError(head + "\r\n" + message, isRoot ? 1 : 2, pCode != WinError::ACCESS_DENIED);
    if (fDBAccess && (pWalk.Key || pWalk.Folder->GetElementID() > 0)) {
        TPendingFolderKey key = pWalk.Key ? pWalk.Key : std::make_shared<int>(pWalk.Folder->GetElementID());
        TServiceDataBase* db = fDBAccess;
        fDBAccess->WriteBehind().Run(
            [db, key, pCode] { db->SetFolderErrorCode(*key, static_cast<int>(pCode)); });
    }
}

bool TScanJob::NextEntry(TWalk& pWalk)
{
    if (!pWalk.Enumerator || TerminateRequested())
        return false;
    try {
        if (pWalk.Enumerator->Next()) {
            // A folder that may be listed but not entered names its entries
            // and tells nothing of them: its sizes are unknown, not zero. It
            // fails as one that cannot be opened, and its stored rows stay.
            if (!pWalk.FileSystemKnown) {
                pWalk.FileSystem = dynamic_cast<TFileSystemEnumerator*>(pWalk.Enumerator.get());
                pWalk.FileSystemKnown = true;
            }
            if (!pWalk.FileSystem || pWalk.FileSystem->GetEntryErrorCode() != WinError::ACCESS_DENIED)
                return true;
            EnumerationFailed(pWalk, WinError::ACCESS_DENIED, QString());
            pWalk.FileSystem->Reset();
            return false;
        }
    } catch (const EExchangeWebServicesEnumeratorError& e) {
        // As for Unix hosts: a refused folder fails alone, anything else
        // means the server is out of reach for the rest of the scan.
        EnumerationFailed(pWalk, e.ErrorCode(), e.Message());
        if (e.ErrorCode() != WinError::ACCESS_DENIED)
            HostFailed(e);
        return false;
    } catch (const EKOVCommunicatorError& e) {
        EnumerationFailed(pWalk, e.ErrorCode(), e.Message());
        // Refused listings (a folder without rights) fail their folder only;
        // anything else means the connection to the host is gone (broken
        // off, silent, or not to be made again): the scan has failed, the
        // root records it, and no further folder is tried.
        if (e.ErrorCode() != WinError::ACCESS_DENIED)
            HostFailed(e);
        return false;
    } catch (const EOSError& e) {
        EnumerationFailed(pWalk, e.ErrorCode(), e.Message());
        return false;
    }
    // A listing that broke off part-way ends like a complete one; the
    // enumerator keeps the reason.
    if (auto* fs = dynamic_cast<TFileSystemEnumerator*>(pWalk.Enumerator.get())) {
        const quint32 code = fs->GetLastErrorCode();
        if (code != 0 && code != WinError::FILE_NOT_FOUND && code != WinError::PATH_NOT_FOUND)
            EnumerationFailed(pWalk, code, QString());
    }
    return false;
}

// ---- buffers ------------------------------------------------------------------------------

void TScanJob::AppendInsert(TWalk& pWalk, std::unique_ptr<TFileDataHM> pFile)
{
    if (static_cast<int>(pWalk.Inserts.size()) > InsertBatchLimit)
        FlushInserts(pWalk);
    pWalk.Inserts.push_back(std::move(pFile));
}

void TScanJob::AppendUpdate(TWalk& pWalk, std::unique_ptr<TFileDataHM> pFile)
{
    if (static_cast<int>(pWalk.Updates.size()) > UpdateBatchLimit)
        FlushUpdates(pWalk);
    pWalk.Updates.push_back(std::move(pFile));
}

void TScanJob::FlushInserts(TWalk& pWalk)
{
    if (pWalk.Inserts.empty())
        return;
    TFileRows rows;
    rows.reserve(static_cast<qsizetype>(pWalk.Inserts.size()));
    for (const auto& file : pWalk.Inserts)
        rows << TServiceScanDataBase::FileRow(*file);
    pWalk.Inserts.clear();
    if (fDBAccess)
        fDBAccess->WriteBehind().InsertFiles(std::move(rows), pWalk.Key);
}

void TScanJob::FlushUpdates(TWalk& pWalk)
{
    if (pWalk.Updates.empty())
        return;
    TFileRows rows;
    rows.reserve(static_cast<qsizetype>(pWalk.Updates.size()));
    for (const auto& file : pWalk.Updates)
        rows << TServiceScanDataBase::FileRow(*file);
    pWalk.Updates.clear();
    if (fDBAccess)
        fDBAccess->WriteBehind().UpdateFiles(std::move(rows));
}

// ---- initial scan -------------------------------------------------------------------------

void TScanJob::ScanFolderInitial(TFolderDataHM* pFolder, const IHierarchicalEnumeratorPtr& pEnumerator,
                                 const TPendingFolderKey& pKey)
{
    if (Stop())
        return;
    TWalk walk;
    walk.Folder = pFolder;
    walk.Enumerator = pEnumerator;
    walk.Key = pKey;
    try {
        // A folder that is not entered (a link to a folder) has no listing:
        // its row still gets its sizes, zero, below.
        while (pEnumerator && NextEntry(walk)) {
            IHierarchicalEnumerator& e = *pEnumerator;
            if (Excluded(e))
                continue;
            if (e.IsFolder()) {
                auto child = std::make_unique<TFolderDataHM>(e, pFolder, QueryOwners());
                if (Stop())
                    break;
                fRoot->UpdateScanStatus(child->GetFullPath(), true);
                if (Stop())
                    break;
                // The walk does not wait for the folder's key: its row and
                // everything below it are queued, and the keys are filled in
                // as the rows are written.
                auto key = std::make_shared<int>(0);
                if (fDBAccess)
                    fDBAccess->WriteBehind().InsertFolder(TServiceScanDataBase::FolderRow(*child), pKey, key);
                ScanFolderInitial(child.get(), e.GetChildHierachicalEnumerator(), key);
                pFolder->SetNSRight(child->GetNSRight());
            } else {
                auto file = std::make_unique<TFileDataHM>(e, pFolder, QueryOwners());
                pFolder->Add(*file, true);
                if (Stop())
                    break;
                AppendInsert(walk, std::move(file));
            }
        }
        FlushInserts(walk);
    } catch (const EOleException& e) {
        DatabaseFailed(e);
        return;
    }
    if (Stop())
        return;
    if (fDBAccess) {
        try {
            fDBAccess->WriteBehind().UpdateFolderSizes(TServiceScanDataBase::FolderRow(*pFolder), true, pKey);
        } catch (const EOleException&) {
            // An earlier write failed; the scan's end reports it.
        }
    }
}

// ---- update scan --------------------------------------------------------------------------

void TScanJob::ScanKnownFolder(TFolderDataHM* pFolder, const IHierarchicalEnumeratorPtr& pEnumerator)
{
    TWalk walk;
    walk.Folder = pFolder;
    walk.Enumerator = pEnumerator;
    const bool caseSensitive = fRoot->GetNameComparer() == Qt::CaseSensitive;
    auto key = [caseSensitive](const QString& name) { return caseSensitive ? name : name.toCaseFolded(); };
    const bool cleanCollect = fRoot->GetCleanCollect();
    const bool trackLinks = fRoot->GetTrackHardLinksAndADS();
    const bool md5 = fRoot->GetCalcMD5CheckSums();

    bool ok = !Stop();
    if (ok && fDBAccess) {
        try {
            TFileRows files;
            TFolderRows folders;
            fDBAccess->StoredRowsOfFolder(pFolder->GetElementID(), files, folders);
            for (TFileRow& f : files) {
                const QString name = key(f.Name);
                if (walk.Files.contains(name))
                    walk.DuplicateFiles << f.ID;
                else
                    walk.Files.insert(name, {std::move(f), false});
            }
            for (TFolderRow& f : folders) {
                const QString name = key(f.Name);
                if (walk.SubFolders.contains(name))
                    walk.DuplicateFolders << f.ID;
                else
                    walk.SubFolders.insert(name, {std::move(f), false});
            }
            ok = !Stop();
        } catch (const EOleException& e) {
            DatabaseFailed(e);
            ok = false;
        }
    }
    pFolder->ResetSizes();

    try {
        while (ok && NextEntry(walk)) {
            IHierarchicalEnumerator& e = *pEnumerator;
            if (Excluded(e))
                continue;
            if (!e.IsFolder()) {
                auto file = std::make_unique<TFileDataHM>(e, pFolder, false);
                pFolder->Add(*file, true);
                if (Stop())
                    break;
                auto found = walk.Files.find(key(file->GetName()));
                if (found != walk.Files.end()) {
                    const TFileRow& stored = found->Value;
                    found->Detected = true;
                    file->SetElementID(stored.ID);
                    file->SetOwner(stored.Owner);
                    const bool sizesChanged = stored.AllocatedSize != file->GetAllocatedSize() ||
                                              stored.RealSize != file->GetRealSize() ||
                                              (trackLinks && stored.HardLinks != file->GetHardLinks());
                    if (!sizesChanged && !cleanCollect &&
                        SameTime(stored.LastWriteTime, file->GetLastChangeDate().ToDateTime())) {
                        if (!SameTime(stored.LastAccessTime, file->GetLastAccessDate().ToDateTime()) ||
                            stored.Attributes != file->GetAttributes())
                            AppendUpdate(walk, std::move(file));
                        continue;
                    }
                    const QString owner = e.GetOwner();
                    if (owner != file->GetOwner()) {
                        file->SetOwner(owner);
                        if (!cleanCollect)
                            pFolder->MarkForOwnerReRead();
                    }
                    if (sizesChanged || cleanCollect) {
                        file->AddScanFlag(TScanFlag::sfUpdateSizes);
                        if (trackLinks)
                            file->AddScanFlag(TScanFlag::sfUpdateHardlinks);
                    }
                    if (md5)
                        file->AddScanFlag(TScanFlag::sfResetMD5);
                    if (sizesChanged)
                        file->AddScanFlag(TScanFlag::sfCreateNewFileVersion);
                    AppendUpdate(walk, std::move(file));
                } else {
                    file->SetOwner(e.GetOwner());
                    if (file->GetCreationDate().ToDateTime() < LastScanTime())
                        file->SetCreationDate(TKovFileTime::CurrentUTC());
                    AppendInsert(walk, std::move(file));
                }
                continue;
            }

            auto* child = new TFolderDataHM(e, pFolder, cleanCollect);
            fRoot->UpdateScanStatus(child->GetFullPath(), false);
            if (Stop()) {
                delete child;
                break;
            }
            auto found = walk.SubFolders.find(key(child->GetName()));
            if (found != walk.SubFolders.end()) {
                const TFolderRow& stored = found->Value;
                found->Detected = true;
                if (fDBAccess)
                    fDBAccess->RememberStoredFolder(stored);
                child->SetElementID(stored.ID);
                if (!cleanCollect)
                    child->SetOwner(stored.Owner);
                child->SetNSLeft(stored.NSLeft);
                child->SetNSRight(stored.NSRight);
                pFolder->IncSubFoldersInScan(1);
                HandOffOrRun(child, e.GetChildHierachicalEnumerator(), true);
            } else {
                if (child->GetCreationDate().ToDateTime() < LastScanTime())
                    child->SetCreationDate(TKovFileTime::CurrentUTC());
                pFolder->IncSubFoldersInScan(1);
                child->AddToFolderList(walk.NewFolders, e);
            }
        }
        FlushUpdates(walk);
        FlushInserts(walk);
        WalkNewFolders(pFolder, walk, true);
    } catch (const EOleException& e) {
        DatabaseFailed(e);
    }

    // Rows not met again lost their files, unless the listing broke off:
    // then they may only be out of reach, and their history is kept.
    if (fDBAccess && !walk.ListingFailed && !TerminateRequested() && !Stop()) {
        QList<int> files = walk.DuplicateFiles, folders = walk.DuplicateFolders;
        for (const auto& f : std::as_const(walk.Files))
            if (!f.Detected)
                files << f.Value.ID;
        for (const auto& f : std::as_const(walk.SubFolders))
            if (!f.Detected)
                folders << f.Value.ID;
        try {
            TServiceDataBase* db = fDBAccess;
            if (!files.isEmpty())
                fDBAccess->WriteBehind().Run([db, files] { db->SetFilesNotDetectedWhileScan(files); });
            if (!folders.isEmpty() && !Stop())
                fDBAccess->WriteBehind().Run([db, folders] { db->SetFoldersNotDetectedWhileScan(folders); });
        } catch (const EOleException& e) {
            DatabaseFailed(e);
        }
    }
    walk.Files.clear();
    walk.SubFolders.clear();
    CompleteFolder(pFolder);
}

void TScanJob::ScanNewFolder(TFolderDataHM* pFolder, const IHierarchicalEnumeratorPtr& pEnumerator)
{
    TWalk walk;
    walk.Folder = pFolder;
    walk.Enumerator = pEnumerator;
    try {
        while (!Stop() && NextEntry(walk)) {
            IHierarchicalEnumerator& e = *pEnumerator;
            if (Excluded(e))
                continue;
            if (e.IsFolder()) {
                auto* child = new TFolderDataHM(e, pFolder, QueryOwners());
                fRoot->UpdateScanStatus(child->GetFullPath(), false);
                if (Stop()) {
                    delete child;
                    break;
                }
                if (child->GetCreationDate().ToDateTime() < LastScanTime())
                    child->SetCreationDate(TKovFileTime::CurrentUTC());
                pFolder->IncSubFoldersInScan(1);
                child->AddToFolderList(walk.NewFolders, e);
            } else {
                auto file = std::make_unique<TFileDataHM>(e, pFolder, QueryOwners());
                if (file->GetCreationDate().ToDateTime() < LastScanTime())
                    file->SetCreationDate(TKovFileTime::CurrentUTC());
                pFolder->Add(*file, true);
                if (Stop())
                    break;
                AppendInsert(walk, std::move(file));
            }
        }
        FlushInserts(walk);
        WalkNewFolders(pFolder, walk, false);
    } catch (const EOleException& e) {
        DatabaseFailed(e);
    }
    CompleteFolder(pFolder);
}

void TScanJob::WalkNewFolders(TFolderDataHM* pParent, TWalk& pWalk, bool pLastFirst)
{
    if (!pWalk.NewFolders || pWalk.NewFolders->empty())
        return;
    TFolderList folders = std::move(*pWalk.NewFolders);
    pWalk.NewFolders.reset();
    bool inserted = false;
    if (fDBAccess && !TerminateRequested()) {
        TFolderRows rows;
        for (TFolderDataHM* folder : folders)
            rows << TServiceScanDataBase::FolderRow(*folder);
        try {
            fDBAccess->InsertFoldersOnUpdateScan(rows, pParent->GetElementID());
            for (qsizetype i = 0; i < rows.size(); ++i) {
                folders[static_cast<size_t>(i)]->SetElementID(rows[i].ID);
                folders[static_cast<size_t>(i)]->InitNestSets(rows[i].NSLeft);
            }
            inserted = true;
        } catch (const EOleException& e) {
            DatabaseFailed(e);
        }
    } else if (!fDBAccess) {
        inserted = true;
    }
    const size_t n = folders.size();
    for (size_t k = 0; k < n; ++k) {
        TFolderDataHM* folder = folders[pLastFirst ? n - 1 - k : k];
        const IHierarchicalEnumeratorPtr child = folder->ChildEnumerator();
        folder->ReleaseChildEnumerator();
        if (!inserted || Stop()) {
            // Not walked: it still has to leave the counters and the tree.
            CompleteFolder(folder);
            continue;
        }
        HandOffOrRun(folder, child, false);
    }
}

void TScanJob::HandOffOrRun(TFolderDataHM* pFolder, const IHierarchicalEnumeratorPtr& pEnumerator,
                            bool pKnown)
{
    if (MayHandOffSubFolder()) {
        fRoot->ScanPool()->AddWorkItem(
            std::make_shared<TScanJob>(fRoot, false, fDBAccess, pEnumerator, pFolder, fRootFolder));
        return;
    }
    if (pKnown)
        ScanKnownFolder(pFolder, pEnumerator);
    else
        ScanNewFolder(pFolder, pEnumerator);
}

// ---- completion ---------------------------------------------------------------------------

void TScanJob::CompleteFolder(TFolderDataHM* pFolder)
{
    // Tests slow the walk down (milliseconds per folder) so that they meet a
    // scan part-way, however fast the machine is.
    static const int folderPause = qEnvironmentVariableIntValue("HARROWMERE_AGENT_FOLDER_PAUSE_MS");
    if (folderPause > 0)
        QThread::msleep(folderPause);
    Stop();
    std::lock_guard<std::recursive_mutex> lock(fRoot->ScanLock());
    if (TFolderDataHM* parent = ParentOf(pFolder))
        parent->DecSubFoldersInScan();
    if (!TerminateRequested()) {
        try {
            UpdateSizesUpwards(pFolder);
        } catch (const EOleException& e) {
            DatabaseFailed(e);
        }
    }
    // Folder records are freed also when the scan stops: only the root
    // folder outlives its scan.
    pFolder->FreeParentsIfNotRootFolder();
    pFolder->SetScanInProcess(false);
    if (pFolder->GetSubFoldersInScan() == 0 && pFolder != fRootFolder)
        delete pFolder;
}

void TScanJob::UpdateSizesUpwards(TFolderDataHM* pFolder)
{
    if (pFolder->GetSubFoldersInScan() != 0 || Stop())
        return;
    if (pFolder->OwnerReReadNeeded())
        pFolder->QueryOwner();
    if (fDBAccess) {
        // A folder whose values are those stored needs no write.
        const TFolderRow row = TServiceScanDataBase::FolderRow(*pFolder);
        if (!fDBAccess->FolderUnchanged(row))
            fDBAccess->WriteBehind().UpdateFolderSizes(row, false);
    }
    TFolderDataHM* parent = ParentOf(pFolder);
    if (parent && !parent->HasFolderState(fsScanInProcess) && !Stop())
        UpdateSizesUpwards(parent);
}

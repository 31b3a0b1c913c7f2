/*
 * Uses the time when no scan runs to compute MD5 checksums of stored files and then to search for
 * similar folders. DoIdleWork, meant to be called repeatedly, does nothing during a scan, a pause
 * or earlier idle work, and otherwise queues items on a worker pool: checksums for one root at a
 * time, then the similarity searches. The items work on copies of a root's settings and on one
 * database writer per root. Their callbacks set marks under fMarksLock, and these marks decide
 * which roots are due for a search.
 */
#include "IdleWork.h"

#include "ConnectionString.h"
#include "CustomRootData.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "EventLogStore.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "GlobalOptionsHM.h"
#include "LongPaths.h"
#include "RootList.h"
#include "ScanController.h"
#include "ServiceDataBase.h"
#include "SimilarFolderSearch.h"
#include "SystemUtils.h"
#include "WorkerThreadPool.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Five minutes: how long DoIdleWork waits before it looks again after a round that found nothing
// to do.
constexpr quint64 IdleCheckIntervalMs = 300000;

QString CalculatingMD5Text()
{
    return QStringLiteral("Calculating MD5 checksums...");
}

QString SearchingText()
{
    return QStringLiteral("Searching for similar folders...");
}

// Closes its descriptor at the end of the scope, so the early returns of HashFileBeneath leave
// none open. It must not be copied, or one descriptor would be closed twice.
struct TFd {
    int fd = -1;
    ~TFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// Copies what the work items need while the root is at hand; they run on pool threads and hold no
// pointer to it, so they do not depend on how long it lives.
TIdleRootInfo TIdleRootInfo::Of(TCustomRootData* pRoot)
{
    TIdleRootInfo info;
    info.ID = pRoot->RootID();
    info.Path = pRoot->FullPath();
    info.TablePrefix = pRoot->GetDataTablePrefix();
    info.FollowLinks = pRoot->GetFollowLinks();
    info.CalcDirTreeSim = pRoot->GetCalcDirTreeSim();
    return info;
}

// ---------------------------------------------------------------------------
// TMD5CheckSumWorkItem

TMD5CheckSumWorkItem::TMD5CheckSumWorkItem(TFileRows pFiles, std::shared_ptr<TServiceDataBase> pDBAccess,
                                           TIdleRootInfo pRoot, std::function<void()> pStored)
    : fFiles(std::move(pFiles)), fDBAccess(std::move(pDBAccess)), fRoot(std::move(pRoot)),
      fStored(std::move(pStored))
{
}

// Opens the file by its path relative to the root and hashes it through the open descriptor. The
// root "/data/" is cut to "/data" and the prefix is "/data/", so "/data/a/b.txt" gives "a/b.txt"
// while "/database/b.txt" is turned away. A refused path or failed open returns the hash as
// constructed, which DoWork tests with IsInvalid.
TMD5Hash TMD5CheckSumWorkItem::HashFileBeneath(const QString& pRootPath, const QString& pFilePath,
                                               bool pFollowLinks)
{
    TMD5Hash hash;
    QString root = pRootPath;
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    const QString prefix = root == QLatin1String("/") ? root : root + u'/';
    if (!pFilePath.startsWith(prefix))
        return hash;
    const QString below = pFilePath.mid(prefix.size());
    // A stored name never climbs out of its folder.
    if (below.split(u'/').contains(QStringLiteral("..")))
        return hash;
    const QByteArray relative = FileNames::Encode(below);
    // The root folder as the user named it; below it nothing that a link
    // leads elsewhere, unless the root's scan follows links.
    TFd dir{::open(FileNames::Encode(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0 || relative.isEmpty())
        return hash;
    const quint64 resolve = pFollowLinks ? 0 : RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    // Without blocking: a FIFO put in the file's place must not hold the service.
    const quint64 flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    // A file deeper than one call reaches is opened a piece at a time.
    TFd file{LongPaths::OpenAt(dir.fd, relative, int(flags | O_NOATIME), resolve)};
    // Linux refuses O_NOATIME with EPERM when the process neither owns the file nor has the
    // privilege for it, so the open is repeated without the flag. errno has to be read before
    // another call can change it.
    if (file.fd < 0 && errno == EPERM)
        file.fd = LongPaths::OpenAt(dir.fd, relative, int(flags), resolve);
    struct stat st {};
    // The type is asked of the open descriptor, not of the path, so the file tested is the one
    // hashed.
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return hash;
    THashUtils::CalculateHandle(file.fd, ht_md5, hash.Bytes());
    return hash;
}

// Hashes the files one after another and hands all results to the writer in a single store at the
// end. A file that could not be hashed gets a row too, with Failed set and no hash values.
void TMD5CheckSumWorkItem::DoWork()
{
    const QString filesTable = FilesTableName(fRoot.TablePrefix);
    QString folderPath;
    QList<TServiceDataBase::TStoredMD5> done;
    bool anyStored = false;
    // Tested before each file, so a file already being hashed is finished first.
    auto stop = [&] { return Terminated() || !fDBAccess || fDBAccess->Paused(); };
    // What was hashed is stored also when the item stops early; a paused
    // writer takes nothing, and those files are offered again. The item does
    // not wait for the store: the writer puts the stores that wait together
    // into one transaction while the items hash on.
    auto store = [&] {
        if (done.isEmpty() || !fDBAccess || fDBAccess->Paused())
            return;
        // The callback copies the folder path and fStored because it may run after this item is
        // gone. fStored is passed on only if at least one hash succeeded: failed rows alone do not
        // put a similarity result out of date.
        fDBAccess->SetMD5CheckSumsLater(
            done, filesTable,
            [folderPath, stored = anyStored ? fStored : std::function<void()>()](std::exception_ptr pError) {
                if (!pError) {
                    if (stored)
                        stored();
                    return;
                }
                try {
                    std::rethrow_exception(pError);
                } catch (const std::exception& e) {
                    TScanController::LogEvent(ExceptionMessage(e) + "\r\n" + folderPath, EventLogType::Error);
                }
            });
    };
    for (const TFileRow& file : std::as_const(fFiles)) {
        if (stop())
            break;
        // All files of the item lie in one folder.
        if (folderPath.isEmpty()) {
            try {
                // The items of one round share FolderPaths: the first loads the root's folder
                // paths while the others wait at the lock and then reuse them.
                const std::lock_guard<std::mutex> lock(fRoot.FolderPaths->Lock);
                if (!fRoot.FolderPaths->Paths)
                    fRoot.FolderPaths->Paths = fDBAccess->GetFolderPaths(fRoot.TablePrefix);
                folderPath = fRoot.FolderPaths->Paths->value(file.ParentID);
            } catch (const EOleException& e) {
                TScanController::LogEvent(e.Message() + "\r\n" + file.Name, EventLogType::Error);
                // The path is looked up before the first hash, so done is still empty and leaving
                // loses no result.
                return;
            }
            if (!folderPath.endsWith(u'/'))
                folderPath += u'/';
        }
        const TMD5Hash hash = HashFileBeneath(fRoot.Path, folderPath + file.Name, fRoot.FollowLinks);
        TServiceDataBase::TStoredMD5 row;
        row.ParentID = file.ParentID;
        row.FileID = file.ID;
        row.Failed = hash.IsInvalid();
        if (!row.Failed) {
            TMD5::ToInt64(hash, row.Low, row.High);
            anyStored = true;
        }
        done.append(row);
    }
    store();
}

// ---------------------------------------------------------------------------
// TTreeSimWorkItem

TTreeSimWorkItem::TTreeSimWorkItem(TIdleRootInfo pRoot, std::shared_ptr<TServiceDataBase> pRootDB,
                                   std::function<void(int)> pDone)
    : fRoot(std::move(pRoot)), fRootDB(std::move(pRootDB)), fDone(std::move(pDone))
{
    fOnWorkDone = [this] { WorkDone(); };
}

// Runs the whole search on the worker. A failure is only kept in fLastError; WorkDone writes it to
// the root's status and the log.
void TTreeSimWorkItem::DoWork()
{
    const bool access = fRootDB->GetCurrentDB() == MS_ACCESS;
    try {
        if (!access)
            fRootDB->SetRootStatus(fRoot.ID, SearchingText());
        TScanController::LogEvent(fRoot.Path + "\r\n" + SearchingText(), EventLogType::Information);
        SearchSimilarFolders(TSimFolderSearchConfig::Create(fRootDB->GetConnectionString(),
                                                            fRootDB->GetCurrentDB(), fRoot.TablePrefix, 80));
    } catch (const std::exception& e) {
        // Every failure is the root's: a search that stopped half-way must
        // not be reported as done.
        fLastError =
            QStringLiteral("Error in caculating similar folders statistis: %1").arg(ExceptionMessage(e));
    }
}

// Replaces the searching text with fLastError, which is empty after a success. If this write
// fails, its message is used only when the search itself had none, so the first cause is what gets
// logged. fDone runs after success and failure alike.
void TTreeSimWorkItem::WorkDone()
{
    try {
        if (fRootDB->GetCurrentDB() != MS_ACCESS)
            fRootDB->SetRootStatus(fRoot.ID, fLastError);
    } catch (const std::exception& e) {
        if (fLastError.isEmpty())
            fLastError = ExceptionMessage(e);
    }
    if (fLastError.isEmpty())
        TScanController::LogEvent(fRoot.Path + "\r\n" +
                                      QStringLiteral("Finished search for similar folders."),
                                  EventLogType::Information);
    else
        TScanController::LogEvent(fRoot.Path + "\r\n" + fLastError, EventLogType::Error);
    if (fDone)
        fDone(fRoot.ID);
}

// ---------------------------------------------------------------------------
// TIdleWork

TIdleWork::TIdleWork(TScanController& pController) : fController(pController) {}

// The pool goes first because its items give rows to the writers; only then can the writers be let
// go.
TIdleWork::~TIdleWork()
{
    if (fPool) {
        fPool->TerminateWorkItems();
        fPool->TerminateThreads(false);
        fPool.reset();
    }
    // The writers finish their waiting stores, whose reports reach this
    // object's marks, while the marks are still there.
    fWriters.clear();
    MarkMD5CalculationDone();
}

TWorkerThreadPool& TIdleWork::Pool()
{
    if (!fPool) {
        fPool = std::make_unique<TWorkerThreadPool>(false);
        // Several folders are hashed at once; the idle pace is the step's.
        fPool->SetMinWorkerThreads(4);
        fPool->OnAllWorkItemsDone = [this](TWorkerThreadPool*) { IdleWorkDone(); };
    }
    return *fPool;
}

bool TIdleWork::WorkActive() const
{
    return fPool && fPool->WorkActive();
}

// A setting of 0 or below becomes 1, so a round can still take a file.
int TIdleWork::MD5MaxFiles() const
{
    return std::max(1, fController.ReadInt(QStringLiteral("MD5CheckSumMaxFiles"), 100));
}

// Called by the pool, so it only raises a flag; DoIdleWork acts on it later through
// ProcessIdleWorkDone.
void TIdleWork::IdleWorkDone()
{
    fAllDonePending = true;
}

// The exchange reads and lowers the flag in one step, so a finish is handled once. While
// fMD5CheckSumsToCalculate is set more files may follow and the root is not marked; a later round
// that finds none left does it.
void TIdleWork::ProcessIdleWorkDone()
{
    if (fAllDonePending.exchange(false) && !fController.fMD5CheckSumsToCalculate)
        MarkMD5CalculationDone();
}

// Asks the controller's writer to mark the current root and then forgets the root, also when the
// write failed. The callback, not this method, adds it to fMD5Complete; it holds a copy of the id
// because the field is reset below. Without a current root nothing happens, so a second call has
// no effect.
void TIdleWork::MarkMD5CalculationDone()
{
    if (fCurrentMD5RootID < 0 || !fController.fDBAccess)
        return;
    TWriterRootLink link;
    link.ID = fCurrentMD5RootID;
    link.Path = fCurrentMD5RootPath;
    link.MD5CalculationDone = [this, id = fCurrentMD5RootID] {
        const std::lock_guard<std::mutex> lock(fMarksLock);
        fMD5Complete.insert(id);
    };
    try {
        fController.fDBAccess->MarkRootMD5CalculationDone(link);
    } catch (const std::exception& e) {
        TScanController::LogEvent(ExceptionMessage(e), EventLogType::Warning);
    }
    fCurrentMD5RootID = -1;
    fCurrentMD5RootPath.clear();
}

void TIdleWork::Terminate()
{
    if (fPool)
        fPool->TerminateWorkItems();
    MarkMD5CalculationDone();
}

// Dropping the writers makes GetIdleDatabase open new ones with the controller's connection string
// of that moment.
void TIdleWork::Reset()
{
    Terminate();
    fWriters.clear();
}

// The writers are paused before the items are told to stop, so a running item sees Paused() at its
// next test. Resuming restarts nothing by itself; a later DoIdleWork queues new items.
void TIdleWork::SetPaused(bool pPaused)
{
    for (auto& [id, writer] : fWriters)
        writer->SetPaused(pPaused);
    if (pPaused)
        Terminate();
}

// Forgets the root without marking it, so no mark is written afterwards for a root that is gone.
void TIdleWork::BeforeDeleteRoot(TCustomRootData* pRoot)
{
    if (pRoot && pRoot->RootID() == fCurrentMD5RootID) {
        fCurrentMD5RootID = -1;
        fCurrentMD5RootPath.clear();
    }
}

void TIdleWork::SimilarityOutOfDate(int pRootID)
{
    const std::lock_guard<std::mutex> lock(fMarksLock);
    fSimilarityPending[pRootID] = true;
}

// Writers are kept by root ID, with -1 for no root, and returned without comparing connection
// strings, so a changed one takes effect only after Reset. A failed connection returns null and is
// not remembered; callers skip the root and the next round tries again.
std::shared_ptr<TServiceDataBase> TIdleWork::GetIdleDatabase(TCustomRootData* pRoot)
{
    const int id = pRoot ? pRoot->RootID() : -1;
    auto it = fWriters.find(id);
    if (it != fWriters.end())
        return it->second;
    QString connectionString = fController.fConnectionString;
    if (pRoot && !pRoot->GetRemoteDatabase().isEmpty())
        connectionString = SetConnectionStringDatabase(pRoot->GetRemoteDatabase(), connectionString);
    try {
        auto writer = std::make_shared<TServiceDataBase>(connectionString, fController.fCommandTimeOut,
                                                         QString(), QString(), false, false, true, false);
        writer->SetNeverTryReconnect(true);
        writer->SetPaused(fController.fPaused);
        fWriters[id] = writer;
        return writer;
    } catch (const EOleException& e) {
        // Clearing the flag keeps a lasting outage from writing an entry for each root and round.
        if (fController.fLogConnectionError) {
            TScanController::LogEvent(e.Message(), EventLogType::Error);
            fController.WriteLastServiceError(4);
            fController.fLogConnectionError = false;
        }
        return nullptr;
    }
}

bool TIdleWork::FilesTableExists(TServiceDataBase& pWriter, const QString& pTable) const
{
    // Another database on the same server may hold a table of that name.
    const QString schema = pWriter.GetCurrentDB() == MY_SQL
                               ? GetConnectionStringDatabase(pWriter.GetConnectionString())
                               : QString();
    return schema.isEmpty() ? pWriter.TableExists(pTable) : pWriter.TableExists(pTable, schema);
}

// Decides what to queue. After CalculateMD5CheckSums returns true, the first call that finds the
// pool idle goes back to it without waiting. When it returns false, the similarity check follows
// within the same call and the next look for new files waits out the interval.
void TIdleWork::DoIdleWork()
{
    ProcessIdleWorkDone();
    if (!fController.Connected() || fController.ScanActive() || fController.fPaused || WorkActive())
        return;
    TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    const quint64 now = TSystem::TickCount();
    if (!options || options->CalcMD5CheckSums()) {
        if (fController.fMD5CheckSumsToCalculate ||
            now - fController.fLastMD5CheckSumTickCount >= IdleCheckIntervalMs) {
            fController.fMD5CheckSumsToCalculate = CalculateMD5CheckSums();
            fController.fLastMD5CheckSumTickCount = now;
            if (!fController.fMD5CheckSumsToCalculate)
                fController.fDirTreeSimToCalculate = true;
        }
    }
    if ((!options || options->CalcDirTreeSim()) && !fController.fMD5CheckSumsToCalculate) {
        if (fController.fDirTreeSimToCalculate ||
            now - fController.fLastDirTreeSimCheckTickCount >= IdleCheckIntervalMs) {
            fController.fDirTreeSimToCalculate = CalculateDirTreeSim();
            fController.fLastDirTreeSimCheckTickCount = now;
        }
    }
}

// Queues the next batch for the first root that has files left; true means a batch was queued or a
// pause came in between. If root A needs two batches, the first two calls queue them and return
// true; the third finds A empty, marks it done and goes on to the roots after it. False means no
// root gave any files.
bool TIdleWork::CalculateMD5CheckSums()
{
    TRootList* roots = fController.fRootList.get();
    if (!roots)
        return false;
    const int retries = fController.ReadInt(QStringLiteral("RootAccessRetryCount"), 0);
    for (TCustomRootData* root : *roots) {
        if (fController.fPaused)
            return true;
        // IsAccessible stands last because it is given a retry count and may take long; roots
        // ruled out by the other tests are spared it.
        if (!fController.CanBeScannedByServer(root, true, false) || root->IsSSHScan() ||
            root->IsExchangeScan() || root->IsSQLScan() || !root->GetCalcMD5CheckSums() ||
            root->GetLastDuration() == 0 || !root->ErrorText().isEmpty() || !root->IsAccessible(retries))
            continue;
        std::shared_ptr<TServiceDataBase> writer = GetIdleDatabase(root);
        if (!writer)
            continue;
        const TIdleRootInfo info = TIdleRootInfo::Of(root);
        const QString filesTable = FilesTableName(info.TablePrefix);
        if (!FilesTableExists(*writer, filesTable)) {
            if (root->RootID() == fCurrentMD5RootID) {
                fCurrentMD5RootID = -1;
                fCurrentMD5RootPath.clear();
            }
            continue;
        }
        writer->AddMD5CheckSumColumns(filesTable);
        if (fController.fPaused)
            return true;
        // The groups are collected before any is queued, so the root is taken out of fMD5Complete
        // before its first item can run.
        QList<TFileRows> groups;
        writer->CalculateNextMD5CheckSum(MD5MaxFiles(), info.TablePrefix,
                                         [&](TFileRows group) { groups.append(std::move(group)); });
        if (groups.isEmpty()) {
            if (root->RootID() == fCurrentMD5RootID) {
                MarkMD5CalculationDone();
            } else {
                const std::lock_guard<std::mutex> lock(fMarksLock);
                fMD5Complete.insert(root->RootID());
            }
            continue;
        }
        {
            // New files make the root incomplete again, which holds back its similarity search.
            const std::lock_guard<std::mutex> lock(fMarksLock);
            fMD5Complete.remove(root->RootID());
        }
        auto outOfDate = [this, id = info.ID, sim = info.CalcDirTreeSim] {
            if (sim)
                SimilarityOutOfDate(id);
        };
        for (TFileRows& group : groups)
            Pool().AddWorkItem(
                std::make_shared<TMD5CheckSumWorkItem>(std::move(group), writer, info, outOfDate));
        // While a root is current, further batches set no new status and write no log entry.
        if (fCurrentMD5RootID >= 0)
            return true;
        if (writer->GetCurrentDB() != MS_ACCESS) {
            try {
                writer->SetRootStatus(info.ID, CalculatingMD5Text());
            } catch (const std::exception&) {
                // The status is a courtesy; the checksums go on.
            }
        }
        TScanController::LogEvent(info.Path + "\r\n" + CalculatingMD5Text(), EventLogType::Information);
        fCurrentMD5RootID = info.ID;
        fCurrentMD5RootPath = info.Path;
        return true;
    }
    return false;
}

// Unlike the checksums, this queues a search for every root that is due, not just the first. True
// makes the next idle call look again; when no search is due any more it returns false and the
// interval applies.
bool TIdleWork::CalculateDirTreeSim()
{
    TRootList* roots = fController.fRootList.get();
    if (!roots)
        return false;
    bool queued = false;
    for (TCustomRootData* root : *roots) {
        if (fController.fPaused)
            return true;
        if (!fController.CanBeScannedByServer(root, true, false) || root->IsSSHScan() ||
            root->IsExchangeScan() || root->IsSQLScan() || !root->GetCalcDirTreeSim())
            continue;
        {
            const std::lock_guard<std::mutex> lock(fMarksLock);
            if (!fMD5Complete.contains(root->RootID()))
                continue;
        }
        std::shared_ptr<TServiceDataBase> writer = GetIdleDatabase(root);
        if (!writer)
            continue;
        const TIdleRootInfo info = TIdleRootInfo::Of(root);
        bool pending = false;
        {
            std::unique_lock<std::mutex> lock(fMarksLock);
            std::optional<bool> mark = fSimilarityPending.value(info.ID);
            // A root without a mark is judged by its table: if that is missing the search is due,
            // if it exists the result counts as current. The lock is not held during the query, as
            // store callbacks take it too.
            if (!mark) {
                lock.unlock();
                const bool missing =
                    !FilesTableExists(*writer, PrefixedTableName(tt_DirTreeSim, info.TablePrefix));
                lock.lock();
                fSimilarityPending[info.ID] = missing;
                mark = missing;
            }
            pending = *mark;
        }
        if (!pending)
            continue;
        // Clears the mark once the search has ended; checksums stored later set it again through
        // SimilarityOutOfDate.
        Pool().AddWorkItem(std::make_shared<TTreeSimWorkItem>(info, writer, [this](int id) {
            const std::lock_guard<std::mutex> lock(fMarksLock);
            fSimilarityPending[id] = false;
        }));
        queued = true;
    }
    return queued;
}

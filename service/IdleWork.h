#pragma once

#include "Hashes.h"
#include "WorkItem.h"
#include "WriterRows.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class TCustomRootData;
class TScanController;
class TServiceDataBase;
class TWorkerThreadPool;

// The folder paths of a root by FO_ID, read once by the first item that
// needs them: the folder rows do not change while idle work runs (a scan
// stops it first).
struct TIdleFolderPaths {
    std::mutex Lock;
    std::optional<QHash<int, QString>> Paths;
};

// What idle work needs of a root, taken when the work is queued: the root
// list may re-read or drop the root while the work runs.
struct TIdleRootInfo {
    int ID = -1;
    QString Path;
    // The data-table prefix with its trailing "_".
    QString TablePrefix;
    bool FollowLinks = false;
    bool CalcDirTreeSim = false;
    // Shared by the copies of one queuing.
    std::shared_ptr<TIdleFolderPaths> FolderPaths = std::make_shared<TIdleFolderPaths>();
    static TIdleRootInfo Of(TCustomRootData* pRoot);
};

// Hashes the files of one folder that have no checksum yet and stores each
// checksum, or the failed marker (no low half, high half 0) for a file that
// cannot be read; both keep the file from being offered again until a scan
// finds it changed.
class TMD5CheckSumWorkItem : public TBasicWorkItem {
public:
    // pStored is called after each stored checksum.
    TMD5CheckSumWorkItem(TFileRows pFiles, std::shared_ptr<TServiceDataBase> pDBAccess, TIdleRootInfo pRoot,
                         std::function<void()> pStored = nullptr);
    void DoWork() override;

    // The MD5 of a file below the root folder: opened below it without
    // following links (links only when the root follows them), without
    // blocking, and hashed only as a regular file. The invalid digest when
    // it cannot be read.
    static TMD5Hash HashFileBeneath(const QString& pRootPath, const QString& pFilePath, bool pFollowLinks);

private:
    TFileRows fFiles;
    std::shared_ptr<TServiceDataBase> fDBAccess;
    TIdleRootInfo fRoot;
    std::function<void()> fStored;
};

// Runs the similar-folder search of a root and reports its end through the
// root's status and the event log.
class TTreeSimWorkItem : public TBasicWorkItem {
public:
    // pDone gets the root's ID once the work-done step ran.
    TTreeSimWorkItem(TIdleRootInfo pRoot, std::shared_ptr<TServiceDataBase> pRootDB,
                     std::function<void(int pRootID)> pDone = nullptr);
    void DoWork() override;
    const QString& LastError() const { return fLastError; }

private:
    void WorkDone();

    TIdleRootInfo fRoot;
    std::shared_ptr<TServiceDataBase> fRootDB;
    QString fLastError;
    std::function<void(int)> fDone;
};

// The scan controller's idle work: MD5 checksums of the roots that save
// them, then the similar-folder search of the roots that ask for it, on a
// pool of its own while no scan runs.
class TIdleWork {
public:
    explicit TIdleWork(TScanController& pController);
    ~TIdleWork();

    // One idle step (see the .cpp): at most one batch or search queued.
    void DoIdleWork();
    // Whether MD5 work remains; queues the next batch of the first root with work.
    bool CalculateMD5CheckSums();
    // Whether similarity work was queued.
    bool CalculateDirTreeSim();
    // The root's idle writer, made on first request; none when it cannot be opened.
    std::shared_ptr<TServiceDataBase> GetIdleDatabase(TCustomRootData* pRoot);
    // The pool's all-done event: noted here, handled by the next step.
    void IdleWorkDone();
    void MarkMD5CalculationDone();

    // Stops queued and running work (before a scan, on pause, on a connect).
    void Terminate();
    // Terminates and drops the writers (after a connect).
    void Reset();
    void SetPaused(bool pPaused);
    void BeforeDeleteRoot(TCustomRootData* pRoot);
    // The root's similar-folder data is to be computed again.
    void SimilarityOutOfDate(int pRootID);
    bool WorkActive() const;
    // Runs the pool's pending all-done step now (the service's next step
    // does the same).
    void ProcessIdleWorkDone();

private:
    TWorkerThreadPool& Pool();
    int MD5MaxFiles() const;
    bool FilesTableExists(TServiceDataBase& pWriter, const QString& pTable) const;

    TScanController& fController;
    std::unique_ptr<TWorkerThreadPool> fPool;
    std::map<int, std::shared_ptr<TServiceDataBase>> fWriters;
    int fCurrentMD5RootID = -1;
    QString fCurrentMD5RootPath;
    std::atomic<bool> fAllDonePending{false};
    // The marks of the roots, by ROOT_ID; the similarity mark is set by the
    // items' threads.
    mutable std::mutex fMarksLock;
    QSet<int> fMD5Complete;
    QMap<int, std::optional<bool>> fSimilarityPending;
};

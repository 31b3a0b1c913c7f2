#pragma once

#include "FileOperationOptions.h"
#include "PathList.h"
#include "ProgressControl.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TKOVFileOperationLogFileStream;
class TFileOperationUndoScript;
class TWorkerThreadPool;
enum class TKovDialogType;

// The counters of one run. Work items on pool threads add to them while the
// main thread reads them, so every field is atomic.
class TKOVFileOperationProperties {
public:
    void IncAffectedFiles(quint32 count = 1) { fAffectedFiles += count; }
    void IncDeletedFolders(quint32 count = 1) { fDeletedFolders += count; }
    void IncFailedFiles(quint32 count = 1) { fFailedFiles += count; }
    void IncInvalidFiles(quint32 count = 1) { fInvalidFiles += count; }
    void CancelOperation() { fOperationCanceledByUser = true; }
    bool OperationCanceledByUser() const { return fOperationCanceledByUser; }
    // A failure is never overwritten by a later success: 0 is not stored.
    void SetLastErrorCode(quint32 code)
    {
        if (code != 0)
            fLastErrorCode = code;
    }
    quint32 LastErrorCode() const { return fLastErrorCode; }
    quint32 DeletedFolders() const { return fDeletedFolders; }
    quint32 AffectedFiles() const { return fAffectedFiles; }
    quint32 FailedFiles() const { return fFailedFiles; }
    quint32 InvalidFiles() const { return fInvalidFiles; }

    // The closing summary of the run's block in the log.
    void LogToStream(TKOVFileOperationLogFileStream* log) const;

private:
    std::atomic<quint32> fDeletedFolders{0};
    std::atomic<quint32> fAffectedFiles{0};
    std::atomic<quint32> fFailedFiles{0};
    std::atomic<quint32> fInvalidFiles{0};
    std::atomic<bool> fOperationCanceledByUser{false};
    std::atomic<quint32> fLastErrorCode{0};
};

// The sources of a run; the run adds every item that did not complete to the
// skipped items.
class TKovFileOperationPathList : public TKovPathList {
public:
    using TKovPathList::TKovPathList;

    TKovPathList& SkippedItems();
    bool HasSkippedItems() const { return fSkippedItems != nullptr; }
    // Where each file a move or copy completed was written (source path to
    // target path, also for the files of a folder entry): the place a link
    // left at the old path must lead to.
    const QHash<QString, QString>& WrittenTargets() const { return fWrittenTargets; }
    void AddWrittenTarget(const QString& source, const QString& target) { fWrittenTargets.insert(source, target); }
    void AddWildCardToDirectories();
    quint64 FileCount(bool includeFilesOfFolders) const;
    void RemoveFilesInUse(TKOVFileOperationLogFileStream* logFile);
    // Drops every entry that lies below (or is) another entry.
    void RemoveSubPath();
    void SeperateDrives(std::unique_ptr<TKovPathList>& drives);
    void SeperateLongPathsAndDrives(std::unique_ptr<TKovPathList>& longPaths,
                                    std::unique_ptr<TKovPathList>& drives);

private:
    std::shared_ptr<TKovPathList> fSkippedItems;
    QHash<QString, QString> fWrittenTargets;
};

// Path text to the error code of the item that failed or was missing.
using TFileOperationErrors = QHash<QString, quint32>;

// What the engine asks of a progress display: the window it belongs to, the
// pool whose work items a cancel terminates (none without multithreading),
// and how it looks. A widget library registers the maker that builds it;
// without one no run shows progress.
struct TFileOperationProgressRequest {
    TWorkerThreadPool* Pool = nullptr;
    quint64 ParentWindow = 0;
    bool AutomaticTimeEstimate = true;
    bool DeleteAnimation = false;
};
using TFileOperationProgressMaker =
    std::function<IKovProgressControlPtr(const TFileOperationProgressRequest&)>;
void SetFileOperationProgressMaker(TFileOperationProgressMaker maker);
TFileOperationProgressMaker FileOperationProgressMaker();

// The state of one Execute call, handed to its steps. Each call owns its own,
// so a run on a pool thread (the recycle-bin work item) never meets the state
// of a run on the main thread. Work items hold it too: a run started with
// fofAsync keeps its log and undo script open until its last item is done.
struct TFileOperationRun {
    TFileOperationRun() = default;
    TFileOperationRun(const TFileOperationRun&) = delete;
    TFileOperationRun& operator=(const TFileOperationRun&) = delete;
    // An asynchronous run closes its log and undo script here, after its
    // last work item let go of it.
    ~TFileOperationRun();

    TKovFileOperationPathList* Sources = nullptr;
    QString Destination;
    // The destination's folder for moves, copies, zips and executes.
    QString DestinationFolder;
    TFileOperationOptions Options;
    QString ProgressTitle;
    QString LogFileName;
    quint64 WindowHandle = 0;
    quint64 TotalSize = 0;
    TFileOperationErrors* Errors = nullptr;
    QString UndoScriptPath;
    int PreserveLevel = 0;

    TKOVFileOperationProperties Counters;
    std::shared_ptr<TKOVFileOperationLogFileStream> Log;
    std::shared_ptr<TFileOperationUndoScript> UndoScript;
    IKovProgressControlPtr Progress;
    // What a multithreaded run does once its items are done: the folders it
    // made get the sources' modes and times, a move's emptied source folders
    // go. Deepest first, as the walk adds them.
    std::vector<std::function<void()>> FinishingSteps;
    // Set when the run's closing steps wait for the destructor.
    bool CloseWhenReleased = false;
    // Guards the log, the dictionary and the skipped items against a work
    // item's handler on another thread.
    std::recursive_mutex Lock;

    // The answers of this run's prompts.
    bool OfferForcedDeletion = true;
    bool SkipSamePathSilently = false;
    bool RefuseLongNamesSilently = false;
    bool PassMissingSilently = false;

    TFileOperationFlags Flags() const { return Options.Flags; }
    bool Has(TFileOperationFlag flag) const { return Options.Flags.Has(flag); }
    // An item that failed: counted, entered in the dictionary, its code kept.
    void RecordFailure(const QString& path, quint32 code);
    void AddSkipped(const QString& path);
    // A file moved or copied to the target.
    void AddWritten(const QString& source, const QString& target);
    void WriteLogLine(const QString& line);
    bool ProgressCancelled() const { return Progress && Progress->IsCancelled(); }
    // The counters say canceled or the progress display was canceled.
    bool Cancelled() const { return Counters.OperationCanceledByUser() || ProgressCancelled(); }
};
using TFileOperationRunPtr = std::shared_ptr<TFileOperationRun>;

// The file-operation engine: one operation over a list of files and folders,
// answering a system error code (0 on success).
class TFileOperation {
public:
    static quint32 Execute(const QString& source, const QString& destination, TFileOperationType type,
                           TFileOperationFlags flags, TFileCollisionBehavior collision,
                           const QString& progressTitle, const QString& logFileName, quint64 window);
    static quint32 Execute(TKovFileOperationPathList* sources, const QString& destination,
                           TFileOperationType type, TFileOperationFlags flags,
                           TFileCollisionBehavior collision, const QString& progressTitle,
                           const QString& logFileName, quint64 window, quint64 totalSize,
                           const QString& undoScriptPath);
    static quint32 Execute(TKovFileOperationPathList* sources, const QString& destination,
                           TFileOperationType type, TFileOperationFlags flags,
                           TFileCollisionBehavior collision, const QString& progressTitle,
                           const QString& logFileName, quint64 window, quint64 totalSize,
                           TFileOperationErrors* errors, const QString& undoScriptPath, int preserveLevel);
    static quint32 Execute(TKovFileOperationPathList* sources, const QString& destination,
                           TFileOperationOptions options, const QString& progressTitle,
                           const QString& logFileName, quint64 window, quint64 totalSize,
                           TFileOperationErrors* errors, const QString& undoScriptPath, int preserveLevel);

    static bool WarnForSystemFolders(const QStringList& items, const QString& verb);

    // Every prompt of a run: writes the error line for the error kind, answers
    // No without showing anything when the flags suppress the kind, else asks
    // through the thread-safe dialogs (default OK) with the pool paused.
    static int AskUser(const QString& message, TKOVFileOperationLogFileStream* log, int buttons,
                       TKovDialogType kind, TWorkerThreadPool* pool, TFileOperationFlags flags);
    static int AskUser(TFileOperationRun& run, const QString& message, int buttons, TKovDialogType kind);

    // The engine's worker pool, created on first use; its all-work-done event
    // closes and releases the shared progress control.
    static TWorkerThreadPool& Pool();
    static bool PoolExists();
    // The progress control of the running operation on the main thread.
    static IKovProgressControlPtr SharedProgress();
    // The engine's thread-count setting; above 0 it caps the pool's threads.
    static int MaxThreads;

    // The operation log and the undo script of a run.
    static bool CreateLogFile(const QString& logFileName, TFileOperationFlags flags,
                              std::shared_ptr<TKOVFileOperationLogFileStream>& log);
    static bool CreateUndoScript(TFileOperationRun& run);
    static QString GetLogFileName(const TKOVFileOperationLogFileStream* log);
    // The header line of a run's block: verb, objects and destination.
    static QString GetLogHeader(TFileOperationType type, const QString& destination);

    // The steps that hand the work to other components.
    static quint32 MoveToRecycleBin(TFileOperationRun& run);
    static quint32 MoveFilesToZip(TFileOperationRun& run);
    static quint32 BurnFilesToDisc(TFileOperationRun& run);

    // The closing steps of a run: summary, undo script, progress, log.
    static void CloseRun(TFileOperationRun& run);

private:
    static quint32 Run(const TFileOperationRunPtr& run);
};

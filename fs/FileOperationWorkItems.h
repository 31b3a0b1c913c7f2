#pragma once

#include "FileOperation.h"

#include "WorkItem.h"

// The work items that carry the engine's single steps onto its pool, and the
// single steps themselves.
class TKOVCustomFileOperationWorkItem : public TBasicWorkItem {
public:
    TKOVCustomFileOperationWorkItem(const QString& destination, TFileOperationType type,
                                    TFileOperationFlags flags, TFileCollisionBehavior collision);

    quint32 OperationResult() const { return fOperationResult.load(); }

protected:
    QString fDestination;
    TFileOperationType fOperationType;
    TFileOperationFlags fFlags;
    TFileCollisionBehavior fFileCollisionBehavior;
    std::atomic<quint32> fOperationResult{0};
};

class TKOVSingleFileOperationWorkItem : public TKOVCustomFileOperationWorkItem {
public:
    // The item holds the run: its log and undo script stay open until the
    // item's work-done step ran.
    TKOVSingleFileOperationWorkItem(const QString& source, const QString& destination,
                                    TFileOperationType type, TFileOperationFlags flags,
                                    TFileCollisionBehavior collision, TFileOperationRunPtr run,
                                    bool recordUndo);

    void DoWork() override;

    // One object, answering a system error code. The collision behaviour is
    // applied as the step writes: a kept target is never replaced (80), a
    // replaced one is swapped in by a rename. A symbolic link is handled as
    // the link. deletedFolders gets the number of emptied folders removed.
    static quint32 OperateSingleFile(const QString& source, const QString& destination,
                                     TFileOperationType type, TFileOperationFlags flags,
                                     TFileCollisionBehavior collision, TKOVFileOperationProperties* counters,
                                     const IKovProgressControlPtr& progress);
    // Replaces file by a hard link to target: 0, 1 when the link step failed
    // (the file stays as it was), 2 for different roots, 4 when merging the
    // permissions failed. With force a file on another file system than the
    // target becomes a symbolic link to it, after the same comparison.
    static quint32 ReplaceFileByHardLink(const QString& file, const QString& target,
                                         TKOVFileOperationProperties* counters,
                                         TKOVFileOperationLogFileStream* log,
                                         const IKovProgressControlPtr& progress, bool force);
    // The object line of the log: "source" => "destination", or for
    // executes the source alone in double quotes.
    static void Log(const QString& source, const QString& destination, TFileOperationType type,
                    TKOVFileOperationLogFileStream* log);

    // Test seam: runs between the last check and the rename of a link
    // replacement, with the temporary name.
    static std::function<void(const QString& temporaryName)> BeforeLinkRename;

private:
    void WorkDone();

    QString fSource;
    TFileOperationRunPtr fRun;
    bool fRecordUndo;
};

// A whole recycle-bin delete, run on the program's pool. It keeps its own
// copy of the sources and no error dictionary: its caller has gone on.
class TKOVMoveToRecycleBinWorkItem : public TBasicWorkItem {
public:
    TKOVMoveToRecycleBinWorkItem(const TKovFileOperationPathList& sources, TFileOperationFlags flags,
                                 const QString& logFileName, const QString& title, quint64 window);
    void DoWork() override;

private:
    TKovFileOperationPathList fSource;
    TFileOperationFlags fFlags;
    QString fLogFileName;
    QString fProcessTitle;
    quint64 fHandle;
};

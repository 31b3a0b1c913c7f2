#pragma once

#include "FileOperation.h"

// Result codes of the engine that the system's error table does not name.
namespace FileOperationCode {
constexpr quint32 BadPathName = 161;      // the destination folder could not be created
constexpr quint32 EndOfMedia = 1100;      // the sources do not fit on the disc
constexpr quint32 DriveNotEmptied = 1127; // a drive root could not be emptied
constexpr quint32 ArchiveNotOpened = 1392;
} // namespace FileOperationCode

// The steps of one run after Execute's checks: the pass over the sources
// for each operation type, and the handling of one file or folder. Every
// step works on the run's own state.
class TFileOperationSteps {
public:
    // Confirmation, nested entries, system folders, progress, then the work
    // of the operation type; waits for the engine's pool unless fofAsync.
    static quint32 RunOperation(const TFileOperationRunPtr& run);

    static IKovProgressControlPtr CreateProgress(TFileOperationRun& run);
    static void WaitForPool(TFileOperationRun& run);

    // Moves, copies, executes and compresses, entry by entry.
    static quint32 OperateItems(const TFileOperationRunPtr& run);
    static quint32 DeletePermanently(const TFileOperationRunPtr& run);

    static QString BuildDestinationPath(TFileOperationRun& run, const QString& source);
    // recordUndo: the object is a top-level one of the undo script (a
    // folder that existed before is not; what went into it is).
    static quint32 OperateFile(const TFileOperationRunPtr& run, const QString& source, const QString& target,
                               bool recordUndo);
    static quint32 OperateFolder(const TFileOperationRunPtr& run, const QString& source,
                                 const QString& target, bool recordUndo);
    static quint32 SkipItem(TFileOperationRun& run, const QString& source, const QString& target,
                            quint32 code, const QString& message);
    // Shows the error of one item unless prompts are hidden; Ignore hides
    // the following ones, Cancel cancels the run.
    static void ReportOperationError(TFileOperationRun& run, quint32 code, const QString& path);
    // The undo script's record of an object that is complete now.
    static void RecordUndo(TFileOperationRun& run, const QString& source, const QString& target);
};

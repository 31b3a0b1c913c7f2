#pragma once

#include "PathList.h"
#include "ProgressControl.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class TKOVFileOperationLogFileStream;
class TFileOperationUndoScript;
enum class TKovDialogType;

// What one run of the file-operation engine does with its items.
enum TFileOperationType : quint8 {
    foMove,
    foCopy,
    foDelete,
    foZip,
    foExec,
    foCompress,
    foBurnDisc,
};

enum TFileOperationFlag : quint8 {
    fofDeleteToRecycleBin,
    fofPreserveDirStructure,
    fofCheckLongPaths,
    fofCreateDestination,
    fofPreservePermissions,
    fofForce,
    fofDeleteEmptyFolders,
    fofNoErrors,
    fofNoConfirmations,
    fofSilent,
    fofMultiThreading,
    fofCreateShortCuts,
    fofCreateLinks,
    fofIncludeDriveInDestPath,
    fofDeleteFilesAfterOperation,
    fofAsync,
};

// Flag n in bit n.
class TFileOperationFlags {
public:
    constexpr TFileOperationFlags() = default;
    constexpr TFileOperationFlags(std::initializer_list<TFileOperationFlag> flags)
    {
        for (const auto flag : flags)
            fBits |= quint16(1u << flag);
    }
    static constexpr TFileOperationFlags FromBits(quint16 bits)
    {
        TFileOperationFlags flags;
        flags.fBits = bits;
        return flags;
    }
    constexpr quint16 Bits() const { return fBits; }
    constexpr bool Has(TFileOperationFlag flag) const { return (fBits >> flag) & 1u; }
    constexpr TFileOperationFlags& Include(TFileOperationFlag flag)
    {
        fBits |= quint16(1u << flag);
        return *this;
    }
    constexpr TFileOperationFlags& Exclude(TFileOperationFlag flag)
    {
        fBits &= quint16(~(1u << flag));
        return *this;
    }
    constexpr TFileOperationFlags With(TFileOperationFlag flag) const { return TFileOperationFlags(*this).Include(flag); }
    constexpr TFileOperationFlags Without(TFileOperationFlag flag) const { return TFileOperationFlags(*this).Exclude(flag); }
    constexpr bool operator==(const TFileOperationFlags&) const = default;

private:
    quint16 fBits = 0;
};

enum TFileCollisionBehavior : quint8 {
    fcbKeepExisting,
    fcbRenameExisting,
    fcbReplaceExisting,
};

struct TFileOperationOptions {
    TFileOperationType OperationType = foCopy;
    TFileOperationFlags Flags;
    TFileCollisionBehavior CollisionBehavior = fcbKeepExisting;
};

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
    void AddWildCardToDirectories();
    quint64 FileCount(bool includeFilesOfFolders) const;
    void RemoveFilesInUse(TKOVFileOperationLogFileStream* logFile);
    // Drops every entry that lies below (or is) another entry.
    void RemoveSubPath();
    void SeperateDrives(std::unique_ptr<TKovPathList>& drives);
    void SeperateLongPathsAndDrives(std::unique_ptr<TKovPathList>& longPaths, std::unique_ptr<TKovPathList>& drives);

private:
    std::shared_ptr<TKovPathList> fSkippedItems;
};

// Path text to the error code of the item that failed or was missing.
using TFileOperationErrors = QHash<QString, quint32>;

// The state of one Execute call, handed to its steps. Each call owns its own,
// so a run on a pool thread (the recycle-bin work item) never meets the state
// of a run on the main thread.
struct TFileOperationRun {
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
    // The paths the undo script removes at its end, sorted, each once.
    TKovPathList UndoDeleteList;
    IKovProgressControlPtr Progress;

    // The answers of this run's prompts.
    bool OfferForcedDeletion = true;
    bool SkipSamePathSilently = false;
    bool RefuseLongNamesSilently = false;
    bool AcceptLongNamesSilently = false;
    bool PassMissingSilently = false;
};

// The file-operation engine: one operation over a list of files and folders,
// answering a system error code (0 on success).
class TFileOperation {
public:
    static quint32 Execute(const QString& source, const QString& destination, TFileOperationType type,
                           TFileOperationFlags flags, TFileCollisionBehavior collision,
                           const QString& progressTitle, const QString& logFileName, quint64 window);
    static quint32 Execute(TKovFileOperationPathList* sources, const QString& destination, TFileOperationType type,
                           TFileOperationFlags flags, TFileCollisionBehavior collision,
                           const QString& progressTitle, const QString& logFileName, quint64 window,
                           quint64 totalSize, const QString& undoScriptPath);
    static quint32 Execute(TKovFileOperationPathList* sources, const QString& destination, TFileOperationType type,
                           TFileOperationFlags flags, TFileCollisionBehavior collision,
                           const QString& progressTitle, const QString& logFileName, quint64 window,
                           quint64 totalSize, TFileOperationErrors* errors, const QString& undoScriptPath,
                           int preserveLevel);
    static quint32 Execute(TKovFileOperationPathList* sources, const QString& destination,
                           TFileOperationOptions options, const QString& progressTitle,
                           const QString& logFileName, quint64 window, quint64 totalSize,
                           TFileOperationErrors* errors, const QString& undoScriptPath, int preserveLevel);

    static bool WarnForSystemFolders(const QStringList& items, const QString& verb);

    // Every prompt of a run: writes the error line for the error kind, answers
    // the default without showing anything when the run's flags suppress the
    // kind, else asks through the thread-safe dialogs.
    static int AskUser(TFileOperationRun& run, const QString& message, int buttons, TKovDialogType kind);

    // The operation log and the undo script of a run.
    static bool CreateLogFile(const QString& logFileName, TFileOperationFlags flags,
                              std::shared_ptr<TKOVFileOperationLogFileStream>& log);
    static bool CreateUndoScript(TFileOperationRun& run);
    static void WriteUndoScriptHeader(TFileOperationRun& run);
    static void WriteUndoLine(TFileOperationRun& run, const QString& source, const QString& target);
    static void FinishUndoScript(TFileOperationRun& run);
    static QString GetLogFileName(const TKOVFileOperationLogFileStream* log);

    // The steps that hand the work to other components.
    static quint32 MoveToRecycleBin(TFileOperationRun& run);
    static quint32 MoveFilesToZip(TFileOperationRun& run);
    static quint32 BurnFilesToDisc(TFileOperationRun& run);
};

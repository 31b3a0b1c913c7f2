/*
 * Opens the two optional files of a run, the operation log and the undo script, and writes the
 * log's closing summary. Both open steps return whether the run may go on, not whether the file is
 * open. An empty path or a failure the user accepts leaves the pointer null and still gives true,
 * so users of either pointer must test it.
 */
#include "FileOperation.h"

#include "DateTime.h"
#include "DateUtils.h"
#include "Dialog.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "FileOperationUndoScript.h"
#include "Path.h"
#include "Streams.h"

namespace {

// AskUser takes its buttons as a mask with one bit per button number.
int okCancel()
{
    return (1 << dbOk) | (1 << dbCancel);
}

} // namespace

bool TFileOperation::CreateLogFile(const QString& logFileName, TFileOperationFlags flags,
                                   std::shared_ptr<TKOVFileOperationLogFileStream>& log)
{
    // Drops any earlier stream first, so a failed open cannot leave the caller holding an old log.
    log.reset();
    if (logFileName.isEmpty())
        return true;
    // A bare file name has no folder part, and then no directory is created.
    const QString folder = TPath::ExtractFilePath(logFileName);
    if (!folder.isEmpty())
        IOForceDirectories(folder);
    try {
        log = std::make_shared<TKOVFileOperationLogFileStream>(logFileName, true);
    } catch (const Exception& e) {
        const QString message = QStringLiteral("Error while creating log file \"%1\":").arg(logFileName) +
                                QStringLiteral("\r\n") + e.Message() + QStringLiteral("\r\n\r\n") +
                                QStringLiteral("Press \"Cancel\" to abort the operation.");
        // Only Cancel stops the run. With errors suppressed AskUser answers No, which differs from
        // drCancel, so a silent run carries on without a log.
        return AskUser(message, nullptr, okCancel(), TKovDialogType::dtError, nullptr, flags) != drCancel;
    }
    return true;
}

bool TFileOperation::CreateUndoScript(TFileOperationRun& run)
{
    run.UndoScript.reset();
    const QString& path = run.UndoScriptPath;
    if (path.isEmpty())
        return true;
    // Asked before the script is opened, so Cancel returns while the existing file is still
    // untouched by this step.
    if (IOFileExists(path)) {
        const QString message = QStringLiteral("A file named \"%1\" already exists.").arg(path) +
                                QStringLiteral("\r\n\r\n") +
                                QStringLiteral("Press \"Cancel\" to abort the operation.") +
                                QStringLiteral("\r\n") + QStringLiteral("Press \"OK\" to continue.");
        if (AskUser(message, nullptr, okCancel(), TKovDialogType::dtWarning, nullptr, run.Flags()) ==
            drCancel)
            return false;
    }
    try {
        run.UndoScript = std::make_shared<TFileOperationUndoScript>(path);
    } catch (const Exception& e) {
        // The path is filled in before the exception text is appended, so a percent sequence in
        // that text is not taken for a placeholder.
        const QString message = QStringLiteral("Error while creating undo script file \"%1\":").arg(path) +
                                QStringLiteral("\r\n") + e.Message() + QStringLiteral("\r\n\r\n") +
                                QStringLiteral("Press \"Cancel\" to abort the operation.");
        return AskUser(message, nullptr, okCancel(), TKovDialogType::dtError, nullptr, run.Flags()) !=
               drCancel;
    }
    return true;
}

QString TFileOperation::GetLogFileName(const TKOVFileOperationLogFileStream* log)
{
    return log ? log->FileName() : QString();
}

// Each counter is read separately, so the line is consistent only once the work items have
// finished. Three affected and one failed object give "Affected objects: 3 | Failed objects: 1 |
// Invalid objects: 0".
void TKOVFileOperationProperties::LogToStream(TKOVFileOperationLogFileStream* log) const
{
    if (!log)
        return;
    const QString now = TDateUtils::DateTimeToString(Now(), true);
    log->WriteWideStringLine(OperationCanceledByUser()
                                 ? QStringLiteral("File operation canceled by user at %1.").arg(now)
                                 : QStringLiteral("Finished file operation at %1.").arg(now),
                             true);
    log->WriteWideStringLine(QStringLiteral("Affected objects: %1 | Failed objects: %2 | Invalid objects: %3")
                                 .arg(AffectedFiles())
                                 .arg(FailedFiles())
                                 .arg(InvalidFiles()),
                             true);
    if (DeletedFolders() > 0)
        log->WriteWideStringLine(QStringLiteral("Empty directories deleted: %1").arg(DeletedFolders()), true);
}

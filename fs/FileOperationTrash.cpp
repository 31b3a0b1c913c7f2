#include "FileOperation.h"

#include "Dialog.h"
#include "DirectoryHelpers.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "FileOperationSteps.h"
#include "KovFileOperation.h"
#include "Path.h"
#include "Streams.h"
#include "SysErrors.h"
#include "VolumeInformation.h"

#include <sys/stat.h>

#include <cerrno>

// The recycle bin is the freedesktop Trash, reached through the shell's file
// operation (its progress window; the Trash is the undo). What no trash takes
// stays where it was and is reported; with fofForce the user is asked once whether to
// delete it for good. Long entries are trashed in place: a detour through a
// temporary folder would lose their original path. A drive root is a mount
// point, whose content is emptied.
quint32 TFileOperation::MoveToRecycleBin(TFileOperationRun& run)
{
    quint32 result = 0;
    TKovFileOperationPathList copy(run.Sources->Strings());
    std::unique_ptr<TKovPathList> drives;
    copy.SeperateDrives(drives);
    if (drives) {
        for (const QString& root : drives->Strings())
            if (!IODeleteFileOrFolder(root, true, false))
                result = FileOperationCode::DriveNotEmptied;
    }
    bool aborted = false;
    if (!copy.IsEmpty()) {
        // The shell's file operation, in its progress window, with the Trash as its undo.
        TKovFileOperation shell;
        shell.Operation = TKovOperationType::otDelete;
        shell.SetSourceFiles(copy);
        shell.Title = run.ProgressTitle;
        shell.Options = soAllowUndo;
        // With fofForce the question below names what the Trash refused:
        // the shell's error box would only say it once more.
        if (run.Has(fofNoErrors) || run.Has(fofForce))
            shell.Options |= soNoErrorUI;
        if (run.Has(fofNoConfirmations))
            shell.Options |= soNoConfirmation;
        if (run.Has(fofSilent))
            shell.Options |= soSilent;
        if (shell.Execute()) {
            result = 0;
        } else if (shell.OperationAborted()) {
            aborted = true;
            result = WinError::CANCELLED;
            run.Counters.CancelOperation();
        } else {
            result = shell.LastErrorCode();
            run.WriteLogLine(
                QStringLiteral("\"Move Files to Recycle Bin\" operation terminated with the error message: %1")
                    .arg(SysErrorMessage(result)));
        }
    }

    TKovFileOperationPathList remaining;
    const auto stillThere = [](const QString& entry) {
        struct stat st;
        return ::lstat(FileNames::Encode(entry).constData(), &st) == 0 ||
               (errno != ENOENT && errno != ENOTDIR);
    };
    const auto failed = [&](const QString& entry) {
        quint32 code = IOGetDeleteAccessError(entry);
        if (code == 0)
            code = result != 0 ? result : WinError::ACCESS_DENIED;
        run.RecordFailure(entry, code);
        run.WriteLogLine(
            QStringLiteral("Error") + QStringLiteral(": ") +
            QStringLiteral("Error while %1 file \"%2\".").arg(QStringLiteral("deleting"), entry));
    };
    for (const QString& entry : run.Sources->Strings()) {
        run.WriteLogLine(u'"' + entry + u'"');
        if (IsDriveLetterPath(entry) || !stillThere(entry)) {
            run.Counters.IncAffectedFiles();
            if (run.Has(fofDeleteEmptyFolders)) {
                const int count = DeleteEmptyFolder(TPath::ExtractFilePath(entry), true);
                if (count > 0)
                    run.Counters.IncDeletedFolders(quint32(count));
            }
        } else if (run.Has(fofForce) && !aborted) {
            // Decided after the question below.
            remaining.Add(entry);
        } else {
            failed(entry);
        }
    }
    if (remaining.IsEmpty())
        return result;

    if (!run.Has(fofNoConfirmations) &&
        TDialog::Show(QStringLiteral("Confirm Delete Operation"),
                      QStringLiteral("Some of the items could not be moved to the recycle bin.") +
                          QStringLiteral("\r\n") +
                          QStringLiteral("Do you want to remove these items from the disk?"),
                      TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo) != drYes) {
        for (const QString& entry : remaining.Strings()) {
            failed(entry);
            run.AddSkipped(entry);
        }
        return result;
    }
    if (run.Errors)
        run.Errors->clear();
    TFileOperationFlags flags = TFileOperationFlags{fofForce, fofSilent};
    if (run.Has(fofDeleteEmptyFolders))
        flags.Include(fofDeleteEmptyFolders);
    // The nested run writes its own block into the same log: this run's
    // stream lets go of the file meanwhile and takes it up again at its end.
    const QString logName = GetLogFileName(run.Log.get());
    run.Log.reset();
    result = Execute(&remaining, QString(), {foDelete, flags, fcbKeepExisting}, QString(), logName,
                     run.WindowHandle, 0, run.Errors, QString(), 0);
    CreateLogFile(logName, run.Flags(), run.Log);
    for (const QString& entry : remaining.Strings()) {
        if (stillThere(entry)) {
            failed(entry);
            run.AddSkipped(entry);
        } else {
            run.Counters.IncAffectedFiles();
        }
    }
    return result;
}

/*
 * Carries out one run over its source list: RunOperation asks for consent, prunes the list and
 * picks the branch, and the item loops then hand entries to OperateFolder, which recurses, and
 * OperateFile, which does or queues the work. The run object is shared by all steps and holds the
 * counters, log, undo script and the answers that silence later questions. Without
 * fofMultiThreading an item is finished when its call returns. With it, files are only queued, and
 * work that needs their outcome waits in FinishingSteps until the pool is done.
 */
#include "FileOperationSteps.h"

#include "Dialog.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "FileOperationUndoScript.h"
#include "FileOperationWorkItems.h"
#include "Path.h"
#include "Streams.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "WorkerThreadPool.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int LongPathLimit = 260;

QString stepsWithSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// Button n is bit n, so several buttons fit into the one int that AskUser takes.
int buttonsOf(std::initializer_list<TKovDialogButton> buttons)
{
    int bits = 0;
    for (const TKovDialogButton b : buttons)
        bits |= 1 << b;
    return bits;
}

// The object itself, a link not followed.
bool statObject(const QString& path, struct stat& st)
{
    return ::lstat(FileNames::Encode(path).constData(), &st) == 0;
}

bool isRealFolder(const QString& path)
{
    struct stat st;
    return statObject(path, st) && S_ISDIR(st.st_mode);
}

QString folderNameOf(const QString& path)
{
    // For "/a/b/c.txt" this gives "b". The delimiter has to go first, because the name after a
    // trailing one is empty.
    return TPath::ExtractFileName(WithoutTrailingDelimiter(TPath::ExtractFilePath(path)));
}

QString fromToText(const QString& source, const QString& target, TFileOperationType type)
{
    if (type == foMove || type == foCopy)
        return QStringLiteral("From \"%1\" to \"%2\"").arg(folderNameOf(source), folderNameOf(target));
    return QStringLiteral("From \"%1\"").arg(folderNameOf(source));
}

// Same object: the same text, or one file reached by two names.
bool samePath(const QString& source, const QString& target)
{
    // The text test also works for paths that do not exist. The device and inode test finds hard
    // links to one file, while a symbolic link to the source counts as a different object, since
    // links are not followed.
    if (WithoutTrailingDelimiter(source) == WithoutTrailingDelimiter(target))
        return true;
    struct stat a, b;
    return statObject(source, a) && statObject(target, b) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Mode and times of a folder the run made, as the source has them (set
// after its content went in, which changes its times).
void copyFolderAttributes(const struct stat& source, const QString& target)
{
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and cuts off the file
    // type bits of st_mode. A failure of either call is not reported.
    const QByteArray t = FileNames::Encode(target);
    ::chmod(t.constData(), source.st_mode & 07777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::utimensat(AT_FDCWD, t.constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Answers whether the skip question was answered; false: the run is canceled.
bool askSamePath(TFileOperationRun& run, const QString& question, const QString& target)
{
    if (run.SkipSamePathSilently)
        return true;
    // Yes means that this file is left out, not that it is overwritten; callers go on to SkipItem
    // when they get true. "Yes to all" answers the question for the rest of the run.
    const int answer = TFileOperation::AskUser(
        run, question + QStringLiteral("\r\n\"%1\"\r\n\r\nIgnore this File?").arg(target),
        buttonsOf({dbYes, dbYesToAll, dbCancel}), TKovDialogType::dtConfirmation);
    if (answer == drCancel) {
        run.Counters.CancelOperation();
        return false;
    }
    if (answer == drYesToAll)
        run.SkipSamePathSilently = true;
    return true;
}

const QString SamePathMessage = QStringLiteral("Source and Destination file are equal.");

// After a burn, the items written whole (the burn step leaves only those
// among the sources) go to the Trash in a run of their own, without log; this
// run's log lets go of the file meanwhile and takes it up again after.
void MoveBurnedToTrash(TFileOperationRun& run)
{
    // The name is read from the open log, so it must be fetched before the reset.
    const QString logName = TFileOperation::GetLogFileName(run.Log.get());
    run.Log.reset();
    TKovFileOperationPathList burned(run.Sources->Strings());
    const TFileOperationFlags flags = run.Flags().With(fofDeleteToRecycleBin).Without(fofDeleteFilesAfterOperation);
    // The outcome of this inner run is not used: the burn keeps its own result even when the move
    // to the Trash fails.
    TFileOperation::Execute(&burned, QString(), foDelete, flags, fcbKeepExisting, run.ProgressTitle, QString(),
                            run.WindowHandle, 0, QString());
    TFileOperation::CreateLogFile(logName, run.Flags(), run.Log);
}

} // namespace

quint32 TFileOperationSteps::RunOperation(const TFileOperationRunPtr& runPtr)
{
    TFileOperationRun& run = *runPtr;
    const TFileOperationType type = run.Options.OperationType;
    // foBurnDisc is the last value of the enum, so a larger one can only come from a cast. The
    // check throws before any item is touched; a type added after foBurnDisc needs this bound
    // raised.
    if (type > foBurnDisc) {
        EUnknownEnumException error(QStringLiteral("TFileOperationType"), int(type));
        error.SetMessage(QStringLiteral("KOVFileOperation: Unknown operation type ") +
                         QString::number(int(type)));
        throw error;
    }
    // Only a permanent deletion asks here; the recycle bin and fofNoConfirmations both pass it by.
    if (type == foDelete && !run.Has(fofDeleteToRecycleBin) && !run.Has(fofNoConfirmations)) {
        const QString verb = QStringLiteral("permanently delete");
        QString text;
        if (run.Sources->Count() == 1) {
            const QString path = (*run.Sources)[0];
            QString name = TPath::ExtractFileName(path);
            // A path such as "/" has no file name part, so the whole path is shown instead.
            if (name.isEmpty())
                name = path;
            text = QStringLiteral("Are you sure you want to %1 %2?").arg(verb, name);
        } else {
            text = QStringLiteral("Are you sure you want to %1 these %2 items?")
                       .arg(verb)
                       .arg(run.Sources->Count());
        }
        if (TDialog::Show(QStringLiteral("Confirm Delete Operation"), text, TKovDialogType::dtConfirmation,
                          {dbYes, dbNo}, drOk) != drYes)
            return WinError::CANCELLED;
    }
    // With "/a" and "/a/x" both listed, "/a/x" would be handled twice, and after a move or
    // deletion of "/a" it would be reported as missing. Executing keeps the list as given.
    if (type != foExec)
        run.Sources->RemoveSubPath();
    // These are the types that take the sources away; zipping is worded as a move for the same
    // reason.
    if (type == foMove || type == foZip || type == foDelete) {
        if (!TFileOperation::WarnForSystemFolders(
                run.Sources->Strings(), type == foDelete ? QStringLiteral("delete") : QStringLiteral("move")))
            return WinError::CANCELLED;
    }
    // Made after the questions and the pruning, so a refused run shows no progress and the final
    // list is in place.
    run.Progress = CreateProgress(run);

    quint32 result = 0;
    switch (type) {
    case foMove:
    case foCopy:
    case foExec:
    case foCompress:
        result = OperateItems(runPtr);
        break;
    case foDelete:
        result = run.Has(fofDeleteToRecycleBin) ? TFileOperation::MoveToRecycleBin(run)
                                                : DeletePermanently(runPtr);
        break;
    case foZip:
        result = TFileOperation::MoveFilesToZip(run);
        break;
    case foBurnDisc:
        result = TFileOperation::BurnFilesToDisc(run);
        // Needs a burn without error and at least one source left in the list.
        if (result == 0 && run.Has(fofDeleteFilesAfterOperation) && run.Sources && !run.Sources->IsEmpty())
            MoveBurnedToTrash(run);
        break;
    }
    // The order matters: finishing steps set folder times and remove emptied source folders, and
    // files still in the pool would change those times or keep the folders filled. OperateFolder
    // adds a folder's steps after those of its subfolders, so inner folders are removed before
    // outer ones.
    WaitForPool(run);
    for (const auto& step : run.FinishingSteps)
        step();
    run.FinishingSteps.clear();
    return result;
}

QString TFileOperationSteps::BuildDestinationPath(TFileOperationRun& run, const QString& source)
{
    QString folder = stepsWithSlash(run.DestinationFolder);
    // A PreserveLevel of -1 turns the structure off even when the flag is set; level 0 keeps the
    // whole source folder, and other levels drop leading parents unless the drive is to be
    // included.
    if (run.Has(fofPreserveDirStructure) && run.PreserveLevel != -1) {
        const QString sourceFolder = TPath::ExtractFilePath(source);
        QString part;
        if (run.Has(fofIncludeDriveInDestPath) || run.PreserveLevel == 0)
            part = TPath::RemoveDriveIndicatorChar(sourceFolder);
        else
            part = TPath::RemoveLeadingParentDirectories(sourceFolder, run.PreserveLevel);
        // The part is appended to a folder that already ends in a slash: "/dst/" and "/a/b/"
        // become "/dst/a/b/", and the file lands at "/dst/a/b/c.txt".
        while (part.startsWith(u'/'))
            part.remove(0, 1);
        folder = stepsWithSlash(folder + part);
        if (!IODirectoryExists(folder)) {
            // The folders made here are the run's: the undo script removes them
            // again when they are empty.
            if (run.UndoScript) {
                // Must run before the folders are made, since afterwards none is missing. If only
                // "/dst" exists and "/dst/a/b" is needed, "/dst/a/b" is noted first and then
                // "/dst/a"; the walk stops at "/dst".
                QString missing = WithoutTrailingDelimiter(folder);
                while (!missing.isEmpty() && !IODirectoryExists(missing) && missing != u"/") {
                    run.UndoScript->RemoveFolderAtEnd(missing);
                    missing = WithoutTrailingDelimiter(TPath::ExtractFilePath(missing));
                }
            }
            bool created = false;
            // Failing to take over the permissions is only logged; the folder is then made the
            // plain way, so the file itself is not given up.
            if (run.Has(fofPreservePermissions)) {
                const quint32 err = IOForceDirectoriesWithTemplate(folder, sourceFolder);
                created = err == 0;
                if (!created)
                    run.WriteLogLine(QStringLiteral("Error preserving the permissions of file \"%1\". ")
                                         .arg(sourceFolder) +
                                     SysErrorMessage(err));
            }
            if (!created)
                IOForceDirectories(folder);
        }
    }
    return folder + TPath::ExtractFileName(source);
}

quint32 TFileOperationSteps::OperateItems(const TFileOperationRunPtr& runPtr)
{
    TFileOperationRun& run = *runPtr;
    const TFileOperationType type = run.Options.OperationType;
    quint32 result = 0;
    const QStringList entries = run.Sources->Strings();
    for (const QString& entry : entries) {
        if (run.ProgressCancelled()) {
            run.Counters.CancelOperation();
            result = WinError::CANCELLED;
            break;
        }
        // Stays empty when compressing, while executing uses the same destination for all entries.
        QString target;
        if (type == foMove || type == foCopy)
            target = BuildDestinationPath(run, entry);
        else if (type == foExec)
            target = run.Destination;
        const QString text = fromToText(entry, target, type);
        // The step of 0 shows the name before the work and the step of 1 below counts it
        // afterwards. With the pool, queuing returns before the work is done, so neither is made
        // here.
        if (run.Progress && !run.Has(fofMultiThreading) && !run.ProgressCancelled())
            run.Progress->StepIt(0, TPath::ExtractFileName(entry), text);
        struct stat st;
        // As links are not followed, a dangling link still counts as present, and a link to a
        // folder is handled as a file instead of being entered.
        if (statObject(entry, st)) {
            result = S_ISDIR(st.st_mode) ? OperateFolder(runPtr, entry, target, true)
                                         : OperateFile(runPtr, entry, target, true);
        } else {
            result = WinError::FILE_NOT_FOUND;
            // A caller that collects errors in run.Errors gets the code there instead of a
            // question. Otherwise Ignore silences the question for later missing entries, Ok
            // passes only this one, and Cancel ends the run.
            if (run.PassMissingSilently || run.Errors) {
                run.WriteLogLine(QStringLiteral("Error for object \"%1\":").arg(entry) + u' ' +
                                 SysErrorMessage(result));
            } else {
                const int answer =
                    TFileOperation::AskUser(run, QStringLiteral("A file \"%1\" does not exist.").arg(entry),
                                            buttonsOf({dbOk, dbCancel, dbIgnore}), TKovDialogType::dtError);
                if (answer == drIgnore)
                    run.PassMissingSilently = true;
                else if (answer == drCancel)
                    run.Counters.CancelOperation();
            }
            {
                // Work items queued for earlier entries may still be running and share this run,
                // hence the lock.
                std::lock_guard<std::recursive_mutex> lock(run.Lock);
                if (run.Errors)
                    run.Errors->insert(entry, result);
            }
            run.Counters.IncInvalidFiles();
            run.Counters.SetLastErrorCode(result);
        }
        if (run.Counters.OperationCanceledByUser())
            break;
        if (result != 0)
            run.AddSkipped(entry);
        if (run.Progress && !run.Has(fofMultiThreading) && !run.ProgressCancelled())
            run.Progress->StepIt(1, TPath::ExtractFileName(entry), text);
    }
    return result;
}

quint32 TFileOperationSteps::SkipItem(TFileOperationRun& run, const QString& source, const QString& target,
                                      quint32 code, const QString& message)
{
    // Skipping asks nothing itself; questions belong to the caller. The code is handed back so
    // that callers can return it directly and the entry ends up among the skipped ones.
    run.RecordFailure(source, code);
    // Held over both log writes, so that lines of another thread using the same lock do not come
    // between the item and its error.
    std::lock_guard<std::recursive_mutex> lock(run.Lock);
    if (run.Log) {
        TKOVSingleFileOperationWorkItem::Log(source, target, run.Options.OperationType, run.Log.get());
        run.WriteLogLine(QStringLiteral("Error") + QStringLiteral(": ") + message);
    }
    return code;
}

void TFileOperationSteps::ReportOperationError(TFileOperationRun& run, quint32 code, const QString& path)
{
    // A cancellation is the user's own choice and needs no message.
    if (code == WinError::CANCELLED)
        return;
    const TFileOperationType type = run.Options.OperationType;
    QString message;
    // Indexed by the operation type, so the order must follow the enum: foMove is 0, foZip is 3
    // and has no verb, foCompress is 5. The bound below keeps foBurnDisc, which is 6, from reading
    // past the end.
    static const char* const verbs[] = {"moving", "copying", "deleting", nullptr, "executing", "compressing"};
    if (type <= foCompress && verbs[type]) {
        message = QStringLiteral("Error while %1 file \"%2\".").arg(QString::fromLatin1(verbs[type]), path);
        if (type != foExec)
            message += QStringLiteral("\r\n") + SysErrorMessage(code);
        message += QStringLiteral("\r\n\r\n");
    }
    message += QStringLiteral("Press \"Ignore\" to hide all errors.");
    const int answer =
        TFileOperation::AskUser(run, message, buttonsOf({dbOk, dbCancel, dbIgnore}), TKovDialogType::dtError);
    // Ok goes on and asks again at the next error, while Ignore changes the run's own flags and so
    // holds for what follows.
    if (answer == drCancel)
        run.Counters.CancelOperation();
    else if (answer == drIgnore)
        run.Options.Flags.Include(fofNoErrors);
}

void TFileOperationSteps::RecordUndo(TFileOperationRun& run, const QString& source, const QString& target)
{
    if (!run.UndoScript)
        return;
    // A move is undone by moving the target back, a copy by removing it. The other types change
    // nothing in the script.
    if (run.Options.OperationType == foMove)
        run.UndoScript->MoveBack(target, source);
    else if (run.Options.OperationType == foCopy)
        run.UndoScript->RemoveAtEnd(target);
}

quint32 TFileOperationSteps::OperateFile(const TFileOperationRunPtr& runPtr, const QString& source,
                                         const QString& target, bool recordUndo)
{
    TFileOperationRun& run = *runPtr;
    const TFileOperationType type = run.Options.OperationType;
    // A local copy, because a successful backup below changes the behavior for this one file and
    // not for the run.
    TFileCollisionBehavior collision = run.Options.CollisionBehavior;
    if (type == foMove || type == foCopy) {
        struct stat existing;
        const bool targetExisted = statObject(target, existing);
        // Tested before the collision rules: with fcbReplaceExisting a file would otherwise be
        // replaced by itself.
        if (targetExisted && samePath(source, target)) {
            if (!askSamePath(run, SamePathMessage, target))
                return WinError::CANCELLED;
            return SkipItem(run, source, target, WinError::SHARING_VIOLATION, SamePathMessage);
        }
        // A target of 259 characters passes, one of 260 is questioned. An earlier "No to all" wins
        // over fofNoConfirmations, which counts as "Yes to all".
        if (run.Has(fofCheckLongPaths) && target.size() >= LongPathLimit) {
            const QString tooLong = QStringLiteral("is longer than %1 characters.").arg(LongPathLimit);
            int answer = drYes;
            if (run.RefuseLongNamesSilently)
                answer = drNo;
            else if (run.Has(fofNoConfirmations))
                answer = drYesToAll;
            else
                answer = TFileOperation::AskUser(
                    run,
                    QStringLiteral("The new file name") + QStringLiteral("\r\n \"%1\" \r\n").arg(target) +
                        tooLong + QStringLiteral("\r\n") +
                        QStringLiteral(
                            "The Windows Explorer cannot handle files with more than %1 characters "
                            "correctly.")
                            .arg(LongPathLimit) +
                        QStringLiteral("\r\n\r\n") +
                        QStringLiteral("%1 the file anyway?")
                            .arg(type == foCopy ? QStringLiteral("Copy") : QStringLiteral("Move")),
                    buttonsOf({dbYes, dbNo, dbYesToAll, dbNoToAll}), TKovDialogType::dtConfirmation);
            if (answer == drNoToAll)
                run.RefuseLongNamesSilently = true;
            if (answer == drNo || answer == drNoToAll)
                return SkipItem(run, source, target, WinError::FILENAME_EXCED_RANGE,
                                QStringLiteral("The new file name") + u' ' + tooLong);
            // Takes the check out of the run's flags, so later targets are not measured at all.
            if (answer == drYesToAll)
                run.Options.Flags.Exclude(fofCheckLongPaths);
        }
        // The undo script removes only copies that the run created.
        if (type == foCopy && targetExisted)
            recordUndo = false;
        if (collision != fcbReplaceExisting && targetExisted) {
            if (collision == fcbKeepExisting)
                return SkipItem(run, source, target, WinError::FILE_EXISTS,
                                QStringLiteral("A file \"%1\" already exists.").arg(target));
            // With the pool the backup is not made here: fcbRenameExisting is passed on unchanged
            // to the work item.
            if (!run.Has(fofMultiThreading)) {
                // The old target is kept as a backup; without one it is not replaced.
                const quint32 err = IORotateBackupFiles(target, 1 << 30);
                if (err != 0) {
                    TFileOperation::AskUser(
                        run,
                        QStringLiteral("Error while creating backup file \"%1\".").arg(target) +
                            QStringLiteral("\r\n") + SysErrorMessage(err),
                        buttonsOf({dbOk}), TKovDialogType::dtError);
                    run.RecordFailure(source, err);
                    return err;
                }
                // The old target has been rotated away, so the operation below must not be told to
                // rename once more.
                collision = fcbReplaceExisting;
            }
        }
    }
    if (run.Has(fofMultiThreading)) {
        // The 0 returned here means queued, not done. The item receives the run and recordUndo
        // because the undo, log and counter code below is not reached for it.
        TFileOperation::Pool().AddWorkItem(std::make_shared<TKOVSingleFileOperationWorkItem>(
            source, target, type, run.Flags(), collision, runPtr, recordUndo));
        return 0;
    }
    const quint32 result = TKOVSingleFileOperationWorkItem::OperateSingleFile(
        source, target, type, run.Flags(), collision, &run.Counters, run.Progress);
    // Recorded only after success, so the script does not try to undo something that did not
    // happen.
    if (result == 0 && recordUndo)
        RecordUndo(run, source, target);
    {
        std::lock_guard<std::recursive_mutex> lock(run.Lock);
        TKOVSingleFileOperationWorkItem::Log(source, target, type, run.Log.get());
    }
    if (result != 0) {
        run.RecordFailure(source, result);
        // For an execution the message names the destination, in the other cases the source.
        ReportOperationError(run, result, type == foExec ? target : source);
    } else {
        run.Counters.IncAffectedFiles();
        run.AddWritten(source, target);
    }
    return result;
}

quint32 TFileOperationSteps::OperateFolder(const TFileOperationRunPtr& runPtr, const QString& source,
                                           const QString& target, bool recordUndo)
{
    TFileOperationRun& run = *runPtr;
    const TFileOperationType type = run.Options.OperationType;
    // A folder is compressed as one item, without going through its children.
    if (type == foCompress)
        return OperateFile(runPtr, source, target, recordUndo);
    const bool movesOrCopies = type == foMove || type == foCopy;
    bool existed = false;
    // Read before any child is handled, because moving children out changes the folder's times and
    // the folder itself may be gone at the end. The zeros stand if the read fails.
    struct stat sourceStat {};
    statObject(source, sourceStat);
    if (movesOrCopies) {
        // Copying "/a" to "/a/b" would make the new folder part of the source being listed, so the
        // run would meet its own copies.
        if (samePath(source, target) || TPath::IsSubPathOf(source, target)) {
            if (!askSamePath(run,
                             QStringLiteral("The destination directory is a sub directory of the source "
                                            "directory."),
                             target))
                return WinError::CANCELLED;
            return SkipItem(run, source, target, WinError::SHARING_VIOLATION, SamePathMessage);
        }
        struct stat st;
        // An existing real folder is merged into, and collisions are then decided file by file.
        // Anything else of that name, a link to a folder included, makes the whole source folder
        // be skipped whatever the collision behavior is.
        if (statObject(target, st)) {
            if (!S_ISDIR(st.st_mode))
                return SkipItem(run, source, target, WinError::FILE_EXISTS,
                                QStringLiteral("A file \"%1\" already exists.").arg(target));
            existed = true;
        } else {
            quint32 err = 0;
            if (run.Has(fofPreservePermissions))
                err = IOForceDirectoriesWithTemplate(target, source);
            else if (!IOForceDirectories(target))
                err = IOGetFindError(TPath::ExtractFilePath(target));
            // The existence test catches a creation that failed without a code; PATH_NOT_FOUND
            // then makes sure that the caller sees a value other than 0.
            if (err != 0 || !IODirectoryExists(target)) {
                if (err == 0)
                    err = WinError::PATH_NOT_FOUND;
                run.RecordFailure(source, err);
                ReportOperationError(run, err, source);
                return err;
            }
            // With the pool it is not known here whether the folder will be filled completely, so
            // it is noted by itself and its files are recorded separately.
            if (run.Has(fofMultiThreading) && run.UndoScript)
                run.UndoScript->RemoveFolderAtEnd(target);
        }
    }
    // Asked before the listing, because a plain list of names cannot tell a folder that failed to
    // open from an empty one.
    const quint32 listError = GetFolderAccessError(source);
    if (listError != 0) {
        run.RecordFailure(source, listError);
        run.WriteLogLine(QStringLiteral("Error for object \"%1\":").arg(source) + u' ' +
                         SysErrorMessage(listError));
        return listError;
    }
    // Single-threaded, a folder the run made and filled completely is one
    // object of the undo script; else its children are.
    const bool wholeFolder = recordUndo && movesOrCopies && !existed && !run.Has(fofMultiThreading);
    // Remembers where the script stands before the children add to it, for the Rollback below.
    const int mark = run.UndoScript ? run.UndoScript->Mark() : 0;
    quint32 result = 0;
    bool complete = true;
    // A folder's own name may hold "*" or "?": its children are listed
    // through the pattern "*" below it, never through its name.
    const QStringList children = IOGetFileList(source + QStringLiteral("/*"), true, false, true);
    for (const QString& child : children) {
        const QString childTarget =
            type == foExec
                ? run.Destination
                : (movesOrCopies ? stepsWithSlash(target) + TPath::ExtractFileName(child) : QString());
        // Only real folders are entered, so a link that points back up the tree cannot cause
        // endless recursion.
        const quint32 r = isRealFolder(child) ? OperateFolder(runPtr, child, childTarget, recordUndo)
                                              : OperateFile(runPtr, child, childTarget, recordUndo);
        // One failed child does not stop its siblings, and a later success does not clear the
        // code: 0, FILE_EXISTS, 0 returns FILE_EXISTS.
        if (r != 0) {
            result = r;
            complete = false;
        }
        if (run.Counters.OperationCanceledByUser()) {
            complete = false;
            break;
        }
    }
    const bool threads = run.Has(fofMultiThreading);
    // A folder that was there before the run keeps its own mode and times.
    if (movesOrCopies && !existed) {
        if (threads)
            run.FinishingSteps.push_back([sourceStat, target] { copyFolderAttributes(sourceStat, target); });
        else
            copyFolderAttributes(sourceStat, target);
    }
    bool sourceRemoved = false;
    if (type == foMove) {
        // The step refers to the run itself but holds copies of the locals, which are gone by
        // then; RunOperation executes it before it returns, while the run still exists.
        if (threads)
            run.FinishingSteps.push_back([&run, source, sourceStat, recordUndo] {
                // Only an emptied folder is removed, so one with skipped or failed children stays
                // with them at the source.
                if (DeleteEmptyFolder(source, false) > 0 && recordUndo && run.UndoScript)
                    run.UndoScript->FolderAttributes(source, sourceStat.st_mode & 07777, sourceStat.st_mtim.tv_sec,
                                                     sourceStat.st_mtim.tv_nsec);
            });
        else
            sourceRemoved = DeleteEmptyFolder(source, false) > 0;
    }
    if (wholeFolder && complete && run.UndoScript) {
        // The entries of the children, those of nested folders included, give way to one for the
        // folder. Three files moved with their folder are thus undone by a single move back.
        run.UndoScript->Rollback(mark, target);
        RecordUndo(run, source, target);
    } else if (recordUndo && sourceRemoved && run.UndoScript) {
        // Its content goes back one by one; the folder gets its mode and
        // times back afterwards.
        run.UndoScript->FolderAttributes(source, sourceStat.st_mode & 07777, sourceStat.st_mtim.tv_sec,
                                         sourceStat.st_mtim.tv_nsec);
    }
    return result;
}

quint32 TFileOperationSteps::DeletePermanently(const TFileOperationRunPtr& runPtr)
{
    TFileOperationRun& run = *runPtr;
    quint32 result = 0;
    const QStringList entries = run.Sources->Strings();
    for (const QString& entry : entries) {
        // A folder raises the maximum by the number of items in it, so that the progress range
        // takes in its content as well as the entry.
        if (run.Progress && isRealFolder(entry))
            run.Progress->SetMax(run.Progress->GetMax() + int(IOCountFolderItems(entry, false)));
        if (run.Has(fofMultiThreading)) {
            TFileOperation::Pool().AddWorkItem(std::make_shared<TKOVSingleFileOperationWorkItem>(
                entry, QString(), foDelete, run.Flags(), fcbKeepExisting, runPtr, false));
            result = 0;
        } else {
            result = TKOVSingleFileOperationWorkItem::OperateSingleFile(
                entry, QString(), foDelete, run.Flags(), fcbKeepExisting, &run.Counters, run.Progress);
            // Force is offered only where it may help and was not settled before: not after a
            // cancellation or for a missing entry, not after "No to all", not when force is
            // already on or questions are unwanted, and only to a local administrator.
            if (result != 0 && result != WinError::CANCELLED && result != WinError::FILE_NOT_FOUND &&
                run.OfferForcedDeletion && !run.Has(fofForce) && !run.Has(fofNoConfirmations) &&
                TSystem::IsLocalAdmin()) {
                const int answer = TFileOperation::AskUser(
                    run,
                    QStringLiteral("Error While Deletion") + QStringLiteral("\r\n") +
                        QStringLiteral("The file \"%1\" could not be deleted.").arg(entry) +
                        QStringLiteral("\r\n") + SysErrorMessage(result) + QStringLiteral("\r\n") +
                        QStringLiteral("Press \"Yes\" if you want to force the deletion."),
                    buttonsOf({dbYes, dbNo, dbYesToAll, dbNoToAll}), TKovDialogType::dtError);
                // "Yes to all" stores fofForce in the run for later entries, while a plain Yes
                // adds it only to the flags of the one retry below.
                if (answer == drYesToAll)
                    run.Options.Flags.Include(fofForce);
                if (answer == drNoToAll)
                    run.OfferForcedDeletion = false;
                // After a No the first error stands and is reported below; after a retry its
                // result takes the place of that error.
                if (answer == drYes || answer == drYesToAll)
                    result = TKOVSingleFileOperationWorkItem::OperateSingleFile(
                        entry, QString(), foDelete, run.Flags().With(fofForce), fcbKeepExisting,
                        &run.Counters, run.Progress);
            }
            run.WriteLogLine(u'"' + entry + u'"');
            if (result != 0 && result != WinError::CANCELLED) {
                run.RecordFailure(entry, result);
                // A missing entry and the two restart codes are recorded and logged without a
                // question, since the user has nothing to decide about them.
                if (result == WinError::FILE_NOT_FOUND || result == ERROR_SUCCESS_REBOOT_REQUIRED ||
                    result == ERROR_SUCCESS_RESTART_REQUIRED)
                    run.WriteLogLine(QStringLiteral("Error for object \"%1\":").arg(entry) + u' ' +
                                     SysErrorMessage(result));
                else
                    ReportOperationError(run, result, entry);
            } else if (result == 0) {
                run.Counters.IncAffectedFiles();
            }
        }
        // Covers a Cancel given in an error question as well; the current entry then counts as
        // skipped and the remaining ones are not tried.
        if (run.Counters.OperationCanceledByUser()) {
            run.AddSkipped(entry);
            break;
        }
        if (run.ProgressCancelled()) {
            run.Counters.CancelOperation();
            result = WinError::CANCELLED;
            break;
        }
        if (run.Progress && !run.Has(fofMultiThreading))
            run.Progress->StepIt();
        if (result != 0)
            run.AddSkipped(entry);
    }
    return result;
}

/*
 * Carries out a delete, copy, move or rename over a list of source paths and can take back the
 * steps it recorded. Execute checks the request and asks its opening questions, then hands each
 * source to a step that answers Done, Skipped, Cancelled or Failed. A failed object does not stop
 * the list: fail keeps the first error code, and only a cancel ends the loop. With soAllowUndo,
 * trashed objects and top-level copies and moves to a free target go into fUndo, which Undo walks
 * backwards. The kfo functions do the disk work and mostly answer Windows error codes, 0 for
 * success.
 */
#include "KovFileOperation.h"

#include "Dialog.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "FileOperation.h"
#include "MainThread.h"
#include "FileNames.h"
#include "Path.h"
#include "SysErrors.h"
#include "TrashStore.h"

#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray kfoBytes(const QString& path)
{
    return FileNames::Encode(path);
}

QString kfoWithoutTrailing(QString path)
{
    // The size test keeps the root "/" from becoming an empty path.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString kfoJoin(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString kfoNameOf(const QString& path)
{
    // Without a slash lastIndexOf gives -1 and the whole text is the name. A path that ends in a
    // slash gives an empty name, so callers strip it first.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// lstat: the object itself, never what a link points to.
bool kfoStat(const QString& path, struct stat& st)
{
    return ::lstat(kfoBytes(path).constData(), &st) == 0;
}

bool kfoIsRealFolder(const QString& path)
{
    // A link to a folder answers false, so removing and merging treat it like a file and do not
    // descend into what it points to.
    struct stat st;
    return kfoStat(path, st) && S_ISDIR(st.st_mode);
}

QStringList kfoChildren(const QString& folder, quint32& error)
{
    QStringList names;
    // The error travels apart from the list, because an empty list alone may just mean an empty
    // folder.
    error = 0;
    DIR* dir = ::opendir(kfoBytes(folder).constData());
    if (!dir) {
        error = WinErrorFromErrno(errno);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        // With "." or ".." in the list a recursive copy would walk into the same folder or its
        // parent again.
        if (name != "." && name != "..")
            names << FileNames::Decode(name);
    }
    ::closedir(dir);
    // The folder is read to its end and closed before a caller works on the names, so a deep
    // recursion holds no directory handles open. Sorting gives a fixed order, which readdir does
    // not promise.
    names.sort();
    return names;
}

// A new object at target (nothing there is replaced) equal to the source: a
// link as the link, a folder with its content, a file with its bytes,
// permissions and times.
quint32 kfoCopyTree(const QString& source, const QString& target)
{
    struct stat st;
    if (!kfoStat(source, st))
        return WinErrorFromErrno(errno);
    const QByteArray to = kfoBytes(target);
    if (S_ISLNK(st.st_mode)) {
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(kfoBytes(source).constData(), link.data(), link.size());
        if (n < 0)
            return WinErrorFromErrno(errno);
        // readlink writes no closing zero and answers the length; the cut makes the byte array end
        // there, as symlink needs it.
        link.truncate(int(n));
        if (::symlink(link.constData(), to.constData()) != 0)
            return errno == EEXIST ? WinError::ALREADY_EXISTS : WinErrorFromErrno(errno);
        return 0;
    }
    if (S_ISREG(st.st_mode))
        return IOCopyFile(source, target, true, false, true);
    if (!S_ISDIR(st.st_mode))
        return WinError::ACCESS_DENIED; // devices, pipes and sockets are no files to copy
    // The owner's bits are added so that a folder of mode 0555 can be filled: it is made with 0755
    // and gets its 0555 back from the chmod after the loop. As mkdir fails on an existing name,
    // this function never merges into a folder that was there before.
    if (::mkdir(to.constData(), (st.st_mode & 07777) | S_IRWXU) != 0)
        return errno == EEXIST ? WinError::ALREADY_EXISTS : WinErrorFromErrno(errno);
    quint32 error = 0;
    const QStringList names = kfoChildren(source, error);
    for (const QString& name : names) {
        const quint32 e = kfoCopyTree(kfoJoin(source, name), kfoJoin(target, name));
        // The first error is kept and the other names are still copied, so after an error the
        // target may be incomplete; clearing it away is up to the caller.
        if (e && !error)
            error = e;
    }
    ::chmod(to.constData(), st.st_mode & 07777);
    // Set after the children, because each object made in the folder changes its modification
    // time. UTIME_OMIT leaves the access time alone.
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW);
    return error;
}

quint32 kfoRemoveTree(const QString& path)
{
    if (kfoIsRealFolder(path)) {
        int count = 0;
        return IODeleteFolderTree(path, false, false, nullptr, count);
    }
    return IODeleteFile(path, false);
}

quint32 kfoMove(const QString& source, const QString& target, quint32 flags)
{
    try {
        // The exception becomes a code here, so that callers can compare it, as transferInto does
        // with NOT_SAME_DEVICE. Other exception types pass through.
        IOMoveFile(source, target, flags | MOVEFILE_COPY_ALLOWED);
        return 0;
    } catch (const EOSError& e) {
        return e.ErrorCode();
    }
}

// True when the folder is the source or lies below it (by device and inode
// of each level, so links and other spellings are seen through).
bool kfoInsideOf(const QString& folder, const QString& source)
{
    struct stat src;
    // This stat follows links, unlike kfoStat, so both sides are compared by the folder they
    // really reach.
    if (::stat(kfoBytes(source).constData(), &src) != 0 || !S_ISDIR(src.st_mode))
        return false;
    QString level = kfoWithoutTrailing(folder);
    for (;;) {
        struct stat st;
        // For the source "/a/b" and the folder "/a/b/c/d" the levels tried are "/a/b/c/d",
        // "/a/b/c" and "/a/b", which matches. A level that cannot be read is passed over and the
        // walk goes on to its parent.
        if (::stat(kfoBytes(level).constData(), &st) == 0 && st.st_dev == src.st_dev && st.st_ino == src.st_ino)
            return true;
        if (level == u"/" || level.isEmpty())
            return false;
        const int slash = level.lastIndexOf(u'/');
        // A slash at 0 or none at all leads to "/", where the test above ends the loop.
        level = slash <= 0 ? QStringLiteral("/") : level.left(slash);
    }
}

} // namespace

TKovFileOperation::TKovFileOperation()
{
    fEnabled = true;
}

void TKovFileOperation::SetSourceFiles(const TKovPathList& value)
{
    fSourceFiles.Clear();
    for (const QString& entry : value.Strings()) {
        if (entry.size() >= 2 && entry.endsWith(QLatin1String("/*")))
            fSourceFiles.Add(entry.left(entry.size() - 1));
        else
            fSourceFiles.Add(entry);
    }
}

bool TKovFileOperation::confirm(const QString& title, const QString& text, bool withCancel,
                                bool& cancelled) const
{
    cancelled = false;
    // This option answers Yes to every question asked through here, including the one before a
    // permanent delete.
    if (Options & soNoConfirmation)
        return true;
    // Unanswered (nobody sees the dialog), a question does nothing.
    TKovDialogButtons buttons = {dbYes, dbNo};
    if (withCancel)
        buttons = {dbYes, dbNo, dbCancel};
    const TKovDialogResult answer =
        TDialog::Show(title, text, TKovDialogType::dtConfirmation, buttons, withCancel ? drCancel : drNo);
    // Without a Cancel button anything but Yes counts as cancelled. With one, No leaves the flag
    // false, so that transferInto can tell skipping one object from stopping the whole run.
    cancelled = answer == drCancel || (!withCancel && answer != drYes);
    return answer == drYes;
}

TKovFileOperation::TStep TKovFileOperation::fail(quint32 code, const QString& path)
{
    // The first failure decides the code Execute ends with, unless a later cancel replaces it;
    // further failures are still shown.
    if (!fLastErrorCode)
        fLastErrorCode = code;
    if (!(Options & soNoErrorUI))
        TDialog::ShowError(code, path);
    return TStep::Failed;
}

bool TKovFileOperation::Execute()
{
    fOperationAborted = false;
    fLastErrorCode = 0;
    const QStringList sources = fSourceFiles.Strings();
    if (sources.isEmpty() || (Operation != TKovOperationType::otDelete && Destination.isEmpty())) {
        fLastErrorCode = WinError::INVALID_PARAMETER;
        return false;
    }
    // Cleared only after the check above, so a request refused there leaves the undo steps of the
    // previous run usable.
    fUndo.clear();
    bool cancelled = false;
    if (Operation == TKovOperationType::otDelete) {
        // Into the Trash unasked: the Trash is the undo. For good only when confirmed.
        const QString what = sources.size() == 1 ? u'"' + kfoNameOf(kfoWithoutTrailing(sources[0])) + u'"'
                                                 : QStringLiteral("these %1 items").arg(sources.size());
        if (!(Options & soAllowUndo) &&
            !confirm(Title.isEmpty() ? QStringLiteral("Delete") : Title,
                     QStringLiteral("Are you sure you want to permanently delete %1?").arg(what), false,
                     cancelled)) {
            fOperationAborted = true;
            fLastErrorCode = WinError::CANCELLED;
            return false;
        }
    } else if (Operation == TKovOperationType::otRename) {
        // There is one Destination to serve as the new name, so a rename takes exactly one source.
        if (sources.size() != 1) {
            fLastErrorCode = WinError::INVALID_PARAMETER;
            return false;
        }
    } else if (!QFileInfo(Destination).isDir()) {
        struct stat st;
        // isDir was false, so what lstat finds here is a file or a link that leads to no folder.
        // No folder can be made under that name.
        if (kfoStat(Destination, st)) {
            fail(WinError::DIRECTORY, Destination);
            return false;
        }
        const bool ask = !(Options & soNoConfirmMkDir);
        if (ask &&
            !confirm(QStringLiteral("Confirm Folder Create"),
                     QStringLiteral("The folder \"%1\" does not exist. Do you want to create it?").arg(Destination),
                     false, cancelled)) {
            fOperationAborted = true;
            fLastErrorCode = WinError::CANCELLED;
            return false;
        }
        if (!IOForceDirectories(Destination)) {
            fail(WinError::PATH_NOT_FOUND, Destination);
            return false;
        }
    }
    const IKovProgressControlPtr progress = showProgress(sources.size());
    for (const QString& entry : sources) {
        const QString source = kfoWithoutTrailing(entry);
        const QString name = Options & soSimpleProgress ? QString() : kfoNameOf(source);
        const QString from = QStringLiteral("From \"%1\"").arg(kfoNameOf(TPath::GetParentFolder(source)));
        // Looked at only between two sources: one that has been started is carried through first.
        // Objects already done stay done and can be taken back by Undo if they were recorded.
        if (progress && progress->IsCancelled()) {
            fOperationAborted = true;
            fLastErrorCode = WinError::CANCELLED;
            break;
        }
        if (progress)
            progress->StepIt(0, name, from);
        TStep step = TStep::Done;
        switch (Operation) {
        case TKovOperationType::otDelete:
            step = deleteObject(source);
            break;
        case TKovOperationType::otCopy:
        case TKovOperationType::otMove:
            step = transfer(source, kfoWithoutTrailing(Destination), Operation == TKovOperationType::otMove);
            break;
        case TKovOperationType::otRename:
            step = rename(source);
            break;
        }
        // One step for each source, whatever its outcome, so the steps add up to the maximum set
        // in showProgress.
        if (progress)
            progress->StepIt(1, name, from);
        // Failed and Skipped fall through to the next source.
        if (step == TStep::Cancelled) {
            fOperationAborted = true;
            fLastErrorCode = WinError::CANCELLED;
            break;
        }
    }
    if (progress)
        progress->Close();
    // A skipped object sets no error code, so the answer can be true although something was left
    // out.
    return fLastErrorCode == 0;
}

IKovProgressControlPtr TKovFileOperation::showProgress(int count) const
{
    // The window belongs to the main thread: an operation a worker carries
    // out (a background Trash delete) runs without one.
    const TFileOperationProgressMaker maker = FileOperationProgressMaker();
    if ((Options & soSilent) || !maker || !MainThread::IsMainThread())
        return {};
    TFileOperationProgressRequest request;
    request.DeleteAnimation = Operation == TKovOperationType::otDelete;
    IKovProgressControlPtr progress = maker(request);
    if (!progress)
        return {};
    // Picked by the numeric value of Operation, so the words must stand in the order of
    // TKovOperationType.
    static const char* const words[] = {"Copying", "Deleting", "Moving", "Renaming"};
    progress->SetCaption(Title.isEmpty() ? QString::fromLatin1(words[int(Operation)]) + QStringLiteral("...")
                                         : Title);
    progress->SetMax(count);
    progress->Show();
    return progress;
}

void TKovFileOperation::RecordUndo(TUndoStep::TKind kind, const QString& original, const QString& now)
{
    if (Options & soAllowUndo)
        fUndo.append({kind, original, now});
}

quint32 TKovFileOperation::Undo()
{
    quint32 first = 0;
    const auto note = [&first](quint32 error) {
        if (error && !first)
            first = error;
    };
    struct stat st;
    // Backwards, because a later step can hold the place an earlier one needs: after deleting
    // "/a/f" and then "/a", the folder must be back before f can return to it.
    for (auto step = fUndo.crbegin(); step != fUndo.crend(); ++step) {
        switch (step->Kind) {
        case TUndoStep::TKind::Trashed: {
            TTrashEntry entry;
            note(TTrashStore::FindByFilesPath(step->Now, entry) ? TTrashStore::Restore(entry)
                                                                 : quint32(WinError::FILE_NOT_FOUND));
            break;
        }
        case TUndoStep::TKind::Copied:
            // The copy goes into the Trash and not away for good, so changes made to it since are
            // not lost.
            note(TTrashStore::MoveToTrash(step->Now));
            break;
        case TUndoStep::TKind::Moved:
            // Something new may have taken the old place since; it is left alone and the object
            // stays where it was moved.
            note(kfoStat(step->Original, st) ? quint32(WinError::ALREADY_EXISTS)
                                             : kfoMove(step->Now, step->Original, 0));
            break;
        }
    }
    // Emptied even after errors, so a step that failed cannot be tried again with a second call.
    fUndo.clear();
    return first;
}

TKovFileOperation::TStep TKovFileOperation::deleteObject(const QString& path)
{
    struct stat st;
    if (!kfoStat(path, st))
        return fail(WinErrorFromErrno(errno), path);
    // The mode comes from lstat, so a link to a folder is no folder here and is deleted as a link.
    if ((Options & soFilesOnly) && S_ISDIR(st.st_mode))
        return TStep::Skipped;
    // What no trash takes stays where it is and is reported.
    QString trashed;
    const quint32 error = Options & soAllowUndo ? TTrashStore::MoveToTrash(path, &trashed) : kfoRemoveTree(path);
    if (error)
        return fail(error, path);
    // After a permanent delete trashed is empty, but then soAllowUndo is not set and RecordUndo
    // drops the step.
    RecordUndo(TUndoStep::TKind::Trashed, path, trashed);
    return TStep::Done;
}

TKovFileOperation::TStep TKovFileOperation::transfer(const QString& source, const QString& targetFolder, bool move)
{
    struct stat st;
    if (!kfoStat(source, st))
        return fail(WinErrorFromErrno(errno), source);
    if ((Options & soFilesOnly) && S_ISDIR(st.st_mode))
        return TStep::Skipped;
    // Without this test, copying "/a" into itself would make "/a/a", then find it among the
    // children of "/a" and copy it one level deeper again and again.
    if (S_ISDIR(st.st_mode) && kfoInsideOf(targetFolder, source))
        return fail(WinError::INVALID_PARAMETER,
                    QStringLiteral("The destination folder is the source folder or lies inside it: ") + source);
    const QString target = kfoJoin(targetFolder, kfoNameOf(source));
    // "/a/b" sent to "/a" passes the test above, since "/a" is not inside "/a/b", and ends up
    // here. Both paths have lost their trailing slashes in Execute, so comparing the text is
    // enough.
    if (target == source) {
        // Onto itself: a move has nothing to do; a copy gets a free name.
        if (move)
            return TStep::Done;
        return transferWhole(source, TPath::GetUniqueFileName(target), false);
    }
    return transferWhole(source, target, move);
}

// A top object of the list: one that did not merge into an existing folder
// is taken back whole by Undo.
TKovFileOperation::TStep TKovFileOperation::transferWhole(const QString& source, const QString& target, bool move)
{
    struct stat existing;
    // Must be asked before the transfer, because afterwards the target exists in either case. A
    // target that was there before is not recorded: taking it back whole would take its older
    // content along.
    const bool merges = kfoStat(target, existing);
    const TStep step = transferInto(source, target, move);
    if (step == TStep::Done && !merges)
        RecordUndo(move ? TUndoStep::TKind::Moved : TUndoStep::TKind::Copied, source, target);
    return step;
}

TKovFileOperation::TStep TKovFileOperation::transferInto(const QString& source, const QString& target, bool move)
{
    struct stat existing;
    if (!kfoStat(target, existing)) {
        quint32 error = move ? kfoMove(source, target, 0) : kfoCopyTree(source, target);
        if (move && error == WinError::NOT_SAME_DEVICE) {
            // A folder onto another file system: copied whole, then removed.
            error = kfoCopyTree(source, target);
            // The source goes only after a copy without errors; until then it stays complete.
            if (!error)
                error = kfoRemoveTree(source);
            else if (kfoIsRealFolder(target))
                kfoRemoveTree(target); // only what this copy made: the target did not exist
        } else if (!move && error && error != WinError::ALREADY_EXISTS) {
            // ALREADY_EXISTS is kept out of this branch because the target may have been made by
            // someone else after the test at the top, and then it is not ours to remove.
            struct stat made;
            if (kfoStat(target, made))
                kfoRemoveTree(target);
        }
        return error ? fail(error, source) : TStep::Done;
    }
    if (kfoIsRealFolder(source) && S_ISDIR(existing.st_mode)) {
        // Two folders of one name merge.
        quint32 listError = 0;
        const QStringList names = kfoChildren(source, listError);
        if (listError)
            return fail(listError, source);
        bool complete = true;
        for (const QString& name : names) {
            const TStep step = transferInto(kfoJoin(source, name), kfoJoin(target, name), move);
            if (step == TStep::Cancelled)
                return step;
            // One child that was skipped or failed makes the folder incomplete, but the others are
            // still tried.
            complete = complete && step == TStep::Done;
        }
        // rmdir removes only an empty folder, so a name that appeared in the source meanwhile is
        // not lost but gives an error.
        if (move && complete && ::rmdir(kfoBytes(source).constData()) != 0)
            return fail(WinErrorFromErrno(errno), source);
        // Skipped also covers children that failed; fail has already reported those and kept their
        // code.
        return complete ? TStep::Done : TStep::Skipped;
    }
    // The free name sends the call into the first branch, with no question asked. Two folders of
    // one name do not get here, as they have merged above.
    if (Options & soRenameCollision)
        return transferInto(source, TPath::GetUniqueFileName(target), move);
    bool cancelled = false;
    if (!confirm(QStringLiteral("Confirm File Replace"),
                 QStringLiteral("The destination already holds \"%1\".\r\n\r\nDo you want to replace it?").arg(target),
                 true, cancelled))
        return cancelled ? TStep::Cancelled : TStep::Skipped;
    if (S_ISDIR(existing.st_mode) || kfoIsRealFolder(source))
        return fail(WinError::ALREADY_EXISTS, target); // a folder and a file never replace each other
    // The new object is made beside the old one and renamed over it, so the
    // old one is gone only once the new one is complete.
    const QString temporary = TPath::GetUniqueFileName(target + QStringLiteral(".partial"));
    quint32 error = move ? kfoMove(source, temporary, 0) : kfoCopyTree(source, temporary);
    if (!error)
        error = kfoMove(temporary, target, MOVEFILE_REPLACE_EXISTING);
    if (error) {
        struct stat left;
        // After a move the temporary object may be the only one left, so it goes back to the
        // source's place. After a copy the source is still there and the temporary object can be
        // deleted.
        if (kfoStat(temporary, left))
            move ? (void)kfoMove(temporary, source, 0) : (void)kfoRemoveTree(temporary);
        return fail(error, source);
    }
    return TStep::Done;
}

TKovFileOperation::TStep TKovFileOperation::rename(const QString& source)
{
    struct stat st;
    if (!kfoStat(source, st))
        return fail(WinErrorFromErrno(errno), source);
    QString target = kfoWithoutTrailing(Destination);
    // A bare name stays in the source's folder: "/d/a" renamed to "b" gives "/d/b". A Destination
    // with a slash is taken as a full path.
    if (!target.contains(u'/'))
        target = kfoJoin(source.left(source.lastIndexOf(u'/') + 1), target);
    if (target == source)
        return TStep::Done;
    struct stat existing;
    if (kfoStat(target, existing)) {
        // Unlike a copy or a move, a rename does not ask about a taken name: it fails or, with
        // soRenameCollision, picks a free one.
        if (!(Options & soRenameCollision))
            return fail(WinError::ALREADY_EXISTS, target);
        target = TPath::GetUniqueFileName(target);
    }
    // A rename stays on its file system and never replaces anything.
    try {
        // Called directly and not through kfoMove, which would add MOVEFILE_COPY_ALLOWED.
        IOMoveFile(source, target, 0);
    } catch (const EOSError& e) {
        return fail(e.ErrorCode(), source);
    }
    return TStep::Done;
}

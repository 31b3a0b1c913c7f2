/*
 * Performs the work on single files: move, copy, delete, execute or compress, and the replacement
 * of a file by a link to an equal one. For a queued file, DoWork stores the code from
 * OperateSingleFile, and WorkDone later turns it into log lines, counters, undo records or an
 * error report on the shared run. Copies that replace a target, and links, are first made under a
 * temporary name beside it and then renamed over it, so a failure before the rename leaves the old
 * file in place. ReplaceFileByHardLink is a separate static entry that needs no work item. The
 * recycle bin item hands its whole list to TFileOperation::Execute instead.
 */
#include "FileOperationWorkItems.h"

#include "AccessControl.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "FileOperationSteps.h"
#include "FileOperationUndoScript.h"
#include "Path.h"
#include "Process.h"
#include "Streams.h"
#include "SysErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

// Called by linkOver, when set, after its last check and just before the rename, with the name of
// the finished temporary link.
std::function<void(const QString& temporaryName)> TKOVSingleFileOperationWorkItem::BeforeLinkRename;

namespace {

quint32 errnoCode(int err)
{
    // A name clash gets one fixed code, because copyReplacing and OperateSingleFile compare
    // against it to choose their next step.
    return err == EEXIST ? WinError::FILE_EXISTS : WinErrorFromErrno(err);
}

// A name beside the path that nothing uses yet; the caller creates it
// exclusively and tries the next on a clash.
QString temporaryNameBeside(const QString& path, int attempt)
{
    const QString folder = TPath::ExtractFilePath(path);
    // For /d/a.txt, process 42 and attempt 0 this gives /d/.a.txt.hm42-0. Staying in the same
    // folder keeps the later rename within one file system, which rename requires.
    return folder + u'.' + TPath::ExtractFileName(path) +
           QStringLiteral(".hm%1-%2").arg(::getpid()).arg(attempt);
}

// An object that is not a regular file, copied as what it is: a symbolic
// link as a link (its text, never followed), a pipe or device as a node of
// the same kind; with its times.
quint32 copyNode(const QString& source, const QString& destination, bool replace, bool keepOwner)
{
    const QByteArray s = FileNames::Encode(source);
    struct stat st;
    if (::lstat(s.constData(), &st) != 0)
        return errnoCode(errno);
    QByteArray text;
    if (S_ISLNK(st.st_mode)) {
        // readlink adds no terminator and returns the length, so the buffer is cut to that length
        // before it serves as a C string.
        text = QByteArray(PATH_MAX, '\0');
        const ssize_t n = ::readlink(s.constData(), text.data(), size_t(text.size()));
        if (n < 0)
            return errnoCode(errno);
        text.truncate(n);
    }
    QString made = destination;
    // Only a replacing copy tries further names. Without replace the destination itself is used,
    // and a clash returns at once as FILE_EXISTS, so the caller can apply its collision behavior.
    for (int attempt = 0;; ++attempt) {
        if (replace)
            made = temporaryNameBeside(destination, attempt);
        const QByteArray m = FileNames::Encode(made);
        const int rc = S_ISLNK(st.st_mode) ? ::symlink(text.constData(), m.constData())
                                           : ::mknod(m.constData(), st.st_mode, st.st_rdev);
        if (rc == 0)
            break;
        if (errno != EEXIST || !replace || attempt > 100)
            return errnoCode(errno);
    }
    const QByteArray m = FileNames::Encode(made);
    // The owner is set before the mode, since changing the owner can clear the set-user-ID and
    // set-group-ID bits that chmod then restores.
    if (keepOwner)
        ::lchown(m.constData(), st.st_uid, st.st_gid);
    // chmod follows links, so on a copied link it would change the object the link points to. For
    // other nodes it restores the bits that the umask took away in mknod.
    if (!S_ISLNK(st.st_mode))
        ::chmod(m.constData(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, m.constData(), times, AT_SYMLINK_NOFOLLOW);
    if (replace && ::rename(m.constData(), FileNames::Encode(destination).constData()) != 0) {
        // errno is saved first because unlink may overwrite it.
        const int err = errno;
        ::unlink(m.constData());
        return errnoCode(err);
    }
    return 0;
}

// A copy that replaces the target is written beside it and renamed over
// it: a link at the target is replaced, never written through.
quint32 copyReplacing(const QString& source, const QString& destination, bool keepSecurity)
{
    // Only a clash on the temporary name leads to another attempt; any other error ends the copy
    // with that code.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temporary = temporaryNameBeside(destination, attempt);
        const quint32 err = IOCopyFile(source, temporary, true, keepSecurity, true);
        if (err == WinError::FILE_EXISTS || err == WinError::ALREADY_EXISTS)
            continue;
        if (err != 0)
            return err;
        // rename swaps the name in one step: a reader of the destination sees the old file or the
        // complete new one, never a partial copy.
        if (::rename(FileNames::Encode(temporary).constData(), FileNames::Encode(destination).constData()) !=
            0) {
            const int e = errno;
            ::unlink(FileNames::Encode(temporary).constData());
            return errnoCode(e);
        }
        return 0;
    }
    return WinError::FILE_EXISTS;
}

// Links, pipes, devices and sockets: opening them would follow or block.
bool isNode(const QString& path)
{
    // lstat looks at the link itself, so a link to a regular file counts as a node. A path that
    // cannot be examined gives false and goes on to the ordinary copy, which then reports the
    // error.
    struct stat st;
    return ::lstat(FileNames::Encode(path).constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
           !S_ISDIR(st.st_mode);
}

std::mutex& backupLock()
{
    // One mutex for the whole process, so items of different runs also take turns when rotating
    // backups.
    static std::mutex lock;
    return lock;
}

// A single attempt at a move or copy. Both codes for an existing target come back as FILE_EXISTS,
// so OperateSingleFile has one value to test before it makes a backup and calls this again with
// replace set.
quint32 writeOnce(const QString& source, const QString& destination, TFileOperationType type,
                  TFileOperationFlags flags, bool replace, TLinkType linkType, int& deletedFolders)
{
    if (type == foMove) {
        // IOMoveFile reports failure by throwing, while the copy helpers return a code; the catch
        // brings both to a returned code.
        try {
            IOMoveFile(source, destination, MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0),
                       true, false, deletedFolders, flags.Has(fofDeleteEmptyFolders), linkType,
                       flags.Has(fofPreservePermissions), true);
            return 0;
        } catch (const EOSError& e) {
            return e.ErrorCode() == WinError::ALREADY_EXISTS ? WinError::FILE_EXISTS : e.ErrorCode();
        }
    }
    // Tested before the replacing copy, because copyNode handles replacement itself and the file
    // copies below are meant for regular content.
    if (isNode(source))
        return copyNode(source, destination, replace, flags.Has(fofPreservePermissions));
    if (replace)
        return copyReplacing(source, destination, flags.Has(fofPreservePermissions));
    const quint32 err = IOCopyFile(source, destination, true, flags.Has(fofPreservePermissions), true);
    return err == WinError::ALREADY_EXISTS ? WinError::FILE_EXISTS : err;
}

} // namespace

// ---------------------------------------------------------------------------

TKOVCustomFileOperationWorkItem::TKOVCustomFileOperationWorkItem(const QString& destination,
                                                                 TFileOperationType type,
                                                                 TFileOperationFlags flags,
                                                                 TFileCollisionBehavior collision)
    : fDestination(destination), fOperationType(type), fFlags(flags), fFileCollisionBehavior(collision)
{
}

TKOVSingleFileOperationWorkItem::TKOVSingleFileOperationWorkItem(
    const QString& source, const QString& destination, TFileOperationType type, TFileOperationFlags flags,
    TFileCollisionBehavior collision, TFileOperationRunPtr run, bool recordUndo)
    : TKOVCustomFileOperationWorkItem(destination, type, flags, collision), fSource(source),
      fRun(std::move(run)), fRecordUndo(recordUndo)
{
    // The callback captures this item, so it must not be called after the item is destroyed.
    fOnWorkDone = [this] { WorkDone(); };
}

void TKOVSingleFileOperationWorkItem::DoWork()
{
    // An item still waiting when the run is cancelled ends here without touching its file.
    if (fRun->Cancelled() || Terminated())
        return;
    fOperationResult = OperateSingleFile(fSource, fDestination, fOperationType, fFlags,
                                         fFileCollisionBehavior, &fRun->Counters, fRun->Progress);
}

void TKOVSingleFileOperationWorkItem::WorkDone()
{
    TFileOperationRun& run = *fRun;
    if (run.Counters.OperationCanceledByUser() || TerminateRequested())
        return;
    const quint32 result = fOperationResult.load();
    {
        // The lock covers only the log line, which items of the same run share; it is released
        // before the counting and reporting below.
        std::lock_guard<std::recursive_mutex> lock(run.Lock);
        Log(fSource, fDestination, fOperationType, run.Log.get());
    }
    // The undo record depends on success: a line for an object that never arrived would make the
    // script act on whatever has that name.
    if (result == 0) {
        run.Counters.IncAffectedFiles();
        run.AddWritten(fSource, fDestination);
        if (fRecordUndo)
            TFileOperationSteps::RecordUndo(run, fSource, fDestination);
    }
    // Only the innermost folder names are shown: /a/b/f.txt going to /c/d/f.txt reads From "b" to
    // "d". A deletion has no destination to show, so it takes a plain step.
    if (run.Progress && !run.ProgressCancelled()) {
        if (fOperationType == foDelete)
            run.Progress->StepIt();
        else
            run.Progress->StepIt(
                1, TPath::ExtractFileName(fSource),
                QStringLiteral("From \"%1\" to \"%2\"")
                    .arg(TPath::ExtractFileName(WithoutTrailingDelimiter(TPath::ExtractFilePath(fSource))),
                         TPath::ExtractFileName(
                             WithoutTrailingDelimiter(TPath::ExtractFilePath(fDestination)))));
    }
    // The failure is recorded even when the progress was cancelled; only the message is held back.
    // For foExec the destination holds the program, so the message names that rather than the file
    // passed to it.
    if (result != 0) {
        run.RecordFailure(fSource, result);
        run.AddSkipped(fSource);
        if (!run.ProgressCancelled())
            TFileOperationSteps::ReportOperationError(run, result,
                                                      fOperationType == foExec ? fDestination : fSource);
    }
}

// Runs one operation and returns its error code, 0 for success. Counters and progress may be null.
// File system errors thrown by the move and folder helpers are caught and returned as codes, but
// an unknown operation type throws.
quint32 TKOVSingleFileOperationWorkItem::OperateSingleFile(const QString& source, const QString& destination,
                                                           TFileOperationType type, TFileOperationFlags flags,
                                                           TFileCollisionBehavior collision,
                                                           TKOVFileOperationProperties* counters,
                                                           const IKovProgressControlPtr& progress)
{
    if ((counters && counters->OperationCanceledByUser()) || (progress && progress->IsCancelled()))
        return 0;
    // When both flags are set, the shortcut wins over the link.
    const TLinkType linkType =
        flags.Has(fofCreateShortCuts) ? ltShortCut : (flags.Has(fofCreateLinks) ? ltAuto : ltNone);
    int deletedFolders = 0;
    quint32 result = 0;
    switch (type) {
    case foMove:
    case foCopy:
        // Only fcbReplaceExisting overwrites on the first attempt; with other behaviors an
        // occupied destination comes back as FILE_EXISTS.
        result = writeOnce(source, destination, type, flags, collision == fcbReplaceExisting, linkType,
                           deletedFolders);
        if (result == WinError::FILE_EXISTS && collision == fcbRenameExisting) {
            // Another item took the name meanwhile: it is kept as a backup,
            // never overwritten without one.
            std::lock_guard<std::mutex> lock(backupLock());
            // Rotation and the second write happen under one lock, so two items with the same
            // destination cannot rotate each other's backups halfway. If the rotation fails, its
            // code is returned and the destination is not written.
            result = IORotateBackupFiles(destination, 1 << 30);
            if (result == 0)
                result = writeOnce(source, destination, type, flags, true, linkType, deletedFolders);
        }
        break;
    case foDelete: {
        struct stat st;
        // lstat makes a link count as itself: a link to a folder is deleted as a file, not as a
        // tree, and a dangling link is still found.
        if (::lstat(FileNames::Encode(source).constData(), &st) != 0) {
            result = WinError::FILE_NOT_FOUND;
        } else if (S_ISDIR(st.st_mode)) {
            try {
                result = IODeleteFolderTree(source, flags.Has(fofForce), flags.Has(fofDeleteEmptyFolders),
                                            progress, deletedFolders);
            } catch (const EOSError& e) {
                result = e.ErrorCode();
            }
        } else {
            result =
                IODeleteFile(source, flags.Has(fofForce), flags.Has(fofDeleteEmptyFolders), deletedFolders);
        }
        // The link takes the place of the deleted source and points to the destination, so it is
        // made only after the deletion has succeeded.
        if (result == 0 && linkType != ltNone && !destination.isEmpty())
            result = IOCreateLink(source, destination, ltAuto, true);
        break;
    }
    case foExec: {
        try {
            TProcess process(destination);
            process.SetUseShellExecute(false);
            // The source is passed as one list entry, so spaces in its path do not split it into
            // several arguments.
            process.SetArgumentList({source});
            process.SetWait(true);
            result = process.Start() ? 0 : 1;
        } catch (const Exception&) {
            result = 1;
        }
        if (flags.Has(fofDeleteEmptyFolders))
            deletedFolders = DeleteEmptyFolder(TPath::ExtractFilePath(source), true);
        break;
    }
    case foCompress:
        result = IOSetCompression(source, false);
        break;
    default: {
        EUnknownEnumException error(QStringLiteral("TFileOperationType"), int(type));
        error.SetMessage(QStringLiteral("Unexpected enumerator passed for parameter pOperationType: ") +
                         QString::number(int(type)));
        throw error;
    }
    }
    // The count is checked as a signed value first, since a negative one would turn into a huge
    // number in the cast.
    if (counters && flags.Has(fofDeleteEmptyFolders) && deletedFolders > 0)
        counters->IncDeletedFolders(quint32(deletedFolders));
    return result;
}

void TKOVSingleFileOperationWorkItem::Log(const QString& source, const QString& destination,
                                          TFileOperationType type, TKOVFileOperationLogFileStream* log)
{
    if (!log)
        return;
    if (type == foExec) {
        QString quoted = source;
        if (!quoted.startsWith(u'"'))
            quoted.prepend(u'"');
        // The size test matters for a lone quote, which both starts and ends the text: an empty
        // source becomes one quote above and gets its second one here.
        if (quoted.size() < 2 || !quoted.endsWith(u'"'))
            quoted.append(u'"');
        log->WriteWideStringLine(quoted, true);
        return;
    }
    log->WriteWideStringLine(QStringLiteral("\"%1\" => \"%2\"").arg(source, destination), true);
}

namespace {

// Holds an open descriptor with the state read from it. The destructor closes it on each early
// return of linkOver; a copy of this object would close the same descriptor twice.
struct TLinkCandidate {
    int Fd = -1;
    struct stat St {};
    ~TLinkCandidate()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// A regular file opened without following a link.
bool openRegular(const QString& path, TLinkCandidate& candidate)
{
    // O_NOFOLLOW makes the open fail on a link. fstat then describes the object that was opened,
    // even if the path leads elsewhere by now. O_CLOEXEC keeps the descriptor out of programs
    // started meanwhile.
    candidate.Fd = ::open(FileNames::Encode(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    return candidate.Fd >= 0 && ::fstat(candidate.Fd, &candidate.St) == 0 && S_ISREG(candidate.St.st_mode);
}

bool sameState(const struct stat& a, const struct stat& b)
{
    // Change time and link count are left out on purpose: making the hard link alters both on the
    // target, so comparing them would reject each new link.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool equalBytes(int fd1, int fd2)
{
    // The streams take the descriptors; duplicates keep ours open.
    TKovFileStream a(::dup(fd1));
    TKovFileStream b(::dup(fd2));
    return a.ContentEquals(b);
}

// The link step: the file is replaced by a hard link to the very target
// that was compared, or stays as it was. A file on another file system gets
// a symbolic link to the target instead when pSymbolic allows it, under the
// same comparison and checks.
quint32 linkOver(const QString& file, const QString& target, bool symbolic, QString& error)
{
    TLinkCandidate f, t;
    if (!openRegular(file, f) || !openRegular(target, t)) {
        error = SysErrorMessage(f.Fd < 0 || t.Fd < 0 ? WinErrorFromErrno(errno) : WinError::ACCESS_DENIED);
        return 1;
    }
    // Both names already lead to the same file, so nothing is left to do and the caller counts it
    // as linked.
    if (f.St.st_dev == t.St.st_dev && f.St.st_ino == t.St.st_ino)
        return 0;
    // A hard link cannot cross file systems. The device numbers decide this, not the paths, so two
    // paths with the same root can still end in NOT_SAME_DEVICE.
    const bool otherDevice = f.St.st_dev != t.St.st_dev;
    if (otherDevice && !symbolic) {
        error = SysErrorMessage(WinError::NOT_SAME_DEVICE);
        return 1;
    }
    // Differing sizes settle the question without reading either file.
    if (f.St.st_size != t.St.st_size || !equalBytes(f.Fd, t.Fd)) {
        error = QStringLiteral("The files are not equal.");
        return 1;
    }
    // The target's permissions grow only for a file it really replaces.
    try {
        TFileSecurity::MergePermissions(target, file);
    } catch (const EOSError& e) {
        error = QStringLiteral("Failed to merge permissions of \"%1\" and \"%2\": %3").arg(target, file, e.Message());
        // A code of its own, because the caller logs this text as it stands and does not count a
        // failed file for it.
        return 4;
    }
    // Linking through the descriptor ties the new name to the file that was compared, even if
    // another file has taken the target path since. The entry under /proc is itself a link, hence
    // AT_SYMLINK_FOLLOW; this needs /proc to be mounted.
    const QByteArray fdPath = "/proc/self/fd/" + QByteArray::number(t.Fd);
    const QByteArray targetText = FileNames::Encode(target);
    QString temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = temporaryNameBeside(file, attempt);
        const QByteArray made = FileNames::Encode(temporary);
        const int rc = otherDevice ? ::symlink(targetText.constData(), made.constData())
                                   : ::linkat(AT_FDCWD, fdPath.constData(), AT_FDCWD, made.constData(),
                                              AT_SYMLINK_FOLLOW);
        if (rc == 0)
            break;
        // Only a clash moves on to the next name; other errors, or more than 100 clashes, give up
        // with the file untouched.
        if (errno != EEXIST || attempt > 100) {
            error = SysErrorMessage(WinErrorFromErrno(errno));
            return 1;
        }
    }
    const QByteArray tmp = FileNames::Encode(temporary);
    // The file is examined by path, since the rename will act on that path, and the target by its
    // open descriptor. Both are held against the state read before the comparison, so a write
    // during it shows up as a new size or modification time.
    struct stat nowFile, nowTarget, nowTemporary;
    // A symbolic link must lead to the very file compared, by the path it
    // holds.
    const bool unchanged = ::lstat(FileNames::Encode(file).constData(), &nowFile) == 0 &&
                           sameState(nowFile, f.St) && ::fstat(t.Fd, &nowTarget) == 0 &&
                           sameState(nowTarget, t.St) &&
                           (otherDevice ? ::stat(tmp.constData(), &nowTemporary) == 0
                                        : ::lstat(tmp.constData(), &nowTemporary) == 0) &&
                           nowTemporary.st_ino == t.St.st_ino && nowTemporary.st_dev == t.St.st_dev;
    if (!unchanged) {
        ::unlink(tmp.constData());
        error = QStringLiteral("The file changed after it was compared.");
        return 1;
    }
    if (TKOVSingleFileOperationWorkItem::BeforeLinkRename)
        TKOVSingleFileOperationWorkItem::BeforeLinkRename(temporary);
    // The rename puts the link in place in one step, so the file's name never goes missing in
    // between.
    if (::rename(tmp.constData(), FileNames::Encode(file).constData()) != 0) {
        // The message is built before unlink can change errno.
        error = SysErrorMessage(WinErrorFromErrno(errno));
        ::unlink(tmp.constData());
        return 1;
    }
    return 0;
}

} // namespace

// Returns 0 when the file is linked, 1 when linking failed, 2 when the roots differ without force,
// and 4 when the permissions could not be merged. Counters, log and progress may each be null.
quint32 TKOVSingleFileOperationWorkItem::ReplaceFileByHardLink(const QString& file, const QString& target,
                                                               TKOVFileOperationProperties* counters,
                                                               TKOVFileOperationLogFileStream* log,
                                                               const IKovProgressControlPtr& progress,
                                                               bool force)
{
    const auto failedLine = [&](const QString& text) {
        if (log)
            log->WriteWideStringLine(QStringLiteral("Failed to create link for \"%1\": %2").arg(file, text),
                                     true);
    };
    const bool sameRoot = TPath::ShareSameRoot(file, target);
    // This refusal comes before anything is opened; it is logged, but neither counted as a failure
    // nor stepped in the progress.
    if (!force && !sameRoot) {
        failedLine(QStringLiteral("Root paths are not equal"));
        return 2;
    }
    QString error;
    // A symbolic link is allowed only when the roots differ, a case that gets this far only with
    // force. With equal roots the argument is false and only a hard link will do.
    quint32 result = linkOver(file, target, !sameRoot, error);
    if (result == 4) {
        if (log)
            log->WriteWideStringLine(error, true);
    } else if (result != 0) {
        failedLine(error);
        if (counters)
            counters->IncFailedFiles();
    } else {
        // The type passed here only selects the line format: anything but foExec writes the pair
        // "file" => "target".
        Log(file, target, foDelete, log);
        if (counters)
            counters->IncAffectedFiles();
    }
    // Failures take a step as well, so the progress still reaches its end when some files could
    // not be linked.
    if (progress && !progress->IsCancelled())
        progress->StepIt();
    return result;
}

// ---------------------------------------------------------------------------

TKOVMoveToRecycleBinWorkItem::TKOVMoveToRecycleBinWorkItem(const TKovFileOperationPathList& sources,
                                                           TFileOperationFlags flags,
                                                           const QString& logFileName, const QString& title,
                                                           quint64 window)
    : fSource(sources.Strings()), fFlags(flags), fLogFileName(logFileName), fProcessTitle(title),
      fHandle(window)
{
}

void TKOVMoveToRecycleBinWorkItem::DoWork()
{
    // The list passed is the item's own copy, which lasts as long as the item, so the caller's
    // list may be gone by the time this runs. A deletion has no destination, hence the empty path.
    TFileOperation::Execute(&fSource, QString(), foDelete, fFlags, fcbKeepExisting, fProcessTitle,
                            fLogFileName, fHandle, 0, QString());
}

/*
 * Moves files and whole folders into a zip archive through libzip and deletes the sources once the
 * archive is written. MoveFilesToZip first collects a flat list of items and the folders it
 * passed, then adds the items, closes the archive and only after that deletes. libzip reads the
 * source files during zip_close, so no source may be removed or changed before that call has
 * succeeded. The progress and cancel callbacks run inside zip_close and reach the run through a
 * TZipState. An item that cannot be added is recorded in the run and does not stop the others.
 */
#include "FileOperation.h"

#include "DateTime.h"
#include "DateUtils.h"
#include "DialogTypes.h"
#include "DirectoryHelpers.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "FileOperationSteps.h"
#include "FileOperationWorkItems.h"
#include "Path.h"
#include "Streams.h"
#include "SysErrors.h"
#include "ZipUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <zip.h>

namespace {

struct TZipItem {
    QString Path;
    QString Name; // the stored name
    // Decides in addItem whether the text of the link or the content of a file is stored.
    bool IsLink = false;
};

// What the two libzip callbacks share. It lives on the stack of MoveFilesToZip and must outlive
// zip_close; libzip gets no function to free it.
struct TZipState {
    TFileOperationRun* Run = nullptr;
    int LastPercent = 0;
    bool Cancelled = false;
};

void zipProgress(zip_t*, double done, void* data)
{
    auto* state = static_cast<TZipState*>(data);
    TFileOperationRun& run = *state->Run;
    // libzip reports the part done from 0.0 to 1.0, while StepBy takes a difference: with
    // LastPercent at 10 and done at 0.25 the progress moves by 15.
    const int percent = int(done * 100.0);
    if (run.Progress && !run.ProgressCancelled() && percent > state->LastPercent)
        run.Progress->StepBy(percent - state->LastPercent);
    // Never goes back, so the steps add up to 100 at most.
    state->LastPercent = std::max(state->LastPercent, percent);
}

int zipCancel(zip_t*, void* data)
{
    auto* state = static_cast<TZipState*>(data);
    // The flag latches: once a cancel was seen, later calls keep answering 1 and the log line is
    // written a single time.
    if (!state->Cancelled && state->Run->ProgressCancelled()) {
        state->Cancelled = true;
        state->Run->WriteLogLine(QStringLiteral("Operation was canceled by user."));
    }
    return state->Cancelled ? 1 : 0;
}

bool sameObject(const struct stat& a, const struct stat& b)
{
    // Inode numbers are unique only within one file system, so the device has to match too.
    // Comparing objects instead of paths also recognises the archive under another spelling of its
    // path.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The stored name of a file: below the destination's rules, never with a
// leading "/".
QString storedName(const TFileOperationRun& run, const QString& path, const QString& sourceFolder)
{
    // With source folder "/home/a/" the file "/home/a/docs/x.txt" is stored as "docs/x.txt". With
    // fofPreserveDirStructure the folders above it stay in the name as well.
    QString name;
    if (!run.Has(fofPreserveDirStructure))
        name = path.mid(sourceFolder.size());
    else
        name = TPath::RemoveDriveIndicatorChar(path);
    while (name.startsWith(u'/'))
        name.remove(0, 1);
    return name;
}

// Every file below a folder, children before siblings; links are entries
// and never entered; the archive itself is never a source.
void collectFolderFiles(TFileOperationRun& run, const QString& folder, const QString& sourceFolder,
                        const struct stat& archive, bool archiveExists, QList<TZipItem>& items,
                        QStringList& folders)
{
    // Asked before listing, so that a refused folder is reported instead of looking empty. It is
    // not added to folders either, and so is not among those removed at the end.
    const quint32 err = GetFolderAccessError(folder);
    if (err != 0) {
        run.RecordFailure(folder, err);
        run.WriteLogLine(QStringLiteral("Error for object \"%1\":").arg(folder) + u' ' +
                         SysErrorMessage(err));
        return;
    }
    // A folder enters the list before its subfolders. The removal at the end relies on this order
    // and walks the list backwards.
    folders << folder;
    for (const QString& child : IOGetFileList(folder + QStringLiteral("/*"), true, false, true)) {
        struct stat st;
        if (::lstat(FileNames::Encode(child).constData(), &st) != 0)
            continue;
        // The archive may lie inside a folder that is being moved. Without this test it would be
        // stored in itself and then deleted as a source.
        if (archiveExists && sameObject(st, archive))
            continue;
        if (S_ISDIR(st.st_mode))
            collectFolderFiles(run, child, sourceFolder, archive, archiveExists, items, folders);
        else
            items.append({child, storedName(run, child, sourceFolder), S_ISLNK(st.st_mode)});
    }
}

// Answers the index of the new entry, or -1 when the item could not be read or libzip refused it.
// Until zip_file_add succeeds the source belongs to this function, afterwards to the archive.
zip_int64_t addItem(zip_t* archive, const TZipItem& item, zip_flags_t flags)
{
    const QByteArray path = FileNames::Encode(item.Path);
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return -1;
    zip_source_t* source = nullptr;
    if (item.IsLink) {
        // readlink writes no terminating zero, so its result n is the only length of the text and
        // the buffer is cut to it.
        QByteArray text(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), text.data(), size_t(text.size()));
        if (n < 0)
            return -1;
        text.truncate(n);
        // libzip copies nothing: the buffer is handed over with freep set.
        void* copy = ::malloc(size_t(n > 0 ? n : 1));
        ::memcpy(copy, text.constData(), size_t(n));
        source = zip_source_buffer(archive, copy, zip_uint64_t(n), 1);
    } else {
        // This only names the file, whose content is read in zip_close. Start 0 and length -1 take
        // the whole file.
        source = zip_source_file(archive, path.constData(), 0, -1);
    }
    if (!source)
        return -1;
    const QByteArray name = FileNames::Encode(item.Name);
    const zip_int64_t index = zip_file_add(archive, name.constData(), source, flags | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A refused source was not taken over by the archive and has to be freed here.
        zip_source_free(source);
        return -1;
    }
    // Unix zip tools keep the mode in the upper 16 bits. A plain file with mode 0100644 (0x81A4)
    // gives 0x81A40000. The type bits in it are what marks an entry as a symbolic link when it is
    // unpacked.
    zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                     zip_uint32_t(st.st_mode & 0177777) << 16);
    zip_file_set_mtime(archive, zip_uint64_t(index), st.st_mtime, 0);
    return index;
}

} // namespace

quint32 TFileOperation::MoveFilesToZip(TFileOperationRun& run)
{
    const QString archivePath = TPath::EnsureFileExtension(run.Destination, QStringLiteral("zip"));
    // The question comes up from 260 characters on, and only while confirmations are allowed. A
    // "No" ends the operation before any source was looked at.
    if (run.Has(fofCheckLongPaths) && archivePath.size() >= 260 && !run.Has(fofNoConfirmations)) {
        const QString tooLong = QStringLiteral("is longer than %1 characters.").arg(260);
        const QString question =
            QStringLiteral("The new file name") + QStringLiteral("\r\n \"%1\" \r\n").arg(archivePath) +
            tooLong + QStringLiteral("\r\n") +
            QStringLiteral("The Windows Explorer cannot handle files with more than %1 characters correctly.")
                .arg(260) +
            QStringLiteral("\r\n\r\n") + QStringLiteral("%1 the file anyway?").arg(QStringLiteral("Create"));
        if (AskUser(run, question, (1 << dbYes) | (1 << dbNo), TKovDialogType::dtConfirmation) == drNo) {
            run.WriteLogLine(QStringLiteral("Error") + QStringLiteral(": ") +
                             QStringLiteral("The new file name") +
                             QStringLiteral("\r\n \"%1\" \r\n").arg(archivePath) + tooLong);
            return WinError::FILENAME_EXCED_RANGE;
        }
    }

    struct stat archiveStat {};
    // Must be asked before zip_open. It tells the archive apart from the sources, and after a
    // cancel it tells a new archive from one that was there before.
    const bool archiveExisted = ::lstat(FileNames::Encode(archivePath).constData(), &archiveStat) == 0;
    QList<TZipItem> items;
    QStringList folders;
    for (const QString& entry : run.Sources->Strings()) {
        struct stat st;
        if (::lstat(FileNames::Encode(entry).constData(), &st) != 0) {
            run.RecordFailure(entry, WinError::FILE_NOT_FOUND);
            continue;
        }
        if (archiveExisted && sameObject(st, archiveStat))
            continue;
        // The folder that holds the entry, not the entry itself: a moved folder thus keeps its own
        // name as the first part of the stored names.
        const QString sourceFolder = TPath::ExtractFilePath(entry);
        if (S_ISDIR(st.st_mode))
            collectFolderFiles(run, entry, sourceFolder, archiveStat, archiveExisted, items, folders);
        else
            items.append({entry, storedName(run, entry, sourceFolder), S_ISLNK(st.st_mode)});
    }

    int zipError = 0;
    zip_t* archive = zip_open(FileNames::Encode(archivePath).constData(), ZIP_CREATE, &zipError);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, zipError);
        AskUser(run,
                QStringLiteral("Error while moving files to zip file \"%1\".").arg(run.Destination) +
                    QStringLiteral("\r\n") + QString::fromUtf8(zip_error_strerror(&error)),
                1 << dbOk, TKovDialogType::dtError);
        zip_error_fini(&error);
        return FileOperationCode::ArchiveNotOpened;
    }
    const bool hadEntries = zip_get_num_entries(archive, 0) > 0;
    // Without ZIP_FL_OVERWRITE libzip refuses a name that is already taken. Such an item is
    // recorded as a failure and its source stays where it is.
    const zip_flags_t addFlags = run.Options.CollisionBehavior == fcbReplaceExisting ? ZIP_FL_OVERWRITE : 0;
    // Taken once, so that all entries renamed in this run carry the same stamp.
    const QString stamp = TDateUtils::GetPrefixByDateTime(Now());

    QList<TZipItem> zipped;
    for (const TZipItem& item : items) {
        if (run.Options.CollisionBehavior == fcbRenameExisting && hadEntries) {
            const QByteArray name = FileNames::Encode(item.Name);
            const zip_int64_t existing = zip_name_locate(archive, name.constData(), ZIP_FL_ENC_RAW);
            if (existing >= 0) {
                // The older entry gives up its name and stays in the archive under the stamped
                // one; the new item then takes the plain name.
                const QString renamed =
                    TPath::AddFileNameInFix(item.Name, QStringLiteral(" (%1)").arg(stamp));
                zip_file_rename(archive, zip_uint64_t(existing), FileNames::Encode(renamed).constData(),
                                ZIP_FL_ENC_UTF_8);
            }
        }
        if (addItem(archive, item, addFlags) >= 0) {
            zipped << item;
            if (run.Log) {
                std::lock_guard<std::recursive_mutex> lock(run.Lock);
                run.Log->LogZippedFileEvent(item.Path);
            }
        } else {
            run.RecordFailure(item.Path, WinError::FILE_EXISTS);
        }
    }

    TZipState state;
    state.Run = &run;
    // The step of 0.01 limits the calls to about one for each percent.
    zip_register_progress_callback_with_state(archive, 0.01, zipProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(archive, zipCancel, nullptr, &state);
    if (zip_close(archive) != 0) {
        const bool cancelled =
            state.Cancelled || zip_error_code_zip(zip_get_error(archive)) == ZIP_ER_CANCELLED;
        // The text belongs to the archive and has to be copied before zip_discard frees it.
        const QString text = QString::fromUtf8(zip_strerror(archive));
        // A failed zip_close leaves the archive open, so it must be given up here, which writes
        // nothing.
        zip_discard(archive);
        if (cancelled) {
            // libzip writes through a temporary file: a new archive was never made.
            if (!archiveExisted)
                IODeleteFile(archivePath, false);
            run.Counters.CancelOperation();
            return WinError::CANCELLED;
        }
        AskUser(run,
                QStringLiteral("Error while moving files to zip file \"%1\".").arg(run.Destination) +
                    QStringLiteral("\r\n") + text,
                1 << dbOk, TKovDialogType::dtError);
        return WinError::ACCESS_DENIED;
    }

    run.Counters.IncAffectedFiles(quint32(zipped.size()));
    // Nothing was stored, so there is nothing to delete and the folders stay too. The last
    // recorded error is the answer when there is one.
    if (zipped.isEmpty())
        return run.Counters.LastErrorCode() != 0 ? run.Counters.LastErrorCode() : WinError::FILE_NOT_FOUND;
    for (const TZipItem& item : zipped) {
        // A source that cannot be deleted is recorded, but the method still answers 0: the file
        // then exists both in the archive and in its old place.
        const quint32 err = TKOVSingleFileOperationWorkItem::OperateSingleFile(
            item.Path, QString(), foDelete, run.Flags(), fcbKeepExisting, &run.Counters, {});
        if (err != 0)
            run.RecordFailure(item.Path, err);
    }
    // The folders moved into the archive go with their files.
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        DeleteEmptyFolder(*it, false);
    return 0;
}

/*
 * Prepares a list of paths for a run by editing it in place: folders become wildcard entries, and
 * entries that cannot be deleted, lie below another entry, or need separate handling are taken
 * out. The methods that remove entries walk from the last index to the first, so a removal does
 * not shift the indexes still to be visited.
 */
#include "FileOperation.h"

#include "DirectoryHelpers.h"
#include "FileHelpers.h"
#include "Path.h"
#include "Streams.h"
#include "SysErrors.h"
#include "VolumeInformation.h"

TKovPathList& TKovFileOperationPathList::SkippedItems()
{
    // Created on first request, so a null pointer here means that nobody has asked for the list
    // yet.
    if (!fSkippedItems)
        fSkippedItems = std::make_shared<TKovPathList>();
    return *fSkippedItems;
}

void TKovFileOperationPathList::AddWildCardToDirectories()
{
    // The loop runs over a copy and looks each position up again by path, so it does not depend on
    // where Put leaves an entry.
    const QStringList entries = Strings();
    for (int i = 0; i < entries.size(); ++i) {
        if (!IODirectoryExists(entries[i]))
            continue;
        QString path = entries[i];
        if (!path.endsWith(PathDelimiterOf(path)))
            path += PathDelimiterOf(path);
        Put(IndexOfPath(entries[i]), path + u'*');
    }
}

quint64 TKovFileOperationPathList::FileCount(bool includeFilesOfFolders) const
{
    if (!includeFilesOfFolders)
        return quint64(Count());
    // A folder counts with its content, anything else as 1, even a path that no longer exists.
    quint64 count = 0;
    for (const QString& entry : Strings())
        count += IODirectoryExists(entry) ? quint64(IOCountFolderItems(entry, false)) : 1;
    return count;
}

void TKovFileOperationPathList::RemoveFilesInUse(TKOVFileOperationLogFileStream* logFile)
{
    for (int i = Count() - 1; i >= 0; --i) {
        const QString path = (*this)[i];
        const quint32 err = IOGetDeleteAccessError(path);
        if (err == 0)
            continue;
        Delete(i);
        if (logFile) {
            logFile->WriteWideStringLine(
                QStringLiteral("Error while %1 file \"%2\".").arg("processing", path) + u' ' +
                    SysErrorMessage(err),
                true);
            logFile->IncFailedFiles();
        }
    }
}

void TKovFileOperationPathList::RemoveSubPath()
{
    // Each entry is tested against all others through its parents, not only
    // against its neighbour: "/a.txt" sorts between "/a" and "/a/x".
    for (int i = Count() - 1; i >= 0; --i) {
        QString parent = (*this)[i];
        for (;;) {
            // For "/a/x/y" the parents tried are "/a/x", then "/a"; the walk ends at an empty
            // parent or at a root that is its own parent.
            const QString next = WithoutTrailingDelimiter(TPath::GetParentFolder(parent));
            if (next.isEmpty() || next == parent)
                break;
            parent = next;
            if (ContainsPath(parent)) {
                Delete(i);
                break;
            }
        }
    }
}

namespace {

// From the last entry to the first: drive roots into drives and, when
// wanted, entries of more than 260 characters into longPaths.
void separateEntries(TKovFileOperationPathList& list, std::unique_ptr<TKovPathList>* longPaths,
                     std::unique_ptr<TKovPathList>& drives)
{
    for (int i = list.Count() - 1; i >= 0; --i) {
        const QString path = list[i];
        std::unique_ptr<TKovPathList>* into = nullptr;
        // The drive test comes first, and a path of exactly 260 characters stays in the list.
        if (IsDriveLetterPath(path))
            into = &drives;
        else if (longPaths && path.size() > 260)
            into = longPaths;
        if (!into)
            continue;
        if (!*into)
            *into = std::make_unique<TKovPathList>();
        (*into)->Add(path);
        list.Delete(i);
    }
}

} // namespace

void TKovFileOperationPathList::SeperateDrives(std::unique_ptr<TKovPathList>& drives)
{
    separateEntries(*this, nullptr, drives);
}

void TKovFileOperationPathList::SeperateLongPathsAndDrives(std::unique_ptr<TKovPathList>& longPaths,
                                                           std::unique_ptr<TKovPathList>& drives)
{
    separateEntries(*this, &longPaths, drives);
}

/*
 * Adds up bytes, files and folders below a root path, working on native byte paths so that names
 * need no round trip through text. DoWork classifies the root and either counts it as one file or
 * hands it to ScanFolder, which calls itself for each subfolder it accepts. fVisited is shared by
 * the whole recursion and holds the folders already entered, which ends loops made by links.
 */
#include "FolderSizeWorkItem.h"

#include "FileNames.h"
#include "FolderReader.h"
#include "Path.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
QPair<quint64, quint64> identity(const struct stat& st)
{
    // Packs the device number into 64 bits, so major 8, minor 1 becomes 0x800000001. entry.Device
    // is compared with this value through fVisited and has to be packed alike.
    return {(quint64(major(st.st_dev)) << 32) | minor(st.st_dev), quint64(st.st_ino)};
}
} // namespace

TKovFolderSizeWorkItem::TKovFolderSizeWorkItem(const QString& rootPath, bool recursive,
                                               bool followReparsePoints)
    : fRootPath(rootPath), fRecursive(recursive), fFollowReparsePoints(followReparsePoints)
{
}

void TKovFolderSizeWorkItem::DoWork()
{
    // With a trailing slash lstat would follow a link and hide that the root is one. "/" itself
    // stays.
    QString root = fRootPath;
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    const QByteArray native = FileNames::Encode(root);
    struct stat lst;
    if (root.isEmpty() || ::lstat(native.constData(), &lst) != 0)
        return;
    struct stat st = lst;
    const bool isLink = S_ISLNK(lst.st_mode);
    // A dangling link keeps its own data and is counted below as a file.
    if (isLink && ::stat(native.constData(), &st) != 0)
        st = lst;
    if (S_ISDIR(st.st_mode) || IsRootPath(root)) {
        ++fFolderCount;
        if (fRecursive) {
            if (!fRootPath.endsWith(u'/'))
                fRootPath += u'/';
            fRootNative = native == "/" ? native : native + '/';
            fVisited.insert(identity(st));
            ScanFolder(fRootNative, fSize, fFileCount, fFolderCount, isLink);
        }
    } else {
        fSize += st.st_size;
        ++fFileCount;
    }
}

void TKovFolderSizeWorkItem::ScanFolder(const QByteArray& path, qint64& size, int& fileCount,
                                        int& folderCount, bool isParentFolderReparsePoint)
{
    TFolderReader reader(path);
    if (reader.Open() != 0)
        return;
    TFolderEntry entry;
    struct SubFolder {
        QByteArray Path;
        bool Reparse;
        QPair<quint64, quint64> Identity;
    };
    QList<SubFolder> subFolders;
    while (!TerminateRequested() && reader.Next(entry)) {
        const bool reparse = entry.IsSymLink() || entry.IsMountRoot;
        QByteArray full = path + entry.RawName;
        bool isDir = entry.IsDirectory();
        qint64 fileSize = entry.Size;
        QPair<quint64, quint64> id{entry.Device, entry.Inode};
        if (reparse) {
            // The flag describes the direct parent only: plain subfolders of an entered link pass
            // on false again.
            if (!fFollowReparsePoints && !isParentFolderReparsePoint)
                continue;
            if (entry.IsSymLink()) {
                // A link into the scanned tree (or to its root) is never followed.
                const QString target = QFileInfo(FileNames::Decode(full)).canonicalFilePath();
                const QString root = FileNames::Decode(fRootNative);
                if (target.isEmpty() || target + u'/' == root || target.startsWith(root))
                    continue;
                struct stat st;
                if (::stat(full.constData(), &st) != 0)
                    continue;
                isDir = S_ISDIR(st.st_mode);
                fileSize = st.st_size;
                id = identity(st);
            }
        }
        if (isDir) {
            subFolders.append({full, reparse, id});
        } else if (!entry.IsSymLink() || reparse) {
            size += fileSize;
            ++fileCount;
        }
    }
    // Subfolders are entered only after closing, so deep trees do not hold one open reader per
    // level.
    reader.Close();
    for (const SubFolder& folder : subFolders) {
        if (TerminateRequested())
            return;
        // Links can lead to a folder twice (or to an ancestor): enter each once.
        if (fVisited.contains(folder.Identity))
            continue;
        fVisited.insert(folder.Identity);
        ++folderCount;
        ScanFolder(folder.Path + '/', size, fileCount, folderCount, folder.Reparse);
    }
}

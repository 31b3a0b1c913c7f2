#pragma once

#include "WorkItem.h"

#include <QByteArray>
#include <QSet>
#include <QString>

// Totals the files below a path on a pool worker: bytes, files and folders.
// The folder it starts from counts among the folders, a file root as one file.
// Symbolic links and mount roots (reparse points) are entered only when asked
// (or inside one that was entered); no folder is ever entered twice, and a
// link that points back into the scanned tree is never followed.
class TKovFolderSizeWorkItem : public TBasicWorkItem {
public:
    TKovFolderSizeWorkItem(const QString& rootPath, bool recursive, bool followReparsePoints);
    void DoWork() override;

    int Factor() const { return fFactor; }
    void SetFactor(int value) { fFactor = value; }
    const QString& Path() const { return fRootPath; }
    qint64 Size() const { return fSize; }
    int FileCount() const { return fFileCount; }
    void SetFileCount(int value) { fFileCount = value; }
    int FolderCount() const { return fFolderCount; }
    void SetFolderCount(int value) { fFolderCount = value; }

    // Scans one folder (path ending in "/"); adds to the totals.
    void ScanFolder(const QByteArray& path, qint64& size, int& fileCount, int& folderCount,
                    bool isParentFolderReparsePoint);

private:
    int fFactor = 1;
    QString fRootPath;
    qint64 fSize = 0;
    int fFileCount = 0;
    int fFolderCount = 0;
    bool fRecursive;
    bool fFollowReparsePoints;
    QByteArray fRootNative;
    QSet<QPair<quint64, quint64>> fVisited; // (device, inode) of the folders entered
};

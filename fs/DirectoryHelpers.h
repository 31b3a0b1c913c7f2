#pragma once

#include "ProgressControl.h"

#include <QString>
#include <QStringList>

// Folder functions used all over the system. Walks act on a symbolic link
// itself and never descend into it: listing, counting and deleting a tree
// never reach what a link points to.

bool IODirectoryExists(const QString& path);
bool IOIsDirectory(const QString& path);
bool IOForceDirectories(const QString& path);
// Each folder created takes owner, group, permissions and access control
// list of the template's folder at the same depth. Answers 0 or the error of
// the first creation that failed.
quint32 IOForceDirectoriesWithTemplate(const QString& path, const QString& templateFolder);
QStringList IOGetSubFolders(const QString& folder, bool fullPaths);
// The path may end in a wildcard name ("/data/*.txt"); names are matched with
// letter case significant.
QStringList IOGetFileList(const QString& path, bool fullPaths, bool recurse, bool includeFolders);
qint64 IOCountFolderItems(const QString& folder, bool countFolders);
quint32 GetFolderAccessError(const QString& folder);
// 0 empty, 1 has entries (files only: at least one file), 2 cannot be listed.
int GetFolderContentState(const QString& folder, bool filesOnly);
// Raises EInvalidArgumentValue for a relative path.
QString GetServerNameOfPath(const QString& path);
bool IsPathOnLocalComputer(const QString& path);
// A mounted disc file system, or a recorder's address with a folder on its
// disc after it.
bool IsCDROMDrivePath(const QString& path);
quint32 IORemoveFolder(const QString& folder, bool deleteEmptiedParents, int& count);
quint32 IORemoveFolder(const QString& folder);
int DeleteEmptyFolder(const QString& folder, bool alsoParents);
quint32 IODeleteFolderTree(const QString& folder, bool force, bool deleteEmptiedParents,
                           const IKovProgressControlPtr& progress, int& count);
quint32 IODeleteFolder(const QString& folder, bool force);

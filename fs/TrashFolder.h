#pragma once

#include <QString>

// Moving files and folders to the freedesktop Trash with the path's own bytes,
// so that a name that is not UTF-8 is trashed as itself and restored to the
// same name: the home trash when the object lies on its file system, else
// the trash at the top of the object's mount ($topdir/.Trash/$uid when the
// administrator made one, else $topdir/.Trash-$uid).
namespace TrashFolder {

// Moves the object (a link itself, not its target) to the trash and writes its
// information file. 0 or the system's error number; nothing is moved on error.
quint32 MoveToTrash(const QString& path);

// The home trash: $XDG_DATA_HOME/Trash.
QString HomeTrash();

} // namespace TrashFolder

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The freedesktop Trash: the home trash ($XDG_DATA_HOME/Trash) and the
// per-volume trash folders (".Trash/<uid>", ".Trash-<uid>") of mounted file
// systems. Each trashed object lies in "files/" beside an "info/NAME.trashinfo"
// file naming its original path.
struct TTrashEntry {
    QString TrashFolder;  // the trash that holds it (without trailing "/")
    QString Name;         // its name in files/ (unique within that trash)
    QString OriginalPath; // where it was before
    QDateTime DeletionDate;

    QString FilesPath() const { return TrashFolder + QStringLiteral("/files/") + Name; }
    QString InfoPath() const
    {
        return TrashFolder + QStringLiteral("/info/") + Name + QStringLiteral(".trashinfo");
    }
    // The name the user knows it by: the last part of the original path.
    QString OriginalName() const;
};

class TTrashStore {
public:
    static QString HomeTrash();
    // Every trash folder that exists: the home trash first, then those of the mounts.
    static QStringList TrashFolders();
    // The entries of all trash folders, in the order their folders list them.
    static QList<TTrashEntry> Entries();
    // The entry whose file in files/ is the given path.
    static bool FindByFilesPath(const QString& filesPath, TTrashEntry& entry);
    // True when the path is one of the trash folders or lies below one.
    static bool IsInTrash(const QString& path);
    // Reads an info file; false when it is not one.
    static bool ReadInfo(const QString& trashFolder, const QString& name, TTrashEntry& entry);
    // Moves an object into the trash of its file system (the home trash when
    // it lies on the home trash's file system, else the volume's own), with an
    // info file whose path is percent-encoded, so any name reads back. 0, or
    // the error number (the object stays where it was); trashedPath gets its
    // new place.
    static quint32 MoveToTrash(const QString& path, QString* trashedPath = nullptr);
    // Puts an entry back where it was: 0, or 183 when something exists there
    // now (nothing is overwritten), 3 when its folder is gone, or the error of
    // the move. The info file goes only after the object is back.
    static quint32 Restore(const TTrashEntry& entry);
    // Empties every trash folder of this user (the home trash and each
    // mount's): what lies in files/ and info/ goes, a link as the link
    // itself, never what it points at; a trash folder, files/ or info/ that
    // is a link is left alone. 0, or the error of the first object that
    // stayed (the others still go).
    static quint32 EmptyTrash();
};

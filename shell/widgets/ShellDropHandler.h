#pragma once

#include "ShellControlTypes.h"
#include "ShellVerbs.h"

#include <QStringList>

class QMimeData;

// Drops of files onto a shell control, and what a drag out of one may offer.
// Drops carry text/uri-list; only local file: URLs count. Copy and move go
// through the paste verb (nothing overwritten unasked, never a folder into
// itself), link makes symbolic links under free names. The controls never
// delete a source themselves.
class TShellDropHandler {
public:
    // The local paths of the data; remote URLs are left out.
    static QStringList LocalPaths(const QMimeData* data);
    // The effects the objects allow (all must allow one): copy for readable
    // objects, move when their folder is writable, link for existing ones.
    static Qt::DropActions EffectsAllowedFor(const QStringList& paths);
    // The proposed action when allowed, else copy, move or link, in that
    // order; Qt::IgnoreAction when nothing is allowed.
    static Qt::DropAction ChooseAction(Qt::DropAction proposed, Qt::DropActions allowed);
    // False for no paths, a target that is no folder, and a folder dropped
    // into itself or below itself (or moved where it already is).
    static bool CanDropInto(const QStringList& paths, const QString& targetFolder, Qt::DropAction action);
    // Carries the drop out; Done lists the new objects.
    static TShellVerbs::TResult Execute(const QStringList& paths, Qt::DropAction action,
                                        const QString& targetFolder, const TShellVerbs::TConfirm& onExisting);
    // Symbolic links to the paths in the folder, each under a free name.
    static TShellVerbs::TResult MakeLinks(const QStringList& paths, const QString& targetFolder);
};

#pragma once

#include "ShellControlTypes.h"
#include "ShellVerbs.h"

#include <QStringList>
#include <Qt>

class QMimeData;

// What the shell controls share of drag and drop: drags carry a uri-list;
// only local file: URLs count; copies and moves go through the paste verb
// (nothing overwritten unasked, never a folder into itself); links are
// symbolic links named by the free-name rule of new files.
class TShellDrop {
public:
    // The paths of a drag. Empty when it carries no uri-list, or when any URL
    // is not a file of this machine (a remote drop is refused as a whole).
    static QStringList LocalPaths(const QMimeData* data);
    // Effect bits (copy 1, move 2, link 4) and Qt's drop actions.
    static Qt::DropActions Actions(quint32 effects);
    static quint32 Effects(Qt::DropActions actions);
    // The effects of a mode cut to what an object allows (its SFGAO_CANCOPY,
    // SFGAO_CANMOVE and SFGAO_CANLINK attributes).
    static quint32 AllowedEffects(TKovCopyMode mode, quint32 attributes);
    // False when the target is one of the dropped folders or lies inside one,
    // or when there is nothing to drop.
    static bool CanDropInto(const QStringList& paths, const QString& targetFolder);
    // The action of a drop: Ctrl copies, Shift moves, both link; otherwise the
    // proposed action; each only when allowed, else the first allowed one of
    // move, copy and link (Qt::IgnoreAction when none is).
    static Qt::DropAction ChooseAction(Qt::KeyboardModifiers keys, Qt::DropActions allowed,
                                       Qt::DropAction proposed);
    // Carries a drop out: copy and move by the paste verb, link by Link.
    static TShellVerbs::TResult Execute(const QStringList& paths, Qt::DropAction action,
                                        const QString& targetFolder, const TShellVerbs::TConfirm& onExisting);
    // A symbolic link to each path in the folder, named by the free-name rule
    // (its name, then "name (1)" up to "name (4)"); a path without a free name
    // is skipped with the error 80 (file exists). Done lists the links made.
    static TShellVerbs::TResult Link(const QStringList& paths, const QString& targetFolder);
};

#pragma once

#include "ShellControlTypes.h"
#include "ShellVerbs.h"

#include <QStringList>
#include <Qt>

class QAbstractScrollArea;
class QMimeData;
class QPoint;

// What the shell controls share of drag and drop: drags carry a uri-list;
// only local file: URLs count; copies and moves go through the paste verb
// (nothing overwritten unasked, never a folder into itself); links are
// symbolic links named by the free-name rule of new files. The controls never
// delete a source themselves: a move is the target's.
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
    // What the files themselves allow (all must allow it): copy for readable
    // ones, move when their folder is writable, link for existing ones.
    static Qt::DropActions ActionsAllowedFor(const QStringList& paths);
    // What a drag of the paths may offer: the mode, cut to the attributes the
    // objects share and to what the files allow.
    static Qt::DropActions DragActions(TKovCopyMode mode, quint32 commonAttributes, const QStringList& paths);
    // False for no paths, a target that is no folder, a folder dropped into
    // itself or below itself, and a move to where the object already is.
    // Links may point anywhere.
    static bool CanDropInto(const QStringList& paths, const QString& targetFolder,
                            Qt::DropAction action = Qt::CopyAction);
    // The action of a drop: Ctrl copies, Shift moves, both link; otherwise the
    // proposed action; each only when allowed, else the first allowed one of
    // copy, move and link (Qt::IgnoreAction when none is).
    static Qt::DropAction ChooseAction(Qt::KeyboardModifiers keys, Qt::DropActions allowed,
                                       Qt::DropAction proposed);
    // Carries a drop out: copy and move by the paste verb, link by Link. A
    // drop CanDropInto refuses does nothing (error 87). Done lists the new
    // objects.
    static TShellVerbs::TResult Execute(const QStringList& paths, Qt::DropAction action,
                                        const QString& targetFolder, const TShellVerbs::TConfirm& onExisting);
    // What a control reports of its drag once the loop is over (a cancelled
    // drag reports sopDrag alone), and of a drop it carried out. The source
    // never deletes: sopRemove tells that the target moved the objects away.
    static TKovShellOperations SourceOperations(Qt::DropAction effect);
    static TKovShellOperations TargetOperations(Qt::DropAction action);
    // While a drag hovers near an edge (25 px sideways, 20 px up and down),
    // scrolls the view one line that way where there is room; true when it did.
    static bool ScrollTowardEdge(QAbstractScrollArea* view, const QPoint& viewportPos);
    // A symbolic link to each path in the folder, named by the free-name rule
    // (its name, then "name (1)" up to "name (4)"); a path without a free name
    // is skipped with the error 80 (file exists). Done lists the links made.
    static TShellVerbs::TResult Link(const QStringList& paths, const QString& targetFolder);
};

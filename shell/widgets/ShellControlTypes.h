#pragma once

#include <QStringList>
#include <Qt>

#include <functional>

class QObject;

// What the shell list and the shell tree share: item flags, the drop effects
// a control allows, and the report of the file operations it carried out.

enum TKovShellItemFlag : quint8 {
    sitIsFolder = 1u << 0,
    sitCompressed = 1u << 1,
    sitEncrypted = 1u << 2,
    sitIsSlow = 1u << 3,
    sitSticky = 1u << 4,
    sitExpandIfHasChildren = 1u << 5,
    sitCustomCaption = 1u << 6,
    sitDummy = 1u << 7,
};
using TKovShellItemFlags = quint8;

enum class TKovCopyMode { cmDefault, cmCopy, cmMove, cmLink };

// The effects of a mode, both for dragging out and for dropping in.
inline Qt::DropActions CopyModeEffects(TKovCopyMode mode)
{
    switch (mode) {
    case TKovCopyMode::cmCopy:
        return Qt::CopyAction;
    case TKovCopyMode::cmMove:
        return Qt::MoveAction;
    case TKovCopyMode::cmLink:
        return Qt::LinkAction;
    default:
        return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    }
}

enum TKovShellOperation : quint32 {
    sopCopy = 1u << 0,
    sopMove = 1u << 1,
    sopDrag = 1u << 2,
    sopDrop = 1u << 3,
    sopCut = 1u << 4,
    sopPaste = 1u << 5,
    sopDelete = 1u << 6,
    sopRemove = 1u << 7,
    sopAdd = 1u << 8,
    sopRename = 1u << 9,
};
using TKovShellOperations = quint32;

// Which side of a sort a control's sort event reports.
enum class TSortStage { ssBeforeSort, ssAfterSort };

enum class TKovBackgroundImageStyle { bisLeftTop, bisRightBottom, bisTiled };

using TOnOperation = std::function<void(QObject* sender, TKovShellOperations operation,
                                        const QStringList& files, const QString& destination)>;
// Asked before a drop is carried out; setting executeDrop false refuses it.
using TOnBeforeShellDropEvent = std::function<void(
    QObject* sender, void* dropTarget, const QStringList& droppedFiles, bool& executeDrop, int keyState)>;

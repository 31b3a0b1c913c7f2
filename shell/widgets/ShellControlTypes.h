#pragma once

#include <QStringList>

#include <functional>

class QObject;

// What the shell controls report of the file operations they carried out or
// saw (one bit each).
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

// Per-item marks of the list and tree items (one bit each).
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

// The drop effects a control allows, both for drags out of it and drops into it.
enum class TKovCopyMode { cmDefault, cmCopy, cmMove, cmLink };

// The effects of a mode as the bits copy 1, move 2 and link 4.
constexpr quint32 CopyModeEffects(TKovCopyMode mode)
{
    switch (mode) {
    case TKovCopyMode::cmCopy:
        return 1;
    case TKovCopyMode::cmMove:
        return 2;
    case TKovCopyMode::cmLink:
        return 4;
    case TKovCopyMode::cmDefault:
        break;
    }
    return 7;
}

using TOnOperation = std::function<void(QObject* sender, TKovShellOperations operation,
                                        const QStringList& files, const QString& destination)>;
// Asked before a drop is carried out; setting executeDrop false refuses it.
using TOnBeforeShellDropEvent = std::function<void(
    QObject* sender, void* dropTarget, const QStringList& droppedFiles, bool& executeDrop, int keyState)>;

/*
 * Stateless rules for both ends of a drag and drop. The source side offers what the copy mode, the
 * object attributes and the file permissions have in common. The target side reads the paths from
 * the data, picks one action from keys and offer, and hands it to Execute, which checks the drop
 * again before anything on disk changes. Copies and moves then go to TShellVerbs::Paste, links are
 * made here. Afterwards the action is translated into the operation flags that a control reports.
 */
#include "ShellDrop.h"

#include "FileNames.h"
#include "ItemIdList.h"
#include "NewFileName.h"
#include "SysErrors.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QScrollBar>
#include <QSysInfo>
#include <QUrl>

#include <cerrno>
#include <unistd.h>

QStringList TShellDrop::LocalPaths(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    const QString host = QSysInfo::machineHostName();
    for (const QUrl& url : data->urls()) {
        const bool local = url.isLocalFile() && (url.host().isEmpty() || url.host() == u"localhost" ||
                                                 url.host().compare(host, Qt::CaseInsensitive) == 0);
        // The path itself: a host in the URL must not become part of it.
        const QString path = local ? url.path() : QString();
        // One unsuitable URL empties the whole result: two local files and one web address give no
        // paths at all, so a drop is never carried out in part.
        if (path.isEmpty() || !path.startsWith(u'/'))
            return {};
        // Cleaning also strips a trailing slash. Link depends on that, since "/tmp/a/" would have
        // an empty file name where "/tmp/a" has "a".
        paths << QDir::cleanPath(path);
    }
    return paths;
}

Qt::DropActions TShellDrop::Actions(quint32 effects)
{
    Qt::DropActions actions;
    if (effects & 1)
        actions |= Qt::CopyAction;
    if (effects & 2)
        actions |= Qt::MoveAction;
    if (effects & 4)
        actions |= Qt::LinkAction;
    return actions;
}

quint32 TShellDrop::Effects(Qt::DropActions actions)
{
    return (actions.testFlag(Qt::CopyAction) ? 1u : 0u) | (actions.testFlag(Qt::MoveAction) ? 2u : 0u) |
           (actions.testFlag(Qt::LinkAction) ? 4u : 0u);
}

quint32 TShellDrop::AllowedEffects(TKovCopyMode mode, quint32 attributes)
{
    using namespace ShellAttr;
    quint32 allowed = 0;
    if (attributes & SFGAO_CANCOPY)
        allowed |= 1;
    if (attributes & SFGAO_CANMOVE)
        allowed |= 2;
    if (attributes & SFGAO_CANLINK)
        allowed |= 4;
    // Both sides are bit sets, so the intersection is what remains. Attributes for copy and link
    // make 5; a mode of move alone is 2, which leaves 0, while the default mode is 7 and leaves 5.
    return allowed & Effects(CopyModeEffects(mode));
}

Qt::DropActions TShellDrop::ActionsAllowedFor(const QStringList& paths)
{
    if (paths.isEmpty())
        return Qt::IgnoreAction;
    Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // exists() follows a symbolic link and is false when its target is gone. The link itself
        // is still an object that can be moved, hence the second test.
        if (!info.exists() && !info.isSymLink())
            return Qt::IgnoreAction;
        if (!info.isReadable())
            allowed &= ~Qt::DropActions(Qt::CopyAction);
        // Moving an entry away changes the folder that holds it, so the write permission of the
        // parent counts and not that of the file.
        if (::access(FileNames::Encode(info.absolutePath()).constData(), W_OK) != 0)
            allowed &= ~Qt::DropActions(Qt::MoveAction);
    }
    return allowed;
}

Qt::DropActions TShellDrop::DragActions(TKovCopyMode mode, quint32 commonAttributes, const QStringList& paths)
{
    return Actions(AllowedEffects(mode, commonAttributes)) & ActionsAllowedFor(paths);
}

bool TShellDrop::CanDropInto(const QStringList& paths, const QString& targetFolder, Qt::DropAction action)
{
    if (paths.isEmpty() || targetFolder.isEmpty() || action == Qt::IgnoreAction)
        return false;
    // Resolved to its real path, so that a target reached through a symbolic link cannot hide that
    // it lies inside a source.
    const QString target = QFileInfo(targetFolder).canonicalFilePath();
    if (target.isEmpty() || !QFileInfo(target).isDir())
        return false;
    if (action == Qt::LinkAction)
        return true;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // A symbolic link is handled as the entry it is and keeps its own path; resolving it would
        // judge the object it points to.
        const QString source = info.isSymLink() ? info.absoluteFilePath() : info.canonicalFilePath();
        if (source.isEmpty())
            return false;
        // The added slash keeps siblings apart: with the source "/a/b", the target "/a/b/c" is
        // refused but "/a/b2" is not.
        if (info.isDir() && !info.isSymLink() && (target == source || target.startsWith(source + u'/')))
            return false;
        // Only a move to the same folder is refused. A copy beside the original passes and is left
        // to the paste verb.
        if (action == Qt::MoveAction && QFileInfo(info.absolutePath()).canonicalFilePath() == target)
            return false;
    }
    return true;
}

Qt::DropAction TShellDrop::ChooseAction(Qt::KeyboardModifiers keys, Qt::DropActions allowed,
                                        Qt::DropAction proposed)
{
    const bool ctrl = keys.testFlag(Qt::ControlModifier);
    const bool shift = keys.testFlag(Qt::ShiftModifier);
    // Both keys together must be tested first, or Ctrl+Shift would end as a plain copy.
    Qt::DropAction wanted = proposed;
    if (ctrl && shift)
        wanted = Qt::LinkAction;
    else if (ctrl)
        wanted = Qt::CopyAction;
    else if (shift)
        wanted = Qt::MoveAction;
    // Keys state a wish, not a demand: Shift on an offer of copy and link only yields a copy. A
    // proposed IgnoreAction also falls through to the first allowed action as long as there is
    // one.
    if (allowed.testFlag(wanted))
        return wanted;
    // Copying loses nothing, so it comes first.
    for (const Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
        if (allowed.testFlag(a))
            return a;
    return Qt::IgnoreAction;
}

TShellVerbs::TResult TShellDrop::Execute(const QStringList& paths, Qt::DropAction action,
                                         const QString& targetFolder, const TShellVerbs::TConfirm& onExisting)
{
    // Checked here again even if the control asked while hovering, because the folders may have
    // changed since then.
    if (!CanDropInto(paths, targetFolder, action)) {
        TShellVerbs::TResult refused;
        refused.Error = WinError::INVALID_PARAMETER;
        return refused;
    }
    switch (action) {
    case Qt::CopyAction:
        return TShellVerbs::Paste(paths, false, targetFolder, onExisting);
    case Qt::MoveAction:
        return TShellVerbs::Paste(paths, true, targetFolder, onExisting);
    case Qt::LinkAction:
        return Link(paths, targetFolder);
    default:
        return {};
    }
}

TKovShellOperations TShellDrop::SourceOperations(Qt::DropAction effect)
{
    switch (effect) {
    case Qt::CopyAction:
        return sopDrag | sopCopy;
    case Qt::MoveAction:
    case Qt::TargetMoveAction:
        return sopDrag | sopMove | sopRemove;
    // A link lands here as well as a cancelled drag, since neither takes anything away from the
    // source.
    default:
        return sopDrag;
    }
}

TKovShellOperations TShellDrop::TargetOperations(Qt::DropAction action)
{
    if (action == Qt::CopyAction)
        return sopDrop | sopCopy;
    if (action == Qt::MoveAction || action == Qt::TargetMoveAction)
        return sopDrop | sopMove;
    return sopDrop;
}

bool TShellDrop::ScrollTowardEdge(QAbstractScrollArea* view, const QPoint& pos)
{
    const QRect area = view->viewport()->rect();
    const auto step = [](QScrollBar* bar, int at, int extent, int zone) {
        // In a view 300 pixels high with a zone of 20, positions 20 to 280 do nothing, 10 scrolls
        // back and 290 forward.
        if (at >= zone && at <= extent - zone)
            return false;
        const bool back = at < zone;
        if (back ? bar->value() <= bar->minimum() : bar->value() >= bar->maximum())
            return false;
        bar->triggerAction(back ? QAbstractSlider::SliderSingleStepSub
                                : QAbstractSlider::SliderSingleStepAdd);
        return true;
    };
    const bool sideways = step(view->horizontalScrollBar(), pos.x(), area.width(), 25);
    // The vertical step stands first so that it runs in any case. With sideways in front, || would
    // skip it in a corner, where both directions should scroll.
    return step(view->verticalScrollBar(), pos.y(), area.height(), 20) || sideways;
}

TShellVerbs::TResult TShellDrop::Link(const QStringList& paths, const QString& targetFolder)
{
    TShellVerbs::TResult result;
    const QString target = QDir::cleanPath(targetFolder);
    for (const QString& path : paths) {
        // A relative text in a symbolic link is resolved from the folder of the link, so the
        // source has to be written as an absolute path.
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QString fileName = QFileInfo(absolute).fileName();
        // A path without a last part, such as "/", offers no name for the link; it gets its error
        // here and skips the loop.
        quint32 error = fileName.isEmpty() ? WinError::FILE_NOT_FOUND : 0;
        // symlink() never replaces: a name taken meanwhile makes us look again,
        // and the free-name rule ends after a few names.
        for (int attempt = 0; !fileName.isEmpty() && attempt < 5; ++attempt) {
            const QString name = MakeNewFileNameFor(fileName, target);
            if (name.isEmpty()) {
                error = WinError::FILE_EXISTS;
                break;
            }
            const QString link = target + u'/' + name;
            const QByteArray linkName = FileNames::Encode(link);
            if (::symlink(FileNames::Encode(absolute).constData(), linkName.constData()) == 0) {
                result.Done << link;
                error = 0;
                break;
            }
            error = errno == EEXIST ? WinError::FILE_EXISTS : WinErrorFromErrno(errno);
            // Another name only helps against a taken one. Any other failure, such as a missing
            // permission, would just repeat.
            if (errno != EEXIST)
                break;
        }
        // Keeps the first error and goes on with the remaining paths, so a result can carry both
        // an error and finished links. Callers have to look at Done as well as Error.
        if (error && !result.Error)
            result.Error = error;
    }
    if (!result.Done.isEmpty())
        result.Verb = QStringLiteral("link");
    return result;
}

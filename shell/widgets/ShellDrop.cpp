#include "ShellDrop.h"

#include "FileNames.h"
#include "ItemIdList.h"
#include "NewFileName.h"
#include "SysErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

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
        if (path.isEmpty() || !path.startsWith(u'/'))
            return {};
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
    return allowed & Effects(CopyModeEffects(mode));
}

bool TShellDrop::CanDropInto(const QStringList& paths, const QString& targetFolder)
{
    if (paths.isEmpty() || targetFolder.isEmpty())
        return false;
    const QString target = QFileInfo(targetFolder).canonicalFilePath();
    if (target.isEmpty())
        return false;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir() || info.isSymLink())
            continue;
        const QString source = info.canonicalFilePath();
        if (target == source || target.startsWith(source + u'/'))
            return false;
    }
    return true;
}

Qt::DropAction TShellDrop::ChooseAction(Qt::KeyboardModifiers keys, Qt::DropActions allowed,
                                        Qt::DropAction proposed)
{
    const bool ctrl = keys.testFlag(Qt::ControlModifier);
    const bool shift = keys.testFlag(Qt::ShiftModifier);
    Qt::DropAction wanted = proposed;
    if (ctrl && shift)
        wanted = Qt::LinkAction;
    else if (ctrl)
        wanted = Qt::CopyAction;
    else if (shift)
        wanted = Qt::MoveAction;
    if (allowed.testFlag(wanted))
        return wanted;
    for (const Qt::DropAction a : {Qt::MoveAction, Qt::CopyAction, Qt::LinkAction})
        if (allowed.testFlag(a))
            return a;
    return Qt::IgnoreAction;
}

TShellVerbs::TResult TShellDrop::Execute(const QStringList& paths, Qt::DropAction action,
                                         const QString& targetFolder, const TShellVerbs::TConfirm& onExisting)
{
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

TShellVerbs::TResult TShellDrop::Link(const QStringList& paths, const QString& targetFolder)
{
    TShellVerbs::TResult result;
    const QString target = QDir::cleanPath(targetFolder);
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        const QString name = MakeNewFileNameFor(QFileInfo(absolute).fileName(), target);
        if (name.isEmpty()) {
            if (!result.Error)
                result.Error = WinError::FILE_EXISTS;
            continue;
        }
        const QString link = target + u'/' + name;
        // symlink() never replaces an existing name.
        if (::symlink(FileNames::Encode(absolute).constData(), FileNames::Encode(link).constData()) != 0) {
            if (!result.Error)
                result.Error = WinErrorFromErrno(errno);
            continue;
        }
        result.Done << link;
    }
    if (!result.Done.isEmpty())
        result.Verb = QStringLiteral("link");
    return result;
}

/*
 * Turns dropped file URLs into local paths, works out which drop actions those paths permit,
 * checks the target folder and carries the drop out. The functions share no state: the paths from
 * LocalPaths feed EffectsAllowedFor, ChooseAction narrows that mask to one action, and CanDropInto
 * and Execute take the action together with the target. Execute repeats the CanDropInto check
 * itself, then makes links here or hands copy and move to the paste verb.
 */
#include "ShellDropHandler.h"

#include "FileNames.h"
#include "SysErrors.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <unistd.h>

QStringList TShellDropHandler::LocalPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && url.host().isEmpty() && !url.toLocalFile().isEmpty())
            paths << QFileInfo(url.toLocalFile()).absoluteFilePath();
    return paths;
}

Qt::DropActions TShellDropHandler::EffectsAllowedFor(const QStringList& paths)
{
    if (paths.isEmpty())
        return Qt::IgnoreAction;
    Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // exists() follows links, so a dangling link reports false; the isSymLink() test keeps it
        // droppable. One vanished path refuses the whole set.
        if (!info.exists() && !info.isSymLink())
            return Qt::IgnoreAction;
        if (!info.isReadable())
            allowed &= ~Qt::DropActions(Qt::CopyAction);
        // A move takes the entry out of its parent directory, so the parent's write permission
        // decides, not the object's own.
        if (::access(FileNames::Encode(info.absolutePath()).constData(), W_OK) != 0)
            allowed &= ~Qt::DropActions(Qt::MoveAction);
    }
    return allowed;
}

Qt::DropAction TShellDropHandler::ChooseAction(Qt::DropAction proposed, Qt::DropActions allowed)
{
    if (proposed != Qt::IgnoreAction && (allowed & proposed))
        return proposed;
    for (Qt::DropAction a : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
        if (allowed & a)
            return a;
    return Qt::IgnoreAction;
}

bool TShellDropHandler::CanDropInto(const QStringList& paths, const QString& targetFolder,
                                    Qt::DropAction action)
{
    if (paths.isEmpty() || action == Qt::IgnoreAction)
        return false;
    const QString target = QFileInfo(targetFolder).canonicalFilePath();
    if (target.isEmpty() || !QFileInfo(target).isDir())
        return false;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (action == Qt::LinkAction)
            continue;
        // A link stands for itself here, not for what it points to, and canonicalFilePath() would
        // be empty for a dangling one.
        const QString canonical = info.isSymLink() ? info.absoluteFilePath() : info.canonicalFilePath();
        if (canonical.isEmpty())
            return false;
        // The added slash keeps siblings apart: /a/bc does not count as lying below /a/b.
        if (info.isDir() && !info.isSymLink() && (target == canonical || target.startsWith(canonical + u'/')))
            return false;
        if (action == Qt::MoveAction && QFileInfo(info.absolutePath()).canonicalFilePath() == target)
            return false;
    }
    return true;
}

TShellVerbs::TResult TShellDropHandler::Execute(const QStringList& paths, Qt::DropAction action,
                                                const QString& targetFolder,
                                                const TShellVerbs::TConfirm& onExisting)
{
    if (!CanDropInto(paths, targetFolder, action)) {
        TShellVerbs::TResult refused;
        refused.Error = WinError::INVALID_PARAMETER;
        return refused;
    }
    if (action == Qt::LinkAction)
        return MakeLinks(paths, targetFolder);
    return TShellVerbs::Paste(paths, action == Qt::MoveAction, targetFolder, onExisting);
}

TShellVerbs::TResult TShellDropHandler::MakeLinks(const QStringList& paths, const QString& targetFolder)
{
    TShellVerbs::TResult result;
    const QString target = QFileInfo(targetFolder).canonicalFilePath();
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const QString name = info.fileName();
        if (name.isEmpty()) {
            if (!result.Error)
                result.Error = WinError::FILE_NOT_FOUND;
            continue;
        }
        // symlink() never replaces: a name taken meanwhile makes us look again.
        quint32 error = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString link = TShellVerbs::FreeNameIn(target, name);
            if (::symlink(FileNames::Encode(info.absoluteFilePath()).constData(),
                          FileNames::Encode(link).constData()) == 0) {
                result.Done << link;
                error = 0;
                break;
            }
            // EEXIST means another name must be tried; other errors end the loop. After 100
            // clashes ALREADY_EXISTS remains as the error.
            error = errno == EEXIST ? WinError::ALREADY_EXISTS : WinErrorFromErrno(errno);
            if (errno != EEXIST)
                break;
        }
        // The first error is kept, and the remaining paths still get their links.
        if (error && !result.Error)
            result.Error = error;
    }
    if (!result.Done.isEmpty())
        result.Verb = QStringLiteral("link");
    return result;
}

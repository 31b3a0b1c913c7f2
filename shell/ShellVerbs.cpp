/*
 * Carries out the file verbs of the shell: open, open with an application, delete, restore, copy
 * and paste. Delete, Undelete and Paste take the paths one by one; Done collects the successes,
 * Error keeps the first failure recorded, and Verb is set once something was done. A failing path
 * does not stop the others, whereas a Cancel answer ends the loop and keeps what was done so far.
 * A missing callback counts as No. ApplicationVerbs composes the verb strings that OpenWith takes
 * apart, and CreateClipboardData writes the marker that PathsFromClipboardData reads.
 */
#include "ShellVerbs.h"

#include "ChildProcess.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "MimeApplications.h"
#include "SysErrors.h"
#include "TrashStore.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const char* const CutMarkerFormat = "x-special/gnome-copied-files";
const QLatin1String OpenWithPrefix("openwith:");
// As many types as the menus consult for one selection.
constexpr qsizetype MaxSelectionTypes = 16;

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool existsNoFollow(const QString& path)
{
    struct stat st;
    return ::lstat(FileNames::Encode(path).constData(), &st) == 0;
}

// Copies a file or a folder tree to a name that does not exist yet.
quint32 copyTree(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    // Tested before isDir, which follows links: a link to a folder would otherwise be copied as a
    // whole tree, and a link to a parent folder would recurse. symLinkTarget gives an absolute
    // path, so the new link points to the same object from its new place.
    if (info.isSymLink()) {
        if (::symlink(FileNames::Encode(info.symLinkTarget()).constData(),
                      FileNames::Encode(to).constData()) != 0)
            return WinErrorFromErrno(errno);
        return 0;
    }
    if (info.isDir()) {
        // mkdir fails on an existing name, so a tree is never merged into a folder that is already
        // there.
        if (::mkdir(FileNames::Encode(to).constData(), 0777) != 0)
            return errno == EEXIST ? WinError::ALREADY_EXISTS : WinErrorFromErrno(errno);
        // Hidden brings in the dot files and System the dangling links and special files, which Qt
        // would otherwise leave out.
        const QStringList names =
            QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // The first error ends the copy; what was copied before it stays at the destination.
        for (const QString& name : names)
            if (const quint32 e = copyTree(from + u'/' + name, to + u'/' + name))
                return e;
        return 0;
    }
    return IOCopyFile(from, to, true, false, true);
}

// The name a pasted copy takes when the user keeps both: numbered from 2 and
// never running out, unlike the free-name rule of new objects.
QString keepBothName(const QString& folder, const QString& name)
{
    // Only the last dot splits the name, and a leading one does not: "a.tar.gz" becomes "a.tar
    // (2).gz" and ".bashrc" becomes ".bashrc (2)".
    const int dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = folder + u'/' + base + QStringLiteral(" (%1)").arg(n) + ext;
        if (!existsNoFollow(candidate))
            return candidate;
    }
}

} // namespace

bool TShellVerbs::Open(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // One argument, never a command line: names with blanks, quotes or
    // dashes stay one path, and a name that is no UTF-8 keeps its bytes.
    ChildProcess::TSpawnSpec spec;
    spec.Program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (spec.Program.isEmpty())
        return false;
    spec.Arguments = QStringList{absolute};
    ChildProcess::TSpawned spawned;
    if (ChildProcess::Spawn(spec, spawned) != 0)
        return false;
    // Nobody waits for the program, so true means that it was started, not that the file was
    // opened.
    ChildProcess::CloseHandle(spawned.Handle);
    return true;
}

QStringList TShellVerbs::SelectionTypes(const QStringList& paths)
{
    const QMimeDatabase db;
    QStringList types;
    for (const QString& p : paths) {
        // By name alone (folders by their kind): a large selection reads no file.
        const QString type = db.mimeTypeForFile(QFileInfo(p), QMimeDatabase::MatchExtension).name();
        if (!types.contains(type))
            types << type;
        // The limit counts distinct types, not paths: a thousand files of one type are all looked
        // at, while types after the sixteenth are ignored.
        if (types.size() == MaxSelectionTypes)
            break;
    }
    // Sorted so that the order of the selection does not matter as long as the limit is not
    // reached.
    types.sort();
    return types;
}

QList<TShellVerbs::TApplicationVerb> TShellVerbs::ApplicationVerbs(const QStringList& paths)
{
    // One unsuitable path empties the list for the whole selection, because OpenWith hands all the
    // paths to the application together.
    QList<TApplicationVerb> verbs;
    if (paths.isEmpty())
        return verbs;
    // Virtual objects (Computer, Network, the Trash itself) have no application.
    for (const QString& p : paths)
        if (!QDir::isAbsolutePath(p) || !existsNoFollow(p))
            return verbs;
    for (const TMimeApplications::TApplication& app :
         TMimeApplications::ApplicationsForAll(SelectionTypes(paths))) {
        for (const TDesktopEntry::TAction& action : app.Entry.Actions()) {
            if (!TDesktopEntry::TakesFiles(action.Exec))
                continue;
            TApplicationVerb verb;
            // An empty action id stands for the application itself. Desktop id "viewer" gives
            // "openwith:viewer", and its action "print" gives "openwith:viewer#print".
            verb.Verb = OpenWithPrefix + app.DesktopId + (action.Id.isEmpty() ? QString() : u'#' + action.Id);
            verb.Caption = action.Id.isEmpty() ? app.Entry.Name()
                                               : app.Entry.Name() + QStringLiteral(": ") + action.Name;
            verb.Icon = action.Icon;
            // Extra actions of the default application are not marked, so they cannot be taken for
            // the default verb.
            verb.IsDefault = app.IsDefault && action.Id.isEmpty();
            verbs << verb;
        }
    }
    return verbs;
}

bool TShellVerbs::IsApplicationVerb(const QString& verb)
{
    return verb.startsWith(OpenWithPrefix);
}

TShellVerbs::TResult TShellVerbs::OpenWith(const QString& verb, const QStringList& paths)
{
    TResult result;
    const QString rest = verb.mid(OpenWithPrefix.size());
    const QString id = rest.section(u'#', 0, 0);
    // Takes everything after the first "#", so an action id that contains one stays whole; without
    // "#" it is empty.
    const QString action = rest.section(u'#', 1);
    TDesktopEntry entry;
    // The prefix was cut off unchecked above, so the verb is tested here before the parts are
    // used. The entry is looked up again by its id, since the verb string carries nothing else of
    // it.
    if (!IsApplicationVerb(verb) || !TMimeApplications::FindEntry(id, entry) ||
        !entry.IsUsableApplication()) {
        result.Error = WinError::FILE_NOT_FOUND;
        return result;
    }
    result.Error = entry.Launch(action, paths);
    if (result.Error == 0)
        result.Verb = verb;
    return result;
}

TShellVerbs::TResult TShellVerbs::Delete(const QStringList& paths, const TConfirm& confirmPermanent)
{
    TResult result;
    for (const QString& path : paths) {
        // A path that is already gone is passed over: it is neither an error nor listed in Done.
        if (!existsNoFollow(path))
            continue;
        TTrashEntry entry;
        if (TTrashStore::FindByFilesPath(path, entry)) {
            // An entry of the Trash can only go for good: always asked.
            const TAnswer answer = confirmPermanent ? confirmPermanent(path) : TAnswer::No;
            if (answer == TAnswer::Cancel)
                break;
            // The info file goes only after the object was deleted; removed earlier, it would
            // leave an object in the Trash without a record of where it came from.
            if (answer == TAnswer::Yes && IODeleteFileOrFolder(path, false, false))
                QFile::remove(entry.InfoPath());
            // Done follows what is on the disk and not the answer given.
            if (!existsNoFollow(path))
                result.Done << path;
            continue;
        }
        // Our own trashing: the info files of the library's leave names with
        // "%" or line breaks unreadable.
        if (TTrashStore::MoveToTrash(path) != 0) {
            // The object could not be trashed, so permanent deletion is offered instead. A No
            // leaves it in place and records no error.
            const TAnswer answer = confirmPermanent ? confirmPermanent(path) : TAnswer::No;
            if (answer == TAnswer::Cancel)
                break;
            if (answer == TAnswer::Yes && !IODeleteFileOrFolder(path, false, false) && !result.Error)
                result.Error = WinError::ACCESS_DENIED;
        }
        if (!existsNoFollow(path))
            result.Done << path;
    }
    if (!result.Done.isEmpty())
        result.Verb = QStringLiteral("delete");
    return result;
}

TShellVerbs::TResult TShellVerbs::Undelete(const QStringList& trashedPaths)
{
    TResult result;
    for (const QString& path : trashedPaths) {
        TTrashEntry entry;
        if (!TTrashStore::FindByFilesPath(path, entry)) {
            if (!result.Error)
                result.Error = WinError::FILE_NOT_FOUND;
            continue;
        }
        const quint32 e = TTrashStore::Restore(entry);
        // Done lists the original paths, not the trashed ones that were passed in.
        if (e == 0)
            result.Done << entry.OriginalPath;
        else if (!result.Error)
            result.Error = e;
    }
    if (!result.Done.isEmpty())
        result.Verb = QStringLiteral("undelete");
    return result;
}

QMimeData* TShellVerbs::CreateClipboardData(const QStringList& paths, bool cut)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray marker = cut ? "cut" : "copy";
    for (const QString& p : paths) {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
        urls << url;
        marker += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(QString::fromLatin1(CutMarkerFormat), marker);
    data->setText(CopyPathText(paths));
    return data;
}

QStringList TShellVerbs::PathsFromClipboardData(const QMimeData* data, bool* cut)
{
    QStringList paths;
    // Set first, so the caller's flag is defined on every return, also for null data.
    if (cut)
        *cut = false;
    if (!data)
        return paths;
    // The paths come from the URL list and URLs that are not local files are dropped; the marker
    // is read only to tell cut from copy.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (cut && data->hasFormat(QString::fromLatin1(CutMarkerFormat)))
        *cut = data->data(QString::fromLatin1(CutMarkerFormat)).startsWith("cut");
    return paths;
}

TShellVerbs::TResult TShellVerbs::Paste(const QStringList& paths, bool cut, const QString& targetFolder,
                                        const TConfirm& onExisting)
{
    TResult result;
    // The canonical path is empty for a folder that does not exist. With links resolved it can be
    // compared to the canonical source paths below.
    const QString target = QFileInfo(targetFolder).canonicalFilePath();
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        result.Error = WinError::PATH_NOT_FOUND;
        return result;
    }
    for (const QString& source : paths) {
        const QFileInfo info(source);
        const QString name = info.fileName();
        // A path that ends in a slash has an empty file name, which would make the destination the
        // target folder itself.
        if (!existsNoFollow(source) || name.isEmpty() || name == u"." || name == u"..") {
            if (!result.Error)
                result.Error = WinError::FILE_NOT_FOUND;
            continue;
        }
        // A link keeps its own path, as its canonical path would be that of its target.
        const QString canonical = info.isSymLink() ? info.absoluteFilePath() : info.canonicalFilePath();
        // A folder cannot go into itself or below itself. The added slash keeps "/a/bc" from being
        // taken for a folder inside "/a/b".
        if (info.isDir() && !info.isSymLink() &&
            (target == canonical || target.startsWith(canonical + u'/'))) {
            if (!result.Error)
                result.Error = WinError::INVALID_PARAMETER;
            continue;
        }
        QString destination = target + u'/' + name;
        if (existsNoFollow(destination)) {
            // Applies to moves only; a copy into its own folder goes on to the question and can
            // get a numbered name.
            if (cut && QFileInfo(destination).canonicalFilePath() == canonical)
                continue; // moved onto itself: nothing to do
            const TAnswer answer = onExisting ? onExisting(destination) : TAnswer::No;
            if (answer == TAnswer::Cancel)
                break;
            if (answer == TAnswer::No)
                continue;
            // Yes means keeping both, so an existing object is never replaced.
            destination = keepBothName(target, name);
        }
        quint32 error = 0;
        if (cut) {
            // Within one file system a move is a rename that replaces nothing.
            const long rc = ::syscall(SYS_renameat2, AT_FDCWD, FileNames::Encode(source).constData(),
                                      AT_FDCWD, FileNames::Encode(destination).constData(), RENAME_NOREPLACE);
            // EXDEV means another file system, where the move becomes a copy followed by a delete.
            // The source is deleted only after the copy has fully succeeded; if that delete fails,
            // the copy stays and the path counts as failed. EEXIST can still occur when the name
            // was taken after the check above.
            if (rc != 0 && errno != EXDEV)
                error = errno == EEXIST ? WinError::ALREADY_EXISTS : WinErrorFromErrno(errno);
            else if (rc != 0 && (error = copyTree(source, destination)) == 0 &&
                     !IODeleteFileOrFolder(source, false, false))
                error = WinError::ACCESS_DENIED;
        } else {
            error = copyTree(source, destination);
        }
        if (error) {
            if (!result.Error)
                result.Error = error;
            continue;
        }
        // Records the name actually used, which differs from the source's name when both were
        // kept.
        result.Done << destination;
    }
    if (!result.Done.isEmpty())
        result.Verb = QStringLiteral("paste");
    return result;
}

// The paths stand as they were passed in, not made absolute like the URLs in the clipboard data.
QString TShellVerbs::CopyPathText(const QStringList& paths)
{
    return paths.join(u'\n');
}

#include "SelectionList.h"

#include "Exceptions.h"
#include "FileNames.h"
#include "FolderSizeWorkItem.h"
#include "MountTable.h"
#include "OptionsReaderWriter.h"
#include "Path.h"
#include "ShellLink.h"
#include "SysErrors.h"
#include "WorkerThreadPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString withoutStar(const QString& path)
{
    return path.endsWith(u'*') ? path.chopped(1) : path;
}

// Without a trailing "/"; the root stays "/". Only "/" counts here:
// backslashes and colons are ordinary characters of names on this system.
QString withoutSlash(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString withSlash(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// Everything up to and including the last "/"; the root keeps its "/".
QString folderPart(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Same path, trailing "/" and "*" aside.
bool sameEntryPath(const QString& a, const QString& b)
{
    return SamePath(withoutSlash(withoutStar(a)), withoutSlash(withoutStar(b)));
}

bool isBelow(const QString& superior, const QString& candidate)
{
    const QString s = withoutSlash(withoutStar(superior));
    const QString prefix = s == u"/" ? s : s + u'/';
    const QString c = withoutSlash(withoutStar(candidate));
    return c != s && c.startsWith(prefix, PathCaseSensitivity(superior, candidate));
}

QStringList childrenOf(const QString& folder, bool* readable = nullptr)
{
    QStringList result;
    const QString base = withSlash(folder);
    DIR* dir = ::opendir(FileNames::Encode(folder).constData());
    if (readable)
        *readable = dir != nullptr;
    if (!dir)
        return result;
    while (dirent* e = ::readdir(dir)) {
        const QString name = FileNames::Decode(e->d_name);
        if (!TKovSelectionList::IsFolderToIgnore(name))
            result << base + name;
    }
    ::closedir(dir);
    return result;
}

// INI keys: everything but letters, digits and "/*-._~" is percent-encoded,
// so "=", "[", ";", blanks and line breaks in a path read back unchanged.
QByteArray escapeKey(const QString& key)
{
    return QUrl::toPercentEncoding(key, "/*");
}

QString unescapeKey(const QByteArray& key)
{
    return QUrl::fromPercentEncoding(key);
}

} // namespace

// ---------------------------------------------------------------------------
// TKovBaseSelectionList

TKovBaseSelectionList::TKovBaseSelectionList(TKovShellLink* parent) : fParent(parent) {}

TKovBaseSelectionList::~TKovBaseSelectionList() = default;

QStringList TKovBaseSelectionList::entries() const
{
    // Callers get a copy, so they can loop over it while entries are added or removed, and the
    // lock is not held during disk access.
    std::lock_guard<std::mutex> lock(fLock);
    return fList;
}

int TKovBaseSelectionList::indexOfEntry(const QString& entry) const
{
    std::lock_guard<std::mutex> lock(fLock);
    return int(fList.indexOf(entry));
}

void TKovBaseSelectionList::appendEntry(const QString& entry)
{
    std::lock_guard<std::mutex> lock(fLock);
    fList.append(entry);
}

QString TKovBaseSelectionList::takeEntry(int index)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (index < 0 || index >= fList.size())
        return QString();
    return fList.takeAt(index);
}

void TKovBaseSelectionList::clearEntries()
{
    std::lock_guard<std::mutex> lock(fLock);
    fList.clear();
}

QStringList TKovBaseSelectionList::Paths() const
{
    return entries();
}

QString TKovBaseSelectionList::GetListItem(int index) const
{
    std::lock_guard<std::mutex> lock(fLock);
    return index >= 0 && index < fList.size() ? fList[index] : QString();
}

int TKovBaseSelectionList::Count() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return int(fList.size());
}

void TKovBaseSelectionList::fireCompleted()
{
    if (!fDestroying && OnCompletedCalculateFiles)
        OnCompletedCalculateFiles(this);
}

void TKovBaseSelectionList::ResetCalculation()
{
    // Replacing the token expires the weak pointers held by the callbacks of running work, so a
    // result that still arrives is dropped. The work items are found by this list's address, the
    // group tag StartSizeCalculation gives them.
    fCalculationToken = std::make_shared<int>(0);
    GlobalThreadPool().TerminateWorkItems(0, reinterpret_cast<qintptr>(this),
                                          TWorkItemClass::Of<TKovFolderSizeWorkItem>());
    fSize = 0;
    fFileCount = 0;
    fFolderCount = 0;
    fireCompleted();
}

void TKovBaseSelectionList::SetPaths(const QStringList& value)
{
    ResetCalculation();
    clearEntries();
    for (const QString& path : value)
        AddPathToSelection(path);
}

void TKovBaseSelectionList::Clear()
{
    ResetCalculation();
    clearEntries();
}

void TKovBaseSelectionList::SaveToIniFile(const QString& fileName, const QString& section) const
{
    // Keep the other sections as they are.
    QList<QByteArray> kept;
    QFile in(fileName);
    // An existing file that can't be read stops the save, since writing on would lose its other
    // sections.
    if (in.exists() && !in.open(QIODevice::ReadOnly))
        throw EOSError(QStringLiteral("Cannot read \"%1\": %2").arg(fileName, in.errorString()),
                       WinError::CANTREAD);
    if (in.isOpen()) {
        bool inSection = false;
        for (const QByteArray& line : in.readAll().split('\n')) {
            const QByteArray t = line.trimmed();
            // The flag changes before the line is kept or dropped, so the old section's own header
            // goes too.
            if (t.startsWith('[') && t.endsWith(']'))
                inSection = QString::fromUtf8(t.mid(1, t.size() - 2)) == section;
            if (!inSection)
                kept << line;
        }
        // Trailing blank lines go, as one is added again before the section; otherwise the file
        // would grow with each save.
        while (!kept.isEmpty() && kept.last().trimmed().isEmpty())
            kept.removeLast();
    }
    QByteArray text;
    for (const QByteArray& line : kept)
        text += line + '\n';
    if (!text.isEmpty())
        text += '\n';
    text += '[' + section.toUtf8() + "]\n";
    for (const QString& entry : entries())
        text += escapeKey(entry) + "=\n";
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the old file intact.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        throw EOSError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, out.errorString()),
                       WinError::CANTWRITE);
}

void TKovBaseSelectionList::LoadFromIniFile(const QString& fileName, const QString& section)
{
    Clear();
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return;
    QStringList keys;
    bool inSection = false;
    for (const QByteArray& line : in.readAll().split('\n')) {
        QByteArray t = line;
        if (t.endsWith('\r'))
            t.chop(1);
        const QByteArray trimmed = t.trimmed();
        if (trimmed.startsWith('[') && trimmed.endsWith(']')) {
            inSection = QString::fromUtf8(trimmed.mid(1, trimmed.size() - 2)) == section;
            continue;
        }
        if (!inSection || trimmed.isEmpty() || trimmed.startsWith(';'))
            continue;
        // The first "=" ends the key, because escapeKey encodes an "=" in the path itself.
        const int eq = t.indexOf('=');
        keys << unescapeKey(eq < 0 ? t : t.left(eq));
    }
    SetPaths(keys);
}

// ---------------------------------------------------------------------------
// TKovSelectionList

TKovSelectionList::TKovSelectionList(TKovShellLink* parent) : TKovBaseSelectionList(parent) {}

std::unique_ptr<TKovSelectionList> TKovSelectionList::CreateCopy(const TKovSelectionList& other)
{
    // Entries are copied as they are rather than through AddPathToSelection, so nothing is looked
    // up on disk, merged or measured. Sizes, counts and callbacks aren't carried over.
    auto copy = std::make_unique<TKovSelectionList>(other.fParent);
    for (const QString& entry : other.entries())
        copy->appendEntry(entry);
    copy->FollowReparsePoint = other.FollowReparsePoint;
    copy->HandleShellLinks = other.HandleShellLinks;
    copy->CalculateSelectedFiles = other.CalculateSelectedFiles;
    return copy;
}

TKovSelectionList::~TKovSelectionList()
{
    // The flag comes first: ResetCalculation ends in fireCompleted, which must not call out with
    // an object that is being destroyed. ResetCalculation also cancels work whose callbacks point
    // to this list.
    fDestroying = true;
    fCalculationToken.reset();
    ResetCalculation();
    closeSearches();
}

bool TKovSelectionList::IsFile(const QString& path)
{
    // stat follows links, so a link to a file counts as a file, as do devices and sockets; a
    // dangling link is neither file nor folder.
    struct stat st;
    return !path.isEmpty() && ::stat(FileNames::Encode(withoutSlash(path)).constData(), &st) == 0 &&
           !S_ISDIR(st.st_mode);
}

bool TKovSelectionList::IsFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (IsRootPath(path))
        return true;
    struct stat st;
    return ::stat(FileNames::Encode(withoutSlash(path)).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool TKovSelectionList::IsFolderShortcut(const QString& path, QString* target)
{
    const QString p = withoutSlash(withoutStar(path));
    if (p.isEmpty())
        return false;
    // A link to a file or to nothing is no folder shortcut: isDir follows the link and must find a
    // folder. The target is given with links resolved along its whole path.
    const QFileInfo info(p);
    if (!info.isSymLink() || !info.isDir())
        return false;
    if (target)
        *target = info.canonicalFilePath();
    return true;
}

bool TKovSelectionList::ForceDirectories(const QString& fullPath)
{
    if (fullPath.isEmpty())
        throw EInvalidOperation(QStringLiteral("KovForceDirectories() cannot be called with an empty path."));
    return QDir().mkpath(withoutSlash(fullPath));
}

bool TKovSelectionList::CreateFile(const QString& fullPath, quint32* error)
{
    // O_EXCL makes the call fail when the name is taken, so an existing file is never opened or
    // emptied.
    const int fd =
        ::open(FileNames::Encode(fullPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error)
            *error = errno == EEXIST ? WinError::FILE_EXISTS : WinErrorFromErrno(errno);
        return false;
    }
    ::close(fd);
    if (error)
        *error = 0;
    return true;
}

QString TKovSelectionList::GetParentPathFromPath(const QString& path)
{
    return folderPart(withoutSlash(path));
}

bool TKovSelectionList::MakeSearchMask(QString& path)
{
    if (path.isEmpty() || path == u"." || path == u"..")
        return false;
    QString p = withoutStar(path);
    if (p.isEmpty())
        return false;
    if (IsFile(p)) {
        path = withoutSlash(p);
        return true;
    }
    if (IsFolder(p)) {
        path = withSlash(p) + u'*';
        return true;
    }
    path = p;
    return false;
}

QString TKovSelectionList::resolveShortcut(const QString& path)
{
    QString target;
    if (HandleShellLinks && IsFolderShortcut(path, &target))
        return target;
    return path;
}

bool TKovSelectionList::IsCoveredBySelection(const QString& mask)
{
    const QStringList list = entries();
    QString current = mask;
    for (;;) {
        if (list.contains(current))
            return true;
        if (current == u"//*" || current == u"\\\\*")
            return false;
        QString enclosing;
        if (!current.endsWith(u'*')) {
            enclosing = folderPart(current) + u'*';
        } else {
            const QString folder = current.chopped(2);
            if (folder.isEmpty())
                return false;
            enclosing = folderPart(folder) + u'*';
        }
        // A share's server is the top of a network path.
        if (enclosing == u"//*" || enclosing == u"/*") {
            if (current.startsWith(QLatin1String("//")) && !current.startsWith(QLatin1String("///")))
                enclosing = QStringLiteral("//*");
        }
        if (enclosing == current || enclosing == u"*")
            return false;
        current = enclosing;
    }
}

TKovSelectionState TKovSelectionList::ComputeSelectionState(const QString& mask, bool& isSubItemOf)
{
    // An own entry and a covering folder both mean checked; isSubItemOf is set just for the
    // second, which RemovePathFromSelection must treat differently.
    if (IsCoveredBySelection(mask)) {
        isSubItemOf = indexOfEntry(mask) < 0;
        return TKovSelectionState::ssChecked;
    }
    isSubItemOf = false;
    if (mask.isEmpty())
        return TKovSelectionState::ssUnChecked;
    const QString prefix = mask.endsWith(u'*') ? mask.chopped(1) : mask + u'/';
    // Only entries that begin with the prefix lie below ("/backup/data/x" is not below "/data").
    for (const QString& entry : entries())
        if (entry.startsWith(prefix, PathCaseSensitivity(entry, prefix)))
            return TKovSelectionState::ssGrayed;
    return TKovSelectionState::ssUnChecked;
}

TKovSelectionState TKovSelectionList::GetSelectionState(const QString& path, bool& isSubItemOf)
{
    isSubItemOf = false;
    if (path.isEmpty())
        return TKovSelectionState::ssDisabled;
    // Disabled covers paths that can't be chosen: an unreachable root, a folder link while
    // HandleShellLinks is off, and a path that is neither file nor folder.
    if (IsRootPath(withoutStar(path)) && !IsRootReachable(withoutStar(path)))
        return TKovSelectionState::ssDisabled;
    QString p = path;
    QString target;
    if (IsFolderShortcut(p, &target)) {
        if (!HandleShellLinks)
            return TKovSelectionState::ssDisabled;
        p = target;
    }
    if (!MakeSearchMask(p))
        return TKovSelectionState::ssDisabled;
    return ComputeSelectionState(p, isSubItemOf);
}

TKovSelectionState TKovSelectionList::IsPathSelected(const QString& path)
{
    bool sub = false;
    return GetSelectionState(path, sub);
}

TKovSelectionState TKovSelectionList::IsPIDLSelected(const IItemIdList& pidl, bool& isSubItemOf)
{
    isSubItemOf = false;
    if (!pidl)
        return TKovSelectionState::ssDisabled;
    const TKovShellFolder special = pidl->SpecialFolder();
    // Network and Computer are containers rather than entries, so they are not checked, only
    // grayed when an entry of their kind exists.
    if (special == TKovShellFolder::SF_NETWORK)
        return IsUNCPathSelected() ? TKovSelectionState::ssGrayed : TKovSelectionState::ssDisabled;
    if (special == TKovShellFolder::SF_DRIVES)
        return IsLocalPathSelected() ? TKovSelectionState::ssGrayed : TKovSelectionState::ssDisabled;
    return GetSelectionState(pidl->Path(), isSubItemOf);
}

bool TKovSelectionList::IsCompletelySelected(const QString& path)
{
    const QString p = withoutSlash(path);
    if (indexOfEntry(p) >= 0 || indexOfEntry(withSlash(p) + u'*') >= 0)
        return true;
    bool readable = false;
    const QStringList children = childrenOf(p, &readable);
    // An empty or unreadable folder counts only through its own entry: with no children to ask,
    // the loop would otherwise report it as complete.
    if (!readable || children.isEmpty())
        return false;
    for (const QString& child : children) {
        // A link to a folder is looked up like a file and not descended into, so a cycle of links
        // can't recurse without end.
        if (IsFolder(child) && !QFileInfo(child).isSymLink()) {
            if (indexOfEntry(child + QStringLiteral("/*")) < 0 && !IsCompletelySelected(child))
                return false;
        } else if (indexOfEntry(child) < 0) {
            return false;
        }
    }
    return true;
}

QString TKovSelectionList::FindCompletedAncestor(const QString& parentFolder, const QString& path)
{
    QString folder = withoutSlash(parentFolder);
    QString current = path;
    for (;;) {
        bool readable = false;
        const QStringList children = childrenOf(folder, &readable);
        if (!readable)
            return QString();
        for (const QString& child : children)
            if (!SamePath(child, current) && !IsCompletelySelected(child))
                return current;
        // At the root, folder and current meet, as its parent is itself; this ends the climb.
        if (!SamePath(folder, current)) {
            current = folder;
            folder = withoutSlash(folderPart(folder));
            if (folder.isEmpty())
                return current;
        } else {
            return withSlash(current);
        }
    }
}

QString TKovSelectionList::CompletePathSelected(const QString& path)
{
    const QString p = withoutSlash(path);
    return FindCompletedAncestor(folderPart(p), p);
}

IItemIdList TKovSelectionList::CompletePIDLSelected(const IItemIdList& pidl)
{
    if (!pidl)
        return nullptr;
    return TKovItemIdList::CreateFromPath(CompletePathSelected(pidl->Path()));
}

void TKovSelectionList::SelectionChanged(const QString& path)
{
    // The positions of FindNext are indexes into the list and no longer hold after a change.
    fi = 0;
    fSelectedFilesCounter = 0;
    if (OnChange)
        OnChange(this);
    // OnChange above runs for each change, while the refresh waits for the outermost EndUpdate.
    if (fParent && fIsUpdating.load() == 0) {
        IItemIdList pidl;
        if (!path.isEmpty())
            pidl = TKovItemIdList::CreateFromPath(withoutSlash(withoutStar(path)));
        fParent->Refresh(TRefreshLevel::rfCheckboxes, pidl);
    }
}

void TKovSelectionList::BeginUpdate()
{
    ++fIsUpdating;
}

void TKovSelectionList::EndUpdate()
{
    // Pairs nest; only the outermost one refreshes, and with an empty path, so no single item is
    // named.
    if (--fIsUpdating == 0)
        SelectionChanged(QString());
}

void TKovSelectionList::StartSizeCalculation(const QString& path, bool subtract)
{
    if (!CalculateSelectedFiles)
        return;
    auto item = std::make_shared<TKovFolderSizeWorkItem>(path, true, FollowReparsePoint);
    // A removal measures the folder again and subtracts the result, so additions and removals can
    // finish in either order: +500 and -500 bytes come to 0 both ways.
    item->SetFactor(subtract ? -1 : 1);
    item->SetGroupTag(reinterpret_cast<qintptr>(this));
    item->SetOnTerminate([this, token = std::weak_ptr<int>(fCalculationToken)](TBasicWorkItem* sender) {
        // A cancelled item never reaches the list (which may be gone by then).
        if (sender->TerminateRequested() || token.expired())
            return;
        SizeCalculationDone(sender);
    });
    GlobalThreadPool().AddWorkItem(item);
}

void TKovSelectionList::SizeCalculationDone(TBasicWorkItem* sender)
{
    auto* item = dynamic_cast<TKovFolderSizeWorkItem*>(sender);
    if (!item || item->TerminateRequested())
        return;
    fSize += item->Factor() * item->Size();
    fFileCount += item->Factor() * item->FileCount();
    fFolderCount += item->Factor() * item->FolderCount();
    // An empty list has size 0 whatever the late results add up to, for instance when files
    // changed between the two measurements.
    if (IsEmpty()) {
        fSize = 0;
        fFileCount = 0;
        fFolderCount = 0;
    }
    fireCompleted();
}

void TKovSelectionList::DeleteEntry(int index, bool recalculate)
{
    const QString entry = GetListItem(index);
    if (entry.isEmpty())
        return;
    if (CalculateSelectedFiles && recalculate)
        StartSizeCalculation(withoutSlash(withoutStar(entry)), true);
    takeEntry(indexOfEntry(entry));
    SelectionChanged(entry);
}

void TKovSelectionList::RemoveSubEntries(const QString& path)
{
    const QString p = withoutStar(path);
    // Works on a copy and finds each entry again by its text, because each deletion shifts the
    // indexes. The folder's own entry is not below itself and stays.
    const QStringList list = entries();
    for (int i = int(list.size()) - 1; i >= 0; --i)
        if (isBelow(p, list[i]))
            DeleteEntry(indexOfEntry(list[i]), true);
}

void TKovSelectionList::AddPathToSelection(const QString& fqPath)
{
    if (fqPath.isEmpty())
        return;
    BeginUpdate();
    struct Guard {
        TKovSelectionList* list;
        ~Guard() { list->EndUpdate(); }
    } guard{this};

    QString path = resolveShortcut(fqPath);
    QString mask = path;
    if (!MakeSearchMask(mask)) {
        if (OnInvalidPath)
            OnInvalidPath(this, fqPath);
        if (RemoveInvalidPaths)
            return;
        // Unless invalid paths are to be dropped, the text is kept as an entry although no file or
        // folder was found there.
        mask = path;
    }
    bool sub = false;
    const TKovSelectionState state = ComputeSelectionState(mask, sub);
    if (state == TKovSelectionState::ssChecked)
        return;
    // The new folder covers these entries; left in, their files would be listed and counted twice.
    if (state == TKovSelectionState::ssGrayed)
        RemoveSubEntries(mask);
    if (CalculateSelectedFiles) {
        if (mask.endsWith(u'*')) {
            StartSizeCalculation(withoutSlash(withoutStar(mask)), false);
        } else {
            const qint64 size = GetFileSizeByFind(mask);
            fSize += qMax<qint64>(size, 0);
            fFileCount += 1;
            fireCompleted();
        }
    }
    appendEntry(mask);
    SelectionChanged(mask);

    const QString x = withoutSlash(withoutStar(mask));
    const QString completed = CompletePathSelected(x);
    if (!completed.isEmpty() && !sameEntryPath(completed, mask))
        AddPathToSelection(completed);
}

QString TKovSelectionList::ExpandSelectionExcept(const QString& parentFolder, const QString& excluded)
{
    const QString p = withoutSlash(parentFolder);
    if (SamePath(p, excluded))
        return p;
    for (const QString& child : childrenOf(p)) {
        if (SamePath(child, excluded))
            continue;
        QString entry = child;
        if (!MakeSearchMask(entry))
            continue;
        // AddPathToSelection would drop the child here, as the covering entry still holds it.
        appendEntry(entry);
        SelectionChanged(entry);
    }
    const QString parent = GetParentPathFromPath(p);
    // The root's parent is the root, so it is excluded to end the recursion.
    if (!parent.isEmpty() && p != u"/" && IsPathSelected(parent) == TKovSelectionState::ssChecked)
        return ExpandSelectionExcept(parent, p);
    return p;
}

void TKovSelectionList::RemovePathFromSelection(const QString& fqPath)
{
    bool changed = false;
    BeginUpdate();
    {
        struct Guard {
            TKovSelectionList* list;
            ~Guard() { list->EndUpdate(); }
        } guard{this};
        const QString path = resolveShortcut(fqPath);
        bool sub = false;
        const TKovSelectionState state = GetSelectionState(path, sub);
        if (state == TKovSelectionState::ssChecked) {
            changed = true;
            const QString plain = withoutSlash(withoutStar(path));
            QString mask = path;
            MakeSearchMask(mask);
            if (sub) {
                const QString covering = ExpandSelectionExcept(folderPart(plain), plain);
                fFolderCount -= 1;
                StartSizeCalculation(plain, true);
                QString coveringMask = covering;
                MakeSearchMask(coveringMask);
                // No size is subtracted for the covering entry: its other children stay selected,
                // and the part of plain was taken off above.
                DeleteEntry(indexOfEntry(coveringMask), false);
            } else {
                DeleteEntry(indexOfEntry(mask), true);
            }
        } else if (state == TKovSelectionState::ssGrayed) {
            changed = true;
            QString mask = path;
            MakeSearchMask(mask);
            RemoveSubEntries(mask);
        }
    }
    // With nothing selected, work still running is pointless; this cancels it and sets the totals
    // to 0 at once.
    if (changed && IsEmpty())
        ResetCalculation();
}

void TKovSelectionList::AddPIDLToSelection(const IItemIdList& pidl)
{
    if (!pidl)
        return;
    BeginUpdate();
    AddPathToSelection(pidl->Path());
    EndUpdate();
}

void TKovSelectionList::RemovePIDLFromSelection(const IItemIdList& pidl)
{
    if (!pidl)
        return;
    BeginUpdate();
    RemovePathFromSelection(pidl->Path());
    EndUpdate();
}

void TKovSelectionList::PathWasRenamed(const QString& oldPath, const QString& newPath)
{
    const QString oldPlain = withoutSlash(oldPath);
    const QString newPlain = withoutSlash(newPath);
    const Qt::CaseSensitivity cs = PathCaseSensitivity(oldPath, newPath);
    const QString oldPrefix = oldPlain == u"/" ? oldPlain : oldPlain + u'/';
    bool changed = false;
    const QStringList list = entries();
    for (const QString& entry : list) {
        QString renamed;
        if (SamePath(entry, oldPlain))
            renamed = newPlain;
        else if (entry.startsWith(oldPrefix, cs))
            renamed = withSlash(newPlain) + entry.mid(oldPrefix.size());
        else
            continue;
        const int index = indexOfEntry(entry);
        takeEntry(index);
        appendEntry(renamed);
        changed = true;
    }
    if (changed)
        SelectionChanged(QString());
}

void TKovSelectionList::Clear()
{
    while (!IsEmpty())
        DeleteEntry(0, true);
    fSize = 0;
    fFileCount = 0;
    fFolderCount = 0;
}

void TKovSelectionList::closeSearches()
{
    for (Search& s : fStack)
        ::closedir(static_cast<DIR*>(s.Dir));
    fStack.clear();
}

void TKovSelectionList::ResetFindNext()
{
    closeSearches();
    fi = 0;
    fSelectedFilesCounter = 0;
}

QString TKovSelectionList::FindNext()
{
    // Each call returns one file and leaves the walk in the members: fSelectedFilesCounter passes
    // the file entries, then fi the folder entries, with fStack holding the open folders. An empty
    // text marks the end, and the call after it starts over.
    const QStringList list = entries();
    if (fi >= list.size() && fStack.empty())
        fi = 0;
    while (fSelectedFilesCounter < list.size()) {
        const QString& entry = list[fSelectedFilesCounter++];
        if (!entry.endsWith(u'*'))
            return entry;
    }
    // Files below the folder entries, depth first: a folder's own files
    // first (first pass over it), then its sub-folders (second pass).
    for (;;) {
        // One directory stays open for each level, so readdir goes on in the parent where it
        // stopped once a sub-folder is done.
        if (!fStack.empty()) {
            Search& top = fStack.back();
            DIR* dir = static_cast<DIR*>(top.Dir);
            dirent* e = ::readdir(dir);
            if (!e) {
                if (!top.SubFolders) {
                    // Files done: walk the same folder again for its sub-folders.
                    ::rewinddir(dir);
                    top.SubFolders = true;
                    continue;
                }
                ::closedir(dir);
                fStack.pop_back();
                continue;
            }
            const QString name = FileNames::Decode(e->d_name);
            if (IsFolderToIgnore(name))
                continue;
            const bool filesPhase = !top.SubFolders;
            const QString folder = top.Path;
            unsigned char type = e->d_type;
            // Some file systems don't fill in d_type. Links aren't followed here, which matches
            // what d_type reports for them.
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            // Links, devices and sockets are neither regular files nor folders, so they are passed
            // over; this also keeps link cycles out of the walk.
            if (filesPhase) {
                if (type == DT_REG)
                    return folder + name;
                continue;
            }
            if (type == DT_DIR) {
                const QString sub = folder + name + u'/';
                // A sub-folder pushed here is read to its end before its next sibling; one that
                // can't be opened is skipped.
                if (DIR* subDir = ::opendir(FileNames::Encode(sub).constData()))
                    fStack.push_back(Search{subDir, sub, false});
            }
            continue;
        }
        bool opened = false;
        while (fi < list.size()) {
            const QString entry = list[fi++];
            if (!entry.endsWith(u'*'))
                continue;
            const QString folder = withoutStar(entry);
            if (DIR* dir = ::opendir(FileNames::Encode(folder).constData())) {
                fStack.push_back(Search{dir, folder, false});
                opened = true;
                break;
            }
        }
        if (!opened)
            break;
    }
    fSelectedFilesCounter = 0;
    return QString();
}

TKovPathList TKovSelectionList::GetListOfAllFiles()
{
    const int savedFi = fi;
    const int savedCounter = fSelectedFilesCounter;
    closeSearches();
    fi = 0;
    fSelectedFilesCounter = 0;
    TKovPathList result;
    for (QString file = FindNext(); !file.isEmpty(); file = FindNext())
        result.Add(file);
    closeSearches();
    fi = savedFi;
    fSelectedFilesCounter = savedCounter;
    return result;
}

bool TKovSelectionList::DifferentDrives() const
{
    const QStringList list = entries();
    if (list.size() < 2)
        return false;
    auto driveOf = [](const QString& entry) {
        TMountEntry mount;
        if (IsUncPath(entry))
            return ExtractFileDrive(entry).toLower();
        return TMountTable::FindMountFor(withoutStar(entry), mount) ? mount.MountPoint : QStringLiteral("/");
    };
    const QString first = driveOf(list.first());
    for (int i = 1; i < list.size(); ++i)
        if (driveOf(list[i]) != first)
            return true;
    return false;
}

bool TKovSelectionList::IsLocalPathSelected() const
{
    // Network paths begin with a slash as well, so the double slash has to be ruled out.
    for (const QString& entry : entries())
        if (entry.startsWith(u'/') && !entry.startsWith(QLatin1String("//")))
            return true;
    return false;
}

bool TKovSelectionList::IsUNCPathSelected() const
{
    for (const QString& entry : entries())
        if (entry.startsWith(QLatin1String("//")) || entry.startsWith(QLatin1String("\\\\")))
            return true;
    return false;
}

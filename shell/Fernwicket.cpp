/*
 * Browses the shell namespace with two id lists: the current folder and, relative to it, the
 * current object. Their concatenation is built on demand and cached, and most questions about the
 * object go through that absolute list. Every change of object ends in objectChanged, which drops
 * the cached list, attributes and sub-folder answer. Next walks a snapshot of the folder's
 * children and makes each accepted child the current object, so the query methods then describe
 * it. An fObjectIndex of -1 means that the next call takes a new snapshot. Const queries also
 * write the mutable caches.
 */
#include "Fernwicket.h"

#include "FileNames.h"
#include "FilterMask.h"
#include "OptionsReaderWriter.h"
#include "Path.h"
#include "SelectionList.h"
#include "ShellFolderEnumeratorWorkItem.h"
#include "ShellNamespace.h"
#include "SysErrors.h"
#include "SystemImageList.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace ShellAttr;

namespace {
QString lastComponent(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

IItemIdList special(TKovShellFolder folder)
{
    return TKovItemIdList::CreateForSpecialFolder(folder);
}

// Null and invalid lists count as the same "nothing set" state, so callers need no separate null
// test.
bool valid(const IItemIdList& list)
{
    return list && !list->IsInvalid();
}
} // namespace

TFernwicket::TFernwicket() = default;

// The current object, MultiObjects and any open enumeration are not taken over: SetFolderIdList
// leaves the copy with an empty object and index -1, so its first Next starts at the beginning.
TFernwicket::TFernwicket(const TFernwicket* copyFrom)
{
    if (!copyFrom)
        return;
    ShowErrorMessages = copyFrom->ShowErrorMessages;
    FileSystemOnly = copyFrom->FileSystemOnly;
    ReadOnly = copyFrom->ReadOnly;
    AsyncContextMenuOperations = copyFrom->AsyncContextMenuOperations;
    ShowContextMenuOnTop = copyFrom->ShowContextMenuOnTop;
    FFilter = copyFrom->FFilter;
    OnRename = copyFrom->OnRename;
    OnContextMenuSelect = copyFrom->OnContextMenuSelect;
    OnBeforeShellCommand = copyFrom->OnBeforeShellCommand;
    SetFolderIdList(copyFrom->FFolderIdList);
}

TFernwicket::TFernwicket(const QString& objectPath)
{
    SetObjectName(objectPath);
}

// Must follow any change to FFolderIdList or FItemIDList, or queries would go on answering for the
// previous object. It leaves fObjectIndex alone because Next comes through here for each child it
// steps to.
void TFernwicket::objectChanged()
{
    FAbsoluteIdList.reset();
    fAttributesKnown = false;
    fHasSubFolders = THasSub::hsfUnknown;
}

QString TFernwicket::Folder() const
{
    if (!valid(FFolderIdList))
        return QString();
    const QString path = FFolderIdList->Path();
    if (!path.startsWith(u'/'))
        return path;
    // The trailing slash lets callers append a bare name directly: "/home" becomes "/home/", while
    // "/" stays as it is.
    return path.endsWith(u'/') ? path : path + u'/';
}

void TFernwicket::SetFolder(const QString& path)
{
    // Setting the folder that is already current returns early and so keeps the object and the
    // enumeration, unlike SetFolderIdList, which resets both.
    if (!path.isEmpty() && SamePath(path, Folder()))
        return;
    const IItemIdList list = TKovItemIdList::CreateFromPath(path);
    if (list->IsInvalid())
        throw EFernwicketError(SysErrorMessage(WinError::PATH_NOT_FOUND) + QStringLiteral("\r\n") + path);
    SetFolderIdList(list);
}

void TFernwicket::SetFolderIdList(const IItemIdList& newValue)
{
    const IItemIdList value = newValue; // may be one of our own fields
    // An invalid list empties the browser instead of throwing. The fields are reset directly here,
    // so objectChanged has to be called by hand.
    if (!valid(value)) {
        FFolderIdList.reset();
        fObjectIndex = -1;
        FItemIDList.reset();
        objectChanged();
        return;
    }
    // For the same folder at the same depth the stored list is kept, but the object and the
    // enumeration are still reset, just as for a new folder.
    if (FFolderIdList && value->Equals(FFolderIdList, true) && value->Depth() == FFolderIdList->Depth()) {
        fObjectIndex = -1;
        SetItemIdList(EmptyItemIdList());
        return;
    }
    FFolderIdList = value;
    fObjectIndex = -1;
    SetItemIdList(EmptyItemIdList());
}

void TFernwicket::SetItemIdList(const IItemIdList& value)
{
    FItemIDList = value;
    objectChanged();
}

// Without a valid object this returns the folder itself, so FullPath then gives the folder's path;
// that result is not cached. Null comes back only when there is no folder. Callers that must have
// a real object check FItemIDList first.
IItemIdList TFernwicket::AbsoluteItemIdList() const
{
    if (FAbsoluteIdList)
        return FAbsoluteIdList;
    if (!FFolderIdList)
        return nullptr;
    if (!valid(FItemIDList))
        return FFolderIdList;
    FAbsoluteIdList = FFolderIdList->Concat(FItemIDList);
    return FAbsoluteIdList;
}

void TFernwicket::SetAbsoluteItemIdList(const IItemIdList& newValue)
{
    const IItemIdList value = newValue; // may be one of our own fields
    if (!value)
        return;
    // A list of depth 0 has no parent to split off, so it becomes the current folder with no
    // object in it.
    if (value->Depth() == 0) {
        SetSpecialFolder(TKovShellFolder::SF_DESKTOP);
        return;
    }
    // Splits the list into parent and last part: with a depth of 3, the first two parts become the
    // folder and the third becomes the object.
    FFolderIdList = value->GetStartItemIdList(value->Depth() - 1);
    fObjectIndex = -1;
    SetItemIdList(value->GetLastPart());
    // Has to come after SetItemIdList, which clears this cache. Storing the known list here saves
    // joining the two parts again.
    FAbsoluteIdList = value;
}

QString TFernwicket::ObjectName() const
{
    if (!valid(FFolderIdList) || !valid(FItemIDList))
        return QString();
    const IItemIdList absolute = AbsoluteItemIdList();
    const QString path = absolute->Path();
    // A root path is kept whole, since the part after the last slash of "/" would be empty.
    // Objects whose path yields no name fall back to the network resource name.
    QString name = IsRootPath(path) ? path : lastComponent(path);
    if (name.isEmpty())
        name = GetNetResourceName(absolute);
    return name;
}

// Accepts four forms: an empty string deselects the object, a "::" path goes through the namespace
// parser, a name without a slash is looked up in the current folder, and any other path sets both
// folder and object. Names that can't be resolved throw EFernwicketError.
void TFernwicket::SetObjectName(const QString& value)
{
    if (value.isEmpty()) {
        SetItemIdList(nullptr);
        return;
    }
    QString v = value;
    // Drops trailing slashes but keeps a lone "/": "/tmp//" becomes "/tmp", so the last component
    // is never empty for an ordinary path.
    while (v.size() > 1 && v.endsWith(u'/'))
        v.chop(1);
    if (v.startsWith(QLatin1String("::"))) {
        const IItemIdList list = TKovItemIdList::CreateFromPath(v);
        if (list->IsInvalid())
            throw EFernwicketError(SysErrorMessage(WinError::PATH_NOT_FOUND) + QStringLiteral("\r\n") + v);
        SetAbsoluteItemIdList(list);
        return;
    }
    if (!v.contains(u'/')) {
        if (!valid(FFolderIdList))
            throw EFernwicketError(QStringLiteral("No active folder was set."));
        // A file-system folder parses the name; virtual folders are searched.
        const IItemIdList child = TKovItemIdList::CreateFromPath(v, FFolderIdList);
        // The parsed child is taken only if it has a real path and lies outside the trash.
        // Otherwise the name is compared with what the folder's children show.
        if (!child->IsInvalid() && child->Depth() > 0 && child->Path().startsWith(u'/') &&
            child->RootClass() != VirtualRoot::Trash) {
            SetItemIdList(child->GetLastPart());
            return;
        }
        // The search steps with Next, so the filter and FileSystemOnly apply to it. On a match
        // that child is already the current object; setting the index to -1 makes a later Next
        // start afresh.
        while (Next()) {
            if (GetShellObjectName(true) == v || ObjectName() == v) {
                fObjectIndex = -1;
                return;
            }
        }
        throw EFernwicketError(
            QStringLiteral("Error: Cannot find Object \"%1\" in Folder \"%2\"").arg(v, Folder()));
    }
    // A root has no parent directory to split off by path, so it is opened as the folder first and
    // SelectParent then turns it into the object inside its namespace parent.
    if (IsRootPath(v)) {
        SetFolder(v);
        SelectParent();
        return;
    }
    // Any other path: its folder, then the name inside it (as the chain of the path).
    const IItemIdList list = TKovItemIdList::CreateFromPath(v);
    if (list->IsInvalid())
        throw EFernwicketError(SysErrorMessage(WinError::PATH_NOT_FOUND) + QStringLiteral("\r\n") + v);
    SetAbsoluteItemIdList(list);
}

QString TFernwicket::FullPath() const
{
    const IItemIdList absolute = AbsoluteItemIdList();
    return absolute ? absolute->Path() : QString();
}

TKovShellFolder TFernwicket::SpecialFolder() const
{
    return valid(FFolderIdList) || (FFolderIdList && FFolderIdList->Depth() == 0)
               ? FFolderIdList->SpecialFolder()
               : TKovShellFolder::SF_INVALID;
}

void TFernwicket::SetSpecialFolder(TKovShellFolder value)
{
    if (FFolderIdList && SpecialFolder() == value) {
        SetItemIdList(nullptr);
        return;
    }
    SetFolderIdList(special(value));
}

TKovShellFolder TFernwicket::SpecialObject() const
{
    const IItemIdList absolute = AbsoluteItemIdList();
    return absolute ? absolute->SpecialFolder() : TKovShellFolder::SF_INVALID;
}

void TFernwicket::SetSpecialObject(TKovShellFolder value)
{
    SetAbsoluteItemIdList(special(value));
}

// Moves up one level and leaves the old folder selected: folder /a/b becomes folder /a with object
// b. At depth 0 the folder stays the same and no object is selected.
bool TFernwicket::SelectParent()
{
    SetAbsoluteItemIdList(FFolderIdList);
    return true;
}

bool TFernwicket::BrowseObject()
{
    if (!IsFolder())
        return false;
    try {
        const IItemIdList absolute = AbsoluteItemIdList();
        // A link to a folder is followed.
        const IItemIdList target = absolute->HasAttributes(SFGAO_LINK) ? absolute->LinkTarget() : absolute;
        // An invalid link target makes SetFolderIdList clear the folder, which the check below
        // reports as false.
        SetFolderIdList(target);
        return valid(FFolderIdList);
    } catch (const EFernwicketError&) {
        return false;
    }
}

QString TFernwicket::Filter() const
{
    return FFilter.isEmpty() ? QStringLiteral("*") : FFilter.join(u';');
}

void TFernwicket::SetFilter(const QString& value)
{
    FFilter.clear();
    if (value.isEmpty() || value == u"*")
        return;
    // Ending the text with ";" guarantees an empty last piece for removeLast to drop, so
    // "*.txt;*.cpp" and "*.txt;*.cpp;" both give two masks. An empty list stands for "no filter".
    QString v = value;
    if (!v.endsWith(u';'))
        v += u';';
    FFilter = v.split(u';');
    FFilter.removeLast();
}

bool TFernwicket::FilterMatch() const
{
    // Folders pass whatever the masks say, so a filter such as "*.txt" still lets the user move
    // into sub-folders.
    if (FFilter.isEmpty() || IsFolder())
        return true;
    QString name = ObjectName();
    if (name.isEmpty())
        name = GetShellObjectName(true);
    for (const QString& mask : FFilter)
        if (MatchesFilterMask(name, mask))
            return true;
    return false;
}

bool TFernwicket::Next()
{
    // The second test lets the desktop through, whose list has depth 0, whatever valid says about
    // it.
    if (!valid(FFolderIdList) && !(FFolderIdList && FFolderIdList->Depth() == 0))
        return false;
    // The children are read once, on the first call. Changes in the folder are not seen until this
    // enumeration ends or is reset and a new one begins.
    if (fObjectIndex < 0) {
        fObjects = EnumerateChildIds(FFolderIdList);
        fObjectIndex = 0;
    }
    while (fObjectIndex < fObjects.size()) {
        SetItemIdList(TKovItemIdList::Create({fObjects[fObjectIndex++]}));
        // FileSystemOnly still keeps a few objects without a file-system bit: the trash, the
        // drives and the network, plus named entries inside the network folder.
        if (FileSystemOnly && !GetAttributes(SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)) {
            const TKovShellFolder so = SpecialObject();
            const bool keep = so == TKovShellFolder::SF_BITBUCKET || so == TKovShellFolder::SF_DRIVES ||
                              so == TKovShellFolder::SF_NETWORK ||
                              (SpecialFolder() == TKovShellFolder::SF_NETWORK && !ObjectName().isEmpty());
            if (!keep)
                continue;
        }
        if (!FilterMatch())
            continue;
        return true;
    }
    // Closes the enumeration so that the next call starts over. The last child tried stays the
    // current object, even if the filter rejected it.
    fObjectIndex = -1;
    fObjects.clear();
    return false;
}

TEnumResult TFernwicket::Next(TKovShellChangeNotifier* notifier)
{
    // A slow folder is handed to a work item when there is a notifier to serve, and sbnAsync tells
    // the caller that this call did not step to an object. Without a notifier the folder is read
    // synchronously.
    if (notifier && FFolderIdList && FFolderIdList->IsSlow()) {
        TShellFolderEnumeratorWorkItem::Create(notifier, this);
        return TEnumResult::sbnAsync;
    }
    return Next() ? TEnumResult::sbnOK : TEnumResult::sbnNoMoreItems;
}

// Returns 0 when no object is selected, although AbsoluteItemIdList would then supply the folder;
// otherwise the folder's attributes would pass for those of an object.
quint32 TFernwicket::GetAttributes(quint32 attributes) const
{
    if (!valid(FItemIDList) || !FFolderIdList)
        return 0;
    // One look at the disk per object; the sub-folder bit (it reads the
    // folder) and the read-only bit (a permission check) only when asked.
    constexpr quint32 onDemand = SFGAO_HASSUBFOLDER | SFGAO_READONLY;
    if (!fAttributesKnown) {
        fAttributes = AbsoluteItemIdList()->Attributes(~onDemand);
        fAttributesKnown = true;
    }
    quint32 result = fAttributes & attributes;
    if (attributes & onDemand)
        result |= AbsoluteItemIdList()->Attributes(attributes & onDemand);
    return result;
}

bool TFernwicket::IsFolder() const
{
    if (!valid(FItemIDList))
        return false;
    const quint32 a = GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_FILESYSTEM);
    // With FileSystemOnly a virtual folder does not count as a folder. FilterMatch then tests it
    // against the masks like a file, and BrowseObject refuses it.
    if (FileSystemOnly)
        return (a & SFGAO_FOLDER) && (a & (SFGAO_FILESYSANCESTOR | SFGAO_FILESYSTEM));
    return a & SFGAO_FOLDER;
}

bool TFernwicket::IsFileSystemFolder() const
{
    if (!FFolderIdList || FFolderIdList->Depth() == 0)
        return false;
    return !Folder().isEmpty() && Folder().startsWith(u'/');
}

bool TFernwicket::HasSubFolders()
{
    // With no object selected, only the desktop gives an answer; any other folder, or none,
    // throws.
    if (!valid(FItemIDList)) {
        if (!FFolderIdList || FFolderIdList->Depth() != 0)
            throw EInvalidOperation(QStringLiteral("No valid folder is currently assigned"));
        return true;
    }
    // The answer is worked out once per object, using the value FileSystemOnly has at that moment,
    // because finding out means reading the folder.
    if (fHasSubFolders == THasSub::hsfUnknown) {
        const quint32 a = GetAttributes(SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR);
        bool has = a & SFGAO_HASSUBFOLDER;
        if (FileSystemOnly)
            has = has && (a & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR));
        fHasSubFolders = has ? THasSub::hsfYes : THasSub::hsfNo;
    }
    return fHasSubFolders == THasSub::hsfYes;
}

bool TFernwicket::IsHidden() const
{
    return GetAttributes(SFGAO_HIDDEN);
}

bool TFernwicket::IsLink() const
{
    return GetAttributes(SFGAO_LINK);
}

// The result serves as both test and value: it is empty when the object is no link or the target's
// path does not exist, otherwise it is that path.
QString TFernwicket::IsLinkToFolder() const
{
    if (!IsLink())
        return QString();
    const QString target = AbsoluteItemIdList()->LinkTarget()->Path();
    return PathExists(target) ? target : QString();
}

bool TFernwicket::IsDrive() const
{
    const IItemIdList absolute = AbsoluteItemIdList();
    // The Computer folder has depth 1, so a list of depth 2 below it is one of its entries. The
    // path test after it also recognises roots reached another way.
    if (absolute && absolute->Depth() == 2 && absolute->RootClass() == VirtualRoot::Computer)
        return true;
    return IsRootPath(FullPath());
}

bool TFernwicket::CanRename() const
{
    return CheckIfValid(false) && GetAttributes(SFGAO_CANRENAME);
}

bool TFernwicket::CheckIfValid(bool folderOnly) const
{
    if (!FFolderIdList || FFolderIdList->IsInvalid())
        return false;
    if (folderOnly)
        return true;
    // Besides a single object, a list in MultiObjects or the desktop itself counts as something to
    // act on.
    return valid(FItemIDList) || !MultiObjects.isEmpty() || FFolderIdList->Depth() == 0;
}

qint64 TFernwicket::GetFileSize() const
{
    return GetFileSizeByFind(FullPath());
}

QString TFernwicket::GetShellObjectName(bool) const
{
    if (!valid(FItemIDList))
        return QString();
    if (!FFolderIdList)
        throw EInvalidOperation(QStringLiteral("No valid folder is currently assigned"));
    const QString name = AbsoluteItemIdList()->DisplayName();
    return name.isEmpty() ? ObjectName() : name;
}

QString TFernwicket::GetDesktopName()
{
    return TKovItemIdList::CreateForSpecialFolder(TKovShellFolder::SF_DESKTOP)->DisplayName();
}

QString TFernwicket::GetInfoTip(bool) const
{
    if (!valid(FItemIDList))
        return QString();
    QStringList lines;
    const QString type = GetColumnText(TShellColumns::ElementType(), false);
    if (!type.isEmpty())
        lines << QStringLiteral("Type: ") + type;
    const QString size = GetColumnText(TShellColumns::Size(), false);
    if (!size.isEmpty())
        lines << QStringLiteral("Size: ") + size;
    const QString modified = GetColumnText(TShellColumns::WriteTime(), false);
    if (!modified.isEmpty())
        lines << QStringLiteral("Date modified: ") + modified;
    return lines.join(u'\n');
}

bool TFernwicket::RenameObject(QString& newName)
{
    fLastError = 0;
    const QString typed = newName;
    // A "/" would turn the rename into a move to another directory, and a NUL would cut the C
    // string short at the system call.
    if (typed.isEmpty() || typed == u"." || typed == u".." || typed.contains(u'/') ||
        typed.contains(QChar(0))) {
        fLastError = WinError::INVALID_NAME;
        return false;
    }
    if (!CanRename()) {
        fLastError = WinError::ACCESS_DENIED;
        return false;
    }
    const QString oldPath = FullPath();
    // Keeps everything up to and including the last slash: for "/a/b.txt" this is "/a/", and
    // typing "c.txt" gives "/a/c.txt".
    const QString folder = oldPath.left(oldPath.lastIndexOf(u'/') + 1);
    const QString newPath = folder + typed;
    // RENAME_NOREPLACE makes the kernel check for an existing target and rename in one atomic
    // step. Testing first and renaming afterwards would let a file created in between be
    // overwritten.
    const long rc = ::syscall(SYS_renameat2, AT_FDCWD, FileNames::Encode(oldPath).constData(), AT_FDCWD,
                              FileNames::Encode(newPath).constData(), RENAME_NOREPLACE);
    if (rc != 0) {
        fLastError = errno == EEXIST ? WinError::ALREADY_EXISTS : WinErrorFromErrno(errno);
        return false;
    }
    // Selects the object under its new path, which also drops the caches filled for the old one.
    // The name handed back is the displayed one, which may differ from what was typed.
    SetAbsoluteItemIdList(TKovItemIdList::CreateFromPath(newPath));
    newName = GetShellObjectName(true);
    return true;
}

bool TFernwicket::ShowObjectAccordingShowOptions(TKovShellShowOptions options) const
{
    const IItemIdList absolute = AbsoluteItemIdList();
    if (!absolute)
        return false;
    // Without soShowFiles only folders are shown, except inside the links folder, whose entries
    // are let through.
    if (!(options & soShowFiles) && !IsFolder() && SpecialFolder() != TKovShellFolder::SF_LINKS)
        return false;
    if (absolute->Depth() < 2 && !(options & soShowNethood)) {
        const TKovShellFolder so = absolute->SpecialFolder();
        if (so == TKovShellFolder::SF_NETWORK || so == TKovShellFolder::SF_NETHOOD)
            return false;
    }
    const bool hidden = IsHidden();
    if (!(options & soShowHidden) && hidden)
        return false;
    if (!(options & soShowRecycleBin)) {
        if (absolute->Depth() == 1 && absolute->RootClass() == VirtualRoot::Trash)
            return false;
        // Catches trash directories stored on volumes, such as ".Trash-1000", which would
        // otherwise appear as soon as hidden objects are shown.
        if (hidden && absolute->DisplayName().startsWith(QLatin1String(".Trash"), Qt::CaseInsensitive))
            return false;
    }
    if (options & soFileSystemOnly)
        return IsFolder() && GetAttributes(SFGAO_FILESYSANCESTOR | SFGAO_FILESYSTEM);
    return true;
}

TKovPathList TFernwicket::GetSelectedPaths() const
{
    TKovPathList paths;
    if (MultiObjects.isEmpty()) {
        paths.Add(FullPath());
        return paths;
    }
    // Entries may be full paths or bare names. A bare name gets the folder in front: "a.txt" in
    // "/tmp/" becomes "/tmp/a.txt".
    for (const QString& entry : MultiObjects)
        paths.Add(IsLocalOrUncPath(entry) ? entry : Folder() + entry);
    return paths;
}

bool TFernwicket::HasDifferentRoots() const
{
    // Drives, not volumes: POSIX paths all share the root "/".
    return !TPath::ShareSameRoot(MultiObjects, TPath::TRootKind::Drive);
}

int TFernwicket::IconNumber() const
{
    return TKovSystemImageList::GetIndexFromItemIdList(AbsoluteItemIdList(), TKovImageListSize::si_small,
                                                       false);
}

int TFernwicket::SelectedIconNumber() const
{
    return TKovSystemImageList::GetIndexFromItemIdList(AbsoluteItemIdList(), TKovImageListSize::si_small,
                                                       true);
}

int TFernwicket::GetOverlayIndex() const
{
    if (!valid(FItemIDList))
        return -1;
    const quint32 a = GetAttributes(SFGAO_LINK | SFGAO_SHARE);
    // The link overlay wins: an object that is both a link and shared gives 1.
    if (a & SFGAO_LINK)
        return 1;
    if (a & SFGAO_SHARE)
        return 0;
    return -1;
}

int TFernwicket::GetDesktopIconIndex()
{
    return TKovSystemImageList::GetIndexFromItemIdList(special(TKovShellFolder::SF_DESKTOP));
}

bool TFernwicket::DoContextMenuSelect(const QString& verb) const
{
    // Starts as true, so a command runs unless a handler clears the flag; having no handler means
    // consent. DoBeforeShellCommand follows the same rule.
    bool execute = true;
    if (OnContextMenuSelect)
        OnContextMenuSelect(verb, execute);
    return execute;
}

bool TFernwicket::DoBeforeShellCommand(const QString& verb)
{
    bool allow = true;
    if (OnBeforeShellCommand)
        OnBeforeShellCommand(this, verb, GetSelectedPaths(), allow);
    return allow;
}

#pragma once

#include "ShellFolders.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

// Attribute bits of shell objects, in the numbering the shell controls test.
namespace ShellAttr {
constexpr quint32 SFGAO_CANCOPY = 0x1;
constexpr quint32 SFGAO_CANMOVE = 0x2;
constexpr quint32 SFGAO_CANLINK = 0x4;
constexpr quint32 SFGAO_CANRENAME = 0x10;
constexpr quint32 SFGAO_CANDELETE = 0x20;
constexpr quint32 SFGAO_HASPROPSHEET = 0x40;
constexpr quint32 SFGAO_LINK = 0x10000;
constexpr quint32 SFGAO_SHARE = 0x20000;
constexpr quint32 SFGAO_READONLY = 0x40000;
constexpr quint32 SFGAO_HIDDEN = 0x80000;
constexpr quint32 SFGAO_STREAM = 0x400000;
constexpr quint32 SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr quint32 SFGAO_FOLDER = 0x20000000;
constexpr quint32 SFGAO_FILESYSTEM = 0x40000000;
constexpr quint32 SFGAO_HASSUBFOLDER = 0x80000000;
} // namespace ShellAttr

// One element of an item-id list: a virtual root (Computer, Network, Trash,
// Home) named by its class id, or a name inside its parent. The parent decides
// what a name means: below Computer a mount point, below Network a server
// ("//server"), below Trash the path of the entry in its trash, elsewhere a
// file name. Names compare with letter case.
struct TItemId {
    QString Name;
    bool IsRoot = false;
    bool operator==(const TItemId& other) const { return IsRoot == other.IsRoot && Name == other.Name; }
};
using TItemIdChain = QList<TItemId>;

// The class ids of the virtual roots: their parsing names.
namespace VirtualRoot {
extern const QString Computer;
extern const QString Network;
extern const QString Trash;
extern const QString Home;
} // namespace VirtualRoot

class TKovItemIdList;
// Lists are shared and immutable but for their caches; nullptr is "nil".
using IItemIdList = std::shared_ptr<TKovItemIdList>;

// A chain of item ids from the desktop down to one object of the namespace:
// the desktop (no items) holds Home, Computer, Network, Trash and the files of
// the desktop folder; Computer holds the mount points; a path's chain is its
// mount point, then its names.
class TKovItemIdList : public std::enable_shared_from_this<TKovItemIdList> {
public:
    struct TPrivate {};
    // Use the factories below.
    TKovItemIdList(TPrivate, std::optional<TItemIdChain> chain);

    static IItemIdList Create(const TItemIdChain& chain);
    static IItemIdList CreateInvalid();
    // "" is Computer, "\\*" Network (both answer their text from Path); any
    // other text is parsed (ParsePathToPidl); an unparsable one gives an
    // invalid list. A relative name is parsed inside the given folder list.
    static IItemIdList CreateFromPath(const QString& path, const IItemIdList& folder = nullptr);
    static IItemIdList CreateForSpecialFolder(TKovShellFolder folder, bool fromCache = true);
    // The cached list of the first special folder (Trash to Downloads) whose
    // display name equals the text (any case); nullptr when none.
    static IItemIdList CreateForSpecialFolder(const QString& displayName);
    // Parses a path; failing that, a path that begins with a special folder's
    // display name is looked up by enumeration (with completeScan, also from
    // Computer and the desktop). nullptr when nothing matches.
    static IItemIdList Parse(const QString& path, bool completeScan = false);
    static bool IsNetworkPidl(const IItemIdList& fullPidl);

    IItemIdList Concat(const IItemIdList& other) const;
    IItemIdList GetStartItemIdList(int fragments) const;
    IItemIdList GetLastPart() const;
    bool Equals(const IItemIdList& other, bool comparePaths = false) const;
    // 0 when both name the same object; -1 for nullptr; else -1 or 1.
    int CompareTo(const IItemIdList& other) const;
    const TItemIdChain& Items() const { return fChain; }
    QString Path() const;
    int Depth() const { return fValid ? int(fChain.size()) : 0; }
    bool IsInvalid() const { return !fValid; }
    TKovShellFolder SpecialFolder() const;
    bool IsSpecialFolder(TKovShellFolder folder) const;
    QString DisplayName() const;
    QString Name() const;
    QString DisplayPath() const;
    IItemIdList LinkTarget() const;
    bool IsParentOf(const IItemIdList& child) const;
    bool IsFolder() const;
    bool IsSlow() const;
    // The attributes asked for that the object has (SFGAO_HASSUBFOLDER is
    // found only when asked, as it reads the folder).
    quint32 Attributes(quint32 asked = 0xFFFFFFFF) const;
    bool HasAttributes(quint32 attributes) const { return Attributes(attributes) != 0; }
    // The object read again (after a rename outside, the chain of its path).
    void Reload();
    // The virtual root this chain starts with; empty for the desktop's own files.
    QString RootClass() const;

private:
    QString computePath() const;
    TKovShellFolder detectSpecialFolder() const;

    TItemIdChain fChain;
    bool fValid = false;
    mutable QMutex fLock;
    mutable QString fPath = QStringLiteral("-");
    mutable TKovShellFolder fSpecialFolder = TKovShellFolder::SF_INVALID;
};

// A list without an object: "nothing selected".
IItemIdList EmptyItemIdList();

// The chain of a path: "" is Computer, "\\*" Network, "::{...}" a virtual
// root, "//server" a server, the desktop folder the desktop, a path inside a
// trash folder an entry of Trash, any other existing absolute path its mount
// point and names. Drive letters do not exist here. Nothing for a text that
// names no object.
std::optional<TItemIdChain> ParsePathToPidl(const QString& path);

// The path of the object a name parses to (ParsePathToPidl): the folder's
// own form of it ("\\server\share" as "//server/share", ".." and doubled
// delimiters resolved); the name itself when it names no object.
QString ResolveShellPath(const QString& name);

// The UNC name of a server item ("//server"); empty for anything else.
QString GetNetResourceName(const IItemIdList& item);

// The text of the "In Folder" column.
extern const QString InFolderText;

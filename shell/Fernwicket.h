#pragma once

#include "Exceptions.h"
#include "ItemIdList.h"
#include "NetConnection.h"
#include "PathList.h"
#include "ShellColumns.h"

#include <QStringList>
#include <QVariant>

#include <functional>

class TKovShellChangeNotifier;

enum class TEnumResult { sbnNoMoreItems, sbnOK, sbnAsync };

// The visibility options of the shell controls (one bit each, in this order).
enum TKovShellShowOption : quint32 {
    soShowNethood = 1u << 0,
    soShowRecycleBin = 1u << 1,
    soShowErrorMessages = 1u << 2,
    soShowHidden = 1u << 3,
    soShowFiles = 1u << 4,
    soShowContextMenuOnTop = 1u << 5,
    soColorCompressed = 1u << 6,
    soColorEncrypted = 1u << 7,
    soFileSystemOnly = 1u << 8,
    soNoFillOnStartup = 1u << 9,
    soShowShellNames = 1u << 10,
};
using TKovShellShowOptions = quint32;

enum class TShellColumnAlignment { Left, Right, Center };

// Column states: the type of the value and whether the column shows by default.
constexpr quint32 SHCOLSTATE_TYPE_STR = 0x1;
constexpr quint32 SHCOLSTATE_TYPE_INT = 0x2;
constexpr quint32 SHCOLSTATE_TYPE_DATE = 0x3;
constexpr quint32 SHCOLSTATE_ONBYDEFAULT = 0x10;
constexpr quint32 SHCOLSTATE_HIDDEN = 0x100;

class EFernwicketError : public Exception {
public:
    using Exception::Exception;
};

// The namespace browser: one current folder and, inside it, one current
// object (or several, by path, in MultiObjects). It enumerates folders with a
// filter, answers questions about the object, moves between folders, renames
// and reads the columns of the views. Not shared between threads: workers
// make their own copies.
class TFernwicket {
public:
    using TNotifyEvent = std::function<void(TFernwicket* sender)>;
    using TOnContextMenuSelectEvent = std::function<void(const QString& command, bool& execute)>;
    using TOnBeforeShellCommand = std::function<void(TFernwicket* sender, const QString& command,
                                                     const TKovPathList& paths, bool& allowExecute)>;

    TFernwicket();
    // nullptr gives an empty browser; otherwise the options, filter, folder and
    // events of the source.
    explicit TFernwicket(const TFernwicket* copyFrom);
    explicit TFernwicket(const QString& objectPath);
    virtual ~TFernwicket() = default;

    // Folder and object.
    QString Folder() const;
    void SetFolder(const QString& path);
    IItemIdList FolderIdList() const { return FFolderIdList; }
    void SetFolderIdList(const IItemIdList& value);
    IItemIdList ItemIdList() const { return FItemIDList; }
    void SetItemIdList(const IItemIdList& value);
    IItemIdList AbsoluteItemIdList() const;
    void SetAbsoluteItemIdList(const IItemIdList& value);
    QString ObjectName() const;
    void SetObjectName(const QString& value);
    QString FullPath() const;
    void SetFullPath(const QString& value) { SetObjectName(value); }
    TKovShellFolder SpecialFolder() const;
    void SetSpecialFolder(TKovShellFolder value);
    TKovShellFolder SpecialObject() const;
    void SetSpecialObject(TKovShellFolder value);
    bool SelectParent();
    bool BrowseObject();

    // Enumeration.
    bool Next();
    TEnumResult Next(TKovShellChangeNotifier* notifier);
    QString Filter() const;
    void SetFilter(const QString& value);
    bool FilterMatch() const;

    // The current object.
    quint32 GetAttributes(quint32 attributes) const;
    bool IsFolder() const;
    bool IsFileSystemFolder() const;
    bool HasSubFolders();
    bool IsHidden() const;
    bool IsLink() const;
    QString IsLinkToFolder() const;
    bool IsDrive() const;
    bool CanRename() const;
    bool CheckIfValid(bool folderOnly) const;
    qint64 GetFileSize() const;
    QString GetShellObjectName(bool inFolderName) const;
    static QString GetDesktopName();
    QString GetInfoTip(bool useSlowInfoTip = false) const;
    QString Version() const { return QStringLiteral("TFernwicket V9.3.1.738"); }

    // Renames the object inside its folder: one name (no "/", NUL, "." or
    // ".."), never over an existing one (183). NewName gets the name now shown.
    bool RenameObject(QString& newName);
    // The error number of the last failed rename (0 after success).
    quint32 LastError() const { return fLastError; }
    bool ShowObjectAccordingShowOptions(TKovShellShowOptions options) const;
    // Asks for a share and its login and connects it for this session
    // (TNetConnection); true when a share was connected.
    bool ShowNetConnectionDialog() const { return TNetConnection::ShowDialog(); }

    // The full paths of the selection (MultiObjects, else the object).
    TKovPathList GetSelectedPaths() const;
    bool HasDifferentRoots() const;

    // Icons.
    int IconNumber() const;
    int SelectedIconNumber() const;
    // 1 for a link, 0 for a shared folder, else -1.
    int GetOverlayIndex() const;
    static int GetDesktopIconIndex();

    // Columns: 0 name, 1 size, 2 type, 3 to 5 modified, created and accessed
    // (local time), 6 attributes, 7 owner; in Computer 0 name, 1 type,
    // 2 capacity, 3 free, 4 file system, and 256 the free percentage.
    bool HasShellFolder2() const { return FFolderIdList && !FFolderIdList->IsInvalid(); }
    QString GetColumnText(int columnIndex, bool header) const;
    QString GetColumnText(const SHCOLUMNID& columnId, bool header) const;
    QString GetColumnText(const SHCOLUMNID& columnId, bool header, QVariant& value) const;
    SHCOLUMNID GetShColumnIdFromColumnNumber(int columnNumber) const;
    int GetIndexOfShColumnId(const SHCOLUMNID& columnId) const;
    TShellColumnAlignment GetColumnInfo(int column, int& width) const;
    quint32 GetDefaultColumnState(int column) const;
    int GetSortColumn() const { return 0; }
    // The object's last write time (days since 1899-12-30, local); 0 when none.
    double GetLastChangeDate() const;

    bool FileSystemOnly = false;
    QStringList MultiObjects;
    bool ShowErrorMessages = true;
    bool ShowContextMenuOnTop = false;
    bool ReadOnly = false;
    bool AsyncContextMenuOperations = true;
    TNotifyEvent OnRename;
    TOnContextMenuSelectEvent OnContextMenuSelect;
    TOnBeforeShellCommand OnBeforeShellCommand;

    bool DoContextMenuSelect(const QString& verb) const;
    bool DoBeforeShellCommand(const QString& verb);

private:
    void objectChanged();
    QList<SHCOLUMNID> columns() const;

    enum class THasSub { hsfUnknown, hsfYes, hsfNo };
    IItemIdList FFolderIdList;
    IItemIdList FItemIDList;
    mutable IItemIdList FAbsoluteIdList;
    TItemIdChain fObjects;
    int fObjectIndex = -1; // -1: no enumeration open
    QStringList FFilter;
    THasSub fHasSubFolders = THasSub::hsfUnknown;
    quint32 fLastError = 0;
    mutable quint32 fAttributes = 0;
    mutable bool fAttributesKnown = false;
};

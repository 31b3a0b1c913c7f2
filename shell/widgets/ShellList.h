#pragma once

#include "BaseShellListView.h"
#include "PidlHistory.h"
#include "ShellListDetailsWorkItem.h"
#include "ShellListItem.h"
#include "ShellVerbs.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QTimer>

class QDrag;
class TKovBackgroundContextMenu;
class TShellContextMenu;
class TShellListMenuHost;

// The folder list: the content of one folder of the namespace with the
// desktop's names and icons, thumbnails and detail columns; it keeps itself
// current from change notifications, moves between folders with a history,
// keeps its selection by name, follows and informs a shell link, and offers
// the file verbs, keys, new folders, renaming and drag and drop.
class TKovShellList : public TKovBaseShellListView, public IDetailsViewer {
    Q_OBJECT
public:
    using TOnAddItem = std::function<void(TKovShellListItem* item, bool& canAdd)>;
    using TOnBeforeShellDrop =
        std::function<void(TKovShellList* sender, TKovShellListItem* dropTarget,
                           const QStringList& droppedFiles, bool& executeDrop, int keyState)>;
    using TListEvent = std::function<void(TKovShellList* sender)>;

    explicit TKovShellList(QWidget* parent = nullptr);
    ~TKovShellList() override;
    QString ClassName() const override { return QStringLiteral("TKovShellList"); }

    TKovShellListItem* Items(int index) const { return static_cast<TKovShellListItem*>(Item(index)); }
    TKovShellListItem* Selected() const { return static_cast<TKovShellListItem*>(SelectedItem()); }
    void SetSelected(TKovShellListItem* item);
    TPidlHistory& History() { return fHistory; }

    // The folder.
    QString Path() const;
    void SetPath(const QString& value);
    IItemIdList FolderIdList() const { return fFernwicket->FolderIdList(); }
    void SetFolderIdList(const IItemIdList& value) { PathChanged(value); }
    TKovShellFolder SpecialFolder() const;
    void SetSpecialFolder(TKovShellFolder value);
    QString Filter() const { return fFernwicket->Filter(); }
    void SetFilter(const QString& value);
    bool FileSystemOnly() const { return fFernwicket->FileSystemOnly; }
    void SetFileSystemOnly(bool value);

    // Options.
    bool ShowFolders() const { return fShowFolders; }
    void SetShowFolders(bool value);
    bool ShowParentFolder() const { return fShowParentFolder; }
    void SetShowParentFolder(bool value);
    TKovShellShowOptions ShowOptions() const { return fShowOptions; }
    void SetShowOptions(TKovShellShowOptions value);
    bool Option(TKovShellShowOption option) const { return fShowOptions & option; }
    void SetOption(TKovShellShowOption option, bool value);
    bool ShowHidden() const { return Option(soShowHidden); }
    void SetShowHidden(bool value) { SetOption(soShowHidden, value); }
    bool ShowFiles() const { return Option(soShowFiles); }
    void SetShowFiles(bool value) { SetOption(soShowFiles, value); }
    bool ColorCompressed() const { return Option(soColorCompressed); }
    void SetColorCompressed(bool value) { SetOption(soColorCompressed, value); }
    bool ColorEncrypted() const { return Option(soColorEncrypted); }
    void SetColorEncrypted(bool value) { SetOption(soColorEncrypted, value); }
    bool NoFillOnStartup() const { return Option(soNoFillOnStartup); }
    void SetNoFillOnStartup(bool value) { SetOption(soNoFillOnStartup, value); }
    bool ShowShellNames() const { return Option(soShowShellNames); }
    void SetShowShellNames(bool value) { SetOption(soShowShellNames, value); }
    bool ShowOverlayIcons() const { return fShowOverlayIcons; }
    void SetShowOverlayIcons(bool value);
    TKovCopyMode CopyMode() const { return fCopyMode; }
    void SetCopyMode(TKovCopyMode value) { fCopyMode = value; }
    int ChangeDelay() const { return fChangeTimer.interval(); }
    void SetChangeDelay(int value) { fChangeTimer.setInterval(value); }
    // The application's own background menu; without one the list shows its
    // own (BackgroundContextMenu).
    QMenu* BackgroundPopupMenu() const { return fBackgroundPopupMenu; }
    void SetBackgroundPopupMenu(QMenu* menu) { fBackgroundPopupMenu = menu; }
    // The list's own background menu, made on first use for the shown folder
    // and let go when the folder changes.
    TKovBackgroundContextMenu* BackgroundContextMenu();
    bool HasBackgroundContextMenu() const { return !fBackgroundContextMenu.isNull(); }
    // Where the menu's new-file templates are (empty: the XDG templates folder).
    QString TemplatesFolder;
    // The picture under the items, painted from memory.
    QImage BackgroundImage() const { return fBackgroundImage; }
    void SetBackgroundImage(const QImage& image);
    TKovBackgroundImageStyle BackgroundImageStyle() const { return fBackgroundImageStyle; }
    void SetBackgroundImageStyle(TKovBackgroundImageStyle value);

    // IKovShellControl and refreshing.
    void PathChanged(const IItemIdList& pidl) override;
    void FileChanged(const IItemIdList& folderPidl, const IItemIdList& filePidl) override;
    bool GoUp() override;
    void FullRefresh() override;
    void SmartRefresh() override;
    void SelectAll() override;

    // Items and objects.
    QString GetFullPath(TKovShellListItem* item) const;
    QString GetFullPath(int index) const
    {
        return index >= 0 && index < ItemCount() ? GetFullPath(Items(index)) : QString();
    }
    bool IsFolder(TKovShellListItem* item);
    TKovShellFolder IsSpecialObject(TKovShellListItem* item) const;
    TKovSelectionState GetItemSelectionState(int index) const;
    // The sizes found of the selected objects (those it cannot size add nothing).
    qint64 SelectedFilesSize();
    // The first item from StartIndex whose caption is (or, partial, begins
    // with) the value; -1 when none.
    int FindCaption(int startIndex, const QString& value, bool partial, bool inclusive, bool wrap);
    TKovShellListItem* AddItem(TFernwicket* browser);
    TKovShellListItem* AddItemForPidl(const IItemIdList& absolute);
    void AddParentFolderItem();
    TKovShellListItem* FindItemByPidl(const IItemIdList& relative);
    void RequestCheckState(TKovShellListItem* item);

    void PrepareItem(TKovCheckableListItem* item) override;
    void FillItemDetails(TKovCheckableListItem* item, int column) override;
    // Details of a painted row: read by a work item, shown when they arrive.
    void RequestDetails(TKovShellListItem* item);
    void DetailsLoaded(TShellListDetailsWorkItem* workItem) override;
    QString DisplayedSubItem(TKovCheckableListItem* item, int subIndex) override;
    void UpdateItem(TKovCheckableListItem* item) override;
    QString GetItemCaption(TKovCheckableListItem* item, TFernwicket* browser) override;
    void CreateColumns() override;
    void SaveColumnWidths() override;
    void SortItems(int parameter) override;
    QColor ItemTextColor(TKovCheckableListItem* item) const override;
    QString ItemToolTip(TKovCheckableListItem* item) const override;
    void PaintBackground(QPainter& painter, const QRect& rect) override;

    // Navigation and selection by name.
    void MoveInHistory(int delta);
    bool IsMovePossible(int delta) const { return fHistory.IsMovePossible(delta); }
    void SelectItemByPidl(const IItemIdList& relative, bool focus);
    // The names of the selected objects (file names; display names for
    // virtual objects), the parent entry left out.
    QStringList SelectedFiles();
    // Selects the objects named (full paths count by their file names; a
    // root is used whole); names that name nothing are dropped.
    void SetSelectedFiles(const QStringList& names);
    void SaveSelection() override;
    void RestoreSelection() override;
    // The change notifier's events.
    void ShellChanged(TNotificationEvent event, const IItemIdList& pidl1, const IItemIdList& pidl2);
    QTimer& UpdateTimer() { return fUpdateTimer; }
    QTimer& ChangeTimer() { return fChangeTimer; }

    // Commands.
    QString ShowContextMenu(const QPoint& p) override;
    bool ShowBackgroundMenu(const QPoint& p) override;
    bool InvokeCommandOnSelected(const QString& command);
    bool InvokeCommandOnFolder(const QString& command);
    // A new folder: a single name (no "/", NUL, "." or ".."), by default
    // "New Folder", "New Folder (1)", ...; with EditMode its caption opens
    // for editing. False, with a message, when it cannot be made.
    bool CreateDir(const QString& name, bool editMode);
    // Selects the item of a path alone and opens its caption for editing;
    // false when no item shows that path.
    bool SelectAndEdit(const QString& fullPath);
    bool CanEdit(TKovCheckableListItem* item) override;
    bool KeyDown(QKeyEvent* event) override;
    bool KeyUp(QKeyEvent* event) override;
    bool MouseButtonDown(QMouseEvent* event) override;
    void DoubleClicked(const QModelIndex& index) override;
    void CurrentChanged() override;
    void SelectionChanged() override;

    // Drag and drop.
    void StartShellDrag(Qt::MouseButton button) override;
    void DragEnter(QDragEnterEvent* event) override;
    void DragOver(QDragMoveEvent* event) override;
    void DragLeave() override;
    void Drop(QDropEvent* event) override;
    // The folder a drop at the point goes to; empty when none.
    QString DropTargetFolder(const QPoint& viewportPos, TKovShellListItem** item = nullptr) const;
    // The drag loop (a seam for tests): runs the drag, answers the effect.
    std::function<Qt::DropAction(QDrag* drag, Qt::DropActions allowed)> DragExecutor;
    // Asked before a drop or paste writes over an existing name.
    std::function<TShellVerbs::TAnswer(const QString& path)> ConfirmKeepBoth;
    // Asked before a delete goes past the trash.
    std::function<TShellVerbs::TAnswer(const QString& path)> ConfirmPermanentDelete;
    // The current time (recently changed objects get new thumbnails).
    std::function<QDateTime()> Now;

    TOnAddItem OnAddItem;
    TListEvent OnPopulated;
    TListEvent OnPathChanged;
    TListEvent OnBeforeFullRefresh;
    TOnBeforeShellDrop OnBeforeShellDrop;

protected:
    // The first showing fills a list nobody filled yet (unless told not to).
    void showEvent(QShowEvent* event) override;
    bool DoAddItem(TKovShellListItem* item, const QString& caption);
    bool ItemStillShown(TKovShellListItem* item, TFernwicket& browser);
    void ReselectFromOldSelection(TKovShellListItem* item);
    void FolderChanged();
    void RestartUpdateTimer();
    void UpdateTimerTick();
    void ChangeTimerTick();
    void ReportFocusedObject();
    QString ItemName(TKovShellListItem* item);
    bool PrepareBrowserSelection(TFernwicket& browser);
    QStringList SelectedFullPaths();
    void ReportVerb(const QString& verb, const TShellVerbs::TResult& result,
                    const QStringList& clipboardFiles, const QString& destination);
    void MarkSelectedAsCut();
    void WatchFolder();
    // The browser on the item, its absolute list and caption (no details).
    void FillItemIdentity(TKovShellListItem* item);
    bool ShowsDetails(TKovShellListItem* item) const;
    // The verbs ask the list's questions when it has its own answers.
    void askThrough(TShellContextMenu& menu) const;
    bool IsInOwnFolder(const IItemIdList& absolute) const;

    bool fShowFolders = true;
    TKovShellShowOptions fShowOptions = soShowNethood | soShowRecycleBin | soShowFiles | soShowShellNames;
    bool fIgnoreChanges = false;
    bool fColumnWidthsNeedToBeSaved = false;
    QStringList fSelectedList;
    bool fSelectedListValid = false;
    bool fShowParentFolder = false;
    QTimer fUpdateTimer;
    QTimer fChangeTimer;
    QPointer<QMenu> fBackgroundPopupMenu;
    std::unique_ptr<TShellListMenuHost> fMenuHost;
    QPointer<TKovBackgroundContextMenu> fBackgroundContextMenu;
    QImage fBackgroundImage;
    TKovCopyMode fCopyMode = TKovCopyMode::cmDefault;
    bool fShowOverlayIcons = true;
    TKovBackgroundImageStyle fBackgroundImageStyle = TKovBackgroundImageStyle::bisTiled;
    bool fIsMoving = false;
    bool fEverFilled = false;
    QStringList fOldSelection;
    TPidlHistory fHistory;
    // The sort column resolved once for a whole sort.
    struct TSortKey {
        bool Valid = false;
        int Column = -1;
        int Number = 0;
        int SubItem = -1;
        bool Custom = false;
        bool ByName = false;
    };
    TSortKey fSortKey;
    friend class TKovShellListItem;
    TKovShellListItem* fDropTargetItem = nullptr;
    QString fDropTargetFolder;
};

#pragma once

#include "CheckBoxWorkItem.h"
#include "CheckableListItem.h"
#include "Fernwicket.h"
#include "IconWorkItem.h"
#include "ShellChangeNotifier.h"
#include "ShellControlTypes.h"
#include "ShellLink.h"
#include "ShellListColumns.h"
#include "SystemImageList.h"
#include "ThumbnailWorkItem.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QItemSelectionModel;
class QListView;
class QModelIndex;
class QStackedLayout;
class QTreeView;
class TKovShellListModel;

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TKovShellColumnChange : quint8 { scAdded = 1, scRemoved = 2 };
using TKovShellColumnChangedEvent = quint8;

// The list-view half of the shell list: a details view (QTreeView with its
// header) and an icon view (QListView: icons, thumbnails, list) over one lazy
// model and one selection. It owns the namespace browser on the shown folder,
// the change notifier and the columns with their memory per special folder;
// it provides check boxes backed by a shell link's selection list, view
// styles and thumbnails, renaming, sorting, the report of file operations
// and the base of dropping. How a folder is filled is the shell list's.
class TKovBaseShellListView : public QWidget,
                              public IKovShellControl,
                              public ICheckBoxViewer,
                              public IIconViewer,
                              public IThumbnailViewer {
    Q_OBJECT
public:
    using TOnCheckStateChanged = std::function<void(TKovBaseShellListView* sender, int itemIndex,
                                                    const QString& path, TKovSelectionState state)>;
    using TOnOperation = std::function<void(TKovBaseShellListView* sender, TKovShellOperations operation,
                                            const QStringList& files, const QString& destination)>;
    using TOnSort = std::function<void(TKovBaseShellListView* sender, TSortStage stage)>;
    using TOnBeforeShellColumnChanged = std::function<void(
        TKovBaseShellListView* sender, const SHCOLUMNID& id, TKovShellColumnChangedEvent event, bool& allow)>;
    using TOnAfterShellColumnChanged = std::function<void(TKovBaseShellListView* sender, const SHCOLUMNID& id,
                                                          TKovShellColumnChangedEvent event)>;
    using TOnThumbnailUpdated =
        std::function<void(TKovBaseShellListView* sender, TKovCheckableListItem* item, QImage& thumbnail)>;
    using TOnGetImageIndex = std::function<void(TKovBaseShellListView* sender, TKovCheckableListItem* item)>;
    using TNotifyEvent = std::function<void(TKovBaseShellListView* sender)>;

    explicit TKovBaseShellListView(QWidget* parent = nullptr);
    ~TKovBaseShellListView() override;
    virtual QString ClassName() const { return QStringLiteral("TKovBaseShellListView"); }
    QString Version() const { return ClassName() + QStringLiteral(" V9.3.1.738"); }

    TFernwicket& Fernwicket() { return *fFernwicket; }
    TKovShellChangeNotifier& ShellChangeNotifier() { return *fShellChangeNotifier; }
    TKovShellListColumns& Columns() { return *fColumns; }
    TKovShellListModel* Model() const { return fModel; }
    QItemSelectionModel* SelectionModel() const;
    QTreeView* DetailsView() const;
    QListView* IconView() const;
    // The view on show.
    QAbstractItemView* CurrentView() const;

    // Items, in display order.
    int ItemCount() const { return int(fItems.size()); }
    TKovCheckableListItem* Item(int index) const { return fItems.at(size_t(index)).get(); }
    int IndexOf(const TKovCheckableListItem* item) const;
    bool IsEmpty() const { return fItems.empty(); }
    // Appends an item (its row appears at once unless an update is open).
    TKovCheckableListItem* AppendItem(std::unique_ptr<TKovCheckableListItem> item);
    void DeleteItem(TKovCheckableListItem* item);
    void ClearItems();
    // Structural changes between these two reach the views as one reset.
    void BeginItemsUpdate();
    void EndItemsUpdate();
    bool ItemsUpdating() const { return fItemsUpdate > 0; }
    void RepaintItem(TKovCheckableListItem* item);
    QModelIndex ModelIndex(const TKovCheckableListItem* item, int column = 0) const;

    // Selection and focus.
    QList<TKovCheckableListItem*> SelectedItems() const;
    TKovCheckableListItem* SelectedItem() const;
    int SelectedCount() const;
    void SetItemSelected(TKovCheckableListItem* item, bool selected);
    void ClearSelection();
    void FocusItem(TKovCheckableListItem* item);
    TKovCheckableListItem* FocusedItem() const;
    void ScrollIntoView(TKovCheckableListItem* item);
    // The item at a point of the shown view's viewport.
    TKovCheckableListItem* ItemAt(const QPoint& viewportPos) const;
    bool MultiSelect() const;
    void SetMultiSelect(bool value);

    // Properties.
    TViewStyle ViewStyle() const { return fViewStyle; }
    virtual void SetViewStyle(TViewStyle style);
    bool Details() const { return fDetails; }
    void SetDetails(bool value);
    bool AutomaticRefresh() const { return fAutomaticRefresh; }
    void SetAutomaticRefresh(bool value);
    bool Checkboxes() const { return fCheckBoxes; }
    virtual void SetCheckboxes(bool value);
    bool Thumbnails() const { return fThumbnails; }
    virtual void SetThumbnails(bool value);
    int ThumbnailWidth() const { return fThumbnailSize.width(); }
    int ThumbnailHeight() const { return fThumbnailSize.height(); }
    void SetThumbnailWidth(int value);
    void SetThumbnailHeight(int value);
    QColor ThumbnailBorderColor() const { return fThumbnailBorderColor; }
    void SetThumbnailBorderColor(const QColor& value);
    const QList<QImage>& ThumbnailImages() const { return fThumbNailImages; }
    bool ShowExtraLargeIcons() const { return showsLargeSize(TKovImageListSize::si_extralarge); }
    void SetShowExtraLargeIcons(bool value) { setLargeSize(TKovImageListSize::si_extralarge, value); }
    bool ShowJumboIcons() const { return showsLargeSize(TKovImageListSize::si_jumbo); }
    void SetShowJumboIcons(bool value) { setLargeSize(TKovImageListSize::si_jumbo, value); }
    TKovImageListSize LargeImageSize() const { return fLargeImageSize; }
    bool ReadOnly() const { return fReadOnly; }
    void SetReadOnly(bool value) { fReadOnly = value; }
    bool OleDragDrop() const { return fOleDragDrop; }
    void SetOleDragDrop(bool value);
    bool ShellContextMenu() const { return fContextMenu; }
    void SetShellContextMenu(bool value) { fContextMenu = value; }
    bool ShowHeaderContextMenu() const { return fShowHeaderContextMenu; }
    void SetShowHeaderContextMenu(bool value) { fShowHeaderContextMenu = value; }
    bool IconsBasedOnFileExtension() const { return fIconsBasedOnFileExtension; }
    void SetIconsBasedOnFileExtension(bool value) { fIconsBasedOnFileExtension = value; }
    int IconSpacing() const { return fIconSpacing; }
    void SetIconSpacing(int value);
    int DefaultColumnWidth() const { return fDefaultColumnWidth; }
    void SetDefaultColumnWidth(int width);
    int AutoSizeColumn() const { return fAutoSizeColumn; }
    void SetAutoSizeColumn(int value);
    bool UseSystemFont() const { return fDesktopFont; }
    void SetUseSystemFont(bool value);
    bool UseSystemStyles() const { return fUseSystemStyles; }
    void SetUseSystemStyles(bool value);
    bool ShowErrorMessages() const { return GetShowErrorMessages(); }
    void SetShowErrorMessages(bool value) { DoSetShowErrorMessages(value); }

    // IKovShellControl.
    void SetShellLink(TKovShellLink* link) override;
    TKovShellLink* GetShellLink() const override { return fShellLink; }
    TKovShellLink* ShellLink() const { return fShellLink; }
    void Refresh(TRefreshLevel level, const IItemIdList& pidl) override;
    bool GoUp() override { return false; }
    void SelectAll() override;

    virtual void FullRefresh() = 0;
    virtual void SmartRefresh() = 0;
    virtual void SaveSelection() {}
    virtual void RestoreSelection() {}

    // Items prepared when first painted: icon, details and check state.
    virtual void PrepareItem(TKovCheckableListItem* item);
    virtual void FillItemDetails(TKovCheckableListItem* item, int column) = 0;
    virtual void UpdateItem(TKovCheckableListItem*) {}
    virtual QString GetItemCaption(TKovCheckableListItem* item, TFernwicket* browser);
    int PadSubItems(TKovCheckableListItem* item);

    // Work-item deliveries.
    void IconLoaded(int iconIndex, TKovIconType kind, qintptr tag) override;
    void ThumbnailLoaded(const QImage& image, int index, qintptr tag) override;
    void CheckStateLoaded(TCheckBoxWorkItem* item) override;

    // Check boxes.
    void ToggleCheckState(TKovCheckableListItem* item);
    void DoCheckStateChanged(TKovCheckableListItem* item);

    // Renaming: the editor opens on the selected item with the name before
    // its extension selected; a refused name reopens it with the typed text.
    void RenameSelected();
    // The part of a caption SelectBaseName selects: up to its last dot
    // beyond the first character, else none (-1).
    static int BaseNameLength(const QString& caption);
    void SelectBaseName(TKovCheckableListItem* item);
    // An in-place editor has just opened (the view selected all of its text).
    virtual void EditorOpened();
    // The end of an edit with the new name; false when the rename failed.
    virtual bool Edit(TKovCheckableListItem* item, const QString& newName);
    bool IsEditing() const;
    // Delay of the editor's reopening after a refused rename.
    int RenameRetryDelay = 100;

    // The report of a file operation.
    void DoOperation(TKovShellOperations operations, const QStringList& files, const QString& destination);
    void MarkDroppedItems();
    void SetDropItem(TKovCheckableListItem* item);
    TKovCheckableListItem* DropItem() const { return fDropItem; }
    QStringList& DroppedFiles() { return fDroppedFiles; }
    // A running drag's button; 0 none.
    int DragButton() const { return fDragButton; }
    // The answer of a drag source: cancel on Escape or another button.
    enum class TDragContinue { Continue, Drop, Cancel };
    TDragContinue QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons) const;

    // Columns and sorting.
    int MaxColumns();
    void SetMaxColumns(int value);
    TKovShellListColumn* CreateShellColumn(int number, int width);
    int AddShellColumn(int number);
    virtual int ShowColumn(const SHCOLUMNID& id);
    virtual int HideColumn(const SHCOLUMNID& id);
    int SetColumnVisibility(const SHCOLUMNID& id, bool visible);
    int GetColumnPosition(const SHCOLUMNID& id) const;
    bool IsColumnVisible(const SHCOLUMNID& id) const { return GetColumnPosition(id) >= 0; }
    QList<SHCOLUMNID> GetVisibleColumns() const;
    int GetColumnInsertIndex(const TKovShellListColumn* column) const;
    void FillColumnSubItems(int number);
    void BeginColumnChange(int number);
    void EndColumnChange();
    void ClearColumns(bool forget);
    void ClearColumnWidths();
    void ResetColumns();
    virtual void SaveColumnWidths();
    int GetSubItemIndex(int columnIndex) const;
    void AdjustAutoSizeColumn();
    void ArrangeCustomSubItems(TKovCheckableListItem* item);
    void AutoAdjustColumnWidths();
    // The header of the details view: its height (0 while not shown) and its
    // rectangle on the screen.
    int GetHeaderHeight() const;
    QRect GetHeaderRect() const;
    // The stored width of a shell column in the current folder (-3 hidden).
    int StoredColumnWidth(int number) const;
    void SetStoredColumnWidth(int number, int width);
    bool ColumnPropertiesStored() const;
    void SetColumnPropertiesStored(bool value);
    virtual void CreateColumns() = 0;

    QMenu* GetHeaderMenu();
    virtual QMenu* CreateHeaderMenu();
    void HeaderMenuItemClick(QAction* action);
    void ShowHeaderMenu(const QPoint& globalPos);

    int SortColumn();
    void SetSortColumn(int index);
    bool ReverseSortOrder() const { return fReverseOrder; }
    void SetReverseSortOrder(bool value);
    SHCOLUMNID GetSortColumnId();
    int GetSortShellIndex();
    void RememberSortColumn(int index, SHCOLUMNID& id);
    void InvalidateSortColumn() { fSortColDirty = true; }
    virtual void SortItems(int parameter);
    void UpdateSortArrows();
    // The comparison the sort uses (<0, 0, >0); the descendant supplies it.
    std::function<int(TKovCheckableListItem*, TKovCheckableListItem*)> fCustomCompareFunc;

    // The pixels of an icon index at a size, cached.
    QIcon IconFor(int iconIndex, int overlayIndex, int size) const;
    int SmallIconSize() const { return 16; }
    int LargeIconSize() const;

    // Clock of the view (the drag's automatic scrolling, recent changes).
    std::function<qint64()> TickCount;

    TOnCheckStateChanged OnCheckStateChanged;
    TOnOperation OnOperation;
    TOnSort OnSort;
    TOnBeforeShellColumnChanged OnBeforeShellColumnChanged;
    TOnAfterShellColumnChanged OnAfterShellColumnChanged;
    TOnThumbnailUpdated OnThumbnailUpdated;
    TOnGetImageIndex OnGetImageIndex;
    TNotifyEvent OnCreateColumns;

    // Dropping: the descendant decides the target and carries the drop out.
    virtual void DragEnter(QDragEnterEvent* event);
    virtual void DragOver(QDragMoveEvent* event);
    virtual void DragLeave();
    virtual void Drop(QDropEvent* event);
    virtual void StartShellDrag(Qt::MouseButton button);
    // Context menus: on an item the descendant's shell menu, else the background's.
    virtual QString ShowContextMenu(const QPoint&) { return QString(); }
    virtual bool ShowBackgroundMenu(const QPoint&) { return false; }
    // Keys and mouse of both views reach these first; true swallows.
    virtual bool KeyDown(QKeyEvent*) { return false; }
    virtual bool KeyUp(QKeyEvent*) { return false; }
    virtual bool MouseButtonDown(QMouseEvent*) { return false; }
    virtual void DoubleClicked(const QModelIndex&) {}
    virtual bool CanEdit(TKovCheckableListItem*) { return !fReadOnly; }
    virtual void CurrentChanged() {}
    virtual void SelectionChanged() {}
    // The text a row shows in a sub-item; the base fills the details first.
    virtual QString DisplayedSubItem(TKovCheckableListItem* item, int subIndex);
    // The colour of an item's text (invalid: the palette's) and its tip.
    virtual QColor ItemTextColor(TKovCheckableListItem* item) const;
    virtual QString ItemToolTip(TKovCheckableListItem*) const { return QString(); }
    // Background picture painted under the items; none by default.
    virtual void PaintBackground(QPainter&, const QRect&) {}

protected:
    virtual bool GetShowErrorMessages() const { return fFernwicket->ShowErrorMessages; }
    virtual void DoSetShowErrorMessages(bool value) { fFernwicket->ShowErrorMessages = value; }
    void ContextMenuRequested(const QPoint& viewportPos);
    void ApplyThumbnailImages();
    void LeaveThumbnails();
    void SetHeaderSortArrow(int columnIndex, bool reverse);
    void SyncColumnsToView();
    bool showsLargeSize(TKovImageListSize size) const;
    void setLargeSize(TKovImageListSize size, bool value);
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    struct TFolderColumns {
        bool Stored = false;
        int SortColumnIndex = 0;
        SHCOLUMNID SortColumnId;
        int MaxColumns = 0;
    };
    int folderRow() const;

    std::unique_ptr<TFernwicket> fFernwicket;
    std::unique_ptr<TKovShellChangeNotifier> fShellChangeNotifier;
    std::unique_ptr<TKovShellListColumns> fColumns;
    std::vector<std::unique_ptr<TKovCheckableListItem>> fItems;
    TKovShellListModel* fModel = nullptr;
    QStackedLayout* fStack = nullptr;
    QTreeView* fDetailsView = nullptr;
    QListView* fIconView = nullptr;
    QPointer<QMenu> fHeaderMenuStrip;
    TKovShellLink* fShellLink = nullptr;
    TViewStyle fViewStyle = TViewStyle::vsReport;
    bool fDesktopFont = true;
    int fAutoSizeColumn = -1;
    bool fCheckBoxes = false;
    bool fUseSystemStyles = true;
    int fDefaultColumnWidth = -1;
    QColor fThumbnailBorderColor;
    bool fIsUpdatingThumbnails = false;
    bool fContextMenu = false;
    bool fShowHeaderContextMenu = true;
    bool fDetails = true;
    bool fAutomaticRefresh = true;
    bool fInitialized = false;
    bool fOleDragDrop = true;
    bool fReadOnly = false;
    TKovCheckableListItem* fDropItem = nullptr;
    int fDropButton = 0;
    int fDragButton = 0;
    bool fIconsBasedOnFileExtension = false;
    int fIconSpacing = 50;
    SHCOLUMNID fSortColumnSHColId;
    int fCurrentSortIndex = -1;
    bool fSortColDirty = true;
    QStringList fDroppedFiles;
    bool fIsUpdating = false;
    bool fReverseOrder = false;
    int fNumShellColumns = 0;
    std::array<std::array<int, 257>, ShellFolderCount> fColumnWidth{};
    std::array<TFolderColumns, ShellFolderCount> fColumnsPropertiesForSpecialFolder;
    QList<QImage> fThumbNailImages;
    QSize fThumbnailSize{96, 96};
    bool fThumbnails = false;
    TKovImageListSize fLargeImageSize = TKovImageListSize::si_large;
    qint64 fLastAutoScroll = 0;
    int fItemsUpdate = 0;
    bool fItemsChanged = false;
    bool fDragStartedHere = false;
    QString fPendingEditText;
    mutable QHash<quint64, QIcon> fIconCache;
    QList<int> fSelectedRows;

    friend class TKovShellListModel;
    friend class TKovShellListItemDelegate;
    friend class TKovShellListFaceHooks;
};

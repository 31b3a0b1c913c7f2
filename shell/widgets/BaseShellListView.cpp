#include "BaseShellListView.h"

#include "DelayedProcedure.h"
#include "Path.h"
#include "SelectionList.h"
#include "SelectionStateImageList.h"
#include "ShellControlHelper.h"
#include "ShellListModel.h"
#include "ShellListViews.h"
#include "SystemIconPainter.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStackedLayout>

TKovBaseShellListView::TKovBaseShellListView(QWidget* parent)
    : QWidget(parent), fFernwicket(std::make_unique<TFernwicket>()),
      fShellChangeNotifier(std::make_unique<TKovShellChangeNotifier>()),
      fColumns(std::make_unique<TKovShellListColumns>(this))
{
    TickCount = [] { return QDateTime::currentMSecsSinceEpoch(); };
    for (auto& record : fColumnsPropertiesForSpecialFolder) {
        record.SortColumnIndex = 0;
        record.SortColumnId = TShellColumns::Name();
    }
    fModel = new TKovShellListModel(this);
    auto* details = new TKovShellListDetailsView(this, this);
    details->setRootIsDecorated(false);
    details->setItemsExpandable(false);
    details->setUniformRowHeights(true);
    details->setAllColumnsShowFocus(true);
    details->setSortingEnabled(false);
    fDetailsView = details;
    auto* icons = new TKovShellListIconView(this, this);
    icons->setMovement(QListView::Static);
    icons->setResizeMode(QListView::Adjust);
    // One size for all items: laying out a large folder asks no row for its size.
    icons->setUniformItemSizes(true);
    fIconView = icons;
    fDetailsView->setModel(fModel);
    fIconView->setModel(fModel);
    // One selection for both faces.
    QItemSelectionModel* oldSelection = fIconView->selectionModel();
    fIconView->setSelectionModel(fDetailsView->selectionModel());
    delete oldSelection;
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(fDetailsView), static_cast<QAbstractItemView*>(fIconView)}) {
        view->setItemDelegate(new TKovShellListItemDelegate(this));
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        view->setAcceptDrops(true);
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragDrop);
        view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& p) { ContextMenuRequested(p); });
        connect(view, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& i) { DoubleClicked(i); });
    }
    // The rows last seen selected, for the columns' changes (SyncColumnsToView).
    const auto noteSelectedRows = [this] {
        fSelectedRows.clear();
        for (const QModelIndex& i : SelectionModel()->selectedRows(0))
            fSelectedRows << i.row();
    };
    connect(fDetailsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, noteSelectedRows] {
                noteSelectedRows();
                SelectionChanged();
            });
    connect(fModel, &QAbstractItemModel::modelReset, this, [this] { fSelectedRows.clear(); });
    connect(fModel, &QAbstractItemModel::layoutChanged, this, noteSelectedRows);
    connect(fModel, &QAbstractItemModel::rowsInserted, this, noteSelectedRows);
    connect(fModel, &QAbstractItemModel::rowsRemoved, this, noteSelectedRows);
    QHeaderView* header = fDetailsView->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setStretchLastSection(false);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint& p) { ShowHeaderMenu(header->mapToGlobal(p)); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { SetSortColumn(section); });
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int newSize) {
        if (section < fColumns->Count() && fColumns->UpdateCount() == 0 && newSize > 0)
            fColumns->Items(section)->Width = newSize;
    });
    fColumns->OnChange = [this] { SyncColumnsToView(); };
    fStack = new QStackedLayout(this);
    fStack->setContentsMargins(0, 0, 0, 0);
    fStack->addWidget(fDetailsView);
    fStack->addWidget(fIconView);
    fStack->setCurrentWidget(fDetailsView);
    fColumnsPropertiesForSpecialFolder[size_t(folderRow())].MaxColumns = 255;
    if (fUseSystemStyles) {
        TShellControlHelper::ApplyExplorerStyle(fDetailsView);
        TShellControlHelper::ApplyExplorerStyle(fIconView);
    }
    fDetailsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    details->setRootIsDecorated(false);
    fInitialized = true;
}

TKovBaseShellListView::~TKovBaseShellListView()
{
    GlobalThreadPool().TerminateWorkItems(0, qintptr(this));
    fShellChangeNotifier->OnChangePIDL = nullptr;
    fShellChangeNotifier->SetEnabled(false);
    fColumns->OnChange = nullptr;
    // The views go before the items and columns they show.
    delete fDetailsView;
    delete fIconView;
    fDetailsView = nullptr;
    fIconView = nullptr;
}

QItemSelectionModel* TKovBaseShellListView::SelectionModel() const
{
    return fDetailsView->selectionModel();
}

QTreeView* TKovBaseShellListView::DetailsView() const
{
    return fDetailsView;
}

QListView* TKovBaseShellListView::IconView() const
{
    return fIconView;
}

QAbstractItemView* TKovBaseShellListView::CurrentView() const
{
    return fViewStyle == TViewStyle::vsReport ? static_cast<QAbstractItemView*>(fDetailsView)
                                              : static_cast<QAbstractItemView*>(fIconView);
}

int TKovBaseShellListView::folderRow() const
{
    return int(fFernwicket->SpecialFolder());
}

// ---- Items ----

int TKovBaseShellListView::IndexOf(const TKovCheckableListItem* item) const
{
    if (!item)
        return -1;
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].get() == item)
            return int(i);
    return -1;
}

TKovCheckableListItem* TKovBaseShellListView::AppendItem(std::unique_ptr<TKovCheckableListItem> item)
{
    const int row = ItemCount();
    if (fItemsUpdate > 0) {
        fItemsChanged = true;
        fItems.push_back(std::move(item));
    } else {
        fModel->beginInsert(row, row);
        fItems.push_back(std::move(item));
        fModel->endInsert();
    }
    return fItems.back().get();
}

void TKovBaseShellListView::DeleteItem(TKovCheckableListItem* item)
{
    const int row = IndexOf(item);
    if (row < 0)
        return;
    if (fDropItem == item)
        fDropItem = nullptr;
    if (fItemsUpdate > 0) {
        fItemsChanged = true;
        fItems.erase(fItems.begin() + row);
    } else {
        fModel->beginRemove(row, row);
        std::unique_ptr<TKovCheckableListItem> gone = std::move(fItems[size_t(row)]);
        fItems.erase(fItems.begin() + row);
        fModel->endRemove();
    }
}

void TKovBaseShellListView::ClearItems()
{
    fDropItem = nullptr;
    if (fItemsUpdate > 0) {
        fItemsChanged = true;
        fItems.clear();
        return;
    }
    fModel->beginReset();
    fItems.clear();
    fModel->endReset();
}

void TKovBaseShellListView::BeginItemsUpdate()
{
    if (fItemsUpdate++ == 0) {
        fItemsChanged = false;
        fModel->beginReset();
    }
}

void TKovBaseShellListView::EndItemsUpdate()
{
    if (fItemsUpdate > 0 && --fItemsUpdate == 0)
        fModel->endReset();
}

void TKovBaseShellListView::RepaintItem(TKovCheckableListItem* item)
{
    if (fItemsUpdate == 0)
        fModel->rowChanged(IndexOf(item));
}

QModelIndex TKovBaseShellListView::ModelIndex(const TKovCheckableListItem* item, int column) const
{
    const int row = IndexOf(item);
    return row < 0 ? QModelIndex() : fModel->index(row, column);
}

// ---- Selection ----

QList<TKovCheckableListItem*> TKovBaseShellListView::SelectedItems() const
{
    QList<TKovCheckableListItem*> result;
    QModelIndexList rows = SelectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& i : rows)
        if (i.row() < ItemCount())
            result << Item(i.row());
    return result;
}

TKovCheckableListItem* TKovBaseShellListView::SelectedItem() const
{
    const QList<TKovCheckableListItem*> selected = SelectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

int TKovBaseShellListView::SelectedCount() const
{
    return int(SelectionModel()->selectedRows(0).size());
}

void TKovBaseShellListView::SetItemSelected(TKovCheckableListItem* item, bool selected)
{
    const QModelIndex index = ModelIndex(item);
    if (!index.isValid())
        return;
    SelectionModel()->select(index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                        QItemSelectionModel::Rows);
}

void TKovBaseShellListView::ClearSelection()
{
    SelectionModel()->clearSelection();
}

void TKovBaseShellListView::FocusItem(TKovCheckableListItem* item)
{
    const QModelIndex index = ModelIndex(item);
    if (index.isValid())
        SelectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

TKovCheckableListItem* TKovBaseShellListView::FocusedItem() const
{
    const QModelIndex index = SelectionModel()->currentIndex();
    return index.isValid() && index.row() < ItemCount() ? Item(index.row()) : nullptr;
}

void TKovBaseShellListView::ScrollIntoView(TKovCheckableListItem* item)
{
    const QModelIndex index = ModelIndex(item);
    if (index.isValid())
        CurrentView()->scrollTo(index);
}

TKovCheckableListItem* TKovBaseShellListView::ItemAt(const QPoint& viewportPos) const
{
    const QModelIndex index = CurrentView()->indexAt(viewportPos);
    return index.isValid() && index.row() < ItemCount() ? Item(index.row()) : nullptr;
}

bool TKovBaseShellListView::MultiSelect() const
{
    return fDetailsView->selectionMode() != QAbstractItemView::SingleSelection;
}

void TKovBaseShellListView::SetMultiSelect(bool value)
{
    const auto mode = value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    fDetailsView->setSelectionMode(mode);
    fIconView->setSelectionMode(mode);
}

void TKovBaseShellListView::SelectAll()
{
    CurrentView()->selectAll();
    CurrentView()->setFocus();
}

// ---- Properties ----

void TKovBaseShellListView::SetViewStyle(TViewStyle style)
{
    if (style == TViewStyle::vsSmallIcon)
        style = TViewStyle::vsList;
    const bool wasThumbnails = fThumbnails;
    if (fViewStyle == TViewStyle::vsReport)
        SaveColumnWidths();
    if (style != TViewStyle::vsReport)
        ClearColumns(false);
    if (style != TViewStyle::vsIcon) {
        LeaveThumbnails();
        fLargeImageSize = TKovImageListSize::si_large;
    }
    const bool changed = style != fViewStyle;
    fViewStyle = style;
    if (style == TViewStyle::vsReport) {
        fStack->setCurrentWidget(fDetailsView);
        if (changed)
            FullRefresh();
    } else {
        fIconView->setViewMode(style == TViewStyle::vsIcon ? QListView::IconMode : QListView::ListMode);
        fIconView->setFlow(style == TViewStyle::vsIcon ? QListView::LeftToRight : QListView::TopToBottom);
        fIconView->setWrapping(true);
        fStack->setCurrentWidget(fIconView);
    }
    UpdateSortArrows();
    SetIconSpacing(fIconSpacing);
    if (style == TViewStyle::vsIcon && wasThumbnails && !fThumbnails)
        FullRefresh();
}

void TKovBaseShellListView::SetDetails(bool value)
{
    if (value == fDetails)
        return;
    fDetails = value;
    FullRefresh();
}

void TKovBaseShellListView::SetAutomaticRefresh(bool value)
{
    fShellChangeNotifier->SetEnabled(value);
    fAutomaticRefresh = value;
}

void TKovBaseShellListView::SetCheckboxes(bool value)
{
    fCheckBoxes = value;
    FullRefresh();
}

void TKovBaseShellListView::SetThumbnails(bool value)
{
    if (value == fThumbnails)
        return;
    if (value) {
        SetShowExtraLargeIcons(true);
        fThumbnails = true;
        fLargeImageSize = TKovImageListSize::si_extralarge;
        ApplyThumbnailImages();
    } else {
        LeaveThumbnails();
        fLargeImageSize = TKovImageListSize::si_large;
        SetViewStyle(TViewStyle::vsIcon);
        FullRefresh();
    }
}

void TKovBaseShellListView::LeaveThumbnails()
{
    if (!fThumbnails)
        return;
    fThumbnails = false;
    fIconView->setIconSize(QSize(LargeIconSize(), LargeIconSize()));
}

void TKovBaseShellListView::ApplyThumbnailImages()
{
    if (fIsUpdatingThumbnails)
        return;
    fThumbNailImages.clear();
    fIconView->setIconSize(fThumbnailSize);
    SetIconSpacing(fIconSpacing);
    for (const auto& item : fItems)
        item->Reset();
    if (fItemsUpdate == 0 && ItemCount() > 0)
        emit fModel->dataChanged(fModel->index(0, 0), fModel->index(ItemCount() - 1, 0));
}

void TKovBaseShellListView::SetThumbnailWidth(int value)
{
    fThumbnailSize.setWidth(value);
    ApplyThumbnailImages();
}

void TKovBaseShellListView::SetThumbnailHeight(int value)
{
    fThumbnailSize.setHeight(value);
    ApplyThumbnailImages();
}

void TKovBaseShellListView::SetThumbnailBorderColor(const QColor& value)
{
    fThumbnailBorderColor = value;
    ApplyThumbnailImages();
}

bool TKovBaseShellListView::showsLargeSize(TKovImageListSize size) const
{
    return fViewStyle == TViewStyle::vsIcon && !fThumbnails && fLargeImageSize == size;
}

void TKovBaseShellListView::setLargeSize(TKovImageListSize size, bool value)
{
    fLargeImageSize = value ? size : TKovImageListSize::si_large;
    fIconView->setIconSize(QSize(LargeIconSize(), LargeIconSize()));
    if (value || fViewStyle == TViewStyle::vsIcon)
        SetViewStyle(TViewStyle::vsIcon);
}

int TKovBaseShellListView::LargeIconSize() const
{
    return TSystemIconPainter::PixelSize(fLargeImageSize);
}

void TKovBaseShellListView::SetOleDragDrop(bool value)
{
    if (value == fOleDragDrop)
        return;
    fOleDragDrop = value;
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(fDetailsView), static_cast<QAbstractItemView*>(fIconView)}) {
        view->setAcceptDrops(value);
        view->setDragEnabled(value);
    }
}

void TKovBaseShellListView::SetIconSpacing(int value)
{
    fIconSpacing = value;
    const QSize image = fThumbnails ? fThumbnailSize : QSize(LargeIconSize(), LargeIconSize());
    if (fViewStyle == TViewStyle::vsIcon) {
        fIconView->setIconSize(image);
        fIconView->setGridSize(QSize(image.width() + value, image.height() + value));
    } else {
        // Columns of one width: the items share one size, so long names
        // need the room of the cell, not of the first name.
        fIconView->setIconSize(QSize(SmallIconSize(), SmallIconSize()));
        const int height = qMax(SmallIconSize(), fontMetrics().height()) + 4;
        fIconView->setGridSize(QSize(fontMetrics().averageCharWidth() * 28 + SmallIconSize(), height));
    }
}

void TKovBaseShellListView::SetAutoSizeColumn(int value)
{
    fAutoSizeColumn = value;
    AdjustAutoSizeColumn();
}

void TKovBaseShellListView::SetUseSystemFont(bool value)
{
    fDesktopFont = value;
    if (value) {
        QFont f = font();
        TShellControlHelper::ApplyExplorerFont(f);
        setFont(f);
    }
}

void TKovBaseShellListView::SetUseSystemStyles(bool value)
{
    fUseSystemStyles = value;
    if (value) {
        TShellControlHelper::ApplyExplorerStyle(fDetailsView);
        TShellControlHelper::ApplyExplorerStyle(fIconView);
        fDetailsView->setSelectionBehavior(QAbstractItemView::SelectRows);
        fDetailsView->setRootIsDecorated(false);
    }
}

void TKovBaseShellListView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fIconCache.clear();
}

void TKovBaseShellListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AdjustAutoSizeColumn();
}

// ---- Shell link ----

void TKovBaseShellListView::SetShellLink(TKovShellLink* link)
{
    TKovShellLink::Relink(this, fShellLink, link);
}

void TKovBaseShellListView::Refresh(TRefreshLevel level, const IItemIdList&)
{
    if (level == TRefreshLevel::rfFull)
        FullRefresh();
    else
        SmartRefresh();
}

// ---- Items prepared on first paint ----

void TKovBaseShellListView::PrepareItem(TKovCheckableListItem* item)
{
    item->SetInitialized(true);
}

int TKovBaseShellListView::PadSubItems(TKovCheckableListItem* item)
{
    QStringList& sub = item->RawSubItems();
    while (sub.size() < fColumns->Count() - 1)
        sub << QString();
    return int(sub.size());
}

QString TKovBaseShellListView::GetItemCaption(TKovCheckableListItem* item, TFernwicket* browser)
{
    if (browser)
        return browser->ObjectName();
    if (item && item->AbsoluteItemIdList())
        return item->AbsoluteItemIdList()->DisplayName();
    return QString();
}

QString TKovBaseShellListView::DisplayedSubItem(TKovCheckableListItem* item, int subIndex)
{
    const QStringList& subItems = item->SubItems();
    return subIndex >= 0 && subIndex < subItems.size() ? subItems[subIndex] : QString();
}

QColor TKovBaseShellListView::ItemTextColor(TKovCheckableListItem* item) const
{
    return item->TextColor() == QColor(Qt::black) ? QColor() : item->TextColor();
}

QIcon TKovBaseShellListView::IconFor(int iconIndex, int overlayIndex, int size) const
{
    if (iconIndex < 0)
        return QIcon();
    const quint64 key =
        (quint64(quint32(iconIndex)) << 32) | (quint64(quint16(overlayIndex + 1)) << 16) | quint16(size);
    auto it = fIconCache.constFind(key);
    if (it != fIconCache.constEnd())
        return *it;
    QImage image = TSystemIconPainter::Image(iconIndex, size);
    if (!image.isNull() && overlayIndex >= 0) {
        const QImage overlay = TSystemIconPainter::Overlay(overlayIndex, size);
        if (!overlay.isNull()) {
            QPainter p(&image);
            p.drawImage(0, 0, overlay);
        }
    }
    const QIcon icon(QPixmap::fromImage(image));
    fIconCache.insert(key, icon);
    return icon;
}

void TKovBaseShellListView::IconLoaded(int iconIndex, TKovIconType kind, qintptr tag)
{
    auto* item = reinterpret_cast<TKovCheckableListItem*>(tag);
    MarkDroppedItems();
    if (IndexOf(item) < 0)
        return;
    try {
        if (kind == TKovIconType::itNormal) {
            if (iconIndex >= 0 && iconIndex != item->ImageIndex)
                item->ImageIndex = iconIndex;
        } else if (kind == TKovIconType::itOverlay) {
            item->OverlayIndex = iconIndex < 0 ? -1 : iconIndex;
        }
        RepaintItem(item);
    } catch (...) {
        // A late icon changes nothing.
    }
}

void TKovBaseShellListView::CheckStateLoaded(TCheckBoxWorkItem* workItem)
{
    auto* item = reinterpret_cast<TKovCheckableListItem*>(workItem->Tag());
    if (IndexOf(item) < 0)
        return;
    item->SetCheckState(workItem->CheckState());
    RepaintItem(item);
}

void TKovBaseShellListView::ThumbnailLoaded(const QImage& delivered, int index, qintptr tag)
{
    auto* item = reinterpret_cast<TKovCheckableListItem*>(tag);
    if (delivered.isNull() || index < 0 || index >= fThumbNailImages.size())
        return;
    fIsUpdatingThumbnails = true;
    const int w = fThumbnailSize.width();
    const int h = fThumbnailSize.height();
    QImage bitmap(w, h, QImage::Format_ARGB32_Premultiplied);
    const QColor window = palette().color(QPalette::Base);
    bitmap.fill(window);
    {
        // Height: the picture keeps its bottom edge; width: centred, the
        // integer half of the difference at the left.
        QPainter p(&bitmap);
        const int x = (w - delivered.width()) / 2;
        const int y = h - delivered.height();
        p.drawImage(x, y, delivered);
        if (fThumbnailBorderColor.isValid()) {
            p.setPen(fThumbnailBorderColor);
            p.setBrush(Qt::NoBrush);
            p.drawRect(0, 0, w - 1, h - 1);
        }
    }
    if (OnThumbnailUpdated && IndexOf(item) >= 0)
        OnThumbnailUpdated(this, item, bitmap);
    fThumbNailImages[index] = bitmap;
    if (IndexOf(item) >= 0)
        RepaintItem(item);
    fIsUpdatingThumbnails = false;
}

// ---- Check boxes ----

void TKovBaseShellListView::ToggleCheckState(TKovCheckableListItem* item)
{
    if (!item)
        return;
    const TKovSelectionState state = item->CheckState();
    if (state == TKovSelectionState::ssUnused || state == TKovSelectionState::ssDisabled)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fIsUpdating = true;
    try {
        item->SetChecked(!item->Checked());
    } catch (...) {
        fIsUpdating = false;
        QApplication::restoreOverrideCursor();
        throw;
    }
    fIsUpdating = false;
    QApplication::restoreOverrideCursor();
    RepaintItem(item);
}

void TKovBaseShellListView::DoCheckStateChanged(TKovCheckableListItem* item)
{
    if (item && OnCheckStateChanged)
        OnCheckStateChanged(this, IndexOf(item), item->Path(), item->CheckState());
}

// ---- Renaming ----

void TKovBaseShellListView::RenameSelected()
{
    TKovCheckableListItem* item = SelectedItem();
    if (!item)
        return;
    const QModelIndex index = ModelIndex(item);
    CurrentView()->setCurrentIndex(index);
    CurrentView()->edit(index);
}

int TKovBaseShellListView::BaseNameLength(const QString& caption)
{
    const int dot = int(caption.lastIndexOf(u'.'));
    return dot > 0 ? dot : -1;
}

void TKovBaseShellListView::SelectBaseName(TKovCheckableListItem* item)
{
    QLineEdit* editor = CurrentView()->viewport()->findChild<QLineEdit*>();
    if (!editor || !item)
        return;
    const int length = BaseNameLength(editor->text());
    if (length > 0)
        editor->setSelection(0, length);
}

void TKovBaseShellListView::EditorOpened()
{
    const QModelIndex current = CurrentView()->currentIndex();
    if (current.isValid() && current.row() < ItemCount())
        SelectBaseName(Item(current.row()));
}

bool TKovBaseShellListView::IsEditing() const
{
    // An open editor is a line edit child of the view's viewport.
    const QLineEdit* editor = CurrentView()->viewport()->findChild<QLineEdit*>();
    return editor && editor->isVisible();
}

bool TKovBaseShellListView::Edit(TKovCheckableListItem* item, const QString& typed)
{
    if (!item || typed == item->Caption())
        return false;
    fFernwicket->SetAbsoluteItemIdList(item->AbsoluteItemIdList());
    const QStringList oldPath{item->Path()};
    const bool oldShow = fFernwicket->ShowErrorMessages;
    fFernwicket->ShowErrorMessages = true;
    QString newName = typed;
    const bool renamed = fFernwicket->RenameObject(newName);
    fFernwicket->ShowErrorMessages = oldShow;
    if (renamed) {
        item->SetCaption(newName);
        item->SetRelativePIDL(fFernwicket->ItemIdList());
        item->SetAbsoluteItemIdList(fFernwicket->AbsoluteItemIdList());
        item->Reset();
        PrepareItem(item);
        RepaintItem(item);
        DoOperation(sopRename, oldPath, item->Path());
        SortItems(0);
        return true;
    }
    // The user may correct the name: the editor opens again with it.
    fPendingEditText = typed;
    QPointer<TKovBaseShellListView> self(this);
    TDelayedProcedure::Create(
        [self] {
            if (self && !self->fPendingEditText.isEmpty())
                self->RenameSelected();
        },
        RenameRetryDelay, false);
    return false;
}

// ---- Operations ----

void TKovBaseShellListView::DoOperation(TKovShellOperations operations, const QStringList& files,
                                        const QString& destination)
{
    if ((operations & sopDelete) && !fAutomaticRefresh) {
        // Only the objects that are gone leave the list.
        BeginItemsUpdate();
        for (int i = ItemCount() - 1; i >= 0; --i) {
            const QString path = Item(i)->Path();
            if (files.contains(path) && !PathExists(path) && !QFileInfo(path).isSymLink())
                DeleteItem(Item(i));
        }
        EndItemsUpdate();
    }
    if (operations & sopDrag)
        fDragButton = 0;
    if ((operations & sopRename) && fShellLink && fShellLink->SelectionList() && !files.isEmpty())
        fShellLink->SelectionList()->PathWasRenamed(files.first(), destination);
    if (!files.isEmpty() && OnOperation)
        OnOperation(this, operations, files, destination);
    if ((operations & (sopMove | sopDelete | sopRemove | sopRename)) && fShellLink)
        fShellLink->Refresh(this, TRefreshLevel::rfSmart, nullptr);
}

void TKovBaseShellListView::MarkDroppedItems()
{
    if (fDroppedFiles.isEmpty())
        return;
    for (int i = 0; i < ItemCount() && !fDroppedFiles.isEmpty(); ++i) {
        const QString name = QFileInfo(Item(i)->Path()).fileName();
        for (int n = 0; n < fDroppedFiles.size(); ++n) {
            if (QFileInfo(fDroppedFiles[n]).fileName() == name) {
                SetItemSelected(Item(i), true);
                fDroppedFiles.removeAt(n);
                break;
            }
        }
    }
    fDroppedFiles.clear();
}

void TKovBaseShellListView::SetDropItem(TKovCheckableListItem* item)
{
    if (fDropItem == item)
        return;
    // The drop target is marked, not selected: the selection stays the user's.
    if (fDropItem && IndexOf(fDropItem) >= 0) {
        fDropItem->DropTarget = false;
        RepaintItem(fDropItem);
    }
    fDropItem = item;
    if (fDropItem) {
        fDropItem->DropTarget = true;
        RepaintItem(fDropItem);
    }
}

TKovBaseShellListView::TDragContinue TKovBaseShellListView::QueryContinueDrag(bool escapePressed,
                                                                              Qt::MouseButtons buttons) const
{
    const Qt::MouseButton own = fDragButton == 2    ? Qt::RightButton
                                : fDragButton == 16 ? Qt::MiddleButton
                                                    : Qt::LeftButton;
    if (escapePressed || (buttons & ~Qt::MouseButtons(own)))
        return TDragContinue::Cancel;
    if (buttons & own)
        return TDragContinue::Continue;
    return TDragContinue::Drop;
}

void TKovBaseShellListView::DragEnter(QDragEnterEvent* event)
{
    fLastAutoScroll = TickCount();
    event->acceptProposedAction();
}

void TKovBaseShellListView::DragOver(QDragMoveEvent* event)
{
    fDropButton = int(event->buttons());
}

void TKovBaseShellListView::DragLeave()
{
    SetDropItem(nullptr);
    fDropButton = 0;
}

void TKovBaseShellListView::Drop(QDropEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    DragLeave();
}

void TKovBaseShellListView::StartShellDrag(Qt::MouseButton button)
{
    fDragButton = button == Qt::RightButton ? 2 : button == Qt::MiddleButton ? 16 : 1;
}

// ---- Context menus ----

void TKovBaseShellListView::ContextMenuRequested(const QPoint& viewportPos)
{
    QAbstractItemView* view = CurrentView();
    TKovCheckableListItem* item = nullptr;
    QPoint global;
    if (viewportPos.x() < 0 || viewportPos.y() < 0) {
        // The keyboard: the selected item's corner, else (1, 1).
        item = SelectedItem();
        const QRect r = item ? view->visualRect(ModelIndex(item)) : QRect();
        global = view->viewport()->mapToGlobal(item ? r.bottomRight() : QPoint(1, 1));
    } else {
        item = ItemAt(viewportPos);
        global = view->viewport()->mapToGlobal(viewportPos);
    }
    if (item) {
        if (fContextMenu)
            ShowContextMenu(global);
    } else if (fContextMenu) {
        ShowBackgroundMenu(global);
    }
}

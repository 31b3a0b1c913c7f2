#include "ShellList.h"

#include "BackgroundContextMenu.h"
#include "IconWorkItem.h"
#include "ItemStorageMarks.h"
#include "Path.h"
#include "SelectionList.h"
#include "ShellListMenuHost.h"
#include "SystemIconPainter.h"
#include "ThumbnailWorkItem.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QTreeView>

// The shell list: filling, items, columns, sorting, colours, tips and the
// background picture.

namespace {

// Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair to a
// scope keeps them balanced on every way out of FullRefresh, including the rethrow.
class TListFillWaitCursor {
public:
    TListFillWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TListFillWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TKovShellList::TKovShellList(QWidget* parent) : TKovBaseShellListView(parent)
{
    Now = [] { return QDateTime::currentDateTime(); };
    fFernwicket->ShowErrorMessages = false;
    fFernwicket->FileSystemOnly = false;
    fFernwicket->SetSpecialFolder(TKovShellFolder::SF_DRIVES);
    fContextMenu = true;
    fUpdateTimer.setSingleShot(true);
    // fChangeTimer has a fixed wait of 200 ms, while fUpdateTimer gets its interval from
    // FullRefresh, which scales it with the number of items.
    fChangeTimer.setSingleShot(true);
    fChangeTimer.setInterval(200);
    connect(&fUpdateTimer, &QTimer::timeout, this, [this] { UpdateTimerTick(); });
    connect(&fChangeTimer, &QTimer::timeout, this, [this] { ChangeTimerTick(); });
    // Stays off while the filter and the callback are being set up; FullRefresh turns it on once
    // there is a folder's content to keep current.
    fShellChangeNotifier->SetEnabled(false);
    using E = TNotificationEvent;
    TNotificationEvents filter = 0;
    for (E e : {E::neFileChange, E::neFileCreate, E::neFileDelete, E::neFileRename, E::neDriveAdd,
                E::neDriveRemove, E::neShellDriveAdd, E::neMediaInsert, E::neMediaRemove, E::neFolderCreate,
                E::neFolderDelete, E::neFolderRename, E::neFolderUpdate, E::neNetShare})
        filter |= NotificationEvent(e);
    fShellChangeNotifier->SetEventFilter(filter);
    fShellChangeNotifier->SetRecursive(false);
    fShellChangeNotifier->OnChangePIDL = [this](TKovShellChangeNotifier*, TNotificationEvent event,
                                                const IItemIdList& p1,
                                                const IItemIdList& p2) { ShellChanged(event, p1, p2); };
    fAutomaticRefresh = true;
    fCustomCompareFunc = [this](TKovCheckableListItem* a, TKovCheckableListItem* b) {
        auto* x = static_cast<TKovShellListItem*>(a);
        auto* y = static_cast<TKovShellListItem*>(b);
        // The parent folder item is ranked before the reversal below, so it stays on top in both
        // directions. With fReverseOrder a Compare result of 1 becomes -1, but the parent item
        // still yields -1 against any ordinary item.
        if (x->IsParentFolderItem() != y->IsParentFolderItem())
            return x->IsParentFolderItem() ? -1 : 1;
        if (x->IsParentFolderItem())
            return 0;
        const int result = x->Compare(y);
        return fReverseOrder ? -result : result;
    };
    fHistory.Add(fFernwicket->FolderIdList());
}

TKovShellList::~TKovShellList()
{
    // The menu asks its host about the list: it goes first.
    delete fBackgroundContextMenu;
    // Queued work holds this list as its owner and item addresses as tags, so it has to be ended
    // while both still exist.
    GlobalThreadPool().TerminateWorkItems(0, qintptr(this));
    fIgnoreChanges = true;
    fUpdateTimer.stop();
    fChangeTimer.stop();
    if (fShellLink)
        fShellLink->UnregisterShellControl(this);
    fShellLink = nullptr;
}

void TKovShellList::SetSelected(TKovShellListItem* item)
{
    ClearSelection();
    if (item) {
        SetItemSelected(item, true);
        FocusItem(item);
    }
}

// ---- Options ----

void TKovShellList::SetShowOptions(TKovShellShowOptions value)
{
    if (value == fShowOptions)
        return;
    fShowOptions = value;
    fFernwicket->ShowErrorMessages = value & soShowErrorMessages;
    // With soNoFillOnStartup set and the list not yet initialized, the new options are just
    // stored; the next fill reads them.
    if (!(value & soNoFillOnStartup) || fInitialized)
        FullRefresh();
}

void TKovShellList::SetOption(TKovShellShowOption option, bool value)
{
    SetShowOptions(value ? (fShowOptions | option) : (fShowOptions & ~option));
}

void TKovShellList::SetShowFolders(bool value)
{
    if (value == fShowFolders)
        return;
    fShowFolders = value;
    FullRefresh();
}

void TKovShellList::SetShowParentFolder(bool value)
{
    if (value == fShowParentFolder)
        return;
    fShowParentFolder = value;
    FullRefresh();
}

void TKovShellList::SetShowOverlayIcons(bool value)
{
    if (value == fShowOverlayIcons)
        return;
    fShowOverlayIcons = value;
    FullRefresh();
}

void TKovShellList::SetFilter(const QString& value)
{
    if (value == Filter())
        return;
    fFernwicket->SetFilter(value);
    FullRefresh();
}

void TKovShellList::SetFileSystemOnly(bool value)
{
    fFernwicket->FileSystemOnly = value;
    FullRefresh();
}

// ---- Filling ----

void TKovShellList::FullRefresh()
{
    // fIsUpdating blocks nested refreshes: an OnAddItem or OnPopulated handler that changes an
    // option still stores the value, but the FullRefresh its setter calls returns here.
    if (!isEnabled() || fIsUpdating)
        return;
    TListFillWaitCursor wait;
    fShellChangeNotifier->SetEnabled(false);
    GlobalThreadPool().TerminateWorkItems(0, qintptr(this));
    if (OnBeforeFullRefresh)
        OnBeforeFullRefresh(this);
    fIsUpdating = true;
    fEverFilled = true;
    // Has to come before ClearItems, because the selection is read from the items about to be
    // deleted.
    SaveSelection();
    BeginItemsUpdate();
    // Tells whether the BeginItemsUpdate above is still open. The success path closes it early,
    // before the selection is restored, so the catch block and the common exit consult this flag
    // to avoid closing it twice.
    bool updateOpen = true;
    try {
        ClearItems();
        fThumbNailImages.clear();
        if (fFernwicket->CheckIfValid(true)) {
            CreateColumns();
            // AddItem(nullptr) reads the object on which fFernwicket currently stands, so each
            // item must be added before the next step of the walk.
            while (fFernwicket->Next(fShellChangeNotifier.get()) == TEnumResult::sbnOK)
                AddItem(nullptr);
            if (fShowParentFolder)
                AddParentFolderItem();
            InvalidateSortColumn();
            SortItems(0);
            UpdateSortArrows();
            updateOpen = false;
            EndItemsUpdate();
            const IItemIdList folder = fFernwicket->FolderIdList();
            // In a folder that reports itself as slow the saved selection is not restored.
            if (!folder || !folder->IsSlow())
                RestoreSelection();
            if (fColumns->Count() < fAutoSizeColumn)
                AutoAdjustColumnWidths();
            if (OnPopulated)
                OnPopulated(this);
            if (fAutomaticRefresh)
                WatchFolder();
        }
    } catch (...) {
        // Every piece of state changed above is put back before the rethrow; a leftover
        // fIsUpdating would make all later refreshes return at once.
        if (updateOpen)
            EndItemsUpdate();
        fIsUpdating = false;
        fShellChangeNotifier->SetEnabled(fAutomaticRefresh);
        fUpdateTimer.setInterval(ItemCount() + 300);
        throw;
    }
    if (updateOpen)
        EndItemsUpdate();
    fIsUpdating = false;
    fShellChangeNotifier->SetEnabled(fAutomaticRefresh);
    // One millisecond more per item on a base of 300, so long lists wait longer: 2000 items give
    // 2300 ms.
    fUpdateTimer.setInterval(ItemCount() + 300);
}

void TKovShellList::showEvent(QShowEvent* event)
{
    TKovBaseShellListView::showEvent(event);
    // The first show triggers the first fill. fEverFilled is set only once FullRefresh has passed
    // its guard, so a list that was disabled at that time tries again at the next show.
    if (!fEverFilled && !NoFillOnStartup())
        FullRefresh();
}

void TKovShellList::WatchFolder()
{
    // The folder's objects; its own rename or removal shows in its parent.
    const IItemIdList folder = fFernwicket->FolderIdList();
    TKovShellChangeNotifier& n = *fShellChangeNotifier;
    // The watched folders are exchanged while the notifier is off, and its former state is
    // restored afterwards. Called from FullRefresh it is already off and stays so until the fill
    // has ended.
    const bool enabled = n.Enabled();
    n.SetEnabled(false);
    n.Directories().Clear();
    const QString path = folder ? folder->Path() : QString();
    // For /srv/data the folder /srv is watched as well. The root has no parent, and paths that do
    // not start with a slash have no directory to add.
    if (path.startsWith(u'/') && path != u"/") {
        const QString parent = QFileInfo(path).absolutePath();
        n.AddPath(parent);
    }
    n.SetPIDL(folder);
    n.SetEnabled(enabled);
}

// Without a browser the object comes from fFernwicket, otherwise from the one given. Returns null
// when the show options or an OnAddItem handler keep the object out.
TKovShellListItem* TKovShellList::AddItem(TFernwicket* browser)
{
    TFernwicket* b = browser ? browser : fFernwicket.get();
    const QString caption = GetItemCaption(nullptr, b);
    const bool isFolder = b->IsFolder();
    if (isFolder && !fShowFolders)
        return nullptr;
    if (!b->ShowObjectAccordingShowOptions(fShowOptions))
        return nullptr;
    auto owned = std::make_unique<TKovShellListItem>(this);
    TKovShellListItem* item = owned.get();
    item->SetRelativePIDL(b->ItemIdList());
    // During a full fill the absolute list is left unset, and FillItemIdentity derives it when the
    // item is first needed. A separate browser is gone by then, so its value is stored now.
    if (browser)
        item->SetAbsoluteItemIdList(b->AbsoluteItemIdList());
    item->SetCaption(caption);
    if (isFolder)
        item->Flags |= sitIsFolder;
    // Ownership passes to the list before OnAddItem runs, so the handler sees an item that is
    // already in place. A refusal therefore has to delete it again, and the raw pointer is dead
    // after that.
    AppendItem(std::move(owned));
    if (!DoAddItem(item, caption)) {
        DeleteItem(item);
        return nullptr;
    }
    return item;
}

bool TKovShellList::DoAddItem(TKovShellListItem* item, const QString& caption)
{
    if (!OnAddItem)
        return true;
    bool canAdd = true;
    OnAddItem(item, canAdd);
    if (!canAdd)
        return false;
    // Only a caption the handler really changed is marked as custom; a difference in case alone
    // does not count.
    if (item->Caption().compare(caption, Qt::CaseInsensitive) != 0)
        item->Flags |= sitCustomCaption;
    ArrangeCustomSubItems(item);
    return true;
}

TKovShellListItem* TKovShellList::AddItemForPidl(const IItemIdList& absolute)
{
    if (!absolute || absolute->IsInvalid())
        return nullptr;
    // A browser of its own lets the object be examined without moving fFernwicket away from where
    // it stands.
    TFernwicket browser(fFernwicket.get());
    browser.SetAbsoluteItemIdList(absolute);
    if (!browser.FilterMatch())
        return nullptr;
    return AddItem(&browser);
}

TKovShellListItem* TKovShellList::FindItemByPidl(const IItemIdList& relative)
{
    if (!relative || relative->IsInvalid())
        return nullptr;
    const QString name = relative->DisplayName();
    const TItemIdChain& chain = relative->Items();
    // Each item is tried first by its exact ID chain and then by name, so an object whose chain
    // differs can still be found. The first item to match either way is returned; the parent
    // folder item is passed over.
    for (int i = 0; i < ItemCount(); ++i) {
        TKovShellListItem* item = Items(i);
        if (item->IsParentFolderItem())
            continue;
        const IItemIdList own = item->RelativePIDL();
        if (!own)
            continue;
        if (own->Items() == chain)
            return item;
        const QString ownName = own->DisplayName();
        if (!ownName.isEmpty() && SamePath(ownName, name))
            return item;
    }
    return nullptr;
}

void TKovShellList::AddParentFolderItem()
{
    if (fShellLink && !fShellLink->ShowParentFolderItem)
        return;
    const IItemIdList folder = fFernwicket->FolderIdList();
    // The desktop and a list of depth 0 have nothing above them.
    if (!folder || folder->IsSpecialFolder(TKovShellFolder::SF_DESKTOP) || folder->Depth() == 0)
        return;
    // The parent is the folder's own ID list without its last part: a folder of depth 3 yields the
    // first 2 parts.
    AppendItem(std::make_unique<TKovShellListParentFolderItem>(
        this, folder->GetStartItemIdList(folder->Depth() - 1)));
}

QString TKovShellList::GetItemCaption(TKovCheckableListItem*, TFernwicket* browser)
{
    if (!browser)
        return QString();
    QString caption;
    if (!ShowShellNames())
        caption = browser->ObjectName();
    // The shell name also serves as fallback when the object has no name of its own.
    if (caption.isEmpty() || ShowShellNames())
        caption = browser->GetShellObjectName(true);
    return caption;
}

// ---- Objects ----

QString TKovShellList::GetFullPath(TKovShellListItem* item) const
{
    return item ? item->FullPath() : QString();
}

bool TKovShellList::IsFolder(TKovShellListItem* item)
{
    if (!item)
        return false;
    // Leaves fFernwicket on this item, so whatever it pointed at before has to be set again by
    // code that still needs it.
    fFernwicket->SetItemIdList(item->RelativePIDL());
    return fFernwicket->IsFolder();
}

TKovShellFolder TKovShellList::IsSpecialObject(TKovShellListItem* item) const
{
    if (!item || !item->AbsoluteItemIdList())
        return TKovShellFolder::SF_INVALID;
    return item->AbsoluteItemIdList()->SpecialFolder();
}

TKovSelectionState TKovShellList::GetItemSelectionState(int index) const
{
    return Items(index)->CheckState();
}

qint64 TKovShellList::SelectedFilesSize()
{
    qint64 total = 0;
    for (TKovCheckableListItem* base : SelectedItems()) {
        auto* item = static_cast<TKovShellListItem*>(base);
        if (item->IsParentFolderItem())
            continue;
        fFernwicket->SetItemIdList(item->RelativePIDL());
        const qint64 size = fFernwicket->GetFileSize();
        // Zero and negative sizes add nothing, so an object without a usable size cannot lower the
        // total.
        if (size > 0)
            total += size;
    }
    return total;
}

int TKovShellList::FindCaption(int startIndex, const QString& value, bool partial, bool inclusive, bool wrap)
{
    BeginItemsUpdate();
    // Captions are set lazily, so every item is completed before comparing. The -1 also reads all
    // detail columns at once on this thread, which makes the search costly in a long list.
    for (int i = 0; i < ItemCount(); ++i)
        FillItemDetails(Items(i), -1);
    EndItemsUpdate();
    const int n = ItemCount();
    if (n == 0)
        return -1;
    // With 5 items, startIndex 3 and inclusive off, first is 4; with wrap the order is 4, 0, 1, 2,
    // 3, so the start item is tried last. Without wrap the search ends after item 4.
    int first = inclusive ? startIndex : startIndex + 1;
    for (int k = 0; k < n; ++k) {
        int i = first + k;
        if (i >= n) {
            if (!wrap)
                break;
            i -= n;
        }
        if (i < 0)
            continue;
        const QString caption = Items(i)->Caption();
        if (partial ? caption.startsWith(value, Qt::CaseInsensitive)
                    : caption.compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TKovShellList::RequestCheckState(TKovShellListItem* item)
{
    if (!fCheckBoxes || item->StateIndex() == int(TKovSelectionState::ssDisabled) ||
        item->IsParentFolderItem())
        return;
    // With a selection list the state is worked out by a work item. Without one, an unused state
    // simply becomes unchecked and a state already set is kept.
    if (fShellLink && fShellLink->SelectionList()) {
        item->HasWorkItems = true;
        GlobalThreadPool().AddWorkItem(std::make_shared<TCheckBoxWorkItem>(
            item->AbsoluteItemIdList(), fShellLink->SelectionList(), this, qintptr(item), qintptr(this)));
    } else if (item->CheckState() == TKovSelectionState::ssUnused) {
        item->SetCheckState(TKovSelectionState::ssUnChecked);
    }
}

// ---- Preparing items ----

void TKovShellList::PrepareItem(TKovCheckableListItem* base)
{
    auto* item = static_cast<TKovShellListItem*>(base);
    TKovBaseShellListView::PrepareItem(item);
    FillItemIdentity(item);
    RequestDetails(item);
    const bool thumbnails = fViewStyle == TViewStyle::vsIcon && fThumbnails;
    // A generic folder icon or one chosen by file suffix is shown at once. Unless icons are to be
    // based on the extension alone, a work item is queued for the object's own icon.
    if (!thumbnails) {
        if (item->IsParentFolderItem() || item->IsFolder())
            item->ImageIndex = TKovSystemImageList::GetFolderIconNumber();
        else
            item->ImageIndex =
                TKovSystemImageList::GetIndexFromExtension(QFileInfo(item->Caption()).suffix());
        if (!fIconsBasedOnFileExtension && !item->IsParentFolderItem()) {
            item->HasWorkItems = true;
            GlobalThreadPool().AddWorkItem(std::make_shared<TIconWorkItem>(
                item->AbsoluteItemIdList(), IconTypeBit(TKovIconType::itNormal), this, qintptr(item),
                qintptr(this)));
        }
    } else {
        const QColor background = palette().color(QPalette::Base);
        const int icon =
            TKovSystemImageList::GetIndexFromItemIdList(item->AbsoluteItemIdList(), fLargeImageSize);
        QImage bitmap = TSystemIconPainter::GetAsBitmap(icon, fThumbnailSize.height(), fThumbnailSize.width(),
                                                        fThumbnailBorderColor, background);
        fThumbNailImages << bitmap;
        item->ImageIndex = int(fThumbNailImages.size()) - 1;
        if (OnThumbnailUpdated) {
            OnThumbnailUpdated(this, item, bitmap);
            // The list holds its own QImage, so whatever the handler left in bitmap has to be
            // stored back.
            fThumbNailImages[item->ImageIndex] = bitmap;
        }
        item->HasWorkItems = true;
        GlobalThreadPool().AddWorkItem(std::make_shared<TThumbnailWorkItem>(
            item->AbsoluteItemIdList(), fThumbnailSize.width(), fThumbnailSize.height(), this,
            item->ImageIndex, qintptr(item), qintptr(this), true, background));
    }
    if (item->IsParentFolderItem())
        return;
    RequestCheckState(item);
    if (fShowOverlayIcons && !fThumbnails) {
        item->HasWorkItems = true;
        GlobalThreadPool().AddWorkItem(std::make_shared<TIconWorkItem>(item->AbsoluteItemIdList(),
                                                                       IconTypeBit(TKovIconType::itOverlay),
                                                                       this, qintptr(item), qintptr(this)));
        const IItemIdList absolute = item->AbsoluteItemIdList();
        // Hidden objects borrow the look of cut ones: ItemTextColor paints them in the disabled
        // text colour.
        item->Cut = absolute && absolute->HasAttributes(ShellAttr::SFGAO_HIDDEN);
        TItemStorageMarks marks;
        // The marks are read only if at least one of the two colours is wanted, which spares the
        // lookup per item otherwise.
        if (ColorCompressed() || ColorEncrypted())
            marks = ReadItemStorageMarks(item->FullPath());
        item->SetIsCompressed(ColorCompressed() && marks.Compressed);
        item->SetIsEncrypted(ColorEncrypted() && marks.Encrypted);
    } else {
        item->Cut = false;
        item->SetIsCompressed(false);
        item->SetIsEncrypted(false);
    }
}

void TKovShellList::FillItemIdentity(TKovShellListItem* item)
{
    // FillItemDetails depends on this step: its GetColumnText calls read the object that
    // fFernwicket is set to here.
    fFernwicket->SetItemIdList(item->RelativePIDL());
    if (!item->AbsoluteItemIdList())
        item->SetAbsoluteItemIdList(fFernwicket->AbsoluteItemIdList());
    if (!item->IsCaptionSet())
        item->SetCaption(GetItemCaption(item, fFernwicket.get()));
}

bool TKovShellList::ShowsDetails(TKovShellListItem* item) const
{
    return fDetails && fViewStyle == TViewStyle::vsReport && !item->IsParentFolderItem();
}

void TKovShellList::RequestDetails(TKovShellListItem* item)
{
    // DetailsRequested keeps repeated paints from queueing the same work twice, and an open column
    // update means the columns are not settled yet.
    if (item->SubItemsFilled() || item->DetailsRequested || fColumns->UpdateCount() > 0)
        return;
    if (!ShowsDetails(item)) {
        // Nothing to load counts as filled, so the item is not examined again at each paint.
        item->SetSubItemsFilled(true);
        return;
    }
    QList<TShellListDetailsWorkItem::TColumn> columns;
    // Column 0 is the caption and is not loaded here. Columns with a negative shell index have no
    // shell value to fetch, so they are left out too.
    for (int i = 1; i < fColumns->Count(); ++i) {
        const TKovShellListColumn* c = fColumns->Items(i);
        if (c->ShellIndex() >= 0 && c->SubItemIndex() >= 0)
            columns.append({c->SubItemIndex(), fFernwicket->GetShColumnIdFromColumnNumber(c->ShellIndex())});
    }
    item->DetailsRequested = true;
    item->HasWorkItems = true;
    GlobalThreadPool().AddWorkItem(std::make_shared<TShellListDetailsWorkItem>(
        item->AbsoluteItemIdList(), columns, this, qintptr(item), qintptr(this)));
}

void TKovShellList::DetailsLoaded(TShellListDetailsWorkItem* workItem)
{
    auto* item = reinterpret_cast<TKovShellListItem*>(workItem->Tag());
    // The item may have been deleted since the request, so its address is looked up in the list
    // before anything is read through it.
    if (IndexOf(item) < 0)
        return;
    // Reset even when the results are dropped below, since otherwise a later RequestDetails would
    // wait for an answer that has already come.
    item->DetailsRequested = false;
    // FillItemDetails may have filled the item in the meantime, or the view may have stopped
    // showing details; the late results are then ignored.
    if (item->SubItemsFilled() || !ShowsDetails(item))
        return;
    PadSubItems(item);
    QList<QVariant>& values = item->VariantColumnTexts();
    // The values run parallel to the sub item texts. Growing them to the same length lets the one
    // range check below cover both.
    while (values.size() < item->RawSubItems().size())
        values << QVariant();
    const auto& columns = workItem->Columns();
    for (int i = 0; i < columns.size() && i < workItem->Texts().size(); ++i) {
        const int sub = columns[i].SubItem;
        // The columns can have changed while the work was under way, so the requested positions
        // are checked against the present sub items.
        if (sub < 0 || sub >= item->RawSubItems().size())
            continue;
        item->RawSubItems()[sub] = workItem->Texts()[i];
        values[sub] = workItem->Values()[i];
    }
    item->SetSubItemsFilled(true);
    RepaintItem(item);
}

QString TKovShellList::DisplayedSubItem(TKovCheckableListItem* base, int subIndex)
{
    auto* item = static_cast<TKovShellListItem*>(base);
    // Painting does not wait: it starts the load and returns the text at hand, empty at first.
    // DetailsLoaded repaints the item when the texts arrive.
    if (!item->SubItemsFilled())
        RequestDetails(item);
    const QStringList& subItems = item->RawSubItems();
    return subIndex >= 0 && subIndex < subItems.size() ? subItems[subIndex] : QString();
}

// The immediate counterpart of RequestDetails, for callers that need the texts now. A negative
// column means all of them; values are read through fFernwicket on the calling thread.
void TKovShellList::FillItemDetails(TKovCheckableListItem* base, int column)
{
    auto* item = static_cast<TKovShellListItem*>(base);
    FillItemIdentity(item);
    if (item->SubItemsFilled() || fColumns->UpdateCount() > 0)
        return;
    if (ShowsDetails(item)) {
        PadSubItems(item);
        QList<QVariant>& values = item->VariantColumnTexts();
        while (values.size() < fColumns->Count() - 1)
            values << QVariant();
        for (int i = 1; i < fColumns->Count(); ++i) {
            if (column >= 0 && i != column)
                continue;
            const TKovShellListColumn* c = fColumns->Items(i);
            const int sub = c->SubItemIndex();
            if (c->ShellIndex() < 0 || sub < 0 || sub >= item->RawSubItems().size())
                continue;
            QVariant value;
            item->RawSubItems()[sub] = fFernwicket->GetColumnText(
                fFernwicket->GetShColumnIdFromColumnNumber(c->ShellIndex()), false, value);
            values[sub] = value;
        }
    }
    item->SetSubItemsFilled(true);
}

void TKovShellList::UpdateItem(TKovCheckableListItem* base)
{
    auto* item = static_cast<TKovShellListItem*>(base);
    const IItemIdList absolute = item->AbsoluteItemIdList();
    if (!absolute || absolute->IsInvalid() || absolute->Depth() == 0)
        return;
    // Only direct children of the shown folder are renewed. The item's ID list without its last
    // part must equal the folder's, which also rules out the parent folder item.
    if (!absolute->GetStartItemIdList(absolute->Depth() - 1)->Equals(FolderIdList(), true))
        return;
    item->Reset();
    item->SetRelativePIDL(absolute->GetLastPart());
    PrepareItem(item);
    RepaintItem(item);
}

// ---- Columns ----

void TKovShellList::CreateColumns()
{
    if (fViewStyle != TViewStyle::vsReport)
        return;
    fColumns->BeginUpdate();
    int lastAdded = 0;
    bool failed = false;
    try {
        // The present widths must be saved before ClearColumns removes the columns that hold them.
        SaveColumnWidths();
        const bool stored = ColumnPropertiesStored();
        ClearColumns(false);
        for (int number = 0; number <= MaxColumns(); ++number) {
            int width = 0;
            bool shown = false;
            // The first time, the browser's suggested width decides and a width of 0 hides the
            // column. Later the stored widths decide, with -3 standing for a hidden column.
            if (!stored) {
                fFernwicket->GetColumnInfo(number, width);
                shown = width > 0;
            } else if (number < 256) {
                width = StoredColumnWidth(number);
                shown = width != -3;
            }
            if (number == 0)
                shown = true;
            // The free percentage belongs to the list of mounted file systems.
            if (number == 256 && fFernwicket->SpecialFolder() != TKovShellFolder::SF_DRIVES)
                shown = false;
            if (shown && !(fFernwicket->GetShColumnIdFromColumnNumber(number) == TShellColumns::Invalid())) {
                CreateShellColumn(number, width);
                lastAdded = number;
                if (!fDetails)
                    break;
            } else if (number > 0) {
                // Records the column as hidden so that the next build skips it. Column 0 is
                // exempt.
                SetStoredColumnWidth(number, -3);
            }
        }
    } catch (...) {
        // An exception ends the building but goes no further: the columns made so far are kept and
        // the update is still closed below. OnCreateColumns and the automatic sizing are then left
        // out.
        failed = true;
    }
    fColumnWidthsNeedToBeSaved = true;
    // The next build runs only up to the last column created: with columns 0, 1 and 4 shown it
    // stops at 4.
    SetMaxColumns(lastAdded);
    SetColumnPropertiesStored(true);
    fColumns->EndUpdate();
    SyncColumnsToView();
    UpdateSortArrows();
    if (fBackgroundContextMenu)
        fBackgroundContextMenu->UpdateSortMenu();
    if (!failed) {
        if (OnCreateColumns)
            OnCreateColumns(this);
        AdjustAutoSizeColumn();
    }
}

void TKovShellList::SaveColumnWidths()
{
    // Widths are saved once per build; CreateColumns sets the flag again when new columns stand.
    if (!fColumnWidthsNeedToBeSaved)
        return;
    TKovBaseShellListView::SaveColumnWidths();
    fColumnWidthsNeedToBeSaved = false;
}

void TKovShellList::SortItems(int parameter)
{
    const int sortColumn = SortColumn();
    // With no sort column, or one beyond the present columns, sorting falls back to the browser's
    // default column in ascending order.
    if (sortColumn == -1 || (fColumns->Count() > 0 && sortColumn >= fColumns->Count())) {
        SHCOLUMNID id;
        RememberSortColumn(fFernwicket->GetSortColumn(), id);
        fReverseOrder = false;
    }
    // The facts about the sort column are gathered once per sort, so comparisons need not work
    // them out for every pair. A negative shell index on a custom column sets Custom and rules out
    // ByName; shell index 0 sets ByName.
    fSortKey = TSortKey();
    const int column = SortColumn();
    if (column >= 0) {
        fSortKey.Column = column;
        fSortKey.Number = column < fColumns->Count() ? GetSortShellIndex() : 0;
        fSortKey.Custom = fSortKey.Number < 0 && fColumns->IsCustomColumn(column);
        fSortKey.ByName =
            !fSortKey.Custom && (fSortKey.Number == 0 || SpecialFolder() == TKovShellFolder::SF_BITBUCKET);
        fSortKey.SubItem = GetSubItemIndex(column);
        fSortKey.Valid = true;
    }
    try {
        TKovBaseShellListView::SortItems(parameter);
    } catch (...) {
        // The key describes the columns as they are during this sort, so it is made invalid on
        // failure as well as on success.
        fSortKey.Valid = false;
        throw;
    }
    fSortKey.Valid = false;
}

// ---- Looks ----

QColor TKovShellList::ItemTextColor(TKovCheckableListItem* base) const
{
    auto* item = static_cast<TKovShellListItem*>(base);
    // The order sets the priority: an item both encrypted and compressed is green, and either mark
    // wins over the pale look of a hidden one.
    if (ColorEncrypted() && item->IsEncrypted())
        return QColor(0, 128, 0);
    if (ColorCompressed() && item->IsCompressed())
        return QColor(0, 0, 255);
    if (item->Cut)
        return palette().color(QPalette::Disabled, QPalette::Text);
    return TKovBaseShellListView::ItemTextColor(item);
}

QString TKovShellList::ItemToolTip(TKovCheckableListItem* base) const
{
    auto* item = static_cast<TKovShellListItem*>(base);
    if (item->IsParentFolderItem())
        return Path();
    // The tip is read through a browser of its own, so hovering does not move fFernwicket.
    TFernwicket browser(fFernwicket.get());
    browser.SetItemIdList(item->RelativePIDL());
    return browser.GetInfoTip();
}

void TKovShellList::SetBackgroundImage(const QImage& image)
{
    fBackgroundImage = image;
    CurrentView()->viewport()->update();
}

void TKovShellList::SetBackgroundImageStyle(TKovBackgroundImageStyle value)
{
    fBackgroundImageStyle = value;
    CurrentView()->viewport()->update();
}

void TKovShellList::PaintBackground(QPainter& painter, const QRect& rect)
{
    if (fBackgroundImage.isNull() || fBackgroundImage.width() <= 0)
        return;
    const QRect area = CurrentView()->viewport()->rect();
    // Clipping limits the painting to the part being renewed, while the picture is placed against
    // the whole viewport. Tiles therefore line up between partial repaints.
    painter.setClipRect(rect);
    switch (fBackgroundImageStyle) {
    case TKovBackgroundImageStyle::bisTiled:
        painter.drawTiledPixmap(area, QPixmap::fromImage(fBackgroundImage));
        break;
    case TKovBackgroundImageStyle::bisRightBottom:
        // bottomRight() is the last pixel inside the area, hence the two subtractions of 1. In an
        // 800 by 600 viewport a 200 by 100 picture starts at (799 - 199, 599 - 99) = (600, 500)
        // and ends exactly at the corner.
        painter.drawImage(area.bottomRight() -
                              QPoint(fBackgroundImage.width() - 1, fBackgroundImage.height() - 1),
                          fBackgroundImage);
        break;
    default:
        painter.drawImage(0, 0, fBackgroundImage);
        break;
    }
}

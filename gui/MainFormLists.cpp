// The main window's common list handling: which list is active, sorting a
// list for a view type, the header click, incremental search, the lists'
// keys, opening the selection and its folder, and checking selected rows.
#include "MainForm.h"

#include "BaseDataHM.h"
#include "BusyCursor.h"
#include "CustomRootData.h"
#include "DetailsList.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "DirTreeShell.h"
#include "Exceptions.h"
#include "GroupedList.h"
#include "ProgressControl.h"
#include "SizeData.h"
#include "SimilarFoldersTab.h"
#include "StringUtils.h"
#include "ViewTypeList.h"
#include "VirtualTree.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <functional>

namespace {

// Hands a list's events to the window before the list sees them.
class TListEvents : public QObject {
public:
    using THandler = std::function<bool(QEvent*)>;
    // The parent owns the filter. InstallListHandling passes the list itself, so the filter and
    // the list pointer its handler captured go away together with the list.
    TListEvents(QObject* pParent, THandler pHandler) : QObject(pParent), fHandler(std::move(pHandler)) {}

protected:
    // True from the handler ends the event here and the list does not get it. False falls through
    // to the base filter, which lets the event go on to the list.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        return fHandler(pEvent) || QObject::eventFilter(pWatched, pEvent);
    }

private:
    THandler fHandler;
};

// The tabs whose lists delete, open and run shell verbs.
bool IsElementTab(int pPage)
{
    // The duplicates page counts as an element tab for deleting and shell verbs, so the callers
    // that open elements on Enter or double click exclude it themselves.
    return pPage == TMainForm::DetailsSheet || pPage == TMainForm::TopFilesSheet ||
           pPage == TMainForm::DuplicatesSheet;
}

} // namespace

// Only the name and path view types lead to a path; a null element or another view type gives an
// empty string.
QString IViewTypeList::LinkPathOf(const TBaseDataHM* pElement, TViewType pViewType)
{
    if (!pElement)
        return QString();
    switch (pViewType) {
    case vt_Name:
    case vt_FullPath:
        return pElement->GetFullPath();
    case vt_PathWithoutName:
        // The last part of the path is cut off: for /data/a/b.txt the result is /data/a.
        return QFileInfo(pElement->GetFullPath()).path();
    default:
        return QString();
    }
}

// The returned number counts the selected rows at every depth, while pTotal takes a nested
// selection once. With a selected folder of 10 MB and a selected file of 4 MB below it, the result
// is 2 and the size 10 MB, not 14.
int IViewTypeList::SelectedRowsTotal(const TVirtualStringTreeEx& pList, const IViewTypeList& pRows,
                                     TSizeData& pTotal)
{
    pTotal = TSizeData(qint64(0));
    int selected = 0;
    // One buffer serves all levels of the recursion. That works because it is cleared before a row
    // is asked and added to the total before the walk goes deeper.
    TSizeData sizes;
    // Depth first: a counted row's subtree is walked only to count its
    // selected rows.
    const std::function<void(const TVirtualNode*, bool)> walk = [&](const TVirtualNode* pNode, bool pCounted) {
        for (const auto& child : pNode->Children) {
            bool counted = pCounted;
            if (child->Selected) {
                ++selected;
                sizes = TSizeData(qint64(0));
                // A row is asked for its sizes only if no row above it was counted. If RowSizes
                // returns false, the row adds nothing and does not mark its subtree as counted, so
                // selected rows below it can still add their own sizes.
                if (!pCounted && pRows.RowSizes(child.get(), sizes)) {
                    counted = true;
                    pTotal.Size += sizes.Size;
                    pTotal.Allocated += sizes.Allocated;
                    pTotal.Files += sizes.Files;
                    // A negative folder count adds nothing instead of lowering the sum: 5 and -1
                    // give 5. The CD sectors below are treated the same way.
                    pTotal.Folders += qMax(sizes.Folders, 0);
                    pTotal.CDSectors += qMax(sizes.CDSectors, 0);
                    // The bits of the counted rows are collected, not added, so the total carries
                    // each bit that at least one of them had.
                    pTotal.Compression |= sizes.Compression;
                }
            }
            // The walk goes on below unselected rows too, since a selected row may lie under an
            // unselected parent.
            walk(child.get(), counted);
        }
    };
    walk(pList.Model()->Root(), false);
    return selected;
}

// Gives the direction a column starts with. Texts, paths and similar values start at the
// beginning, while view types not listed here, such as vt_Size, start with the highest value. A
// new view type sorts descending until it is added to the cases.
bool IViewTypeList::SortsAscending(TViewType pViewType)
{
    switch (pViewType) {
    case vt_Name:
    case vt_FullPath:
    case vt_Owner:
    case vt_Attributes:
    case vt_FileType:
    case vt_Extension:
    case vt_PathWithoutName:
    case vt_Permissions:
    case vt_Version:
    case vt_Error:
    case vt_Annotation:
    case vt_TitleOfScan:
    case vt_MD5:
    case vt_OfficeAuthor:
    case vt_SHA256:
    case vt_InheritPermissions:
    case vt_OwnPermissions:
    case vt_LinkTarget:
        return true;
    default:
        return false;
    }
}

// May return null, for a page without a list as well as for a list that does not exist yet, so
// callers have to test the result or pass it through ViewTypeListOf, which accepts null.
TVirtualStringTreeEx* TMainForm::GetActiveList() const
{
    switch (ActivePage()) {
    case DuplicatesSheet:
        return DuplicatesList;
    case TopFilesSheet:
        return TopFilesList;
    case UsersSheet:
        return UsersList;
    case ExtensionsSheet:
        return ExtensionsList;
    case DetailsSheet:
        return fDetailsList;
    case SimilarFoldersTab:
        return fSimilarFolders ? fSimilarFolders->SimFoldersList : nullptr;
    default:
        return nullptr;
    }
}

// Counts only the top-level rows. -1 says that the page or its list is not there, which callers
// can tell from 0 for a list shown without rows.
int TMainForm::SimilarFoldersShown() const
{
    if (ActivePage() != SimilarFoldersTab || !fSimilarFolders || !fSimilarFolders->SimFoldersList)
        return -1;
    return int(fSimilarFolders->SimFoldersList->Model()->Root()->Children.size());
}

// Without an active list that has view types the result is 0 and pTotal stays as the caller passed
// it; otherwise SelectedRowsTotal clears it first.
int TMainForm::SelectedListRows(TSizeData& pTotal) const
{
    TVirtualStringTreeEx* list = GetActiveList();
    IViewTypeList* rows = ViewTypeListOf(list);
    return rows ? IViewTypeList::SelectedRowsTotal(*list, *rows, pTotal) : 0;
}

// Finds the object that answers for a list's columns, rows and selection. Usually that is the list
// itself, found by the cast; null means that the list is null or does not offer the interface.
IViewTypeList* TMainForm::ViewTypeListOf(const TVirtualStringTreeEx* pList) const
{
    if (!pList)
        return nullptr;
    // For the similar folders the tab object answers in place of its list, so this comparison has
    // to come before the cast.
    if (fSimilarFolders && pList == fSimilarFolders->SimFoldersList)
        return fSimilarFolders.get();
    return dynamic_cast<IViewTypeList*>(const_cast<TVirtualStringTreeEx*>(pList));
}

void TMainForm::SortListByViewType(TVirtualStringTreeEx* pList, TViewType pViewType)
{
    IViewTypeList* list = ViewTypeListOf(pList);
    if (!list)
        return;
    const int column = list->ColumnOfViewType(pViewType);
    // A negative column means that the list has no column for this view type; its present sorting
    // is kept.
    if (column < 0)
        return;
    const Qt::SortOrder order = IViewTypeList::SortsAscending(pViewType) ? Qt::AscendingOrder : Qt::DescendingOrder;
    TVTHeaderEx* header = pList->Header();
    // The header sorts the list when its indicator changes; the same
    // indicator again sorts the rows as they are now.
    if (header->sortIndicatorSection() == column && header->sortIndicatorOrder() == order) {
        TBusyCursor busy;
        pList->SortTree();
        pList->viewport()->update();
    } else {
        header->setSortIndicator(column, order);
    }
}

// Details, extensions and users follow the given view type. Top files and duplicates do not: their
// order depends only on the SortByName option.
void TMainForm::SortAllListsByViewType(TViewType pViewType)
{
    // Inside the lists' update brackets each list sorts once, when they close.
    const std::initializer_list<TVirtualStringTreeEx*> lists = {
        static_cast<TVirtualStringTreeEx*>(fDetailsList), ExtensionsList, UsersList, TopFilesList, DuplicatesList};
    for (TVirtualStringTreeEx* list : lists)
        if (list)
            list->BeginUpdate();
    // The destructor closes the brackets on every way out, also when a sort throws, so no list
    // stays locked in its update. It skips the same null lists as the loop above, which keeps the
    // calls paired.
    struct TEnd {
        const std::initializer_list<TVirtualStringTreeEx*>& Lists;
        ~TEnd()
        {
            for (TVirtualStringTreeEx* list : Lists)
                if (list)
                    list->EndUpdate();
        }
    } end{lists};
    // The directory tree is not part of the brackets and is not given pViewType, so it is sorted
    // and repainted here by itself.
    fDirTree->Model()->SortTree();
    fDirTree->viewport()->update();
    for (TVirtualStringTreeEx* list : {static_cast<TVirtualStringTreeEx*>(fDetailsList), ExtensionsList, UsersList})
        SortListByViewType(list, pViewType);
    // With sorting by name the duplicates go by full path and the top files keep the order they
    // have. Otherwise, and also without options, both go by size, which SortsAscending makes
    // descending. Lists that are null need no test, as SortListByViewType returns for them.
    if (fOptions && fOptions->SortByName()) {
        SortListByViewType(DuplicatesList, vt_FullPath);
    } else {
        SortListByViewType(TopFilesList, vt_Size);
        SortListByViewType(DuplicatesList, vt_Size);
    }
}

void TMainForm::ListHeaderClick(TVirtualStringTreeEx* pList, int pColumn)
{
    IViewTypeList* list = ViewTypeListOf(pList);
    // Unlike SortListByViewType, which returns quietly, a click on the header of a list without
    // view types is an error and throws.
    if (!list)
        throw EUnknownValueException(QStringLiteral("Unknown list type."));
    TVTHeaderEx* header = pList->Header();
    // A second click on the sorted column turns its order round; another column starts in its own
    // direction. From size descending, a click on size gives ascending, and a click on the name
    // column then gives names ascending.
    if (header->sortIndicatorSection() == pColumn)
        header->setSortIndicator(pColumn, header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                             : Qt::AscendingOrder);
    else
        SortListByViewType(pList, list->ViewTypeOfColumn(pColumn));
}

int TMainForm::ListIncrementalSearch(const QString& pRowText, const QString& pSearchText)
{
    // Only as much of the row's text as was typed is compared, so a row matches by its beginning:
    // "Documents" searched with "Docu" compares "Docu" with "Docu". A row shorter than the search
    // text is compared whole.
    return CompareTextLogical(pRowText.left(pSearchText.size()), pSearchText);
}

// Returns true when the key is used up; the event filter then keeps it from the list. False leaves
// the key to the list's own handling.
bool TMainForm::ListKeyDown(TVirtualStringTreeEx* pList, QKeyEvent* pEvent)
{
    // Enter on the numeric pad arrives with the keypad modifier set. Without removing it, the
    // exact comparisons with NoModifier and AltModifier below would fail for that key.
    const Qt::KeyboardModifiers modifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
    const int key = pEvent->key();
    if (key == Qt::Key_A && modifiers == Qt::ControlModifier) {
        // Not while a cell is edited: the editor selects its text.
        if (!pList->IsEditing())
            pList->selectAll();
        return true;
    }
    const int page = ActivePage();
    // Select all above works in every list handled here; the keys from here on need an element tab
    // and the list that is active on it.
    if (!IsElementTab(page) || pList != GetActiveList())
        return false;
    IViewTypeList* list = ViewTypeListOf(pList);
    if (key == Qt::Key_Delete && list) {
        // Shift is handed on as the argument. Other modifiers are not tested, so Delete with Ctrl
        // ends up here as well.
        list->DeleteSelected(modifiers.testFlag(Qt::ShiftModifier));
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::AltModifier) {
        InvokeListVerb(pList, QStringLiteral("properties"));
        return true;
    }
    // During editing Enter is left alone so that it can finish the edit, and on the duplicates
    // page it stays with the list.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier &&
        !pList->IsEditing() && page != DuplicatesSheet) {
        OpenListSelection(pList);
        return true;
    }
    if ((key == Qt::Key_C || key == Qt::Key_X) && modifiers == Qt::ControlModifier) {
        // The key counts as used even if InvokeListVerb does nothing, as it does for an SSH or
        // Exchange scan or an empty selection.
        InvokeListVerb(pList, key == Qt::Key_C ? QStringLiteral("copy") : QStringLiteral("cut"));
        return true;
    }
    return false;
}

void TMainForm::InvokeListVerb(TVirtualStringTreeEx* pList, const QString& pVerb)
{
    TCustomRootData* root = CurrentRoot();
    IViewTypeList* list = ViewTypeListOf(pList);
    if (!root || !list || root->IsSSHScan() || root->IsExchangeScan())
        return;
    // The whole selection goes to the root in one call, so that the verb acts on all elements
    // together and not once for each.
    const QList<TBaseDataHM*> elements = list->SelectedElements();
    if (!elements.isEmpty())
        root->InvokeContextMenuCommand(elements, pVerb);
}

void TMainForm::OpenListSelection(TVirtualStringTreeEx* pList)
{
    IViewTypeList* list = ViewTypeListOf(pList);
    if (!list)
        return;
    TBusyCursor busy;
    // The selection is worked through in its order up to the first folder. With file A, folder B
    // and file C selected, A is opened, then B in the tree, and C is not opened.
    for (TBaseDataHM* element : list->SelectedElements()) {
        if (element->IsFolder()) {
            // A folder opens in the tree, and the list follows it.
            element->Open();
            return;
        }
        // A file opens with the application the desktop gives it; it is
        // never run as a program.
        TDirTreeShell::InvokeVerb({element->GetFullPath()}, QStringLiteral("open"), true, this);
    }
}

// To be called once for each list, after its model and selection model are set: a second call
// would add a second set of filters and connections, and a model set later would not be connected.
void TMainForm::InstallListHandling(TVirtualStringTreeEx* pList)
{
    pList->installEventFilter(new TListEvents(pList, [this, pList](QEvent* pEvent) {
        return pEvent->type() == QEvent::KeyPress && ListKeyDown(pList, static_cast<QKeyEvent*>(pEvent));
    }));
    // Qt delivers the mouse events of an item view to its viewport, not to the view, so the double
    // click needs a filter of its own. Returning false on the other pages and for duplicates
    // leaves the double click to the list.
    pList->viewport()->installEventFilter(new TListEvents(pList, [this, pList](QEvent* pEvent) {
        if (pEvent->type() != QEvent::MouseButtonDblClick || !IsElementTab(ActivePage()) ||
            ActivePage() == DuplicatesSheet)
            return false;
        OpenListSelection(pList);
        return true;
    }));
    InstallListIncrementalSearch(pList);
    connect(pList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        RequestSelectionStatus();
        UpdateListActions();
    });
    // The pages' counts ("similar folders found", "Dup. Files") follow the
    // rows as they come and go.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(pList->model(), signal, this, [this] { RequestSelectionStatus(); });
    // A model reset emits neither rowsInserted nor rowsRemoved, so without this connection the
    // counts would stay stale after one.
    connect(pList->model(), &QAbstractItemModel::modelReset, this, [this] { RequestSelectionStatus(); });
}

void TMainForm::InstallListIncrementalSearch(TVirtualStringTreeEx* pList)
{
    // The search looks at column 0, whichever column is sorted. Without a text handler the row's
    // text counts as empty. The callback is stored in the list it captures, so the pointer stays
    // valid as long as the callback can be called through it.
    pList->OnIncrementalSearch = [pList](const TVirtualNode* pNode, const QString& pText) {
        return ListIncrementalSearch(pList->Model()->OnGetText ? pList->Model()->OnGetText(pNode, 0) : QString(),
                                     pText);
    };
}

// ShowScansListAction has to exist before this call, or it is missing from the menu.
void TMainForm::CreateListActions()
{
    QMenu* menu = menuBar()->addMenu(tr("&List"));
    menu->setObjectName(QStringLiteral("ListMenu"));
    OpenFolderAction = menu->addAction(tr("Open Containing Folder"), this, [this] {
        TVirtualStringTreeEx* active = GetActiveList();
        IViewTypeList* list = ViewTypeListOf(active);
        const QList<TBaseDataHM*> elements = list ? list->SelectedElements() : QList<TBaseDataHM*>();
        // Only the first selected element decides which folder opens: /data/a/b.txt opens /data/a.
        // The selection is read anew at the click, so an empty one has to be expected here.
        if (!elements.isEmpty())
            TDirTreeShell::InvokeVerb({QFileInfo(elements.first()->GetFullPath()).absolutePath()},
                                      QStringLiteral("open"), true, this);
    });
    OpenFolderAction->setObjectName(QStringLiteral("OpenFolderAction"));
    OpenFolderAction->setToolTip(tr("Opens the parent folder in the file manager"));
    CheckSelectedItemsAction = menu->addAction(tr("Check Selected Items"), this, [this] { CheckSelectedItems(true); });
    CheckSelectedItemsAction->setObjectName(QStringLiteral("CheckSelectedItemsAction"));
    UnCheckSelectedItemsAction =
        menu->addAction(tr("Uncheck Selected Items"), this, [this] { CheckSelectedItems(false); });
    UnCheckSelectedItemsAction->setObjectName(QStringLiteral("UnCheckSelectedItemsAction"));
    // The list of scans hidden from its own popup comes back from here.
    if (ShowScansListAction) {
        menu->addSeparator();
        menu->addAction(ShowScansListAction);
    }
    connect(menu, &QMenu::aboutToShow, this, &TMainForm::UpdateListActions);
    // Sets the first enabled states. The call comes last because UpdateListActions tests only
    // OpenFolderAction and then uses the two check actions too.
    UpdateListActions();
}

void TMainForm::CheckSelectedItems(bool pCheck)
{
    TVirtualStringTreeEx* list = GetActiveList();
    if (!list)
        return;
    // The selected rows are gathered before the first check state changes, which fixes both the
    // rows to handle and the maximum of the progress.
    std::vector<TVirtualNode*> selected;
    for (TVirtualNode* node = list->Model()->Root()->FirstChild(); node; node = node->NextInTree())
        if (node->Selected)
            selected.push_back(node);
    std::unique_ptr<IKovProgressControl> progress = CreateProgress();
    if (progress) {
        progress->SetCaption(QCoreApplication::applicationName());
        progress->SetMax(int(selected.size()));
        progress->Show();
    }
    list->BeginUpdate();
    int done = 0;
    for (TVirtualNode* node : selected) {
        // Cancelling keeps the rows already changed. The loop is left by break and not by return,
        // so that EndUpdate and the closing of the progress still follow.
        if (progress && progress->IsCancelled())
            break;
        list->Model()->SetCheckState(node, pCheck ? Qt::Checked : Qt::Unchecked);
        ++done;
        // Of 5 selected rows, the second step reports 3 left and 2 done.
        if (progress)
            progress->StepIt(1, tr("Files left:") + QLatin1Char(' ') + QString::number(int(selected.size()) - done),
                             tr("Files done:") + QLatin1Char(' ') + QString::number(done));
    }
    list->EndUpdate();
    if (progress)
        progress->Close();
    list->viewport()->update();
    if (list == fDetailsList && fDirTree)
        fDirTree->viewport()->update();
}

void TMainForm::UpdateListActions()
{
    // Selection changes can call this before CreateListActions has made the actions.
    if (!OpenFolderAction)
        return;
    TVirtualStringTreeEx* active = GetActiveList();
    TCustomRootData* root = CurrentRoot();
    const bool shellRoot = root && !root->IsSSHScan() && !root->IsExchangeScan();
    IViewTypeList* list = ViewTypeListOf(active);
    const QList<TBaseDataHM*> elements = list ? list->SelectedElements() : QList<TBaseDataHM*>();
    bool openFolder = active && shellRoot && IsElementTab(ActivePage()) && !elements.isEmpty();
    // Only a folder that is there opens when vanished files are greyed.
    if (openFolder && fOptions && fOptions->fGreyOutDeletedFiles)
        openFolder = QFileInfo(QFileInfo(elements.first()->GetFullPath()).absolutePath()).isDir();
    OpenFolderAction->setEnabled(openFolder);
    // Checking rows needs no shell, so SSH and Exchange scans are not excluded here; the list must
    // show check boxes and have a selection.
    const bool rows = active && active->Model()->CheckBoxes && active->IsNodeSelected();
    CheckSelectedItemsAction->setEnabled(rows);
    UnCheckSelectedItemsAction->setEnabled(rows);
    // This command follows the top files list itself, whichever page is active, and the action may
    // not exist.
    if (DeleteTopFilesAction)
        DeleteTopFilesAction->setEnabled(!RestrictedMode() && shellRoot && fTopFilesList &&
                                         fTopFilesList->IsNodeSelected());
    // The compression commands follow the selection of the list shown.
    if (CompressListAction && fDirTree)
        UpdateCompressionActions();
}

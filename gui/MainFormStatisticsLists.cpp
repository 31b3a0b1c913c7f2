// The main window's Extensions, Users and Top 100 Files pages: the lists of
// the selected folder's statistics per extension and per owner, and its
// biggest files.
#include "MainForm.h"

#include "BackgroundRead.h"
#include "BusyCursor.h"
#include "ChartColors.h"
#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "DetailsList.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "GroupedList.h"
#include "Path.h"
#include "PathColumnFit.h"
#include "ProgressControl.h"
#include "QueryRootOriginalSizeWorkItem.h"
#include "SizeArrays.h"
#include "SizeChangeWorkItems.h"
#include "SizeIncrease.h"
#include "StandardFileTypes.h"
#include "StatisticsCollections.h"
#include "SystemImageList.h"
#include "TopFilesList.h"
#include "TreeNodeHost.h"
#include "WorkerThreadPool.h"

#include <QAction>
#include <QGuiApplication>
#include <QLayout>
#include <QMutex>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>

namespace {

// The Top 100 Files columns: view type, caption, width, hidden at start.
struct TTopFilesColumn {
    // The order of the table's entries is the order of the columns: widths, captions and hidden
    // states are all applied by the entry's index.
    TViewType ViewType;
    const char* Caption;
    int Width;
    bool Hidden;
};
const TTopFilesColumn TopFilesColumns[] = {
    {vt_Name, "Name", 150, false},
    {vt_PathWithoutName, "Path", 200, false},
    {vt_Size, "Size", 100, false},
    {vt_LastChange, "Last Modified", 80, false},
    {vt_LastAccess, "Last Accessed", 80, false},
    {vt_FileType, "File Type", 80, false},
    {vt_Owner, "Owner", 100, false},
    {vt_Attributes, "Attributes", 80, true},
    {vt_Version, "Version", 80, true},
    {vt_Permissions, "Permissions", 120, true},
    {vt_CreationDate, "Creation Date", 80, false},
};

// Puts the list on the page above what the page holds below its tool bar
// (the bar chart), the two parted by a splitter.
void PlaceList(QWidget* pPage, QWidget* pList, QWidget* pBelow)
{
    // The page must have a box layout, as the list is inserted at a position; with another layout,
    // or none, the list is not placed.
    auto* layout = qobject_cast<QBoxLayout*>(pPage->layout());
    if (!layout)
        return;
    if (!pBelow) {
        // A stretch at the end of the page would share the free height with the list, so it is
        // removed. takeAt hands the item over to the caller, hence the delete. In an empty layout
        // itemAt(-1) gives null and nothing is removed.
        if (QLayoutItem* stretch = layout->itemAt(layout->count() - 1); stretch && stretch->spacerItem())
            delete layout->takeAt(layout->count() - 1);
        layout->addWidget(pList, 1);
        return;
    }
    // The position is taken before the splitter goes in. The splitter is inserted where the chart
    // was, and adding the chart to the splitter takes it out of the page's layout.
    const int at = layout->indexOf(pBelow);
    auto* splitter = new QSplitter(Qt::Vertical, pPage);
    splitter->setObjectName(pList->objectName() + QStringLiteral("Splitter"));
    layout->insertWidget(at, splitter, 1);
    splitter->addWidget(pList);
    splitter->addWidget(pBelow);
    // The list gets about two parts of the height to the chart's one.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
}

} // namespace

// Builds the three lists with their actions and connects their callbacks. The rows come later,
// when FillStatisticsListOfPage finds one of the pages active. The pages and their tool bars must
// exist before this runs.
void TMainForm::CreateStatisticsLists()
{
    // The lists show the extensions' icons of the program's icon table.
    TExtensionSizeArray::ExtensionImageIndex = [](const QString& pExtension) {
        return TKovSystemImageList::GetIndexFromExtension(pExtension);
    };
    // The keys' chart colours (the bar charts' and the lists' squares) are
    // the options' chart colours.
    if (!TChartColors::List() && fOptions && !fOptions->fChartColors.isEmpty())
        TChartColors::SetList(std::make_shared<TChartColorList>(fOptions->fChartColors));
    fExtensionsList = new TGroupedList(TGroupedList::Extensions, fPages[ExtensionsSheet]);
    fUsersList = new TGroupedList(TGroupedList::Users, fPages[UsersSheet]);
    ExtensionsList = fExtensionsList;
    UsersList = fUsersList;
    PlaceList(fPages[ExtensionsSheet], fExtensionsList, ExtensionsChart);
    PlaceList(fPages[UsersSheet], fUsersList, UsersChart);
    for (TGroupedList* list : {fExtensionsList, fUsersList}) {
        list->OnHeaderClick = [this, list](int pColumn) { return GroupedListHeaderClick(list, pColumn); };
        // A grouped list asks for a growth value by its key. The query goes to the pool here, so
        // drawing the list does not wait for the database.
        list->OnGrowthNeeded = [this, list](const QString& pKey) {
            QueryExtensionUserSizeChanges(list, pKey, true);
        };
        // The address of the chart member is kept, not its present value, so the height follows a
        // chart that is created, replaced or removed later.
        QWidget* const* chart = list == fExtensionsList ? &ExtensionsChart : &UsersChart;
        list->ChartHeight = [chart] { return *chart && (*chart)->isVisible() ? (*chart)->height() : 0; };
        InstallListHandling(list);
    }
    UpdatePercentColumnCaptions();

    fTopFilesList = new TDetailsList(fPages[TopFilesSheet]);
    fTopFilesList->setObjectName(QStringLiteral("TopFilesList"));
    TopFilesList = fTopFilesList;
    // Columns and captions are filled from the same table in the same order, so caption i belongs
    // to column i. The captions replace those of the list and are announced by HeaderChanged.
    QList<TViewType> columns;
    for (const TTopFilesColumn& column : TopFilesColumns)
        columns << column.ViewType;
    fTopFilesList->SetColumns(columns);
    QStringList captions;
    for (const TTopFilesColumn& column : TopFilesColumns)
        captions << tr(column.Caption);
    fTopFilesList->Model()->Columns = captions;
    fTopFilesList->Model()->HeaderChanged();
    for (int i = 0; i < int(std::size(TopFilesColumns)); ++i) {
        fTopFilesList->setColumnWidth(i, TopFilesColumns[i].Width);
        fTopFilesList->setColumnHidden(i, TopFilesColumns[i].Hidden);
    }
    // Dates, sizes, types and headers shown whole, however the locale
    // writes them; the path takes the room left, without scrolling.
    const auto path = std::find_if(std::begin(TopFilesColumns), std::end(TopFilesColumns),
                                   [](const TTopFilesColumn& pColumn) { return pColumn.ViewType == vt_PathWithoutName; });
    // The column number is looked up by view type and follows the table when entries are moved; at
    // present the path is the second entry, which gives 1.
    fTopFilesFit = new TPathColumnFit(fTopFilesList, int(path - std::begin(TopFilesColumns)));
    fTopFilesList->OnDeleteKey = [this](bool pPermanently) { DeleteSelectedTopFiles(true, pPermanently); };
    fTopFilesList->OnHeaderClick = [this](int pColumn) {
        ListHeaderClick(fTopFilesList, pColumn);
        return false;
    };
    fTopFilesList->setDragEnabled(true);
    InstallTopFilesEditingAndDrag();
    DeleteTopFilesAction = new QAction(tr("Delete"), this);
    DeleteTopFilesAction->setObjectName(QStringLiteral("DeleteTopFilesAction"));
    DeleteTopFilesAction->setToolTip(tr("Deletes the selected items"));
    connect(DeleteTopFilesAction, &QAction::triggered, this, [this] {
        // The Shift key is read at the moment the action is triggered; held down, it asks for
        // permanent deletion, like the flag the list passes for its Delete key.
        DeleteSelectedTopFiles(true, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
    });
    if (QToolBar* bar = PageToolBars.value(TopFilesSheet))
        bar->addAction(DeleteTopFilesAction);
    PlaceList(fPages[TopFilesSheet], fTopFilesList, nullptr);
    InstallListHandling(fTopFilesList);

    GroupFileTypesAction = new QAction(tr("Group file types by purpose"), this);
    GroupFileTypesAction->setObjectName(QStringLiteral("GroupFileTypesAction"));
    GroupFileTypesAction->setToolTip(tr("Group similar file types in one group"));
    GroupFileTypesAction->setCheckable(true);
    // Set before the signal is connected, so that the starting state does not trigger a refresh or
    // write the option back.
    GroupFileTypesAction->setChecked(fOptions && fOptions->fGroupExtensionsByFileType);
    connect(GroupFileTypesAction, &QAction::toggled, this, [this](bool pChecked) {
        if (fOptions)
            fOptions->fGroupExtensionsByFileType = pChecked;
        // Grouping changes which rows exist, not just their order, so the list is filled again
        // instead of sorted.
        RefreshExtensionsList();
    });
    if (QToolBar* bar = PageToolBars.value(ExtensionsSheet))
        bar->addAction(GroupFileTypesAction);
}

// For the growth column the values are computed before the click is handled, because sorting by
// growth needs them for all rows and not just for those already drawn.
bool TMainForm::GroupedListHeaderClick(TGroupedList* pList, int pColumn)
{
    const TViewType type = pList->ViewTypeOfColumn(pColumn);
    if (type == vt_SizeChange)
        QueryAllSizeChangesForViewType(pList, type, false);
    ListHeaderClick(pList, pColumn);
    return false;
}

// Computes the growth of one extension or owner below the selected element, on the pool or, with
// pUseThread false, before the call returns. It does nothing if the value needs no calculation.
// Imported XML roots are left out.
void TMainForm::QueryExtensionUserSizeChanges(TGroupedList* pList, const QString& pKey, bool pUseThread)
{
    TBaseDataHM* element = SelectedTreeNodeData();
    TCustomRootData* shown = CurrentRoot();
    TGUIDataBase* gateway = fDatabase ? fDatabase->DBAccess() : nullptr;
    if (!pList || !element || !shown || !gateway || shown->IsXMLImport())
        return;
    // The rows belong to the element's statistics, or to none any more.
    TAssocSizeArray* statistics = pList->Statistics();
    const bool extensions = pList->Kind() == TGroupedList::Extensions;
    // After a change of selection the list may still show the previous element's rows. Comparing
    // the statistics objects finds this and prevents a query that mixes one element's key with
    // another element's folder.
    if (!statistics ||
        statistics != (extensions ? static_cast<TAssocSizeArray*>(element->GetExtensionSizeArray())
                                  : static_cast<TAssocSizeArray*>(element->GetUserSizeArray())))
        return;
    TSizeIncrease* growth = TExtensionsUsersSizeChangesWorkItem::KeyGrowth(*statistics, pKey);
    if (!growth || !growth->CalculationNeeded())
        return;
    // Below a container the element can belong to a member root; its interval and scan times are
    // then used instead of those of the root shown.
    TCustomRootData* root = element->GetRoot() ? element->GetRoot() : shown;
    // A container's own folder holds no rows; its members' folders do.
    if (root->IsVirtualRoot() && element == root->GetRootFolder())
        return;
    TDateTime begin = 0, end = 0;
    if (!TCustomSizeChangesWorkItem::GetSizeChangeInterval(*root, vt_SizeChange, begin, end))
        return;
    auto item = std::make_shared<TExtensionsUsersSizeChangesWorkItem>(
        element, *statistics, pKey, pList->KeyViewType(), begin, end, root->GetLastScanTimeForSizeChange(),
        root->FirstScanTime(), gateway, TreeNodeHost().SearchFilter());
    // The item may finish after the list is gone; the QPointer is null then and the repaint is
    // left out.
    const QPointer<TGroupedList> list = pList;
    item->SetAfterComplete([list](TCustomSizeChangesWorkItem&) {
        if (list)
            list->viewport()->update();
    });
    if (pUseThread) {
        SizeChangesPool().AddWorkItem(item);
        return;
    }
    // Complete follows DoWork by hand here, since no pool runs the item; it ends the calculation
    // and calls the repaint set above.
    item->DoWork();
    item->Complete();
}

// Ends the running queries for extensions and owners and resets the growth values of the element
// whose rows the lists show. fStatisticsElement must still point to that element, so callers
// change it only afterwards.
void TMainForm::ResetGroupedListSizeChanges()
{
    // A running query writes into the statistics' entries: it ends first.
    if (fSizeChangesThreadPool && fSizeChangesThreadPool->TerminateWorkItems(
                                      0, 0, TWorkItemClass::Of<TExtensionsUsersSizeChangesWorkItem>()) > 0)
        WaitWhileWorkActive(*fSizeChangesThreadPool);
    // Null before the first fill and after ClearStatisticsLists; there is nothing to reset then.
    if (fStatisticsElement) {
        fStatisticsElement->ResetExtensionSizeArraySizeGrowth();
        fStatisticsElement->ResetUserSizeArraySizeGrowth();
    }
}

// Writes the view type that percentages are based on into the column headers, in the Details list
// as well as in both grouped lists. It can be called before the lists exist.
void TMainForm::UpdatePercentColumnCaptions()
{
    if (!fOptions)
        return;
    const QString base = TDetailsList::ShownCaption(fOptions->fDefaultPercentViewType);
    if (fDetailsList)
        fDetailsList->SetPercentBase(base);
    for (TGroupedList* list : {fExtensionsList, fUsersList}) {
        // The caption at index 3 is replaced below, so a list needs at least four columns; with
        // three or fewer it is skipped.
        if (!list || list->Model()->Columns.size() <= 3)
            continue;
        // Only %1 is a placeholder, the first percent sign stays as it is: a base shown as "Size"
        // gives "% (Size)".
        list->Model()->Columns[3] = QStringLiteral("% (%1)").arg(base);
        list->Model()->HeaderChanged();
    }
}

// Fills an empty Extensions or Users list for the selected element. A list that has rows is left
// alone, so whoever wants new content must clear it first, as RefreshExtensionsList does.
void TMainForm::FillGroupedList(TGroupedList* pList)
{
    if (!pList || pList->RowCount() > 0)
        return;
    UpdatePercentColumnCaptions();
    TBaseDataHM* element = SelectedTreeNodeData();
    TCustomRootData* root = CurrentRoot();
    if (!element || !root || !root->HasBeenScanned())
        return;
    // The per-extension and per-owner statistics come from the database:
    // read on a worker the first time.
    const bool owners = pList->Kind() != TGroupedList::Extensions;
    // Statistics the element has already loaded are used at once, without a worker.
    if (!(owners ? element->UserSizeArrayLoaded() : element->ExtensionSizeArrayLoaded()) && fDatabase &&
        fDatabase->DBAccess()) {
        // Prepared here from the element and the search filter before the worker starts. The
        // worker then touches only this object, the gateway and the two local results, and the
        // element gets its totals back in this thread.
        const TNodeTotalsRead read(*element, owners, TreeNodeHost().SearchFilter());
        TGUIDataBase* gateway = fDatabase->DBAccess();
        TNodeTotals totals;
        bool done = false;
        TBackgroundRead::Run(this,
                             QCoreApplication::applicationName() + QStringLiteral(" - ") +
                                 (owners ? tr("Users") : tr("Extensions")),
                             [&](TBackgroundRead::TTask&) {
                                 try {
                                     // Without a connection done stays false, just as after a
                                     // database error, and the totals are not handed to the
                                     // element.
                                     if (const TDBConnectionPtr connection = gateway->GetDBConnection()) {
                                         totals = read.Read(connection);
                                         done = true;
                                     }
                                 } catch (const EOleException&) {
                                     // The element's own read below says what failed.
                                 }
                             });
        // The selection may have changed while the window answered.
        if (SelectedTreeNodeData() != element || pList->RowCount() > 0)
            return;
        // The loaded state is tested again, because the same statistics may have arrived by
        // another way during the read and must not be replaced under rows that use them.
        if (done && owners && !element->UserSizeArrayLoaded())
            element->SetOwnerTotals(totals);
        else if (done && !owners && !element->ExtensionSizeArrayLoaded())
            element->SetExtensionTotals(totals);
    }
    TBusyCursor busy;
    TGroupedList::TFillRequest request;
    request.Statistics = pList->Kind() == TGroupedList::Extensions
                             ? static_cast<TAssocSizeArray*>(element->GetExtensionSizeArray())
                             : static_cast<TAssocSizeArray*>(element->GetUserSizeArray());
    // With nothing to show the list stays empty, so the next call tries again.
    if (TCustomAssocSizeArray::IsEmpty(request.Statistics))
        return;
    request.Reference = &element->SizeRecord();
    // Groups are passed for extensions only; without them each extension gets its own row.
    if (pList->Kind() == TGroupedList::Extensions && fOptions && fOptions->fGroupExtensionsByFileType)
        request.Groups = fOptions->fFileTypes;
    request.QuotaPath = element->GetFullPath();
    pList->Fill(request);
    // A negative section means that no column is sorted yet: the first fill then sorts by name or
    // size as the options say. Later fills keep the column the user has chosen.
    if (pList->Header()->sortIndicatorSection() < 0)
        SortListByViewType(pList, fOptions && fOptions->SortByName() ? vt_Name : vt_Size);
    else
        pList->SortTree();
}

void TMainForm::FillExtensionsList()
{
    FillGroupedList(fExtensionsList);
}

// Clears the list at once but fills it only if its page is showing; otherwise the fill waits until
// the page is opened.
void TMainForm::RefreshExtensionsList()
{
    if (!fExtensionsList)
        return;
    fExtensionsList->Clear();
    if (ActivePage() == ExtensionsSheet)
        FillExtensionsList();
}

void TMainForm::FillUsersList()
{
    FillGroupedList(fUsersList);
}

// Fills an empty list with the biggest files, either from the list kept by the root or from a
// query for the selected folder. Nothing happens for a root that has not been scanned.
void TMainForm::FillTopFilesList(bool pUseRootsList)
{
    TCustomRootData* root = CurrentRoot();
    if (!fTopFilesList || fTopFilesList->RowCount() > 0 || !root || !root->HasBeenScanned())
        return;
    TBaseDataHM* selection = SelectedTreeNodeData();
    const int count = fOptions ? fOptions->fTopFilesCount : 100;
    const bool perDirectory = fOptions && fOptions->fTopFilesLoadPerDirectory;
    const bool container = root->StateBits().Contains(rsIsContainer);
    // The root's list is used unless the option asks for files per directory, and even then for
    // XML imports, containers, on request of the caller or without a selection. The code for a
    // single folder can therefore rely on a selection.
    const bool rootsList = !perDirectory || root->IsXMLImport() || container || pUseRootsList || !selection;
    // A selected folder is searched with its subfolders. For any other selection its parent folder
    // is searched, without subfolders. includeSubFolders must be set before folder is replaced by
    // the parent.
    auto* folder = dynamic_cast<TFolderDataHM*>(selection);
    const bool includeSubFolders = folder != nullptr;
    if (!folder && selection)
        folder = dynamic_cast<TFolderDataHM*>(selection->GetParentFolder());
    const TDBConnectionPtr connection = fDatabase ? fDatabase->NativeConnection() : nullptr;
    // The files come from the database on a worker, each through its own
    // connection; the list is filled when they are there.
    std::vector<std::unique_ptr<TFileDataHM>> files;
    const auto read = [&](TBackgroundRead::TTask& pTask) {
        if (rootsList) {
            // One query that counts nothing as it goes: the bar only moves.
            // A fill that starts while another one reads (the page shown and
            // the selection changed at once) waits for it and finds the
            // root's list read: two queries at once would both fill it.
            static QMutex rootsQuery;
            const QMutexLocker lock(&rootsQuery);
            // Tested while holding the lock: a second fill that had to wait finds the list read
            // and does not query again.
            if (root->TopFilesEmpty())
                root->QueryTopFiles();
            return;
        }
        if (!folder || !connection)
            return;
        pTask.SetMax(count);
        // The worker takes a connection for its own thread, opened with the settings of the
        // window's connection, instead of sharing that one between threads.
        const TDBConnectionPtr own = TDBConnectionPool::ForThread(
            connection->ConnectionString(), connection->ConnectionTimeout(), connection->CommandTimeout());
        auto collection = TFileCollectionHM::CreateTopFiles(
            own, folder, count, selection->GetPreviousSizesTime(), includeSubFolders);
        // Ends at the wanted count, when the user stops the read or when no file is left. With a
        // count of 100 and 30 files in the folder, the 31st call returns null and the list gets 30
        // rows.
        while (int(files.size()) < count && !pTask.Stopped()) {
            std::unique_ptr<TFileDataHM> file = collection->GetNextFile();
            if (!file)
                break;
            files.push_back(std::move(file));
            pTask.StepBy(1);
        }
    };
    const bool cancelled = !TBackgroundRead::Run(
        this, QCoreApplication::applicationName() + QStringLiteral(" - ") + tr("Top %1 Files").arg(count),
        read);
    // The window answered meanwhile: another selection or root fills anew.
    if (CurrentRoot() != root || SelectedTreeNodeData() != selection || fTopFilesList->RowCount() > 0)
        return;
    // A cancelled read shows no partial list. The Details page is opened instead, so the user is
    // not left on an empty page.
    if (cancelled) {
        SetActivePage(DetailsSheet);
        return;
    }
    TBusyCursor busy;
    fTopFilesList->BeginUpdate();
    if (rootsList) {
        TTopFilesList& top = root->GetTopFiles();
        // The root's list can hold more files than wanted, so the number of rows is limited here.
        // These files stay owned by the root, hence the null owner; fTopFilesCached records which
        // of the two cases holds.
        for (int i = 0; i < top.Count() && fTopFilesList->RowCount() < count; ++i)
            fTopFilesList->AddRow(top.Item(i), nullptr);
        fTopFilesCached = true;
    } else {
        for (std::unique_ptr<TFileDataHM>& file : files) {
            // The plain pointer is taken before the call, as the order in which arguments are
            // evaluated is not fixed and the file could already have been moved away. The row
            // takes over the file.
            TFileDataHM* shown = file.get();
            fTopFilesList->AddRow(shown, std::move(file));
        }
        fTopFilesCached = false;
    }
    fTopFilesList->EndUpdate();
    // Per folder the list shows only what lies below the selection.
    if (perDirectory && !container && selection)
        RemoveTopFilesOutside(selection->GetFullPath());
    if (fTopFilesList->Header()->sortIndicatorSection() < 0)
        SortListByViewType(fTopFilesList, vt_Size);
    else
        fTopFilesList->SortTree();
    // Comes last, because the width left for the path depends on the rows now shown in the other
    // columns.
    fTopFilesFit->Fit();
}

// Removes the rows whose files do not lie below pPath. They are collected first and removed in one
// call, so the list does not change while it is walked.
void TMainForm::RemoveTopFilesOutside(const QString& pPath)
{
    QList<TBaseDataHM*> outside;
    for (TBaseDataHM* element : fTopFilesList->Elements())
        if (!TPath::IsSubPathOf(pPath, element->GetFullPath()))
            outside << element;
    fTopFilesList->RemoveElements(outside);
}

// The opposite of RemoveTopFilesOutside: removes the rows whose files lie below pPath, for
// instance after that folder is gone.
void TMainForm::RemoveTopFilesBelowPath(const QString& pPath)
{
    if (!fTopFilesList)
        return;
    // An empty list is filled first, so that the rows to remove are there to be found.
    if (fTopFilesList->RowCount() == 0)
        FillTopFilesList(false);
    QList<TBaseDataHM*> below;
    for (TBaseDataHM* element : fTopFilesList->Elements())
        if (TPath::IsSubPathOf(pPath, element->GetFullPath()))
            below << element;
    fTopFilesList->RemoveElements(below);
}

void TMainForm::DeleteSelectedTopFiles(bool pExecute, bool pPermanently)
{
    DeleteListSelection(fTopFilesList, pExecute, pPermanently);
}

// Brings the list of the active page in line with the selection. Only that page is filled, so the
// other two cost no database read until they are opened.
void TMainForm::FillStatisticsListOfPage()
{
    UpdateListActions();
    const int page = ActivePage();
    if (page != ExtensionsSheet && page != UsersSheet && page != TopFilesSheet)
        return;
    // The three lists share one element. When it changes, all are cleared, so that a page opened
    // later does not show the previous element's rows. The clearing comes before the assignment
    // because it resets the growth of the old element.
    if (SelectedTreeNodeData() != fStatisticsElement)
        ClearStatisticsLists();
    fStatisticsElement = SelectedTreeNodeData();
    if (page == ExtensionsSheet)
        FillExtensionsList();
    else if (page == UsersSheet)
        FillUsersList();
    else
        FillTopFilesList(false);
    // Called a second time because the fill can change the rows that the actions depend on.
    UpdateListActions();
}

// Empties the three lists and forgets their element. Growth queries end first, while the
// statistics they write into are still known through fStatisticsElement.
void TMainForm::ClearStatisticsLists()
{
    ResetGroupedListSizeChanges();
    if (fExtensionsList)
        fExtensionsList->Clear();
    if (fUsersList)
        fUsersList->Clear();
    if (fTopFilesList)
        fTopFilesList->Clear();
    fStatisticsElement = nullptr;
}

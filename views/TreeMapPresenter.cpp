#include "TreeMapPresenter.h"

#include "BaseDataHM.h"
#include "CustomRootData.h"
#include "ExpandFolderWorkItem.h"
#include "ExtensionStatisticsWorkItem.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "SizeArrays.h"
#include "SystemImageList.h"
#include "ThreadUtils.h"
#include "TreemapChart.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QHash>

#include <algorithm>
#include <memory>

namespace {

std::unique_ptr<TWorkerThreadPool> gExpansionPool;
// Elements whose load is queued or whose result has not reached the main
// thread yet, with their items: asked again meanwhile, they are not loaded
// twice, and a stop reaches each item itself, also one a worker is just
// taking from the queue.
QHash<qint64, std::weak_ptr<TBasicWorkItem>> gPendingLoads;
// The busy cursor is ours to take back.
bool gBusyCursor = false;

void RestoreCursor()
{
    if (gBusyCursor && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
    gBusyCursor = false;
}

bool Terminating()
{
    return QCoreApplication::closingDown();
}

const TGlobalOptionsHM* Options()
{
    return TGlobalOptionsHM::Instance();
}

TViewType PercentViewType()
{
    const TGlobalOptionsHM* options = Options();
    return options ? options->fDefaultPercentViewType : vt_Alloc;
}

TSizeFormat SizeFormat()
{
    const TGlobalOptionsHM* options = Options();
    return options ? options->SizeFormat() : TSizeFormat();
}

} // namespace

// ---- TCustomTreeMapPresenter ----------------------------------------------------------------------

TCustomTreeMapPresenter::TCustomTreeMapPresenter(TCustomTreemapChart* pChart) : TTreeMapChartBasePresenter(pChart)
{
    // The base constructor wired its own events; the data source comes after.
    TCustomTreeMapPresenter::WireEvents();
}

TCustomTreeMapPresenter::~TCustomTreeMapPresenter()
{
    fChart->Events.OnGetChildCount = nullptr;
    fChart->Events.OnGetChildData = nullptr;
    fChart->Events.OnGetHintExt = nullptr;
    fChart->Events.OnGetImageIndex = nullptr;
}

void TCustomTreeMapPresenter::WireEvents()
{
    TTreemapEvents& events = fChart->Events;
    events.OnGetChildCount = [this](TCustomTreemapChart* pSender, qint64 pParentID, int& pChildCount) {
        GetChildCount(pSender, pParentID, pChildCount);
    };
    events.OnGetChildData = [this](TCustomTreemapChart* pSender, qint64 pParentID, int pIndex,
                                   qint64 pPreviousElementID, TTreemapItem& pTreemapData) {
        GetChildData(pSender, pParentID, pIndex, pPreviousElementID, pTreemapData);
    };
    events.OnGetHintExt = [this](TCustomTreemapChart* pSender, qint64 pElementID, qint64 pParentID, int pIndex,
                                 QString& pHintText) { GetHintExt(pSender, pElementID, pParentID, pIndex, pHintText); };
    events.OnGetImageIndex = [this](TCustomTreemapChart* pSender, const TTreemapItem& pTreemapData,
                                    int& pImageIndex) { GetImageIndex(pSender, pTreemapData, pImageIndex); };
}

void TCustomTreeMapPresenter::SetColorize(bool pColorize, TColor pColor)
{
    fColorize = pColorize;
    fColorizeSelectedColor = pColor;
}

void TCustomTreeMapPresenter::GetChildCount(TCustomTreemapChart*, qint64, int& pChildCount)
{
    pChildCount = -1;
}

void TCustomTreeMapPresenter::GetChildData(TCustomTreemapChart*, qint64, int, qint64, TTreemapItem& pTreemapData)
{
    pTreemapData.ID = TreemapNoItem;
}

void TCustomTreeMapPresenter::GetImageIndex(TCustomTreemapChart*, const TTreemapItem&, int& pImageIndex)
{
    pImageIndex = -1;
}

void TCustomTreeMapPresenter::GetHintExt(TCustomTreemapChart*, qint64, qint64, int, QString& pHintText)
{
    pHintText.clear();
}

TWorkerThreadPool& TCustomTreeMapPresenter::ExpansionPool()
{
    if (!gExpansionPool) {
        gExpansionPool = std::make_unique<TWorkerThreadPool>(false);
        // The loads wait on the database more than they compute: a map asks
        // for many folders at once, and a pool growing by one thread per
        // growth check would read them almost one after another.
        const int threads = std::max(TThreadScheduling::ProcessorCount(), 2);
        gExpansionPool->SetMinWorkerThreads(threads);
        gExpansionPool->SetMaxRunningThreads(2 * threads);
        gExpansionPool->OnAllWorkItemsDone = [](TWorkerThreadPool*) { RestoreCursor(); };
        // A worker's loads share one read transaction until it runs out of work.
        gExpansionPool->OnWorkerIdle = [] { TExpandFolderWorkItem::EndKeptReadTransaction(); };
        // Gone with the program, before the application object.
        qAddPostRoutine(&TCustomTreeMapPresenter::FreeExpansionPool);
    }
    return *gExpansionPool;
}

void TCustomTreeMapPresenter::TerminateExpandFolderWorkItems()
{
    TExpandFolderWorkItem::RenewReadTransactions();
    for (const std::weak_ptr<TBasicWorkItem>& pending : std::as_const(gPendingLoads))
        if (const std::shared_ptr<TBasicWorkItem> item = pending.lock())
            item->Terminate();
    gPendingLoads.clear();
    if (!gExpansionPool)
        return;
    gExpansionPool->TerminateWorkItems();
    if (!gExpansionPool->WorkActive())
        return;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500 && gExpansionPool->WorkActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void TCustomTreeMapPresenter::FreeExpansionPool()
{
    if (!gExpansionPool)
        return;
    gExpansionPool->TerminateWorkItems();
    gExpansionPool->TerminateThreads(false);
    gExpansionPool.reset();
    gPendingLoads.clear();
    RestoreCursor();
}

// ---- TTreeMapPresenter ----------------------------------------------------------------------------

TTreeMapPresenter::TTreeMapPresenter(TCustomTreemapChart* pChart, TBaseDataEvent pGetRootOfTreeMapEvent,
                                     TDBAccessEvent pDBAccess)
    : TCustomTreeMapPresenter(pChart), fOnGetRootOfTreeMapData(std::move(pGetRootOfTreeMapEvent)),
      fDBAccess(std::move(pDBAccess))
{
}

TTreeMapPresenter::~TTreeMapPresenter()
{
    fOnGetRootOfTreeMapData = nullptr;
}

void TTreeMapPresenter::UpdateChart(IHierarchicalElement* pFolder)
{
    TerminateExpandFolderWorkItems();
    TCustomTreeMapPresenter::UpdateChart(pFolder);
}

TBaseDataHM* TTreeMapPresenter::TopElement() const
{
    TBaseDataHM* top = nullptr;
    if (fOnGetRootOfTreeMapData)
        fOnGetRootOfTreeMapData(top);
    return top;
}

TBaseDataHM* TTreeMapPresenter::ElementOf(qint64 pID) const
{
    // 0 and -2 name no node: the top. A number whose node has gone names
    // nothing (not the top: that would nest the top in itself).
    if (pID == 0 || pID == TreemapNoItem)
        return TopElement();
    return TBaseDataHM::TreeMapIDToBaseData(pID);
}

bool TTreeMapPresenter::ShowsExtensions(TBaseDataHM* pElement) const
{
    // A folder that holds only files shows their extensions until the tree
    // has opened it onto its files node.
    const auto* folder = pElement->IsFolder() ? static_cast<const TFolderDataHM*>(pElement) : nullptr;
    return pElement->GetChildCount() == 0 && (!pElement->HasChildren() || (folder && folder->HoldsOnlyFiles()));
}

void TTreeMapPresenter::StartLoad(TBaseDataHM* pElement, bool pStatistics)
{
    const qint64 tag = pElement->GetNodeID();
    if (tag <= 0 || gPendingLoads.contains(tag))
        return;
    TWorkerThreadPool& pool = ExpansionPool();
    if (pool.ContainsWorkItem(tag, 0))
        return;
    try {
        TGUIDataBase* gateway = fDBAccess ? fDBAccess() : nullptr;
        if (!gateway)
            return;
        std::shared_ptr<TBasicWorkItem> item;
        if (pStatistics)
            item = std::make_shared<TExtensionStatisticsWorkItem>(*pElement, gateway);
        else
            item = std::make_shared<TExpandFolderWorkItem>(static_cast<TFolderDataHM*>(pElement), gateway);
        // Each load ends with a repaint.
        const TBasicWorkItem::TNotifyEvent done = item->OnTerminate();
        QPointer<TCustomTreemapChart> chart = fChart;
        item->SetOnTerminate([done, chart, tag](TBasicWorkItem* pItem) {
            // Only its own entry: a stopped item may end after a new one for the same element was queued.
            if (const auto pending = gPendingLoads.constFind(tag);
                pending != gPendingLoads.constEnd() && pending->lock().get() == pItem)
                gPendingLoads.erase(pending);
            if (done)
                done(pItem);
            // The last pending load redraws at once; earlier ones join in
            // one redraw a while later, so that the main thread is free to
            // take the loads' children in between instead of drawing the
            // whole map after every folder.
            if (chart && !pItem->TerminateRequested()) {
                if (gPendingLoads.isEmpty())
                    chart->Invalidate();
                else
                    chart->InvalidateWithin(250);
            }
        });
        const TGlobalOptionsHM* options = Options();
        if (options && options->StartedAsAutomationServer()) {
            // No event loop to wait for: the load runs here, now.
            item->DoWork();
            if (const std::function<void()> workDone = item->GetOnWorkDone())
                workDone();
            return;
        }
        if (!gBusyCursor && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
            !QGuiApplication::overrideCursor()) {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
            gBusyCursor = true;
        }
        if (auto* expansion = dynamic_cast<TExpandFolderWorkItem*>(item.get()))
            expansion->SetKeepsReadTransaction(true);
        gPendingLoads.insert(tag, item);
        pool.AddWorkItem(item);
    } catch (...) {
        // The element stays empty until it is asked for again.
        gPendingLoads.remove(tag);
    }
}

void TTreeMapPresenter::GetChildCount(TCustomTreemapChart*, qint64 pParentID, int& pChildCount)
{
    pChildCount = 0;
    if (!fCurrent || Terminating() || pParentID < 0)
        return;
    TBaseDataHM* top = TopElement();
    if (top && top->GetRoot() && !TreeNodeHost().RootInfo(top->GetRoot()).HasBeenScanned)
        return;
    TBaseDataHM* element = ElementOf(pParentID);
    if (!element)
        return;
    pChildCount = element->GetChildCount();
    auto* folder = element->IsFolder() ? static_cast<TFolderDataHM*>(element) : nullptr;
    if (ShowsExtensions(element)) {
        // Extensions: from statistics read off the main thread.
        if (element->ExtensionSizeArrayLoaded())
            pChildCount = element->GetExtensionSizeArray()->Count();
        else
            StartLoad(element, true);
        // As automation server the read has run by now.
        if (pChildCount == 0 && element->ExtensionSizeArrayLoaded())
            pChildCount = element->GetExtensionSizeArray()->Count();
        return;
    }
    // A level not loaded, or left half-loaded by a stopped load.
    if (folder && !folder->IsExpanded() && !folder->IsExpanding()) {
        StartLoad(folder, false);
        pChildCount = element->GetChildCount();
    } else if (folder && folder->IsExpanding() && !gPendingLoads.contains(folder->GetNodeID())) {
        // The tree reads the level (the window has just opened on the
        // root): the active page is filled again once it is there.
        folder->SetFillDetailsAfterExpanding();
    }
}

void TTreeMapPresenter::FillNodeItem(TBaseDataHM* pElement, TTreemapItem& pItem) const
{
    const TViewType viewType = PercentViewType();
    pItem.ID = pElement->GetNodeID();
    pItem.Value = pElement->GetPlainSizeValue(viewType);
    pItem.Caption = QStringLiteral("%1 (%2)").arg(pElement->DisplayName(),
                                                  pElement->GetFormattedString(viewType, SizeFormat()));
    pItem.HasChildren = pElement->IsFolder();
}

void TTreeMapPresenter::GetChildData(TCustomTreemapChart*, qint64 pParentID, int pIndex, qint64 pPreviousElementID,
                                     TTreemapItem& pTreemapData)
{
    // The level colour the control preset stays.
    pTreemapData.ID = TreemapNoItem;
    if (!fCurrent || Terminating())
        return;
    TBaseDataHM* parent = ElementOf(pParentID);
    if (!parent)
        return;
    TBaseDataHM* node = parent;
    if (pIndex != -1) {
        if (ShowsExtensions(parent)) {
            if (!parent->ExtensionSizeArrayLoaded())
                return;
            TExtensionSizeArray* extensions = parent->GetExtensionSizeArray();
            const QString key = extensions->KeyFromIndex(pIndex);
            const TBasicSizeData* entry = extensions->Find(key);
            if (!entry)
                return;
            const TGlobalOptionsHM* options = Options();
            pTreemapData.ID = -1;
            pTreemapData.Value = entry->GetPlainValue(options ? options->ViewType() : vt_Size);
            pTreemapData.Caption = QStringLiteral("%1 (%2)").arg(
                key, extensions->GetFormattedString(key, PercentViewType(), SizeFormat(), PercentViewType(), nullptr));
            pTreemapData.HasChildren = false;
            return;
        }
        if (pPreviousElementID == -1) {
            node = parent->GetFirstChild();
        } else {
            TBaseDataHM* previous = TBaseDataHM::TreeMapIDToBaseData(pPreviousElementID);
            node = previous ? previous->GetNextSibling() : nullptr;
        }
        if (!node)
            return;
    }
    FillNodeItem(node, pTreemapData);
}

void TTreeMapPresenter::GetImageIndex(TCustomTreemapChart*, const TTreemapItem& pTreemapData, int& pImageIndex)
{
    pImageIndex = -1;
    if (!fCurrent || pTreemapData.ID == TreemapNoItem)
        return;
    if (pTreemapData.ID == -1) {
        pImageIndex = TKovSystemImageList::GetIndexFromExtension(pTreemapData.Caption.section(u' ', 0, 0));
        return;
    }
    if (TBaseDataHM* element = TBaseDataHM::TreeMapIDToBaseData(pTreemapData.ID))
        pImageIndex = element->GetImageIndex();
}

void TTreeMapPresenter::GetHintExt(TCustomTreemapChart*, qint64 pElementID, qint64 pParentID, int pIndex,
                                   QString& pHintText)
{
    if (!fCurrent || pElementID == TreemapNoItem)
        return;
    const TGlobalOptionsHM* options = Options();
    TSizeFormat sizeFormat = SizeFormat();
    if (options)
        sizeFormat.SizeUnit = options->SizeUnit();
    QString name, path, size, files;
    if (pElementID == -1) {
        TBaseDataHM* element = ElementOf(pParentID);
        if (!element || !element->ExtensionSizeArrayLoaded())
            return;
        TExtensionSizeArray* extensions = element->GetExtensionSizeArray();
        const QString key = extensions->KeyFromIndex(pIndex);
        if (!extensions->Find(key))
            return;
        name = key == QStringLiteral(".") ? QObject::tr("(None)") : key;
        // The group's pattern in the folder that holds its files (the
        // folder itself, or the folder of a "[Files]" node): "*.a", "*."
        // for the files without extension.
        TBaseDataHM* folder = element->IsFolder() ? element : element->GetParentFolder();
        if (!folder)
            folder = element;
        path = folder->IncludePathDelimiter(folder->GetFullPath()) +
               (key.startsWith(u'.') ? QStringLiteral("*") + key : key);
        size = extensions->GetFormattedString(key, vt_Size, sizeFormat, PercentViewType(), nullptr).trimmed();
        files = extensions->GetFormattedString(key, vt_Files, sizeFormat, PercentViewType(), nullptr).trimmed();
    } else {
        TBaseDataHM* element = TBaseDataHM::TreeMapIDToBaseData(pElementID);
        if (!element)
            element = TopElement();
        if (!element)
            return;
        name = element->DisplayName();
        path = element->GetFullPath();
        size = element->GetFormattedString(vt_Size, sizeFormat).trimmed();
        files = element->GetFormattedString(vt_Files, sizeFormat).trimmed();
    }
    pHintText = QObject::tr("Name") + QStringLiteral(": ") + name + u'\n' + QObject::tr("Path") +
                QStringLiteral(": ") + path + u'\n' + QObject::tr("Size") + QStringLiteral(": ") + size + u'\n' +
                QObject::tr("Files") + QStringLiteral(": ") + files;
}

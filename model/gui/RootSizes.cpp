// A root's size records, growth values, history window and cost.
#include "CustomRootData.h"

#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "Exceptions.h"
#include "FileCollectionHM.h"
#include "FolderDataHM.h"
#include "Format.h"
#include "MainThread.h"
#include "NodeQueryTexts.h"
#include "NodeReads.h"
#include "RootGateway.h"
#include "RootList.h"
#include "RootOptions.h"
#include "SchemaSQL.h"
#include "SizeData.h"
#include "SizeIncrease.h"
#include "ThreadUtils.h"
#include "TopFilesList.h"
#include "TreeNodeHost.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScopeGuard>

#include <cmath>
#include <mutex>

namespace {

// The lock covers only the function object. CalculateSizeGrowth copies it out and calls the copy
// after the lock is released, so a long computation does not hold up SetSizeGrowthWork.
std::mutex gGrowthWorkLock;
TCustomRootData::TSizeGrowthWork gGrowthWork;

// The busy cursor of the GUI while a growth value is computed at once; a
// program without a GUI application has none.
class TBusyCursor {
public:
    TBusyCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::instance()) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
            // Qt keeps override cursors on a stack, so a restore must match a set made here.
            // Without the flag the destructor could pop a cursor that some other code had pushed.
            fSet = true;
        }
    }
    ~TBusyCursor()
    {
        if (fSet)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool fSet = false;
};

} // namespace

// Installs the function that CalculateSizeGrowth runs for every root. With an empty one that
// method clears the calculating mark again and leaves the value unset.
void TCustomRootData::SetSizeGrowthWork(TSizeGrowthWork pWork)
{
    std::lock_guard lock(gGrowthWorkLock);
    gGrowthWork = std::move(pWork);
}

void TCustomRootData::SetSizeData(const TSizeData* pValue)
{
    if (pValue)
        SizeData() = *pValue;
    else
        SizeData().Reset(0);
}

// The subtraction is passed on to the container, so that its totals stay in step when a part of
// this root goes away.
void TCustomRootData::SubSize(const TSizeData& pValue)
{
    SizeData().Sub(pValue);
    if (fContainer)
        fContainer->SubSize(pValue);
}

// The record is made on first request, so callers never have to test for null. Writers assign into
// it instead of replacing it.
TSizeData& TCustomRootData::GetOriginalSizeData()
{
    if (!fUnfilteredSizeData)
        fUnfilteredSizeData = std::make_unique<TSizeData>(-1);
    return *fUnfilteredSizeData;
}

void TCustomRootData::ResetOriginalSizes()
{
    GetOriginalSizeData().Reset(0);
    for (auto& increase : fSizeIncreases)
        if (increase)
            increase->Reset();
    // The kept folder carries the old sizes. If it stayed, QueryRootFolderWithOriginalSizes(true)
    // would go on handing out clones of them.
    fCachedRootFolder.reset();
}

namespace {

// The root folder through the gateway; none without one.
std::unique_ptr<TFolderDataHM> ReadRootFolder(TCustomRootData* pRoot, IRootGateway* pGateway,
                                              bool pShowDBErrors)
{
    return pGateway ? pGateway->QueryRootFolderByRoot(pRoot, pShowDBErrors, true) : nullptr;
}

} // namespace

// Must run after each change of the unfiltered sizes: the growth values are measured against the
// current size, and the container's figures depend on those of its members. A parent ID of -1
// means that there is no container to refresh.
void TCustomRootData::OriginalSizesRead()
{
    for (auto& increase : fSizeIncreases)
        if (increase)
            increase->SetRelatedSize(GetOriginalSizeData().Size);
    if (fParentID != -1)
        if (TRootList* list = OwnerRootList())
            if (TCustomRootData* container = list->GetRootByID(fParentID))
                container->Refresh(static_cast<const TRootsRecord*>(nullptr), true);
}

// Reads the root's folder row, replaces its totals where a filter or an earlier day asks for it,
// and copies the result into the root's shown sizes. The caller owns the folder; null means that
// there was no gateway or no folder, and the root is then left unchanged.
std::unique_ptr<TFolderDataHM> TCustomRootData::QueryRootFolder(bool pShowDBErrors, bool pCreateNewFolder,
                                                                const TTotalsRead& pReadTotals)
{
    Q_UNUSED(pCreateNewFolder); // the gateway gives a reset folder for a missing row
    std::unique_ptr<TFolderDataHM> folder = ReadRootFolder(this, DataGateway(), pShowDBErrors);
    if (!folder)
        return nullptr;
    // Under a file filter, or for an earlier day, the row's stored totals
    // are not what is shown: the totals are those of the files the filter
    // lets through, as they were then.
    const TSearchOptionCollectionHM* filter = TreeNodeHost().SearchFilter();
    // A negative file count also leads to a fresh calculation, even with no filter and no earlier
    // day set.
    if (folder->GetFileCount() < 0 || FilterIsSet(filter) || fPreviousSizesTime != 0)
        if (INodeReads* reads = NodeReadsOf(this)) {
            // A database error here is logged and not passed on; the method then continues with
            // whatever totals the folder holds.
            try {
                if (pReadTotals)
                    pReadTotals(*folder, fPreviousSizesTime, filter);
                else
                    reads->GetTotalFolderInfo(folder.get(), fPreviousSizesTime, filter, TQueryColumns());
            } catch (const EOleException& e) {
                LogNodeWarning(e.Message());
            }
        }
    fRootFolderID = folder->GetElementID();
    fRootNSLeft = folder->GetNSLeft();
    fRootNSRight = folder->GetNSRight();
    SizeData() = folder->SizeRecord();
    return folder;
}

std::unique_ptr<TFolderDataHM> TCustomRootData::QueryRootFolderWithOriginalSizes(bool pUseCachedFolder,
                                                                                 IRootGateway* pDBAccess)
{
    // Callers get a clone, so whatever they do with the folder cannot change the kept one. This
    // path reads nothing and does not notify the container.
    if (pUseCachedFolder && fCachedRootFolder)
        return fCachedRootFolder->Clone();
    std::unique_ptr<TFolderDataHM> folder =
        ReadRootFolder(this, pDBAccess ? pDBAccess : DataGateway(), false);
    if (!folder)
        return nullptr;
    fRootFolderID = folder->GetElementID();
    fRootNSLeft = folder->GetNSLeft();
    fRootNSRight = folder->GetNSRight();
    // The sizes go into the unfiltered record and not into SizeData(), so the totals shown under a
    // file filter stay as they are.
    GetOriginalSizeData() = folder->SizeRecord();
    OriginalSizesRead();
    fCachedRootFolder = folder->Clone();
    return folder;
}

// Fetches just the size record, without building a folder or touching the kept one. The growth
// values and the container are told only after a successful read.
bool TCustomRootData::QueryOriginalSizes(IRootGateway* pDBAccess, bool pCheckTableExists)
{
    IRootGateway* gateway = pDBAccess ? pDBAccess : DataGateway();
    if (!gateway)
        return false;
    if (!gateway->QuerySizeDataByRoot(this, GetRootFolderQuery(true), false, true, pCheckTableExists,
                                      GetOriginalSizeData()))
        return false;
    OriginalSizesRead();
    return true;
}

void TCustomRootData::TakeOriginalSizes(const TSizeData& pSizes)
{
    GetOriginalSizeData() = pSizes;
    OriginalSizesRead();
}

bool TCustomRootData::IsFiltered()
{
    const TFolderDataHM* folder = GetRootFolder();
    if (!folder)
        return false;
    // The unfiltered sizes are read when first needed. While the size is 0 or less, each call asks
    // the database again.
    if (GetOriginalSizeData().Size <= 0)
        QueryOriginalSizes(nullptr, false);
    // With 40 files shown and 100 in the unfiltered record the root counts as filtered; with 100
    // and 100 it does not.
    return folder->GetFileCount() < GetOriginalSizeData().Files;
}

// Works in three steps: checks on the main thread, database reading on the calling thread, and the
// result handed over on the main thread again. pRoot may be used only inside the synchronized
// parts, after the token has been tested.
void TCustomRootData::RefreshRootFolder(TCustomRootData* pRoot, const std::weak_ptr<bool>& pAlive,
                                        IRootGateway* pDBAccess)
{
    // The root and its list are the main thread's, which may delete them at
    // any moment: they are touched there only, once the token says the root
    // is still there.
    bool owned = false;
    MainThread::Synchronize([&] {
        if (pAlive.expired() || !pRoot->fOwner)
            return;
        owned = true;
        if (TRootList* list = pRoot->OwnerRootList())
            list->Refresh(true);
    });
    if (!owned)
        return;
    // Until a scan has completed the folder's row holds no totals: they are
    // summed from the file rows stored so far. A completed root keeps the
    // totals it shows (under a file filter they are the filter's, which the
    // sum would not be). The shown folder is read again into a copy on this
    // thread; the tree never sees a folder half read.
    std::unique_ptr<TFolderDataHM> copy;
    bool reloadRow = false;
    IRootGateway* gateway = pDBAccess;
    MainThread::Synchronize([&] {
        if (pAlive.expired() || pRoot->HasBeenScanned())
            return;
        if (const TFolderDataHM* folder = pRoot->GetRootFolder())
            copy = folder->Clone();
        // During a running scan the folder's row is not read again, and only the sum over the
        // stored file rows is taken.
        reloadRow = !pRoot->InScanProgress();
        if (!gateway)
            gateway = pRoot->DataGateway();
    });
    if (!copy || !gateway)
        return;
    {
        gateway->EnterCriticalSection();
        // The guard leaves the gateway's critical section even if one of the reloads throws;
        // otherwise other threads would wait for it forever.
        const auto leave = qScopeGuard([gateway] { gateway->LeaveCriticalSection(); });
        if (reloadRow)
            gateway->ReloadRootFolder(copy.get());
        gateway->ReloadRootFolderOnInitalScan(copy.get());
    }
    MainThread::Synchronize([&] {
        // The token is tested again because the root may have been deleted while the database was
        // being read.
        if (pAlive.expired())
            return;
        if (TFolderDataHM* folder = pRoot->GetRootFolder()) {
            // Only the sizes are taken over. The folder object itself stays in place, so pointers
            // the tree holds to it remain valid.
            folder->SizeRecord() = copy->SizeRecord();
            pRoot->SizeData() = folder->SizeRecord();
        }
    });
}

// Returns the growth value for a view type, made on first use. The three general change views
// share slot 0, so a value computed for vt_SizeChange also serves vt_SizeChangePercent and
// vt_FilesChange. A view type that shows no growth throws.
TSizeIncrease& TCustomRootData::GetSizeIncrease(TViewType pViewType)
{
    int index = 0;
    switch (pViewType) {
    case vt_SizeChange:
    case vt_SizeChangePercent:
    case vt_FilesChange:
        index = 0;
        break;
    case vt_SizeChangeLastWeek:
        index = 1;
        break;
    case vt_SizeChangeLastMonth:
        index = 2;
        break;
    default:
        throw EUnknownEnumException(QStringLiteral("TViewType"), pViewType);
    }
    // A new value starts from the unfiltered size known now; OriginalSizesRead corrects it when
    // that size is read later.
    if (!fSizeIncreases[index])
        fSizeIncreases[index] = std::make_unique<TSizeIncrease>(GetOriginalSizeData().Size);
    return *fSizeIncreases[index];
}

void TCustomRootData::CalculateSizeGrowth(TDateTime pStartDate, TViewType pIncreaseType,
                                          bool pCalcualteAsynchronous)
{
    TSizeIncrease& increase = GetSizeIncrease(pIncreaseType);
    // A value that is being computed, is known or has failed is not started again. This makes
    // repeated calls from a repainting list cheap, and a failed value stays failed until it is
    // reset.
    if (increase.IsCalculating() || increase.IsSet() || increase.CalculationFailed())
        return;
    TBusyCursor cursor;
    // Set before the connection is opened, which may take long, so that a second call meanwhile
    // returns at the test above.
    increase.SetIsCalculating(true);
    TDBConnectionPtr connection;
    try {
        connection = OpenDatabaseConnection(GetDataConnectionString());
        connection->SetCommandTimeout(TRootOptions::Current().DBCommandTimeout);
    } catch (const EConnectionFailedException& e) {
        // Marked failed, so that the list shows it and nobody waits for it.
        LogDatabaseError(e.Message(), QString(), 1, 0);
        increase.SetCalculationFailed(true);
        return;
    }
    TSizeGrowthWork work;
    {
        std::lock_guard lock(gGrowthWorkLock);
        work = gGrowthWork;
    }
    if (!work) {
        increase.SetIsCalculating(false);
        return;
    }
    if (!pCalcualteAsynchronous) {
        work(this, pIncreaseType, connection, pStartDate, increase);
        return;
    }
    // The work item holds a weak token, so an item that starts after the root has gone does
    // nothing.
    const std::weak_ptr<bool> alive = fAlive;
    // Points to an object the root owns, so it may be used only after the token test.
    // ResetOriginalSizes resets that object without freeing it, and the pointer stays good.
    TSizeIncrease* target = &increase;
    TProcedureWorkItem::Create([this, alive, work, pIncreaseType, connection, pStartDate, target] {
        if (!alive.expired())
            work(this, pIncreaseType, connection, pStartDate, *target);
    });
}

// A time of 0 means not set. An explicit begin wins over the first scan, and a root never scanned
// begins now.
TDateTime TCustomRootData::GetHistoryBegin()
{
    if (fHistoryBeginTime != 0)
        return fHistoryBeginTime;
    if (fFirstScanTime != 0)
        return fFirstScanTime;
    return Now();
}

TDateTime TCustomRootData::GetHistoryEnd()
{
    if (fHistoryEndTime != 0)
        return fHistoryEndTime;
    // With an active change journal the data may be newer than the last scan, so the history then
    // runs up to now.
    if (!GetChangeJournalActive() && fLastScanTime != 0)
        return fLastScanTime;
    return Now();
}

bool TCustomRootData::HistoryIntervalEmpty()
{
    // Equal times count as empty too: for a root without any times set, begin and end are both
    // about now.
    return !(GetHistoryEnd() > GetHistoryBegin());
}

// Same choice as GetHistoryEnd, but a history end set by hand is ignored.
TDateTime TCustomRootData::GetLastScanTimeForSizeChange() const
{
    if (!GetChangeJournalActive() && fLastScanTime != 0)
        return fLastScanTime;
    return Now();
}

TDateTime TCustomRootData::GetCurrentTimeStamp(TDateTime pTimeStamp) const
{
    // The whole part of a TDateTime is the day and the fraction the time of day: 45000.25 and
    // 45000.75 both give 45000.
    const auto day = [](TDateTime value) { return std::floor(value); };
    if ((GetChangeJournalActive() || IsVirtualRoot()) && day(pTimeStamp) == day(Now()))
        return Now();
    // Turns a chosen day into the moment a scan took place on it. If the first and the last scan
    // fall on the same day, the first one wins.
    if (day(pTimeStamp) == day(fFirstScanTime))
        return fFirstScanTime;
    if (day(pTimeStamp) == day(fLastScanTime))
        return fLastScanTime;
    return pTimeStamp;
}

quint16 TCustomRootData::GetDuplicatesCriteria() const
{
    if (fContainer)
        return fContainer->GetDuplicatesCriteria();
    const TRootOptionValues options = TRootOptions::Current();
    const quint16 criteria = static_cast<quint16>(options.DuplicatesCriteria);
    // Bit 0x800 needs MD5 checksums. Without them a value such as 0x801 is dropped as a whole, not
    // just that bit, and the default 517 (0x205), which lacks the bit, is used.
    if (!options.OptionsExist || criteria == 0 || ((criteria & 0x800) && !GetCalcMD5CheckSums()))
        return 517;
    return criteria;
}

bool TCustomRootData::GetShowFiles() const
{
    return !TRootOptions::Current().HideFilesAlways && fShowFiles;
}

double TCustomRootData::GetCostOfSize(qint64 pBytes) const
{
    // The divisor is 2^30, so a GB has 1024 * 1024 * 1024 bytes: 5368709120 bytes at 0.10 per GB
    // cost 0.50.
    return GetCostPerGB() * static_cast<double>(pBytes) / 1073741824.0;
}

TTopFilesList& TCustomRootData::GetTopFiles()
{
    if (!fTopFiles)
        fTopFiles = std::make_unique<TTopFilesList>(2 * TRootOptions::Current().TopFilesCount);
    return *fTopFiles;
}

void TCustomRootData::ClearTopFiles()
{
    // A new list with the same capacity replaces the old one, so a reference obtained from
    // GetTopFiles before must not be used afterwards.
    if (fTopFiles)
        fTopFiles = std::make_unique<TTopFilesList>(fTopFiles->Max());
}

// Tests the pointer directly, since GetTopFiles would create a list just to find it empty.
bool TCustomRootData::TopFilesEmpty() const
{
    return !fTopFiles || fTopFiles->Count() == 0;
}

void TCustomRootData::QueryTopFiles()
{
    if (!HasBeenScanned())
        return;
    // The files' parent is the kept root folder, which lives as long as they.
    if (!fCachedRootFolder && !QueryRootFolderWithOriginalSizes(false, nullptr))
        return;
    INodeReads* reads = NodeReadsOf(this);
    if (!reads || !fCachedRootFolder)
        return;
    try {
        auto files = TFileCollectionHM::CreateTopFiles(reads->NodeConnection(), fCachedRootFolder.get(),
                                                       TRootOptions::Current().TopFilesCount,
                                                       fPreviousSizesTime, true);
        // A negative result from Add ends the loop, and the remaining files are not fetched.
        while (std::unique_ptr<TFileDataHM> file = files->GetNextFile())
            if (GetTopFiles().Add(file) < 0)
                break;
    } catch (const EOleException& e) {
        LogNodeWarning(e.Message());
    }
}

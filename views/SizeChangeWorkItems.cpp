/*
 * Computes how large an element was at a point in time, and how much it grew between two such
 * points, by running sums in the database. The constructor settles which folder or file is asked;
 * DoWork then calls QuerySize, which picks the query texts through QueryParts and has RunPart run
 * them and add up the results. Complete, hooked to fOnWorkDone, hands the numbers to the history
 * cache or to a growth object. Both steps share fQuerySuccessfull and the stored totals, so DoWork
 * must have ended before Complete reads them.
 */
#include "SizeChangeWorkItems.h"

#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "DeletedDataHM.h"
#include "Exceptions.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "Format.h"
#include "GUIDataBase.h"
#include "HierarchicalElement.h"
#include "HistoryCache.h"
#include "NodeQueryTexts.h"
#include "SizeArrays.h"
#include "SizeIncrease.h"
#include "WindowsEventLog.h"

#include <QRandomGenerator>
#include <QThread>

#include <cmath>
#include <typeinfo>

namespace {

// Two time stamps closer than this (about 1.97 seconds) are the same scan.
constexpr double ScanTimeResolution = 1.0 / 43920;
// Retries of a part whose opening raised a database error.
constexpr int OpenRetries = 10;

// Time stamps count in days and the limit is about 0.0000228: a stamp one second off (0.0000116)
// still matches, one three seconds off (0.0000347) does not.
bool SameScanTime(TDateTime a, TDateTime b)
{
    return std::fabs(a - b) < ScanTimeResolution;
}

// RunPart reads the fields by position, so this order is fixed: field 0 is the real size, 1 the
// allocated size and 2 the file count.
TQueryColumns SizeColumns()
{
    return TQueryColumns{c_size, c_alloc, c_files};
}

// A number of a field: null counts as 0 (a sum over no rows); anything that
// is no number, or a number past 64 bits (a sum of sizes a driver hands
// over as a decimal or a double), is a read error.
bool FieldNumber(const QVariant& pValue, qint64& pNumber)
{
    if (pValue.isNull()) {
        pNumber = 0;
        return true;
    }
    bool ok = false;
    const int type = pValue.typeId();
    // Floating point values skip the integer conversion, so that the range test below sees them
    // unchanged. A decimal handed over as the text "1536.0" fails as an integer and is read as a
    // double too.
    if (type != QMetaType::Double && type != QMetaType::Float) {
        pNumber = pValue.toLongLong(&ok);
        if (ok)
            return true;
    }
    // 2^63 is exact as a double: every double below it in magnitude fits.
    constexpr double Limit = 9223372036854775808.0;
    // The lower bound itself is allowed, as -2^63 fits in 64 bits while +2^63 does not. The range
    // is tested before rounding, because llround gives no usable result for a value outside it.
    const double d = pValue.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d >= Limit || d < -Limit)
        return false;
    pNumber = static_cast<qint64>(std::llround(d));
    return true;
}

// A whole filter standing as one criterion: "(a or b)" kept in brackets
// when it joins another criterion with "and".
class TNestedSearchOption : public TSearchOptionHM {
public:
    explicit TNestedSearchOption(const TSearchOptionCollectionHM& pFilter) : fFilter(pFilter) {}
    std::unique_ptr<TSearchOptionHM> Clone() const override { return std::make_unique<TNestedSearchOption>(*this); }
    QString ToString(bool useCurrentData, const QString& tablePrefix, const TSearchSQLContext& context) const override
    {
        // An empty filter becomes a condition that is true for every row, because empty brackets
        // would break the SQL it is joined into.
        const QString inner = fFilter.ToString(useCurrentData, tablePrefix, context);
        return inner.isEmpty() ? QStringLiteral("(1=1)") : "(" + inner + ")";
    }

private:
    TSearchOptionCollectionHM fFilter;
};

// Lets a temporary filter be passed where a pointer is wanted. The temporary lives until the end
// of the full expression, so the pointer must not be kept; the work item's constructor takes over
// the filter before that.
const TSearchOptionCollectionHM* AddressOf(const TSearchOptionCollectionHM& pFilter)
{
    return &pFilter;
}

[[noreturn]] void UnknownElement(const TBaseDataHM* pElement)
{
    throw EUnknownValueException(QStringLiteral("Object of unknown class type passed: ") +
                                 QString::fromLatin1(pElement ? typeid(*pElement).name() : "nil"));
}

} // namespace

// ---- TCustomSizeWorkItem ---------------------------------------------------------------------

TCustomSizeWorkItem::TCustomSizeWorkItem(TBaseDataHM* pElement, const TGUIDataBase* pDBAccess,
                                         const TSearchOptionCollectionHM* pSearchOptions,
                                         TDateTime pLastScanTime, TDateTime pFirstScanTime)
    : fLastScanTime(pLastScanTime), fFirstScanTime(pFirstScanTime),
      fDBAccess(pDBAccess ? pDBAccess->Clone() : nullptr)
{
    if (!pElement)
        UnknownElement(pElement);
    // A deleted-items node is recognised by its class before any object type is asked. Its parent
    // folder is queried instead, with the flag choosing the queries for deleted sub-folders.
    if (dynamic_cast<TDeletedDataHM*>(pElement)) {
        fFolder = dynamic_cast<TFolderDataHM*>(pElement->GetParentFolder());
        fCalcDeletedNode = true;
    } else {
        switch (pElement->GetHierarchicalObjectType()) {
        case htFile:
            fFile = dynamic_cast<TFileDataHM*>(pElement);
            break;
        case htFileCollection:
            fFolder = static_cast<TFileCollectionHM*>(pElement)->Folder();
            fCalcFilesNode = true;
            break;
        case htFolder:
            fFolder = dynamic_cast<TFolderDataHM*>(pElement);
            break;
        }
    }
    // Catches object types the switch does not handle as well as casts that gave null. From here
    // on exactly one of fFolder and fFile is set, and QueryParts relies on fFile when there is no
    // folder.
    if (!fFolder && !fFile)
        UnknownElement(pElement);
    if (pSearchOptions) {
        fSearchOptions.Assign(*pSearchOptions);
        fHasSearchOptions = true;
    }
    if (fFolder)
        SetTag(fFolder->GetNodeID());
}

TCustomSizeWorkItem::~TCustomSizeWorkItem() = default;

// Runs one query and adds its first row to pTotals. Empty means that no row came back; a row of
// nulls, as a sum over no rows gives, counts as Added with zeros.
TCustomSizeWorkItem::TPartResult TCustomSizeWorkItem::RunPart(const QString& pSQL, bool pCountsFiles,
                                                              TSizeAtTimeTotals& pTotals)
{
    QVariantList row;
    bool hasRow = false;
    TDBRecordSetPtr records;
    // Counting from 0 up to OpenRetries makes eleven tries with ten pauses of 5 to 49 ms between
    // them, so a query that cannot be opened waits less than half a second in pauses.
    for (int attempt = 0;; ++attempt) {
        try {
            const TDBConnectionPtr connection = fDBAccess ? fDBAccess->GetDBConnection() : nullptr;
            // Thrown inside the try, so a missing gateway or connection goes through the same
            // retries as a failed query and ends as Failed.
            if (!connection)
                throw EOleException(QStringLiteral("No database connection for the size query."), 0);
            records = connection->Query(pSQL, {});
            break;
        } catch (const EOleException&) {
            if (attempt >= OpenRetries)
                return TPartResult::Failed;
            QThread::msleep(static_cast<unsigned long>(QRandomGenerator::global()->bounded(5, 50)));
        }
    }
    if (Terminated())
        return TPartResult::Failed;
    try {
        hasRow = !records->Eof();
        if (hasRow)
            for (int i = 0; i < records->FieldCount(); ++i)
                row << records->Field(i);
        records.reset();
    } catch (const EOleException&) {
        // A total read in part is no total: the part fails.
        return TPartResult::Failed;
    }
    if (!hasRow)
        return TPartResult::Empty;
    // The numbers go into locals first: all of them have to be readable before one is added, so a
    // failed part changes nothing in pTotals.
    qint64 real = 0, alloc = 0, files = 0;
    if (row.size() < 2 || !FieldNumber(row[0], real) || !FieldNumber(row[1], alloc))
        return TPartResult::Failed;
    if (pCountsFiles && row.size() > 2 && !FieldNumber(row[2], files))
        return TPartResult::Failed;
    pTotals.RealSize += real;
    pTotals.AllocSize += alloc;
    if (pCountsFiles && row.size() > 2)
        pTotals.Files += static_cast<qint32>(files);
    return TPartResult::Added;
}

// Chooses the queries by the kind of element and by the time. At the last scan one query is
// enough; for another time a folder needs the FILES part and the version part added together.
// After a false result pTotals may hold the first part alone and must not be used.
bool TCustomSizeWorkItem::QueryParts(TFolderDataHM* pFolder, TDateTime pTimeStamp, TDateTime pLastScanTime,
                                     TSizeAtTimeTotals& pTotals)
{
    const TSearchOptionCollectionHM* search = SearchOptions();
    const TQueryColumns columns = SizeColumns();
    const bool historic = !SameScanTime(pTimeStamp, pLastScanTime);
    // A part without rows is no failure, and if both are empty the size is zero. The file count is
    // taken from the first part; the second adds sizes alone.
    const auto twoParts = [&](const QString& pFilesPart, const QString& pVersionPart) {
        if (RunPart(pFilesPart, true, pTotals) == TPartResult::Failed)
            return false;
        if (Terminated())
            return false;
        return RunPart(pVersionPart, false, pTotals) != TPartResult::Failed;
    };

    if (!pFolder) {
        const TFileQueryTexts texts(NodeQueryScope(*fFile));
        if (!historic)
            return RunPart(texts.GetFileFormerInformationQueryFILESPart(0, search, columns), true, pTotals) !=
                   TPartResult::Failed;
        const TPartResult version =
            RunPart(texts.GetFileFormerInformationQueryFileVersionPart(pTimeStamp, search, columns), false, pTotals);
        // A single file has one size at a time, so the parts are alternatives here and not a sum:
        // a version row settles the answer, a failure ends the search, and FILES is asked when
        // there was no version row.
        if (version != TPartResult::Empty)
            return version == TPartResult::Added;
        return RunPart(texts.GetFileFormerInformationQueryFILESPart(pTimeStamp, search, columns), true, pTotals) !=
               TPartResult::Failed;
    }

    const TFolderQueryTexts texts(NodeQueryScope(*pFolder));
    if (fCalcFilesNode) {
        if (!historic)
            return RunPart(texts.GetFileFormerInformationQueryFILESPart(0, search, false, columns), true, pTotals) !=
                   TPartResult::Failed;
        return twoParts(texts.GetFileFormerInformationQueryFILESPart(pTimeStamp, search, false, columns),
                        texts.GetFileFormerInformationQueryFileVersionPart(pTimeStamp, search, columns));
    }
    if (fCalcDeletedNode) {
        const TDeletedDataHM* deleted = pFolder->GetDeletedNode();
        // Without deleted sub-folders the totals stay zero, and that is a success which needs no
        // query.
        if (deleted && deleted->HasNoDeletedSubFolders())
            return true;
        if (!historic)
            return RunPart(texts.GetDeletedSubFolderFileFormerInformationQueryFILESPart(0, search, columns), true,
                           pTotals) != TPartResult::Failed;
        return twoParts(texts.GetDeletedSubFolderFileFormerInformationQueryFILESPart(pTimeStamp, search, columns),
                        texts.GetDeletedSubFolderFileFormerInformationQueryFileVersionPart(pTimeStamp, search,
                                                                                           columns));
    }
    if (!historic)
        return RunPart(texts.GetFolderCurrentInformationQuery(search, columns), true, pTotals) != TPartResult::Failed;
    return twoParts(texts.GetFolderFormerInformationQueryFILESPart(pTimeStamp, search, true, columns),
                    texts.GetFolderFormerInformationQueryFileVersionPart(pTimeStamp, search, columns));
}

bool TCustomSizeWorkItem::QuerySize(TDateTime pTimeStamp, TSizeAtTimeTotals& pTotals, TFolderDataHM* pFolder,
                                    TDateTime pLastScanTime)
{
    pTotals = TSizeAtTimeTotals();
    // Cleared before anything can return or throw, since DoWork may call this several times and an
    // earlier success must not pass for this result.
    fQuerySuccessfull = false;
    if (Terminated())
        return false;
    TFolderDataHM* folder = pFolder ? pFolder : fFolder;
    // A negative value, the default, stands for the item's own last scan, while 0 is taken as
    // given.
    const TDateTime lastScan = pLastScanTime >= 0 ? pLastScanTime : fLastScanTime;
    try {
        fQuerySuccessfull = QueryParts(folder, pTimeStamp, lastScan, pTotals) && !TerminateRequested();
    } catch (const EOleException& e) {
        const QString path = folder ? folder->GetFullPath() : fFile ? fFile->GetFullPath() : QString();
        TWindowsEventLog::LogError(Format("Error while query size changes for directory \"%s\".", {path}) +
                                       "\r\n" + e.Message(),
                                   1);
        throw;
    }
    return fQuerySuccessfull;
}

// ---- THistoryValueWorkItem -------------------------------------------------------------------

THistoryValueWorkItem::THistoryValueWorkItem(std::function<void()> pRedraw, const IHierarchicalElement* pData,
                                             TBaseDataHM* pElement, TDateTime pTimeStamp, TCustomRootData* pRoot,
                                             const TGUIDataBase* pDBAccess,
                                             const TSearchOptionCollectionHM* pSearchOptions)
    : TCustomSizeWorkItem(pElement, pDBAccess, pSearchOptions,
                          pRoot ? pRoot->GetLastScanTimeForSizeChange() : 0,
                          pRoot ? pRoot->FirstScanTime() : 0),
      fData(pData), fRedraw(std::move(pRedraw)), fRoot(pRoot), fTimeStamp(pTimeStamp)
{
    fOnWorkDone = [this] { Complete(); };
}

void THistoryValueWorkItem::DoWork()
{
    if (Terminated())
        return;
    TFolderDataHM* folder = Folder();
    const bool containerRoot = folder && !CalcFilesNode() && !CalcDeletedNode() && fRoot &&
                               fRoot->IsVirtualRoot() && folder == fRoot->GetRootFolder();
    if (!containerRoot) {
        QuerySize(fTimeStamp, fTotals);
        return;
    }
    // The container's own folder holds no rows: its size is its members'.
    // One failed member leaves the sum short, so the point needs them all.
    TSizeAtTimeTotals sum;
    bool all = true;
    int queried = 0;
    for (const std::unique_ptr<TBaseDataHM>& child : folder->LoadedChildren()) {
        auto* member = dynamic_cast<TFolderDataHM*>(child.get());
        if (!member || !member->IsFolder())
            continue;
        TCustomRootData* memberRoot = member->GetRoot();
        if (!memberRoot)
            continue;
        fFirstScanTime = memberRoot->FirstScanTime();
        TSizeAtTimeTotals one;
        ++queried;
        // Each member is compared with the last scan of its own root, as this decides between
        // current and former data. Members of 10 GB and 5 GB give a point of 15 GB; if the second
        // fails, there is no point at all.
        if (!QuerySize(fTimeStamp, one, member, memberRoot->GetLastScanTimeForSizeChange())) {
            all = false;
            break;
        }
        sum.RealSize += one.RealSize;
        sum.AllocSize += one.AllocSize;
        sum.Files += one.Files;
    }
    fTotals = sum;
    // QuerySize has set the flag for the last member alone, so the result for all replaces it.
    // With no member queried the item counts as failed, which avoids a false point at zero.
    fQuerySuccessfull = all && queried > 0;
}

void THistoryValueWorkItem::Complete()
{
    if (Terminated())
        return;
    if (fQuerySuccessfull && fData) {
        if (const auto cache = THistoryCache::Instance().Find(fData)) {
            // Deleted files enter the history as negative amounts: 500 bytes in 3 files become
            // -500 and -3.
            const int sign = CalcDeletedNode() ? -1 : 1;
            cache->AddHistoryValue(sign * fTotals.RealSize, sign * fTotals.AllocSize, sign * fTotals.Files,
                                   fTimeStamp);
        }
    }
    if (fRedraw)
        fRedraw();
}

// ---- TCustomSizeChangesWorkItem --------------------------------------------------------------

TCustomSizeChangesWorkItem::TCustomSizeChangesWorkItem(TBaseDataHM* pElement, TSizeIncrease* pSizeIncrease,
                                                       TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp,
                                                       TDateTime pLastScanTime, TDateTime pFirstScanTime,
                                                       const TGUIDataBase* pDBAccess,
                                                       const TSearchOptionCollectionHM* pSearchOptions)
    : TCustomSizeWorkItem(pElement, pDBAccess, pSearchOptions, pLastScanTime, pFirstScanTime),
      fBeginTimeStamp(pBeginTimeStamp), fEndTimeStamp(pEndTimeStamp), fSizeIncrease(pSizeIncrease)
{
    fOnWorkDone = [this] { Complete(); };
}

// A growth needs both ends, so a failed begin saves the second query. An end that was not measured
// keeps its -1 values, which are no sizes; fQuerySuccessfull tells whether the numbers count.
void TCustomSizeChangesWorkItem::DoWork()
{
    TSizeAtTimeTotals begin;
    if (!QuerySize(fBeginTimeStamp, begin))
        return;
    fBeginRealSize = begin.RealSize;
    fBeginNumberOfFiles = begin.Files;
    TSizeAtTimeTotals end;
    const bool ended = QuerySize(fEndTimeStamp, end);
    if (ended) {
        fEndRealSize = end.RealSize;
        fEndNumberOfFiles = end.Files;
    }
    fQuerySuccessfull = ended;
}

void TCustomSizeChangesWorkItem::Complete()
{
    if (Terminated() || !fSizeIncrease)
        return;
    if (fQuerySuccessfull) {
        // With 100 bytes in 4 files at the begin and 130 bytes in 3 files at the end, a growth of
        // 30 bytes and -1 files is stored.
        fSizeIncrease->SetValues(fEndRealSize - fBeginRealSize, fEndNumberOfFiles - fBeginNumberOfFiles);
        if (fAfterStore)
            fAfterStore(*this);
    } else {
        fSizeIncrease->SetCalculationFailed(true);
    }
    if (fAfterComplete && !Terminated())
        fAfterComplete(*this);
}

bool TCustomSizeChangesWorkItem::GetSizeChangeInterval(TCustomRootData& pRoot, TViewType pViewType,
                                                       TDateTime& pBegin, TDateTime& pEnd)
{
    switch (pViewType) {
    case vt_SizeChange:
    case vt_SizeChangePercent:
    case vt_FilesChange: {
        if (pRoot.HistoryIntervalEmpty())
            return false;
        pBegin = pRoot.GetCurrentTimeStamp(pRoot.GetHistoryBegin());
        // The day of the last scan stands for the scan itself. Mapped by
        // GetCurrentTimeStamp it would be the first scan when both fell on
        // one day, and a second scan that day would show no growth.
        const TDateTime lastScan = pRoot.GetLastScanTimeForSizeChange();
        const TDateTime lastDay = std::floor(lastScan);
        const TDateTime end = pRoot.GetHistoryEnd();
        // With a last scan at 45000.75, lastDay is 45000. A history end of 45003 is cut to 45000
        // and yields 45000.75, the scan itself; an end of 44990 goes through GetCurrentTimeStamp.
        // A last scan of 0 gives no day to cut to, so the history end is mapped as it is.
        const TDateTime endDay = lastDay != 0 ? std::min(end, lastDay) : end;
        pEnd = lastDay != 0 && std::floor(endDay) == lastDay ? lastScan : pRoot.GetCurrentTimeStamp(endDay);
        return true;
    }
    case vt_SizeChangeLastWeek:
        if (!pRoot.FirstScanBeforeOneWeek())
            return false;
        // Cut to midnight, so the hour of the call does not shift the begin: at 45010.6 it is
        // 45003.0.
        pBegin = std::floor(Now() - 7);
        pEnd = pRoot.LastScanTime();
        return true;
    case vt_SizeChangeLastMonth:
        if (!pRoot.FirstScanBeforeOneMonth())
            return false;
        pBegin = std::floor(Now() - 30);
        pEnd = pRoot.LastScanTime();
        return true;
    default:
        throw EUnknownEnumException::CreateForEnum(pViewType);
    }
}

void TCustomSizeChangesWorkItem::QuerySizeChangesForExport(TBaseDataHM* pTreeData, TViewType pSizeChangeType,
                                                           const TGUIDataBase* pDBAccess,
                                                           const TSearchOptionCollectionHM* pSearchOptions,
                                                           TCustomRootData* pShownRoot)
{
    if (!pTreeData)
        return;
    TCustomRootData* root = pTreeData->GetRoot() ? pTreeData->GetRoot() : pShownRoot;
    if (!root)
        return;
    TDateTime begin = 0, end = 0;
    if (!GetSizeChangeInterval(*root, pSizeChangeType, begin, end))
        return;
    TSizeIncrease* increase = pTreeData->GetSizeIncrease(pSizeChangeType);
    if (!increase || increase->IsSet())
        return;
    increase->SetIsCalculating(true);
    TCustomSizeChangesWorkItem item(pTreeData, increase, begin, end, root->GetLastScanTimeForSizeChange(),
                                    root->FirstScanTime(), pDBAccess, pSearchOptions);
    // No worker runs this item, so Complete is called by hand and not through fOnWorkDone.
    item.DoWork();
    item.Complete();
}

// ---- TRootSizeChangesWorkItem ----------------------------------------------------------------

TRootSizeChangesWorkItem::TRootSizeChangesWorkItem(TCustomRootData* pRoot, TFolderDataHM* pFolder,
                                                   TSizeIncrease* pSizeIncrease, TViewType pIncreaseType,
                                                   TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp,
                                                   const TGUIDataBase* pDBAccess)
    : TCustomSizeChangesWorkItem(pFolder, pSizeIncrease, pBeginTimeStamp, pEndTimeStamp,
                                 pRoot ? pRoot->GetLastScanTimeForSizeChange() : 0,
                                 pRoot ? pRoot->FirstScanTime() : 0, pDBAccess, nullptr),
      fRoot(pRoot), fIncreaseType(pIncreaseType)
{
}

void TRootSizeChangesWorkItem::AddToContainer(TCustomRootData& pRoot, TViewType pIncreaseType,
                                              const TSizeIncrease& pGrowth,
                                              const std::function<TCustomRootData*(int)>& pFindRoot)
{
    // A parent ID of -1 marks a root without a container. Nothing here notices a repeated call, so
    // each growth should be passed in once.
    if (pRoot.ParentID() == -1 || !pFindRoot)
        return;
    if (TCustomRootData* container = pFindRoot(pRoot.ParentID()))
        container->GetSizeIncrease(pIncreaseType).Add(pGrowth);
}

// ---- TExtensionsUsersSizeChangesWorkItem -----------------------------------------------------

TExtensionsUsersSizeChangesWorkItem::TExtensionsUsersSizeChangesWorkItem(
    TBaseDataHM* pElement, TAssocSizeArray& pStatistics, const QString& pKey, TViewType pKeyType,
    TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp, TDateTime pLastScanTime, TDateTime pFirstScanTime,
    const TGUIDataBase* pDBAccess, const TSearchOptionCollectionHM* pSearchOptions)
    : TCustomSizeChangesWorkItem(pElement, KeyGrowth(pStatistics, pKey), pBeginTimeStamp, pEndTimeStamp,
                                 pLastScanTime, pFirstScanTime, pDBAccess,
                                 AddressOf(KeyFilter(pSearchOptions, pStatistics, pKey, pKeyType))),
      fKey(pKey), fKeyType(pKeyType)
{
    // A key without a growth object still gives an item whose query can run, but its Complete then
    // stores nothing and calls no handler.
    if (fSizeIncrease)
        fSizeIncrease->SetIsCalculating(true);
}

// Runs for the arguments of the base constructor, when the item's own fields do not exist yet,
// hence static like KeyFilter. An entry of a class that carries no growth gives null as well.
TSizeIncrease* TExtensionsUsersSizeChangesWorkItem::KeyGrowth(TAssocSizeArray& pStatistics, const QString& pKey)
{
    if (!pStatistics.ContainsKey(pKey))
        return nullptr;
    auto* entry = dynamic_cast<TSizeDataWithIncrease*>(&pStatistics.Items(pKey));
    return entry ? &entry->GetSizeIncrease() : nullptr;
}

TSearchOptionCollectionHM TExtensionsUsersSizeChangesWorkItem::KeyFilter(
    const TSearchOptionCollectionHM* pSearchOptions, const TAssocSizeArray& pStatistics, const QString& pKey,
    TViewType pKeyType)
{
    if (pKeyType != vt_FileType && pKeyType != vt_Owner)
        throw EUnknownEnumException::CreateForEnum(pKeyType);
    TSearchOptionCollectionHM filter;
    if (pSearchOptions && !pSearchOptions->IsEmpty()) {
        // A filter joined by "and" can take the key's criterion as one more term. One joined by
        // "or" cannot: for a or b and the key c, a flat list would read a and b and c after the
        // join is set below, while nesting gives (a or b) and c.
        if (pSearchOptions->KonjunktiveJoin)
            filter.Assign(*pSearchOptions);
        else
            filter.Add(std::make_unique<TNestedSearchOption>(*pSearchOptions));
    }
    filter.KonjunktiveJoin = true;
    // Files without an owner are listed as "(None)".
    const QString pattern = pKeyType == vt_Owner && pKey == QLatin1String("(None)")
                                ? QString()
                                : pStatistics.GetPattern(pKey);
    filter.Add(std::make_unique<TSearchOptionStringHM>(pattern, pattern.isEmpty() ? soIsEmpty : soEqual, pKeyType));
    return filter;
}

// Reads whose statements the folder nodes build: counts, totals, the root
// folder and distributions.
#include "GUIDataBase.h"

#include "CustomRootData.h"
#include "DBExceptions.h"
#include "FileAge.h"
#include "FolderDataHM.h"
#include "RecordSetFieldRow.h"
#include "SchemaSQL.h"
#include "TreeNodeHost.h"

namespace {

// The scope is built anew from the folder at each call, so the statements follow the node's
// present state.
TFolderQueryTexts TextsOf(const TFolderDataHM* folder)
{
    return TFolderQueryTexts(NodeQueryScope(*folder));
}

// Asks the host's search filter at the time of the call, so a changed filter takes effect with the
// next query.
bool ShowReparsePoints()
{
    return FilterShowsReparsePoints(TreeNodeHost().SearchFilter());
}

// The root-folder row of the root's FOLDERS table, with the stored sizes or
// without them.
QString RootFolderQuery(TCustomRootData* root, TDBType, bool useCachedSizes)
{
    return root->GetRootFolderQuery(useCachedSizes);
}

} // namespace

// Overwrites the folder count in the node's size record. QueryFolderCDSize reads that count, so
// this query has to run first if the count is out of date.
void TGUIDataBase::QueryFolderCount(TFolderDataHM* folder, TDateTime time)
{
    folder->SizeRecord().Folders =
        QueryFolderCount(TextsOf(folder).GetFolderCountQuery(time, ShowReparsePoints()), folder->GetNSLeft(),
                         folder->GetNSRight());
}

void TGUIDataBase::QueryFolderCDSize(TFolderDataHM* folder, TDateTime time)
{
    const QString sql =
        TextsOf(folder).GetFolderCDSizeQuery(time, ShowReparsePoints(), TreeNodeHost().SearchFilter());
    TSizeData& size = folder->SizeRecord();
    // A negative folder count is passed as zero. The sector value held so far goes in as the last
    // argument, and the result replaces it.
    size.CDSectors = QueryFolderCDSize(sql, qMax(size.Folders, 0), size.CDSectors);
}

void TGUIDataBase::QueryFolderWastedSpace(TFolderDataHM* folder, TDateTime time)
{
    const QString sql =
        TextsOf(folder).GetFolderWastedSpaceQuery(time, ShowReparsePoints(), TreeNodeHost().SearchFilter());
    // The previous wasted value is handed to the query method along with the statement, and
    // whatever comes back is stored in its place.
    folder->SizeRecord().Wasted = QueryFolderWastedSpace(sql, folder->SizeRecord().Wasted);
}

// Answers from the first sub-folder query: a row means there is one. The lock spans the query and
// the test, so the record set examined is the one just opened.
bool TGUIDataBase::HasLiveSubFolder(TFolderDataHM* folder)
{
    const QString sql = TextsOf(folder).GetFirstSubFolderQuery(ShowReparsePoints());
    std::lock_guard lock(fLock);
    // Starting with true makes a failed query answer yes, so an error does not make a folder
    // appear to have no sub-folders.
    bool found = true;
    try {
        ExecuteQuery(sql, {}, true, false, 2);
        found = !RecordSetEmpty();
    } catch (const EOleException& e) {
        LogErrorToEventLog(ExceptionMessage(e) + "\r\n" + sql, 2, true);
    }
    CloseRecordSet();
    return found;
}

// Fills the node's sizes for now or for an earlier time. Time zero needs a single query of current
// values. An earlier time needs two: the first fills the node and the second corrects it, so their
// order matters. Errors of either query go to the caller.
void TGUIDataBase::GetTotalFolderInfo(TFolderDataHM* folder, TDateTime lastWriteTime,
                                      const TSearchOptionCollectionHM* searchOptions, TQueryColumns columns)
{
    const TFolderQueryTexts texts = TextsOf(folder);
    std::lock_guard lock(fLock);
    const QString sql =
        lastWriteTime == 0
            ? texts.GetFolderCurrentInformationQuery(searchOptions, columns)
            : texts.GetFolderFormerInformationQueryFILESPart(lastWriteTime, searchOptions, true, columns);
    ExecuteQuery(sql, {}, true, false, 2);
    const TRecordSetFieldRow row(fRecordSet.get());
    // The row object reads from the open record set, so the values must be assigned before it is
    // closed. An empty result resets the sizes instead of leaving old ones.
    if (RecordSetEmptyOrNull())
        folder->ResetSizes();
    else
        folder->Assign(&row, 0);
    CloseRecordSet();
    if (lastWriteTime == 0)
        return;
    ExecuteQuery(texts.GetFolderFormerInformationQueryFileVersionPart(lastWriteTime, searchOptions, columns),
                 {}, true, false, 2);
    if (!RecordSetEmptyOrNull()) {
        // The version rows hold the earlier values minus the current ones of
        // files changed since: their sum turns the current totals into the
        // earlier ones; the files are counted already.
        const TRecordSetFieldRow versions(fRecordSet.get());
        // AddSize would count the version rows' files a second time, so the count is put back
        // afterwards. A file of 500 bytes now and 300 then enters the first query with 500; its
        // version row adds minus 200 and gives 300.
        const qint32 files = folder->SizeRecord().Files;
        folder->AddSize(&versions, 0);
        folder->SizeRecord().Files = files;
    }
    CloseRecordSet();
}

// A null root gives null. When the root row cannot be opened, a folder is still created, from no
// row at all, so callers can show the root. The lock covers opening, reading and closing the
// record set.
std::unique_ptr<TFolderDataHM> TGUIDataBase::QueryRootFolderByRoot(TCustomRootData* root, bool showDBErrors,
                                                                   bool useCachedSizes)
{
    if (!root)
        return nullptr;
    std::lock_guard lock(fLock);
    std::unique_ptr<TFolderDataHM> folder;
    if (OpenRootFolderRecordSet(root, RootFolderQuery(root, GetCurrentDB(), useCachedSizes), showDBErrors,
                                true)) {
        const TRecordSetFieldRow row(fRecordSet.get());
        folder = TFolderDataHM::CreateRootFolder(&row, root, useCachedSizes);
    } else {
        folder = TFolderDataHM::CreateRootFolder(nullptr, root, useCachedSizes);
    }
    CloseRecordSet();
    return folder;
}

void TGUIDataBase::ReloadRootFolder(TFolderDataHM* folder)
{
    // Set before the early exits, so the node counts as a root even when its data cannot be read.
    folder->AddFolderState(fsIsRoot);
    TCustomRootData* root = folder->GetRoot();
    if (!root || root->IsVirtualRoot()) {
        folder->ResetRootFolder();
        return;
    }
    // A root that has not been scanned uses the stored sizes. A scanned one uses them when no
    // earlier time is selected and no filter is set; with a filter on, for example, the sizes are
    // read without the stored columns.
    const bool useCached = !root->HasBeenScanned() || (folder->GetPreviousSizesTime() == 0 &&
                                                       !FilterIsSet(TreeNodeHost().SearchFilter()));
    std::lock_guard lock(fLock);
    try {
        ExecuteQuery(RootFolderQuery(root, GetCurrentDB(), useCached), {}, true, false, 2);
    } catch (const EOleException&) {
        // After a failed query the node keeps the values it had.
        return;
    }
    const TRecordSetFieldRow row(fRecordSet.get());
    if (RecordSetEmpty())
        folder->ResetRootFolder();
    else
        folder->Assign(row, useCached);
    CloseRecordSet();
}

// Refreshes the sizes alone, with time zero and no search options. An empty result resets them,
// while a failed query leaves them unchanged.
void TGUIDataBase::ReloadRootFolderOnInitalScan(TFolderDataHM* folder)
{
    std::lock_guard lock(fLock);
    try {
        ExecuteQuery(
            TextsOf(folder).GetFolderFormerInformationQueryFILESPart(0, nullptr, true, TQueryColumns()), {},
            true, false, 2);
    } catch (const EOleException&) {
        return;
    }
    if (RecordSetEmptyOrNull()) {
        folder->SizeRecord().Reset(0);
    } else {
        const TRecordSetFieldRow row(fRecordSet.get());
        folder->AssignSizes(row, 0);
    }
    CloseRecordSet();
}

bool TGUIDataBase::FillDistributionSizeData(const QString& intervalCondition, TFolderDataHM* folder,
                                            bool includeSubFolders, TDateTime lastWriteTime,
                                            TBasicSizeData& entry)
{
    // Builds the statement for one interval and hands it to the overload that runs it and fills
    // the entry.
    return FillDistributionSizeData(TextsOf(folder).GetDistributionQuery(intervalCondition, includeSubFolders,
                                                                         lastWriteTime,
                                                                         TreeNodeHost().SearchFilter()),
                                    entry);
}

bool TGUIDataBase::FillDistribution(TFolderDataHM* folder, bool fileAges, TDateTime lastWriteTime)
{
    return FillDistribution(folder, folder->Distribution(fileAges), fileAges, true, lastWriteTime);
}

// Runs one query for each interval, so a distribution with 10 intervals costs 10 statements. The
// column is age or size data depending on fileAges, and each interval supplies its own condition
// on it.
bool TGUIDataBase::FillDistribution(TFolderDataHM* folder, TFileAgeDistribution* distribution, bool fileAges,
                                    bool includeSubFolders, TDateTime lastWriteTime)
{
    // Clearing first keeps values of an earlier fill from remaining in an interval whose query
    // fails.
    distribution->Reset();
    const QString column = QualifiedColumnName(TFolderDataHM::DistributionColumn(fileAges), true, true);
    bool ok = true;
    for (int i = 0; i < distribution->Count(); ++i) {
        try {
            FillDistributionSizeData(distribution->FileAges()->SQLFilter(i, column), folder,
                                     includeSubFolders, lastWriteTime, distribution->GetFileAge(i));
        } catch (const EOleException& e) {
            // The error is caught inside the loop, so the remaining intervals are still filled;
            // the false result tells the caller that the distribution is incomplete.
            LogErrorToEventLog(ExceptionMessage(e), 2, true);
            ok = false;
        }
    }
    return ok;
}

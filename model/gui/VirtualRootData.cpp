/*
 * Implements a root that contains other roots and answers for them: sizes, drive space, settings,
 * scans and top files come from its members. GetIncludedRoots builds the member list on first use
 * from the roots whose parent ID is this root's ID, and the const getters reach it through
 * MemberRoots. Adding or removing a member changes its container link, the running size totals
 * and, through UpdateEnvironment, the database views that unite the members' tables. Refresh sums
 * the totals anew.
 */
#include "VirtualRootData.h"

#include "CustomDataBase.h"
#include "DBSchema.h"
#include "Format.h"
#include "MessageManager.h"
#include "Path.h"
#include "PatternMatching.h"
#include "RootGateway.h"
#include "SizeData.h"
#include "SizeIncrease.h"
#include "StringUtils.h"
#include "TopFilesList.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// -1 stands for a value that is not set, and one unset part makes the whole unset: 5 and -1 give
// -1, not 4.
qint64 AddUnset(qint64 a, qint64 b)
{
    return a == -1 || b == -1 ? -1 : a + b;
}

// An unset total stays unset even when the member that caused it leaves; only a new sum from zero,
// as in Refresh, brings a value back.
qint64 SubUnset(qint64 a, qint64 b)
{
    return a == -1 || b == -1 ? -1 : a - b;
}

// The member list answers a setting with a selection state, not a bool. Only ssChecked counts as
// true here, every other state as false.
bool IsChecked(TKovSelectionState pState)
{
    return pState == TKovSelectionState::ssChecked;
}

} // namespace

TVirtualRootData::TVirtualRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase)
    : TCustomRootData(pOwner, pListDataBase)
{
    fState.Include(rsIsContainer);
}

TVirtualRootData::~TVirtualRootData()
{
    // Reads the field and not GetIncludedRoots, which could build the list now and link members to
    // an object being destroyed. Only links that point here are cleared, because the list may hold
    // a root that is linked to another container.
    if (fIncludedRoots)
        for (TCustomRootData* member : *fIncludedRoots)
            if (member->Container() == this)
                member->SetContainer(nullptr);
}

// Adds field by field, so one unset field does not make the others unset. The 32-bit counts are
// added as 64-bit numbers and cast back, which leaves -1 as it is.
void TVirtualRootData::AddSizes(TSizeData& pTarget, const TSizeData& pSource)
{
    pTarget.Size = AddUnset(pTarget.Size, pSource.Size);
    pTarget.Allocated = AddUnset(pTarget.Allocated, pSource.Allocated);
    pTarget.Files = static_cast<qint32>(AddUnset(pTarget.Files, pSource.Files));
    pTarget.Folders = static_cast<qint32>(AddUnset(pTarget.Folders, pSource.Folders));
    pTarget.Wasted = AddUnset(pTarget.Wasted, pSource.Wasted);
    pTarget.CDSectors = static_cast<qint32>(AddUnset(pTarget.CDSectors, pSource.CDSectors));
    pTarget.Compression |= pSource.Compression;
}

void TVirtualRootData::SubSizes(TSizeData& pTarget, const TSizeData& pSource)
{
    pTarget.Size = SubUnset(pTarget.Size, pSource.Size);
    pTarget.Allocated = SubUnset(pTarget.Allocated, pSource.Allocated);
    pTarget.Files = static_cast<qint32>(SubUnset(pTarget.Files, pSource.Files));
    pTarget.Folders = static_cast<qint32>(SubUnset(pTarget.Folders, pSource.Folders));
    pTarget.Wasted = SubUnset(pTarget.Wasted, pSource.Wasted);
    pTarget.CDSectors = static_cast<qint32>(SubUnset(pTarget.CDSectors, pSource.CDSectors));
    pTarget.Compression |= pSource.Compression;
}

// --- members -------------------------------------------------------------------------------

TCustomRootDataList* TVirtualRootData::GetIncludedRoots()
{
    // Built once, then kept current by AddRoot, RemoveRoot and ForgetMember. Without a root ID
    // there is no list: -1 is also the parent ID of roots outside a container, so the comparison
    // below would take them all in as members.
    if (!fIncludedRoots) {
        TRootList* list = Program();
        if (!list || fRootID == -1)
            return nullptr;
        // The list only refers to the members; they stand in the program's list as well.
        fIncludedRoots = std::make_unique<TCustomRootDataList>(false);
        for (TCustomRootData* root : *list)
            if (root != this && root->ParentID() == fRootID) {
                fIncludedRoots->Add(root);
                // A link that already exists is kept, and the root is still listed here.
                if (!root->Container())
                    root->SetContainer(this);
            }
    }
    return fIncludedRoots.get();
}

const TCustomRootDataList* TVirtualRootData::MemberRoots() const
{
    // The cast lets const getters trigger the first build of the list, which changes
    // fIncludedRoots and the members' links.
    return const_cast<TVirtualRootData*>(this)->GetIncludedRoots();
}

// Takes a root out of the list and nothing else: sizes, parent ID and views stay as they are. A
// list that was never built is not built for this.
void TVirtualRootData::ForgetMember(TCustomRootData* pRoot)
{
    if (fIncludedRoots)
        fIncludedRoots->Extract(pRoot);
}

// Also true when the list cannot be built. After a false result GetIncludedRoots is not null, and
// the loops in this class dereference it on that ground.
bool TVirtualRootData::IsEmpty()
{
    const TCustomRootDataList* members = GetIncludedRoots();
    return !members || members->IsEmpty();
}

// -1 makes GetFreeSpaceBytes and GetCapacityBytes sum over the members again at their next call.
void TVirtualRootData::MarkDriveSpaceUnset()
{
    fSummedFreeSpace = -1;
    fSummedCapacity = -1;
}

// Moves a root into this container. The order matters: it first leaves its former container, then
// joins the list and takes the parent ID, and only then are its sizes added and its link set.
void TVirtualRootData::AddRoot(TCustomRootData* pRoot, bool pUpdateEnvironment, bool pAddToDirectoryTree)
{
    Q_UNUSED(pAddToDirectoryTree); // the tree follows the members through the main window
    if (!pRoot || pRoot == this)
        return;
    // The former container clears the link and subtracts the sizes from its own total. With the
    // link still set, the check further down would return before the sizes are added here.
    if (pRoot->ParentID() != -1 && pRoot->ParentID() != fRootID)
        if (TRootList* list = Program())
            if (auto* other = dynamic_cast<TVirtualRootData*>(list->GetRootByID(pRoot->ParentID())))
                other->RemoveRoot(pRoot, false, false);
    TCustomRootDataList* members = GetIncludedRoots();
    if (!members) {
        // Without a program list or a root ID nothing can be looked up, so the list starts empty
        // with this root as its first member.
        fIncludedRoots = std::make_unique<TCustomRootDataList>(false);
        members = fIncludedRoots.get();
    }
    if (members->IndexOf(pRoot) < 0)
        members->Add(pRoot);
    if (pRoot->ParentID() != fRootID)
        pRoot->SetParentID(fRootID);
    // A linked root is taken as counted already. Going on would add its sizes a second time; the
    // views are not rebuilt on this path either.
    if (pRoot->Container())
        return;
    pRoot->SetContainer(this);
    AddSizes(GetOriginalSizeData(), pRoot->GetOriginalSizeData());
    AddSizes(SizeData(), pRoot->SizeData());
    MarkDriveSpaceUnset();
    if (pUpdateEnvironment)
        UpdateEnvironment();
}

// The members are added without an update each, so the views are dropped and created once at the
// end and not once per root.
void TVirtualRootData::AddRoots(const TCustomRootDataList& pRoots, bool pUpdateEnvironment,
                                bool pAddToDirectoryTree)
{
    for (TCustomRootData* root : pRoots)
        AddRoot(root, false, pAddToDirectoryTree);
    if (pUpdateEnvironment)
        UpdateEnvironment();
}

// A removal that is not permanent keeps the parent ID, so the root still belongs here by its ID
// and only leaves the current list and size total. A permanent one clears the ID and also takes
// the root out of the original sizes. A root that is not a member is ignored.
void TVirtualRootData::RemoveRoot(TCustomRootData* pRoot, bool pRemovePermanently,
                                  bool pRemoveFromDirectoryTree)
{
    Q_UNUSED(pRemoveFromDirectoryTree);
    TCustomRootDataList* members = GetIncludedRoots();
    if (!members || members->IndexOf(pRoot) < 0)
        return;
    members->Extract(pRoot);
    pRoot->SetContainer(nullptr);
    if (pRemovePermanently) {
        pRoot->SetParentID(-1);
        SubSizes(GetOriginalSizeData(), pRoot->GetOriginalSizeData());
        MarkDriveSpaceUnset();
    }
    SubSizes(SizeData(), pRoot->SizeData());
    // Runs after the root has left the list, so the new views no longer read its tables.
    UpdateEnvironment();
}

void TVirtualRootData::RemoveRoots(const TCustomRootDataList& pRoots, bool pRemovePermanently,
                                   bool pRemoveFromDirectoryTree)
{
    for (TCustomRootData* root : pRoots)
        RemoveRoot(root, pRemovePermanently, pRemoveFromDirectoryTree);
}

// Dissolves the links to the members. Without pDeleteRoot their parent IDs stay, so they can still
// be found as members by ID.
void TVirtualRootData::UngroupAllRoots(bool pDeleteRoot)
{
    if (IsEmpty())
        return;
    for (TCustomRootData* member : *GetIncludedRoots()) {
        member->SetContainer(nullptr);
        if (pDeleteRoot)
            member->SetParentID(-1);
    }
    // Comes after the loop, so that no listed member still carries the ID of a root that is gone.
    if (pDeleteRoot)
        RemoveFromDatabase();
}

// A container has no place on a disk: its name is kept as its path, with the URL prefix in front.
bool TVirtualRootData::Rename(const QString& pNewName)
{
    return UpdatePath(AddUrlPrefix(pNewName));
}

// The views name each member's table and a fixed set of columns, so a change of members calls for
// new ones. The top files are dropped too and come back with the next QueryTopFiles. A failure to
// create the views is not reported from here.
void TVirtualRootData::UpdateEnvironment()
{
    RecreateUnionViews();
    ClearTopFiles();
}

// --- union views -------------------------------------------------------------------------------

QString TVirtualRootData::UnionViewStatement(TDBTableType pTableType, bool pWithMD5)
{
    TCustomRootDataList* members = GetIncludedRoots();
    if (!members)
        return QString();
    // Only the files table is asked for with checksum columns, whatever pWithMD5 says for the
    // other types.
    const QString columns = TableColumnList(pTableType, pWithMD5 && pTableType == tt_files);
    QStringList selects;
    for (TCustomRootData* member : *members) {
        // A member without a first scan adds no select; if no member is left, the statement is
        // empty.
        if (member->FirstScanTime() == 0)
            continue;
        const QString table = member->GetDatabasePrefix(true) + member->GetDataTableOwnerPrefix() +
                              PrefixedTableName(pTableType, member->GetDataTablePrefix());
        // The root ID is written into the select as a constant, so a member with ID 7 gives
        // "SELECT 7, ..." and its rows carry 7 in the view's ROOT_ID column. Its position must
        // stay first, as the view's column list names ROOT_ID first.
        selects << Format("SELECT %d, %s FROM %s", {static_cast<qint64>(member->RootID()), columns, table});
    }
    if (selects.isEmpty())
        return QString();
    QString view = PrefixedTableName(pTableType, FullDataTablePreFix());
    // UNION ALL keeps equal rows; a plain UNION would drop them and make the database compare rows
    // to find them.
    QString unionText = selects.join(QStringLiteral(" UNION ALL "));
    TCustomDataBase* db = GetDataBase();
    // For Access the union is wrapped in an outer select. A single select is no union and goes in
    // as it is.
    if (db && db->CurrentDB() == MS_ACCESS && selects.size() > 1)
        unionText = Format("SELECT * FROM (%s)", {unionText});
    return Format("CREATE VIEW %s (ROOT_ID,%s) AS %s", {view, columns, unionText});
}

bool TVirtualRootData::CreateUnionViews()
{
    // No members is a success with nothing to create, whereas members without any scan are a
    // failure further down.
    if (IsEmpty())
        return true;
    TCustomDataBase* db = GetDataBase();
    if (!db)
        return false;
    // The selects of a union must have the same number of columns. One scanned member that does
    // not calculate checksums, or whose files table lacks the column, therefore takes the checksum
    // columns out of the view for every member.
    bool withMD5 = true;
    bool anyScanned = false;
    for (TCustomRootData* member : *GetIncludedRoots()) {
        if (member->FirstScanTime() == 0)
            continue;
        anyScanned = true;
        if (!member->GetCalcMD5CheckSums() ||
            !member->GetDataBase()->ColumnExistsInTable(member->FilesTable(true), "MD5_CHECKSUM_LOW"))
            withMD5 = false;
    }
    if (!anyScanned)
        return false;
    // Stops at the first view that fails; those created before it stay until the next
    // DropUnionViews.
    for (TDBTableType type : {tt_files, tt_folders, tt_fileversion, tt_folderversion}) {
        const QString sql = UnionViewStatement(type, withMD5);
        bool ok = false;
        try {
            ok = db->ExecuteQuery(sql, {}, false, false, 0);
        } catch (const std::exception& e) {
            // An exception counts as a failed statement: it goes to the debug log with its SQL,
            // and the caller sees only false.
            TMessageManager::Write(QString::fromUtf8(e.what()) + "; SQL: " + sql, mlDebug);
        }
        if (!ok)
            return false;
    }
    return true;
}

bool TVirtualRootData::DropUnionViews()
{
    IRootGateway* gateway = DataGateway();
    return gateway && gateway->DropDataTables(GetDataTablePrefix(), true, true);
}

bool TVirtualRootData::RecreateUnionViews()
{
    // Creation is tried only after a successful drop, because CREATE VIEW fails on a name that
    // still exists.
    return DropUnionViews() && CreateUnionViews();
}

// --- replaced operations -------------------------------------------------------------------------

bool TVirtualRootData::Refresh(const TRootsRecord* pRecord, bool pSetConfigProperties)
{
    const bool result = TCustomRootData::Refresh(pRecord, pSetConfigProperties);
    // The sums replace whatever sizes the base method left. They must start at 0: from -1,
    // AddUnset would never leave the unset value.
    SizeData().Reset(0);
    GetOriginalSizeData().Reset(0);
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots()) {
            AddSizes(SizeData(), member->SizeData());
            AddSizes(GetOriginalSizeData(), member->GetOriginalSizeData());
        }
    return result;
}

// One scanned member is enough, in line with the views, which skip the others.
bool TVirtualRootData::HasBeenScanned()
{
    if (IsEmpty())
        return false;
    return std::any_of(GetIncludedRoots()->begin(), GetIncludedRoots()->end(),
                       [](TCustomRootData* r) { return r->HasBeenScanned(); });
}

bool TVirtualRootData::InScanProgress() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members && members->GetAnyInScanProgress();
}

// The container scans nothing itself; each member gets the same element.
void TVirtualRootData::Scan(TBaseDataHM* pElement)
{
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots())
            member->Scan(pElement);
}

bool TVirtualRootData::AbortScan()
{
    if (IsEmpty())
        return false;
    bool all = true;
    for (TCustomRootData* member : *GetIncludedRoots())
        all = member->AbortScan() && all;
    return all;
}

TRootStates TVirtualRootData::GetState()
{
    TRootStates state = TCustomRootData::GetState();
    state.Include(rsIsContainer);
    return state;
}

// An empty container counts as local; a single member that is not local makes the whole not local.
bool TVirtualRootData::IsLocalFolder() const
{
    const TCustomRootDataList* members = MemberRoots();
    if (!members || members->IsEmpty())
        return true;
    return std::all_of(members->begin(), members->end(),
                       [](TCustomRootData* r) { return r->IsLocalFolder(); });
}

// The base class is asked without the local path option. What the parameter allows here is a
// comparison with the plain path, the form without the URL prefix that Rename puts in front.
bool TVirtualRootData::PathEquals(const QString& pPath, bool pParamMayBeALocalPath) const
{
    if (TCustomRootData::PathEquals(pPath, false))
        return true;
    return pParamMayBeALocalPath && SamePath(GetPlainPath(), pPath);
}

// There is no single volume to ask, so fixed values are filled in and the system is not called.
quint32 TVirtualRootData::QueryVolumeInformation()
{
    fFileSystemName = QCoreApplication::translate("TVirtualRootData", "Container");
    fVolumeName.clear();
    fVolumeQueryState = 1;
    return 0;
}

namespace {

// Sums a drive value over the members, each drive once; unset when a member's
// value is unset.
qint64 SumPerDrive(const TCustomRootDataList* pMembers, qint64 (TCustomRootData::*pValue)() const)
{
    if (!pMembers)
        return 0;
    // Members on one drive report the same drive value. With members on C:\A, C:\B and D:\, the
    // value of C: is added once, from C:\A, and that of D: once.
    qint64 sum = 0;
    QStringList drives;
    for (TCustomRootData* member : *pMembers) {
        const QString drive = member->DriveRoot();
        if (std::any_of(drives.begin(), drives.end(),
                        [&](const QString& d) { return TPath::ShareSameRoot(d, drive); }))
            continue;
        const qint64 value = (member->*pValue)();
        // Leaves at once, since a sum with one drive missing would look like a real value.
        if (value == -1)
            return -1;
        sum += value;
        drives << drive;
    }
    return sum;
}

} // namespace

// The sum is kept until MarkDriveSpaceUnset. As -1 also means "not summed yet", an unset result is
// tried again at every call.
qint64 TVirtualRootData::GetFreeSpaceBytes() const
{
    if (fSummedFreeSpace == -1)
        fSummedFreeSpace = SumPerDrive(MemberRoots(), &TCustomRootData::GetFreeSpaceBytes);
    return fSummedFreeSpace;
}

// Not cached, unlike free space and capacity: each call asks the members again.
qint64 TVirtualRootData::GetUsedSpaceBytes() const
{
    return SumPerDrive(MemberRoots(), &TCustomRootData::GetUsedSpaceBytes);
}

qint64 TVirtualRootData::GetCapacityBytes() const
{
    if (fSummedCapacity == -1)
        fSummedCapacity = SumPerDrive(MemberRoots(), &TCustomRootData::GetCapacityBytes);
    return fSummedCapacity;
}

// The members' common cluster size, or 1 when they differ or there are none.
quint32 TVirtualRootData::GetClusterSize() const
{
    const TCustomRootDataList* members = MemberRoots();
    if (!members || members->IsEmpty())
        return 1;
    const quint32 first = members->Items(0)->GetClusterSize();
    for (TCustomRootData* member : *members)
        if (member->GetClusterSize() != first)
            return 1;
    return first;
}

// Adds up the members' durations. Where scans ran side by side, the sum is longer than the time
// that passed.
TDateTime TVirtualRootData::GetLastDuration() const
{
    TDateTime sum = 0;
    if (const TCustomRootDataList* members = MemberRoots())
        for (TCustomRootData* member : *members)
            sum += member->GetLastDuration();
    return sum;
}

// A text is given only when every member shows the same one, ignoring case; a mixed container
// shows none.
QString TVirtualRootData::GetStatusText() const
{
    const TCustomRootDataList* members = MemberRoots();
    if (!members || members->IsEmpty())
        return QString();
    const QString first = members->Items(0)->GetStatusText();
    for (TCustomRootData* member : *members)
        if (member->GetStatusText().compare(first, Qt::CaseInsensitive) != 0)
            return QString();
    return first;
}

QString TVirtualRootData::GetServerNames() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members ? members->GetServerNames() : QString();
}

QString TVirtualRootData::GetRemoteDatabase() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members ? members->GetRemoteDatabase() : QString();
}

QString TVirtualRootData::GetUserName() const
{
    const TCustomRootDataList* members = MemberRoots();
    // The fallback applies only when there is no list at all. An empty list is still asked and
    // gives its own answer.
    return members ? members->GetUserName() : QStringLiteral("INVALID");
}

QString TVirtualRootData::GetPassword() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members ? members->GetPassword() : QString();
}

QString TVirtualRootData::GetCostUnit() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members ? members->GetCostUnit() : QString();
}

double TVirtualRootData::GetCostPerGB() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members ? members->GetCostPerGB() : 0;
}

qint32 TVirtualRootData::GetArchiveInterval() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members ? members->GetArchiveInterval() : -2;
}

// The settings from here to GetCalcDirTreeSim are true only if the member list reports them as
// checked; without a list they are false.
bool TVirtualRootData::GetFollowLinks() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members && IsChecked(members->GetFollowLinks());
}

bool TVirtualRootData::GetTrackHardLinksAndADS() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members && IsChecked(members->GetTrackHardLinksAndADS());
}

bool TVirtualRootData::GetChangeJournalActive() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members && IsChecked(members->GetChangeJournalActive());
}

bool TVirtualRootData::GetCalcMD5CheckSums() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members && IsChecked(members->GetCalcMD5CheckSums());
}

bool TVirtualRootData::GetCalcDirTreeSim() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members && IsChecked(members->GetCalcDirTreeSim());
}

const TCustomScheduleTrigger* TVirtualRootData::GetScheduleTrigger() const
{
    const TCustomRootDataList* members = MemberRoots();
    return members ? members->GetScheduleTrigger() : nullptr;
}

TPathPatterns* TVirtualRootData::GetExcludePatterns()
{
    const TCustomRootDataList* members = GetIncludedRoots();
    return members ? members->GetExcludePatterns() : nullptr;
}

// The setters hand the value to each member and store nothing here; the matching getters read it
// back from the members. On an empty container a set value is therefore lost.
void TVirtualRootData::SetCalcMD5CheckSums(bool pValue)
{
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots())
            member->SetCalcMD5CheckSums(pValue);
}

void TVirtualRootData::SetCalcDirTreeSim(bool pValue)
{
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots())
            member->SetCalcDirTreeSim(pValue);
}

void TVirtualRootData::SetArchiveInterval(qint32 pValue)
{
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots())
            member->SetArchiveInterval(pValue);
}

void TVirtualRootData::ApplyExcludePatterns(const QStringList& pPatterns)
{
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots())
            member->ApplyExcludePatterns(pPatterns);
}

void TVirtualRootData::UpdateScanCredentials(const QString& pUserName, const QString& pPassword)
{
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots())
            member->UpdateScanCredentials(pUserName, pPassword);
}

void TVirtualRootData::UpdateScanCredentialsUser(const QString& pUserName)
{
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots())
            member->UpdateScanCredentialsUser(pUserName);
}

void TVirtualRootData::UpdateScanCredentialsPassword(const QString& pPassword)
{
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots())
            member->UpdateScanCredentialsPassword(pPassword);
}

TDateTime TVirtualRootData::GetHistoryBegin()
{
    if (fHistoryBeginTime != 0)
        return fHistoryBeginTime;
    // The latest beginning is taken, because only from then on does each member have data:
    // beginnings on day 10 and day 20 give day 20.
    TDateTime latest = 0;
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots())
            latest = std::max(latest, member->GetHistoryBegin());
    fFirstScanTime = latest;
    return latest;
}

TDateTime TVirtualRootData::GetHistoryEnd()
{
    if (fHistoryEndTime != 0)
        return fHistoryEndTime;
    TDateTime earliest = 0;
    // The flag is needed because the start value 0 would win every comparison for the minimum.
    // Ends on day 30 and day 25 give 25, the last day that both members reach.
    bool first = true;
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots()) {
            const TDateTime end = member->GetHistoryEnd();
            earliest = first ? end : std::min(earliest, end);
            first = false;
        }
    fLastScanTime = earliest;
    return earliest;
}

void TVirtualRootData::CalculateSizeGrowth(TDateTime, TViewType pIncreaseType, bool)
{
    TSizeIncrease& increase = GetSizeIncrease(pIncreaseType);
    // A value that is set, being calculated or failed is left alone; a new sum needs the value to
    // be reset first.
    if (increase.IsCalculating() || increase.IsSet() || increase.CalculationFailed())
        return;
    increase.Reset();
    if (IsEmpty())
        return;
    // The members' values as they are; one not set (still calculating,
    // failed or never asked) leaves the sum unset, to be summed again later.
    TSizeIncrease sum;
    for (TCustomRootData* member : *GetIncludedRoots()) {
        const TSizeIncrease& value = member->GetSizeIncrease(pIncreaseType);
        if (!value.IsSet())
            return;
        // Summed in a local object, so that the early return above leaves no partial sum in the
        // increase shown for the container.
        sum.Add(value);
    }
    increase.Assign(sum);
}

void TVirtualRootData::QueryTopFiles()
{
    ClearTopFiles();
    if (IsEmpty())
        return;
    for (TCustomRootData* member : *GetIncludedRoots()) {
        // A member's list is queried only if it is still empty. AddBiggest then merges it without
        // changing it, so the member keeps its list for its own use.
        if (member->TopFilesEmpty())
            member->QueryTopFiles();
        GetTopFiles().AddBiggest(member->GetTopFiles());
    }
}

void TVirtualRootData::CheckDataConsistency()
{
    if (!IsEmpty())
        for (TCustomRootData* member : *GetIncludedRoots())
            member->CheckDataConsistency();
}

// One member that is still checking is enough.
bool TVirtualRootData::CheckDataConsistencyExecuting()
{
    if (IsEmpty())
        return false;
    return std::any_of(GetIncludedRoots()->begin(), GetIncludedRoots()->end(),
                       [](TCustomRootData* r) { return r->CheckDataConsistencyExecuting(); });
}

// Clears the parent IDs of the members, so that they go on as roots of their own and do not refer
// to a deleted container. This is what the note in GetRemoveMessage tells the user.
void TVirtualRootData::PrepareBeforeDelete()
{
    if (IsEmpty())
        return;
    if (TRootList* list = Program())
        for (TCustomRootData* root : *list)
            if (root->ParentID() == fRootID)
                root->SetParentID(-1);
}

QString TVirtualRootData::GetRemoveMessage()
{
    return Format("Remove %s \"%s\" from the database?",
                  {QCoreApplication::translate("TVirtualRootData", "Container"), GetPlainPath()}) +
           "\n\n" + QCoreApplication::translate("TVirtualRootData", "Note: All included scans will persist.");
}

std::unique_ptr<TCustomMetaDataCache> TVirtualRootData::CreateMetaDataCache() const
{
    return std::make_unique<TVirtualRootMetaDataCache>();
}

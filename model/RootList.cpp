/*
 * Keeps the program's list of scan roots in step with the records in the database and answers
 * questions about groups of roots. The plain list can own its roots or merely refer to them, and
 * it reduces per-root settings to one shared value or a "differs" marker. The database-backed list
 * reads records, sorts them into visible and excluded roots, then updates, creates or removes root
 * objects under a lock. Outside the service build a background thread repeats the reading and
 * queues each result to the main thread, the only place where that thread lets roots change. The
 * thread has to stop before the list goes away.
 */
#include "RootList.h"

#ifndef HARROWMERE_SERVICE
#include "GlobalOptionsHM.h"
#include "RootGateway.h"
#include "VirtualRootData.h"
#endif

#include "CommonMessageManager.h"
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "Exceptions.h"
#include "MainThread.h"
#include "Path.h"
#include "PatternMatching.h"
#include "RootKinds.h"
#include "RootOptions.h"
#include "ScheduleTrigger.h"
#include "StringUtils.h"
#include "SystemUtils.h"
#include "UserAccounts.h"

#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>

// --- TCustomRootDataList ----------------------------------------------------------------------

TCustomRootDataList::TCustomRootDataList(bool pOwnsObjects) : fOwnsObjects(pOwnsObjects) {}

TCustomRootDataList::~TCustomRootDataList()
{
    Clear();
}

// Null and duplicates are ignored. An owning list relies on this, because a root stored twice
// would be deleted twice.
void TCustomRootDataList::Add(TCustomRootData* pRoot)
{
    if (pRoot && !fItems.contains(pRoot))
        fItems.append(pRoot);
}

int TCustomRootDataList::IndexOf(const TCustomRootData* pRoot) const
{
    // The cast only satisfies the element type of the list; the pointer is compared, never written
    // through.
    return static_cast<int>(fItems.indexOf(const_cast<TCustomRootData*>(pRoot)));
}

void TCustomRootDataList::Delete(int pIndex)
{
    // Taken out before it is deleted, so code running in the root's destructor no longer finds it
    // in the list. pIndex must be a valid position, since takeAt does not accept others.
    TCustomRootData* root = fItems.takeAt(pIndex);
    if (fOwnsObjects)
        delete root;
}

// In an owning list this also destroys pRoot, so the caller's pointer is dead after a true result.
// Extract is the way to take a root out alive.
bool TCustomRootDataList::Remove(TCustomRootData* pRoot)
{
    const int index = IndexOf(pRoot);
    if (index < 0)
        return false;
    Delete(index);
    return true;
}

// Never deletes, even in an owning list: whoever calls this takes over the root. Null means that
// it was not in the list.
TCustomRootData* TCustomRootDataList::Extract(TCustomRootData* pRoot)
{
    const int index = IndexOf(pRoot);
    return index < 0 ? nullptr : fItems.takeAt(index);
}

void TCustomRootDataList::Clear()
{
    // The list is emptied by the swap before the first root is deleted, so a destructor that looks
    // at this list sees no half-destroyed neighbours.
    QList<TCustomRootData*> items;
    items.swap(fItems);
    if (fOwnsObjects)
        qDeleteAll(items);
}

// pCompare returns a negative number when the first root belongs before the second. The sort is
// stable, so roots that compare equal keep their present order.
void TCustomRootDataList::Sort(
    const std::function<int(const TCustomRootData*, const TCustomRootData*)>& pCompare)
{
    std::stable_sort(fItems.begin(), fItems.end(),
                     [&](const TCustomRootData* a, const TCustomRootData* b) { return pCompare(a, b) < 0; });
}

namespace {

TKovSelectionState StateOf(bool pValue)
{
    return pValue ? TKovSelectionState::ssChecked : TKovSelectionState::ssUnChecked;
}

// Reduces a yes/no setting to one check box state: checked or unchecked when the roots agree,
// grayed when they differ or the list is empty. For true, true, false the loop stops at the third
// root with ssGrayed.
template <typename F> TKovSelectionState CommonState(const TCustomRootDataList& pList, F pGet)
{
    if (pList.IsEmpty())
        return TKovSelectionState::ssGrayed;
    const TKovSelectionState first = StateOf(pGet(pList[0]));
    for (TCustomRootData* root : pList) {
        if (StateOf(pGet(root)) != first)
            return TKovSelectionState::ssGrayed;
    }
    return first;
}

// The roots' text when all are equal ignoring case, else pDiffering.
template <typename F>
QString CommonText(const TCustomRootDataList& pList, F pGet, const QString& pDiffering = QString())
{
    if (pList.IsEmpty())
        return pDiffering;
    // The spelling of the first root is what comes back, although the others may differ from it in
    // case.
    const QString first = pGet(pList[0]);
    for (TCustomRootData* root : pList) {
        if (pGet(root).compare(first, Qt::CaseInsensitive) != 0)
            return pDiffering;
    }
    return first;
}

// Whether any root, members of merged roots included, passes the test.
template <typename F> bool AnyIncludingMembers(const TCustomRootDataList& pList, F pTest)
{
    for (TCustomRootData* root : pList) {
        if (pTest(root))
            return true;
        if (const TCustomRootDataList* members = root->MemberRoots()) {
            if (AnyIncludingMembers(*members, pTest))
                return true;
        }
    }
    return false;
}

} // namespace

TKovSelectionState TCustomRootDataList::GetFollowLinks() const
{
    return CommonState(*this, [](TCustomRootData* r) { return r->GetFollowLinks(); });
}

TKovSelectionState TCustomRootDataList::GetTrackHardLinksAndADS() const
{
    return CommonState(*this, [](TCustomRootData* r) { return r->GetTrackHardLinksAndADS(); });
}

TKovSelectionState TCustomRootDataList::GetCalcMD5CheckSums() const
{
    return CommonState(*this, [](TCustomRootData* r) { return r->GetCalcMD5CheckSums(); });
}

TKovSelectionState TCustomRootDataList::GetCalcDirTreeSim() const
{
    return CommonState(*this, [](TCustomRootData* r) { return r->GetCalcDirTreeSim(); });
}

TKovSelectionState TCustomRootDataList::GetChangeJournalActive() const
{
    return CommonState(*this, [](TCustomRootData* r) { return r->GetChangeJournalActive(); });
}

// -2 stands for "no common value", both for differing intervals and for an empty list.
qint32 TCustomRootDataList::GetArchiveInterval() const
{
    if (IsEmpty())
        return -2;
    const qint32 first = fItems.first()->GetArchiveInterval();
    for (TCustomRootData* root : fItems) {
        if (root->GetArchiveInterval() != first)
            return -2;
    }
    return first;
}

// Null has three causes: an empty list, roots without a trigger, and roots whose triggers differ.
// Otherwise the pointer is the first root's own trigger, not a copy, so it should not be kept
// across a change to that root.
const TCustomScheduleTrigger* TCustomRootDataList::GetScheduleTrigger() const
{
    if (IsEmpty())
        return nullptr;
    const TCustomScheduleTrigger* first = fItems.first()->GetScheduleTrigger();
    for (TCustomRootData* root : fItems) {
        const TCustomScheduleTrigger* trigger = root->GetScheduleTrigger();
        // One root with a trigger and one without count as different, which also keeps Equals from
        // being called with a null first.
        if ((trigger == nullptr) != (first == nullptr))
            return nullptr;
        if (trigger && !trigger->Equals(first))
            return nullptr;
    }
    return first;
}

// Gives each root the schedule of pValue, or none when pValue is null. A merged root passes the
// value on to its members and is not set itself. Roots that already have the wanted schedule are
// skipped, so they see no SetScheduleTrigger call.
void TCustomRootDataList::ApplyScheduleTrigger(const TCustomScheduleTrigger* pValue)
{
    // Copied first: pValue may be the trigger of one of the roots.
    std::unique_ptr<TCustomScheduleTrigger> value;
    if (pValue)
        value = TCustomScheduleTrigger::CreateScheduleTrigger(
            pValue->ScheduleType(), pValue->ScanTime(), pValue->GetInterval(), pValue->GetDaysOfTheWeek(),
            pValue->GetDaysOfTheMonth());
    const TCustomScheduleTrigger* wanted = value.get();
    for (TCustomRootData* root : fItems) {
        if (const TCustomRootDataList* members = root->MemberRoots()) {
            const_cast<TCustomRootDataList*>(members)->ApplyScheduleTrigger(wanted);
            continue;
        }
        const TCustomScheduleTrigger* current = root->GetScheduleTrigger();
        // With a wanted trigger, a root is skipped if its own is equal; with none wanted, it is
        // skipped if it has none.
        if (wanted ? (current && current->Equals(wanted)) : current == nullptr)
            continue;
        if (wanted)
            root->SetScheduleTrigger(wanted->ScheduleType(), wanted->ScanTime(), wanted->GetInterval(),
                                     wanted->GetDaysOfTheWeek(), wanted->GetDaysOfTheMonth(), true, true);
        else
            root->SetScheduleTrigger(TScheduleType::st_None, 0, 1, {}, {}, true, true);
    }
}

// True for an empty list as well, as all_of finds no root that fails; callers that need a
// selection must test for that themselves.
bool TCustomRootDataList::GetEnableNTFSChangeJournal() const
{
    return std::all_of(fItems.begin(), fItems.end(),
                       [](TCustomRootData* r) { return r->IsLocalFolder() && r->IsNTFSDrive(); });
}

TPathPatterns* TCustomRootDataList::GetExcludePatterns() const
{
    TPathPatterns* result = nullptr;
    for (TCustomRootData* root : fItems) {
        TPathPatterns* patterns = root->GetExcludePatterns();
        // Roots without patterns do not count as a difference here, unlike roots without a trigger
        // in GetScheduleTrigger. Patterns P, none, P give P; patterns P, Q give null.
        if (!patterns)
            continue;
        if (!result)
            result = patterns;
        else if (!result->Equals(patterns))
            return nullptr;
    }
    return result;
}

QString TCustomRootDataList::GetFullPath() const
{
    QString result;
    for (TCustomRootData* root : fItems) {
        if (result.isEmpty())
            result = root->FullPath();
        else if (result.compare(root->FullPath(), Qt::CaseInsensitive) != 0)
            return QString();
    }
    return result;
}

QString TCustomRootDataList::GetServerNames() const
{
    return CommonText(*this, [](TCustomRootData* r) { return r->GetServerNames(); });
}

QString TCustomRootDataList::GetRemoteDatabase() const
{
    return CommonText(*this, [](TCustomRootData* r) { return r->GetRemoteDatabase(); });
}

// Differing names give the word INVALID instead of an empty text, so they can be told apart from
// roots that all have a blank user name. An empty list gives INVALID too.
QString TCustomRootDataList::GetUserName() const
{
    return CommonText(
        *this, [](TCustomRootData* r) { return r->GetUserName(); }, QStringLiteral("INVALID"));
}

QString TCustomRootDataList::GetPassword() const
{
    return CommonText(*this, [](TCustomRootData* r) { return r->GetPassword(); });
}

// A merged root has to pass the test itself and so do its members, at every depth. An empty list
// passes.
bool TCustomRootDataList::GetAllInScanProgressOrScanNowSet() const
{
    for (TCustomRootData* root : fItems) {
        if (!root->ScanNow() && !root->InScanProgress())
            return false;
        if (const TCustomRootDataList* members = root->MemberRoots()) {
            if (!members->GetAllInScanProgressOrScanNowSet())
                return false;
        }
    }
    return true;
}

bool TCustomRootDataList::GetAnyInScanProgress() const
{
    return std::any_of(fItems.begin(), fItems.end(), [](TCustomRootData* r) { return r->InScanProgress(); });
}

#ifndef HARROWMERE_SERVICE
QString TCustomRootDataList::GetAuthorizedUsers() const
{
    return CommonText(*this, [](TCustomRootData* r) { return r->AuthorizedUsers(); });
}

QString TCustomRootDataList::GetCostUnit() const
{
    return CommonText(*this, [](TCustomRootData* r) { return r->GetCostUnit(); });
}

// -1 marks differing costs or an empty list. The comparison is exact, so amounts that differ only
// by rounding count as different.
double TCustomRootDataList::GetCostPerGB() const
{
    if (IsEmpty())
        return -1;
    const double first = fItems.first()->GetCostPerGB();
    for (TCustomRootData* root : fItems) {
        if (root->GetCostPerGB() != first)
            return -1;
    }
    return first;
}
#endif

// Classifies a selection by merged roots first and by membership second. Five roots with two
// merged ones are ssMixed; five plain roots, two of them inside a container, are ssOnlyRootsMixed.
// Containers are looked at only when no merged root is selected.
TSelectionState TCustomRootDataList::GetSelection() const
{
    if (IsEmpty())
        return TSelectionState::ssNone;
    const int merged = VitualRootCount();
    if (merged == Count())
        return TSelectionState::ssOnlyContainers;
    if (merged > 0)
        return TSelectionState::ssMixed;
    bool withContainer = false;
    bool withoutContainer = false;
    // A ParentID of -1 means the root is in no container. Both flags can end up set, which is the
    // mixed case below.
    for (TCustomRootData* root : fItems)
        (root->ParentID() == -1 ? withoutContainer : withContainer) = true;
    if (!withContainer)
        return TSelectionState::ssOnlyRoots;
    return withoutContainer ? TSelectionState::ssOnlyRootsMixed : TSelectionState::ssOnlyRootsInContainers;
}

// Roots without a container are passed over, so one contained root among loose ones still yields
// its container. Null means no container at all or at least two different ones.
TCustomRootData* TCustomRootDataList::GetParent() const
{
    TCustomRootData* result = nullptr;
    for (TCustomRootData* root : fItems) {
        TCustomRootData* container = root->Container();
        if (!container)
            continue;
        if (!result)
            result = container;
        else if (container != result)
            return nullptr;
    }
    return result;
}

bool TCustomRootDataList::AnyRootLocatedOnARemoteDatabase() const
{
    return std::any_of(fItems.begin(), fItems.end(),
                       [](TCustomRootData* r) { return !r->GetRemoteDatabase().isEmpty(); });
}

bool TCustomRootDataList::AnyRootScannedInDatabase(const QString& pDatabaseName) const
{
    return std::any_of(fItems.begin(), fItems.end(), [&](TCustomRootData* r) {
        return r->GetRemoteDatabase().compare(pDatabaseName, Qt::CaseInsensitive) == 0 && r->HasBeenScanned();
    });
}

// An empty list gives a null pointer, not an empty list of IDs, so the result must be tested
// before use.
std::unique_ptr<QList<int>> TCustomRootDataList::GetRootIDs() const
{
    if (IsEmpty())
        return nullptr;
    auto ids = std::make_unique<QList<int>>();
    for (TCustomRootData* root : fItems)
        ids->append(root->RootID());
    return ids;
}

// Counts only the roots directly in this list; merged roots among the members of another are not
// included, which is what GetSelection compares with Count().
int TCustomRootDataList::VitualRootCount() const
{
    return static_cast<int>(
        std::count_if(fItems.begin(), fItems.end(), [](TCustomRootData* r) { return r->IsVirtualRoot(); }));
}

bool TCustomRootDataList::PhysicalRootsIncluded() const
{
    return AnyIncludingMembers(*this, [](TCustomRootData* r) { return !r->IsVirtualRoot(); });
}

// Phrased as the absence of other kinds, so it is also true for an empty list. Use
// AnyWindowsScansIncluded when at least one such scan must be present.
bool TCustomRootDataList::OnlyWindowsScansIncluded() const
{
    return !AnyIncludingMembers(*this,
                                [](TCustomRootData* r) { return r->IsSSHScan() || r->IsExchangeScan(); });
}

bool TCustomRootDataList::AnyWindowsScansIncluded() const
{
    return AnyIncludingMembers(*this, [](TCustomRootData* r) { return r->IsWindowsScan(); });
}

bool TCustomRootDataList::AnyExchangeScansIncluded() const
{
    return AnyIncludingMembers(*this, [](TCustomRootData* r) { return r->IsExchangeScan(); });
}

bool TCustomRootDataList::AnyRedemptionScansIncluded() const
{
    return AnyIncludingMembers(*this, [](TCustomRootData* r) {
        // The setting exists on the Exchange class only, hence the cast; a root of another class
        // fails the test instead of being misread.
        const auto* exchange = dynamic_cast<const TExchangeRootData*>(r);
        return r->IsExchangeScan() && exchange && exchange->GetScanWithRedemption();
    });
}

bool TCustomRootDataList::OnlyExchangeScansIncluded() const
{
    return !AnyIncludingMembers(*this,
                                [](TCustomRootData* r) { return r->IsWindowsScan() || r->IsSSHScan(); });
}

int TRootPathComparer::Compare(const TCustomRootData* pLeft, const TCustomRootData* pRight)
{
    return CompareTextLogical(pLeft->GetLocalPath(), pRight->GetLocalPath());
}

// One program-wide list, created on first use. It does not own its roots, so a root must be
// removed from here before it is deleted, as RemoveVirtualRoot does.
TCustomRootDataList& ShownRoots()
{
    static TCustomRootDataList shown(false);
    return shown;
}

// --- the interval refresh ---------------------------------------------------------------------------

#ifndef HARROWMERE_SERVICE
class TRootList::TRefreshThread {
public:
    // The interval is in milliseconds and a negative one becomes 0. The thread starts in the body,
    // after all members have been initialised, because Execute uses the mutex and flags at once.
    TRefreshThread(TRootList* pList, int pInterval, TAfterRootRefreshEvent pEvent)
        : fList(pList), fInterval(std::max(pInterval, 0)), fEvent(std::move(pEvent)),
          fAlive(std::make_shared<std::atomic<bool>>(true))
    {
        fThread = std::thread([this] { Execute(); });
    }
    ~TRefreshThread() { Terminate(); }

    // Stops the loop and waits for it, including a database read that is under way. Belongs on the
    // main thread: queued functions run there too, so none can be halfway through when fAlive
    // turns false. A second call does no harm, as the thread is no longer joinable.
    void Terminate()
    {
        // Disarms functions already queued to the main thread; joining the worker alone would not
        // stop those from touching the list later.
        fAlive->store(false);
        {
            std::lock_guard guard(fMutex);
            fTerminated = true;
        }
        fWake.notify_all();
        // A thread cannot join itself, so a call from the worker only sets the flags and lets the
        // loop run out.
        if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id())
            fThread.join();
    }
    void SetPaused(bool pPaused)
    {
        {
            std::lock_guard guard(fMutex);
            fPaused = pPaused;
        }
        fWake.notify_all();
    }

private:
    void Execute()
    {
        for (;;) {
            {
                std::unique_lock lock(fMutex);
                // A pause takes effect only here, at the start of a round. Termination also ends
                // the wait, otherwise a paused thread could never be joined.
                fWake.wait(lock, [this] { return fTerminated || !fPaused; });
                if (fTerminated)
                    break;
            }
            // Only the reading happens here: the roots themselves are made,
            // changed and freed on the main thread, where the window's tree
            // and lists use them.
            auto records = std::make_shared<std::vector<TRootsRecord>>();
            bool read = false;
            try {
                read = fList->ReadRootsRecords(*records);
            } catch (const std::exception& e) {
                TCommonMessageManager::WriteError("Refreshing the root list failed: " + ExceptionMessage(e));
            }
            // Asked here on the worker because it may touch the connection; the main thread then
            // receives a finished answer.
            bool connected = fList->IsConnected();
            // Held from the fTerminated check through the queueing, so no new function is queued
            // once Terminate has set that flag. The wait below releases it while sleeping.
            std::unique_lock lock(fMutex);
            if (fTerminated)
                break;
            auto alive = fAlive;
            auto event = fEvent;
            TRootList* list = fList;
            // Captures copies and shared pointers but not this, since it may run after the thread
            // object is gone. The raw list pointer is used only after the alive check.
            MainThread::Queue([alive, event, list, records, read, connected] {
                if (!*alive)
                    return;
                bool changed = false;
                // A failed read must not be applied: its empty or partial records would make
                // ApplyRootsRecords remove roots that still exist.
                if (read) {
                    try {
                        changed = list->ApplyRootsRecords(*records, false);
                    } catch (const std::exception& e) {
                        TCommonMessageManager::WriteError("Refreshing the root list failed: " +
                                                          ExceptionMessage(e));
                    }
                }
                // Called after a failed read too, with changed false, so that a lost connection
                // still reaches the listener.
                if (event)
                    event(changed, connected);
            });
            // Only termination cuts this wait short. With an interval of 2000, pausing after 500
            // and resuming after 700 milliseconds changes nothing: the next read still begins at
            // about 2000.
            fWake.wait_for(lock, std::chrono::milliseconds(fInterval), [this] { return fTerminated; });
            if (fTerminated)
                break;
        }
        // Connections are handed out per thread, so the worker has to close its own before it
        // ends.
        TDBConnectionPool::CloseThreadConnections();
    }

    TRootList* fList;
    int fInterval;
    TAfterRootRefreshEvent fEvent;
    std::shared_ptr<std::atomic<bool>> fAlive;
    std::mutex fMutex;
    std::condition_variable fWake;
    bool fTerminated = false;
    bool fPaused = false;
    std::thread fThread;
};
#endif

// --- TRootList ------------------------------------------------------------------------------------

namespace {

#ifndef HARROWMERE_SERVICE
std::mutex& UserTestLock()
{
    static std::mutex lock;
    return lock;
}

// Shared by all root lists and read from IsHidden, so access goes through UserTestLock.
TRootList::TUserIncludedTest& UserTest()
{
    static TRootList::TUserIncludedTest test;
    return test;
}

QString WithoutDomain(const QString& pName)
{
    const qsizetype slash = pName.lastIndexOf(u'\\');
    QString name = slash < 0 ? pName : pName.mid(slash + 1);
    const qsizetype at = name.indexOf(u'@');
    return at < 0 ? name : name.left(at);
}
#endif

} // namespace

TRootList::TRootList(TDBConnectionPtr pConnection, const QStringList* pIncludedDatabases,
                     TRootAccess pDBRootAccess)
    : TCustomRootDataList(true), fIncludeDatabases(pIncludedDatabases)
{
    // Access rights are set on both lists first, because ReConnect at the end already reads the
    // database and creates roots.
    SetDBRootAccess(pDBRootAccess);
    fExcludedRoots.SetDBRootAccess(pDBRootAccess);
#ifdef HARROWMERE_SERVICE
    fComputerName = TPath::ComputerName();
#endif
    ReConnect(std::move(pConnection));
}

TRootList::~TRootList()
{
#ifndef HARROWMERE_SERVICE
    // Must come first: the worker reads through this list and would otherwise run on while its
    // members are being destroyed.
    DeActivateIntervalRefresh();
#endif
    fExcludedRoots.Clear();
    // Deletes the roots while the members of this class still exist; the base destructor then
    // finds an empty list.
    TCustomRootDataList::Clear();
}

// Drops the current roots, imported ones included, and loads those of the new connection.
// fBeforeDeleteRoot is not called for them, so pointers to old roots must be given up beforehand.
// The database type and prefix are worked out before Refresh, whose query needs the prefix.
void TRootList::ReConnect(TDBConnectionPtr pConnection)
{
    fConnection = std::move(pConnection);
    const QString connectionString = ConnectionString();
    fCurrentDB = connectionString.isEmpty() ? UNDEF : ConnectionStringToDBType(connectionString);
    fDatabasePrefix =
        connectionString.isEmpty() ? QString() : DatabaseQualifierPrefix(connectionString, fCurrentDB, false);
    TCustomRootDataList::Clear();
    Refresh(true);
}

QString TRootList::ConnectionString() const
{
    return fConnection ? fConnection->ConnectionString() : QString();
}

// A connection is used only on the thread that owns it. That thread gets fConnection itself,
// another gets one from the pool with the same connection string. Null means there is no
// connection at all.
TDBConnectionPtr TRootList::ThreadConnection() const
{
    if (!fConnection)
        return nullptr;
    if (fConnection->OwnerThread() == QThread::currentThread())
        return fConnection;
    return TDBConnectionPool::ForThread(fConnection->ConnectionString());
}

// Obtaining the connection can throw as well; that counts as not connected, so callers need no
// handler of their own.
bool TRootList::IsConnected() const
{
    try {
        TDBConnectionPtr connection = ThreadConnection();
        return connection && connection->Connected();
    } catch (const std::exception&) {
        return false;
    }
}

// Decides whether a record goes to fExcludedRoots. Each filter applies only if the record has
// enough fields to contain its column; a shorter record passes.
bool TRootList::IsHidden(const TRootsRecord& pRecord) const
{
    // No database list means no filter, whereas a list with no entries hides every record that has
    // this column.
    if (fIncludeDatabases && pRecord.FieldCount() > rcDATA_BASE) {
        const QString database = pRecord.AsText(rcDATA_BASE);
        const bool included =
            std::any_of(fIncludeDatabases->begin(), fIncludeDatabases->end(),
                        [&](const QString& e) { return e.compare(database, Qt::CaseInsensitive) == 0; });
        if (!included)
            return true;
    }
#ifndef HARROWMERE_SERVICE
    if (pRecord.FieldCount() > rcROLE_READ_DATA) {
        const QString users = pRecord.AsText(rcROLE_READ_DATA);
        // An empty user list leaves the root visible to everyone.
        if (!users.isEmpty()) {
            const QString verified = TRootOptions::Current().OLEAuthentificatedUser;
            const QString user = verified.isEmpty() ? TUser::GetLoggedOnUser() : verified;
            TUserIncludedTest test;
            {
                // Copied under the lock and called after its release, so a slow test blocks nobody
                // and may itself call SetUserIncludedTest.
                std::lock_guard guard(UserTestLock());
                test = UserTest();
            }
            if (!(test ? test(user, users) : IsUserIncluded(user, users)))
                return true;
        }
    }
#endif
    return false;
}

// False means either that reading failed or that nothing changed; the result does not tell the two
// apart.
bool TRootList::Refresh(bool pSetConfigProps)
{
    std::vector<TRootsRecord> records;
    if (!ReadRootsRecords(records))
        return false;
    return ApplyRootsRecords(records, pSetConfigProps);
}

// Touches no root objects, which is why the refresh thread may call it. False means not connected
// or a failed query; true with no records is a valid result, and applying it removes the roots
// that came from the database.
bool TRootList::ReadRootsRecords(std::vector<TRootsRecord>& pRecords)
{
    if (!IsConnected())
        return false;
    const QString sql = TCustomRootData::GetRootsQuery(fDatabasePrefix);
    TDBConnectionPtr connection = ThreadConnection();
    TDBRecordSetPtr recordSet;
    try {
        recordSet = connection->Query(sql);
    } catch (const EOleException& e) {
        // Reported once per distinct failure: the list is re-read every
        // second or two and would flood the log otherwise.
        std::lock_guard guard(fErrorLock);
        // Only the latest message is remembered: failures A, A, B, A give three log entries.
        if (e.Message().compare(fLastErrorMsg, Qt::CaseInsensitive) != 0) {
            LogDatabaseError(e.Message(), sql, 2, connection->CommandTimeout());
            fLastErrorMsg = e.Message();
        }
        return false;
    }
    try {
        for (; !recordSet->Eof(); recordSet->MoveNext())
            pRecords.push_back(TRootsRecord::FromRecordSet(*recordSet));
    } catch (...) {
        // An error while closing is swallowed here so that the original exception is the one
        // passed on.
        try {
            recordSet->Close();
        } catch (...) {
        }
        throw;
    }
    // All records have been read by now, so a failure to close does not spoil the result.
    try {
        recordSet->Close();
    } catch (...) {
    }
    return true;
}

// Matches records to roots by ID: known roots are refreshed in place, so pointers to them stay
// valid, new ones are created, and roots without a visible record are deleted. With roots 1, 2 and
// records 2, 3, root 2 is refreshed, 3 created and 1 removed. Returns whether the visible list
// changed.
bool TRootList::ApplyRootsRecords(const std::vector<TRootsRecord>& pRecords, bool pSetConfigProps)
{
    {
        std::lock_guard guard(fLockCreation);
        if (!fLock)
            fLock = std::make_unique<std::recursive_mutex>();
    }
    std::lock_guard guard(*fLock);

    bool changed = false;
    // Excluded roots are rebuilt from scratch on each call, so pointers to them do not outlast a
    // refresh.
    fExcludedRoots.Clear();
    QSet<int> seen;
    for (const TRootsRecord& record : pRecords) {
        // A root that has just become hidden never enters seen, so the loop further down removes
        // its visible object.
        if (IsHidden(record)) {
            TCustomRootData::CreateNewRoot(&fExcludedRoots, record);
            continue;
        }
        const int rootID = record.AsInteger(rcROOT_ID);
        TCustomRootData* known = nullptr;
        for (TCustomRootData* root : *this) {
            // Imported roots have no record behind them. They are left out of the ID match here
            // and out of the removal below.
            if (!root->IsXMLImport() && root->RootID() == rootID) {
                known = root;
                break;
            }
        }
        if (known) {
            seen.insert(rootID);
            if (known->Refresh(&record, pSetConfigProps))
                changed = true;
        } else if (TCustomRootData::CreateNewRoot(this, record)) {
            seen.insert(rootID);
            changed = true;
        }
    }

    // Runs backwards so that deleting position i does not shift the positions still to be visited.
    for (int i = TCustomRootDataList::Count() - 1; i >= 0; --i) {
        TCustomRootData* root = Items(i);
        if (root->IsXMLImport() || seen.contains(root->RootID()))
            continue;
        try {
            // The last moment at which holders of the pointer can let go of it. An exception from
            // the handler is logged and the root is removed all the same.
            if (fBeforeDeleteRoot)
                fBeforeDeleteRoot(root);
        } catch (const std::exception& e) {
            TCommonMessageManager::WriteDebug("Removing a root from the list: " + ExceptionMessage(e));
        }
        try {
            Delete(i);
        } catch (const std::exception& e) {
            TCommonMessageManager::WriteDebug("Removing a root from the list: " + ExceptionMessage(e));
        }
        changed = true;
    }
    // A refreshed root may have a new path, so the order is restored after updates as well as
    // after additions.
    if (changed)
        Sort(&TRootPathComparer::Compare);
    return changed;
}

TCustomRootData* TRootList::GetRootByID(int pRootID) const
{
    for (TCustomRootData* root : *this) {
        if (root->RootID() == pRootID)
            return root;
    }
    return nullptr;
}

// Visible roots are searched first, so they win over an excluded root of the same name.
TCustomRootData* TRootList::GetRootByDisplayName(const QString& pRootName) const
{
    for (const TCustomRootDataList* list : {static_cast<const TCustomRootDataList*>(this), &fExcludedRoots}) {
        for (TCustomRootData* root : *list) {
            if (root->GetPlainPath().compare(pRootName, Qt::CaseInsensitive) == 0)
                return root;
        }
    }
    return nullptr;
}

// The returned index belongs to the visible list or, with pRegardExcludedRoots, possibly to
// fExcludedRoots, and the number does not say which. Use pRoot to reach the root. On -1 pRoot is
// left untouched.
int TRootList::PathIsRoot(const QString& pPath, TCustomRootData*& pRoot, bool pParamMayBeALocalPath,
                          bool pRegardExcludedRoots) const
{
    for (int i = 0; i < TCustomRootDataList::Count(); ++i) {
        if (Items(i)->PathEquals(pPath, pParamMayBeALocalPath)) {
            pRoot = Items(i);
            return i;
        }
    }
    if (pRegardExcludedRoots) {
        for (int i = 0; i < fExcludedRoots.Count(); ++i) {
            if (fExcludedRoots[i]->PathEquals(pPath, pParamMayBeALocalPath)) {
                pRoot = fExcludedRoots[i];
                return i;
            }
        }
    }
    return -1;
}

// Counts excluded roots too, so a path taken by a root this user cannot see is still reported as
// existing.
bool TRootList::RootExists(const QString& pPath) const
{
    TCustomRootData* root = nullptr;
    return PathIsRoot(pPath, root, false, true) != -1;
}

// An exact match comes first, then pDefaultRoot, then the first root in list order whose path
// begins pPath. When several roots qualify, pDefaultRoot lets the caller prefer one. Excluded
// roots take part only in the exact match.
TPathScannedType TRootList::PathIsScanned(const QString& pPath, TCustomRootData*& pRoot,
                                          bool pParamMayBeALocalPath, bool pRegardExcludedRoots,
                                          TCustomRootData* pDefaultRoot) const
{
    if (PathIsRoot(pPath, pRoot, pParamMayBeALocalPath, pRegardExcludedRoots) != -1)
        return ps_IsRoot;
    auto under = [&](TCustomRootData* root) {
        return pPath.startsWith(root->FullPath(), Qt::CaseInsensitive) ||
               (pParamMayBeALocalPath && pPath.startsWith(root->GetLocalPath(), Qt::CaseInsensitive));
    };
    if (pDefaultRoot && under(pDefaultRoot)) {
        pRoot = pDefaultRoot;
        return ps_Included;
    }
    for (TCustomRootData* root : *this) {
        if (under(root)) {
            pRoot = root;
            return ps_Included;
        }
    }
    return ps_NotScanned;
}

void TRootList::GetAllVitrualRootNames(QStringList& pVirtualRootNames) const
{
    pVirtualRootNames.clear();
    for (TCustomRootData* root : *this) {
        if (root->IsVirtualRoot())
            pVirtualRootNames << root->GetPlainPath();
    }
}

#ifndef HARROWMERE_SERVICE
// Finds the merged root of that name or creates it in the database. Null can mean that there is no
// gateway, or that the new root did not turn up among the visible ones after the insert.
TVirtualRootData* TRootList::GetVirtualRoot(const QString& pName, bool pAddToDirectoryTree)
{
    Q_UNUSED(pAddToDirectoryTree); // the main window adds the node
    for (TCustomRootData* root : *this)
        if (root->IsVirtualRoot() && root->GetPlainPath().compare(pName, Qt::CaseInsensitive) == 0)
            return dynamic_cast<TVirtualRootData*>(root);
    IRootGateway* gateway = DBRootGateway();
    if (!gateway)
        return nullptr;
    const QString prefix = QStringLiteral("merged://");
    const QString path = pName.startsWith(prefix, Qt::CaseInsensitive) ? pName : prefix + pName;
    const int id = gateway->InsertNewRoot(path, false, nullptr, 2);
    // The insert only writes the record; this re-read creates the object that GetRootByID then
    // looks for.
    Refresh(true);
    return dynamic_cast<TVirtualRootData*>(GetRootByID(id));
}

void TRootList::RemoveVirtualRoot(TVirtualRootData* pRoot, bool pDeleteFromDatabase)
{
    if (!pRoot)
        return;
    // The order matters: members are released while pRoot still exists, then the non-owning shown
    // list forgets it, and only then does Remove delete it. The caller's pointer is invalid
    // afterwards.
    pRoot->UngroupAllRoots(pDeleteFromDatabase);
    ShownRoots().Remove(pRoot);
    Remove(pRoot);
}
#endif

QString TRootList::ToLocal(const QString& pPath)
{
    return RootLocalForm(pPath);
}

#ifndef HARROWMERE_SERVICE
void TRootList::ActivateIntervalRefresh(int pRefreshInterval, TAfterRootRefreshEvent pAfterRefreshEvent)
{
    // While a refresh is active, a new interval or event is ignored; call
    // DeActivateIntervalRefresh first to change them.
    if (fRefreshThread)
        return;
    fRefreshThread = std::make_unique<TRefreshThread>(this, pRefreshInterval, std::move(pAfterRefreshEvent));
}

void TRootList::DeActivateIntervalRefresh()
{
    // Moved out first, so fRefreshThread is already null while Terminate waits for the worker.
    std::unique_ptr<TRefreshThread> thread = std::move(fRefreshThread);
    if (thread)
        thread->Terminate();
}

void TRootList::StartLocalServiceIfNeeded()
{
    const QString here = TSystem::GetComputerName();
    for (TCustomRootData* root : *this) {
        if (!root->ScanNow())
            continue;
        const QStringList& servers = root->ServerNameList();
        // A root without named servers counts as one for this computer.
        if (!servers.isEmpty() && !servers.contains(here, Qt::CaseInsensitive))
            continue;
        // One service serves every such root: it is asked about once.
        ::StartScanServiceIfStopped();
        return;
    }
}

// Has no effect without a running refresh and is not remembered: a refresh activated later starts
// unpaused.
void TRootList::PauseIntervalRefresh()
{
    if (fRefreshThread)
        fRefreshThread->SetPaused(true);
}

void TRootList::ContinueIntervalRefresh()
{
    if (fRefreshThread)
        fRefreshThread->SetPaused(false);
}

bool TRootList::IsUserIncluded(const QString& pUser, const QString& pUsersAndGroups)
{
    const QString user = WithoutDomain(pUser);
    QStringList entries;
    for (const QString& part : pUsersAndGroups.split(QRegularExpression("[;,]"), Qt::SkipEmptyParts)) {
        QString entry = part.trimmed();
        if (entry.size() >= 2 && entry.startsWith(u'"') && entry.endsWith(u'"'))
            entry = entry.mid(1, entry.size() - 2);
        if (!entry.isEmpty())
            entries << WithoutDomain(entry);
    }
    for (const QString& entry : entries) {
        // The generated pattern is anchored, so an entry must cover the whole name: user does not
        // match user1, but user* does.
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(entry),
                                         QRegularExpression::CaseInsensitiveOption);
        if (pattern.match(user).hasMatch())
            return true;
    }
    // A list of nothing but separators leaves no entries and includes nobody.
    return !entries.isEmpty() && TUser::IsInGroup(user, entries);
}

// Replaces the check for every root list from its next IsHidden call on; an empty function brings
// back IsUserIncluded. Roots already sorted stay where they are until the next refresh.
void TRootList::SetUserIncludedTest(TUserIncludedTest pTest)
{
    std::lock_guard guard(UserTestLock());
    UserTest() = std::move(pTest);
}
#endif

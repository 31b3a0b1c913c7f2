/*
 * Routes file-change records from one reader per mount point into a shared queue, which a single
 * work item on its own pool drains. A record passes from a reader's handler through the table of
 * listened roots, where it is copied for each matching root, and then into the queue or, during a
 * scan, into that root's held list. Step drives the rest: it rereads settings, starts and stops
 * listening, replaces an ended work item and writes the collected scan requests to the database.
 * The root table and scan requests share fRootsLock, while the queue has its own lock.
 * PrepareChangeJournalBeforeScan and PrepareChangeJournalAfterScan must bracket a root's scan.
 */
#include "ChangeJournals.h"

#include "ChangeJournalProcessing.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "EventLogStore.h"
#include "Format.h"
#include "MountTable.h"
#include "RegUtils.h"
#include "RootList.h"
#include "ScanController.h"
#include "ServiceDataBase.h"
#include "SystemUtils.h"
#include "WindowsEventLog.h"
#include "WorkerThreadPool.h"

#include <QThread>

namespace {

// The separator is added before comparing, so "/data" holds "/data/a" but not "/database". A
// folder that already ends in a slash, such as "/", is used as it is, since "//" would match
// nothing below it.
bool Below(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith('/') ? folder : folder + '/');
}

// The mount point serves as the key of the journal map and as the drive name in each root entry.
// It is empty when no mount is found, which StartChangeJournal treats as a failure.
QString DriveOf(const QString& path)
{
    TMountEntry entry;
    return TMountTable::FindMountFor(path, entry) ? entry.MountPoint : QString();
}

QString Setting(const QString& name)
{
    return TScanController::SettingsKey + '\\' + name;
}

} // namespace

TChangeJournals::TChangeJournals(TScanController& pController)
    : fController(pController), fChangeJournalQueue(std::make_shared<TChangeJournalQueue>())
{
}

TChangeJournals::~TChangeJournals()
{
    Shutdown();
}

// Listening stops first so that no reader refills the queue while the work item is ending. The
// wait polls every 10 ms and gives up after about 10 seconds. A second call, as from the
// destructor after an explicit Shutdown, finds no pool and skips the wait.
void TChangeJournals::Shutdown()
{
    StopAllChangeJournals();
    if (fChangeJournalThreadPool) {
        fChangeJournalThreadPool->TerminateWorkItems();
        // The item ends at its next step; its end is not waited for on the
        // main thread, which may be gone already.
        for (int waited = 0; fChangeJournalThreadPool->WorkItemsCount() != 0 && waited < 10000; waited += 10)
            QThread::msleep(10);
    }
    fItem.reset();
    fChangeJournalThreadPool.reset();
}

void TChangeJournals::Log(const QString& pText, int pType) const
{
    TScanController::LogEvent(pText, pType);
}

QList<int> TChangeJournals::ListenedRoots() const
{
    const std::lock_guard lock(fRootsLock);
    return fRoots.keys();
}

// ---- the readers' side (listener threads) --------------------------------------------------

void TChangeJournals::AddToChangeJournalQueue(const QString& pDrive, const TUsnRecord& pRecord)
{
    // A record without a reason describes no change to apply.
    if (pRecord.Reason == 0)
        return;
    QList<TChangeJournalInfoPtr> queued;
    {
        const std::lock_guard lock(fRootsLock);
        // The loop does not stop at the first match: with roots "/data" and "/data/a", a record
        // from "/data/a/b" is queued once for each.
        for (TRootEntry& root : fRoots) {
            if (root.Drive != pDrive || !Below(pRecord.ParentPath, root.Path))
                continue;
            // Attribute changes count only where named streams are counted.
            if (pRecord.Reason == UsnReason::StreamChange && !root.Streams)
                continue;
            // Each root gets its own object because prefix, root path and link handling differ,
            // and because one root's records can be removed without touching another's.
            auto info = std::make_shared<TChangeJournalInfo>();
            info->USNRecord = pRecord;
            info->NextUsn = pRecord.USN + 1;
            info->Drive = pDrive;
            info->TablePrefix = root.TablePrefix;
            info->RootID = root.RootID;
            info->RootPath = root.Path;
            info->FollowReparsePoints = root.FollowReparsePoints;
            if (!root.Held) {
                queued << info;
            } else if (root.HeldRecords.size() < HeldRecordsLimit) {
                root.HeldRecords << info;
            } else {
                // A full held list is useless once a record is missing, so it is emptied and a new
                // scan asked for instead. The record that found the list full is dropped too;
                // later ones are held again from an empty list.
                root.HeldRecords.clear();
                fScanRequests.insert(root.RootID);
            }
        }
    }
    if (queued.isEmpty())
        return;
    {
        // The matches were collected first so that the queue's lock is not taken inside
        // fRootsLock.
        const std::lock_guard lock(fChangeJournalQueue->Lock);
        fChangeJournalQueue->Items << queued;
    }
    if (TProcessChangeJournalWorkItem::Logging())
        for (const TChangeJournalInfoPtr& info : queued)
            TProcessChangeJournalWorkItem::WriteChangeJournalLog(*info, QString(), QString());
}

void TChangeJournals::Gap(const QString& pDrive, const QString& pWhy)
{
    {
        // It is unknown which folders the lost records concerned, so each root on the drive is
        // marked. The set keeps one request per root however many gaps occur before the next Step.
        const std::lock_guard lock(fRootsLock);
        for (const TRootEntry& root : fRoots)
            if (root.Drive == pDrive)
                fScanRequests.insert(root.RootID);
    }
    Log("Change Journal error: records of drive \"" + pDrive + "\" were lost (" + pWhy +
            "); its roots are scanned again.",
        EventLogType::Warning);
}

void TChangeJournals::RequestScan(int pRootID)
{
    const std::lock_guard lock(fRootsLock);
    fScanRequests.insert(pRootID);
}

// ---- the controller's side (service thread) --------------------------------------------------

bool TChangeJournals::NeedsJournal(TCustomRootData* pRoot) const
{
    // A root with a last duration of 0 or no valid last scan time is not listened to, as there is
    // no scan result to keep up to date. The root being scanned is left out as well, so this test
    // cannot decide whether to stop listening.
    return pRoot->GetLastDuration() != 0 && pRoot != fController.CurrentScanRoot() &&
           TDateUtils::IsValid(pRoot->LastScanTime()) && pRoot->GetChangeJournalActive() &&
           pRoot->IsLocalFolder() && fController.CanBeScannedByServer(pRoot, true, false);
}

void TChangeJournals::UpdateChangeJournals()
{
    if (!fController.RootList() || fController.Terminating() || !fController.Connected())
        return;
    // Starting comes before stopping. A root whose path changed is still registered here, so this
    // pass only drops it and the next one starts it with the new path.
    for (TCustomRootData* root : *fController.RootList())
        StartChangeJournal(root);
    StopUnneededChangeJournals();
}

void TChangeJournals::StartChangeJournal(TCustomRootData* pRoot)
{
    if (!NeedsJournal(pRoot))
        return;
    {
        // A root that is already registered is left as it is, so calling this at every turn costs
        // little and does not request another scan.
        const std::lock_guard lock(fRootsLock);
        if (fRoots.contains(pRoot->RootID()))
            return;
    }
    if (const auto retry = fRetryAfter.constFind(pRoot->RootID());
        retry != fRetryAfter.cend() && TSystem::TickCount() < *retry)
        return;
    EnsureChangeJournalProcessing();
    const QString path = pRoot->FullPath();
    const QString drive = DriveOf(path);
    // Shared by the failure exits below. The retry time is renewed at each failure, but the root
    // error and the log entry are written only for the first one; a later success clears the mark
    // so that a new failure is reported again. A failure at tick 500000 blocks attempts until tick
    // 560000.
    const auto failed = [&](const QString& why) {
        // Tried again a minute later, not at every turn of the controller.
        fRetryAfter.insert(pRoot->RootID(), TSystem::TickCount() + 60000);
        if (fFailureMarked.contains(pRoot->RootID()))
            return;
        fFailureMarked.insert(pRoot->RootID());
        const QString text = "Failed listening to ChangeJournal of drive: " + drive;
        if (TServiceDataBase* db = fController.DBAccess())
            db->SetRootError(TServiceDataBase::RootLinkFor(pRoot), text, -1, false, false);
        Log(text + (why.isEmpty() ? QString() : "\r\n" + why), EventLogType::Information);
    };
    if (drive.isEmpty()) {
        failed(QString());
        return;
    }
    // Held to the end of the function, so the journal behind the raw pointer cannot be erased
    // while its root is added.
    const std::lock_guard lock(fChangeJournalLock);
    TChangeJournal* journal = nullptr;
    if (auto it = fChangeJournals.find(drive); it != fChangeJournals.end()) {
        journal = it->second.get();
    } else {
        auto made = std::make_unique<TChangeJournal>(drive);
        // The handlers are set before Open, so the reader has a receiver from its first record.
        // They copy the drive name because they outlive this call, and they use this object, so
        // the journals must be destroyed before its members go.
        made->OnNewRecord = [this, drive](const TUsnRecord& r) { AddToChangeJournalQueue(drive, r); };
        made->OnGap = [this, drive](const QString& why) { Gap(drive, why); };
        // A reader that did not open is discarded without entering the map, so the next attempt
        // builds a new one.
        if (!made->Open()) {
            Log(Format("Change Journals could not be activated for drive \"%s\"!", {drive}) +
                    "\r\nError: " + made->LastErrorText(),
                EventLogType::Error);
            failed(made->LastErrorText());
            return;
        }
        Log(Format("Started listening to Change Journals of drive \"%s\".", {drive}),
            EventLogType::Information);
        // The address is taken before ownership moves to the map; moving the unique_ptr does not
        // move the journal itself.
        journal = made.get();
        fChangeJournals[drive] = std::move(made);
    }
    // Registered first: records of the new watches must find their root.
    {
        const std::lock_guard rootsLock(fRootsLock);
        TRootEntry entry;
        entry.RootID = pRoot->RootID();
        entry.Path = path;
        entry.TablePrefix = pRoot->GetDataTablePrefix();
        entry.Drive = drive;
        entry.FollowReparsePoints = pRoot->GetFollowLinks();
        entry.Streams = pRoot->GetTrackHardLinksAndADS();
        fRoots.insert(entry.RootID, entry);
    }
    if (!journal->AddRoot(path, pRoot->GetTrackHardLinksAndADS())) {
        {
            // The registration must be undone, or the check at the top would take the root as
            // listened to and it would not be tried again.
            const std::lock_guard rootsLock(fRootsLock);
            fRoots.remove(pRoot->RootID());
        }
        failed(journal->LastErrorText());
        return;
    }
    fFailureMarked.remove(pRoot->RootID());
    fRetryAfter.remove(pRoot->RootID());
    // An error while creating the indexes is only logged; the root stays listened to.
    try {
        if (TServiceDataBase* db = fController.DBAccess())
            db->CreateChangeJournalIndizes(pRoot->GetDataTablePrefix(), pRoot->GetRemoteDatabase());
    } catch (const std::exception& e) {
        Log("Change Journal error: " + ExceptionMessage(e), EventLogType::Warning);
    }
    // Nothing tells what changed before listening began.
    RequestScan(pRoot->RootID());
}

void TChangeJournals::StopUnneededChangeJournals()
{
    // The ids are collected first because removing entries from fRoots inside the loop over it
    // would invalidate the iteration.
    QList<int> unneeded;
    {
        const std::lock_guard lock(fRootsLock);
        for (const TRootEntry& entry : fRoots) {
            TCustomRootData* root = fController.RootList()->GetRootByID(entry.RootID);
            // NeedsJournal is not used here: it is false for the root under scan, and dropping
            // that entry would lose its held records.
            if (!root || !root->GetChangeJournalActive() || root->FullPath() != entry.Path ||
                !root->IsLocalFolder())
                unneeded << entry.RootID;
        }
    }
    for (int id : unneeded) {
        QString drive, path;
        {
            // Drive and path are copied before the entry goes, as they are needed to find the
            // reader. With the entry gone, the work item's RootInScan answers true for this id.
            const std::lock_guard lock(fRootsLock);
            drive = fRoots.value(id).Drive;
            path = fRoots.value(id).Path;
            fRoots.remove(id);
            fScanRequests.remove(id);
        }
        RemoveFromChangeJournalQueue(id);
        const std::lock_guard lock(fChangeJournalLock);
        if (auto it = fChangeJournals.find(drive); it != fChangeJournals.end()) {
            it->second->RemoveRoot(path);
            // A reader serves several roots of a drive, so it is destroyed only with its last one.
            if (it->second->Roots().isEmpty()) {
                Log(Format("Stopped listening to ChangeJournal of drive \"%s\"", {drive}),
                    EventLogType::Information);
                fChangeJournals.erase(it);
            }
        }
    }
}

void TChangeJournals::StopAllChangeJournals()
{
    // The reader handlers use fRootsLock and the queue's lock but not this one, so a handler under
    // way can finish while the journals are destroyed here.
    const std::lock_guard lock(fChangeJournalLock);
    // The readers stop before their roots go.
    const bool any = !fChangeJournals.empty();
    fChangeJournals.clear();
    {
        const std::lock_guard rootsLock(fRootsLock);
        fRoots.clear();
    }
    {
        // The queue is emptied last, when no reader is left to add to it. The queue object stays,
        // since the work item shares it.
        const std::lock_guard queueLock(fChangeJournalQueue->Lock);
        fChangeJournalQueue->Items.clear();
    }
    if (any && fController.ReportToEventLog())
        Log(QStringLiteral("Stopped listening to all ChangeJournals."), EventLogType::Information);
}

void TChangeJournals::RemoveFromChangeJournalQueue(int pRootID)
{
    const std::lock_guard lock(fChangeJournalQueue->Lock);
    auto& items = fChangeJournalQueue->Items;
    bool logged = false;
    // After a removal the next item moves into position i, so the index advances only when an item
    // is kept. Only the first removed record is logged.
    for (qsizetype i = 0; i < items.size();) {
        if (items[i]->RootID == pRootID) {
            if (!logged && TProcessChangeJournalWorkItem::Logging()) {
                logged = true;
                TProcessChangeJournalWorkItem::WriteChangeJournalLog(
                    *items[i], "RemoveFromChangeJournalQueue (all Records of drive: " + items[i]->Drive + ")",
                    QStringLiteral("<unknown>"));
            }
            items.removeAt(i);
        } else {
            ++i;
        }
    }
}

void TChangeJournals::PrepareChangeJournalBeforeScan(TCustomRootData* pRoot)
{
    if (!pRoot)
        return;
    QString drive;
    {
        const std::lock_guard lock(fRootsLock);
        auto it = fRoots.find(pRoot->RootID());
        if (it == fRoots.end())
            return;
        // What the scan is about to see needs no record; what changes from
        // now on waits for its end.
        it->Held = true;
        // The coming scan also answers a pending scan request, so that is removed along with the
        // old held records. Held is set before the queue is purged; otherwise new records could
        // still be queued behind the purge.
        it->HeldRecords.clear();
        drive = it->Drive;
        fScanRequests.remove(pRoot->RootID());
    }
    RemoveFromChangeJournalQueue(pRoot->RootID());
    // A record of the root under way ends (or is given up) before the scan.
    if (fItem) {
        // The lock is released at once; taking it is only a way to wait. Held is already set, so
        // RootInScan tells the item to give up a record of this root.
        const std::lock_guard work(fItem->WorkLock());
    }
    if (fController.ReportToEventLog()) {
        Log("Removed all Entries form ChangeJournalQueue of drive " + drive, EventLogType::Information);
        Log("Pause Journal Records for Drive: " + drive, EventLogType::Information);
    }
}

void TChangeJournals::PrepareChangeJournalAfterScan(TCustomRootData* pRoot)
{
    if (!pRoot)
        return;
    QList<TChangeJournalInfoPtr> held;
    QString drive;
    bool listened = false;
    {
        const std::lock_guard lock(fRootsLock);
        auto it = fRoots.find(pRoot->RootID());
        if (it != fRoots.end()) {
            listened = true;
            it->Held = false;
            // The list is moved out under the lock and joined to the queue after its release,
            // again keeping the two locks apart.
            held = std::move(it->HeldRecords);
            it->HeldRecords.clear();
            drive = it->Drive;
        }
    }
    if (!listened) {
        // The root was not listened to during the scan, perhaps because this was its first, so
        // listening is tried now.
        StartChangeJournal(pRoot);
        return;
    }
    {
        const std::lock_guard lock(fChangeJournalQueue->Lock);
        fChangeJournalQueue->Items << held;
    }
    if (fController.ReportToEventLog())
        Log("Resume Journal Records for Drive: " + drive, EventLogType::Information);
}

void TChangeJournals::PauseChangeJournals()
{
    // The readers go on reading (a long pause would overflow the kernel's
    // queue); the records wait in the queue.
    fPaused = true;
    if (fItem)
        fItem->SetPause(true);
}

void TChangeJournals::ContinueChangeJournals()
{
    // The flag is kept beside the item's own state so that an item created during a pause starts
    // paused.
    fPaused = false;
    if (fItem)
        fItem->SetPause(false);
}

void TChangeJournals::EnsureChangeJournalProcessing()
{
    if (fController.Terminating() || !fController.Connected())
        return;
    if (!fChangeJournalThreadPool)
        fChangeJournalThreadPool = std::make_unique<TWorkerThreadPool>(false);
    // A new item is made only when the pool has none, which keeps a single consumer on the queue.
    // Records left by an ended item are taken over by the next, because the queue is shared rather
    // than owned by the item.
    if (fChangeJournalThreadPool->WorkItemsCount() != 0)
        return;
    auto item = std::make_shared<TProcessChangeJournalWorkItem>(
        fChangeJournalQueue, fController.ConnectionString(), fController.ReportToEventLog());
    item->OnRootNeedsScan = [this](int id) { RequestScan(id); };
    // Runs on the item's thread, hence the lock. A root that is no longer registered counts as in
    // scan too, so its leftover records are not applied.
    item->RootInScan = [this](int id) {
        const std::lock_guard lock(fRootsLock);
        const auto it = fRoots.constFind(id);
        return it == fRoots.cend() || it->Held;
    };
    item->SetPause(fPaused);
    fItem = item;
    fChangeJournalThreadPool->AddWorkItem(item);
}

void TChangeJournals::Step()
{
    // Both settings are read again at each turn, even without a connection, so a change takes
    // effect without a restart. The default interval of 300000 ms is five minutes.
    TProcessChangeJournalWorkItem::SetProcessInterval(
        TRegUtils::GetKeyValue(Setting(QStringLiteral("ProcessChangeJournalIntervall")), 300000));
    // Naming a log file is enough to switch logging on, even when the switch itself is 0.
    TProcessChangeJournalWorkItem::SetLogging(
        TRegUtils::GetKeyValue(Setting(QStringLiteral("LogChangeJournals")), 0) != 0 ||
        !TRegUtils::GetKeyString(Setting(QStringLiteral("ChangeJournalLogFileName"))).isEmpty());
    if (!fController.Connected() || fController.Terminating())
        return;
    // Runs before the requests are collected, so a root that starts listening now gets its scan
    // request written in the same turn.
    UpdateChangeJournals();
    bool listening = false;
    QSet<int> requests;
    {
        const std::lock_guard lock(fRootsLock);
        listening = !fRoots.isEmpty();
        // The swap empties the shared set under the lock, and the database work then runs without
        // it. Requests arriving meanwhile wait for the next turn.
        requests.swap(fScanRequests);
    }
    if (listening)
        EnsureChangeJournalProcessing();
    TServiceDataBase* db = fController.DBAccess();
    for (int id : requests) {
        // Each request has its own try block, so one failed update does not lose the others.
        try {
            db->ExecuteRootParamStatement("UPDATE " + db->RootsTableName() + " SET SCANNOW=1 WHERE ROOT_ID=?",
                                          {id});
        } catch (const std::exception&) {
            RequestScan(id); // asked again at the next turn
        }
    }
}

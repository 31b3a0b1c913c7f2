/*
 * Applies queued change-journal records to the database, one at a time and in queue order. DoWork
 * takes a record off the shared queue, ProcessUSNRecord picks the action from its reason bits, and
 * the add, modify and delete methods compare the element on disk with its stored row. Later
 * records for the same element are folded into the current one by the look-ahead methods at the
 * end, which lock the queue themselves. A root's next journal number is saved only after its
 * record went through, so a record that fails or is given up does not move it on.
 */
#include "ChangeJournalProcessing.h"

#include "DBExceptions.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "EventLogStore.h"
#include "FileDataHM.h"
#include "FileErrors.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "FileSystemEnumerator.h"
#include "FolderDataHM.h"
#include "LongPaths.h"
#include "RegUtils.h"
#include "ScanController.h"
#include "ServiceDataBaseList.h"
#include "ServiceScanDataBase.h"
#include "SysErrors.h"
#include "WindowsEventLog.h"

#include <QDateTime>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Both settings are shared by all work items and can be set while an item is running on another
// thread, hence the atomics. The interval is in milliseconds, so the default of 300000 is five
// minutes.
std::atomic<int> gProcessInterval{300000};
std::atomic<bool> gLogging{false};

constexpr quint32 DeleteMask = UsnReason::FileDelete | UsnReason::RenameOldName;
constexpr quint32 ChangeMask = UsnReason::FileCreate | UsnReason::DataOverwrite | UsnReason::DataExtend |
                               UsnReason::DataTruncation | UsnReason::NamedDataOverwrite |
                               UsnReason::NamedDataExtend | UsnReason::NamedDataTruncation |
                               UsnReason::RenameNewName;

// Stands in for the path in log lines written where no path has been worked out.
const QString Unknown = QStringLiteral("<unknown>");

bool OnDisk(const QString& path)
{
    // At any depth: a path too long for one call is looked up in pieces.
    struct stat st {};
    // A symbolic link is looked at itself and not followed, so a link whose target is missing
    // still counts as being on disk.
    return LongPaths::Stat(FileNames::Encode(path), st, AT_SYMLINK_NOFOLLOW) == 0;
}

QString Join(const QString& folder, const QString& name)
{
    // The root folder already ends in a slash: "/" and "a" give "/a", while "/data" and "a" give
    // "/data/a".
    return (folder.endsWith('/') ? folder : folder + '/') + name;
}

THierarchicalEnumeratorOptions Options(bool pFollow)
{
    THierarchicalEnumeratorFlags flags;
    if (pFollow)
        flags.Include(heoFollowLinks);
    return THierarchicalEnumeratorOptions::Create(flags, 0);
}

// A record given up because its root went into a scan.
struct TRecordGivenUp {};

// A new folder's row: nothing below it is counted yet.
TFolderRow NewFolderRow(TFolderDataHM& pFolder)
{
    TFolderRow row = TServiceScanDataBase::FolderRow(pFolder);
    row.RealSize = row.AllocatedSize = 0;
    row.FileCount = 0;
    return row;
}

// Inserts a folder found new under the parent and gives it totals of zero
// (a new row has none), so that what is added below it counts.
void AddEmptyFolder(TServiceDataBase& pDB, TFolderRow& pRow, qint64 pParentFRN)
{
    // The order matters: the row must be stored before its ID can be read back by reference
    // number, and the totals are written with that ID in place. The caller's row keeps the ID as
    // well.
    pDB.AddFolder(pRow, pParentFRN);
    pRow.ID = pDB.GetFolderIDByFRN(pRow.FRN);
    pDB.UpdateCachedFolderSizes(pRow, false);
}

} // namespace

// TDateTime carries no time zone, so the local offset valid at that moment is added to the UTC
// milliseconds before the conversion. One hour east of UTC, offsetFromUtc() gives 3600 seconds and
// 3600000 ms are added.
TDateTime TChangeJournalInfo::TimeStamp() const
{
    if (USNRecord.TimeStamp == 0)
        return Now();
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(USNRecord.TimeStamp);
    return UnixMSecsToDateTime(USNRecord.TimeStamp + qint64(t.offsetFromUtc()) * 1000);
}

TProcessChangeJournalWorkItem::TProcessChangeJournalWorkItem(std::shared_ptr<TChangeJournalQueue> pQueue,
                                                             QString pConnectionString,
                                                             bool pReportToEventLog)
    : fChangeJournalQueue(std::move(pQueue)), fConnectionString(std::move(pConnectionString)),
      fReportToEventLog(pReportToEventLog)
{
    if (fReportToEventLog)
        TScanController::LogEvent(QStringLiteral("New TProcessChangeJournalWorkItem Created."),
                                  EventLogType::Information);
}

TProcessChangeJournalWorkItem::~TProcessChangeJournalWorkItem()
{
    if (fReportToEventLog)
        TScanController::LogEvent(QStringLiteral("TProcessChangeJournalWorkItem destroyed."),
                                  EventLogType::Information);
}

void TProcessChangeJournalWorkItem::SetProcessInterval(int pMilliseconds)
{
    // Zero or a negative value brings back the default of five minutes, so the wait between two
    // looks at an empty queue can never become a busy loop.
    gProcessInterval = pMilliseconds > 0 ? pMilliseconds : 300000;
}

int TProcessChangeJournalWorkItem::ProcessInterval()
{
    return gProcessInterval.load();
}

void TProcessChangeJournalWorkItem::SetLogging(bool pValue)
{
    gLogging = pValue;
}

bool TProcessChangeJournalWorkItem::Logging()
{
    return gLogging.load();
}

void TProcessChangeJournalWorkItem::WriteChangeJournalLog(const TChangeJournalInfo& pRecord,
                                                          const QString& pText, const QString& pPath, int)
{
    // The file name is read anew for each line, so a changed setting takes effect with the next
    // record and needs no restart. With no name set, the line goes to the event log instead.
    const QString file = TRegUtils::GetKeyString(TScanController::SettingsKey + "\\ChangeJournalLogFileName");
    const QString line = pText + "; Name: " + pRecord.USNRecord.FileName + "; Path: " + pPath +
                         "; ParentFRN: " + QString::number(pRecord.USNRecord.ParentFileReferenceNumber) +
                         "; Reason: " + UsnReasonText(pRecord.USNRecord.Reason, QStringLiteral(" ")) +
                         "; Event time: " + TDateUtils::DateTimeToString(pRecord.TimeStamp(), true) +
                         "; Process time: " + TDateUtils::DateTimeToString(Now(), true) + "\r\n";
    if (!file.isEmpty())
        IOWriteTextToFileUTF8(file, line, true);
    else
        TScanController::LogEvent(line, EventLogType::Information);
}

// Does not pass a failure on: it sets fConnectionFailed and leaves fDatabases null. DoWork must
// look at the flag before it takes a record, since everything after that uses fDatabases.
void TProcessChangeJournalWorkItem::CreateDatabases()
{
    try {
        fDatabases = std::make_unique<TServiceDataBaseList>(std::make_unique<TServiceDataBase>(
            fConnectionString, 60, QString(), QString(), true, false, false, false));
    } catch (const std::exception&) {
        fConnectionFailed = true;
    }
}

// The data-table prefix selects the database object, so records of different roots write to their
// own tables. DoWork has created fDatabases before any record gets this far.
TServiceDataBase* TProcessChangeJournalWorkItem::Writer(const TChangeJournalInfo& pRecord)
{
    return fDatabases->GetItem(pRecord.TablePrefix);
}

// Answers true when the item is to end. The wait is cut into slices of at most 100 ms so that a
// stop is noticed soon: 250 ms become 100, 100 and 50, with a check after each.
bool TProcessChangeJournalWorkItem::WaitInterval(int pMilliseconds)
{
    for (int rest = pMilliseconds; rest > 0; rest -= 100) {
        if (SleepUnlessTerminated(std::min(rest, 100)) || Terminated())
            return true;
    }
    return Terminated();
}

void TProcessChangeJournalWorkItem::DoWork()
{
    while (!Terminated()) {
        TChangeJournalInfoPtr record;
        {
            // The queue is locked only while a record is taken out, not while it is applied, so
            // the listeners can go on adding records during slow database or disk work.
            const std::lock_guard lock(fChangeJournalQueue->Lock);
            if (!fChangeJournalQueue->Items.isEmpty()) {
                // The connection is opened with the first record, so an item that finds nothing to
                // do holds none. This comes before takeFirst() because a record already taken
                // would be lost if connecting failed.
                if (!fDatabases)
                    CreateDatabases();
                // Without a database the records stay for the next item.
                if (fConnectionFailed)
                    return;
                record = fChangeJournalQueue->Items.takeFirst();
            }
        }
        if (!record) {
            if (WaitInterval(ProcessInterval()))
                return;
            continue;
        }
        // Held until the record is finished, including the saving of its number. Whoever else
        // takes fWorkLock therefore gets in only between two records, never in the middle of one.
        const std::lock_guard work(fWorkLock);
        // A record of a root under scan is dropped without being applied, and the root's saved
        // number stays as it was.
        if (RootInScan && RootInScan(record->RootID))
            continue;
        try {
            ProcessUSNRecord(*record);
            QString prefix = record->TablePrefix;
            // SetRootNextUSN is given the prefix without its closing underscore: "R1_" becomes
            // "R1". Only one underscore is cut off, so others in the name stay.
            if (prefix.endsWith('_'))
                prefix.chop(1);
            // Must stay behind ProcessUSNRecord: saved earlier, the number would step over a
            // record that then fails. The number is that of the record taken, not of later ones
            // folded into it.
            fDatabases->DefaultDatabase()->SetRootNextUSN(prefix, record->NextUsn);
        } catch (const TRecordGivenUp&) {
            continue;
        } catch (const std::exception& e) {
            const QString message = ExceptionMessage(e);
            if (Logging())
                WriteChangeJournalLog(
                    *record,
                    "Change Journal error: Error in ProcessChangeJournalThread Execute!\rError "
                    "Message: " +
                        message,
                    Unknown, 2);
            if (fReportToEventLog)
                TScanController::LogEvent(
                    "Change Journal error: Error in ProcessChangeJournalThread Execute!\r\nError Message: " +
                        message,
                    EventLogType::Warning);
            // The record is not lost: its root is looked at again as a
            // whole, and a new item takes the queue on at the next step.
            if (OnRootNeedsScan)
                OnRootNeedsScan(record->RootID);
            Terminate();
            return;
        }
    }
}

// Chooses the action from the reason bits, and the order of the tests is part of the rule. A
// record with both FileCreate and FileDelete is treated as a deletion, because DeleteMask is
// tested first. An element missing from disk or database ends the record quietly here, so DoWork
// still saves its number; other errors go up to DoWork.
void TProcessChangeJournalWorkItem::ProcessUSNRecord(const TChangeJournalInfo& pRecord)
{
    // Kept for ScanNewFolder, which gets no record but has to ask whether this root has gone into
    // a scan.
    fRootID = pRecord.RootID;
    const quint32 reason = pRecord.USNRecord.Reason;
    if (Logging())
        WriteChangeJournalLog(pRecord, QStringLiteral("ProcessUSNRecord"), Unknown);
    try {
        if (reason & DeleteMask) {
            if (ExistsInDatabase(pRecord))
                DeleteIfNotOnDisk(pRecord);
        } else if (const int later = ExistsInChangeJournalQueue(pRecord, DeleteMask); later >= 0) {
            // A deletion is already waiting for this element, so the steps before it need not be
            // applied. With "change, delete, create" queued behind this record, the first two go
            // and the current record acts as the deletion; the create stays and is handled in its
            // turn.
            RemoveFromQueueUpTo(pRecord, later);
            if (ExistsInDatabase(pRecord))
                DeleteIfNotOnDisk(pRecord);
        } else if (reason & ChangeMask) {
            // The row is filled from the disk as it is now, so one update covers the waiting
            // changes too: three DataExtend records for one file cost a single update. No deletion
            // can be jumped over by this, because the search above found none in the queue.
            RemoveDuplicatesFromQueue(pRecord, ChangeMask);
            if (ExistsInDatabase(pRecord))
                ModifyInDatabase(pRecord, false);
            else
                AddToDatabase(pRecord);
        } else if (reason & UsnReason::StreamChange) {
            RemoveDuplicatesFromQueue(pRecord, UsnReason::StreamChange);
            if (ExistsInDatabase(pRecord)) {
                if (!pRecord.USNRecord.IsFolder())
                    ModifyInDatabase(pRecord, true);
            } else {
                AddToDatabase(pRecord);
            }
        }
    } catch (const EFileNotFoundException& e) {
        // The element or its folder is gone again: a later record says so.
        if (Logging())
            WriteChangeJournalLog(pRecord,
                                  "Change Journal error: Error while adding USN record to the database!\r" +
                                      e.Message(),
                                  Unknown, 2);
    }
}

// An unknown parent or name may show as an exception or as an ID that is not positive; both mean
// that the element is not stored.
bool TProcessChangeJournalWorkItem::ExistsInDatabase(const TChangeJournalInfo& pRecord)
{
    TServiceDataBase* db = Writer(pRecord);
    const qint64 parent = qint64(pRecord.USNRecord.ParentFileReferenceNumber);
    try {
        if (pRecord.USNRecord.IsFolder())
            return db->GetFolderIDByNameAndParentFRN(pRecord.USNRecord.FileName, parent) > 0;
        return db->GetFileIDByNameAndParentFRN(pRecord.USNRecord.FileName, parent) > 0;
    } catch (const EFileNotFoundException&) {
        return false;
    }
}

// Gives the path of the parent folder, not of the element itself; callers join the name on. It is
// empty when the parent is not in the database, and the value behind pParentNSLeft then stays -1
// unless the lookup had already set it.
QString TProcessChangeJournalWorkItem::ElementPath(const TChangeJournalInfo& pRecord, int* pParentNSLeft)
{
    int nsLeft = -1;
    bool system = false;
    QString path;
    try {
        path = Writer(pRecord)->GetFolderPathByFRN(qint64(pRecord.USNRecord.ParentFileReferenceNumber),
                                                   nsLeft, system);
    } catch (const EFileNotFoundException&) {
        path.clear();
    }
    if (pParentNSLeft)
        *pParentNSLeft = nsLeft;
    return path;
}

void TProcessChangeJournalWorkItem::DeleteIfNotOnDisk(const TChangeJournalInfo& pRecord)
{
    const QString folder = ElementPath(pRecord);
    // Starts as true, so a record whose parent path cannot be found still leads to a deletion
    // time.
    bool gone = true;
    if (folder.isEmpty()) {
        if (Logging())
            WriteChangeJournalLog(pRecord,
                                  QStringLiteral("ChangeJournal: parent folder reference not found in "
                                                 "the database"),
                                  Unknown);
    } else if (!pRecord.USNRecord.IsFolder()) {
        // The name may be back by now, as when a program saves by deleting a file and writing it
        // again. The row is then kept, and no deletion time is set.
        gone = !OnDisk(Join(folder, pRecord.USNRecord.FileName));
        if (gone && Logging())
            WriteChangeJournalLog(pRecord, QStringLiteral("ChangeJournal: nothing found on disk"),
                                  Join(folder, pRecord.USNRecord.FileName));
    }
    if (!gone)
        return;
    TServiceDataBase* db = Writer(pRecord);
    const qint64 parent = qint64(pRecord.USNRecord.ParentFileReferenceNumber);
    const TDateTime time = pRecord.TimeStamp();
    if (pRecord.USNRecord.IsFolder()) {
        // The folder itself is gone: its reference number is the stored one.
        const int id = db->GetFolderIDByNameAndParentFRN(pRecord.USNRecord.FileName, parent);
        const QString sql =
            "SELECT FRN FROM " + FoldersTableName(db->FullDataTablePreFix()) + " WHERE FO_ID=?";
        // The reference number is read from the stored row by its ID, as the deletion call looks
        // for the stored one. The query, the reading and the closing run together in the writer
        // thread, so no other statement there can come between them and replace the record set.
        // Without a row the result is -1.
        const qint64 frn = db->InWriterThread([&] {
            db->ExecuteParamStatement(sql, {id}, true);
            const qint64 value = db->RecordSetEmpty() ? -1 : db->RecordSet()->Field(0).toLongLong();
            db->CloseRecordSet();
            return value;
        });
        db->SetFolderDeletionTimeByFRNandFolderName(frn, pRecord.USNRecord.FileName, time, true);
        if (Logging())
            WriteChangeJournalLog(pRecord, QStringLiteral("ChangeJournal: Delete Folder from database"),
                                  Unknown);
    } else {
        db->SetFileDeletionTimeByParentFRNAndFileName(parent, pRecord.USNRecord.FileName, time);
        if (Logging())
            WriteChangeJournalLog(pRecord, QStringLiteral("ChangeJournal: Delete File from database"),
                                  Unknown);
    }
}

void TProcessChangeJournalWorkItem::AddToDatabase(const TChangeJournalInfo& pRecord)
{
    if (pRecord.USNRecord.IsFolder()) {
        // The scan of a new folder reads its children from disk, so their waiting creations and
        // changes would only repeat that work. This has to come before the scan: records that
        // arrive during it stay queued and bring the rows up to date afterwards.
        RemoveChildsFromChangeJournalQueue(pRecord, pRecord.USNRecord.FileReferenceNumber);
        AddFolderToDatabase(pRecord);
    } else {
        AddFileToDatabase(pRecord);
    }
}

namespace {

// The element's enumerator on disk; EFileNotFoundException when it is gone.
TFileSystemEnumeratorPtr ElementOnDisk(const QString& pFolder, const TChangeJournalInfo& pRecord)
{
    if (pFolder.isEmpty())
        throw EFileNotFoundException("Could not resolve parent folder path of file " +
                                     pRecord.USNRecord.FileName);
    const QString path = Join(pFolder, pRecord.USNRecord.FileName);
    try {
        TFileSystemEnumeratorPtr e =
            TFileSystemEnumerator::CreateForObject(path, Options(pRecord.FollowReparsePoints));
        // An enumerator with some other error code is still handed back; not found and a thrown
        // EOSError both end in the exception below, which ProcessUSNRecord takes as an element
        // that has gone again.
        if (e->GetLastErrorCode() != WinError::FILE_NOT_FOUND)
            return e;
    } catch (const EOSError&) {
    }
    throw EFileNotFoundException("Could not find file/folder: " + path);
}

} // namespace

void TProcessChangeJournalWorkItem::AddFileToDatabase(const TChangeJournalInfo& pRecord)
{
    int parentNSLeft = -1;
    const QString folder = ElementPath(pRecord, &parentNSLeft);
    TFileSystemEnumeratorPtr e = ElementOnDisk(folder, pRecord);
    if (e->IsFolder())
        return; // a folder now: its own record follows
    TFileDataHM file(*e, folder, true);
    TFileRow row = TServiceScanDataBase::FileRow(file);
    if (Logging())
        WriteChangeJournalLog(pRecord, QStringLiteral("ChangeJournal: Add File to database"),
                              Join(folder, row.Name));
    TServiceDataBase* db = Writer(pRecord);
    const qint64 parent = qint64(pRecord.USNRecord.ParentFileReferenceNumber);
    TDateTime storedWrite = 0;
    try {
        // Looked up once more, now with the name in the row built from disk. The exception is the
        // normal way to learn that the file is new, and the file is then inserted; otherwise the
        // row found is updated.
        row.ID = db->GetFileIDAndLastWriteTimeByNameAndParentFRN(row.Name, parent, storedWrite);
    } catch (const EFileNotFoundException&) {
        db->AddSingleFile(row, parent, true);
        return;
    }
    db->UpdateParentFolderInfo(row, parentNSLeft);
    row.ScanFlags.Include(TScanFlag::sfUpdateSizes);
    // Any difference counts, not just a later time: a file replaced by an older copy also gets a
    // new version. The flags must be set before UpdateFile reads the row.
    if (storedWrite != row.LastWriteTime)
        row.ScanFlags.Include(TScanFlag::sfCreateNewFileVersion);
    db->UpdateFile(row);
}

void TProcessChangeJournalWorkItem::AddFolderToDatabase(const TChangeJournalInfo& pRecord)
{
    const QString folder = ElementPath(pRecord);
    TFileSystemEnumeratorPtr e = ElementOnDisk(folder, pRecord);
    TFolderDataHM node(*e, folder);
    TFolderRow row = NewFolderRow(node);
    TServiceDataBase* db = Writer(pRecord);
    // The same reference number under the same name is already stored, so there is nothing to
    // insert and no scan is started.
    if (db->FRNExistsInDataBase(row.FRN, row.Name))
        return;
    if (Logging())
        WriteChangeJournalLog(
            pRecord, QStringLiteral("ChangeJournal: Add Folder to database (Scan Subfolders)"), row.FullPath);
    // The folder's row has to exist before its contents are scanned, since everything below it is
    // attached through the parent's reference number.
    AddEmptyFolder(*db, row, qint64(pRecord.USNRecord.ParentFileReferenceNumber));
    if (!e->IsFolder() || e->MayDescend())
        ScanNewFolder(*db, row.FullPath, row.FRN, pRecord.FollowReparsePoints);
}

// Adds the contents of a new folder level by level: the whole folder is listed first, files are
// inserted and subfolders noted, and only then does the method call itself for each noted
// subfolder. Each folder's row is thus in place before its children are added.
void TProcessChangeJournalWorkItem::ScanNewFolder(TServiceDataBase& pDB, const QString& pPath, qint64 pFRN,
                                                  bool pFollow)
{
    TFileSystemEnumerator e(pPath, Options(pFollow));
    struct TSub {
        QString Path;
        qint64 FRN;
        bool Descend;
    };
    QList<TSub> folders;
    try {
        while (!Terminated() && e.Next()) {
            // Asked for each element because a large tree takes long and a scan of the root may
            // begin meanwhile. TRecordGivenUp is not derived from std::exception, so the handlers
            // for other errors on the way let it pass, and DoWork then leaves the root's number
            // alone.
            if (RootInScan && RootInScan(fRootID))
                throw TRecordGivenUp();
            if (e.IsFolder()) {
                TFolderDataHM node(e, pPath);
                TFolderRow row = NewFolderRow(node);
                AddEmptyFolder(pDB, row, pFRN);
                // A folder that may not be descended into still gets its row; the flag only keeps
                // its contents out. With links not followed this also keeps the walk from leaving
                // the tree.
                folders.append({row.FullPath, row.FRN, e.MayDescend()});
            } else {
                TFileDataHM file(e, pPath, true);
                TFileRow row = TServiceScanDataBase::FileRow(file);
                pDB.AddSingleFile(row, pFRN, true);
            }
        }
    } catch (const EOSError&) {
        // What could be listed is in; the folder's own record says the rest.
    }
    // Also reached after a listing that broke off, so the subfolders noted until then are still
    // scanned.
    for (const TSub& sub : folders)
        if (sub.Descend && !Terminated())
            ScanNewFolder(pDB, sub.Path, sub.FRN, pFollow);
}

// Refreshes a stored element from what is on disk now; the record supplies only the name, the
// parent and the kind. If the element is gone, or its row cannot be found, the exception ends the
// record in ProcessUSNRecord.
void TProcessChangeJournalWorkItem::ModifyInDatabase(const TChangeJournalInfo& pRecord, bool pStreamsOnly)
{
    int parentNSLeft = -1;
    const QString folder = ElementPath(pRecord, &parentNSLeft);
    TFileSystemEnumeratorPtr e = ElementOnDisk(folder, pRecord);
    TServiceDataBase* db = Writer(pRecord);
    const qint64 parent = qint64(pRecord.USNRecord.ParentFileReferenceNumber);
    if (pRecord.USNRecord.IsFolder()) {
        TFolderDataHM node(*e, folder);
        TFolderRow row = NewFolderRow(node);
        if (Logging())
            WriteChangeJournalLog(pRecord, QStringLiteral("ChangeJournal: modify Folder in database"),
                                  row.FullPath);
        row.ID = db->GetFolderIDByNameAndParentFRN(row.Name, parent);
        db->UpdateFolderByChangeJournal(row);
        return;
    }
    if (e->IsFolder())
        return;
    TFileDataHM file(*e, folder, true);
    TFileRow row = TServiceScanDataBase::FileRow(file);
    if (Logging())
        WriteChangeJournalLog(pRecord,
                              pStreamsOnly ? QStringLiteral("ChangeJournal: add/remove ADS from File")
                                           : QStringLiteral("ChangeJournal: modify File in database."),
                              Join(folder, row.Name));
    TDateTime storedWrite = 0;
    row.ID = db->GetFileIDAndLastWriteTimeByNameAndParentFRN(row.Name, parent, storedWrite);
    // With pStreamsOnly the test stops before UpdateParentFolderInfo, so that call is made only
    // for ordinary changes. Its answer then decides whether the sizes are written or just the time
    // stamps, and swapping the two operands would change this.
    if (pStreamsOnly || db->UpdateParentFolderInfo(row, parentNSLeft))
        row.ScanFlags.Include(TScanFlag::sfUpdateSizes);
    else if (Logging())
        WriteChangeJournalLog(pRecord, QStringLiteral("ChangeJournal: Upade no sizes, just time stamps!"),
                              Unknown);
    if (storedWrite != row.LastWriteTime)
        row.ScanFlags.Include(TScanFlag::sfCreateNewFileVersion);
    db->UpdateFile(row);
}

// ---- queue look-ahead ------------------------------------------------------------------------

int TProcessChangeJournalWorkItem::ExistsInChangeJournalQueue(const TChangeJournalInfo& pRecord,
                                                              quint32 pMask)
{
    const std::lock_guard lock(fChangeJournalQueue->Lock);
    const auto& items = fChangeJournalQueue->Items;
    for (int i = 0; i < items.size(); ++i)
        if ((items[i]->USNRecord.Reason & pMask) && pRecord.SameElement(*items[i]))
            return i;
    return -1;
}

void TProcessChangeJournalWorkItem::RemoveFromQueueUpTo(const TChangeJournalInfo& pRecord, int pLastIndex)
{
    const std::lock_guard lock(fChangeJournalQueue->Lock);
    auto& items = fChangeJournalQueue->Items;
    // Each removal moves the later records down by one, so the limit goes down with them and the
    // index stays put. With matches at 0 and 3 and a limit of 3, removing the first lowers the
    // limit to 2, which is where the old record 3 now stands.
    for (int i = 0; i <= pLastIndex && i < items.size();) {
        if (pRecord.SameElement(*items[i])) {
            if (Logging())
                WriteChangeJournalLog(*items[i], QStringLiteral("RemoveFromChangeJournalQueue"), Unknown);
            items.removeAt(i);
            --pLastIndex;
        } else {
            ++i;
        }
    }
}

void TProcessChangeJournalWorkItem::RemoveDuplicatesFromQueue(const TChangeJournalInfo& pRecord,
                                                              quint32 pMask)
{
    const std::lock_guard lock(fChangeJournalQueue->Lock);
    auto& items = fChangeJournalQueue->Items;
    // The index moves on only when nothing was removed; otherwise the record that slid into the
    // gap would be skipped.
    for (int i = 0; i < items.size();) {
        if ((items[i]->USNRecord.Reason & pMask) && pRecord.SameElement(*items[i])) {
            if (Logging())
                WriteChangeJournalLog(*items[i], QStringLiteral("RemoveFromChangeJournalQueue"), Unknown);
            items.removeAt(i);
        } else {
            ++i;
        }
    }
}

void TProcessChangeJournalWorkItem::RemoveChildsFromChangeJournalQueue(const TChangeJournalInfo& pRecord,
                                                                       quint64 pFolderFRN)
{
    // Zero names no folder here; without this test, records that carry no parent number would be
    // taken for its children.
    if (pFolderFRN == 0)
        return;
    const std::lock_guard lock(fChangeJournalQueue->Lock);
    auto& items = fChangeJournalQueue->Items;
    for (int i = 0; i < items.size();) {
        const TChangeJournalInfo& r = *items[i];
        // Only creations and changes: a deletion below the new folder is
        // still to be applied when the scan of the folder saw the element.
        if (r.Drive == pRecord.Drive && r.TablePrefix == pRecord.TablePrefix &&
            r.USNRecord.ParentFileReferenceNumber == pFolderFRN && !(r.USNRecord.Reason & DeleteMask)) {
            // Logged before the removal because r refers to the queued record, which may be
            // destroyed once the queue lets go of it.
            if (Logging())
                WriteChangeJournalLog(r, QStringLiteral("RemoveChildsFromChangeJournalQueue"), Unknown);
            items.removeAt(i);
        } else {
            ++i;
        }
    }
}

/*
 * Chooses roots that are due, scans one at a time and keeps the ROOTS rows true across stops, lost
 * connections and crashes. RefreshSettings leads to Connect, which builds the writer fDBAccess and
 * the root list that ScanRoots needs. A ScanRoots turn ends a finished scan, polls for work and
 * may call StartScan; the walk then runs on the root's pool, whose callback just sets fScanEndDue
 * for ProcessScanEnd. fCurrentScanRoot is shared by these steps, and fCheckNotificationsLock keeps
 * a scan's end apart from an abort. A note file remembers roots whose scans MarkInterruptedScans
 * may have to close after a reconnect.
 */
#include "ScanController.h"

#include "AppPaths.h"
#include "ChangeJournals.h"
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "CustomRootData.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "EventLogStore.h"
#include "Exceptions.h"
#include "FileSystemEnumerator.h"
#include "FirebirdEmbedded.h"
#include "FolderDataHM.h"
#include "Format.h"
#include "GlobalOptionsHM.h"
#include "IdleWork.h"
#include "PostScanActions.h"
#include "RecordSetFieldRow.h"
#include "RegUtils.h"
#include "RootList.h"
#include "SchemaChangeLock.h"
#include "ServiceDataBase.h"
#include "ServicePriority.h"
#include "ServiceScanDataBase.h"
#include "StringUtils.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "WindowsEventLog.h"
#include "WorkerThreadPool.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>

#include <chrono>
#include <cmath>

const QString TScanController::SettingsKey = QStringLiteral("Software\\Kov Software\\Harrowmere");

QString TScanController::DatabaseFailedText()
{
    return QStringLiteral("Database connection failed while scanning.");
}

namespace {

// These are nominal milliseconds: Wait() divides them by fWaitDivisor, and a stop ends a wait
// early.
constexpr quint32 ReconnectWaitAfterErrorMs = 15000;
constexpr quint32 ReconnectWaitMs = 5000;
constexpr quint32 AbortWaitMs = 5000;
constexpr quint32 AfterConnectWaitMs = 3000;
constexpr quint32 CloseRetryWaitMs = 2000;
// An exclusive upper bound, so the random wait is 0 to 4999 ms.
constexpr quint32 RandomWaitLimitMs = 5000;

QString Value(const QString& pName)
{
    return TScanController::SettingsKey + '\\' + pName;
}

// Where the service notes the root it scans, so that after a crash it marks
// only its own interrupted scan.
QString ScanningNoteFile()
{
    return AppPaths::DataDir() + QStringLiteral("/Harrowmere_Agent.scanning");
}

// The root's own writer, kept by the root for its scan.
TServiceScanDataBase* RootWriter(TCustomRootData* pRoot)
{
    return pRoot ? TServiceScanDataBase::Of(*pRoot) : nullptr;
}

// "h:mm:ss" of a duration in days.
QString DurationText(TDateTime pDays)
{
    // Negative durations count as zero, and hours are not wrapped into days: 0.0425 days are 3672
    // seconds, shown as "1:01:12", and 1.5 days are shown as "36:00:00".
    const qint64 seconds = qRound64(std::max(0.0, double(pDays)) * 86400.0);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

} // namespace

// ---- lifecycle -------------------------------------------------------------------------------

TScanController::TScanController(bool pStartAfterCreate)
{
    // Kept as a replaceable function; CanBeScannedByServer skips the wait when it is empty.
    fRandomWait = [] { return QRandomGenerator::global()->bounded(RandomWaitLimitMs); };
    // Made whether or not the controller is started, and kept until the destructor, because
    // Connect, Shutdown and the pause methods use it without a null check.
    fChangeJournals = std::make_unique<TChangeJournals>(*this);
    if (pStartAfterCreate)
        StartController();
}

TScanController::~TScanController()
{
    fTerminating = true;
    // Idle work holds a reference to this controller, so it goes while the members below still
    // exist.
    fIdleWork.reset();
    {
        // A scan still running ends before its root goes.
        const std::lock_guard<std::recursive_mutex> lock(fCheckNotificationsLock);
        if (TCustomRootData* root = fCurrentScanRoot.load())
            root->TerminateScanItems();
    }
    fChangeJournals.reset();
    // The root list was given the raw pointer of fDBAccess in Connect, so the list goes before the
    // writer.
    fRootList.reset();
    fDBAccess.reset();
    CloseConnection();
}

void TScanController::LogEvent(const QString& pText, int pEventType)
{
    TWindowsEventLog::LogError(pText, quint32(pEventType), 0);
}

void TScanController::StartController()
{
    // With fInitialDBConnectionDone false, the next successful Connect looks for scans that an
    // earlier run of the service left open. The two log flags allow one message each again.
    fErrorWithinLastQuery = false;
    fInitialDBConnectionDone = false;
    fLogConnectionError = true;
    fLogErrorIfConnectionStringIsEmpty = true;
    fServerName = TSystem::GetComputerName();
    {
        const std::lock_guard<std::mutex> lock(fWaitLock);
        // A stop signal left over from an earlier run would make each built-in Wait() return false
        // at once, and SetConnectionString would then give up before connecting.
        fStopSignalled = false;
    }
}

QString TScanController::StopText()
{
    return QStringLiteral("Service has been stopped/restarted while scanning.");
}

void TScanController::StopController()
{
    // This asks the scan to stop but does not wait for its jobs; Shutdown waits for the end and
    // clears away what is left.
    if (TCustomRootData* root = fCurrentScanRoot.load())
        root->AbortScan(StopText(), true);
    // The flag changes under the lock that Wait() holds while it tests it. Without the lock, the
    // signal could fall between the test and the sleep and the waiter would sleep its full time.
    const std::lock_guard<std::mutex> lock(fWaitLock);
    fStopSignalled = true;
    fWaitSignal.notify_all();
}

void TScanController::Shutdown(quint32 pMaxWaitMs)
{
    const quint64 start = TSystem::TickCount();
    // Gives the running scan up to pMaxWaitMs to end in the normal way. The pool's callback just
    // sets fScanEndDue, so this loop has to run ProcessScanEnd itself, or the finished walk would
    // stay without its end-of-scan writes.
    while (ScanActive() && !TSystem::IsTimeElapsed(start, pMaxWaitMs)) {
        if (fScanEndDue)
            ProcessScanEnd();
        else
            QThread::msleep(20);
    }
    // Does nothing when the loop above saw the scan end. Otherwise the jobs are stopped here,
    // before the root list and the writer are freed.
    AbortScan();
    fChangeJournals->Shutdown();
    fRootList.reset();
    fDBAccess.reset();
    CloseConnection();
}

void TScanController::SetTerminating(bool pValue)
{
    // Passing false clears this flag alone; the stop signal stays set until StartController resets
    // it.
    fTerminating = pValue;
    if (pValue) {
        const std::lock_guard<std::mutex> lock(fWaitLock);
        fStopSignalled = true;
        fWaitSignal.notify_all();
    }
}

bool TScanController::PauseController()
{
    // ScanRoots reads this flag and starts no new scan while it is set; the calls below hold back
    // what is already running.
    fPaused = true;
    if (fDBAccess)
        fDBAccess->SetPaused(true);
    if (fIdleWork)
        fIdleWork->SetPaused(true);
    if (TCustomRootData* root = fCurrentScanRoot.load()) {
        // The root in scan has a writer of its own, separate from fDBAccess, so it must be paused
        // and continued by itself.
        if (TServiceDataBase* writer = RootWriter(root))
            writer->SetPaused(true);
    }
    if (fRootList)
        for (TCustomRootData* root : *fRootList)
            root->PauseScan(true);
    fChangeJournals->PauseChangeJournals();
    return true;
}

bool TScanController::ContinueController()
{
    fPaused = false;
    // Settings changed during the pause take effect before work goes on. This may reconnect and
    // replace or drop fDBAccess, so the pointers are tested after it, not before.
    RefreshSettings();
    if (fDBAccess)
        fDBAccess->SetPaused(false);
    if (fIdleWork)
        fIdleWork->SetPaused(false);
    if (TCustomRootData* root = fCurrentScanRoot.load()) {
        if (TServiceDataBase* writer = RootWriter(root))
            writer->SetPaused(false);
    }
    if (fRootList)
        for (TCustomRootData* root : *fRootList)
            root->PauseScan(false);
    fChangeJournals->ContinueChangeJournals();
    return true;
}

bool TScanController::Wait(quint32 pMilliseconds)
{
    // A wait function that is set replaces the real wait and gets the undivided time; its result
    // must follow the same rule: true to go on, false to stop.
    if (fWait)
        return fWait(pMilliseconds);
    std::unique_lock<std::mutex> lock(fWaitLock);
    // wait_for returns the predicate's value, which is negated here: true means that the time ran
    // out, false that a stop came. A stop signalled before the call returns at once. The divisor
    // shortens the waits and must not be zero: 5000 ms with a divisor of 100 takes 50 ms.
    return !fWaitSignal.wait_for(lock, std::chrono::milliseconds(pMilliseconds / quint32(fWaitDivisor)),
                                 [this] { return fStopSignalled; });
}

// ---- settings ----------------------------------------------------------------------------------

int TScanController::ReadInt(const QString& pName, int pDefault) const
{
    return TRegUtils::GetKeyValue(Value(pName), pDefault);
}

bool TScanController::ReadBool(const QString& pName, bool pDefault) const
{
    // Flags are stored as integers: any value but 0 counts as true, and the default stands in for
    // a missing value.
    return TRegUtils::GetKeyValue(Value(pName), pDefault ? 1 : 0) != 0;
}

void TScanController::WriteLastServiceError(int pValue)
{
    // Connect writes 0 once the connection is open and 4 when the connection or the writer fails.
    // After one failed registry write the later ones are skipped, so the event log is not filled
    // with the same message.
    if (!fRegistryWritable)
        return;
    try {
        TRegUtils::SetKeyValue(Value(QStringLiteral("LastServiceError")), pValue);
    } catch (const Exception& e) {
        // A key that cannot be written once will not be written later.
        fRegistryWritable = false;
        LogEvent("Error while writing to registry: " + e.Message(), EventLogType::Error);
    }
}

void TScanController::RefreshSettings()
{
    // Read before the connection string, because SetConnectionString may connect further down and
    // Connect hands this timeout to the new connection and writer.
    fCommandTimeOut = ReadInt(QStringLiteral("timeout"), 300);
    if (fConnection && fConnection->CommandTimeout() != fCommandTimeOut)
        fConnection->SetCommandTimeout(fCommandTimeOut);
    SetPriority(ReadPriority());
    fReportToEventLog = ReadBool(QStringLiteral("ReportToEventLog"), false);

    const QString name = Value(QStringLiteral("ConnectionString"));
    if (TRegUtils::GetKeyExists(name)) {
        const QString value = ConnectionStringFromStored(TRegUtils::GetKeyString(name));
        // An empty result leaves the connection in use as it is; it does not disconnect the
        // service.
        if (!value.isEmpty())
            SetConnectionString(value);
        else if (fReportToEventLog)
            LogEvent(
                QStringLiteral("The database connection string is empty (Registry value "
                               "\"HCLM\\SOFTWARE\\Kov Software\\Harrowmere\\ConnectionString\" is empty)."),
                EventLogType::Warning);
    } else if (ReadBool(QStringLiteral("InitialDatabaseConnectionDone"), true)) {
        // A missing InitialDatabaseConnectionDone counts as done, so a missing connection string
        // is then an error. It is logged once; SetConnectionString allows the message again after
        // a connection attempt.
        if (fLogErrorIfConnectionStringIsEmpty) {
            fLogErrorIfConnectionStringIsEmpty = false;
            LogEvent(
                QStringLiteral(
                    "Main service error: Tried to read database connection from the Windows registry "
                    "(HCLM) but cannot find/access the value.\r\nEither the registry key "
                    "\"HCLM\\SOFTWARE\\Kov Software\\Harrowmere\\ConnectionString\" does not exist, or the "
                    "user account of the \"Harrowmere Agent\" service does not have sufficient access "
                    "rights to read this registry key."),
                EventLogType::Error);
        }
    } else if (fReportToEventLog) {
        LogEvent(
            QStringLiteral("Inital database connection not done by now (Registry value "
                           "\"HCLM\\SOFTWARE\\Kov Software\\Harrowmere\\InitialDatabaseConnectionDone\" = "
                           "\"0\")."),
            EventLogType::Warning);
    }
}

TThreadPriority TScanController::ReadPriority() const
{
    // A value outside the seven priorities leaves the one in force.
    const int priority = ReadInt(QStringLiteral("ServicePriority"), int(tpNormal));
    return priority >= int(tpIdle) && priority <= int(tpTimeCritical) ? TThreadPriority(priority) : fPriority;
}

void TScanController::SetPriority(TThreadPriority pValue)
{
    // An unchanged value is not applied again here. StartScan sets the field and calls
    // ApplyPriority directly, because it has to repeat even an unchanged priority.
    if (pValue == fPriority)
        return;
    fPriority = pValue;
    ApplyPriority();
}

void TScanController::ApplyPriority()
{
    // Threads take the nice value and I/O class of the thread that makes
    // them, so the threads of every later scan have it too; each scan gives
    // it again to the threads made in between by libraries of their own.
    fPriorityApplied = true;
    TServicePriority::Apply(fPriority);
}

// ---- connection --------------------------------------------------------------------------------

bool TScanController::Connected() const
{
    return fConnection && fConnection->Connected();
}

void TScanController::SetConnectionString(const QString& pValue)
{
    // The same string is accepted again after a failed query or connection, which is how the
    // service reconnects without any change to its settings.
    if (pValue == fConnectionString && !fErrorWithinLastQuery)
        return;
    if (TCustomRootData* root = fCurrentScanRoot.load()) {
        const QString message = fErrorWithinLastQuery
                                    ? DatabaseFailedText()
                                    : QStringLiteral("Database connection has been changed while scanning.");
        // The note is written before the abort, so that if the root's row cannot be closed now,
        // MarkInterruptedScans can close it later with this message.
        NoteScanningRoot(root->RootID(), message);
        root->AbortScan(message, true);
        // The aborted scan gets this time to wind down. A stop during this wait or the next leaves
        // before fConnectionString is replaced, so the old string stays the known one.
        if (!Wait(AbortWaitMs))
            return;
    }
    // After a failure the pause is 15 seconds, so that a database that is down is not asked in
    // quick succession; a plain change of string waits 5.
    if (!Wait(fErrorWithinLastQuery ? ReconnectWaitAfterErrorMs : ReconnectWaitMs))
        return;
    // What still runs is ended here for good: the scan must not outlive the connection and root
    // data that Connect replaces.
    AbortScan();
    Connect(pValue);
    fLogErrorIfConnectionStringIsEmpty = true;
}

void TScanController::CloseConnection()
{
    if (!fConnection)
        return;
    try {
        fConnection->Close();
    } catch (const std::exception&) {
        // One more try follows after a pause. If the second Close() fails too, its exception goes
        // to the caller and fConnection stays set.
        Wait(CloseRetryWaitMs);
        fConnection->Close();
    }
    fConnection.reset();
}

void TScanController::Connect(const QString& pConnectionString)
{
    // The change journals are stopped while the old connection still exists.
    fChangeJournals->StopAllChangeJournals();
    CloseConnection();
    // Kept even when opening fails. SetConnectionString would then ignore the same string, were it
    // not for fErrorWithinLastQuery, which AfterConnectAttempt sets on failure. An empty string
    // returns before that, so it counts as a disconnect and not as an error.
    fConnectionString = pConnectionString;
    if (pConnectionString.isEmpty())
        return;

    bool opened = false;
    try {
        fConnection = TDBConnection::Create(pConnectionString);
        fConnection->SetConnectionTimeout(10);
        fConnection->SetCommandTimeout(fCommandTimeOut);
        fConnection->Open();
        opened = true;
    } catch (const std::exception& e) {
        // An unopened connection is dropped, so that the tests for a null fConnection are enough
        // elsewhere.
        fConnection.reset();
        // One message covers a whole series of failed attempts; the flag is set again when a
        // connection and its writer both succeed.
        if (fLogConnectionError) {
            // The event log masks passwords too; the string is masked here
            // already so that no copy of the secret travels further.
            LogEvent("The connection to the database failed!\r\nConnectionstring: " +
                         MaskConnectionStringPassword(pConnectionString) + "\r\n\r\n" + ExceptionMessage(e),
                     EventLogType::Error);
            WriteLastServiceError(4);
            fLogConnectionError = false;
        }
    }

    if (opened) {
        if (fErrorWithinLastQuery || fReportToEventLog)
            LogEvent(QStringLiteral("Connection to database successful."), EventLogType::Information);
        // A database of another run folder or account is shared with its
        // programs: the log says which one this service writes to.
        const QString outside = EmbeddedDatabaseOutsideDataFolder(pConnectionString);
        if (!outside.isEmpty() && outside != fAnnouncedDatabase)
            LogEvent(Format("The database is \"%s\", outside the data folder \"%s\".",
                            {outside, AppPaths::DataDir()}),
                     EventLogType::Information);
        // Also assigned when empty: after a move back into the data folder, a later database
        // outside it is announced again, while reconnects to the same one stay silent.
        fAnnouncedDatabase = outside;
        WriteLastServiceError(0);
        if (TGlobalOptionsHM* options = TGlobalOptionsHM::Instance())
            options->SetDBOptions(pConnectionString);
        // The list survives a reconnect and still points to the old writer. That pointer is
        // cleared before the writer is freed and replaced further down.
        if (fRootList)
            fRootList->SetDBRootAccess(nullptr);
        fDBAccess.reset();
        try {
            fDBAccess = std::make_unique<TServiceDataBase>(pConnectionString, fCommandTimeOut, QString(),
                                                           QString(), true, false, false, false);
        } catch (const std::exception& e) {
            if (fLogConnectionError) {
                LogEvent(ExceptionMessage(e), EventLogType::Error);
                WriteLastServiceError(4);
                fLogConnectionError = false;
            }
            // A connection without its writer is of no use to ScanRoots. Closing it makes
            // AfterConnectAttempt see a failure, so the same string is tried again later.
            CloseConnection();
        }
        if (fDBAccess) {
            if (!fRootList) {
                fRootList = std::make_unique<TRootList>(fConnection, nullptr, fDBAccess.get());
                // The list may drop a root that idle work or the current scan still uses; the
                // callback detaches both before the root goes.
                fRootList->SetBeforeDeleteRoot([this](TCustomRootData* root) { BeforeDeleteRoot(root); });
            } else {
                fRootList->SetDBRootAccess(fDBAccess.get());
                fRootList->ReConnect(fConnection);
            }
            // Open scans are looked for on the first connection after a start and after a failure,
            // not after a plain change of string. The error flag still holds here, because
            // PollForWork clears it with its next successful query.
            if (!fInitialDBConnectionDone || fErrorWithinLastQuery)
                MarkInterruptedScans();
            WarnUnlessRecoveryModelIsSimple(*fDBAccess);
            fInitialDBConnectionDone = true;
            fLogConnectionError = true;
        }
    }
    AfterConnectAttempt();
}

void TScanController::AfterConnectAttempt()
{
    if (fIdleWork)
        fIdleWork->Reset();
    if (Connected()) {
        // The result is not needed: a stop just shortens the pause, and the caller has nothing
        // left to do.
        Wait(AfterConnectWaitMs);
    } else {
        // Makes SetConnectionString accept the unchanged string again and take the longer pause
        // before it.
        fErrorWithinLastQuery = true;
    }
}

QString TScanController::RootsTable() const
{
    // Without a writer there is no known prefix, so the plain table name is used.
    return fDBAccess ? fDBAccess->RootsTableName() : QStringLiteral("ROOTS");
}

QMap<int, QString> TScanController::ScanningNotes() const
{
    // The first line names the database, every other line is a root's ID
    // and message, tab-separated. A note about another database is not ours
    // to act on.
    QMap<int, QString> notes;
    QFile file(ScanningNoteFile());
    if (!file.open(QIODevice::ReadOnly))
        return notes;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The database is compared through ConnectionStringTarget, the same function that
    // WriteScanningNotes uses for the first line. A missing or unreadable file gives an empty map,
    // like a note about another database.
    if (lines.isEmpty() || QString::fromUtf8(lines[0]) != ConnectionStringTarget(fConnectionString))
        return notes;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // "12", a tab and "stopped" give root 12 with the message "stopped"; a line with just "12"
        // gives root 12 with an empty message. The empty line after the last line end has no
        // number and is skipped.
        const qsizetype tab = lines[i].indexOf('\t');
        bool ok = false;
        const int id = lines[i].left(tab < 0 ? lines[i].size() : tab).toInt(&ok);
        if (ok)
            notes.insert(id, tab < 0 ? QString() : QString::fromUtf8(lines[i].mid(tab + 1)));
    }
    return notes;
}

void TScanController::WriteScanningNotes(const QMap<int, QString>& pNotes)
{
    // No notes means no file. The callers that change notes hold fNotesLock from reading the map
    // to writing it, so that two changes do not overwrite each other.
    if (pNotes.isEmpty()) {
        QFile::remove(ScanningNoteFile());
        return;
    }
    AppPaths::Ensure(AppPaths::DataDir());
    QByteArray text = ConnectionStringTarget(fConnectionString).toUtf8();
    for (auto it = pNotes.cbegin(); it != pNotes.cend(); ++it) {
        QString message = it.value();
        // Line ends and tabs separate the records and fields of the file, so one inside a message
        // would be read back as the end of that message or as another record.
        message.replace('\n', ' ').replace('\r', ' ').replace('\t', ' ');
        text += '\n' + QByteArray::number(it.key()) + '\t' + message.toUtf8();
    }
    // QSaveFile replaces the old file at commit(). A crash in the middle of writing leaves the
    // earlier notes whole, which matters because they are there for crashes.
    QSaveFile file(ScanningNoteFile());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text + '\n');
        file.commit();
    }
}

bool TScanController::NoteScanningRoot(int pRootID, const QString& pMessage)
{
    const std::lock_guard<std::mutex> lock(fNotesLock);
    QMap<int, QString> notes = ScanningNotes();
    // StartScan needs to know whether the note is older than its own attempt: an older one may
    // belong to an interrupted scan and must not be removed when this attempt fails.
    const bool noted = notes.contains(pRootID);
    notes.insert(pRootID, pMessage);
    WriteScanningNotes(notes);
    return noted;
}

void TScanController::ForgetScanningRoot(int pRootID)
{
    const std::lock_guard<std::mutex> lock(fNotesLock);
    QMap<int, QString> notes = ScanningNotes();
    // The file is rewritten only when the root was in it.
    if (notes.remove(pRootID) > 0)
        WriteScanningNotes(notes);
}

void TScanController::MarkInterruptedScans()
{
    if (!fConnection || !fDBAccess)
        return;
    const QMap<int, QString> notes = ScanningNotes();
    // What the database says now: the root list in memory may have been
    // read before the scan began.
    struct TScanning {
        // ScannedBefore comes from LAST_DURATION: a value other than 0 means that an earlier scan
        // was completed, so the root's tables hold a usable tree.
        int ID;
        QString Servers, Prefix, DataBase;
        bool ScannedBefore;
    };
    // A first-scan time without a last-scan time marks a root as in scan. All such rows are
    // gathered before the first is closed, because closing one updates the same table.
    QList<TScanning> scanning;
    try {
        for (TDBRecordSetPtr rows = fConnection->Query(
                 "SELECT ROOT_ID, SERVER_NAME, DATA_TABLE_PREFIX, DATA_BASE, LAST_DURATION FROM " + RootsTable() +
                 " WHERE FIRSTSCAN_TIME is not null and LASTSCAN_TIME is null");
             !rows->Eof(); rows->MoveNext())
            scanning.append({rows->Field(0).toInt(), rows->Field(1).toString(), rows->Field(2).toString(),
                             rows->Field(3).toString(), rows->Field(4).toDouble() != 0});
    } catch (const std::exception& e) {
        LogEvent("Database error: " + ExceptionMessage(e), EventLogType::Warning);
        return;
    }
    // Collects the roots whose notes can go. With notes for 5 and 7, and rows 5 and 9 in scan
    // where 9 names another server, 5 is closed here, 9 is left alone and 7 counts as closed
    // already. Once 5 has been closed, no notes remain and the file is removed.
    QList<int> done;
    const TCustomRootData* current = fCurrentScanRoot.load();
    for (const TScanning& row : scanning) {
        // The scan running in this process is not an interrupted one; its row and note stay.
        if (current && current->RootID() == row.ID)
            continue;
        QStringList servers;
        SplitDelimitedQuoted(row.Servers, servers, ';', false, false);
        bool named = false;
        for (const QString& server : servers)
            named |= server.trimmed().compare(fServerName, Qt::CaseInsensitive) == 0;
        // A row is this service's business when it names this computer or when the note file holds
        // it. The note covers roots that name no server, which any service may scan.
        if (!named && !notes.contains(row.ID))
            continue;
        // An empty message is what StartScan notes before it claims a root, so after a crash the
        // general text is used.
        QString message = notes.value(row.ID);
        if (message.isEmpty())
            message = QStringLiteral("The scan terminated unexpectedly. (See: Windows event log)");
        // A root that could not be closed keeps its note and is tried again the next time this
        // method runs.
        if (CloseInterruptedScan(row.ID, row.Prefix, row.DataBase, row.ScannedBefore, message))
            done << row.ID;
    }
    // Noted roots that are no longer scanning were closed already.
    for (auto it = notes.cbegin(); it != notes.cend(); ++it)
        if (std::none_of(scanning.cbegin(), scanning.cend(), [&](const TScanning& row) { return row.ID == it.key(); }))
            done << it.key();
    const std::lock_guard<std::mutex> lock(fNotesLock);
    // The notes are read again under the lock, because others may have been added since the first
    // read; writing back the old map would lose them.
    QMap<int, QString> now = ScanningNotes();
    for (int id : done)
        if (!(current && current->RootID() == id))
            now.remove(id);
    WriteScanningNotes(now);
}

bool TScanController::CloseInterruptedScan(int pRootID, const QString& pTablePrefix, const QString& pDataBase,
                                           bool pScannedBefore, const QString& pMessage)
{
    // Returns true when the row was updated without an error. On false the caller keeps the note,
    // so everything done here must bear being repeated.
    try {
        // The tables hold the tree of the scan before, possibly with the
        // update scan's upkeep half done, or the part a first scan wrote.
        TServiceDataBase tables(fConnectionString, fCommandTimeOut, pTablePrefix, pDataBase, false, false,
                                false, false);
        if (pScannedBefore) {
            // Unlike the first-scan case below, a failure here goes to the outer handler and
            // leaves the root open: its tables are still needed, so their upkeep has to be
            // finished first.
            tables.FinishInterruptedUpkeep();
        } else {
            // A first scan's tables are made afresh by its next scan: one
            // that cannot be closed (or was never made) does not keep the
            // root open.
            try {
                tables.ClosePartialTree();
            } catch (const std::exception& e) {
                LogEvent(Format("The tree of the interrupted first scan of the root with the ID %d could not "
                                "be closed: %s",
                                {qint64(pRootID), ExceptionMessage(e)}),
                         EventLogType::Warning);
            }
        }
        // The last condition leaves a row alone that was closed in the meantime, so its time and
        // error are not overwritten. As a signed 32-bit number the error code is -2147467260.
        fDBAccess->ExecuteRootParamStatement(
            "UPDATE " + RootsTable() +
                " SET ERROR=?, ERROR_CODE=?, SCANNOW=0, LASTSCAN_TIME=?, STATUS='' WHERE ROOT_ID=? and "
                "LASTSCAN_TIME is null",
            {TServiceDataBase::FitText(pMessage, 2000), qint32(0x80004004u), double(Now()), pRootID});
        // The root in memory gets the same error as its row, as the list may have been read before
        // the row changed.
        if (fRootList)
            if (TCustomRootData* root = fRootList->GetRootByID(pRootID))
                root->SetLastError(pMessage, qint32(0x80004004u));
        LogEvent(Format("The interrupted scan of the root with the ID %d was closed: %s",
                        {qint64(pRootID), pMessage}),
                 EventLogType::Warning);
        return true;
    } catch (const std::exception& e) {
        LogEvent(Format("The interrupted scan of the root with the ID %d could not be closed yet: %s",
                        {qint64(pRootID), ExceptionMessage(e)}),
                 EventLogType::Warning);
        return false;
    }
}

// ---- one step ----------------------------------------------------------------------------------

bool TScanController::PollForWork()
{
    // Needs an open connection, which ScanRoots checks first. One row with a non-empty first
    // column is enough to report work; which root it concerns is found out later from the
    // refreshed list.
    try {
        const QString sql = TCustomRootData::GetScanStateChangedQuery(
            fServerName, fDBAccess ? fDBAccess->RootsTablePreFix() : QString(), false, fConnection->DBType());
        TDBRecordSetPtr rows = fConnection->Query(sql);
        bool work = false;
        for (; !rows->Eof(); rows->MoveNext())
            if (!rows->Field(0).toString().isEmpty()) {
                work = true;
                break;
            }
        fErrorWithinLastQuery = false;
        return work;
    } catch (const std::exception& e) {
        // Logged for the first failure in a row; the flag stays set until a query succeeds.
        if (!fErrorWithinLastQuery)
            LogEvent("Database error: " + ExceptionMessage(e), EventLogType::Warning);
        fErrorWithinLastQuery = true;
        if (TCustomRootData* root = fCurrentScanRoot.load()) {
            // Noted before the abort, as the scan's end may not reach the database either. After
            // the reconnect the root is closed with this text.
            NoteScanningRoot(root->RootID(), DatabaseFailedText());
            root->AbortScan(DatabaseFailedText(), true);
        }
        return false;
    }
}

void TScanController::ScanRoots()
{
    // Runs before the connection test: a finished walk must be ended even when the database is
    // gone, so that its objects are freed and its root is noted.
    ProcessScanEnd();
    if (!Connected() || fTerminating)
        return;
    fChangeJournals->Step();
    // The setting is in seconds: a missing value gives 1000 ms, and 0 or a negative value polls on
    // each turn.
    const quint64 interval = quint64(std::max(0, ReadInt(QStringLiteral("UpdateRootsInterval"), 1))) * 1000;
    // A zero in fLastRootsUpdate means that the next turn polls without waiting for the interval.
    if (fLastRootsUpdate != 0 && TSystem::TickCount() - fLastRootsUpdate < interval)
        return;
    const bool work = PollForWork();
    fLastRootsUpdate = TSystem::TickCount();
    if (!work) {
        DoIdleWork();
        return;
    }
    // Stays false when nothing could be started, and the turn then goes to idle work.
    bool busy = false;
    try {
        // Refreshes the root list, so the choice below works on the current rows, and may abort
        // the running scan on request.
        CheckNotifications();
        // One scan runs at a time. A scan or a pause also counts as busy, so that idle work does
        // not run beside it.
        if (ScanActive() || fPaused) {
            busy = true;
        } else if (fRootList) {
            TCustomRootData* chosen = nullptr;
            // Requested scans come before scheduled ones, in list order. The test may wait for
            // servers named earlier, and RootIsScanning is asked after that wait, so it sees
            // whether one of them took the root.
            for (TCustomRootData* root : *fRootList) {
                if (fTerminating)
                    return;
                if (root->ScanNow() && CanBeScannedByServer(root, true, true) &&
                    !RootIsScanning(root->RootID())) {
                    chosen = root;
                    break;
                }
            }
            if (chosen) {
                // Chosen once: the request is taken, whatever the scan's fate.
                // Only while it is still there: another service that took it
                // first scans the root, this one looks again at its next turn.
                fDBAccess->ExecuteRootParamStatement("UPDATE " + RootsTable() +
                                                         " SET SCANNOW=0 WHERE ROOT_ID=? and SCANNOW<>0",
                                                     {chosen->RootID()});
                // No changed row means that another service cleared SCANNOW first. The zero lets
                // this one look for other work on its next turn without waiting for the interval.
                if (!fDBAccess->RecordsAffected()) {
                    fLastRootsUpdate = 0;
                    return;
                }
            } else {
                // Of the overdue roots the one due longest is taken. With now at 100 and next
                // times of 99, 97, 0 and 101, the first is chosen, then replaced by 97; 0 means no
                // schedule, and 101 is not due yet.
                const TDateTime now = Now();
                TDateTime earliest = 0;
                for (TCustomRootData* root : *fRootList) {
                    const TDateTime next = root->GetNextScanTime();
                    if (next == 0 || next >= now || (chosen && next >= earliest))
                        continue;
                    // Asked without waiting, unlike for requested scans, as this loop may go
                    // through many roots before it settles on one.
                    if (CanBeScannedByServer(root, true, false) && !RootIsScanning(root->RootID())) {
                        chosen = root;
                        earliest = next;
                    }
                }
            }
            if (chosen) {
                busy = true;
                StartScan(chosen, true);
            }
        }
    } catch (const std::exception& e) {
        LogEvent("Database error: " + ExceptionMessage(e), EventLogType::Warning);
        // After an error the turn counts as busy, so idle work does not start on a database that
        // has just failed.
        busy = true;
    }
    if (!busy)
        DoIdleWork();
}

TIdleWork& TScanController::IdleWork()
{
    // Made on first use. Code that must not create it, such as the pause methods and
    // BeforeDeleteRoot, tests fIdleWork instead of calling this.
    if (!fIdleWork)
        fIdleWork = std::make_unique<TIdleWork>(*this);
    return *fIdleWork;
}

void TScanController::DoIdleWork()
{
    IdleWork().DoIdleWork();
}

bool TScanController::CanBeScannedByServer(TCustomRootData* pRoot, bool pSuccessIfEmpty, bool pWaitIfNeeded)
{
    const QStringList& servers = pRoot->ServerNameList();
    // A root that names no server is open to all services. The random pause spreads them out, so
    // that they do not reach for the same request at once; the update of SCANNOW in ScanRoots
    // decides who gets it.
    if (servers.isEmpty()) {
        if (pSuccessIfEmpty && pWaitIfNeeded && fRandomWait)
            Wait(fRandomWait());
        return pSuccessIfEmpty;
    }
    // The position in the list sets the wait: for "A;B;C", A goes at once, B waits a nominal 10000
    // ms and C 20000 ms. Names are compared without case or surrounding blanks.
    for (int i = 0; i < servers.size(); ++i) {
        if (servers[i].trimmed().compare(fServerName, Qt::CaseInsensitive) != 0)
            continue;
        // A server named later leaves the servers before it ten seconds each
        // to take the root first.
        if (pWaitIfNeeded && i > 0)
            Wait(static_cast<quint32>(i) * 10000);
        return true;
    }
    return false;
}

bool TScanController::RootIsScanning(int pRootID)
{
    // Asks the database and not the list in memory, so that a scan held by another service is seen
    // as well.
    try {
        TDBRecordSetPtr rows = fConnection->Query(
            "SELECT FIRSTSCAN_TIME FROM " + RootsTable() +
                " WHERE ROOT_ID=? and FIRSTSCAN_TIME is not null and LASTSCAN_TIME is null",
            {pRootID});
        return !rows->Eof();
    } catch (const std::exception&) {
        // A failed query also answers false, so false does not prove that the row is free.
        return false;
    }
}

void TScanController::CheckNotifications()
{
    // Keeps the list from changing while ProcessScanEnd or AbortScan works on a root. The mutex is
    // recursive, so a thread that holds it may call such a method again.
    const std::lock_guard<std::recursive_mutex> lock(fCheckNotificationsLock);
    if (!fRootList)
        return;
    fRootList->Refresh(true);
    for (TCustomRootData* root : *fRootList) {
        const quint32 notification = root->Notifications();
        if (notification == 0)
            continue;
        // Cleared before it is acted on; the value read is kept in the local variable for the
        // tests below.
        ClearNotifications(root, notification);
        if (fReportToEventLog)
            LogEvent(Format("Notification for Root \"%s\" detected. Notification ID: ", {root->FullPath()}) +
                         QString::number(notification),
                     EventLogType::Information);
        // The value is a set of bits: 1 aborts the root if it is the one in scan, 4 asks for MD5
        // sums, 8 for the similarity of folder trees. A value of 12 therefore sets both of the
        // flags below.
        if ((notification & 1) && root == fCurrentScanRoot.load())
            root->AbortScan(SysErrorMessage(WinError::CANCELLED), false);
        if (notification & 4)
            fMD5CheckSumsToCalculate = true;
        if (notification & 8) {
            fDirTreeSimToCalculate = true;
            IdleWork().SimilarityOutOfDate(root->RootID());
        }
    }
}

void TScanController::ClearNotifications(TCustomRootData* pRoot, quint32 pValueRead)
{
    // Only while the column still holds what was read: a request the GUI
    // wrote in between stays for the next poll.
    const QString sql =
        "UPDATE " + RootsTable() + " SET NOTIFICATION=0, REFRESH_ROOTS=0 WHERE ROOT_ID=? and NOTIFICATION=?";
    // If 4 was read and the column holds 12 by now, the condition on NOTIFICATION matches no row,
    // and the next poll finds the 12.
    const QVariantList values{pRoot->RootID(), qint64(pValueRead)};
    // A root in scan has its own writer, which is tried first; a failure there is not reported,
    // because fDBAccess repeats the same statement.
    if (TServiceDataBase* writer = RootWriter(pRoot)) {
        try {
            writer->ExecuteRootParamStatement(sql, values);
            return;
        } catch (const std::exception&) {
            // The controller's own writer tries next.
        }
    }
    if (fDBAccess)
        fDBAccess->ExecuteRootParamStatement(sql, values);
}

void TScanController::BeforeDeleteRoot(TCustomRootData* pRoot)
{
    if (fIdleWork)
        fIdleWork->BeforeDeleteRoot(pRoot);
    // The jobs are told to stop and the pointer is cleared before the root is freed, so later
    // turns do not reach a deleted root through it.
    if (pRoot == fCurrentScanRoot.load()) {
        pRoot->TerminateScanItems();
        fCurrentScanRoot = nullptr;
    }
}

// ---- scans -------------------------------------------------------------------------------------

void TScanController::AbortScan()
{
    // Not while the scan's end runs on the main thread with the same objects.
    const std::lock_guard<std::recursive_mutex> lock(fCheckNotificationsLock);
    // Taking the pointer out in one step means that a second caller finds null and returns, so the
    // scan objects are freed once.
    TCustomRootData* root = fCurrentScanRoot.exchange(nullptr);
    if (!root)
        return;
    try {
        root->TerminateScanItems();
        // The jobs stop at their next step; until then they use the folder
        // tree and the writer, which must outlive them.
        if (TWorkerThreadPool* pool = root->ScanPool())
            while (pool->WorkActive())
                QThread::msleep(10);
        // Must come after the wait for the pool, since this releases what the jobs were using.
        root->FreeScanObjects();
    } catch (const std::exception&) {
    }
    // An end reported while the jobs were stopping is dropped, because ProcessScanEnd would find
    // no root for it.
    fScanEndDue = false;
    fChangeJournals->PrepareChangeJournalAfterScan(root);
}

void TScanController::StartScan(TCustomRootData* pRoot, bool pUpdateNextScanTime)
{
    if (!pRoot)
        return;
    // Set first, because OpenRootDatabase and PrepareScan take the root from here. The failing
    // paths clear it again: OpenRootDatabase does so itself, the later ones through AbortScan or
    // ProcessScanEnd.
    fCurrentScanRoot = pRoot;
    // The setting as it is now, not as the last turn read it: a change made
    // just before the request holds for this scan.
    const TThreadPriority priority = ReadPriority();
    // Once a priority has been applied, it is applied again for each scan even when unchanged.
    if (priority != fPriority || fPriorityApplied) {
        fPriority = priority;
        ApplyPriority();
    }
    // On failure the error is already recorded and the pointer cleared, so there is nothing to
    // undo here.
    if (!OpenRootDatabase(true)) {
        return;
    }
    fChangeJournals->PrepareChangeJournalBeforeScan(pRoot);
    pRoot->SetUpdateNextScanTimeAtEnd(pUpdateNextScanTime);
    // Noted before the root is claimed: a crash right after the claim must
    // still find the root as this service's.
    const bool notedBefore = NoteScanningRoot(pRoot->RootID(), QString());
    bool prepared = false;
    try {
        prepared = PrepareScan();
    } catch (const std::exception& e) {
        LogEvent(Format("Error while scanning \"%s\":", {pRoot->FullPath()}) + ExceptionMessage(e),
                 EventLogType::Error);
        WriteStartFailure(pRoot, ExceptionMessage(e));
    }
    if (!prepared) {
        // The note goes if this attempt made it and the root was not claimed. An older note, or a
        // root whose row already says "scanning", still needs MarkInterruptedScans.
        if (!notedBefore && !RootIsScanning(pRoot->RootID()))
            ForgetScanningRoot(pRoot->RootID());
        AbortScan();
        return;
    }
    try {
        // The pool reports its end on the main thread, which must stay free
        // for the service manager's requests: the end itself (the last
        // writes, the upkeep, the root's row) runs on the service thread.
        fScanEndDue = false;
        // The callback does no more than set the flag; the next ScanRoots or Shutdown loop picks
        // it up.
        pRoot->Scan(nullptr, [this](TWorkerThreadPool*) { fScanEndDue = true; });
    } catch (const std::exception& e) {
        // No scan could start: the row must not stay "scanning".
        pRoot->AbortScan(ExceptionMessage(e), false);
        // Sends the failed start through the normal end at once, which closes the row, frees the
        // scan objects and clears the current root.
        fScanEndDue = true;
        ProcessScanEnd();
    }
}

bool TScanController::OpenRootDatabase(bool)
{
    TCustomRootData* root = fCurrentScanRoot.load();
    // A duration of 0 means that no scan of this root has been completed yet.
    const bool scannedBefore = root->GetLastDuration() != 0;
    // On SQL Server a scan writes fresh tables when the root has no archive interval or makes
    // initial scans alone; otherwise it updates the tables it has.
    const bool newTables = fConnection->DBType() == MS_SQL_SERVER &&
                           !(root->GetArchiveInterval() != 0 && !root->OnlyInitScans());
    // A valid last-scan time without a duration means that the first scan ended early, so its
    // partial tables are not continued.
    const bool firstScanAborted = !scannedBefore && TDateUtils::IsValid(root->LastScanTime());
    // A rescan into fresh tables writes beside the old ones, which stay readable until
    // MoveRescannedTables. For the prefix "R7_" it writes to "NEW_R7_", while a first scan writes
    // to "R7_" directly.
    const QString prefix = scannedBefore && newTables ? RescanTablePrefix(root->GetDataTablePrefix())
                                                      : root->GetDataTablePrefix();
    try {
        auto writer = std::make_unique<TServiceScanDataBase>(
            fConnectionString, fCommandTimeOut, prefix, root->GetRemoteDatabase(), true,
            firstScanAborted || newTables, root->GetCalcMD5CheckSums(), false);
        writer->SetRoot(root, TServiceDataBase::RootLinkFor(root));
        // The root owns the writer from here on; RootWriter() finds it there for the pause, the
        // notifications and the scan's end.
        TServiceScanDataBase::GiveTo(*root, std::move(writer));
        return true;
    } catch (const std::exception& e) {
        if (fLogConnectionError) {
            LogEvent(ExceptionMessage(e), EventLogType::Error);
            WriteLastServiceError(4);
            fLogConnectionError = false;
        }
        // Tables that could not be made are a failed scan like any other.
        WriteStartFailure(root, ExceptionMessage(e));
        // StartScan returns without AbortScan after this, so the pointer is cleared here, or
        // ScanRoots could take the root for a running scan.
        fCurrentScanRoot = nullptr;
        return false;
    }
}

void TScanController::WriteStartFailure(TCustomRootData* pRoot, const QString& pMessage)
{
    if (!pRoot || !fDBAccess)
        return;
    QString message = pMessage;
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\n', ' ').replace('\r', ' ');
    message = TServiceDataBase::FitText(message, 2000);
    try {
        // Goes through the controller's writer, because the root's own may be the very thing that
        // failed to open.
        fDBAccess->ExecuteRootParamStatement("UPDATE " + RootsTable() +
                                                 " SET ERROR=?, ERROR_CODE=1225 WHERE ROOT_ID=?",
                                             {message, pRoot->RootID()});
    } catch (const std::exception& e) {
        // A failure to record the error is logged and goes no further; the root in memory still
        // gets the message below.
        LogEvent(Format("The error of the root with the ID %d could not be written: %s",
                        {qint64(pRoot->RootID()), ExceptionMessage(e)}),
                 EventLogType::Warning);
    }
    pRoot->SetLastError(message, 1225);
    // A root claimed before the failure is closed later with this text
    // rather than as a scan that ended unexpectedly.
    if (RootIsScanning(pRoot->RootID()))
        NoteScanningRoot(pRoot->RootID(), message);
}

bool TScanController::PrepareScan()
{
    TCustomRootData* root = fCurrentScanRoot.load();
    // Idle work is ended before the scan begins to use the database.
    if (fIdleWork)
        fIdleWork->Terminate();
    {
        // The root may have been deleted since the list was read. The block ends the life of the
        // record set before the upkeep below runs on the database.
        TDBRecordSetPtr rows =
            fConnection->Query("SELECT ROOT_ID FROM " + RootsTable() + " WHERE ROOT_ID=?", {root->RootID()});
        if (rows->Eof()) {
            LogEvent(Format("No root with the ROOT_ID \"%d\" was found in table \"ROOTS\".",
                            {qint64(root->RootID())}),
                     EventLogType::Warning);
            return false;
        }
    }
    const TDatabaseUpkeep upkeep = ReadDatabaseUpkeep();
    // Upkeep that concerns the whole database is done before the root is claimed. The last
    // argument tells whether no known root has been scanned into this database yet; without a root
    // list that is taken as true.
    if (TServiceScanDataBase* writer = RootWriter(root))
        PrepareScanDatabase(*writer, upkeep,
                            !fRootList || !fRootList->AnyRootScannedInDatabase(root->GetRemoteDatabase()));
    if (!root->IsAccessible(ReadInt(QStringLiteral("RootAccessRetryCount"), 0))) {
        return false;
    }
    IHierarchicalEnumeratorPtr enumerator;
    if (root->IsWindowsScan()) {
        try {
            enumerator =
                TFileSystemEnumerator::CreateForObject(root->FullPath(), root->GetEnumeratorOptions());
        } catch (const EOSError&) {
            // Failing to open the folder does not end the preparation: the root folder is then
            // made without an enumerator, as for roots that are not Windows scans.
            enumerator.reset();
        }
    }
    // The root folder must exist before MarkScanStart, because BeforeScan works with its row.
    TFolderDataHM::CreateRootFolder(root, enumerator.get());
    // The volume is queried under the root's user if there is one, and the logoff follows the
    // queries so that they still run with that user's rights.
    const bool loggedOn = root->LogOnUser();
    const quint32 volume = root->QueryVolumeInformation();
    if (volume == 0)
        root->ReadVolumeData(); // capacity and free space as well
    if (loggedOn)
        root->LogOffUser();
    // A failed volume query, shown by a code other than 0, is logged as a warning and does not
    // stop the scan.
    if (volume != 0)
        LogEvent(Format("Faild to query volumne information for for \"%s\". Error: %s",
                        {root->FullPath(), SysErrorMessage(volume)}),
                 EventLogType::Warning);
    try {
        // The claim comes last, so a root that fails one of the checks above has not been marked
        // as in scan. From here on a failure may leave a claimed row, which WriteStartFailure
        // notes for closing.
        MarkScanStart(root, upkeep.DropGuiIndexesBeforeScan);
    } catch (const std::exception& e) {
        LogEvent(Format("Error while scanning \"%s\":", {root->FullPath()}) + ExceptionMessage(e),
                 EventLogType::Error);
        WriteStartFailure(root, ExceptionMessage(e));
        return false;
    }
    LogEvent("Start " + QString(root->GetLastDuration() != 0 ? "scan: " : "initial scan: ") + '"' +
                 root->FullPath() + '"',
             EventLogType::Information);
    return true;
}

void TScanController::MarkScanStart(TCustomRootData* pRoot, bool pDropGuiIndexes)
{
    TServiceScanDataBase* writer = RootWriter(pRoot);
    // Stops the start with an exception, which PrepareScan records as the root's error.
    // MarkScanEnd, in contrast, returns quietly without a writer.
    if (!writer)
        throw EKovException(QStringLiteral("The root has no database writer."));
    // Claims the root, resets its row and writes or reads the root folder's
    // row; the GUI's indexes go while the scan writes, when so set.
    writer->BeforeScan(pRoot, pDropGuiIndexes);
}

TScanController::TDatabaseUpkeep TScanController::ReadDatabaseUpkeep() const
{
    TDatabaseUpkeep upkeep;
    // Read at the start of a scan and again at its end, so a change made during the scan affects
    // the end. Without a setting, nothing is shrunk but the GUI indexes are dropped.
    upkeep.ShrinkDatabaseBeforeScan = ReadBool(QStringLiteral("ShrinkDatabaseBeforeScan"), false);
    upkeep.AutoShrinkDatabase = ReadBool(QStringLiteral("AutoShrinkDatabase"), false);
    upkeep.DropGuiIndexesBeforeScan = ReadBool(QStringLiteral("DropGuiIndexesBeforeScan"), true);
    return upkeep;
}

void TScanController::PrepareScanDatabase(TServiceDataBase& pWriter, const TDatabaseUpkeep& pUpkeep,
                                          bool pFirstScanInDatabase)
{
    const TDBType dialect = pWriter.CurrentDB();
    if (dialect != MS_SQL_SERVER && dialect != MS_ACCESS)
        return;
    if (pUpkeep.ShrinkDatabaseBeforeScan)
        pWriter.ShrinkDatabase();
    // The database option is changed only when it differs from the setting, which spares an
    // alteration on each scan.
    if (pUpkeep.AutoShrinkDatabase != pWriter.AutoShrinkIsSet())
        pWriter.SetAutoShrinkDatabase(pUpkeep.AutoShrinkDatabase);
    if (dialect == MS_SQL_SERVER && pFirstScanInDatabase)
        pWriter.AlterDatabaseSizeGrowth(51200);
}

void TScanController::FinishScanDatabase(TServiceDataBase& pWriter, const TDatabaseUpkeep& pUpkeep,
                                         bool pAborted, bool pScannedBefore)
{
    // Done after aborted scans too, since they have written to the log as well.
    if (pUpkeep.ShrinkDatabaseBeforeScan)
        pWriter.ShrinkTransactionLogFile();
    // An aborted scan gets no indexes, and neither does a repeated scan on Access.
    if (pAborted || (pWriter.CurrentDB() == MS_ACCESS && pScannedBefore))
        return;
    // The writer's own prefix and not the root's: after a rescan into fresh tables the indexes are
    // made on the "NEW_" tables, before these take the place of the old ones.
    const QString prefix = pWriter.DataTablePreFix();
    const QPair<QString, TDBTableType> tables[] = {
        {FoldersTableName(prefix), tt_folders},
        {FolderVersionTableName(prefix), tt_folderversion},
        {FilesTableName(prefix), tt_files},
        {FileVersionTableName(prefix), tt_fileversion},
    };
    // Held until the method returns, so it covers the indexes and statistics of all four tables.
    const auto schemaLock = pWriter.LockSchemaChanges("The indices of \"" + prefix + "\" are made");
    for (const auto& [table, kind] : tables) {
        try {
            pWriter.CreateIndexForTable(table, kind);
            pWriter.CreateStatisticsForTable(table, kind);
        } catch (const EOleException& e) {
            // A database error on one table is logged and the loop goes on to the next, so a
            // missing index does not fail the scan.
            LogDatabaseError("Error while Adding Index/Statistics: \r\n" + e.Message(), QString(), 2,
                             pWriter.GetCommandTimeout());
        }
    }
}

QString TScanController::RecoveryModelWarning()
{
    return QStringLiteral(
        "Recovery mode of the connected database is not \"Simple\".\r\nWe strongly recommend using the "
        "\"Simple\" recovery mode for this database.Within a scan Harrowmere performs a lot of updates on the "
        "database. When using the \"Full\" recovery mode the transaction log file of your database will grow "
        "very fast.This will slow down your scans and may lead to issues in case the transaction log reaches "
        "its size limitation.Do you want to change the recovery mode to \"Simple\"?");
}

bool TScanController::WarnUnlessRecoveryModelIsSimple(TServiceDataBase& pWriter)
{
    // Databases other than SQL Server are not asked and count as needing no warning.
    if (pWriter.CurrentDB() != MS_SQL_SERVER || pWriter.RecoveryModelIsSimple())
        return false;
    LogEvent(RecoveryModelWarning(), EventLogType::Warning);
    return true;
}

void TScanController::MarkScanEnd(TCustomRootData* pRoot, int pFileCount)
{
    TServiceScanDataBase* writer = RootWriter(pRoot);
    if (!writer)
        return;
    // Taken before AfterScan, because the same field holds this scan's duration by the time
    // LogScanResult reads it.
    const bool scannedBefore = pRoot->GetLastDuration() != 0;
    // Rows still on their way belong to this scan: a failure among them
    // fails the scan, so nothing it did not write is taken for deleted.
    try {
        writer->WriteBehind().Flush();
    } catch (const std::exception& e) {
        // A database error keeps its own code; any other exception is reported with -1.
        const auto* ole = dynamic_cast<const EOleException*>(&e);
        if (fTerminating && !pRoot->Aborted()) {
            // The stop cancelled what was still being written: the scan
            // ends as stopped, as one stopped during its walk does.
            pRoot->AbortScan(StopText(), true);
        } else if (!pRoot->ErrorWritten()) {
            // Skipped when the root already has an error, so the first one stays as the cause.
            pRoot->ReportError(ExceptionMessage(e), ole ? static_cast<int>(ole->ErrorCode()) : -1, false);
        }
    }
    TFolderDataHM* rootFolder = pRoot->RootFolder();
    // Runs after a failed flush too; the abort or error recorded above is then already set on the
    // root.
    writer->AfterScan(rootFolder->GetElementID(), pFileCount, scannedBefore);
}

void TScanController::LogScanResult(TCustomRootData* pRoot, bool pScannedBefore, int pFileCount)
{
    QString text = pScannedBefore ? QStringLiteral("Scan") : QStringLiteral("Initial scan");
    // An aborted scan is logged as a warning with its reason and without duration or file count.
    if (pRoot->Aborted()) {
        text += " aborted: \"" + pRoot->FullPath() + '"';
        const QString message = pRoot->AbortMessage();
        if (!message.isEmpty())
            text += "\r\n" + message;
        LogEvent(text, EventLogType::Warning);
        return;
    }
    text += " finished: \"" + pRoot->FullPath() + "\"\r\n" +
            Format("Duration: %s; Scanned files: %s",
                   {DurationText(pRoot->GetLastDuration()), Format("%.0n", {double(pFileCount)})});
    LogEvent(text, EventLogType::Information);
}

QString TScanController::RescanTablePrefix(const QString& pRootPrefix)
{
    // OpenRootDatabase and MoveRescannedTables both use this name, so a rescan is recognised by
    // its prefix.
    return QStringLiteral("NEW_") + pRootPrefix;
}

bool TScanController::MoveRescannedTables(TServiceDataBase& pWriter, TCustomRootData& pRoot,
                                          bool pScannedBefore)
{
    const QString rootPrefix = pRoot.GetDataTablePrefix();
    // The prefix actually written decides, not the root's settings, which may have changed during
    // the scan. For a root prefix of "R7_" only tables written as "NEW_R7_" are moved.
    const QString written = pWriter.DataTablePreFix();
    if (!pScannedBefore || pRoot.Aborted() || pRoot.ErrorWritten() ||
        written.compare(RescanTablePrefix(rootPrefix), Qt::CaseInsensitive) != 0)
        return false;
    // Reached only by a rescan without abort or error; in all other cases the earlier tables stay
    // in place.
    pWriter.MoveDataTables(written, rootPrefix);
    return true;
}

void TScanController::ProcessScanEnd()
{
    // Reading and clearing in one step lets a single caller handle each reported end.
    if (!fScanEndDue.exchange(false))
        return;
    const std::lock_guard<std::recursive_mutex> lock(fCheckNotificationsLock);
    TCustomRootData* root = fCurrentScanRoot.load();
    // AbortScan may have taken the root away between the report and this turn, and then nothing is
    // left to end.
    if (!root || !root->RootFolder())
        return;
    // Set once MarkScanEnd has returned. An error in the later steps is logged but does not make
    // the scan count as interrupted.
    bool closed = false;
    // Kept from before MarkScanEnd, as the duration changes with the end of the scan, and the
    // steps below still need to tell a rescan from a first scan.
    const bool scannedBefore = root->GetLastDuration() != 0;
    try {
        const int fileCount = root->RootFolder()->GetFileCount();
        MarkScanEnd(root, fileCount);
        closed = true;
        if (TServiceScanDataBase* writer = RootWriter(root))
            FinishScanDatabase(*writer, ReadDatabaseUpkeep(), root->Aborted(), scannedBefore);
        // The GUI reads the root's branches through this index; a scan that
        // ran to its end leaves it made when the GUI's indices are wanted.
        const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        // Without an options object the index is made, as if the setting were on.
        if (!root->Aborted() && (!options || options->property("EnsureGUIIndices").toBool()))
            if (TServiceScanDataBase* writer = RootWriter(root))
                writer->EnsureIndexForFileTypeStatistics();
        if (!root->Aborted())
            if (TServiceScanDataBase* writer = RootWriter(root)) {
                // Runs before the tables are moved, while the writer's prefix still names the
                // tables that this scan has written.
                RunPostScanActions(*writer, root);
                try {
                    MoveRescannedTables(*writer, *root, scannedBefore);
                } catch (const std::exception& e) {
                    // The root keeps the tables of its scan before: its row
                    // says that this scan's did not take their place.
                    const QString message = Format("The tables of the scan of \"%s\" could not replace the "
                                                   "tables of the scan before: %s",
                                                   {root->FullPath(), ExceptionMessage(e)});
                    LogEvent(message, EventLogType::Error);
                    writer->SetRootError(root, message, -1, false, false);
                }
            }
        LogScanResult(root, scannedBefore, fileCount);
    } catch (const std::exception& e) {
        LogEvent(Format("Error while scanning \"%s\":", {root->FullPath()}) + ExceptionMessage(e),
                 EventLogType::Error);
    }
    try {
        // Tried after success and failure alike. An error here is dropped, so that the notes and
        // the current root below are still brought up to date.
        root->FreeScanObjects();
    } catch (const std::exception&) {
    }
    if (closed) {
        // The row is closed, so the note has done its work; left in place, it would just be sorted
        // out at the next reconnect.
        ForgetScanningRoot(root->RootID());
    } else {
        // The end could not be written (the database went away): the root
        // is closed, and its upkeep finished, once the connection is back.
        QString message = root->AbortMessage();
        if (message.isEmpty())
            message = fTerminating ? StopText() : DatabaseFailedText();
        // Noted first, so the message is on disk even if the attempt to close the root below fails
        // or the process ends.
        NoteScanningRoot(root->RootID(), message);
        // A stop does not wait for the next start: the root is closed now
        // when the database lets it (what hung was cancelled).
        if (fTerminating && fDBAccess &&
            CloseInterruptedScan(root->RootID(), root->GetDataTablePrefix(), root->GetRemoteDatabase(),
                                 scannedBefore, message))
            ForgetScanningRoot(root->RootID());
        else
            fErrorWithinLastQuery = true;
    }
    if (root->GetCalcDirTreeSim())
        IdleWork().SimilarityOutOfDate(root->RootID());
    // Cleared at the end of the work, so that ScanRoots can choose the next root. The root object
    // itself stays in the list, and the change journals can still be given it below.
    fCurrentScanRoot = nullptr;
    fMD5CheckSumsToCalculate = true;
    fChangeJournals->PrepareChangeJournalAfterScan(root);
}

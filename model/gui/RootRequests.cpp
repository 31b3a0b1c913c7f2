// A root's requests to the scan service and its settings, written into its
// ROOTS row. Outside text (server names, users, cost unit, database, error,
// paths) is always a bound value.
#include "CustomRootData.h"

#include "CustomDataBase.h"
#include "DBExceptions.h"
#include "DBUtils.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "Format.h"
#include "PatternMatching.h"
#include "RootGateway.h"
#include "RootList.h"
#include "RootOptions.h"
#include "SchemaSQL.h"
#include "ServiceControl.h"
#include "SystemUtils.h"
#include "WindowsEventLog.h"

#include <QCoreApplication>

namespace {

// The name the service manager knows the service by; the message to the user spells it
// differently.
const QString ServiceName = QStringLiteral("Harrowmere_Agent");

// After 1970-01-01 (day 25569).
bool AfterUnixEpoch(TDateTime pValue)
{
    return pValue > 25569.0;
}

} // namespace

// --- gateway ---------------------------------------------------------------------------------

IRootGateway* TCustomRootData::RootGateway() const
{
    return fListGateway;
}


// Null when the owner is not a TRootList, so callers have to check the result.
TRootList* TCustomRootData::OwnerRootList() const
{
    return dynamic_cast<TRootList*>(fOwner);
}

// Cuts text to 255 characters for the ROOTS columns; shorter text passes unchanged.
QString TCustomRootData::RowText(const QString& pText)
{
    return pText.left(255);
}

// pAssignments is put into the statement as it stands, so it may hold only column names,
// placeholders and SQL constants. Outside text belongs in pValues, in the order of the
// placeholders. Returns false without a database.
bool TCustomRootData::WriteRootColumns(const QString& pAssignments, const QVariantList& pValues)
{
    TCustomDataBase* db = fListDataBase;
    if (!db)
        return false;
    QVariantList values = pValues;
    // The root's ID goes last because the WHERE clause holds the last placeholder.
    values << fRootID;
    return db->ExecuteQuery(Format("UPDATE %s SET %s WHERE ROOT_ID=?", {RootsTable(true), pAssignments}),
                            values, false, true, 2);
}

// Only builds the text and runs nothing. pQuoted is false for values that are already SQL, such as
// a boolean or a time.
QString TCustomRootData::BuildRootUpdateQuery(const QString& pColumn, const QString& pValue,
                                              bool pQuoted) const
{
    QString value = pValue;
    if (pQuoted) {
        if (value.isEmpty())
            value = QStringLiteral("''");
        else if (!(value.startsWith('\'') && value.endsWith('\'') && value.size() > 1))
            value = '\'' + value + '\'';
    }
    return Format("UPDATE %s SET %s WHERE ROOT_ID=%d",
                  {RootsTable(true), pColumn + "=" + value, static_cast<qint64>(fRootID)});
}

// Switching on also records the notification bit and asks for a refresh in the same statement, so
// the service cannot see the flag without them. Switching off writes the column alone.
void TCustomRootData::WriteServiceFlag(const QString& pColumn, bool pValue, quint32 pNotification)
{
    QString assignments;
    if (pValue) {
        // Bits are added to those already pending, so an earlier request is not lost: 1 pending
        // and 2 new are written as 3.
        fNotifications |= pNotification;
        assignments = Format(
            "%s=%s, NOTIFICATION=%d, REFRESH_ROOTS=%s",
            {pColumn, BooleanToSQLText(true), static_cast<qint64>(fNotifications), BooleanToSQLText(true)});
    } else {
        assignments = Format("%s=%s", {pColumn, BooleanToSQLText(false)});
    }
    if (TCustomDataBase* db = fListDataBase)
        db->ExecuteQuery(Format("UPDATE %s SET %s WHERE ROOT_ID=%d",
                                {RootsTable(true), assignments, static_cast<qint64>(fRootID)}),
                         {}, false, false, 2);
}

// --- scan requests ---------------------------------------------------------------------------

void TCustomRootData::Scan(TBaseDataHM* pElement)
{
    if (pElement)
        throw ENotImplemented(QStringLiteral("TCustomRootData: Partual scan is not implemented by now."));
    if (!InScanProgress())
        SetScanNowRequest(true);
}

// Only writes the request into the root's row; no scan starts in this process. Without a database
// nothing happens.
void TCustomRootData::SetScanNowRequest(bool pValue)
{
    if (TCustomDataBase* db = fListDataBase)
        db->ExecuteQuery(BuildRootUpdateQuery(QStringLiteral("SCANNOW"), BooleanToSQLText(pValue), false), {},
                         false, true, 2);
}

// Returns whether there was a scan to abort, not whether it has stopped: the request is a
// notification bit that is passed on through the gateway.
bool TCustomRootData::AbortScan()
{
    if (!InScanProgress())
        return false;
    fNotifications |= 1;
    if (IRootGateway* gateway = RootGateway())
        gateway->UpdateRootNotifications(fRootID, fNotifications);
    return true;
}

void TCustomRootData::CancleNextScan()
{
    // Asks the schedule for the run after the pending one. The 0.01 is in days, about 14 minutes,
    // and moves the start past the pending time so that the same run is not returned again.
    // Without a schedule the time becomes 0.
    fNextScanTime = fScheduleTrigger ? fScheduleTrigger->GetNextScanTime(GetNextScanTime() + 0.01) : 0;
    UpdateNextScanTime();
    try {
        SetScanNowRequest(false);
    } catch (const EOleException&) {
        // The next refresh shows whether the request is still there.
    }
}

void TCustomRootData::UpdateNextScanTime(TDateTime pValue)
{
    fNextScanTime = pValue;
    UpdateNextScanTime();
}

// The interval in days: every 2 weeks gives 14, and a monthly schedule counts as 30 whatever the
// month. No schedule, or one of another type, gives 0.
int TCustomRootData::GetScanInterval() const
{
    const TScheduleRowValues values = TScheduleRowValues::FromTrigger(fScheduleTrigger.get());
    if (!fScheduleTrigger)
        return 0;
    switch (fScheduleTrigger->ScheduleType()) {
    case TScheduleType::st_Daily:
        return static_cast<int>(values.ScanInterval);
    case TScheduleType::st_Weekly:
        return 7 * static_cast<int>(values.ScanInterval);
    case TScheduleType::st_Monthly:
        return 30;
    default:
        return 0;
    }
}

// The counterpart for whole days: a value other than 0 becomes a daily schedule that keeps the
// next scan time, and 0 removes the schedule. A weekly schedule read as 14 and set again thus
// turns into a daily one of 14 days.
void TCustomRootData::SetScanInterval(int pValue)
{
    if (pValue != 0)
        SetScheduleTrigger(TScheduleType::st_Daily, fNextScanTime, static_cast<quint32>(pValue),
                           TDaysOfWeek(), TDaysOfMonth(), true, true);
    else
        SetScheduleTrigger(TScheduleType::st_None, 0, 1, TDaysOfWeek(), TDaysOfMonth(), true, true);
}

// --- scan state -------------------------------------------------------------------------------

TRootStates TCustomRootData::GetState()
{
    // Works on a copy, so the two derived states are not stored in fState and cannot outlast their
    // cause.
    TRootStates state = fState;
    if (!HasBeenScanned())
        state.Include(rsInitializing);
    if (InScanProgress())
        state.Include(rsScanning);
    return state;
}

// A running scan comes before all else, and an error is reported only for a root that has been
// scanned and is not being scanned now.
QString TCustomRootData::GetScanState()
{
    const bool scanned = HasBeenScanned();
    if (InScanProgress())
        return scanned ? QStringLiteral("update scan running") : QStringLiteral("initial scan running");
    if (!scanned)
        return QStringLiteral("not scanned yet");
    if (fErrorCode != 0)
        return QStringLiteral("error in last scan");
    return QStringLiteral("scanned");
}

// A fraction from 0 to 1, not a percentage: 50 files of 200 give 0.25. If more files are found
// than the total says, 300 of 200, the 1.5 is cut to 1, or to 0.99 while the scan runs, so a
// running scan never looks finished.
double TCustomRootData::GetPercentOfScan()
{
    if (!HasBeenScanned() || fTotalFiles == 0)
        return 0;
    const double percent = static_cast<double>(SizeData().Files) / fTotalFiles;
    return std::min(percent, InScanProgress() ? 0.99 : 1.0);
}

// During a scan, one finished scan before it is enough. Otherwise first and last scan time must
// both be set and differ, as a single scan leaves them equal.
bool TCustomRootData::IsScannedMoreThanOnce()
{
    if (InScanProgress())
        return HasBeenScanned();
    if (!AfterUnixEpoch(fFirstScanTime) || !AfterUnixEpoch(fLastScanTime) || fFirstScanTime == fLastScanTime)
        return false;
    return true;
}

// A last scan time without a completed scan shows that one was begun and not brought to an end.
bool TCustomRootData::FirstScanWasAborted()
{
    return !HasBeenScanned() && fLastScanTime != 0;
}

// A root without a valid first scan time answers false, although its empty time would be before
// any other.
bool TCustomRootData::FirstScanBefore(TDateTime pTimeStampe) const
{
    return AfterUnixEpoch(fFirstScanTime) && fFirstScanTime < pTimeStampe;
}

bool TCustomRootData::FirstScanBeforeOneWeek() const
{
    return FirstScanBefore(Now() - 7);
}

bool TCustomRootData::FirstScanBeforeOneMonth() const
{
    return FirstScanBefore(Now() - 30);
}

// --- observing server -----------------------------------------------------------------------------

namespace {
std::mutex gServerNameQueryLock;
TCustomRootData::TTextQuery gServerNameQuery;
} // namespace

// Sets the question UpdateServerName asks the user. An empty function means that nobody is asked.
void TCustomRootData::SetTextQuery(TTextQuery pQuery)
{
    std::lock_guard lock(gServerNameQueryLock);
    gServerNameQuery = std::move(pQuery);
}

void TCustomRootData::UpdateServerName()
{
    // The query is copied under the lock and called after it: it may wait for the user, and the
    // lock must not be held that long.
    TTextQuery query;
    {
        std::lock_guard lock(gServerNameQueryLock);
        query = gServerNameQuery;
    }
    // Unattended there is nobody to ask: the name stays.
    QString name = fServerNames;
    if (query &&
        query(QCoreApplication::applicationName(),
              QCoreApplication::translate("TCustomRootData", "Enter the name of the observing machine"),
              name))
        UpdateServerName(name);
}

void TCustomRootData::UpdateServerName(const QString& pServerName)
{
    if (pServerName == fServerNames)
        return;
    // The root shows what it wrote at once, not after the next read of its
    // row, which keeps a stored name when the column was emptied.
    if (WriteRootColumns(QStringLiteral("SERVER_NAME=?"), {RowText(pServerName)})) {
        fServerNames = pServerName;
        // The list belongs to the former names and would go on naming the old server.
        fServerNameList.reset();
    }
}

// Starts the service only when the first server in the list is this computer, by DNS or by
// computer name, or when no server is given. For another computer the failure goes to the event
// log.
void TCustomRootData::StartObservingServiceIfNotRunning()
{
    const QStringList& servers = ServerNameList();
    const QString server = servers.isEmpty() ? QString() : servers.first();
    const QString local = TSystem::GetDnsHostName();
    if (!server.isEmpty() && server.compare(local, Qt::CaseInsensitive) != 0 &&
        server.compare(TSystem::GetComputerName(), Qt::CaseInsensitive) != 0) {
        // Another computer's service cannot be started from here.
        TWindowsEventLog::LogError(
            Format("The scan service on \"%s\" cannot be started from this computer.", {server}), 4, 0);
        return;
    }
    const auto manager = ServiceControlLayer::Manager();
    // 1060 is handled below as service not installed, and a missing service manager is treated the
    // same way. Other results are passed over without a message.
    const quint32 result = manager ? manager->Start(ServiceName) : 1060;
    if (result == 1060 && !server.isEmpty()) {
        const QString text =
            QCoreApplication::translate("TCustomRootData", "The scan service ") + "\"Harrowmere Agent\"" +
            QCoreApplication::translate("TCustomRootData", " is not installed on the observing server ") +
            Format("\"%s\".", {server}) + "\n" +
            QCoreApplication::translate(
                "TCustomRootData", "This service has to be installed and started on the observing server to "
                                   "execute scans.") +
            "\n\n" +
            QCoreApplication::translate("TCustomRootData", "Do you want to change the observing server?");
        // The answer defaults to no, so the server name is not changed without a clear yes.
        if (TDialog::Show(text, TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo) == drYes)
            UpdateServerName();
    }
}

// --- settings -----------------------------------------------------------------------------------

void TCustomRootData::SetFollowLinks(bool pValue)
{
    if (GetFollowLinks() == pValue)
        return;
    if (pValue)
        fEnumeratorOptions.Include(heoFollowLinks);
    else
        fEnumeratorOptions.Exclude(heoFollowLinks);
    WriteRootColumns("FOLLOWREPARSEPOINTS=" + BooleanToSQLText(pValue), {});
}

void TCustomRootData::SetTrackHardLinksAndADS(bool pValue)
{
    if (GetTrackHardLinksAndADS() == pValue)
        return;
    if (pValue)
        fEnumeratorOptions.Include(heoTrackHardLinksAndADS);
    else
        fEnumeratorOptions.Exclude(heoTrackHardLinksAndADS);
    WriteRootColumns("INCLUDE_ADS=" + BooleanToSQLText(pValue), {});
}

void TCustomRootData::SetChangeJournalActive(bool pValue)
{
    if (fChangeJournalActive == pValue)
        return;
    fChangeJournalActive = pValue;
    // Switching on sends the new bit with the flag in one statement. Switching off sends only the
    // flag; the bit set after it waits in memory for the next write of the notifications.
    WriteServiceFlag(QStringLiteral("USE_CHGJRL"), pValue, 2);
    // The bit marks a change either way; only switching on writes it.
    fNotifications |= 2;
}

void TCustomRootData::SetCleanCollect(bool pValue)
{
    fCleanCollect = pValue;
    WriteRootColumns("CLEAN_COLLECT=" + BooleanToSQLText(pValue), {});
}

void TCustomRootData::SetArchiveInterval(qint32 pValue)
{
    if (fArchiveInterval == pValue)
        return;
    fArchiveInterval = pValue;
    WriteRootColumns(QStringLiteral("HISTORY_PERIOD=?"), {pValue});
    // An interval of 0 keeps no periodic history, so this column follows from the interval and has
    // to be written whenever it changes.
    WriteRootColumns("ONLY_INIT_SCANS=" + BooleanToSQLText(pValue == 0), {});
}

void TCustomRootData::SetCostUnit(const QString& pValue)
{
    if (fCostUnit == pValue)
        return;
    fCostUnit = pValue;
    WriteRootColumns(QStringLiteral("COST_UNIT=?"), {RowText(pValue)});
}

void TCustomRootData::SetCostPerGB(double pValue)
{
    fCostPerGB = pValue;
    WriteRootColumns(QStringLiteral("COST_VALUE=?"), {pValue});
}

// Cut to 500 characters in the row, while the root keeps the full text in memory.
void TCustomRootData::UpdateAuthorizedUsers(const QString& pAuthorizedUsers)
{
    if (fAuthorizedUsers == pAuthorizedUsers)
        return;
    fAuthorizedUsers = pAuthorizedUsers;
    WriteRootColumns(QStringLiteral("ROLE_READ_DATA=?"), {pAuthorizedUsers.left(500)});
}

// Writes only the row and changes no field of the root. An invalid name raises an exception before
// anything is written; an empty one passes the check.
void TCustomRootData::UpdateDatabase(const QString& pDatabase)
{
    if (pDatabase == GetRemoteDatabase())
        return;
    TCustomDataBase* db = fListDataBase;
    // The rules for a name depend on the database system; without an open database the one the row
    // came from decides.
    const TDBType dialect = db ? db->CurrentDB() : RowDBType();
    // The name later enters connection strings and view texts.
    if (!pDatabase.isEmpty() && !TDbUtils::IsValidDatabaseName(pDatabase, dialect))
        throw EInvalidArgumentValue(
            Format("\"%s\" is not a valid database name: use letters, digits, \"_\", \"$\" and \"-\".",
                   {pDatabase}));
    // For these two systems no database name is stored, yet an invalid one has been refused above
    // all the same.
    if (dialect == MS_ACCESS || dialect == FIREBIRD)
        return;
    WriteRootColumns(QStringLiteral("DATA_BASE=?"), {pDatabase});
}

void TCustomRootData::SetParentID(qint32 pValue)
{
    // A root cannot be its own parent; such a value is ignored like an unchanged one.
    if (pValue == fParentID || pValue == fRootID)
        return;
    fParentID = pValue;
    IRootGateway* gateway = RootGateway();
    if (!gateway)
        return;
    // -1 stands for no parent and clears the column instead of being stored as an ID.
    if (pValue == -1)
        gateway->ClearRootParentID(fRootID);
    else
        gateway->UpdateRootParentID(fRootID, pValue);
}

// Replaces the whole list, so an empty one removes all patterns. The list is changed before the
// gateway call, which is given the root itself and not the patterns.
void TCustomRootData::ApplyExcludePatterns(const QStringList& pPatterns)
{
    TPathPatterns* patterns = GetExcludePatterns();
    patterns->Clear();
    for (const QString& pattern : pPatterns)
        patterns->Add(pattern);
    if (IRootGateway* gateway = RootGateway())
        gateway->UpdateRootExcludePattern(this);
}

void TCustomRootData::UpdateLastScanTime(TDateTime pValue)
{
    if (TCustomDataBase* db = fListDataBase)
        db->ExecuteQuery(
            BuildRootUpdateQuery(QStringLiteral("LASTSCAN_TIME"), TDateUtils::ToSQLString(pValue), false), {},
            false, true, 2);
}

// Stores the message, cut to 2000 characters, and resets error code and status in the same
// statement. Only the row changes, not the root in memory.
void TCustomRootData::UpdateLastError(const QString& pErrorMessage)
{
    WriteRootColumns(QStringLiteral("ERROR=?, ERROR_CODE=0, STATUS=''"), {pErrorMessage.left(2000)});
}

// False without a gateway or when the gateway refuses; nothing is changed here in either case.
bool TCustomRootData::UpdatePathAndSSHLogin(const QString& pNewRootPath, const TRootSSHLogin* pSSHLogin)
{
    IRootGateway* gateway = RootGateway();
    return gateway && gateway->UpdateRootPath(this, pNewRootPath, pSSHLogin, -1);
}

void TCustomRootData::UpdateScanCredentials(const QString& pUserName, const QString& pPassword)
{
    // Runs before anything is set, so a password refused with an exception leaves user and
    // password as they were.
    CheckStorablePassword(pPassword);
    SetUserName(pUserName);
    SetPassword(pPassword);
    if (IRootGateway* gateway = RootGateway())
        gateway->UpdateRootCredentials(fRootID, GetUserName(), GetStoredPassword());
}

void TCustomRootData::UpdateScanCredentialsUser(const QString& pUserName)
{
    SetUserName(pUserName);
    if (IRootGateway* gateway = RootGateway())
        gateway->UpdateRootCredentialsUser(fRootID, GetUserName());
}

void TCustomRootData::UpdateScanCredentialsPassword(const QString& pPassword)
{
    // As with the full credentials, the check comes first so that a refused password does not
    // replace the present one.
    CheckStorablePassword(pPassword);
    SetPassword(pPassword);
    if (IRootGateway* gateway = RootGateway())
        gateway->UpdateRootCredentialsPassword(fRootID, GetStoredPassword());
}

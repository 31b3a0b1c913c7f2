/*
 * Writes and reads event logs kept as files, behind an interface modelled on the Windows event
 * log. TKOVEventLog handles one named log and builds a TEventLogStore for each access, so it
 * carries just names and a folder between calls; what it reads is converted from the store's UTC
 * records into entries with local time. TWindowsEventLog sits on top as the program-wide entry
 * point: LogError writes through one shared TKOVEventLog, guarded by a mutex and rebuilt when the
 * source or the folder changes. Writing reports failure by returning false, whereas reading and
 * managing logs can raise.
 */
#include "WindowsEventLog.h"

#include "CommonMessageManager.h"
#include "DateTime.h"
#include "EventLogStore.h"
#include "FileNames.h"
#include "PasswordMask.h"
#include "RegUtils.h"
#include "SystemUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>

#include <memory>

using SystemEventLog::TEventLogEntry;
using SystemEventLog::TEventLogEntryList;

namespace {

// The fallback ensures that the title, and with it the default source name, is not empty.
QString eventLogApplicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Harrowmere") : name;
}

// Uses the offset in force at that moment, not today's, so a winter entry keeps its winter time
// when read in summer. Milliseconds are carried over.
TDateTime utcToLocalDateTime(const QDateTime& utc)
{
    const QDateTime local = utc.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    TDateTimeFields f;
    f.Year = d.year();
    f.Month = d.month();
    f.Day = d.day();
    f.Hour = t.hour();
    f.Minute = t.minute();
    f.Second = t.second();
    f.MSec = t.msec();
    return EncodeDateTime(f);
}

// The reverse of utcToLocalDateTime, for comparing a caller's local time with the store's UTC
// times. In the hour repeated when clocks go back, a local time fits two UTC times and Qt picks
// one.
QDateTime localDateTimeToUtc(TDateTime value)
{
    const TDateTimeFields f = DecodeDateTime(value);
    return QDateTime(QDate(f.Year, f.Month, f.Day), QTime(f.Hour, f.Minute, f.Second, f.MSec), Qt::LocalTime)
        .toUTC();
}

TEventLogEntry entryFrom(const TEventLogStoreRecord& r)
{
    TKOVEventRecord record;
    record.RecordNumber = r.RecordNumber;
    record.DateTime = utcToLocalDateTime(r.TimeGenerated);
    record.EventType = r.EventType;
    record.Category = r.Category;
    record.EventSource = r.Source;
    record.Computer = r.Computer;
    record.EventID = r.EventID;
    record.MessageText = r.MessageText;
    record.UserName = r.UserName;
    record.BinData = r.BinData;
    return TEventLogEntry(record);
}

// Keeps the order in which the store delivered the records.
TEventLogEntryList entriesFrom(const QList<TEventLogStoreRecord>& records)
{
    TEventLogEntryList list;
    list.reserve(records.size());
    for (const auto& r : records)
        list.append(entryFrom(r));
    return list;
}

// The machine settings' bound of a log's size in bytes, where the system's
// own logs keep theirs: the value "MaxSize" of the log's key.
qint64 maxLogSize(const QString& pLogName)
{
    try {
        // The last part of the path is the value's name, the rest its key. The setting is read
        // again for each store, so a change takes effect with the next access.
        return TRegUtils::GetKeyValue(TKOVEventLog::SettingsKey(pLogName) + QStringLiteral("\\MaxSize"), 0,
                                      HKEY_LOCAL_MACHINE);
    } catch (...) {
        // A damaged settings store must not keep an entry out of the log.
        return 0;
    }
}

// The store of a log, bounded by the machine settings.
TEventLogStore storeOf(const QString& pLogName, const QString& pFolder)
{
    return TEventLogStore(pLogName, pFolder, maxLogSize(pLogName));
}

QString defaultStoreFolder()
{
    // Asks a default-built store for its file and drops the last path component: "/a/b/log" gives
    // "/a/b".
    return TEventLogStore().FilePath().section(u'/', 0, -2);
}

// The shared writer of TWindowsEventLog and what guards it.
QMutex gSharedLock;
// Null until the first LogError, and again after its source or folder has changed.
std::unique_ptr<TKOVEventLog> gSharedLog;
QString gCurrentSource;
// Empty stands for the default folder. Read and written under gSharedLock.
QString gSharedFolder;

} // namespace

SystemEventLog::TEventLogEntry::TEventLogEntry(const TKOVEventRecord& r)
    : fRecordNumber(r.RecordNumber), fDateTime(r.DateTime), fEventType(r.EventType), fCategory(r.Category),
      fSource(r.EventSource), fComputer(r.Computer), fEventID(quint16(r.EventID & 0xFFFF)),
      fUserName(r.UserName), fMessageText(r.MessageText), fBinData(r.BinData)
{
}

// Touches no file: the log need not exist yet. The source goes through the setter so that an empty
// one becomes the application's title.
TKOVEventLog::TKOVEventLog(const QString& pLogName, const QString& pSourceName, const QString& pStoreFolder)
    : fLogName(pLogName), fStoreFolder(pStoreFolder)
{
    SetEventSourceName(pSourceName);
}

TKOVEventLog::~TKOVEventLog() = default;

// An empty log name means the Application log, so its settings apply to both spellings.
QString TKOVEventLog::SettingsKey(const QString& pLogName)
{
    return QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\") +
           (pLogName.isEmpty() ? QStringLiteral("Application") : pLogName);
}

// Resolved on each call, so all operations of one object work in the same folder whether it was
// named or left to the default.
QString TKOVEventLog::StoreFolder() const
{
    return fStoreFolder.isEmpty() ? defaultStoreFolder() : fStoreFolder;
}

void TKOVEventLog::SetEventSourceName(const QString& pSourceName)
{
    // Sources are not registered anywhere on this system: an entry simply
    // carries its source's name.
    fEventSourceName = pSourceName.isEmpty() ? eventLogApplicationTitle() : pSourceName;
}

// Counted afresh on each call. Another writer can change the number before a following read, which
// is why ReadLogEntries takes its own count.
quint32 TKOVEventLog::Entries() const
{
    return storeOf(fLogName, StoreFolder()).Count();
}

quint32 TKOVEventLog::OldestEntry() const
{
    return storeOf(fLogName, StoreFolder()).OldestRecord();
}

// Creates an empty log file and leaves an existing one as it is. The source must be given but is
// not recorded. A file that cannot be created is reported in the debug log only, so callers that
// depend on it should ask Exists afterwards.
void TKOVEventLog::CreateEventLog(const QString& pLogName, const QString& pSource)
{
    if (pSource.isEmpty())
        throw Exception("Kov.WindowsEventLog: TEventLog.CreateEventLog: Source has to be set");
    if (Exists(pLogName))
        return;
    const QString path = TEventLogStore(pLogName, StoreFolder()).FilePath();
    // Opening a file does not create missing folders, so they have to come first.
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile f(path);
    // Append creates the file without truncating it; entries written by someone else since the
    // check above survive.
    if (!f.open(QIODevice::Append))
        TCommonMessageManager::WriteDebug("Could not create event log " + path + ": " + f.errorString());
}

// Looks for the log named in the argument, not for the one this object writes to.
bool TKOVEventLog::Exists(const QString& pLogName) const
{
    return QFile::exists(TEventLogStore(pLogName, StoreFolder()).FilePath());
}

// Removes a log's file when pDeleteLog is set; the source is then not needed. The log name is
// mandatory, so an empty one cannot fall through to a default log. False also means that the file
// was missing or could not be removed.
bool TKOVEventLog::Delete(const QString& pLogName, const QString& pSource, bool pDeleteLog)
{
    if (pLogName.isEmpty())
        throw EKovEventLogException("Kov.WindowsEventLog: TEventLog.Delete: LogName must be set");
    if (pSource.isEmpty() && !pDeleteLog)
        throw EKovEventLogException("Kov.WindowsEventLog: TEventLog.Delete: Source must be set");
    if (!pDeleteLog)
        return false; // sources have no registration of their own
    return QFile::remove(TEventLogStore(pLogName, StoreFolder()).FilePath());
}

// Does not raise: callers are often handling an error already, and a failing log must not replace
// it with another. Any exception turns into false.
bool TKOVEventLog::WriteEntry(const QString& pMessage, quint32 pEventType, const QString& pRawData,
                              quint32 pCategory, quint32 pEventID)
{
    try {
        if (fEventSourceName.isEmpty())
            SetEventSourceName(QString());
        // Message and raw data both pass through the password mask before they reach the store, so
        // new text fields belong behind it as well. The message is converted by ForMessage first,
        // so the mask sees the text in its final form. Event ID and category are cut to 16 bits.
        const quint32 record = storeOf(fLogName, StoreFolder())
                                   .Append(pEventType, fEventSourceName, pEventID & 0xFFFF,
                                           PasswordMask::MaskPasswords(FileNames::ForMessage(pMessage)),
                                           pCategory & 0xFFFF, PasswordMask::MaskPasswords(pRawData));
        // Record number 0 is the store's sign that nothing was written.
        if (record == 0) {
            TCommonMessageManager::WriteDebug(QStringLiteral("Could not Create Event"));
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Like the similar methods down to WriteFailureAudit, this only fixes the event type; masking and
// error handling are WriteEntry's.
bool TKOVEventLog::WriteError(const QString& pMessage, const QString& pRawData, quint32 pCategory,
                              quint32 pEventID)
{
    return WriteEntry(pMessage, EventLogType::Error, pRawData, pCategory, pEventID);
}

bool TKOVEventLog::WriteWarning(const QString& pMessage, const QString& pRawData, quint32 pCategory,
                                quint32 pEventID)
{
    return WriteEntry(pMessage, EventLogType::Warning, pRawData, pCategory, pEventID);
}

bool TKOVEventLog::WriteInformation(const QString& pMessage, const QString& pRawData, quint32 pCategory,
                                    quint32 pEventID)
{
    return WriteEntry(pMessage, EventLogType::Information, pRawData, pCategory, pEventID);
}

bool TKOVEventLog::WriteSuccessAudit(const QString& pMessage, const QString& pRawData, quint32 pCategory,
                                     quint32 pEventID)
{
    return WriteEntry(pMessage, EventLogType::AuditSuccess, pRawData, pCategory, pEventID);
}

bool TKOVEventLog::WriteFailureAudit(const QString& pMessage, const QString& pRawData, quint32 pCategory,
                                     quint32 pEventID)
{
    return WriteEntry(pMessage, EventLogType::AuditFailure, pRawData, pCategory, pEventID);
}

// Positions count from 1, and the valid range ends at the number of entries, so an empty log has
// no valid position.
TEventLogEntryList TKOVEventLog::ReadLogEntries(int pPosition, int pCount) const
{
    if (pCount < 1)
        throw EInvalidArgumentValue("pCount", QString::number(pCount), "Count cannot be less than 1");
    // One read serves the bounds check and the entries, so a writer in
    // between cannot move them apart; it reads only the entries asked for.
    quint32 entries = 0;
    // The read runs before the position is checked. A position below 1 is passed as 0, because
    // casting it would give a huge number: -1 becomes 4294967295.
    const QList<TEventLogStoreRecord> records =
        storeOf(fLogName, StoreFolder())
            .ReadByPosition(pPosition < 1 ? 0 : quint32(pPosition), quint32(pCount), &entries);
    if (pPosition < 1 || quint32(pPosition) > entries)
        throw EKovEventLogException(
            "Kov.WindowsEventLog.TKOVEventLog.ReadLogEntries: Position out of bounds");
    return entriesFrom(records);
}

// Takes local time, like the times in the returned entries, and converts it because the store
// keeps UTC.
TEventLogEntryList TKOVEventLog::ReadLogEntries(TDateTime pDateTime, bool pAfter) const
{
    return entriesFrom(
        storeOf(fLogName, StoreFolder()).ReadByDate(localDateTimeToUtc(pDateTime), pAfter));
}

// Loads the whole log into memory; for a large one, reading by position fetches just a section.
TEventLogEntryList TKOVEventLog::ReadAllLogEntries() const
{
    return entriesFrom(storeOf(fLogName, StoreFolder()).ReadAll());
}

// Callable from several threads. The text and call stack are prepared before the lock is taken, so
// the lock is held just for choosing the writer and writing. Failures, exceptions included, give
// false.
bool TWindowsEventLog::LogError(const QString& pErrorText, quint32 pEventType, quint32 pEventID,
                                const QString& pSourceName, bool pWithCallStack)
{
    try {
        QString text = pErrorText.trimmed();
        if (pWithCallStack) {
            const QString stack = GetThreadCallStackText(1, 51);
            if (!stack.isEmpty())
                text += "\r\n\r\nCall Stack: " + stack;
        }
        QMutexLocker lock(&gSharedLock);
        gCurrentSource = pSourceName.isEmpty() ? eventLogApplicationTitle() : pSourceName;
        // A different source needs a new writer, which the next step builds. Names differing only
        // in case count as the same, so the writer keeps the spelling it was created with.
        if (gSharedLog && gSharedLog->EventSourceName().compare(gCurrentSource, Qt::CaseInsensitive) != 0)
            gSharedLog.reset();
        if (!gSharedLog)
            gSharedLog = std::make_unique<TKOVEventLog>("Application", gCurrentSource, gSharedFolder);
        return gSharedLog->WriteEntry(text, pEventType, QString(), 0, pEventID);
    } catch (...) {
        return false;
    }
}

// Sources need no registration here, so constructing the log changes nothing on disk; what remains
// is the line in the debug log.
void TWindowsEventLog::InstallRegisterEventLog(const QString& pSourceName)
{
    TKOVEventLog log("Application", pSourceName);
    TCommonMessageManager::WriteDebug(
        QStringLiteral("Event source for %1 has been registered successfully during installation.")
            .arg(eventLogApplicationTitle()));
}

// Builds a filter from names separated by ";". "A; B" gives /c:APPLICATION
// /f:"Event[System[Provider[@Name='A' or @Name='B']]]" with a blank at the end. Empty names are
// skipped, and without any name the filter is left out.
QString TWindowsEventLog::BuildViewerParameters(const QString& pSourceNames)
{
    QString params = QStringLiteral("/c:APPLICATION ");
    QStringList providers;
    for (const QString& part : pSourceNames.split(u';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            providers.append(QStringLiteral("@Name='%1'").arg(name));
    }
    if (!providers.isEmpty())
        params += QStringLiteral("/f:\"Event[System[Provider[%1]]]\" ").arg(providers.join(" or "));
    return params;
}

void TWindowsEventLog::StartEventLog(const QString& pSourceNames)
{
    // There is no event viewer with a provider filter here: the log's store
    // opens with the desktop's handler for text.
    TCommonMessageManager::WriteDebug("Event log view: " + BuildViewerParameters(pSourceNames));
    QString folder;
    {
        // The folder is copied under the lock and used after its release, so starting the
        // desktop's handler does not hold up threads that want to log.
        QMutexLocker lock(&gSharedLock);
        folder = gSharedFolder;
    }
    ShellExecuteUnlessNoGUI(0, "open", TEventLogStore("Application", folder).FilePath(), 1, QString(),
                            QString());
}

void TWindowsEventLog::StartEventLogForCurrentApplication()
{
    StartEventLog(eventLogApplicationTitle());
}

// The shared writer keeps the folder it was created with, so it is discarded here and the next
// LogError builds one for the new folder. Entries already written stay in the old folder.
void TWindowsEventLog::SetStoreFolder(const QString& pFolder)
{
    QMutexLocker lock(&gSharedLock);
    gSharedFolder = pFolder;
    gSharedLog.reset();
}

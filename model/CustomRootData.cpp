/*
 * Keeps one scan root in step with its row in the ROOTS table and gives access to the database
 * that holds its data. Refresh copies a row into the members and reports whether something
 * changed; the schedule, path, option and database methods work on those members and build the SQL
 * that writes them back. In the service build the root also runs its scan: Scan obtains a job from
 * the shared factory, StartScanPool prepares the thread pool and queues it, and
 * GetUpdateAfterScanQuery builds the closing update. The root folder and scan database must be set
 * before Scan and outlive the pool's work.
 */
#include "CustomRootData.h"

#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBUtils.h"
#include "RootGateway.h"
#include "RootList.h"
#include "DBSchema.h"
#include "DateUtils.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "SysErrors.h"
#include "FileSystemEnumerator.h"
#include "Format.h"
#include "SecretCipher.h"
#include "HierarchicalEnumeratorFactory.h"
#include "Path.h"
#include "PatternMatching.h"
#ifndef HARROWMERE_SERVICE
#include "FolderDataHM.h"
#include "SizeIncrease.h"
#include "TopFilesList.h"
#include "VirtualRootData.h"
#endif
#include "RecordPaths.h"
#include "RootOptions.h"
#include "SchemaSQL.h"
#include "SizeData.h"
#include "StringUtils.h"
#include "VolumeInformation.h"

#include <QCoreApplication>
#include <QThread>

#ifdef HARROWMERE_SERVICE
#include "DBUtils.h"
#include "DateTime.h"
#include "EventLogStore.h"
#include "WindowsEventLog.h"
#include "FolderDataHM.h"
#include "Privileges.h"
#include "RegUtils.h"
#include "ScanDataBase.h"
#include "SystemUtils.h"
#include "WorkerThreadPool.h"

#include <QRegularExpression>
#include <thread>
#endif

#include <algorithm>
#include <cmath>

namespace {

// Same value in the sense of a floating-point same-value test: equal within
// a relative 1e-12 (at least 1e-12 absolute).
bool SameValue(double a, double b)
{
    // Two values near 45000 may differ by 4.5e-8. For 0 and 1e-13 the relative part is zero, so
    // the floor of 1e-12 decides and they count as equal.
    const double epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= epsilon;
}

// Joins pattern entries as the ROOTS row stores them.
QString JoinPatterns(const QStringList& pItems)
{
    QStringList parts;
    for (const QString& item : pItems) {
        // An item with a colon would fall apart when the text is split again, so it is quoted and
        // its own quotes are doubled: a:b becomes "a:b", and x"y becomes "x""y".
        if (item.contains(':') || item.contains('"'))
            parts << '"' + QString(item).replace("\"", "\"\"") + '"';
        else
            parts << item;
    }
    return parts.join(':');
}

QStringList SplitPatterns(const QString& pText)
{
    QStringList items;
    SplitDelimitedQuoted(pText, items, ':', true, false);
    return items;
}

} // namespace

TScanType GetScanTypeByPath(const QString& pPath)
{
    struct {
        const char* prefix;
        TScanType type;
    } const kinds[] = {{"exchange://", TScanType::st_Exchange},
                       {"ssh://", TScanType::st_Linux},
                       {"sql://", TScanType::st_SQL},
                       {"merged://", TScanType::st_Virtual}};
    for (const auto& kind : kinds) {
        if (pPath.startsWith(QLatin1String(kind.prefix), Qt::CaseInsensitive))
            return kind.type;
    }
    return TScanType::st_Windows;
}

// --- construction -------------------------------------------------------------------

TCustomRootData::TCustomRootData(TCustomRootDataList* pOwner, TCustomDataBase* pListDataBase)
    : fOwner(pOwner), fListDataBase(pListDataBase),
      fListGateway(pOwner && pOwner->DBRootAccess() == pListDataBase ? pOwner->DBRootGateway() : nullptr)
{
    const TRootOptionValues options = TRootOptions::Current();
    // Without stored options the flags keep their initial value instead of being overwritten by an
    // empty set.
    if (options.OptionsExist)
        fEnumeratorOptions = options.EnumeratorFlags;
#ifndef HARROWMERE_SERVICE
    fCostPerGB = options.DefaultCostPerGB;
    fCostUnit = options.DefaultCostUnit;
#endif
    fDatabaseAccess.reset();
    fFoldersTableExists.reset();
    TCustomRootData::SetFullPath(QString());
    fDriveRoot.clear();
}

TCustomRootData::~TCustomRootData()
{
#ifdef HARROWMERE_SERVICE
    // Workers may still run items that use the root.
    fScanPool.reset();
#endif
#ifndef HARROWMERE_SERVICE
    // The cast yields null for a missing container as well as for one that is not a merged root,
    // so one test covers both. The merged root has to drop its pointer to this member before the
    // member is gone.
    if (auto* merged = dynamic_cast<TVirtualRootData*>(fContainer))
        merged->ForgetMember(this);
    // No node of the tree may keep the folder that goes with the root.
    ShownRoots().Extract(this);
    if (fTreeNode)
        if (INodeTree* tree = GetTree())
            tree->DeleteNode(fTreeNode);
#endif
    fDataBase = nullptr;
    fDataGateway = nullptr;
}

void TCustomRootData::AfterConstruction(const TRootsRecord* pRecord)
{
    // Without a row the root keeps the constructor's values. With one, passing true also takes
    // over the schedule and the enumerator settings, which later refreshes may leave alone.
    if (pRecord)
        Refresh(pRecord, true);
}

QString TCustomRootData::GetRootsQuery(const QString& pPrefix)
{
    return Format("SELECT %s FROM %s", {TRootsRecord::ColumnList(), RootsTableName(pPrefix)});
}

TScanType TCustomRootData::ScanTypeOfRow(const TRootsRecord& pRecord)
{
    // The field count is tested before the field is read, so a shorter row is judged by its path
    // alone. A row with fewer than two fields counts as having an empty path and becomes
    // st_Windows.
    if (pRecord.FieldCount() >= 29 && !pRecord.AsText(rcSSH_SERVER_NAME).isEmpty())
        return TScanType::st_Linux;
    return GetScanTypeByPath(pRecord.FieldCount() < 2 ? QString() : pRecord.AsText(rcPATH));
}

QString TCustomRootData::ScanPausedText()
{
    return QCoreApplication::translate("TCustomRootData", "scan paused");
}

bool TCustomRootData::Equals(const TCustomRootData* pRoot) const
{
    // Identity is the row's ID alone; two objects with different paths or servers still count as
    // the same root when the IDs match.
    return pRoot && pRoot->fRootID == fRootID;
}

// --- reading the row -------------------------------------------------------------------

bool TCustomRootData::Refresh(const TDBRecordSetPtr& pRecordSet, bool pSetConfigProperties)
{
    if (!pRecordSet || pRecordSet->Eof())
        return false;
    const TRootsRecord record = TRootsRecord::FromRecordSet(*pRecordSet);
    return Refresh(&record, pSetConfigProperties);
}

// Goes through the row field by field and returns whether something changed that a list should
// react to. Absent columns mostly leave their member as it is, so a partial row can be used. With
// pSetConfigProperties false the schedule trigger, link and stream options, priority, history
// period and journal setting are not touched. The order of the blocks matters, because several of
// them use members set further up.
bool TCustomRootData::Refresh(const TRootsRecord* pRecord, bool pSetConfigProperties)
{
    if (!pRecord)
        return false;
    const TRootsRecord& r = *pRecord;
    const TDBType dbType = RowDBType();
    auto asBool = [&](int pos) { return DBFieldToBoolean(r.Field(pos), dbType); };
    bool changed = false;

    // Identity, server and path.
    if (const qint32 id = r.AsInteger(rcROOT_ID); id != fRootID) {
        fRootID = id;
        changed = true;
    }
    // The data-table prefix never counts as a change, but the duration test
    // below looks for this root's FOLDERS table by it: a new root must know
    // its prefix before, or it would not count as scanned until its second read.
    if (r.Has(rcDATA_TABLE_PREFIX))
        fDataTablePrefix = r.AsText(rcDATA_TABLE_PREFIX);
    if (r.HasValue(rcSERVER_NAME)) {
        if (const QString servers = r.AsText(rcSERVER_NAME); servers != fServerNames) {
            fServerNames = servers;
            // The split list belongs to the old text; ServerNameList() builds a new one on its
            // next call.
            fServerNameList.reset();
            changed = true;
        }
    }
    if (const QString path = r.AsText(rcPATH); path != fFullPath) {
        // Goes through the setter so that fDriveRoot follows the path.
        SetFullPath(path);
        changed = true;
    }

    // Scan times.
    if (r.IsNull(rcFIRSTSCAN_TIME)) {
        fFirstScanTime = 0;
    } else if (const TDateTime first = r.AsDouble(rcFIRSTSCAN_TIME); first != fFirstScanTime) {
        fFirstScanTime = first;
        changed = true;
    }
    // The tolerance keeps a rounding difference in the last digits from being reported as a change
    // on a refresh.
    if (const TDateTime last = r.AsDouble(rcLASTSCAN_TIME); !SameValue(last, fLastScanTime)) {
        fLastScanTime = last;
        changed = true;
    }

    // Drive facts: shown, but never a reason to re-sort the list.
    auto driveBytes = [&](int pos, qint64& field) {
        // A null keeps the value known so far, so a row without drive facts does not wipe them.
        if (r.IsNull(pos))
            return;
        qint64 value = r.AsInt64(pos);
        if (dbType == MS_ACCESS) {
            // A stored 2048 becomes 2097152 bytes. A stored -1 becomes -1024 here, and the next
            // test brings it back to -1.
            value *= 1024; // Access stores kilobytes
            if (value < -1)
                value = -1;
        }
        if (value != field)
            field = value;
    };
    driveBytes(rcCAPACITY, fCapacity);
    driveBytes(rcFREESPACE, fFreeSpace);
    if (!r.IsNull(rcCLUSTER_SIZE)) {
        if (const quint32 cluster = r.AsUnsigned(rcCLUSTER_SIZE); cluster != fClusterSize)
            fClusterSize = cluster;
    }
    if (const QString status = r.AsText(rcSTATUS); status != fStatusText)
        fStatusText = status;

    if (r.HasValue(rcSCANNOW)) {
        if (const bool scanNow = asBool(rcSCANNOW); scanNow != fScanNow) {
            fScanNow = scanNow;
            changed = true;
        }
    }
    const TDateTime rowNextScan = r.HasValue(rcNEXTSCAN_TIME) ? r.AsDouble(rcNEXTSCAN_TIME) : 0;
    // Held back as a lambda because the time is set in one of two ways: when the schedule differs,
    // SetScheduleTrigger sets fNextScanTime itself, otherwise this copies the row's time.
    auto takeNextScan = [&] {
        if (rowNextScan != fNextScanTime) {
            fNextScanTime = rowNextScan;
            changed = true;
        }
    };

    if (pSetConfigProperties) {
        TScheduleRowValues schedule;
        schedule.ScanInterval = r.HasValue(rcSCANINTERVALL) ? r.AsDouble(rcSCANINTERVALL) : 0;
        schedule.ScanHour =
            r.HasValue(rcSCANHOUR) ? r.AsDouble(rcSCANHOUR) : TScheduleRowValues::NoScheduleScanHour;
        schedule.WeekDays = r.HasValue(rcSCHEDULE_WEEK_DAYS) ? r.AsUnsigned(rcSCHEDULE_WEEK_DAYS) : 0;
        schedule.MonthDays =
            r.HasValue(rcSCHEDULE_MONTH_DAYS) ? static_cast<qint32>(r.AsUnsigned(rcSCHEDULE_MONTH_DAYS)) : 0;
        const TScheduleType type = schedule.ScheduleType();
        // Without a stored next run the start is today at the scan hour's time of day. Times count
        // in days and just the fraction is used: 0.75 and 1.75 both give 18:00 today.
        const TDateTime startTime =
            rowNextScan != 0 ? rowNextScan : Today() + (schedule.ScanHour - std::trunc(schedule.ScanHour));
        // Without a trigger object there is nothing to compare with, so the row matches only if it
        // describes no schedule either.
        const bool sameSchedule =
            fScheduleTrigger ? fScheduleTrigger->Equals(type, startTime, schedule.Interval(),
                                                        schedule.DaysOfWeek(), schedule.DaysOfMonth())
                             : type == TScheduleType::st_None;
        if (sameSchedule) {
            takeNextScan();
        } else {
            // The first false keeps startTime as the next scan time. The second stops the values
            // just read from the row from being written straight back to it.
            SetScheduleTrigger(type, startTime, schedule.Interval(), schedule.DaysOfWeek(),
                               schedule.DaysOfMonth(), false, false);
            changed = true;
        }

        // Includes or excludes the bit only when it differs from the row, so that changed stays
        // exact. A null column leaves the option as it is.
        auto flag = [&](int pos, THierarchicalEnumeratorFlag bit) {
            if (!r.HasValue(pos))
                return;
            const bool value = asBool(pos);
            if (value != fEnumeratorOptions.Contains(bit)) {
                if (value)
                    fEnumeratorOptions.Include(bit);
                else
                    fEnumeratorOptions.Exclude(bit);
                changed = true;
            }
        };
        flag(rcFOLLOWREPARSEPOINTS, heoFollowLinks);
        if (r.HasValue(rcSCAN_PRIORITY)) {
            if (const auto priority = static_cast<quint8>(r.AsInteger(rcSCAN_PRIORITY));
                priority != fScanPriority) {
                fScanPriority = priority;
                changed = true;
            }
        }
        if (r.HasValue(rcHISTORY_PERIOD)) {
            if (const qint32 period = r.AsInteger(rcHISTORY_PERIOD); period != fArchiveInterval) {
                fArchiveInterval = period;
                changed = true;
            }
        }
        flag(rcINCLUDE_ADS, heoTrackHardLinksAndADS);
        if (r.HasValue(rcUSE_CHGJRL)) {
            if (const bool journal = asBool(rcUSE_CHGJRL); journal != fChangeJournalActive) {
                fChangeJournalActive = journal;
                changed = true;
            }
        }
    } else {
        // The trigger stays, but the row's time takes precedence over it in GetNextScanTime().
        takeNextScan();
    }

    if (r.HasValue(rcDATA_BASE)) {
        if (const QString database = r.AsText(rcDATA_BASE); database != fRemoteDatabase) {
            // The setter also drops the cached database and gateway, so the next GetDataBase()
            // call goes to the new database.
            SetRemoteDatabase(database);
            changed = true;
        }
    }
    // Must come before the SCANNED_FILES block, whose last branch copies fTotalFiles into the size
    // data. A null total counts as 0.
    if (r.Has(rcTOTAL_FILES)) {
        const qint32 total = r.IsNull(rcTOTAL_FILES) ? 0 : r.AsInteger(rcTOTAL_FILES);
        if (total != fTotalFiles) {
            fTotalFiles = total;
            changed = true;
        }
    }
    if (r.HasValue(rcSCANNED_FILES)) {
        const qint32 scanned = r.AsInteger(rcSCANNED_FILES);
        TSizeData& sizes = SizeData();
        // While a scan runs the size data follows the row's counter, otherwise it follows
        // fTotalFiles. Say 500 files are known during a first scan: a row with 500 also discards
        // the changes noted further up, while a row with 620 sets the count and reports a change.
        // Changes found further down still count.
        if (InScanProgress() && !HasBeenScanned() && scanned <= sizes.GetFiles()) {
            // A first scan whose counter has not moved on: the list need not repaint.
            changed = false;
        } else if (InScanProgress()) {
            if (scanned != sizes.GetFiles()) {
                sizes.SetFiles(scanned);
                changed = true;
            }
        } else if (fTotalFiles != sizes.GetFiles()) {
            sizes.SetFiles(fTotalFiles);
            changed = true;
        }
    }
    if (r.Has(rcLAST_DURATION)) {
        if (r.IsNull(rcLAST_DURATION)) {
            if (fLastDuration != 0) {
                fLastDuration = 0;
                changed = true;
            }
        } else if (const TDateTime duration = r.AsDouble(rcLAST_DURATION); duration != fLastDuration) {
#ifdef HARROWMERE_SERVICE
            // While scan data is being prepared the member keeps its own duration, although the
            // difference is still reported as a change.
            if (!fPreparingScanData)
                fLastDuration = duration;
#else
            // A root without a valid duration takes over its first one when its FOLDERS table
            // exists or no database can be asked. Until then fLastDuration stays as it was, so the
            // next refresh compares again and reports the change again.
            if (TDateUtils::IsValid(fLastDuration) || !GetDataBase() || FoldersTableExists())
                fLastDuration = duration;
#endif
            changed = true;
        }
    }

    // Errors.
    if (const QString error = r.HasValue(rcERROR) ? r.AsText(rcERROR) : QString(); error != fErrorText) {
        fErrorText = error;
        changed = true;
    }
    // The paused state is told by the error text alone, which has to equal ScanPausedText()
    // exactly. The line therefore must follow the update of fErrorText.
    fScanPaused = fErrorText == ScanPausedText();
    if (r.Has(rcERROR_CODE)) {
        if (const qint32 code = r.AsInteger(rcERROR_CODE); code != fErrorCode) {
            fErrorCode = code;
            changed = true;
        }
    }
    // Taken over without touching changed, so a moving journal position does not make the list
    // react. Null or missing becomes 0.
    fNextUsn = r.HasValue(rcNEXT_USN) ? r.AsInt64(rcNEXT_USN) : 0;

    auto boolField = [&](int pos, bool& field) {
        if (!r.Has(pos))
            return;
        if (const bool value = asBool(pos); value != field) {
            field = value;
            changed = true;
        }
    };
    boolField(rcCLEAN_COLLECT, fCleanCollect);
    boolField(rcSAVE_MD5_CHECKSUM, fCalcMD5CheckSums);
    boolField(rcFULL_PATH_SET, fFullPathSet);

    if (!IsVirtualRoot() && r.HasValue(rcEXCLUDE_PATTERN)) {
        // Compared in the list's own form, so that a stored text in another
        // order or case does not count as a change on every refresh.
        TPathPatterns stored;
        stored.Assign(SplitPatterns(r.AsText(rcEXCLUDE_PATTERN)));
        const QString storedText = JoinPatterns(stored.Items()).trimmed();
        if (ExcludePatternsText().trimmed().compare(storedText, Qt::CaseInsensitive) != 0) {
            GetExcludePatterns()->Assign(stored.Items());
            changed = true;
        }
    }
    if (r.Has(rcNOTIFICATION)) {
        if (const quint32 bits = r.AsUnsigned(rcNOTIFICATION); bits != fNotifications) {
            fNotifications = bits;
            changed = true;
        }
    }
    if (r.HasValue(rcPARENT_ID)) {
        if (const qint32 parent = r.AsInteger(rcPARENT_ID); parent != fParentID) {
            fParentID = parent;
            changed = true;
        }
    }
    if (r.Has(rcFLAGS)) {
        // Just the lowest bit is looked at: a value of 3 switches heoLegacy on, a value of 2
        // switches it off.
        const bool legacy = (r.AsInteger(rcFLAGS) & 1) != 0;
        if (legacy != fEnumeratorOptions.Contains(heoLegacy)) {
            if (legacy)
                fEnumeratorOptions.Include(heoLegacy);
            else
                fEnumeratorOptions.Exclude(heoLegacy);
            changed = true;
        }
    }
#ifndef HARROWMERE_SERVICE
    if (r.Has(rcROLE_READ_DATA)) {
        if (const QString users = r.AsText(rcROLE_READ_DATA); users != fAuthorizedUsers) {
            fAuthorizedUsers = users;
            changed = true;
        }
    }
    if (r.Has(rcCOST_VALUE)) {
        if (const double cost = r.AsDouble(rcCOST_VALUE); cost != GetCostPerGB()) {
            fCostPerGB = cost;
            changed = true;
        }
    }
    if (r.Has(rcCOST_UNIT)) {
        if (const QString unit = r.AsText(rcCOST_UNIT); unit != GetCostUnit()) {
            fCostUnit = unit;
            changed = true;
        }
    }
#else
    // Read without being reported as a change; IsInitialScanDue() uses it to choose the kind of
    // scan.
    if (r.Has(rcONLY_INIT_SCANS))
        fOnlyInitScans = asBool(rcONLY_INIT_SCANS);
#endif
    boolField(rcDIR_TREE_SIM, fCalcDirTreeSim);
    return changed;
}

// --- state ---------------------------------------------------------------------------------

bool TCustomRootData::InScanProgress() const
{
    // A root that already has a last scan time does not count as in progress, so a rescan shows as
    // running only when LASTSCAN_TIME has been reset.
    return TDateUtils::IsValid(fFirstScanTime) && !TDateUtils::IsValid(fLastScanTime);
}

bool TCustomRootData::HasBeenScanned()
{
    // The duration is tested first because it costs nothing, while the table test may have to ask
    // the database.
    return fLastDuration != 0 && FoldersTableExists();
}

// --- paths and settings -----------------------------------------------------------------------

void TCustomRootData::SetFullPath(const QString& pValue)
{
    if (pValue == fFullPath)
        return;
    fFullPath = pValue;
    // An empty path leaves the drive root as it was, which is why the constructor clears
    // fDriveRoot itself.
    if (!pValue.isEmpty())
        fDriveRoot = TPath::GetDrive(pValue);
}

const QStringList& TCustomRootData::ServerNameList()
{
    // Split on first use and then kept. The returned reference ends with the cache, which Refresh
    // drops when SERVER_NAME changes, so callers should not hold on to it across a refresh.
    if (!fServerNameList) {
        fServerNameList = std::make_unique<QStringList>();
        if (!fServerNames.isEmpty())
            SplitDelimitedQuoted(fServerNames, *fServerNameList, ';', false, false);
    }
    return *fServerNameList;
}

QString TCustomRootData::GetDataTablePrefix() const
{
    // "abc" becomes "abc_" and "abc_" stays as it is. An empty prefix stays empty, since a lone
    // underscore would name different tables.
    if (fDataTablePrefix.isEmpty())
        return QString();
    return fDataTablePrefix.endsWith('_') ? fDataTablePrefix : fDataTablePrefix + '_';
}

THierarchicalEnumeratorOptions TCustomRootData::GetEnumeratorOptions() const
{
    return THierarchicalEnumeratorOptions::Create(fEnumeratorOptions, static_cast<qint32>(GetClusterSize()));
}

TPathPatterns* TCustomRootData::GetExcludePatterns()
{
    // Created on first use, so callers get an object and not null. The root keeps ownership.
    if (!fExcludePatterns)
        fExcludePatterns = std::make_unique<TPathPatterns>();
    return fExcludePatterns.get();
}

QString TCustomRootData::ExcludePatternsText()
{
    return JoinPatterns(GetExcludePatterns()->Items());
}

QString TCustomRootData::JoinExcludePatterns(const QStringList& pPatterns)
{
    return JoinPatterns(pPatterns);
}

TSizeData& TCustomRootData::SizeData()
{
    // The same lazy creation as for the exclude patterns, so Refresh can compare file counts on a
    // root that has none yet.
    if (!fSizeData)
        fSizeData = std::make_unique<TSizeData>(0);
    return *fSizeData;
}

// --- schedule ----------------------------------------------------------------------------------

void TCustomRootData::SetScheduleTrigger(TScheduleType pScheduleType, TDateTime pScanTime, quint32 pInterval,
                                         const TDaysOfWeek& pDaysOfWeek, const TDaysOfMonth& pDaysOfMonth,
                                         bool pResetNextScanTime, bool pUpdateDatabase)
{
    fScheduleTrigger.reset();
    fScheduleTrigger = TCustomScheduleTrigger::CreateScheduleTrigger(pScheduleType, pScanTime, pInterval,
                                                                     pDaysOfWeek, pDaysOfMonth);
    // A value of 0 makes GetNextScanTime() ask the new trigger; otherwise pScanTime stands as the
    // next run. This has to be set before the update below, because its query writes what
    // GetNextScanTime() returns.
    fNextScanTime = pResetNextScanTime ? 0 : pScanTime;
#ifndef HARROWMERE_SERVICE
    // The service never writes the schedule: it only reads it.
    if (pUpdateDatabase)
        UpdateScheduleScan();
#else
    Q_UNUSED(pUpdateDatabase);
#endif
}

TDateTime TCustomRootData::GetNextScanTime() const
{
    // The explicit time wins over the one the trigger works out. A result of 0 means that no run
    // is planned.
    if (fNextScanTime != 0)
        return fNextScanTime;
    if (fScheduleTrigger)
        return fScheduleTrigger->GetNextScanTime(0);
    return 0;
}

QString TCustomRootData::BuildScheduleUpdateQuery(bool pWithScanHour) const
{
    const TScheduleRowValues values = TScheduleRowValues::FromTrigger(fScheduleTrigger.get());
    // The fragment carries its own trailing comma, so the statement stays valid SQL when the scan
    // hour is left out.
    const QString scanHour =
        pWithScanHour ? "SCANHOUR=" + TDateUtils::ToSQLString(values.ScanHour) + "," : QString();
    return Format("UPDATE %s SET %s NEXTSCAN_TIME=%s, SCANINTERVALL=%s, SCHEDULE_WEEK_DAYS=%d, "
                  "SCHEDULE_MONTH_DAYS=%d WHERE ROOT_ID=%d",
                  {RootsTable(true), scanHour, TDateUtils::ToSQLString(GetNextScanTime()),
                   QString::number(values.ScanInterval), static_cast<qint64>(values.WeekDays),
                   static_cast<qint64>(values.MonthDays), static_cast<qint64>(fRootID)});
}

void TCustomRootData::UpdateScheduleScan()
{
    // Goes to the list's database, which holds the ROOTS row, and not to GetDataBase(), which may
    // be another one with the scan data. The caller gets no result, and without a list database
    // nothing is written.
    if (TCustomDataBase* db = fListDataBase)
        db->ExecuteFireAndForgetQuery(BuildScheduleUpdateQuery(true), false, nullptr);
}

void TCustomRootData::UpdateNextScanTime()
{
    // Passes false so that the SCANHOUR stored in the row stays untouched; the interval and day
    // columns are written along with the next time.
    if (TCustomDataBase* db = fListDataBase)
        db->ExecuteFireAndForgetQuery(BuildScheduleUpdateQuery(false), false, nullptr);
}

// --- database ----------------------------------------------------------------------------------

TCustomDataBase* TCustomRootData::GetDataBase()
{
    // Resolved on first use and kept until SetRemoteDatabase() clears it. By default the data
    // shares the list's database and gateway. A null result is not remembered, so the next call
    // tries again.
    if (!fDataBase) {
        fDataBase = fListDataBase;
        fDataGateway = fListGateway;
#ifndef HARROWMERE_SERVICE
        // A root whose data lives in another database of the server reads it
        // through a gateway of its own.
        if (fListDataBase && !fRemoteDatabase.isEmpty()) {
            const QString listConnection = fListDataBase->ConnectionString();
            const TDBType dialect = fListDataBase->CurrentDB();
            // A remote name equal to the list's own database, in whatever case, needs no second
            // gateway. Firebird and Access roots stay with the list's database even when another
            // name is stored.
            if (fRemoteDatabase.compare(GetConnectionStringDatabase(listConnection), Qt::CaseInsensitive) != 0 &&
                dialect != FIREBIRD && dialect != MS_ACCESS) {
                if (IRootGateway* gateway = RootGateway()) {
                    if (!TDbUtils::IsValidDatabaseName(fRemoteDatabase, dialect)) {
                        // A stored name that no connection may carry: no data.
                        fDataBase = nullptr;
                        fDataGateway = nullptr;
                        return nullptr;
                    }
                    // fOwnGateway owns the new connection, while fDataGateway and fDataBase merely
                    // point into it. Whatever resets fOwnGateway must clear those two as well.
                    fOwnGateway = gateway->CreateGateway(SetConnectionStringDatabase(fRemoteDatabase, listConnection));
                    fDataGateway = fOwnGateway.get();
                    fDataBase = fDataGateway->DataBase();
                }
            }
        }
#endif
    }
    return fDataBase;
}

IRootGateway* TCustomRootData::DataGateway()
{
    // Called for its side effect: it fills fDataGateway. The gateway may still be null afterwards,
    // for instance when the list has none.
    GetDataBase();
    return fDataGateway;
}

void TCustomRootData::SetRemoteDatabase(const QString& pValue)
{
    if (pValue == fRemoteDatabase)
        return;
    fRemoteDatabase = pValue;
    // The borrowed pointers are cleared before the gateway they may point into is released. A
    // pointer taken from GetDataBase() earlier must not be used after this call.
    fDataBase = nullptr;
    fDataGateway = nullptr;
    fOwnGateway.reset();
    fDatabasePrefixCache.clear();
}

QString TCustomRootData::RootsTable(bool pIncludeSchemaName) const
{
#ifndef HARROWMERE_SERVICE
    // The prefix comes from the owning list, so a root without one falls through to the plain
    // table name.
    if (pIncludeSchemaName)
        if (const TRootList* list = OwnerRootList())
            return RootsTableName(list->DatabasePrefix());
#else
    Q_UNUSED(pIncludeSchemaName);
#endif
    return RootsTableName();
}

QString TCustomRootData::FoldersTable(bool pIncludeSchemaName) const
{
#ifndef HARROWMERE_SERVICE
    // FullDataTablePreFix() cannot be called on a const object, hence the cast; this method itself
    // changes no member.
    if (pIncludeSchemaName)
        return const_cast<TCustomRootData*>(this)->FullDataTablePreFix() + PrefixedTableName(tt_folders, QString());
#else
    Q_UNUSED(pIncludeSchemaName);
#endif
    return FoldersTableName(GetDataTablePrefix());
}

bool TCustomRootData::FoldersTableExists()
{
    // Only a table that was found is remembered. A missing one is looked up again on the next
    // call, because a scan may create it in the meantime.
    if (fFoldersTableExists.value_or(false))
        return true;
    TCustomDataBase* db = GetDataBase();
    if (!db)
        return false;
    const bool exists = fRemoteDatabase.isEmpty() ? db->TableExists(FoldersTable(false))
                                                  : db->TableExists(FoldersTable(false), fRemoteDatabase);
    if (exists)
        fFoldersTableExists = true;
    return exists;
}

TDBType TCustomRootData::RowDBType()
{
    // The type in the options is preferred because it needs no connection; GetDataBase() may have
    // to create a gateway. UNDEF comes back when neither source knows the type.
    const TDBType optionsType = TRootOptions::Current().DBType;
    if (optionsType != UNDEF)
        return optionsType;
    TCustomDataBase* db = GetDataBase();
    return db ? db->CurrentDB() : UNDEF;
}

// --- hooks the kinds replace -------------------------------------------------------------------

QString TCustomRootData::GetPathWithoutURLPrefix() const
{
    QString path = GetLocalPath();
    const QString prefix = GetUrlPrefix();
    if (!prefix.isEmpty() && path.startsWith(prefix, Qt::CaseInsensitive))
        path.remove(0, prefix.size());
    if (path.startsWith(QLatin1String("//")))
        path.remove(0, 2);
    return path;
}

QString TCustomRootData::AddUrlPrefix(const QString& pPath) const
{
    QString prefix = GetUrlPrefix();
    if (prefix.isEmpty())
        return pPath;
    if (!prefix.endsWith(QLatin1String("//")))
        prefix += QLatin1String("//");
    if (pPath.startsWith(prefix, Qt::CaseInsensitive))
        return pPath;
    return prefix + pPath;
}

bool TCustomRootData::PathEquals(const QString& pPath, bool pParamMayBeALocalPath) const
{
    // The comparison with the local form is made only on request, because a local path alone does
    // not say which host it belongs to.
    return SamePath(fFullPath, pPath) || (pParamMayBeALocalPath && SamePath(GetLocalPath(), pPath));
}

bool TCustomRootData::IsAccessible(int pRetryCount)
{
    // Makes up to pRetryCount + 1 attempts with a second's wait between them: a count of 2 means
    // three attempts and at least two seconds of blocking when they fail. Exceptions other than
    // EOSError leave the loop at once.
    for (;;) {
        try {
            // URLs have factory entries of their own; a plain path gets its
            // delimiter so that the folder itself is listed (a missing folder
            // then fails as a folder, not as a missing single file).
            const QString path = GetPathForEnumeratorFactory();
            // A root names a folder: a file there is refused as the system
            // refuses to list it, not scanned as a tree of one file.
            QString object = path;
            if (object.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
                object = object.mid(7);
            if (object.startsWith(u'/') && !object.startsWith(QLatin1String("//"))) {
                // Trailing slashes go so that "/data/x/" is tested as "/data/x". The size test
                // keeps the root folder "/" from becoming empty.
                while (object.size() > 1 && object.endsWith(u'/'))
                    object.chop(1);
                // Thrown inside the try block on purpose of the flow: it takes the same way
                // through retry and reporting as a failure of the enumerator.
                if (IOFileExists(object))
                    throw EOSError::CreateForCode(WinError::DIRECTORY);
            }
            IHierarchicalEnumeratorPtr enumerator =
                path.contains(QLatin1String("://"))
                    ? THierarchicalEnumeratorFactory::CreateFor(path, GetEnumeratorOptions())
                    : THierarchicalEnumeratorFactory::CreateForPath(IncludeRecordDelimiter(this, path),
                                                                    GetEnumeratorOptions());
            if (!enumerator)
                return false;
            // Reads one step to make the listing happen. The result is not looked at, so an empty
            // folder counts as accessible too.
            enumerator->Next();
            // The file-system enumerator keeps its failure as a code instead
            // of raising it: a folder it cannot list is not accessible.
            if (const auto files = std::dynamic_pointer_cast<TFileSystemEnumerator>(enumerator);
                files && files->GetLastErrorCode() != 0)
                throw EOSError::CreateForCode(files->GetLastErrorCode());
#ifdef HARROWMERE_SERVICE
            // Ends the run of failures, so the next one is reported in full again.
            fLastErrorReported = false;
#endif
            return true;
        } catch (const EOSError& e) {
            if (pRetryCount < 1) {
#ifdef HARROWMERE_SERVICE
                // Reported once per run of failures, not on every poll.
                ReportError(e.Message(), static_cast<int>(e.ErrorCode()), fLastErrorReported.load());
                fLastErrorReported = true;
#else
                Q_UNUSED(e);
#endif
                return false;
            }
            --pRetryCount;
            QThread::msleep(1000);
        }
    }
}

bool TCustomRootData::StillExisting()
{
    return IODirectoryExists(fFullPath);
}

#ifdef HARROWMERE_SERVICE
quint32 TCustomRootData::QueryVolumeInformation()
{
    // State 0 means not asked, 2 being asked and 1 done. Any state but 0 returns at once, so the
    // volume is queried once, and a call that comes in during the query does not start another.
    if (fVolumeQueryState != 0)
        return 0;
    fVolumeQueryState = 2;
    TVolumeInformationCache::TVolumeInformation info;
    if (!fDriveRoot.isEmpty() && StillExisting() &&
        TVolumeInformationCache::GetDriveInformation(fDriveRoot, info, true)) {
        fFileSystemName = info.FileSystem;
        fVolumeName = info.VolumeName;
        fClusterSize = static_cast<quint32>(info.ClusterSize);
    } else {
        // These values replace the "@" markers, so the getters below do not query again for a
        // drive that cannot be read.
        fFileSystemName = QStringLiteral("Unknown FS");
        fVolumeName.clear();
        fClusterSize = 512;
    }
    fVolumeQueryState = 1;
    return 0;
}

#endif

QString TCustomRootData::GetFileSystemName()
{
    // "@" marks a name that has not been read yet. If it is still there after the call, an empty
    // text is returned, so callers do not see the marker.
    if (fFileSystemName == QLatin1String("@"))
        QueryVolumeInformation();
    return fFileSystemName == QLatin1String("@") ? QString() : fFileSystemName;
}

QString TCustomRootData::GetVolumeName()
{
    // An empty name is a valid result for a volume without a label and does not lead to another
    // query; the marker alone does.
    if (fVolumeName == QLatin1String("@"))
        QueryVolumeInformation();
    return fVolumeName == QLatin1String("@") ? QString() : fVolumeName;
}

int MaxStorablePasswordBytes()
{
    // The formula counts two column characters for one stored byte and takes off the nonce and tag
    // that go with the text. If the column had 200 characters, the nonce 12 bytes and the tag 16,
    // 72 bytes would remain for the password.
    return StoredPasswordColumn / 2 - TSecretCipher::NonceSize - TSecretCipher::TagSize;
}

void CheckStorablePassword(const QString& pPassword)
{
    // The limit is in UTF-8 bytes, not characters: ten letters "é" take 20 bytes. Throwing here,
    // before anything is saved, avoids a stored text that was cut and can no longer be read back.
    const qsizetype bytes = pPassword.toUtf8().size();
    if (TSecretCipher::EncryptedLength(bytes) > StoredPasswordColumn)
        throw EKovException(Format("The scan password is too long to be stored: it takes %d bytes in UTF-8, "
                                   "at most %d can be stored.",
                                   {qint64(bytes), qint64(MaxStorablePasswordBytes())}));
}

QString TCustomRootData::GetStoredPassword() const
{
    // SetStoredPassword() has to use the same key. Changing it would make the passwords already
    // stored in rows unreadable.
    return ScrambleText(GetPassword(), RootPasswordKey);
}

void TCustomRootData::SetStoredPassword(const QString& pStoredPassword)
{
    SetPassword(UnscrambleText(pStoredPassword, RootPasswordKey));
}

#ifndef HARROWMERE_SERVICE
QString TCustomRootData::GetTitle()
{
    if (fTitle.isEmpty())
        fTitle = GetPlainPath();
    return fTitle;
}
#endif

#ifdef HARROWMERE_SERVICE

// --- scan (service) ----------------------------------------------------------------------------

const QString TCustomRootData::SettingsKey = QStringLiteral("Software\\Kov Software\\Harrowmere");

namespace {

// Guards the factory that the roots share. Scan copies it under the lock and calls the copy after
// releasing it, so a slow factory does not hold up others.
std::mutex gScanJobFactoryLock;
TCustomRootData::TScanJobFactory gScanJobFactory;

QString EventSource()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("HarrowmereAgent") : name;
}

// Through the event-log unit, which masks every password a text carries.
void LogEvent(quint32 pEventType, const QString& pText)
{
    TWindowsEventLog::LogError(pText, pEventType, 0, EventSource());
}

QString SettingsValue(const QString& pName)
{
    return TCustomRootData::SettingsKey + '\\' + pName;
}

bool SettingsKeyWritable()
{
    return TRegUtils::HasAccess(TCustomRootData::SettingsKey, KEY_WRITE);
}

} // namespace

void TCustomRootData::SetScanJobFactory(TScanJobFactory pFactory)
{
    const std::lock_guard<std::mutex> lock(gScanJobFactoryLock);
    gScanJobFactory = std::move(pFactory);
}

void TCustomRootData::SetRootFolder(std::unique_ptr<TFolderDataHM> pFolder)
{
    // The folder held before is destroyed here. Jobs receive it as a plain pointer, so it must not
    // be replaced while a scan is running.
    fRootFolder = std::move(pFolder);
}

void TCustomRootData::SetScanDataBase(std::unique_ptr<IScanDataBase> pDataBase)
{
    // Takes ownership in the same way; jobs and the status updates use the old object by plain
    // pointer until this moment.
    fScanDataBase = std::move(pDataBase);
}

void TCustomRootData::SetLastError(const QString& pText, qint32 pCode)
{
    fErrorText = pText;
    fErrorCode = pCode;
}

QString TCustomRootData::ScanErrorPrefix() const
{
    // The "%s" stays in the returned text and ReportError puts the path in, so a translation has
    // to keep it.
    return QCoreApplication::translate("TCustomRootData", "Error in File System scan \"%s\":");
}

void TCustomRootData::WriteRegistryReport(int pServiceError, const QString& pMessage, const QString& pPath)
{
    try {
        // Without write access the report is skipped silently. A registry failure further down
        // ends up in the event log and does not reach the caller, whose own error handling goes
        // on.
        if (!SettingsKeyWritable())
            return;
        TRegUtils::SetKeyValue(SettingsValue(QStringLiteral("LastServiceError")), pServiceError);
        TRegUtils::SetKeyString(SettingsValue(QStringLiteral("LastScanErrorMessage")), pMessage);
        TRegUtils::SetKeyString(SettingsValue(QStringLiteral("LastAccessDeniedPath")), pPath);
    } catch (const ERegistryError& e) {
        LogEvent(EventLogType::Error, "Error while writing to registry: " + e.Message());
    }
}

void TCustomRootData::ReportError(const QString& pMessage, int pErrorCode, bool pSilent)
{
    QString message = pMessage;
    int code = pErrorCode;
    // An empty message asks for the system's last error. Its code then replaces pErrorCode, and it
    // is fetched before other calls can overwrite it.
    if (message.isEmpty()) {
        code = static_cast<int>(GetLastOSError());
        message = SysErrorMessage(static_cast<quint32>(code));
    }
    // Silent holds back the event log and the registry; the root's row still gets the error
    // through SetRootError() further down.
    if (!pSilent) {
        QString note;
        if (message.contains(QLatin1String("timeout"), Qt::CaseInsensitive))
            note = "\r\n" + QCoreApplication::translate(
                                "TCustomRootData", "Note: A timeout error most likely indicates that the "
                                                   "server is not reachable. Please check if the server has "
                                                   "been started correctly.");
        QString path = fFullPath;
        const QString prefix = GetUrlPrefix();
        if (!prefix.isEmpty() && path.startsWith(prefix, Qt::CaseInsensitive))
            path = path.mid(prefix.size());
        // The prefix is a format of its own: the path must not be read as one.
        QString head = ScanErrorPrefix();
        head.replace(QLatin1String("%s"), path);
        LogEvent(EventLogType::Error, head + "\r\n" + message + note);
    }
    // The row and the registry get the first line alone: "Access denied\r\nDetails" becomes
    // "Access denied". The event log has already received the full text, so the cut has to stay
    // below that call.
    const qsizetype lineBreak = message.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineBreak >= 0)
        message.truncate(lineBreak);
    if (IScanDataBase* db = fScanDataBase.get())
        db->SetRootError(this, message, code, false, fUpdateNextScanTime);
    if (!pSilent)
        WriteRegistryReport(16, message, fFullPath);
}

bool TCustomRootData::IsInitialScanDue()
{
    // No duration means that no scan has been completed yet. On SQL Server a root that keeps no
    // history, or is set to initial scans, is scanned as if for the first time on later runs too.
    if (fLastDuration == 0)
        return true;
    return RowDBType() == MS_SQL_SERVER && (fArchiveInterval == 0 || fOnlyInitScans);
}

void TCustomRootData::Scan(TBaseDataHM* pElement, TScanFinishedEvent pFinished)
{
    // Refuses a scan of a single element before any state is changed; null stands for the whole
    // root.
    if (pElement)
        throw ENotImplemented(QStringLiteral("TCustomRootData: Partual scan is not implemented by now."));
    const bool initial = IsInitialScanDue();
    TScanJobFactory factory;
    {
        const std::lock_guard<std::mutex> lock(gScanJobFactoryLock);
        factory = gScanJobFactory;
    }
    if (!factory)
        throw ENotImplemented(QStringLiteral("TCustomRootData: no scan job is available in this program."));
    // The job gets plain pointers to the folder and the scan database, which the root goes on
    // owning. FreeScanObjects() must therefore wait until the pool has finished.
    const std::shared_ptr<IWorkItem> job = factory(this, fRootFolder.get(), fScanDataBase.get(), initial);
    // Without a job nothing is started, and pFinished is not called either, so a caller must not
    // wait for it in that case.
    if (!job)
        return;
    StartScanPool(job, GetMaxThreads(), TRootOptions::Current().MaxCPUUsage, std::move(pFinished), initial);
}

void TCustomRootData::StartScanPool(const std::shared_ptr<IWorkItem>& pJob, int pMaxThreads, int pMaxCPUUsage,
                                    TScanFinishedEvent pFinished, bool pInitialScan)
{
    // A new scan of the path the GUI shows an access error for clears it.
    try {
        // Cleared only when the recorded path is this root's own, so that an error of another root
        // stays visible.
        if (SettingsKeyWritable() &&
            TRegUtils::GetKeyString(SettingsValue(QStringLiteral("LastAccessDeniedPath"))) == fFullPath) {
            TRegUtils::SetKeyValue(SettingsValue(QStringLiteral("LastServiceError")), 0);
            TRegUtils::SetKeyString(SettingsValue(QStringLiteral("LastScanErrorMessage")), QString());
            TRegUtils::SetKeyString(SettingsValue(QStringLiteral("LastAccessDeniedPath")), QString());
        }
    } catch (const ERegistryError& e) {
        LogEvent(EventLogType::Error, "Error while writing to registry: " + e.Message());
    }

    // The pool is kept from scan to scan. Items left over from the one before are terminated, so
    // that they do not run beside the new job.
    if (fScanPool) {
        fScanPool->TerminateWorkItems();
    } else {
        fScanPool = std::make_unique<TWorkerThreadPool>();
        fScanPool->SetUseLIFO(true);
        // Impersonation applies to a single thread, so each new pool thread has to take on the
        // scan user itself. The handler captures this, one reason why the destructor frees the
        // pool first.
        fScanPool->OnNewThread = [this](TWorkerThreadPool*, TKovThread*) { ImpersonateLogOnToken(); };
    }
    fScanPool->SetMaxCpuUsage(pMaxCPUUsage);
    // The pool reports its end through the main thread's queue, so the end
    // of the scan before may still be on its way when this scan starts, and
    // the pool hands it to the handler set now. Only an empty pool ends a
    // scan: a late report would end this one before its folders are written.
    if (pFinished)
        fScanPool->OnAllWorkItemsDone = [finished = std::move(pFinished)](TWorkerThreadPool* pPool) {
            if (!pPool || pPool->WorkItemsCount() == 0)
                finished(pPool);
        };
    else
        fScanPool->OnAllWorkItemsDone = nullptr;
    fScanPool->SetMaxRunningThreads(pMaxThreads);
    fScanPool->SetMaxIdleTime(1000);

    // Flags left from the scan before would make GetUpdateAfterScanQuery() write an abort or leave
    // out the duration of the new one.
    fErrorWritten = false;
    fAborted = false;
    {
        const std::lock_guard<std::mutex> lock(fAbortLock);
        fAbortMessage.clear();
    }
    // Eight threads give true for a later scan but false for an initial one; a single thread gives
    // false in both cases.
    fScanMultiThreaded = pMaxThreads >= 2 && !pInitialScan;
#ifdef HARROWMERE_SERVICE
    // The root folder is made before the scan knows how many threads it
    // runs on, yet every job adds to its totals and to its count of folders
    // in scan: without its lock, updates from two threads at once get lost.
    if (fRootFolder)
        fRootFolder->CreateLockIfMultiThreaded();
#endif
    // Comes last because a pool thread may start the job at once. By now the handlers, thread
    // limits, flags and the folder's lock are in place.
    fScanPool->AddWorkItem(pJob);
}

int TCustomRootData::GetMaxThreads() const
{
    const TRootOptionValues options = TRootOptions::Current();
    // Eight threads serve as the default while no options are stored.
    return options.OptionsExist ? options.MaxSubThreads : 8;
}

void TCustomRootData::PauseScan(bool pPaused)
{
    // A request that finds no pool, or an empty one, is dropped and not remembered for the next
    // scan.
    if (fScanPool && fScanPool->Count() > 0)
        fScanPool->SetPaused(pPaused);
}

void TCustomRootData::TerminateScanItems()
{
    if (fScanPool && fScanPool->WorkItemsCount() > 0)
        fScanPool->TerminateWorkItems();
}

void TCustomRootData::SetAborted(bool pValue)
{
    // Setting true also stops the queued work. Setting false clears the flag and nothing more:
    // items that were terminated do not come back.
    if (pValue)
        TerminateScanItems();
    fAborted = pValue;
}

QString TCustomRootData::AbortMessage() const
{
    const std::lock_guard<std::mutex> lock(fAbortLock);
    return fAbortMessage;
}

bool TCustomRootData::AbortScan(const QString& pMessage, bool pLogToRegistry)
{
    if (pLogToRegistry)
        WriteRegistryReport(32, pMessage, fFullPath);
    // Runs before fAbortLock is taken, so the pool is not told to terminate while this thread
    // holds a lock that a worker may want in AbortMessage().
    SetAborted(true);
    const std::lock_guard<std::mutex> lock(fAbortLock);
    fAbortMessage = pMessage;
    return true;
}

void TCustomRootData::UpdateScanStatus(const QString& pCurrentPath, bool pInitialScan)
{
    // One progress write per interval, whichever pool thread comes first.
    const quint64 now = TSystem::TickCount();
    quint64 last = fLastStatusTick.load();
    // fStatusWritten lets the first status through whatever the tick count is; after that the
    // interval has to pass.
    if (fStatusWritten.load() && now - last < fStatusInterval)
        return;
    // Several threads can pass the interval test together. If two of them read 5000, the first
    // swaps in 7000; the second no longer finds 5000 and returns without writing.
    if (!fLastStatusTick.compare_exchange_strong(last, now))
        return;
    fStatusWritten = true;
    IScanDataBase* db = fScanDataBase.get();
    if (!db)
        return;
    QString status = Format(QCoreApplication::translate("TCustomRootData", "Server \"%s\" scans \"%s\""),
                            {TSystem::GetComputerName(), pCurrentPath});
    // A text of 256 or more characters is cut to 255. The end of a long path is lost, while the
    // server name in front stays.
    if (status.size() >= 256)
        status.truncate(255);
    try {
        // An initial scan hands over the folder object and the table prefix, a later one just the
        // status and the file count. The count is -1 when there is no root folder.
        if (pInitialScan)
            db->UpdateCurrentRootFolderInformation(fRootFolder.get(), status, fRootID, GetDataTablePrefix());
        else
            db->SetRootStatus(fRootID, status, fRootFolder ? fRootFolder->GetFileCount() : -1);
    } catch (const std::exception&) {
        // Progress is a courtesy: a failed write must not stop the scan.
    }
}

// Builds the single UPDATE that closes a scan. fLastScanTime, fLastDuration and the abort state
// must be final by now. It is more than a query builder: it stores the new file count and, after
// an abort, sets the root's last error.
QString TCustomRootData::GetUpdateAfterScanQuery(int pNewFileCount)
{
    fNewFileCount = pNewFileCount;
    const TDBType dialect = RowDBType();
    QString set = "LASTSCAN_TIME=" + TDateUtils::ToSQLString(fLastScanTime) + ", STATUS='', SCANNOW=0";
    if (fUpdateNextScanTime)
        set += ", NEXTSCAN_TIME=" + TDateUtils::ToSQLString(CalculateNextScanTime());
    if (fAborted) {
        const QString message = AbortMessage();
        // An abort whose text equals the system's message for a cancelled operation is stored as
        // 1223, one with another text as 1067. The comparison depends on AbortScan having been
        // given that same system text.
        const qint32 code =
            message.compare(SysErrorMessage(WinError::CANCELLED), Qt::CaseInsensitive) == 0 ? 1223 : 1067;
        SetLastError(message, code);
        // The message may come from anywhere: it goes in as a proper literal.
        set += Format(", ERROR=%s, ERROR_CODE=%d",
                      {TDbUtils::SqlTextLiteral(message, dialect, 255), static_cast<qint64>(code)});
    } else {
        // When an error was already written during the scan, the duration, scanned count and
        // collect flag are left out, so the row keeps what it had. The total is written either
        // way.
        if (!fErrorWritten)
            set += ", LAST_DURATION=" + TDateUtils::ToSQLString(fLastDuration) +
                   ", SCANNED_FILES=" + QString::number(pNewFileCount) + ", CLEAN_COLLECT=" + " 0 ";
        set += ", TOTAL_FILES=" + QString::number(pNewFileCount);
    }
    set += ", FILES_SCANNED=1";
    const QString prefix = fScanDataBase ? fScanDataBase->RootsTablePreFix() : QString();
    return Format("UPDATE %s SET %s WHERE ROOT_ID=%d",
                  {RootsTableName(prefix), set, static_cast<qint64>(fRootID)});
}

QString TCustomRootData::GetScanStateChangedQuery(const QString& pServerName, const QString& pRootsPrefix,
                                                  bool pNotificationsOnly, TDBType pDialect)
{
    // The parts are joined by "or" and put in brackets as a whole in the statement, so the server
    // condition applies to the lot. A next time of 0 means no schedule and is kept from looking
    // overdue.
    QString condition = QStringLiteral(" (REFRESH_ROOTS <> 0) ");
    if (!pNotificationsOnly)
        condition = Format(" (SCANNOW <> 0) or ((NEXTSCAN_TIME < %s) and (NEXTSCAN_TIME <> 0)) or ",
                           {TDateUtils::ToSQLString(Now())}) +
                    condition;
    // The pattern finds the name anywhere in SERVER_NAME, which can hold a list. It is a rough
    // filter: "SRV1" also finds a row for "SRV10", and ServerMayScan() compares whole names.
    return Format("SELECT PATH FROM %s WHERE (%s) and ((SERVER_NAME = '') or (SERVER_NAME like (%s)))",
                  {RootsTableName(pRootsPrefix), condition,
                   TDbUtils::SqlTextLiteral('%' + pServerName + '%', pDialect, 0)});
}

QString TCustomRootData::GetScheduleQuery(const QString& pRootsPrefix) const
{
    // RefreshScheduleTrigger() reads these columns by position, 0 to 4, so their order here and
    // the indexes there must change together.
    return Format(
        "SELECT SCANINTERVALL, SCANHOUR, SCHEDULE_WEEK_DAYS, SCHEDULE_MONTH_DAYS, NEXTSCAN_TIME FROM %s "
        "WHERE ROOT_ID = %d",
        {RootsTableName(pRootsPrefix), static_cast<qint64>(fRootID)});
}

bool TCustomRootData::RefreshScheduleTrigger(const IFieldRow& pRow)
{
    if (!pRow.HasRecord())
        return false;
    auto value = [&pRow](int index, double nullValue) {
        const QVariant v = pRow.Field(index);
        return v.isNull() ? nullValue : v.toDouble();
    };
    TScheduleRowValues schedule;
    schedule.ScanInterval = std::trunc(value(0, 0));
    schedule.ScanHour = value(1, TScheduleRowValues::NoScheduleScanHour);
    schedule.WeekDays = static_cast<quint32>(value(2, 0));
    // The step through qint64 keeps the top bit. A stored 2147483648 is too large to convert
    // directly from double to qint32; this way its bit pattern survives, as a negative number.
    schedule.MonthDays = static_cast<qint32>(static_cast<qint64>(value(3, 0)));
    const TDateTime nextScan = value(4, 0);
    const TScheduleType type = schedule.ScheduleType();
    const TDateTime scanTime =
        nextScan != 0 ? nextScan : Today() + (schedule.ScanHour - std::trunc(schedule.ScanHour));
    if (fScheduleTrigger) {
        // Compared as a trigger made of the row: a trigger moves its start to
        // its next run (a weekly one on its own weekday a week on), so the
        // row's time itself would differ on every look that day.
        const auto fromRow = TCustomScheduleTrigger::CreateScheduleTrigger(
            type, scanTime, schedule.Interval(), schedule.DaysOfWeek(), schedule.DaysOfMonth());
        // A row without a usable schedule gives no trigger here. It then falls through, and
        // SetScheduleTrigger() replaces the present one.
        if (fromRow && fScheduleTrigger->Equals(fromRow.get()))
            return false;
    } else if (schedule.ScanHour == TScheduleRowValues::NoScheduleScanHour) {
        return false;
    }
    SetScheduleTrigger(type, scanTime, schedule.Interval(), schedule.DaysOfWeek(), schedule.DaysOfMonth(),
                       false, false);
    return true;
}

TDateTime TCustomRootData::CalculateNextScanTime() const
{
    // The 0 ends up in NEXTSCAN_TIME, where GetScanStateChangedQuery() takes it as not due.
    // Otherwise the run is counted from the present moment and not taken from fNextScanTime, as
    // GetNextScanTime() would do.
    if (!fScheduleTrigger)
        return 0;
    return fScheduleTrigger->GetNextScanTime(Now());
}

quint32 TCustomRootData::ScheduleInterval() const
{
    // The unit depends on the trigger: days for a daily one, weeks for a weekly one. Other kinds,
    // and a root without a trigger, give 0.
    if (const auto* daily = dynamic_cast<const TDailyScheduleTrigger*>(fScheduleTrigger.get()))
        return daily->ScanInterval();
    if (const auto* weekly = dynamic_cast<const TWeeklyScheduleTrigger*>(fScheduleTrigger.get()))
        return weekly->WeekInterval();
    return 0;
}

bool TCustomRootData::ImpersonateToken(qint64)
{
    // The kinds with scan credentials take on their user.
    return true;
}

void TCustomRootData::ImpersonateLogOnToken()
{
    const qint64 token = GetLogOnToken();
    // A negative token means that there is no scan user, so the thread goes on under the account
    // it has.
    if (token < 0)
        return;
    if (fEnumeratorOptions.Contains(heoUseBackupPrivilege) &&
        !TPrivilege::GetPrivilege(TPrivilege::SE_BACKUP_NAME)) {
        LogEvent(EventLogType::Warning, QStringLiteral("Backup-Privilege denied"));
        // Switched off for the root, so the scan goes on without the privilege and threads that
        // start later neither ask for it nor log the warning again.
        fEnumeratorOptions.Exclude(heoUseBackupPrivilege);
    }
    if (!ImpersonateToken(token))
        RaiseLastOSError(fFullPath);
}

quint32 TCustomRootData::ReadVolumeData()
{
    qint64 capacity = -1;
    qint64 freeSpace = -1;
    qint64 usedSpace = -1;
    // The members change only on success, so a failed query leaves the last known sizes in place.
    if (GetVolumeSpace(fFullPath, capacity, freeSpace, usedSpace)) {
        fCapacity = capacity;
        fFreeSpace = freeSpace;
        fUsedSpace = usedSpace;
    }
    // Fetched before Reachable(), whose log-on and folder test could overwrite the system's last
    // error.
    const quint32 error = GetLastOSError();
    if (Reachable()) {
        const TVolumeInformationCache::TVolumeInformation info =
            TVolumeInformationCache::GetDriveInformation(fFullPath);
        fFileSystemName = info.FileSystem;
        fVolumeName = info.VolumeName;
        fClusterSize = static_cast<quint32>(info.ClusterSize);
    } else {
        fFileSystemName = QCoreApplication::translate("TCustomRootData", "Unknown FS");
        fVolumeName.clear();
        fClusterSize = 512;
    }
    return error;
}

bool TCustomRootData::ServerMayScan()
{
    const QStringList& servers = ServerNameList();
    // An empty list leaves the scan open to any server.
    if (servers.isEmpty())
        return true;
    const QString host = TSystem::GetDnsHostName();
    // On a host named "srv1.corp.local" the entries "SRV1" and "srv1.corp.local" both match, while
    // "srv1.other.local" does not.
    const QString shortHost = host.section('.', 0, 0);
    for (const QString& server : servers) {
        const QString name = server.trimmed();
        if (name.compare(host, Qt::CaseInsensitive) == 0 || name.compare(shortHost, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TCustomRootData::Reachable()
{
    // 0 means not tested yet, 1 reachable and 2 not reachable. The answer is kept, so a folder
    // that appears later is not noticed until fReachable is set back to 0.
    if (fReachable == 0) {
        const bool loggedOn = LogOnUser();
        // Tested while logged on as the scan user, whose rights decide what is visible. The server
        // list comes first, so a server that may not scan does not touch the folder at all.
        const bool reachable = ServerMayScan() && IODirectoryExists(fFullPath);
        if (loggedOn)
            LogOffUser();
        fReachable = reachable ? 1 : 2;
    }
    return fReachable == 1;
}

void TCustomRootData::FreeScanObjects()
{
    // Call this only when the pool has no work left, since jobs point to both objects. Clearing
    // the error flag lets the next access failure be reported in full.
    fRootFolder.reset();
    fScanDataBase.reset();
    fLastErrorReported = false;
    Disconnect();
}

QString TCustomRootData::GetOwnerByPath(const QString&)
{
    return QString();
}

#endif

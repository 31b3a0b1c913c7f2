#include "CustomRootData.h"

#include "CustomDataBase.h"
#include "DBSchema.h"
#include "DateUtils.h"
#include "DirectoryHelpers.h"
#include "Exceptions.h"
#include "FileSystemEnumerator.h"
#include "Format.h"
#include "HierarchicalEnumeratorFactory.h"
#include "Path.h"
#include "PatternMatching.h"
#include "RootOptions.h"
#include "SchemaSQL.h"
#include "ShellPaths.h"
#include "SizeData.h"
#include "StringUtils.h"
#include "VolumeInformation.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

// Same value in the sense of a floating-point same-value test: equal within
// a relative 1e-12 (at least 1e-12 absolute).
bool SameValue(double a, double b)
{
    const double epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= epsilon;
}

// Joins pattern entries as the ROOTS row stores them.
QString JoinPatterns(const QStringList& pItems)
{
    QStringList parts;
    for (const QString& item : pItems) {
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
    : fOwner(pOwner), fListDataBase(pListDataBase)
{
    const TRootOptionValues options = TRootOptions::Current();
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
    if (fOwnsDataBase)
        delete fDataBase;
    fDataBase = nullptr;
}

void TCustomRootData::AfterConstruction(const TRootsRecord* pRecord)
{
    if (pRecord)
        Refresh(pRecord, true);
}

QString TCustomRootData::GetRootsQuery(const QString& pPrefix)
{
    return Format("SELECT %s FROM %s", {TRootsRecord::ColumnList(), RootsTableName(pPrefix)});
}

TScanType TCustomRootData::ScanTypeOfRow(const TRootsRecord& pRecord)
{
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
            fServerNameList.reset();
            changed = true;
        }
    }
    if (const QString path = r.AsText(rcPATH); path != fFullPath) {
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
    if (const TDateTime last = r.AsDouble(rcLASTSCAN_TIME); !SameValue(last, fLastScanTime)) {
        fLastScanTime = last;
        changed = true;
    }

    // Drive facts: shown, but never a reason to re-sort the list.
    auto driveBytes = [&](int pos, qint64& field) {
        if (r.IsNull(pos))
            return;
        qint64 value = r.AsInt64(pos);
        if (dbType == MS_ACCESS) {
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
        const TDateTime startTime =
            rowNextScan != 0 ? rowNextScan : Today() + (schedule.ScanHour - std::trunc(schedule.ScanHour));
        const bool sameSchedule =
            fScheduleTrigger ? fScheduleTrigger->Equals(type, startTime, schedule.Interval(),
                                                        schedule.DaysOfWeek(), schedule.DaysOfMonth())
                             : type == TScheduleType::st_None;
        if (sameSchedule) {
            takeNextScan();
        } else {
            SetScheduleTrigger(type, startTime, schedule.Interval(), schedule.DaysOfWeek(),
                               schedule.DaysOfMonth(), false, false);
            changed = true;
        }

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
        takeNextScan();
    }

    if (r.HasValue(rcDATA_BASE)) {
        if (const QString database = r.AsText(rcDATA_BASE); database != fRemoteDatabase) {
            SetRemoteDatabase(database);
            changed = true;
        }
    }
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
            if (!fPreparingScanData)
                fLastDuration = duration;
#else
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
    fScanPaused = fErrorText == ScanPausedText();
    if (r.Has(rcERROR_CODE)) {
        if (const qint32 code = r.AsInteger(rcERROR_CODE); code != fErrorCode) {
            fErrorCode = code;
            changed = true;
        }
    }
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
    if (r.Has(rcONLY_INIT_SCANS))
        fOnlyInitScans = asBool(rcONLY_INIT_SCANS);
#endif
    boolField(rcDIR_TREE_SIM, fCalcDirTreeSim);
    return changed;
}

// --- state ---------------------------------------------------------------------------------

bool TCustomRootData::InScanProgress() const
{
    return TDateUtils::IsValid(fFirstScanTime) && !TDateUtils::IsValid(fLastScanTime);
}

bool TCustomRootData::HasBeenScanned()
{
    return fLastDuration != 0 && FoldersTableExists();
}

// --- paths and settings -----------------------------------------------------------------------

void TCustomRootData::SetFullPath(const QString& pValue)
{
    if (pValue == fFullPath)
        return;
    fFullPath = pValue;
    if (!pValue.isEmpty())
        fDriveRoot = TPath::GetDrive(pValue);
}

const QStringList& TCustomRootData::ServerNameList()
{
    if (!fServerNameList) {
        fServerNameList = std::make_unique<QStringList>();
        if (!fServerNames.isEmpty())
            SplitDelimitedQuoted(fServerNames, *fServerNameList, ';', false, false);
    }
    return *fServerNameList;
}

QString TCustomRootData::GetDataTablePrefix() const
{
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
    if (!fExcludePatterns)
        fExcludePatterns = std::make_unique<TPathPatterns>();
    return fExcludePatterns.get();
}

QString TCustomRootData::ExcludePatternsText()
{
    return JoinPatterns(GetExcludePatterns()->Items());
}

TSizeData& TCustomRootData::SizeData()
{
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
    if (fNextScanTime != 0)
        return fNextScanTime;
    if (fScheduleTrigger)
        return fScheduleTrigger->GetNextScanTime(0);
    return 0;
}

QString TCustomRootData::BuildScheduleUpdateQuery(bool pWithScanHour) const
{
    const TScheduleRowValues values = TScheduleRowValues::FromTrigger(fScheduleTrigger.get());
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
    if (TCustomDataBase* db = fListDataBase)
        db->ExecuteFireAndForgetQuery(BuildScheduleUpdateQuery(true), false, nullptr);
}

void TCustomRootData::UpdateNextScanTime()
{
    if (TCustomDataBase* db = fListDataBase)
        db->ExecuteFireAndForgetQuery(BuildScheduleUpdateQuery(false), false, nullptr);
}

// --- database ----------------------------------------------------------------------------------

TCustomDataBase* TCustomRootData::GetDataBase()
{
    if (!fDataBase) {
        fDataBase = fListDataBase;
        fOwnsDataBase = false;
    }
    return fDataBase;
}

void TCustomRootData::SetRemoteDatabase(const QString& pValue)
{
    if (pValue == fRemoteDatabase)
        return;
    fRemoteDatabase = pValue;
    if (fOwnsDataBase)
        delete fDataBase;
    fDataBase = nullptr;
    fOwnsDataBase = false;
    fDatabasePrefixCache.clear();
}

QString TCustomRootData::RootsTable(bool) const
{
    return RootsTableName();
}

QString TCustomRootData::FoldersTable(bool) const
{
    return FoldersTableName(GetDataTablePrefix());
}

bool TCustomRootData::FoldersTableExists()
{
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
    return SamePath(fFullPath, pPath) || (pParamMayBeALocalPath && SamePath(GetLocalPath(), pPath));
}

bool TCustomRootData::IsAccessible(int pRetryCount)
{
    for (;;) {
        try {
            IHierarchicalEnumeratorPtr enumerator = THierarchicalEnumeratorFactory::CreateFor(
                GetPathForEnumeratorFactory(), GetEnumeratorOptions());
            if (!enumerator)
                return false;
            enumerator->Next();
            // The file-system enumerator keeps its failure as a code instead
            // of raising it: a folder it cannot list is not accessible.
            if (const auto files = std::dynamic_pointer_cast<TFileSystemEnumerator>(enumerator);
                files && files->GetLastErrorCode() != 0)
                throw EOSError::CreateForCode(files->GetLastErrorCode());
            return true;
        } catch (const EOSError&) {
            if (pRetryCount < 1)
                return false;
            --pRetryCount;
            QThread::msleep(1000);
        }
    }
}

bool TCustomRootData::StillExisting()
{
    return IODirectoryExists(fFullPath);
}

quint32 TCustomRootData::QueryVolumeInformation()
{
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
        fFileSystemName = QStringLiteral("Unknown FS");
        fVolumeName.clear();
        fClusterSize = 512;
    }
    fVolumeQueryState = 1;
    return 0;
}

QString TCustomRootData::GetFileSystemName()
{
    if (fFileSystemName == QLatin1String("@"))
        QueryVolumeInformation();
    return fFileSystemName == QLatin1String("@") ? QString() : fFileSystemName;
}

QString TCustomRootData::GetVolumeName()
{
    if (fVolumeName == QLatin1String("@"))
        QueryVolumeInformation();
    return fVolumeName == QLatin1String("@") ? QString() : fVolumeName;
}

QString TCustomRootData::GetStoredPassword() const
{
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

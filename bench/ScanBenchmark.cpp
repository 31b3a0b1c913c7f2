#include "ScanBenchmark.h"

#include "BenchEngineEnd.h"
#include "ConnectionString.h"
#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "Exceptions.h"
#include "FileSystemEnumerator.h"
#include "FirebirdEmbedded.h"
#include "FolderDataHM.h"
#include "InsertFloor.h"
#include "RootScan.h"
#include "ServiceScanDataBase.h"
#include "ShiftFloor.h"
#include "StoredTreeCheck.h"
#include "TreeChanges.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <memory>

namespace {

QString RootPrefixOf(qint64 pRootId)
{
    return QStringLiteral("B_%1").arg(pRootId);
}
// The days of history a new root keeps unless the options say otherwise: the
// root is scanned as a user's is, and its update scans keep the versions and
// the first scan time (0 would purge them all at each update scan).
constexpr int NewRootHistoryDays = 365;

qint64 Count(const TDBConnectionPtr& c, const QString& sql)
{
    const TDBRecordSetPtr rows = c->Query(sql, {});
    return rows->Eof() ? 0 : rows->Field(0).toLongLong();
}

// The process's resident high-water mark in KiB; -1 when unreadable.
qint64 HighWaterKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Lets the mark start again from the present resident size, so that each
// phase reports its own peak; false when the kernel refused.
bool ResetHighWater()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Runs a phase and answers its peak (the whole process's so far when the
// mark could not be reset), keeping the largest in `peak`.
template <typename F> qint64 PhasePeak(qint64& peak, F&& phase)
{
    const bool reset = ResetHighWater();
    phase();
    const qint64 kib = HighWaterKiB();
    peak = std::max(peak, kib);
    return reset ? kib : -1;
}

double ScanOnce(TCustomRootData& root)
{
    QElapsedTimer timer;
    timer.start();
    const TRootScan::TResult r = TRootScan::Run(root);
    if (r.Failed)
        throw EKovException("The scan failed: " + r.ErrorMessage);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

QString TScanBenchmark::FreshDatabase(std::unique_ptr<QTemporaryDir>& pFolder)
{
    pFolder = std::make_unique<QTemporaryDir>();
    if (!pFolder->isValid())
        throw EKovException("No temporary folder: " + pFolder->errorString());
    const QString file = pFolder->path() + "/bench.fdb";
    CreateFirebirdDatabase(file);
    return FirebirdFileConnectionString(file);
}

TScanBenchmarkResult TScanBenchmark::Run(const QString& folder, const QString& connectionString,
                                         const TScanBenchmarkOptions& options)
{
    TFileSystemEnumerator::RegisterWithFactory();
    TServiceDataBase::SetDatabaseFolder(QCoreApplication::applicationDirPath() + "/database");
    std::unique_ptr<QTemporaryDir> temp;
    const QString cs = connectionString.isEmpty() ? FreshDatabase(temp) : connectionString;
    const TBenchEngineEnd engineEnd(temp != nullptr);

    TServiceScanDataBase(cs, 30, RootPrefixOf(1) + '_', QString(), true, false, false, true)
        .CreateRootsTable();
    TDBConnectionPtr check = TDBConnection::Create(cs);
    check->Open();
    // Each new root has tables of its own, named by its identifier: a second
    // folder scanned into the same database must not write into (nor, when
    // it is deleted, drop) the first one's. The first root of a fresh
    // database is "B_1".
    if (!options.Again) {
        check->Execute(
            "INSERT INTO ROOTS (PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, HISTORY_PERIOD, ERROR) "
            "VALUES (?, ?, '', 0, ?, '')",
            {folder, QString(), NewRootHistoryDays});
        const qint64 id =
            check->Query("SELECT max(ROOT_ID) FROM ROOTS WHERE PATH = ?", {folder})->Field(0).toLongLong();
        check->Execute("UPDATE ROOTS SET DATA_TABLE_PREFIX = ? WHERE ROOT_ID = ?", {RootPrefixOf(id), id});
    }
    TDBRecordSetPtr found = check->Query("SELECT max(ROOT_ID) FROM ROOTS WHERE PATH = ?", {folder});
    if (found->Eof() || found->Field(0).isNull())
        throw EKovException("The database holds no root of " + folder + " to scan again.");
    const int rootId = found->Field(0).toInt();
    const QString prefix =
        check->Query("SELECT DATA_TABLE_PREFIX FROM ROOTS WHERE ROOT_ID = ?", {rootId})->Field(0).toString() +
        '_';
    auto writer = std::make_unique<TServiceScanDataBase>(cs, 30, prefix, QString(), true, false, false, true);
    std::unique_ptr<TCustomRootData> root = TRootScan::LoadRoot(check, rootId);
    if (!root)
        throw EKovException("The ROOTS row of the folder was not read back.");
    TServiceScanDataBase::GiveTo(*root, std::move(writer));

    TScanBenchmarkResult result;
    // Everything before the first scan counts toward the whole run's peak.
    result.PeakKiB = HighWaterKiB();
    result.FirstPeakKiB = PhasePeak(result.PeakKiB, [&] { result.Seconds = ScanOnce(*root); });
    if (options.Rescan)
        result.RescanPeakKiB = PhasePeak(result.PeakKiB, [&] { result.RescanSeconds = ScanOnce(*root); });
    if (options.Touch > 0) {
        TTreeChanges::Apply(folder, options.Touch);
        result.ChangedPeakKiB = PhasePeak(result.PeakKiB, [&] { result.ChangedSeconds = ScanOnce(*root); });
    }

    TDBRecordSetPtr rows = check->Query("SELECT C_FILE_COUNT, C_REAL_SIZE, C_ALLOCATED_SIZE FROM " + prefix +
                                            "FOLDERS WHERE PARENT_ID is null",
                                        {});
    if (rows->Eof())
        throw EKovException("The root folder's row is missing.");
    result.Files = rows->Field(0).toLongLong();
    result.Size = rows->Field(1).toLongLong();
    result.Allocated = rows->Field(2).toLongLong();
    const qint64 folders =
        Count(check, "SELECT count(*) FROM " + prefix + "FOLDERS WHERE DELETION_TIME is null");
    result.Folders = folders - 1;
    result.Rows =
        folders + Count(check, "SELECT count(*) FROM " + prefix + "FILES WHERE DELETION_TIME is null");
    rows.reset();
    if (options.Touch > 0) {
        QStringList problems;
        result.CheckPeakKiB =
            PhasePeak(result.PeakKiB, [&] { problems = TStoredTreeCheck::Problems(check, prefix, folder); });
        if (!problems.isEmpty())
            throw EKovException("The stored rows do not match the tree:\n" + problems.join('\n'));
    }
    // The folder the changes added: the files behind it are the ones its
    // numbering moved.
    const int addedNSLeft =
        options.ShiftFloor && options.Touch > 0
            ? check
                  ->Query("SELECT max(NS_LEFT) FROM " + prefix +
                          "FOLDERS WHERE CURRENT_NAME LIKE 'bench-added-%' AND DELETION_TIME is null")
                  ->Field(0)
                  .toInt()
            : 0;
    check->Close();
    root.reset();
    if (options.Floor)
        result.FloorSeconds = TInsertFloor::Measure(cs, result.Files);
    if (addedNSLeft > 0)
        result.ShiftFloor = TShiftFloor::Measure(cs, prefix, addedNSLeft);
    // The floors' runs count toward the whole run's peak.
    result.PeakKiB = std::max(result.PeakKiB, HighWaterKiB());
    return result;
}

#include "ScanBenchmark.h"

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
#include "TreeChanges.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

namespace {

const QString RootPrefix = QStringLiteral("B_1");

qint64 Count(const TDBConnectionPtr& c, const QString& sql)
{
    const TDBRecordSetPtr rows = c->Query(sql, {});
    return rows->Eof() ? 0 : rows->Field(0).toLongLong();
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

// The stored rows of the root after its last scan against the tree on disk.
void CheckStoredRows(const TDBConnectionPtr& c, const QString& prefix, const QString& folder)
{
    qint64 files = 0, size = 0, allocated = 0;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
         it.hasNext();) {
        struct stat st {};
        if (::lstat(QFile::encodeName(it.next()).constData(), &st) != 0)
            continue;
        ++files;
        size += st.st_size;
        allocated += static_cast<qint64>(st.st_blocks) * 512;
    }
    TDBRecordSetPtr root = c->Query("SELECT C_FILE_COUNT, C_REAL_SIZE, C_ALLOCATED_SIZE FROM " + prefix +
                                        "FOLDERS WHERE PARENT_ID is null",
                                    {});
    const qint64 liveFiles = Count(c, "SELECT count(*) FROM " + prefix + "FILES WHERE DELETION_TIME is null");
    const qint64 stale =
        Count(c, "SELECT count(*) FROM " + prefix + "FILES fi JOIN " + prefix +
                     "FOLDERS fo ON fo.FO_ID = fi.PARENT_ID WHERE fi.PARENT_NSLEFT is null or "
                     "fi.PARENT_NSLEFT <> fo.NS_LEFT");
    if (root->Eof() || root->Field(0).toLongLong() != files || root->Field(1).toLongLong() != size ||
        root->Field(2).toLongLong() != allocated || liveFiles != files || stale != 0)
        throw EKovException(
            QString("The stored rows do not match the tree: %1 files, %2 bytes, %3 allocated "
                    "on disk; %4 files, %5 bytes, %6 allocated, %7 live file rows and %8 file "
                    "rows without their folder's number in the database.")
                .arg(files)
                .arg(size)
                .arg(allocated)
                .arg(root->Eof() ? -1 : root->Field(0).toLongLong())
                .arg(root->Eof() ? -1 : root->Field(1).toLongLong())
                .arg(root->Eof() ? -1 : root->Field(2).toLongLong())
                .arg(liveFiles)
                .arg(stale));
}

} // namespace

TScanBenchmarkResult TScanBenchmark::Run(const QString& folder, const QString& connectionString,
                                         const TScanBenchmarkOptions& options)
{
    TFileSystemEnumerator::RegisterWithFactory();
    TServiceDataBase::SetDatabaseFolder(QCoreApplication::applicationDirPath() + "/database");
    std::unique_ptr<QTemporaryDir> temp;
    QString cs = connectionString;
    if (cs.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>();
        if (!temp->isValid())
            throw EKovException("No temporary folder: " + temp->errorString());
        const QString file = temp->path() + "/bench.fdb";
        CreateFirebirdDatabase(file);
        cs = FirebirdFileConnectionString(file);
    }

    const QString prefix = RootPrefix + '_';
    auto writer = std::make_unique<TServiceScanDataBase>(cs, 30, prefix, QString(), true, false, false, true);
    writer->CreateRootsTable();
    TDBConnectionPtr check = TDBConnection::Create(cs);
    check->Open();
    check->Execute("INSERT INTO ROOTS (PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, HISTORY_PERIOD, ERROR) "
                   "VALUES (?, ?, '', 0, 0, '')",
                   {folder, RootPrefix});
    const int rootId =
        check->Query("SELECT max(ROOT_ID) FROM ROOTS WHERE PATH = ?", {folder})->Field(0).toInt();
    std::unique_ptr<TCustomRootData> root = TRootScan::LoadRoot(check, rootId);
    if (!root)
        throw EKovException("The ROOTS row of the folder was not read back.");
    root->SetScanDataBase(std::move(writer));

    TScanBenchmarkResult result;
    result.Seconds = ScanOnce(*root);
    if (options.Rescan)
        result.RescanSeconds = ScanOnce(*root);
    if (options.Touch > 0) {
        TTreeChanges::Apply(folder, options.Touch);
        result.ChangedSeconds = ScanOnce(*root);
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
    if (options.Touch > 0)
        CheckStoredRows(check, prefix, folder);
    check->Close();
    root.reset();
    if (options.Floor)
        result.FloorSeconds = TInsertFloor::Measure(cs, result.Files);
    return result;
}

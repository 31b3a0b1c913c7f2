/*
 * Takes one folder through a scan, rounds of selecting and hashing files, and a comparison of the
 * stored checksums with md5sum's output. The stages share the connection string and the table
 * prefix, and each works on the rows the earlier ones stored, so their order matters. On request
 * the similar-folder search follows: its pairs are saved, then matched against the folder names
 * the tree generator planted, and rmlint is timed last. Setting HM_BENCH_DETAIL adds timing lines
 * on standard error.
 */
#include "ChecksumBenchmark.h"

#include "BenchEngineEnd.h"
#include "ConnectionString.h"
#include "DBSchema.h"
#include "Exceptions.h"
#include "FirebirdEmbedded.h"
#include "Hashes.h"
#include "IdleWork.h"
#include "ScanBenchmark.h"
#include "ServiceDataBase.h"
#include "SharedConnections.h"
#include "SimilarFolderResults.h"
#include "SimilarFolderSearch.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

// The scan benchmark's data-table prefix.
const QString Prefix = QStringLiteral("B_1_");

// md5sum over every file of the folder: find and xargs joined by a pipe.
QHash<QString, QString> Md5sumOf(const QString& pFolder, double& pSeconds)
{
    // The names pass between the two programs ended by zero bytes, so spaces and line breaks in
    // them do not split a path.
    QProcess find;
    QProcess xargs;
    find.setStandardOutputProcess(&xargs);
    QElapsedTimer timer;
    timer.start();
    find.start(QStringLiteral("find"),
               {pFolder, QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-print0")});
    xargs.start(QStringLiteral("xargs"),
                {QStringLiteral("-0"), QStringLiteral("md5sum"), QStringLiteral("--")});
    // xargs first: waiting for find alone leaves md5sum's output unread, and
    // once that pipe is full all three processes wait for each other.
    if (!xargs.waitForFinished(-1) || !find.waitForFinished(-1) || xargs.exitCode() != 0)
        throw EKovException("md5sum failed: " + QString::fromLocal8Bit(xargs.readAllStandardError()));
    pSeconds = timer.nsecsElapsed() / 1e9;
    QHash<QString, QString> sums;
    // A line is 32 hexadecimal digits, two separator characters and the path from position 34 on;
    // anything of 34 characters or fewer, such as the empty piece after the last line break, holds
    // no path.
    for (const QByteArray& line : xargs.readAllStandardOutput().split('\n'))
        if (line.size() > 34)
            sums.insert(QString::fromLocal8Bit(line.mid(34)), QString::fromLatin1(line.left(32)));
    return sums;
}

// Counts the planted pairs (folder names of the tree generator) and those
// the search found: duplicates at 100, overlaps at any score.
void CountPlanted(const QString& pConnectionString, const TSimScoreResults& pScores,
                  TChecksumBenchmarkResult& pResult)
{
    TDBConnectionPtr db = TDBConnection::Create(pConnectionString);
    db->Open();
    // Keyed by NS_LEFT because the search names the folders of a pair by that number.
    QHash<qint64, QString> names;
    for (TDBRecordSetPtr rows = db->Query("SELECT NS_LEFT, CURRENT_NAME FROM " + FoldersTableName(Prefix) +
                                          " WHERE DELETION_TIME is null");
         !rows->Eof(); rows->MoveNext())
        names.insert(rows->Field(0).toLongLong(), rows->Field(1).toString());
    db->Close();
    for (const QString& name : std::as_const(names)) {
        // The comparison adds 0 or 1. Only the "-a" half is counted, so dup7-a and dup7-b make one
        // planted pair.
        pResult.PlantedDuplicates += name.startsWith(QLatin1String("dup")) && name.endsWith(QLatin1String("-a"));
        pResult.PlantedOverlaps += name.startsWith(QLatin1String("over")) && name.endsWith(QLatin1String("-a"));
    }
    // The two names of one planted pair, either way round.
    auto planted = [&](const TFolderPair& pPair, const QString& pStem) {
        // For dup7-a and dup7-b the lengths agree and both lose two characters to give dup7, so
        // they match. A number without a live folder gives an empty name, which fails the length
        // test.
        const QString a = names.value(pPair.Folder1NSLeft), b = names.value(pPair.Folder2NSLeft);
        if (!a.startsWith(pStem) || a.size() < 3 || b.size() != a.size() || a.chopped(2) != b.chopped(2))
            return false;
        return (a.endsWith(QLatin1String("-a")) && b.endsWith(QLatin1String("-b"))) ||
               (a.endsWith(QLatin1String("-b")) && b.endsWith(QLatin1String("-a")));
    };
    for (const auto& [score, pairs] : pScores)
        for (const TFolderPair& pair : pairs) {
            // A duplicate pair counts only in a score group of 100 or more; one found at 95 is
            // left out of this total.
            pResult.PlantedDuplicatesAt100 += score >= 100 && planted(pair, QStringLiteral("dup"));
            pResult.PlantedOverlapsFound += planted(pair, QStringLiteral("over"));
        }
}

double RmlintSeconds(const QString& pFolder)
{
    const QString rmlint = QStandardPaths::findExecutable(QStringLiteral("rmlint"));
    // A missing rmlint is no error: -1 tells the caller that it was not run.
    if (rmlint.isEmpty())
        return -1;
    QTemporaryDir out;
    QProcess process;
    // Files that rmlint writes to its working folder land in the temporary one and go with it,
    // instead of where the benchmark was started.
    process.setWorkingDirectory(out.path());
    QElapsedTimer timer;
    timer.start();
    process.start(rmlint, {QStringLiteral("--merge-directories"), QStringLiteral("-o"),
                           QStringLiteral("json:") + out.path() + QStringLiteral("/rmlint.json"), pFolder});
    if (!process.waitForFinished(-1))
        throw EKovException(QStringLiteral("rmlint failed"));
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

TChecksumBenchmarkResult TChecksumBenchmark::Run(const QString& pFolder, const QString& pConnectionString,
                                                 bool pSimilar)
{
    std::unique_ptr<QTemporaryDir> temp;
    const QString cs = pConnectionString.isEmpty() ? TScanBenchmark::FreshDatabase(temp) : pConnectionString;
    // With a connection string from the caller temp stays empty, and the engine is then left
    // running. Declared after temp and before writer, this object is destroyed between them: after
    // the writer, before the folder.
    const TBenchEngineEnd engineEnd(temp != nullptr);
    const TScanBenchmarkResult scan = TScanBenchmark::Run(pFolder, cs, TScanBenchmarkOptions());
    TChecksumBenchmarkResult result;
    result.Files = scan.Files;
    result.Bytes = scan.Size;
    result.Folders = scan.Folders;

    auto writer =
        std::make_shared<TServiceDataBase>(cs, 300, QString(), QString(), false, false, true, false);
    writer->AddMD5CheckSumColumns(FilesTableName(Prefix));
    TIdleRootInfo root;
    root.Path = pFolder;
    root.TablePrefix = Prefix;
    TWorkerThreadPool pool(false);
    // Asks for at least one worker per hardware thread, so that the run measures the machine's
    // capacity.
    pool.SetMinWorkerThreads(QThread::idealThreadCount());
    QElapsedTimer timer;
    timer.start();
    // With HM_BENCH_DETAIL the selections' share (with the stores that
    // wait before them on the writer) is shown on standard error.
    qint64 selectionNs = 0;
    int rounds = 0;
    // Each round selects files, hands them to the pool and waits for it to be empty; the first
    // selection that brings no group ends the loop.
    for (;;) {
        QList<TFileRows> groups;
        QElapsedTimer selection;
        selection.start();
        writer->CalculateNextMD5CheckSum(1000, Prefix,
                                         [&](TFileRows group) { groups.append(std::move(group)); });
        selectionNs += selection.nsecsElapsed();
        // The last, empty selection is counted too: two rounds of work show as selections=3.
        ++rounds;
        if (groups.isEmpty())
            break;
        for (TFileRows& group : groups)
            pool.AddWorkItem(std::make_shared<TMD5CheckSumWorkItem>(std::move(group), writer, root));
        // The next selection must come after this round's work, or it could bring files whose
        // checksums are still being computed. Events are processed because this thread runs no
        // event loop of its own meanwhile.
        while (pool.WorkItemsCount() > 0) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }
    // Covers the selections, the hashing and the waits between rounds, but neither the scan nor
    // the start of the pool.
    result.Seconds = timer.nsecsElapsed() / 1e9;
    if (qEnvironmentVariableIsSet("HM_BENCH_DETAIL"))
        std::fprintf(stderr, "selections=%d selection_seconds=%.3f\n", rounds, selectionNs / 1e9);
    // The pool is told to end before md5sum is timed, so that the two do not overlap by design.
    pool.TerminateThreads(false);

    // md5sum reads the files after the scan and the work items have been through them; moving this
    // call would change what its time means.
    const QHash<QString, QString> sums = Md5sumOf(pFolder, result.Md5sumSeconds);
    TDBConnectionPtr check = TDBConnection::Create(cs);
    check->Open();
    for (TDBRecordSetPtr rows = check->Query("SELECT d.FULL_PATH, f.CURRENT_NAME, f.MD5_CHECKSUM_LOW, "
                                             "f.MD5_CHECKSUM_HIGH FROM " +
                                             FilesTableName(Prefix) + " f, " + FoldersTableName(Prefix) +
                                             " d WHERE f.PARENT_ID = d.FO_ID and f.DELETION_TIME is null");
         !rows->Eof(); rows->MoveNext()) {
        // Joins /a and b.txt to /a/b.txt. The result is looked up among the paths find printed,
        // which begin with pFolder as it was given, so pFolder must be spelled as the database
        // holds it.
        const QString path = QDir(rows->Field(0).toString()).filePath(rows->Field(1).toString());
        const QString stored =
            rows->Field(2).isNull()
                ? QString()
                : TMD5::Int64ToMD5Hash(rows->Field(2).toLongLong(), rows->Field(3).toLongLong()).ToString();
        // A file with a checksum on one side only counts as differing; one that has none on either
        // side compares equal. The loop walks database rows, so a file known only to md5sum is not
        // counted.
        if (stored != sums.value(path))
            ++result.Differing;
    }
    check->Close();

    if (pSimilar) {
        timer.restart();
        const TSimFolderSearchConfig settings =
            TSimFolderSearchConfig::Create(cs, ConnectionStringToDBType(cs), Prefix, 80);
        const TSimScoreResults scores = CalculateSimilarFolders(settings);
        // Taken before the results are saved, while SearchSeconds includes the saving: 2.5 found
        // and 3.0 in all show as 0.5 for the store.
        const double found = timer.nsecsElapsed() / 1e9;
        SaveSimScores(scores, {cs, settings.DBType, Prefix, Prefix}, settings.SaveDBTableName);
        result.SearchSeconds = timer.nsecsElapsed() / 1e9;
        if (qEnvironmentVariableIsSet("HM_BENCH_DETAIL"))
            std::fprintf(stderr, "search_found_seconds=%.3f store_seconds=%.3f\n", found,
                         result.SearchSeconds - found);
        // Leaves the -1 that stands for "not searched", so a search without a hit reports 0.
        result.Pairs = 0;
        for (const auto& [score, pairs] : scores)
            result.Pairs += pairs.size();
        // The shared connections go before CountPlanted opens one of its own. When temp is set,
        // engineEnd makes the same call once more at the end.
        TADOConnectionAutoDictionary::FreeGlobalInstance();
        CountPlanted(cs, scores, result);
        result.RmlintSeconds = RmlintSeconds(pFolder);
    }
    // Gives up this function's hold on the writer before engineEnd closes the connections and ends
    // the engine.
    writer.reset();
    return result;
}

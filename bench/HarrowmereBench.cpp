// harrowmere-bench: shows how fast the system reads a folder tree.
//
//   harrowmere-bench enumerate [--threads N] FOLDER
//
// prints "files=N folders=N size=N allocated=N seconds=S"; levels that
// cannot be listed are named on standard error and do not stop the walk.
//
//   harrowmere-bench scan FOLDER [--db CONNECTION-STRING] [--rescan] [--touch N] [--floor]
//
// scans the folder into a fresh database as the service does and prints
// "files=N folders=N size=N allocated=N rows=N seconds=S" from the root
// folder's row after the last scan; "rescan_seconds=S" for a second,
// unchanged scan; with --touch, "changed_seconds=S" for a scan after N files
// of the folder were changed (it changes the folder!), the stored rows then
// checked against the tree; with --floor, "floor_seconds=S", the engine's own
// time to insert as many file rows from a loop inside it.
//
//   harrowmere-bench md5 FILE
//
// hashes the file with the system's MD5 and with md5sum, alternately with a
// warm cache, and prints "bytes=N seconds=S md5sum_seconds=S ratio=R" (ratio:
// md5sum's time over ours, above 1 when ours is faster) and whether the
// digests agree.
//
//   harrowmere-bench checksums FOLDER [--db CONNECTION-STRING]
//
// scans the folder into a fresh database, runs the scan service's checksum
// work items without the idle pace until no file lacks a checksum, then
// md5sum over the same files (find and xargs), and prints "files=N bytes=N
// seconds=S md5sum_seconds=S ratio=R" (md5sum's time over ours) and
// "differing=N", the files whose stored checksum is not md5sum's.
//
//   harrowmere-bench similar FOLDER [--db CONNECTION-STRING]
//
// the same, then the similar-folder search at score 80 (load, candidates,
// climb, store) and, when rmlint is installed, its folder merge on the same
// tree: "folders=N pairs=N checksum_seconds=S search_seconds=S
// rmlint_seconds=S ratio=R" (our search's time over rmlint's).
//
//   harrowmere-bench foldersize FOLDER
//
// totals the folder as the check-box selections do and prints
// "files=N folders=N size=N seconds=S".
//
//   harrowmere-bench pump FROM TO [--root ID] [--batch N]
//
// copies the scanned roots (or one) of the database FROM into the database
// TO (connection strings) with their tables and prints "roots=N rows=N
// seconds=S"; roots not copied are named on standard error.

#include "ChecksumBenchmark.h"
#include "DataPump.h"
#include "EnumerateBenchmark.h"
#include "Exceptions.h"
#include "FolderSizeWorkItem.h"
#include "Md5Benchmark.h"
#include "PasswordMask.h"
#include "ScanBenchmark.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: harrowmere-bench enumerate [--threads N] FOLDER\n"
                 "       harrowmere-bench scan FOLDER [--db CONNECTION-STRING] [--rescan] [--touch N] "
                 "[--floor]\n"
                 "       harrowmere-bench md5 FILE\n"
                 "       harrowmere-bench checksums FOLDER [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench similar FOLDER [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench foldersize FOLDER\n"
                 "       harrowmere-bench pump FROM TO [--root ID] [--batch N]\n");
    return 2;
}

int RunScan(const QStringList& args)
{
    QString folder;
    QString db;
    TScanBenchmarkOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size()) {
            db = args[++i];
        } else if (args[i] == QLatin1String("--rescan")) {
            options.Rescan = true;
        } else if (args[i] == QLatin1String("--floor")) {
            options.Floor = true;
        } else if (args[i] == QLatin1String("--touch") && i + 1 < args.size()) {
            bool ok = false;
            options.Touch = args[++i].toInt(&ok);
            if (!ok || options.Touch < 4)
                return Usage();
        } else if (folder.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            folder = args[i];
        } else {
            return Usage();
        }
    }
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir()) {
        std::fprintf(stderr, "harrowmere-bench: not a folder: %s\n", qPrintable(folder));
        return Usage();
    }
    try {
        const TScanBenchmarkResult r = TScanBenchmark::Run(info.canonicalFilePath(), db, options);
        std::printf("files=%lld folders=%lld size=%lld allocated=%lld rows=%lld seconds=%.3f", r.Files,
                    r.Folders, r.Size, r.Allocated, r.Rows, r.Seconds);
        if (r.RescanSeconds >= 0)
            std::printf(" rescan_seconds=%.3f", r.RescanSeconds);
        if (r.ChangedSeconds >= 0)
            std::printf(" changed_seconds=%.3f", r.ChangedSeconds);
        if (r.FloorSeconds >= 0)
            std::printf(" floor_seconds=%.3f", r.FloorSeconds);
        std::printf("\n");
    } catch (const std::exception& e) {
        // Connection strings may carry a password: the message is masked.
        std::fprintf(stderr, "harrowmere-bench: %s\n",
                     qPrintable(PasswordMask::MaskPasswords(ExceptionMessage(e))));
        return 1;
    }
    return 0;
}

int RunMd5(const QStringList& args)
{
    if (args.size() != 1 || !QFileInfo(args.first()).isFile())
        return Usage();
    try {
        const TMd5BenchmarkResult r = TMd5Benchmark::Run(args.first());
        std::printf("bytes=%lld seconds=%.3f md5sum_seconds=%.3f ratio=%.3f\n", r.Bytes, r.Seconds,
                    r.Md5sumSeconds, r.Seconds > 0 ? r.Md5sumSeconds / r.Seconds : 0.0);
        std::printf(r.Digest == r.Md5sumDigest ? "digests agree: %s\n" : "digests differ: %s\n",
                    qPrintable(r.Digest));
        return r.Digest == r.Md5sumDigest ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harrowmere-bench: %s\n", qPrintable(ExceptionMessage(e)));
        return 1;
    }
}

int RunChecksums(const QStringList& args, bool similar)
{
    QString folder;
    QString db;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            db = args[++i];
        else if (folder.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            folder = args[i];
        else
            return Usage();
    }
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return Usage();
    try {
        const TChecksumBenchmarkResult r = TChecksumBenchmark::Run(info.canonicalFilePath(), db, similar);
        if (!similar) {
            std::printf("files=%lld bytes=%lld seconds=%.3f md5sum_seconds=%.3f ratio=%.3f\n", r.Files,
                        r.Bytes, r.Seconds, r.Md5sumSeconds,
                        r.Seconds > 0 ? r.Md5sumSeconds / r.Seconds : 0.0);
        } else {
            std::printf("folders=%lld pairs=%lld checksum_seconds=%.3f search_seconds=%.3f", r.Folders,
                        r.Pairs, r.Seconds, r.SearchSeconds);
            if (r.RmlintSeconds >= 0)
                std::printf(" rmlint_seconds=%.3f ratio=%.3f\n", r.RmlintSeconds,
                            r.RmlintSeconds > 0 ? r.SearchSeconds / r.RmlintSeconds : 0.0);
            else
                std::printf(" rmlint_seconds=n/a ratio=n/a\n");
        }
        std::printf("differing=%lld\n", r.Differing);
        return r.Differing == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harrowmere-bench: %s\n",
                     qPrintable(PasswordMask::MaskPasswords(ExceptionMessage(e))));
        return 1;
    }
}

int RunFolderSize(const QStringList& args)
{
    if (args.size() != 1 || !QFileInfo(args.first()).isDir())
        return Usage();
    TKovFolderSizeWorkItem item(QFileInfo(args.first()).canonicalFilePath(), true, false);
    QElapsedTimer timer;
    timer.start();
    item.DoWork();
    std::printf("files=%d folders=%d size=%lld seconds=%.3f\n", item.FileCount(), item.FolderCount(),
                item.Size(), timer.nsecsElapsed() / 1e9);
    return 0;
}

int RunPump(const QStringList& args)
{
    QStringList strings;
    QList<int> roots;
    int batch = 50;
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--root") && i + 1 < args.size()) {
            roots.append(args[++i].toInt(&ok));
        } else if (args[i] == QLatin1String("--batch") && i + 1 < args.size()) {
            batch = args[++i].toInt(&ok);
            ok = ok && batch > 0 && batch <= 1000;
        } else if (!args[i].startsWith(QLatin1String("--"))) {
            strings.append(args[i]);
        } else {
            ok = false;
        }
        if (!ok)
            return Usage();
    }
    if (strings.size() != 2)
        return Usage();
    try {
        QElapsedTimer timer;
        timer.start();
        TDataPump pump(strings[0], strings[1], QCoreApplication::applicationDirPath() + "/database");
        const TDataPump::TResult r = pump.Pump(false, roots, batch, nullptr);
        const double seconds = timer.nsecsElapsed() / 1e9;
        for (const QString& skipped : r.Skipped)
            std::fprintf(stderr, "%s\n", qPrintable(PasswordMask::MaskPasswords(skipped)));
        std::printf("roots=%lld rows=%lld seconds=%.3f\n", static_cast<long long>(r.Copied.size()), r.Rows,
                    seconds);
        return r.Copied.isEmpty() ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harrowmere-bench: %s\n",
                     qPrintable(PasswordMask::MaskPasswords(ExceptionMessage(e))));
        return 1;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("scan"))
        return RunScan(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("md5"))
        return RunMd5(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("checksums"))
        return RunChecksums(args.mid(1), false);
    if (!args.isEmpty() && args.first() == QLatin1String("similar"))
        return RunChecksums(args.mid(1), true);
    if (!args.isEmpty() && args.first() == QLatin1String("foldersize"))
        return RunFolderSize(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("pump"))
        return RunPump(args.mid(1));
    if (args.isEmpty() || args.first() != QLatin1String("enumerate"))
        return Usage();

    int threads = 0;
    QString folder;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--threads")) {
            bool ok = false;
            threads = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
            if (!ok || threads < 1 || threads > 256)
                return Usage();
            ++i;
        } else if (folder.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            folder = args[i];
        } else {
            return Usage();
        }
    }
    if (folder.isEmpty())
        return Usage();
    const QFileInfo info(folder);
    if (!info.isDir()) {
        std::fprintf(stderr, "harrowmere-bench: not a folder: %s\n", qPrintable(folder));
        return Usage();
    }

    THierarchicalEnumeratorFlags flags;
    flags.Include(heoTrackHardLinksAndADS);
    try {
        const TEnumerateResult r = TEnumerateBenchmark::Run(
            info.absoluteFilePath(), THierarchicalEnumeratorOptions::Create(flags, 0), threads);
        for (const QString& e : r.ErrorMessages)
            std::fprintf(stderr, "%s\n", qPrintable(e));
        std::printf("files=%lld folders=%lld size=%lld allocated=%lld seconds=%.3f\n", r.Files, r.Folders,
                    r.Size, r.Allocated, r.Seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harrowmere-bench: %s\n", qPrintable(ExceptionMessage(e)));
        return 1;
    }
    return 0;
}

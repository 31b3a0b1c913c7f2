// harrowmere-bench: shows how fast the system reads a folder tree.
//
//   harrowmere-bench enumerate [--threads N] FOLDER
//
// prints "files=N folders=N size=N allocated=N seconds=S"; levels that
// cannot be listed are named on standard error and do not stop the walk.
//
//   harrowmere-bench enumerate ssh:///PATH --ssh USER@HOST:PORT --identity KEY --known-hosts FILE
//
// walks PATH on the host over SSH as a scan does, then times the host's
// "find PATH -printf '%y %s\n'" through the ssh client and prints
// "files=N folders=N size=N seconds=S find_seconds=S ratio=R" (ratio: our
// time over find's) and whether the totals agree; then "loop_seconds=S
// loop_ratio=R" for the same cd and listing of every folder in one remote
// loop, the least one listing per folder can cost.
//
//   harrowmere-bench scan FOLDER [--db CONNECTION-STRING] [--rescan] [--touch N] [--floor] [--again]
//                    [--shift-floor]
//
// scans the folder into a fresh database as the service does and prints
// "files=N folders=N size=N allocated=N rows=N seconds=S" from the root
// folder's row after the last scan; "rescan_seconds=S" for a second,
// unchanged scan; with --touch, "changed_seconds=S" for a scan after N files
// of the folder were changed (it changes the folder!), the stored rows then
// checked against the tree; with --floor, "floor_seconds=S", the engine's own
// time to insert as many file rows from a loop inside it; with --again (and
// --db) the root the database already holds for the folder is scanned again;
// with --touch and --shift-floor, "shift_rows=N shift_seconds=S" (Firebird
// also "shift_user_seconds=S shift_system_seconds=S shift_page_writes=N
// collect_seconds=S"): the engine's own time for the one statement that
// moves the files behind the added folder, on a copy of the root's rows
// (TShiftFloor). Then "peak_mib=M", the process's largest resident size
// over the whole run (VmHWM), and each phase's own ("first_peak_mib",
// "rescan_peak_mib", "changed_peak_mib", "check_peak_mib": the mark is reset
// at each phase's start) where the kernel lets the mark be reset.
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
// rmlint_seconds=S ratio=R" (our search's time over rmlint's), then the
// folder pairs planted by "generate" and how many the search found:
// "planted_duplicates=N at_100=N planted_overlaps=N found=N".
//
//   harrowmere-bench duplicates FOLDER [--db CONNECTION-STRING]
//
// scans and checksums the folder untimed, then (harrowmere-bench-duplicates,
// offscreen) sets the duplicate criteria to size and MD5 with a minimum of
// one byte and times five fills of the Duplicate Files list with every
// group's files against five runs of "rmlint -T df -r", alternately and
// warm: "files=N groups=N duplicates=N seconds=S rmlint_seconds=S ratio=R"
// (ours over rmlint's), then whether the sets of files agree.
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
//
//   harrowmere-bench tree FOLDER [--db CONNECTION-STRING]
//
// scans the folder into a fresh embedded database (or into the given one
// unless it holds the folder already), loads it as the directory tree does
// (a new root list, the root folder, its first level with the files node's
// totals) and prints each first-level node "name<TAB>files<TAB>bytes", then
// "files=N load_seconds=S count_seconds=S ratio=R": the load against a
// SELECT COUNT(*) of the root's files on the same connection, medians of 5
// alternating runs.
//
//   harrowmere-bench treemap FOLDER [--db CONNECTION-STRING]
//
// scans the folder into a fresh embedded database (or into the given one
// unless it holds the folder already) and indexes it with "duc index", both
// untimed; then, alternating after one warm-up of each, five times: the
// treemap (a program of its own, harrowmere-bench-treemap, offscreen) shows
// the root through its presenter, loads until no folder expansion is pending
// and saves a 1080 x 1080 PNG, timed from selecting the root to the written
// file; and "duc graph -l 20 -s 1080" of the same tree. Then five full
// redraws per painting style of the loaded map and 1,000 seeded hit tests.
// Prints "files=N items=N load_seconds=S duc_seconds=S ratio=R" and per style
// "style=S redraw_seconds=S redraw_ratio=R hit_test_ms=S statements=N"
// (medians; ratios: ours over duc's; statements: those the timed redraws
// began on the main thread, which should be none). HM_BENCH_DETAIL adds
// each load's rounds and its seconds drawing, loading and saving.
//
//   harrowmere-bench export FOLDER --format csv|xml|html|excel [--db CONNECTION-STRING]
//
// scans the folder into a fresh embedded database (untimed), exports the
// root as the GUI does (CSV with a line for every folder and file, the XML
// report at the full level, or the expandable HTML report or the workbook
// of the full branch) and prints "elements=N bytes=N seconds=S
// peak_mib=N", then "ncdu_seconds=S ratio=R": the median of three runs of
// "ncdu -0 -o FILE FOLDER" on the same tree with a warm cache, and our time
// over ncdu's.
//
//   harrowmere-bench console-reports FOLDER [--engine firebird|mariadb] [--runs N]
//
// scans the folder into a fresh database (embedded Firebird, or a MariaDB
// server of the run's own on loopback), untimed; then times each whole-tree
// report of the console as users run it, the whole run of
// "HarrowmereCmdLineParser /NOGUI /EXPAND 127" with /XML, /SAVE .csv, /SAVE
// .txt, /HTML and /EXCEL (the start of the GUI instance included), beside
// "ncdu -0 -o FILE FOLDER", rounds alternating after one warm-up of each.
// Prints "files=N folders=N engine=E scan_seconds=S", per report
// "report=F seconds=S ratio=R bytes=N peak_mib=M" (medians of three runs or
// of --runs N; ratio:
// ours over ncdu's; peak: the GUI instance's VmHWM), then "ncdu_seconds=S
// peak_mib=M".
//
//   harrowmere-bench shell-list FOLDER
//
// shows the folder in an offscreen details view of the folder list and times
// it from setting its path to its first painted, sorted rows (a program of
// its own, harrowmere-bench-shell-list) against "ls -l
// --group-directories-first -v FOLDER" into /dev/null; prints "items=N
// first_rows_seconds=S ls_seconds=S ratio=R", medians of five interleaved
// runs after one untimed run of each (a warm cache).
//
//   harrowmere-bench generate FOLDER --files N --folders N [--seed N] [--min-size N]
//                    [--max-size N] [--bytes N] [--duplicates N] [--overlaps N]
//
// makes a reproducible tree of that many files (0 to 8191 bytes unless
// given; with --bytes about that many bytes in all, mostly small files) and
// folders, each file with content of its own; --duplicates plants pairs of
// identical folders, --overlaps pairs of folders that share 9 of 10 files.
// Prints "files=N folders=N bytes=N".
//
//   harrowmere-bench first-paint [--files N] [--db CONNECTION-STRING]
//
// writes, untimed, a root of N files (default 1,000,000 in one folder per 20
// files, seeded, sparse) through the service's writer into a fresh embedded
// database (or the given Firebird one); then, alternating after one warm-up
// each, times five starts of Harrowmere offscreen that open the root and end
// after their first paint of it with its first-level folders, and five
// isql-fb runs of SELECT COUNT(*) over the root's files table, and prints
// "files=N folders=N first_paint_seconds=S count_seconds=S ratio=R" (medians;
// ratio: the GUI's time over the count's).
//
//   harrowmere-bench gui-stalls FOLDER [--db CONNECTION-STRING]
//
// scans the folder into a fresh embedded database (or into the given one
// unless it holds the folder already), untimed, and stores the connection
// string for the GUI program as "Harrowmere /CONNECTIONSTRING -" does, in
// folders of the run's own; then the GUI's own start-up and main window
// (harrowmere-bench-gui-stalls, offscreen) open the root and take a user's
// steps: the start until the root's first level is painted, File > Save
// Report As XML of the root as the first command (through its save dialog
// until the file is written), the five
// largest first-level folders expanded one after another, the root selected,
// and each right-hand page shown (Details, Extensions, Users, Top 100 Files,
// Duplicate Files, the folder pie and bar charts, the extensions' and users'
// pies, History, both distributions, the treemap) until its data is there,
// nothing loads and it painted; then Show Details Flat on the root until
// the list holds every file of the branch, and off again; File > Save
// Report As XML of the root; and Branch > Export Selected Folder > PDF of
// the first-level folder "share" (else the largest), each through its save
// dialog until the file is written; Scan > Select Directory... (the Add
// Scan dialog) opened for the first time and cancelled; Scan > Configure
// Scans... with Expert Settings > Check Data Consistency on the root,
// answered Yes, until the repair has ended; and the window closed, until
// the program's start-up returned ("step=close seconds=S"). Prints per step "step=NAME seconds=S
// longest_stall_ms=N main_thread_statements=N" (the stall: the largest gap
// between beats of a 5 ms timer on the main thread, the time the window was
// frozen; statements: those begun on the main thread), then
// "worst_stall_ms=N". HM_BENCH_STALL_STACK=MS writes the main thread's stack
// (gdb) to standard error whenever it has not beaten for MS milliseconds.
//
//   harrowmere-bench download URL
//
// fetches the URL with DownloadUrlToFile (its progress counted) and with
// "curl -s -o", alternately five times, into a temporary folder, and prints
// "bytes=N seconds=S curl_seconds=S ratio=R" (medians; ratio: our time over
// curl's) and whether the files match. For HTTPS both trust the authority
// file CURL_CA_BUNDLE names (tests/common/https-file-server.py serves a
// folder on loopback).

#include "BenchPrograms.h"
#include "BenchStop.h"
#include "ChecksumBenchmark.h"
#include "ConsoleReportsBenchmark.h"
#include "CopyBenchmark.h"
#include "DownloadBenchmark.h"
#include "DataPump.h"
#include "EnumerateBenchmark.h"
#include "Exceptions.h"
#include "FirstPaintBenchmark.h"
#include "FolderSizeWorkItem.h"
#include "Md5Benchmark.h"
#include "PasswordMask.h"
#include "ScanBenchmark.h"
#include "SshEnumerateBenchmark.h"
#include "TreeGenerator.h"

#include "BenchEngineEnd.h"
#include "ConnectionString.h"
#include "DBConnection.h"
#include "FirebirdEmbedded.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Names the failure on standard error, passwords masked; the exit code.
int Failed(const std::exception& e)
{
    std::fprintf(stderr, "harrowmere-bench: %s\n",
                 qPrintable(PasswordMask::MaskPasswords(ExceptionMessage(e))));
    return 1;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: harrowmere-bench enumerate [--threads N] FOLDER\n"
                 "       harrowmere-bench enumerate ssh:///PATH --ssh USER@HOST:PORT --identity KEY "
                 "--known-hosts FILE\n"
                 "       harrowmere-bench scan FOLDER [--db CONNECTION-STRING] [--rescan] [--touch N] "
                 "[--floor] [--again] [--shift-floor]\n"
                 "       harrowmere-bench md5 FILE\n"
                 "       harrowmere-bench checksums FOLDER [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench similar FOLDER [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench duplicates FOLDER [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench foldersize FOLDER\n"
                 "       harrowmere-bench pump FROM TO [--root ID] [--batch N]\n"
                 "       harrowmere-bench tree FOLDER [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench treemap FOLDER [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench export FOLDER --format csv|xml|html|excel [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench console-reports FOLDER [--engine firebird|mariadb] [--runs N]\n"
                 "       harrowmere-bench shell-list FOLDER\n"
                 "       harrowmere-bench generate FOLDER --files N --folders N [--seed N] [--min-size N]\n"
                 "                [--max-size N] [--bytes N] [--duplicates N] [--overlaps N]\n"
                 "       harrowmere-bench first-paint [--files N] [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench details [--files N] [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench copy FOLDER [--log]\n"
                 "       harrowmere-bench gui-stalls FOLDER [--db CONNECTION-STRING]\n"
                 "       harrowmere-bench download URL\n");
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
        } else if (args[i] == QLatin1String("--again")) {
            options.Again = true;
        } else if (args[i] == QLatin1String("--shift-floor")) {
            options.ShiftFloor = true;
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
        if (r.ShiftFloor.ShiftSeconds >= 0)
            std::printf(" shift_rows=%lld shift_seconds=%.3f", r.ShiftFloor.Rows, r.ShiftFloor.ShiftSeconds);
        if (r.ShiftFloor.CollectSeconds >= 0)
            std::printf(" shift_user_seconds=%.3f shift_system_seconds=%.3f shift_page_writes=%lld "
                        "collect_seconds=%.3f",
                        r.ShiftFloor.ShiftUserSeconds, r.ShiftFloor.ShiftSystemSeconds,
                        r.ShiftFloor.PageWrites, r.ShiftFloor.CollectSeconds);
        auto mib = [](qint64 kib) { return kib / 1024.0; };
        if (r.PeakKiB >= 0)
            std::printf(" peak_mib=%.1f", mib(r.PeakKiB));
        if (r.FirstPeakKiB >= 0)
            std::printf(" first_peak_mib=%.1f", mib(r.FirstPeakKiB));
        if (r.RescanPeakKiB >= 0)
            std::printf(" rescan_peak_mib=%.1f", mib(r.RescanPeakKiB));
        if (r.ChangedPeakKiB >= 0)
            std::printf(" changed_peak_mib=%.1f", mib(r.ChangedPeakKiB));
        if (r.CheckPeakKiB >= 0)
            std::printf(" check_peak_mib=%.1f", mib(r.CheckPeakKiB));
        std::printf("\n");
    } catch (const std::exception& e) {
        // Connection strings may carry a password: the message is masked.
        return Failed(e);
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
        return Failed(e);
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
            std::printf("planted_duplicates=%lld at_100=%lld planted_overlaps=%lld found=%lld\n",
                        r.PlantedDuplicates, r.PlantedDuplicatesAt100, r.PlantedOverlaps,
                        r.PlantedOverlapsFound);
        }
        std::printf("differing=%lld\n", r.Differing);
        return r.Differing == 0 && r.PlantedDuplicatesAt100 == r.PlantedDuplicates ? 0 : 1;
    } catch (const std::exception& e) {
        return Failed(e);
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
        return Failed(e);
    }
}

int RunSshEnumerate(const QStringList& args)
{
    TSshEnumerateOptions options;
    QString target;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--ssh") && hasValue) {
            target = args[++i];
        } else if (args[i] == QLatin1String("--identity") && hasValue) {
            options.IdentityFile = args[++i];
        } else if (args[i] == QLatin1String("--known-hosts") && hasValue) {
            options.KnownHostsFile = args[++i];
        } else if (args[i] == QLatin1String("--threads") && hasValue) {
            bool ok = false;
            options.Threads = args[++i].toInt(&ok);
            if (!ok || options.Threads < 1 || options.Threads > 256)
                return Usage();
        } else if (options.Path.isEmpty() && args[i].startsWith(QLatin1String("ssh://"))) {
            options.Path = args[i].mid(6);
        } else {
            return Usage();
        }
    }
    if (!options.Path.startsWith(QLatin1Char('/')) || options.IdentityFile.isEmpty() ||
        options.KnownHostsFile.isEmpty() || !TSshEnumerateBenchmark::ParseTarget(target, options))
        return Usage();
    try {
        const TSshEnumerateResult r = TSshEnumerateBenchmark::Run(options);
        for (const QString& e : r.Walk.ErrorMessages)
            std::fprintf(stderr, "%s\n", qPrintable(e));
        std::printf("files=%lld folders=%lld size=%lld seconds=%.3f find_seconds=%.3f ratio=%.2f\n",
                    r.Walk.Files, r.Walk.Folders, r.Walk.Size, r.Walk.Seconds, r.FindSeconds,
                    r.FindSeconds > 0 ? r.Walk.Seconds / r.FindSeconds : 0.0);
        const bool agree =
            r.Walk.Files == r.FindFiles && r.Walk.Folders == r.FindFolders && r.Walk.Size == r.FindSize;
        if (agree)
            std::printf("totals agree\n");
        else
            std::printf("totals differ: find files=%lld folders=%lld size=%lld\n", r.FindFiles, r.FindFolders,
                        r.FindSize);
        std::printf("loop_seconds=%.3f loop_ratio=%.2f\n", r.LoopSeconds,
                    r.FindSeconds > 0 ? r.LoopSeconds / r.FindSeconds : 0.0);
        return agree && r.Walk.Errors == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

// Whether the database's ROOTS table names the folder.
bool HoldsFolder(const QString& cs, const QString& folder)
{
    try {
        TDBConnectionPtr c = TDBConnection::Create(cs);
        c->Open();
        const bool held =
            c->Query("SELECT count(*) FROM ROOTS WHERE PATH = ?", {folder})->Field(0).toInt() > 0;
        c->Close();
        return held;
    } catch (const std::exception&) {
        return false;
    }
}

// The FOLDER [--db CONNECTION-STRING] arguments of a mode, the folder made
// canonical; false when they are not that.
bool FolderAndDatabase(const QStringList& args, QString& folder, QString& db)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            db = args[++i];
        else if (folder.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            folder = args[i];
        else
            return false;
    }
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir()) {
        std::fprintf(stderr, "harrowmere-bench: not a folder: %s\n", qPrintable(folder));
        return false;
    }
    folder = info.canonicalFilePath();
    return true;
}

// The given database, or a fresh embedded file in pTemp.
QString GivenOrFreshDatabase(const QString& db, const QTemporaryDir& temp, const QString& fileName)
{
    if (!temp.isValid())
        throw EKovException("No temporary folder: " + temp.errorString());
    PrepareFirebirdEnvironment();
    if (!db.isEmpty())
        return db;
    CreateFirebirdDatabase(temp.path() + "/" + fileName);
    return FirebirdFileConnectionString(temp.path() + "/" + fileName);
}

// The database that holds the folder's scan: the given one, scanned into
// unless it holds the folder already, or a fresh embedded file in pTemp.
QString ScannedDatabase(const QString& folder, QString db, const QTemporaryDir& temp, const QString& fileName)
{
    db = GivenOrFreshDatabase(db, temp, fileName);
    if (!HoldsFolder(db, folder)) {
        const TScanBenchmarkResult r = TScanBenchmark::Run(folder, db, TScanBenchmarkOptions());
        std::fprintf(stderr, "scanned files=%lld seconds=%.3f\n", r.Files, r.Seconds);
    }
    return db;
}

// Runs the GUI side of a mode, a program beside this one that links the
// GUI's build of the model; the connection string goes through its standard
// input. Its exit code.
int RunGuiSide(const QString& program, const QStringList& args, const QString& db, bool offscreen)
{
    QProcess side;
    side.setProcessChannelMode(QProcess::ForwardedChannels);
    if (offscreen) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        side.setProcessEnvironment(environment);
    }
    side.start(QCoreApplication::applicationDirPath() + "/" + program, args);
    if (!side.waitForStarted())
        throw EKovException(program + " did not start: " + side.errorString());
    side.write(db.toUtf8() + '\n');
    side.closeWriteChannel();
    side.waitForFinished(-1);
    return side.exitStatus() == QProcess::NormalExit ? side.exitCode() : 1;
}

int RunTree(const QStringList& args)
{
    QString folder, db;
    if (!FolderAndDatabase(args, folder, db))
        return Usage();
    try {
        QTemporaryDir temp;
        const TBenchEngineEnd engineEnd;
        db = ScannedDatabase(folder, db, temp, "tree.fdb");
        return RunGuiSide("harrowmere-bench-tree", {folder}, db, false);
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

// "duplicates": the folder scanned and checksummed as the scan service
// does, untimed; the GUI side (offscreen) times fills of the Duplicate Files
// list with every group's files against rmlint on the same folder.
int RunDuplicates(const QStringList& args)
{
    QString folder, db;
    if (!FolderAndDatabase(args, folder, db))
        return Usage();
    try {
        QTemporaryDir temp;
        const TBenchEngineEnd engineEnd;
        db = GivenOrFreshDatabase(db, temp, "duplicates.fdb");
        const TChecksumBenchmarkResult r = TChecksumBenchmark::Run(folder, db, false);
        std::fprintf(stderr, "scanned and checksummed files=%lld checksum_seconds=%.3f differing=%lld\n", r.Files,
                     r.Seconds, r.Differing);
        return RunGuiSide("harrowmere-bench-duplicates", {folder}, db, true);
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

// "treemap": the folder scanned and indexed by duc, both untimed; the GUI
// side (offscreen) times the treemap against "duc graph" and redraws and
// hit-tests the loaded map.
int RunTreemap(const QStringList& args)
{
    QString folder, db;
    if (!FolderAndDatabase(args, folder, db))
        return Usage();
    try {
        QTemporaryDir temp;
        const TBenchEngineEnd engineEnd;
        db = ScannedDatabase(folder, db, temp, "treemap.fdb");
        const QString index = temp.path() + "/duc.db";
        QProcess duc;
        duc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        duc.setStandardOutputFile(QProcess::nullDevice());
        duc.start("duc", {"index", "-q", "-d", index, folder});
        if (!duc.waitForStarted())
            throw EKovException("duc did not start (is it installed?): " + duc.errorString());
        duc.waitForFinished(-1);
        if (duc.exitStatus() != QProcess::NormalExit || duc.exitCode() != 0)
            throw EKovException("duc index failed on " + folder);
        return RunGuiSide("harrowmere-bench-treemap", {folder, index, temp.path()}, db, true);
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

// "gui-stalls": the folder scanned untimed and the connection string
// stored for the GUI program in folders of the run's own; the GUI side
// (offscreen) starts the program's main window on the root and times how
// long each step of a user freezes it.
int RunGuiStalls(const QStringList& args)
{
    QString folder, db;
    if (!FolderAndDatabase(args, folder, db))
        return Usage();
    try {
        QTemporaryDir temp;
        const TBenchEngineEnd engineEnd;
        if (!temp.isValid())
            throw EKovException("No temporary folder: " + temp.errorString());
        // The GUI's options, settings and the engine's files stay below the
        // run's folder: the user's own are not touched.
        BenchPrograms::UseFoldersBelow(temp.path());
        db = ScannedDatabase(folder, db, temp, "stalls.fdb");
        const QProcessEnvironment environment =
            BenchPrograms::StoreConnectionString(BenchPrograms::Beside("Harrowmere"), db);
        QProcess side;
        side.setProcessChannelMode(QProcess::ForwardedChannels);
        side.setProcessEnvironment(environment);
        side.start(QCoreApplication::applicationDirPath() + "/harrowmere-bench-gui-stalls", {folder});
        if (!side.waitForStarted())
            throw EKovException("harrowmere-bench-gui-stalls did not start: " + side.errorString());
        side.closeWriteChannel();
        side.waitForFinished(-1);
        return side.exitStatus() == QProcess::NormalExit ? side.exitCode() : 1;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

// One run of the folder list program: its items and seconds; -1 seconds
// when it cannot run.
double ShellListSeconds(const QString& folder, qint64& items)
{
    QProcess list;
    list.setProcessChannelMode(QProcess::SeparateChannels);
    list.start(QCoreApplication::applicationDirPath() + "/harrowmere-bench-shell-list", {folder});
    if (!list.waitForFinished(-1) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
        return -1;
    const QByteArray line = list.readAllStandardOutput().trimmed();
    double seconds = -1;
    for (const QByteArray& part : line.split(' ')) {
        if (part.startsWith("items="))
            items = part.mid(6).toLongLong();
        else if (part.startsWith("seconds="))
            seconds = part.mid(8).toDouble();
    }
    return seconds;
}

// One run of "ls -l --group-directories-first -v FOLDER" into /dev/null.
double LsSeconds(const QString& folder)
{
    QProcess ls;
    ls.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    ls.start("ls", {"-l", "--group-directories-first", "-v", folder});
    if (!ls.waitForFinished(-1) || ls.exitStatus() != QProcess::NormalExit)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

int RunShellList(const QStringList& args)
{
    if (args.size() != 1 || !QFileInfo(args.first()).isDir())
        return Usage();
    const QString folder = QFileInfo(args.first()).canonicalFilePath();
    qint64 items = 0;
    // Warm the cache for both, untimed.
    if (ShellListSeconds(folder, items) < 0 || LsSeconds(folder) < 0) {
        std::fprintf(stderr, "harrowmere-bench: the folder list or ls did not run\n");
        return 1;
    }
    std::vector<double> lists, lss;
    for (int run = 0; run < 5; ++run) {
        lists.push_back(ShellListSeconds(folder, items));
        lss.push_back(LsSeconds(folder));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double list = median(lists), ls = median(lss);
    std::printf("items=%lld first_rows_seconds=%.4f ls_seconds=%.4f ratio=%.2f\n", items, list, ls,
                ls > 0 ? list / ls : 0.0);
    return 0;
}

int RunExport(const QStringList& args)
{
    QString folder, db, format;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            db = args[++i];
        else if (args[i] == QLatin1String("--format") && i + 1 < args.size())
            format = args[++i];
        else if (folder.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            folder = args[i];
        else
            return Usage();
    }
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() ||
        !QStringList{"csv", "xml", "html", "excel"}.contains(format)) {
        std::fprintf(stderr, "harrowmere-bench: not a folder or no format csv|xml|html|excel: %s\n",
                     qPrintable(folder));
        return Usage();
    }
    folder = info.canonicalFilePath();
    try {
        QTemporaryDir temp;
        const TBenchEngineEnd engineEnd;
        if (!temp.isValid())
            throw EKovException("No temporary folder: " + temp.errorString());
        if (db.isEmpty()) {
            CreateFirebirdDatabase(temp.path() + "/export.fdb");
            db = FirebirdFileConnectionString(temp.path() + "/export.fdb");
        }
        if (!HoldsFolder(db, folder)) {
            const TScanBenchmarkResult r = TScanBenchmark::Run(folder, db, TScanBenchmarkOptions());
            std::fprintf(stderr, "scanned files=%lld seconds=%.3f\n", r.Files, r.Seconds);
        }
        // The cache is warm for both: ncdu reads the tree once first.
        BenchPrograms::NcduSeconds(folder, temp.path() + "/warm.ncdu");
        // The exporters walk the GUI's build of the model: a program of its
        // own. The connection string goes through standard input.
        QProcess exporter;
        exporter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        exporter.start(QCoreApplication::applicationDirPath() + "/harrowmere-bench-export",
                       {folder, temp.path() + "/export." + (format == QLatin1String("excel") ? QString("xlsx") : format),
                        "--format", format});
        if (!exporter.waitForStarted())
            throw EKovException("harrowmere-bench-export did not start: " + exporter.errorString());
        exporter.write(db.toUtf8() + '\n');
        exporter.closeWriteChannel();
        exporter.waitForFinished(-1);
        const QByteArray line = exporter.readAllStandardOutput().trimmed();
        if (exporter.exitStatus() != QProcess::NormalExit || exporter.exitCode() != 0)
            return 1;
        std::printf("%s\n", line.constData());
        double ours = -1;
        for (const QByteArray& field : line.split(' '))
            if (field.startsWith("seconds="))
                ours = field.mid(8).toDouble();
        std::vector<double> runs;
        for (int i = 0; i < 3; ++i)
            runs.push_back(BenchPrograms::NcduSeconds(folder, temp.path() + "/run.ncdu"));
        std::sort(runs.begin(), runs.end());
        const double ncdu = runs[1];
        if (ncdu < 0)
            std::printf("ncdu_seconds=-1 (ncdu did not run)\n");
        else
            std::printf("ncdu_seconds=%.3f ratio=%.2f\n", ncdu, ncdu > 0 ? ours / ncdu : 0.0);
        return 0;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

int RunConsoleReports(const QStringList& args)
{
    TConsoleReportsOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--engine") && i + 1 < args.size())
            options.Engine = args[++i];
        else if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            options.Runs = args[++i].toInt();
        else if (options.Folder.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            options.Folder = args[i];
        else
            return Usage();
    }
    if (options.Runs < 1) {
        std::fprintf(stderr, "harrowmere-bench: --runs takes a number of at least 1\n");
        return Usage();
    }
    if (!QFileInfo(options.Folder).isDir() ||
        (options.Engine != QLatin1String("firebird") && options.Engine != QLatin1String("mariadb"))) {
        std::fprintf(stderr, "harrowmere-bench: not a folder or no engine firebird|mariadb: %s\n",
                     qPrintable(options.Folder));
        return Usage();
    }
    try {
        const TConsoleReportsResult r = TConsoleReportsBenchmark::Run(options);
        std::printf("files=%lld folders=%lld engine=%s scan_seconds=%.3f\n", r.Files, r.Folders,
                    qPrintable(options.Engine), r.ScanSeconds);
        qint64 peak = 0;
        for (const TConsoleReport& report : r.Reports) {
            std::printf("report=%s seconds=%.3f ratio=%.2f bytes=%lld peak_mib=%.1f\n", qPrintable(report.Format),
                        report.Seconds, r.NcduSeconds > 0 ? report.Seconds / r.NcduSeconds : 0.0, report.Bytes,
                        report.PeakKiB / 1024.0);
            peak = qMax(peak, report.PeakKiB);
        }
        if (r.NcduSeconds < 0)
            std::printf("ncdu_seconds=-1 (ncdu did not run)");
        else
            std::printf("ncdu_seconds=%.3f", r.NcduSeconds);
        std::printf(" peak_mib=%.1f\n", peak / 1024.0);
        return 0;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

int RunFirstPaint(const QStringList& args)
{
    TFirstPaintOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--files") && i + 1 < args.size())
            options.Files = args[++i].toLongLong(&ok);
        else if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            options.ConnectionString = args[++i];
        else
            ok = false;
        if (!ok || options.Files < 1)
            return Usage();
    }
    try {
        const TFirstPaintResult r = TFirstPaintBenchmark::Run(options);
        std::printf("files=%lld folders=%lld first_paint_seconds=%.3f count_seconds=%.3f ratio=%.2f\n",
                    r.Files, r.Folders, r.FirstPaintSeconds, r.CountSeconds,
                    r.CountSeconds > 0 ? r.FirstPaintSeconds / r.CountSeconds : 0.0);
        return 0;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

int RunGenerate(const QStringList& args)
{
    QString folder;
    TTreeGeneratorOptions options;
    options.Files = -1;
    options.Folders = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool ok = true;
        const bool value = i + 1 < args.size();
        if (args[i] == QLatin1String("--files") && value)
            options.Files = args[++i].toLongLong(&ok);
        else if (args[i] == QLatin1String("--folders") && value)
            options.Folders = args[++i].toLongLong(&ok);
        else if (args[i] == QLatin1String("--seed") && value)
            options.Seed = args[++i].toUInt(&ok);
        else if (args[i] == QLatin1String("--min-size") && value)
            options.MinSize = args[++i].toLongLong(&ok);
        else if (args[i] == QLatin1String("--max-size") && value)
            options.MaxSize = args[++i].toLongLong(&ok);
        else if (args[i] == QLatin1String("--bytes") && value)
            options.Bytes = args[++i].toLongLong(&ok);
        else if (args[i] == QLatin1String("--duplicates") && value)
            options.Duplicates = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--overlaps") && value)
            options.Overlaps = args[++i].toInt(&ok);
        else if (folder.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            folder = args[i];
        else
            ok = false;
        if (!ok)
            return Usage();
    }
    if (folder.isEmpty() || options.Files < 0 || options.Folders < 0)
        return Usage();
    try {
        const TTreeGeneratorResult r = TTreeGenerator::Run(folder, options);
        std::printf("files=%lld folders=%lld bytes=%lld\n", r.Files, r.Folders, r.Bytes);
        return 0;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

int RunDownload(const QStringList& args)
{
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return Usage();
    try {
        const TDownloadBenchmarkResult r = TDownloadBenchmark::Run(args.first());
        std::printf("bytes=%lld seconds=%.3f curl_seconds=%.3f ratio=%.3f\n", r.Bytes, r.Seconds, r.CurlSeconds,
                    r.CurlSeconds > 0 ? r.Seconds / r.CurlSeconds : 0.0);
        std::printf(r.Equal ? "files match\n" : "files differ\n");
        return r.Equal ? 0 : 1;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

int RunCopy(const QStringList& args)
{
    QString folder;
    bool withLog = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--log"))
            withLog = true;
        else if (folder.isEmpty() && !arg.startsWith(QLatin1String("--")))
            folder = arg;
        else
            return Usage();
    }
    if (folder.isEmpty())
        return Usage();
    try {
        const TCopyBenchmarkResult r = TCopyBenchmark::Run(QFileInfo(folder).absoluteFilePath(), withLog);
        const auto yesNo = [](const QList<bool>& values) {
            QStringList out;
            for (const bool v : values)
                out << (v ? QStringLiteral("yes") : QStringLiteral("no"));
            return out.join(u',');
        };
        std::printf("files=%lld bytes=%lld seconds=%.3f cp_seconds=%.3f ratio=%.2f equal=%s cp_equal=%s\n", r.Files,
                    r.Bytes, r.Seconds, r.CpSeconds, r.Seconds > 0 ? r.CpSeconds / r.Seconds : 0.0,
                    qPrintable(yesNo(r.Equal)), qPrintable(yesNo(r.CpEqual)));
        return 0;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

// "details": a folder of N files written untimed through the service's
// writer; the GUI side (a program of its own, offscreen) times Details fills
// against the engine's own client reading the same rows.
int RunDetails(const QStringList& args)
{
    qint64 files = 100000;
    QString db;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size()) {
            db = args[++i];
        } else if (args[i] == QLatin1String("--files") && i + 1 < args.size()) {
            bool ok = false;
            files = args[++i].toLongLong(&ok);
            if (!ok || files < 1)
                return Usage();
        } else {
            return Usage();
        }
    }
    try {
        QTemporaryDir temp;
        const TBenchEngineEnd engineEnd;
        if (!temp.isValid())
            throw EKovException("No temporary folder: " + temp.errorString());
        PrepareFirebirdEnvironment();
        if (db.isEmpty()) {
            CreateFirebirdDatabase(temp.path() + "/details.fdb");
            db = FirebirdFileConnectionString(temp.path() + "/details.fdb");
        }
        const QString tree = temp.path() + "/folder";
        TTreeGeneratorOptions generate;
        generate.Files = files;
        generate.Folders = 0; // every file in the one folder
        generate.Sparse = true;
        TTreeGenerator::Run(tree, generate);
        const QString folder = QFileInfo(tree).canonicalFilePath();
        const TScanBenchmarkResult r = TScanBenchmark::Run(folder, db, TScanBenchmarkOptions());
        std::fprintf(stderr, "scanned files=%lld seconds=%.3f\n", r.Files, r.Seconds);

        // The engine's own client: isql-fb on the file, or mariadb --quick
        // with the credentials in a private options file.
        QStringList client;
        QTemporaryFile options(temp.path() + "/client-XXXXXX.cnf");
        if (ConnectionStringToDBType(db) == FIREBIRD) {
            client = {"isql-fb", "-q", "-user", FirebirdAdministratorUser(), ConnectionStringTarget(db)};
        } else {
            if (!options.open())
                throw EKovException("No options file for the client: " + options.errorString());
            options.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // The server's address sits in the ODBC part of the string.
            const int port = GetConnectionStringODBCPort(db);
            const std::pair<const char*, QString> values[] = {
                {"user", GetConnectionStringUserID(db)},
                {"password", GetConnectionStringPassword(db)},
                {"host", GetConnectionStringODBCServer(db)},
                {"port", port > 0 ? QString::number(port) : QString()}};
            QByteArray text = "[client]\n";
            for (const auto& [key, v] : values)
                if (!v.isEmpty())
                    text += QByteArray(key) + "=" + v.toUtf8() + "\n";
            options.write(text);
            options.flush();
            client = {"mariadb", "--defaults-extra-file=" + options.fileName(), "--quick",
                      GetConnectionStringODBCDatabase(db)};
        }
        QProcess fill;
        fill.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        fill.setProcessEnvironment(environment);
        fill.start(QCoreApplication::applicationDirPath() + "/harrowmere-bench-details",
                   QStringList{folder} + client);
        if (!fill.waitForStarted())
            throw EKovException("harrowmere-bench-details did not start: " + fill.errorString());
        fill.write(db.toUtf8() + '\n');
        fill.closeWriteChannel();
        fill.waitForFinished(-1);
        return fill.exitStatus() == QProcess::NormalExit ? fill.exitCode() : 1;
    } catch (const std::exception& e) {
        return Failed(e);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const TBenchStop stop;
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("scan"))
        return RunScan(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("md5"))
        return RunMd5(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("checksums"))
        return RunChecksums(args.mid(1), false);
    if (!args.isEmpty() && args.first() == QLatin1String("duplicates"))
        return RunDuplicates(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("similar"))
        return RunChecksums(args.mid(1), true);
    if (!args.isEmpty() && args.first() == QLatin1String("foldersize"))
        return RunFolderSize(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("pump"))
        return RunPump(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("tree"))
        return RunTree(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("treemap"))
        return RunTreemap(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("details"))
        return RunDetails(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("export"))
        return RunExport(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("console-reports"))
        return RunConsoleReports(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("shell-list"))
        return RunShellList(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("generate"))
        return RunGenerate(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("copy"))
        return RunCopy(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("download"))
        return RunDownload(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("first-paint"))
        return RunFirstPaint(args.mid(1));
    if (!args.isEmpty() && args.first() == QLatin1String("gui-stalls"))
        return RunGuiStalls(args.mid(1));
    if (args.isEmpty() || args.first() != QLatin1String("enumerate"))
        return Usage();
    for (const QString& arg : args)
        if (arg.startsWith(QLatin1String("ssh://")))
            return RunSshEnumerate(args.mid(1));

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
        return Failed(e);
    }
    return 0;
}

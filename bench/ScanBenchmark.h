#pragma once

#include "ShiftFloor.h"

#include <QString>

#include <memory>

class QTemporaryDir;

// Scans a folder into a fresh database the way the service does and reads
// the root folder's row back.
struct TScanBenchmarkResult {
    qint64 Files = 0;
    qint64 Folders = 0; // rows of the folders table below the root folder
    qint64 Size = 0;
    qint64 Allocated = 0;
    qint64 Rows = 0; // rows of the folders and files tables
    double Seconds = 0;
    double RescanSeconds = -1;    // -1: no second scan
    double ChangedSeconds = -1;   // -1: no scan after changes
    double FloorSeconds = -1;     // -1: not measured
    TShiftFloorResult ShiftFloor; // with --touch and ShiftFloor
    // The process's largest resident size (VmHWM, KiB) in each phase, the
    // mark reset at each phase's start; -1: the phase did not run or the
    // mark could not be read or reset. Peak is the largest of them.
    qint64 FirstPeakKiB = -1;
    qint64 RescanPeakKiB = -1;
    qint64 ChangedPeakKiB = -1;
    qint64 CheckPeakKiB = -1; // the stored rows' check after the changes
    qint64 PeakKiB = -1;
};

struct TScanBenchmarkOptions {
    bool Rescan = false;     // a second scan of the unchanged tree
    int Touch = 0;           // files changed (TTreeChanges) before a last scan
    bool Floor = false;      // the engine's own insert time for as many rows
    bool Again = false;      // scan the root the database holds for the folder again
    bool ShiftFloor = false; // with Touch: the engine's own time for the files' move (TShiftFloor)
};

class TScanBenchmark {
public:
    // An embedded Firebird file in a new private temporary folder (kept in
    // pFolder); answers its connection string.
    static QString FreshDatabase(std::unique_ptr<QTemporaryDir>& pFolder);
    // An empty connection string makes an embedded Firebird file in a
    // private temporary folder. Raises on every failure, and when the rows
    // stored after a scan of a changed tree do not match the tree.
    static TScanBenchmarkResult Run(const QString& folder, const QString& connectionString,
                                    const TScanBenchmarkOptions& options);
};

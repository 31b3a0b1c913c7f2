#pragma once

#include <QString>

// What a scan cannot avoid when a new folder lands early in the numbering:
// moving the folder number (PARENT_NSLEFT) of every file row behind it.
struct TShiftFloorResult {
    qint64 Rows = 0;                // file rows the statement moved
    double ShiftSeconds = -1;       // the one UPDATE and its commit, in the engine
    double ShiftUserSeconds = -1;   // processor time of this process meanwhile: the embedded engine's,
    double ShiftSystemSeconds = -1; // and the kernel's for its page writes
    double CollectSeconds = -1;     // the engine's removal of the old versions it left (Firebird)
    qint64 PageWrites = -1;         // pages the UPDATE and its commit wrote (Firebird)
};

// Copies a scanned root's folder and file rows into a fresh copy of a root's
// tables (keys, trigger, foreign key and the update scan's index on
// PARENT_ID, as the scanned root has them), then times, with no client work
// in between, the statement an update scan runs to move the files behind a
// new folder: every row whose PARENT_NSLEFT is greater than `afterNSLeft`
// moves by one. On Firebird it then times the first read of the table
// (which removes the old versions, no older transaction running) less a
// second read. The copy is dropped again. Firebird and MySQL/MariaDB.
class TShiftFloor {
public:
    static TShiftFloorResult Measure(const QString& connectionString, const QString& sourcePrefix,
                                     int afterNSLeft);
};

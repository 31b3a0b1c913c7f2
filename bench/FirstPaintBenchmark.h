#pragma once

#include <QString>

struct TFirstPaintOptions {
    qint64 Files = 1000000;
    // 0: one folder per 20 files.
    qint64 Folders = 0;
    quint32 Seed = 1;
    // Empty: a fresh embedded Firebird file.
    QString ConnectionString;
    // Empty: "Harrowmere" beside the benchmark, else in the build tree's gui folder.
    QString Program;
    int Runs = 5;
};

struct TFirstPaintResult {
    qint64 Files = 0;
    qint64 Folders = 0;
    // Medians of the timed runs.
    double FirstPaintSeconds = 0;
    double CountSeconds = 0;
};

// How long the GUI takes from its start to the first paint of a big root
// with its first-level folders, against one pass of the engine's own client
// over the root's file rows (SELECT COUNT(*) in isql-fb). The root is a
// seeded tree of sparse files scanned through the service's writer; the
// GUI runs offscreen in folders of its own and ends after its first paint
// (HARROWMERE_EXIT_AFTER_FIRST_PAINT). Runs alternate, each kind warmed up once.
class TFirstPaintBenchmark {
public:
    // Raises EKovException naming what failed (a run that did not end after
    // its first paint, a count that gave no number).
    static TFirstPaintResult Run(const TFirstPaintOptions& pOptions);
};

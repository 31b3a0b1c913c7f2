#pragma once

#include <QString>

// Scans a folder into a fresh database, then runs the scan service's
// checksum work items (without the idle pace) until no file lacks a
// checksum, and compares with md5sum over the same files.
struct TChecksumBenchmarkResult {
    qint64 Files = 0;
    qint64 Bytes = 0;
    qint64 Folders = 0;
    double Seconds = 0;
    double Md5sumSeconds = 0;
    qint64 Differing = 0; // files whose stored checksum is not md5sum's
    qint64 Pairs = -1;    // similar folders found (-1: not searched)
    double SearchSeconds = -1;
    double RmlintSeconds = -1; // -1: rmlint not run
    // Pairs of identical folders planted by the tree generator, and how
    // many of them the search gave 100; the same for the planted overlaps
    // found at all.
    qint64 PlantedDuplicates = 0;
    qint64 PlantedDuplicatesAt100 = 0;
    qint64 PlantedOverlaps = 0;
    qint64 PlantedOverlapsFound = 0;
};

class TChecksumBenchmark {
public:
    // An empty connection string makes an embedded Firebird file in a
    // private temporary folder. With pSimilar the similar-folder search at
    // score 80 runs afterwards, and rmlint's folder merge on the same tree
    // when rmlint is installed. Raises on every failure.
    static TChecksumBenchmarkResult Run(const QString& pFolder, const QString& pConnectionString,
                                        bool pSimilar);
};

#pragma once

#include <QString>

// Scans a folder into a fresh database the way the service does and reads
// the root folder's row back.
struct TScanBenchmarkResult {
    qint64 Files = 0;
    qint64 Folders = 0; // rows of the folders table below the root folder
    qint64 Size = 0;
    qint64 Allocated = 0;
    qint64 Rows = 0; // rows of the folders and files tables
    double Seconds = 0;
    double RescanSeconds = -1; // -1: no second scan
};

class TScanBenchmark {
public:
    // An empty connection string makes an embedded Firebird file in a
    // private temporary folder. Raises on every failure.
    static TScanBenchmarkResult Run(const QString& folder, const QString& connectionString, bool rescan);
};

#pragma once

#include <QList>
#include <QString>

struct TCopyBenchmarkResult {
    qint64 Files = 0;
    qint64 Bytes = 0;
    double Seconds = 0;   // median of the rounds, the engine
    double CpSeconds = 0; // median of the rounds, "cp -a"
    QList<bool> Equal;    // each round's engine copy equals the source
    QList<bool> CpEqual;  // each round's cp copy equals the source
};

// Copies a folder with the file-operation engine (the GUI copy's flags,
// preserving permissions, silent) and with "cp -a", alternately, each into a
// fresh folder beside it after "sync", and compares every copy with the
// source (content, modes, times, link texts). The copies are removed again.
class TCopyBenchmark {
public:
    // Raises Exception when a copy cannot be made or cp fails to start.
    static TCopyBenchmarkResult Run(const QString& pFolder, bool pWithLog, int pRounds = 3);
};

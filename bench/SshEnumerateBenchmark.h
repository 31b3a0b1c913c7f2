#pragma once

#include "EnumerateBenchmark.h"

#include <QString>

// Walks a folder of a Unix host over SSH as a scan does and, in the same
// run, times the host's own "find" over the ssh client and the same "cd" and
// listing the walk sends, run for every folder in one remote loop (what one
// listing per folder costs at best).
struct TSshEnumerateOptions {
    QString Path; // on the host, "/..."
    QString User;
    QString Host;
    int Port = 22;
    QString IdentityFile;
    QString KnownHostsFile;
    int Threads = 0;
};

struct TSshEnumerateResult {
    TEnumerateResult Walk;
    double FindSeconds = 0;
    qint64 FindFiles = 0;
    qint64 FindFolders = 0; // below the path; links count as folders, as the walk counts them
    qint64 FindSize = 0;
    double LoopSeconds = 0;
};

class TSshEnumerateBenchmark {
public:
    // Parses "USER@HOST:PORT" (user and port optional) into the options.
    static bool ParseTarget(const QString& pTarget, TSshEnumerateOptions& pOptions);
    // Raises EKovException when the host cannot be reached or find fails.
    static TSshEnumerateResult Run(const TSshEnumerateOptions& pOptions);
};

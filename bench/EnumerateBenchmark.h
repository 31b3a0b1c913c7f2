#pragma once

#include "HierarchicalEnumerator.h"

#include <QString>
#include <QStringList>

// Walks a folder tree the way a scan does: the factory gives the enumerator
// of the root, every level is listed through the enumerator contract, each
// folder's child enumerator is handed to a pool of threads as a level of its
// own, and the sizes of each level are added into its parent once everything
// below it is done.
struct TEnumerateResult {
    qint64 Files = 0;
    qint64 Folders = 0;   // below the root
    qint64 Size = 0;      // lengths of the files
    qint64 Allocated = 0; // bytes on disk of the files, hard links sharing
    qint64 Errors = 0;    // levels that could not be listed
    QStringList ErrorMessages;
    double Seconds = 0;
};

class TEnumerateBenchmark {
public:
    // threads < 1 picks the number of processors (at most 8).
    static TEnumerateResult Run(const QString& folder, const THierarchicalEnumeratorOptions& options,
                                int threads);
};

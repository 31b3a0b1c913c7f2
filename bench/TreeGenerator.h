#pragma once

#include <QString>

// A reproducible folder tree for the benchmarks: the seed decides every
// folder's place and every file's folder and size.
struct TTreeGeneratorResult {
    qint64 Files = 0;
    qint64 Folders = 0;
    qint64 Bytes = 0;
};

class TTreeGenerator {
public:
    // Makes pFolders folders (each below a random earlier one) and pFiles
    // files of 0 to 8191 bytes spread over them, in pRoot (created; it must
    // be empty or missing). Raises on a failed write. Sparse files have
    // their sizes without data blocks (large trees at little disk cost).
    static TTreeGeneratorResult Run(const QString& pRoot, qint64 pFiles, qint64 pFolders, quint32 pSeed,
                                    bool pSparse = false);
};

#pragma once

#include <QString>

// What a generated tree holds. Every file's content is its own (its number
// and the seed lead it), so no two files are alike unless planted so.
struct TTreeGeneratorOptions {
    qint64 Files = 0;
    qint64 Folders = 0;
    quint32 Seed = 1;
    qint64 MinSize = 0;
    qint64 MaxSize = 8191;
    // About this many bytes in all: file sizes are then spread evenly on a
    // log scale, most files up to 64 KiB and a share of them up to MaxSize.
    // 0: sizes evenly spread between MinSize and MaxSize.
    qint64 Bytes = 0;
    // Pairs of identical folders ("dupN-a", "dupN-b": a folder with two
    // sub-folders, three files in each of the three), each side below another
    // folder of the tree.
    int Duplicates = 0;
    // Pairs of folders that share nine of their ten files ("overN-a",
    // "overN-b").
    int Overlaps = 0;
    // Files get their sizes without data blocks: large trees at little disk
    // cost, for benchmarks that never read the contents.
    bool Sparse = false;
};

struct TTreeGeneratorResult {
    qint64 Files = 0;
    qint64 Folders = 0;
    qint64 Bytes = 0;
};

// A reproducible folder tree for the benchmarks: the seed decides every
// folder's place and every file's folder, size and content.
class TTreeGenerator {
public:
    // Files and folders counted in the options include the planted ones.
    // pRoot is created; it must be empty or missing. Raises on a failed write.
    static TTreeGeneratorResult Run(const QString& pRoot, const TTreeGeneratorOptions& pOptions);
    static TTreeGeneratorResult Run(const QString& pRoot, qint64 pFiles, qint64 pFolders, quint32 pSeed);

    // Folder names of the planted pairs.
    static QString DuplicateName(int pIndex, char pSide);
    static QString OverlapName(int pIndex, char pSide);
};

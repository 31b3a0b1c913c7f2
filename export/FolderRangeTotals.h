#pragma once

#include <QtGlobal>

#include <vector>

class TFolderDataHM;

// The folder counts, wasted space and CD sizes of every folder below a top
// folder, read in two statements instead of three range queries per folder:
// a report of every folder would otherwise read each file once per level
// above it. The values are those the folder's own queries give.
class TFolderRangeTotals {
public:
    // The CD blocks and wasted space of the files directly in one folder,
    // by the folder's nested-set left.
    struct TParentTotals {
        qint32 ParentLeft;
        qint64 Blocks;
        qint64 Wasted;
    };

    // Reads the top folder's range; false when its database cannot give it
    // (the folders then ask their own queries). Given the range's file
    // totals by folder (read with the branch's other totals), only the
    // folder lefts are read.
    bool Read(TFolderDataHM& pTop, const std::vector<TParentTotals>* pFileTotals = nullptr);
    // Gives a folder of the range the values it has not read yet.
    void Apply(TFolderDataHM& pFolder) const;

private:
    bool fRead = false;
    std::vector<qint32> fFolderLefts;
    std::vector<qint32> fParents;
    std::vector<qint64> fBlocks; // prefix sums along fParents
    std::vector<qint64> fWasted;
};

#pragma once

#include <QtGlobal>

#include <vector>

class IHierarchicalElement;
class TCustomRootData;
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

    // What a read takes: the sub-folder counts alone (one statement of
    // folder lefts), or the wasted space and CD sizes too.
    enum class TParts { Counts, All };

    // Reads the top folder's range; false when its database cannot give it
    // (the folders then ask their own queries). Given the range's file
    // totals by folder (read with the branch's other totals), only the
    // folder lefts are read.
    bool Read(TFolderDataHM& pTop, const std::vector<TParentTotals>* pFileTotals = nullptr,
              TParts pParts = TParts::All);
    // Whether the last read was of this top's range with at least these parts.
    bool IsReadFor(const TFolderDataHM& pTop, TParts pParts) const;
    // Gives a folder of the range the values it has not read yet; a folder
    // outside the range read (another root, or beyond the top) is left as
    // it is: the range's lefts would give it a wrong count.
    void Apply(TFolderDataHM& pFolder) const;
    // Apply, and the sub-folder count by the folder's own query where the
    // read did not give it: a count shown is never the unknown -1.
    void Complete(TFolderDataHM& pFolder) const;
    // For walks that show sub-folder counts: reads the counts alone of the
    // range of the element when it is a folder, and completes each folder
    // element met (other elements are left alone).
    void ReadCountsOf(IHierarchicalElement* pTop);
    void CompleteElement(IHierarchicalElement* pElement) const;

private:
    bool Covers(const TFolderDataHM& pFolder) const;

    bool fRead = false;
    TParts fParts = TParts::All;
    const TFolderDataHM* fTop = nullptr;
    const TCustomRootData* fRoot = nullptr;
    qint32 fTopLeft = -1;
    qint32 fTopRight = -1;
    std::vector<qint32> fFolderLefts;
    std::vector<qint32> fParents;
    std::vector<qint64> fBlocks; // prefix sums along fParents
    std::vector<qint64> fWasted;
};

#pragma once

#include "TreemapLayout.h"
#include "TreemapTypes.h"

class TCustomTreemapChart;
struct TTreemapSettings;

// The control's view of its owner's data: the root, the child count of an
// item and a whole level, fetched in the order the events promise (children
// in index order, each with the ID of the one before). Raises
// EInvalidOperation when either data event is missing.
class TTreemapDataSource {
public:
    TTreemapDataSource(TCustomTreemapChart* pSender, const TTreemapSettings& pSettings,
                       const TTreemapEvents& pEvents);

    // The root, its colour preset to level 0.
    TTreemapItem Root() const;
    // The item the source answers for a parent ID with index -1, its colour
    // preset to the level's.
    TTreemapItem ItemOf(qint64 pParentID, int pLevel) const;
    int ChildCount(qint64 pParentID) const;
    // pCount children of pParentID at level pLevel, sorted for layout.
    TSortArray Level(qint64 pParentID, int pCount, int pLevel) const;

private:
    void CheckAssigned() const;

    TCustomTreemapChart* fSender;
    const TTreemapSettings& fSettings;
    const TTreemapEvents& fEvents;
};

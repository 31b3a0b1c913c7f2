/*
 * Fetches treemap items through the owner's two event handlers; the constructor stops with an
 * exception unless both are set, which the later calls rely on.
 */
#include "TreemapDataSource.h"

#include "OptionsReaderWriter.h" // EInvalidOperation
#include "TreemapSettings.h"

TTreemapDataSource::TTreemapDataSource(TCustomTreemapChart* pSender, const TTreemapSettings& pSettings,
                                       const TTreemapEvents& pEvents)
    : fSender(pSender), fSettings(pSettings), fEvents(pEvents)
{
    CheckAssigned();
}

void TTreemapDataSource::CheckAssigned() const
{
    if (!fEvents.OnGetChildCount)
        throw EInvalidOperation("The OnGetChildCount property must be assigned to run the component correctly.");
    if (!fEvents.OnGetChildData)
        throw EInvalidOperation("The OnGetChildData property must be assigned to run the component correctly.");
}

TTreemapItem TTreemapDataSource::Root() const
{
    return ItemOf(0, 0);
}

TTreemapItem TTreemapDataSource::ItemOf(qint64 pParentID, int pLevel) const
{
    TTreemapItem item;
    item.Color = fSettings.LevelColor(pLevel);
    fEvents.OnGetChildData(fSender, pParentID, -1, -1, item);
    return item;
}

int TTreemapDataSource::ChildCount(qint64 pParentID) const
{
    int count = 0;
    fEvents.OnGetChildCount(fSender, pParentID, count);
    // A handler that leaves the count alone gives 0, and a negative answer such as -3 also becomes
    // 0.
    return std::max(count, 0);
}

TSortArray TTreemapDataSource::Level(qint64 pParentID, int pCount, int pLevel) const
{
    TSortArray level(pCount);
    qint64 previous = -1;
    for (int i = 0; i < pCount; ++i) {
        TSortArrayElement& e = level[i];
        e.TreemapItemIndex = i;
        e.Data.Color = fSettings.LevelColor(pLevel);
        // Children with the IDs 7, 4 and 9 are asked for with previous -1, 7 and 4. Sorting has to
        // wait until the loop ends, or this chain would break; TreemapItemIndex keeps the source's
        // index through the sort.
        fEvents.OnGetChildData(fSender, pParentID, i, previous, e.Data);
        previous = e.Data.ID;
    }
    if (pCount > 1)
        SortLevel(level);
    return level;
}

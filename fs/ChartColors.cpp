#include "ChartColors.h"

#include <QHash>

#include <mutex>

qsizetype TChartColorList::Slot(qint64 index) const
{
    const qint64 count = fItems.size();
    // The remainder first: the absolute value of the lowest 64-bit number
    // does not exist.
    const qint64 r = index % count;
    return qsizetype(r < 0 ? -r : r);
}

TChartColor TChartColorList::GetItem(qint64 index) const
{
    return fItems.isEmpty() ? ChartColorNone : fItems.at(Slot(index));
}

void TChartColorList::SetItem(qint64 index, TChartColor color)
{
    if (!fItems.isEmpty())
        fItems[Slot(index)] = color;
}

namespace {
std::mutex gChartColorsMutex;
TChartColorListPtr gList;
} // namespace

void TChartColors::SetList(TChartColorListPtr list)
{
    std::lock_guard lock(gChartColorsMutex);
    gList = std::move(list);
}

TChartColorListPtr TChartColors::List()
{
    std::lock_guard lock(gChartColorsMutex);
    return gList;
}

qint64 TChartColors::IndexOf(const QString& caption)
{
    // A fixed seed keeps the slot of a caption the same in every run.
    return qint64(qHash(caption, size_t(0)) & 0x7FFFFFFF);
}

#pragma once

#include <QList>
#include <QString>

#include <memory>

// A colour as the options store it: 0x00BBGGRR.
using TChartColor = quint32;
// "No colour".
constexpr TChartColor ChartColorNone = 0x1FFFFFFF;

// The chart colour slots. Any index is taken as its absolute value modulo
// the count, so every index names a slot.
class TChartColorList {
public:
    TChartColorList() = default;
    explicit TChartColorList(QList<TChartColor> colors) : fItems(std::move(colors)) {}

    int Count() const { return int(fItems.size()); }
    void Add(TChartColor color) { fItems.append(color); }
    // ChartColorNone for an empty list.
    TChartColor GetItem(qint64 index) const;
    // Does nothing on an empty list.
    void SetItem(qint64 index, TChartColor color);

private:
    qsizetype Slot(qint64 index) const;
    QList<TChartColor> fItems;
};
using TChartColorListPtr = std::shared_ptr<TChartColorList>;

// The chart colours of the current options. The options object sets its list
// when it is created and clears it when it goes; without options there is no
// list and charts use ChartColorNone.
class TChartColors {
public:
    TChartColors() = delete;
    static void SetList(TChartColorListPtr list);
    static TChartColorListPtr List();
    // The slot index of a chart caption: the same caption always gives the
    // same index.
    static qint64 IndexOf(const QString& caption);
};

/*
 * Each of the three widgets passes its own fixed chart name to the shared base constructor and
 * hands out, through Control(), the base's accessor for that kind of chart, so callers get the
 * matching interface.
 */
#pragma once

#include "KovBaseChart.h"

// The three chart controls of the forms.
class TKovBarChart : public TKovBaseChart {
    Q_OBJECT
public:
    explicit TKovBarChart(QWidget* pParent = nullptr) : TKovBaseChart("BarChart", pParent) {}
    IBarChart* Control() { return BarChart(); }
};

class TKovLineChart : public TKovBaseChart {
    Q_OBJECT
public:
    explicit TKovLineChart(QWidget* pParent = nullptr) : TKovBaseChart("LineChart", pParent) {}
    ILineChart* Control() { return LineChart(); }
};

class TKovPieChart : public TKovBaseChart {
    Q_OBJECT
public:
    explicit TKovPieChart(QWidget* pParent = nullptr) : TKovBaseChart("PieChart", pParent) {}
    IPieChart* Control() { return PieChart(); }
};

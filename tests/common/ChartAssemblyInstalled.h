#pragma once

#include "DotNetObjectFactory.h"

// The chart assembly installed, as the window does when it builds its chart
// pages; as a fixture's first base, before any chart member is made.
struct TChartAssemblyInstalled {
    TChartAssemblyInstalled() { TDotNetObjectFactory::RegisterChartAssembly(); }
};

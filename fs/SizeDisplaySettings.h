#pragma once

#include "SizeFormat.h"
#include "ViewTypes.h"

// How the product shows sizes: the options' size unit, decimals and unit
// display, and the view type that percentages relate to. The options object
// sets them; until then they hold the options' defaults.
struct TSizeDisplaySettings {
    TSizeFormat SizeFormat = TSizeFormat::Default;
    TViewType PercentViewType = vt_Alloc;
};
TSizeDisplaySettings SizeDisplaySettings();
void SetSizeDisplaySettings(const TSizeDisplaySettings& settings);

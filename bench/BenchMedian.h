#pragma once

#include <algorithm>
#include <vector>

// The median of timed runs (the upper one of an even count).
inline double Median(std::vector<double> pValues)
{
    std::sort(pValues.begin(), pValues.end());
    return pValues.empty() ? 0.0 : pValues[pValues.size() / 2];
}

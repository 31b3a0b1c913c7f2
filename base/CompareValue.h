#pragma once

// The sign of a three-way comparison of two values ordered by "<".
template <typename T> int CompareValue(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

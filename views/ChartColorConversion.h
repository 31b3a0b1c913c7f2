#pragma once

#include "ChartControlTypes.h"

#include <QColor>

// The options keep colours as 0x00BBGGRR; the charts take opaque ARGB.
inline TArgbColor BgrToArgb(quint32 pBgr)
{
    return 0xFF000000u | ((pBgr & 0xFF) << 16) | (pBgr & 0xFF00) | ((pBgr >> 16) & 0xFF);
}

inline quint32 ColorToBgr(const QColor& pColor)
{
    return quint32(pColor.red()) | (quint32(pColor.green()) << 8) | (quint32(pColor.blue()) << 16);
}

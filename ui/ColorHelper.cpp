/*
 * Does arithmetic on colours with red in the low byte. Most operations first pass through Resolve,
 * which turns a system colour into a plain one by way of the replaceable resolver, then split the
 * channels, compute and pack them again. The lightening and darkening functions build on each
 * other: GetReducedColor picks a factor, ChangeLuminance makes one amount of it and
 * IncreaseRgbValues adds that to every channel.
 */
#include "ColorHelper.h"

#include <algorithm>
#include <cmath>

namespace {

TColor defaultSystemColor(int index)
{
    switch (index) {
    case 5: // window
    case 14: // highlighted text
    case 20: // button highlight
        return 0xFFFFFF;
    case 8: // window text
    case 18: // button text
        return 0x000000;
    case 13: // highlight
        return 0xD77800;
    case 15: // button face
        return 0xF0F0F0;
    case 16: // button shadow
        return 0xA0A0A0;
    case 17: // grey text
        return 0x6D6D6D;
    case 26: // hot light
        return 0xCC6600;
    default:
        return 0xC0C0C0;
    }
}

quint8 red(TColor c) { return quint8(c & 0xFF); }
quint8 green(TColor c) { return quint8((c >> 8) & 0xFF); }
quint8 blue(TColor c) { return quint8((c >> 16) & 0xFF); }
TColor rgb(int r, int g, int b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }

} // namespace

// nearbyint follows the current rounding mode, whose default sends halves to the even neighbour:
// 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double pValue)
{
    return int(std::nearbyint(pValue));
}

std::function<TColor(int)> TColorHelper::SystemColorResolver = defaultSystemColor;

TColor TColorHelper::ToColor(quint32 pHexValue)
{
    return rgb((pHexValue >> 16) & 0xFF, (pHexValue >> 8) & 0xFF, pHexValue & 0xFF);
}

TColor TColorHelper::Resolve(TColor pColor)
{
    // An emptied resolver falls back to the built-in table. The mask drops whatever high byte a
    // resolver returns.
    if ((pColor & 0xFF000000) == clSystemColor)
        return (SystemColorResolver ? SystemColorResolver(int(pColor & 0xFF)) : defaultSystemColor(int(pColor & 0xFF))) &
               0xFFFFFF;
    return pColor;
}

void TColorHelper::GetRgbValues(TColor pColor, quint8& pRedValue, quint8& pGreenValue, quint8& pBlueValue)
{
    const TColor c = Resolve(pColor);
    pRedValue = red(c);
    pGreenValue = green(c);
    pBlueValue = blue(c);
}

int TColorHelper::Luminance(TColor pColor)
{
    quint8 r, g, b;
    GetRgbValues(pColor, r, g, b);
    return RoundHalfEven((r + g + b) / 3.0);
}

TColor TColorHelper::ToGray(TColor pColor)
{
    // The multiplication copies the one byte into all three channels.
    return TColor(Luminance(pColor)) * 0x010101;
}

bool TColorHelper::IsDark(TColor pColor)
{
    return (ToGray(pColor) & 0xFF) <= 160;
}

quint32 TColorHelper::ToRGB(TColor pColor)
{
    TColor c = pColor;
    const quint32 high = pColor >> 24;
    if (high == 0xFF)
        c = Resolve(pColor);
    else if (high >= 3)
        c = 0;
    return (quint32(red(c)) << 16) | (quint32(green(c)) << 8) | blue(c);
}

qint64 TColorHelper::ToARGB(TColor pColor, quint8 pAlpha)
{
    // Passing through qint32 extends the sign, so an alpha of 128 or more gives a negative result.
    return qint64(qint32((quint32(pAlpha) << 24) | ToRGB(pColor)));
}

TColor TColorHelper::IncreaseRgbValues(TColor pBaseColor, int pRedValue, int pGreenValue, int pBlueValue)
{
    const TColor c = Resolve(pBaseColor);
    const auto add = [](int v, int d) { return std::clamp(v + d, 0, 255); };
    return rgb(add(red(c), pRedValue), add(green(c), pGreenValue), add(blue(c), pBlueValue));
}

TColor TColorHelper::DecreaseRgbValues(TColor pBaseColor, quint8 pRedValue, quint8 pGreenValue, quint8 pBlueValue)
{
    const TColor c = Resolve(pBaseColor);
    const auto sub = [](int v, int d) { return v > d ? v - d : 0; };
    return rgb(sub(red(c), pRedValue), sub(green(c), pGreenValue), sub(blue(c), pBlueValue));
}

TColor TColorHelper::ChangeLuminance(TColor pColor, double pFactor)
{
    const int amount = RoundHalfEven(Luminance(pColor) * pFactor);
    return IncreaseRgbValues(pColor, amount, amount, amount);
}

TColor TColorHelper::GetReducedColor(TColor pColor)
{
    // Dark colours get lighter and light ones slightly darker: grey 100 becomes 120, grey 200
    // becomes 192. Black stays black, as a fifth of nothing is nothing.
    return ChangeLuminance(pColor, IsDark(pColor) ? 0.2 : -0.04);
}

#pragma once

#include <QtGlobal>

#include <functional>

// Colours as the system stores them: $00BBGGRR, red in the low byte. A high
// byte of $FF marks a system colour whose low byte is its index; clNone is
// "no colour".
using TColor = quint32;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clSystemColor = 0xFF000000;
// The system colours the controls use (index in the low byte).
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHotLight = clSystemColor | 26;

// Rounds to the nearest integer, halves to the even neighbour.
int RoundHalfEven(double pValue);

// Colour arithmetic (no instances). System colours are resolved first.
class TColorHelper {
public:
    TColorHelper() = delete;

    // $RRGGBB to $00BBGGRR; the top byte is dropped.
    static TColor ToColor(quint32 pHexValue);
    // The colour itself, or the system's current value of a system colour.
    static TColor Resolve(TColor pColor);
    static void GetRgbValues(TColor pColor, quint8& pRedValue, quint8& pGreenValue, quint8& pBlueValue);
    static int Luminance(TColor pColor);
    static TColor ToGray(TColor pColor);
    static bool IsDark(TColor pColor);
    // R << 16 | G << 8 | B; system colours resolved, other high bytes of 3
    // or more count as black.
    static quint32 ToRGB(TColor pColor);
    static qint64 ToARGB(TColor pColor, quint8 pAlpha);
    static TColor IncreaseRgbValues(TColor pBaseColor, int pRedValue, int pGreenValue, int pBlueValue);
    static TColor DecreaseRgbValues(TColor pBaseColor, quint8 pRedValue, quint8 pGreenValue, quint8 pBlueValue);
    static TColor ChangeLuminance(TColor pColor, double pFactor);
    static TColor GetReducedColor(TColor pColor);

    // The current value ($00BBGGRR) of a system colour index. The GUI sets
    // one reading its palette; the default knows the usual light values.
    static std::function<TColor(int pIndex)> SystemColorResolver;
};

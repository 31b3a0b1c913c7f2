#pragma once

#include "ColorHelper.h"
#include "PhongProperties.h"

#include <QBrush>
#include <QImage>
#include <QRect>

// The pixel formulas of the cushion styles. Everything here is pure and
// thread-safe: the chart shades items in parallel and composes them in
// paint order, so no function paints or keeps state. Colours are plain
// $00BBGGRR values; a system colour is looked up through TColorHelper, which
// may read the GUI's palette: resolve those on the main thread first.

// The parabolic height z(x, y) = s1x*x^2 + s2x*x + s1y*y^2 + s2y*y of nested
// cushions, accumulated from one ridge per enclosing rectangle.
struct TCushionSurface {
    double s1x = 0, s1y = 0, s2x = 0, s2y = 0;

    // Adds the ridge of pRect with height pHeight (the coefficient c is
    // 4 * pHeight); an empty side adds nothing along its axis.
    void AddRidge(const QRect& pRect, double pHeight);
};

// The ridge height of an item at level pLevel: the height (percent) scaled
// by pCushionScale percent per level, never above pCushionHeight.
double CushionRidgeHeight(int pCushionHeight, int pCushionScale, int pLevel);

// pRect's size of cushion-shaded pixels (the classic light from the upper
// left), computed at absolute coordinates pRect.topLeft() + (column, row).
QImage ShadeCushion(const QRect& pRect, const TCushionSurface& pSurface, TColor pColor);

// The same with Phong lighting from pPhong.
QImage ShadePhong(const QRect& pRect, const TCushionSurface& pSurface, TColor pColor, const TPhongParameters& pPhong);

// Smooths pRect of pImage in place with a 3x3 box (the Phong style's
// softening), each pixel averaging neighbours already smoothed before it.
void SmoothBox3x3(QImage& pImage, const QRect& pRect);

// The brush of a container's background: 3x3 pixels of pFill with one pDot
// at the centre.
QBrush ContainerPatternBrush(TColor pFill, TColor pDot);

#pragma once

#include <QColor>
#include <QImage>

// The pixels of the icon indexes (TKovSystemImageList): the desktop's icon
// theme, else the style's standard icons. Main thread only.
class TSystemIconPainter {
public:
    // The icon of an index at a square size; a null image for -1.
    static QImage Image(int iconIndex, int size);
    // The overlay of an overlay index (0 shared, 1 link); null for others.
    static QImage Overlay(int overlayIndex, int size);
    // One icon centred on a new image of the given size, filled with the
    // background; a border in borderColor (unless invalid) from (1,1) to
    // (width-1,height-1).
    static QImage GetAsBitmap(int iconIndex, int height, int width, const QColor& borderColor,
                              const QColor& backgroundColor);
};

#pragma once

#include "SystemImageList.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>

// The pixels of the icon indexes (TKovSystemImageList): the desktop's icon
// theme, else the style's standard icons. Main thread only.
class TSystemIconPainter {
public:
    // The icon of an index at a square size; a null image for -1.
    static QImage Image(int iconIndex, int size);
    // The same as an icon; a null icon for -1.
    static QIcon Icon(int iconIndex, int size);
    // The overlay of an overlay index (0 shared, 1 link); null for others.
    static QImage Overlay(int overlayIndex, int size);
    // One icon centred on a new image of the given size, filled with the
    // background; a border in borderColor (unless invalid) from (1,1) to
    // (width-1,height-1).
    static QImage GetAsBitmap(int iconIndex, int height, int width, const QColor& borderColor,
                              const QColor& backgroundColor);
    // The edge in pixels of the icons of a list size: 16, 32, 48 and 256.
    static int PixelSize(TKovImageListSize size);
    // Adds an icon to another image list, drawn at that list's size (centred,
    // transparent, no border); the new index, -1 for an unknown icon.
    static int CopySystemImageTo(QList<QIcon>& imageList, const QSize& imageSize, int iconNumber);
    // An image of the given size from another one: from 256 pixels in either
    // direction the source itself, else the source drawn at (0,0) onto the
    // background (invalid: transparent), cut to the size.
    static QImage BitmapFromImage(const QImage& source, int width, int height, const QColor& backgroundColor);
};

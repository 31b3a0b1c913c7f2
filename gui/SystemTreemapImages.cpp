/*
 * Turns a system icon index into a pixmap; a negative index gives a null one.
 */
#include "SystemTreemapImages.h"

#include "SystemIconPainter.h"

QPixmap TSystemTreemapImages::Pixmap(int pIndex) const
{
    if (pIndex < 0)
        return QPixmap();
    const QImage image = TSystemIconPainter::Image(pIndex, fHeight);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

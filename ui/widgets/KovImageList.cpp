/*
 * Keeps images by index and builds icons on request, the grey disabled copy being made anew at
 * each call of Icon.
 */
#include "KovImageList.h"

#include <QPixmap>

int TKovImageList::Add(const QImage& pImage)
{
    fImages.append(pImage);
    return int(fImages.size()) - 1;
}

QIcon TKovImageList::Icon(int pIndex) const
{
    QIcon icon;
    // An index out of range gives an empty icon.
    if (pIndex < 0 || pIndex >= fImages.size())
        return icon;
    icon.addPixmap(QPixmap::fromImage(fImages.at(pIndex)), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(Desaturated(fImages.at(pIndex))), QIcon::Disabled);
    return icon;
}

QImage TKovImageList::Desaturated(const QImage& pImage)
{
    // The cast below needs one 32-bit QRgb per pixel, which not every format gives.
    QImage result = pImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return result;
}

#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

// A list of images whose disabled form is a grey copy of the image with
// its transparency kept (in place of the style's etched look).
class TKovImageList {
public:
    // The image's index.
    int Add(const QImage& pImage);
    int Count() const { return int(fImages.size()); }
    QImage Image(int pIndex) const { return fImages.value(pIndex); }
    // The image for buttons and menus, its disabled mode grey.
    QIcon Icon(int pIndex) const;

    // Grey by luminance; every pixel's alpha as it was.
    static QImage Desaturated(const QImage& pImage);

private:
    QList<QImage> fImages;
};

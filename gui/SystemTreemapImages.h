#pragma once

#include "TreemapTypes.h"

// The treemap's pictures: the system image list's icons (the indexes the
// presenters give), drawn at one size. Main thread only.
class TSystemTreemapImages : public ITreemapImages {
public:
    // The icons' edge in pixels at 90 DPI.
    explicit TSystemTreemapImages(int pHeight = 16) : fHeight(pHeight) {}
    int Height() const override { return fHeight; }
    QPixmap Pixmap(int pIndex) const override;

private:
    int fHeight;
};

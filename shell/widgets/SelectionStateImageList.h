#pragma once

#include "SelectionState.h"

#include <QImage>
#include <QList>

class QStyle;

// The check-box images of the shell controls; the image index is the
// ordinal of the selection state: none, unchecked disabled, checked,
// unchecked, and checked disabled (some items below are checked).
class TKovSelectionStateImageList {
public:
    // Drawn with the given style (the application's by default), 16 x 16.
    explicit TKovSelectionStateImageList(QStyle* style = nullptr, int size = 16);
    int Count() const { return int(fImages.size()); }
    const QImage& Image(int index) const { return fImages.at(index); }
    const QImage& Image(TKovSelectionState state) const { return fImages.at(int(state)); }

    static QImage DrawCheckBox(QStyle* style, int size, bool checked, bool hot, bool disabled);

private:
    QList<QImage> fImages;
};

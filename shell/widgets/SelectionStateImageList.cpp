/*
 * Draws the check-box images once, in the constructor, and keeps them for lookup by index.
 */
#include "SelectionStateImageList.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

TKovSelectionStateImageList::TKovSelectionStateImageList(QStyle* style, int size)
{
    if (!style)
        style = QApplication::style();
    QImage none(size, size, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    // The order is the contract: an index is the ordinal of a selection state, so the sequence
    // must change together with that enumeration.
    fImages << none << DrawCheckBox(style, size, false, false, true)
            << DrawCheckBox(style, size, true, false, false) << DrawCheckBox(style, size, false, false, false)
            << DrawCheckBox(style, size, true, false, true);
}

QImage TKovSelectionStateImageList::DrawCheckBox(QStyle* style, int size, bool checked, bool hot,
                                                 bool disabled)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QStyleOptionButton option;
    // One pixel stays free at the left and top: size 16 gives a 15 x 15 box.
    option.rect = QRect(1, 1, size - 1, size - 1);
    option.state = checked ? QStyle::State_On : QStyle::State_Off;
    if (!disabled)
        option.state |= QStyle::State_Enabled;
    if (hot)
        option.state |= QStyle::State_MouseOver;
    option.palette = style->standardPalette();
    // The palette group has to agree with the missing State_Enabled, since a style may go by
    // either.
    if (disabled)
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    QPainter painter(&image);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    return image;
}

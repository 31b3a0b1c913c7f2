/*
 * Paints one icon from a list it merely points to, so the list must outlive its use here. The
 * setters store their value and schedule a repaint. paintEvent checks the index against the list's
 * current size each time.
 */
#include "KovImageFromImageList.h"

#include <QPainter>

TKovImageFromImageList::TKovImageFromImageList(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void TKovImageFromImageList::SetImageList(const QList<QIcon>* images, const QSize& imageSize)
{
    fImageList = images;
    fImageSize = imageSize;
    update();
}

void TKovImageFromImageList::SetImageIndex(int value)
{
    fImageIndex = value;
    update();
}

void TKovImageFromImageList::SetBorderWidth(int value)
{
    fBorderWidth = value;
    setContentsMargins(value, value, value, value);
    update();
}

void TKovImageFromImageList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (BorderSingle) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (!isEnabled() || !fImageList || fImageIndex < 0 || fImageIndex >= fImageList->size())
        return;
    const QRect area = contentsRect();
    // Centres the image, but never starts left of the area: width 40 with a 16 pixel image gives
    // 12, width 10 gives 0 instead of -3.
    const int x = qMax(0, (area.width() - fImageSize.width()) / 2) + area.x();
    const int y = qMax(0, (area.height() - fImageSize.height()) / 2) + area.y();
    (*fImageList)[fImageIndex].paint(&painter, QRect(QPoint(x, y), fImageSize));
}

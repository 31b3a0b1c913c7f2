/*
 * Paints the chart colour of a row in two separate steps that both read ChartColorRole from the
 * index. While the style option is prepared, the colour square and the cell's icon are merged into
 * one pixmap that takes the icon's place, so the inherited painting draws both as a single
 * decoration. After that painting, the shadowed box goes on top if ColorBoxRole asks for it. A
 * cell without a valid colour is drawn as the base delegate draws it.
 */
#include "GroupedListDelegate.h"

#include "GraphicsUtils.h"

#include <QPainter>

namespace {

constexpr int SquareSize = 16;
constexpr int SquareGap = 2;

// The square of a colour: the shared image list's when it has the colour,
// else one drawn the same way.
QPixmap ColorSquare(TColor pColor)
{
    const TKovColorQuadImageList& squares = TKovColorQuadImageList::Instance();
    const int index = squares.GetImageIndex(pColor);
    if (index >= 0)
        return squares.Images().at(index).pixmap(SquareSize, SquareSize);
    return CreateColorQuadBitmap(pColor, 0, 0, SquareSize);
}

} // namespace

TGroupedListDelegate::TGroupedListDelegate(QObject* pParent) : TDetailsListDelegate(pParent) {}

void TGroupedListDelegate::initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const
{
    TDetailsListDelegate::initStyleOption(pOption, pIndex);
    const QVariant color = pIndex.data(ChartColorRole);
    if (!color.isValid())
        return;
    // The state square stands left of the icon (an owner row has none).
    const QPixmap icon = pOption->features.testFlag(QStyleOptionViewItem::HasDecoration)
                             ? pOption->icon.pixmap(pOption->decorationSize)
                             : QPixmap();
    // With an icon 16 pixels wide the pixmap is 16 + 2 + 16 = 34 pixels wide; without one it is 16
    // wide and has no gap.
    const int iconWidth = icon.isNull() ? 0 : SquareGap + icon.width();
    QPixmap both(SquareSize + iconWidth, qMax(SquareSize, icon.isNull() ? 0 : icon.height()));
    both.fill(Qt::transparent);
    {
        // The painter has its own block so that it has ended before the pixmap is copied into the
        // icon.
        QPainter painter(&both);
        painter.drawPixmap(0, 0, ColorSquare(TColor(color.toUInt())));
        if (!icon.isNull())
            painter.drawPixmap(SquareSize + SquareGap, 0, icon);
    }
    pOption->icon = QIcon(both);
    pOption->decorationSize = both.size();
    // Needed for a cell that had no icon: without the flag the style would leave out the square.
    pOption->features |= QStyleOptionViewItem::HasDecoration;
}

void TGroupedListDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& pOption,
                                 const QModelIndex& pIndex) const
{
    TDetailsListDelegate::paint(pPainter, pOption, pIndex);
    const QVariant color = pIndex.data(ChartColorRole);
    if (!color.isValid() || !pIndex.data(ColorBoxRole).toBool())
        return;
    const QRect& cell = pOption.rect;
    DrawShadowedColorBox(*pPainter, TColor(color.toUInt()), cell.left() + BoxIndent, cell.top() + 1,
                         cell.height() - 2, BoxShadow);
}

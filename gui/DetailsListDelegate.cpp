/*
 * Turns the values the list gives under its own roles into what a cell shows. Painting starts from
 * the bar role: a cell without a fraction goes to the tree delegate's drawing, one with a fraction
 * gets its background from the style and a bar on top. Both ways pass through initStyleOption,
 * which adds the composed icon from a cache shared by all cells of this delegate.
 */
#include "DetailsListDelegate.h"

#include "DetailsList.h"
#include "DirTreeDelegate.h"
#include "GraphicsUtils.h"
#include "SystemIconPainter.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int IconSize = 16;
constexpr int IconGap = 2;
// The bar keeps a small margin inside its cell, as the grid lines do.
constexpr int BarMargin = 2;

} // namespace

TDetailsListDelegate::TDetailsListDelegate(QObject* pParent) : QStyledItemDelegate(pParent) {}

QPixmap TDetailsListDelegate::CellIcon(int pStateIndex, int pImageIndex, int pOverlayIndex, bool pGhosted)
{
    const QImage state = pStateIndex >= 0 ? TSystemIconPainter::Image(pStateIndex, IconSize) : QImage();
    const QIcon icon = pImageIndex >= 0 ? TSystemIconPainter::Icon(pImageIndex, IconSize) : QIcon();
    // Either image alone is enough for a pixmap; with only a state image the icon's square stays
    // transparent apart from the overlay.
    if (state.isNull() && icon.isNull())
        return QPixmap();
    // With a state image the pixmap is 16 + 2 + 16 = 34 wide and the icon starts at x = 18;
    // without one it is 16 wide and the icon starts at 0.
    const int stateWidth = state.isNull() ? 0 : IconSize + IconGap;
    QPixmap pixmap(stateWidth + IconSize, IconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (!state.isNull())
        painter.drawImage(QRect(0, 0, IconSize, IconSize), state);
    const QRect iconRect(stateWidth, 0, IconSize, IconSize);
    if (!icon.isNull())
        icon.paint(&painter, iconRect, Qt::AlignCenter, pGhosted ? QIcon::Disabled : QIcon::Normal);
    TDirTreeDelegate::PaintOverlay(&painter, iconRect, pOverlayIndex);
    return pixmap;
}

void TDetailsListDelegate::initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const
{
    QStyledItemDelegate::initStyleOption(pOption, pIndex);
    const QVariant image = pIndex.data(TDetailsList::ImageIndexRole);
    if (!image.isValid())
        return;
    const int state = pIndex.data(TDetailsList::StateImageRole).toInt();
    const int overlay = pIndex.data(TDetailsList::OverlayRole).toInt();
    const bool ghosted = pIndex.data(TDetailsList::GhostedRole).toBool();
    // The key holds every argument of CellIcon, so a new one must be added here too, or cells
    // would share a wrong icon. The slashes keep 1/12 and 11/2 apart.
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(state).arg(image.toInt()).arg(overlay).arg(ghosted);
    auto found = fIcons.find(key);
    // A null pixmap is cached as well, so a combination without an icon is not composed again.
    if (found == fIcons.end())
        found = fIcons.insert(key, CellIcon(state, image.toInt(), overlay, ghosted));
    if (found->isNull())
        return;
    pOption->icon = QIcon(*found);
    // The size follows the pixmap, as a state image makes it wider than a square icon.
    pOption->decorationSize = found->size();
    pOption->features |= QStyleOptionViewItem::HasDecoration;
}

QSize TDetailsListDelegate::sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const
{
    QSize size = QStyledItemDelegate::sizeHint(pOption, pIndex);
    if (pIndex.data(TDetailsList::BarFractionRole).isValid())
        size.setWidth(qMax(size.width(), BarMinimumWidth));
    return size;
}

void TDetailsListDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& pOption,
                                 const QModelIndex& pIndex) const
{
    const QVariant fraction = pIndex.data(TDetailsList::BarFractionRole);
    if (!fraction.isValid()) {
        // A box that takes no check (the element is gone) is drawn disabled, as in the tree.
        QStyleOptionViewItem option = pOption;
        initStyleOption(&option, pIndex);
        TDirTreeDelegate::DrawItem(pPainter, option, pIndex);
        return;
    }
    // The share column: the selection as the style draws it, then the bar
    // with the share's text centred over it.
    QStyleOptionViewItem option = pOption;
    initStyleOption(&option, pIndex);
    const QString text = option.text;
    // Cleared once copied, or the style would draw the text as well as the bar.
    option.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, pPainter, widget);
    pPainter->save();
    pPainter->setFont(option.font);
    pPainter->setBrush(option.palette.base());
    pPainter->setPen(option.palette.color(QPalette::Text));
    // Fractions outside 0..1 are clamped: 1.2 draws a full bar, while the text stays as given.
    DrawPercentageBar(*pPainter, option.rect.adjusted(BarMargin, BarMargin, -BarMargin, -BarMargin), text,
                      qBound(0.0, fraction.toDouble(), 1.0));
    pPainter->restore();
}

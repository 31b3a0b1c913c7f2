/*
 * Draws one line of the directory tree and tells the view how much room it needs. Painting runs in
 * layers: the style draws background, selection and check box first, then come the state image,
 * icon and overlay, then the indicator bar, and last the value, share and caption, so that the
 * texts lie on top. A running x position carries each part's width on to the next. Sizing and
 * painting share the same column calculation, which climbs from a node to its root, so a change to
 * the spacing in one has to be repeated in the other. The content comes from the model's roles,
 * with units, decimals and bar settings from the global options, or from defaults when there is no
 * options instance.
 */
#include "DirTreeDelegate.h"

#include "DirTreeModel.h"
#include "GlobalOptionsHM.h"
#include "SizeFormat.h"
#include "SystemIconPainter.h"
#include "TreeNodeHost.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTreeView>

#include <cmath>

namespace {

// Values, captions and bars; bold text is 15 % wider.
constexpr double BoldFactor = 1.15;
// The share is laid out in the width of this text whatever its real length, so shares of different
// length end at the same place and the captions after them start together.
const QString PercentTemplate = QStringLiteral("100.0 %");

// Tells which views show byte sizes. For these, automatic units can give a child a longer text
// than its parent, which ValueColumnWidth has to allow for.
bool IsSizeValued(TViewType pViewType)
{
    switch (pViewType) {
    case vt_Size:
    case vt_Alloc:
    case vt_Wasted:
    case vt_CDSize:
    case vt_AverageFileSize:
    case vt_ADS:
    case vt_SizeChange:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth:
        return true;
    default:
        return false;
    }
}

// Expects the metrics of the regular font and estimates bold from them: 100 pixels become 115.
// Passing metrics of a bold font would count the widening twice.
int WidthOf(const QFontMetrics& pMetrics, const QString& pText, bool pBold)
{
    const int width = pMetrics.horizontalAdvance(pText);
    return pBold ? int(std::lround(width * BoldFactor)) : width;
}

// Puts a minus before values the model marks as signed, unless the text already starts with one,
// so "5 MB" becomes "-5 MB" and "-5 MB" stays as it is.
QString SignedText(const QModelIndex& pIndex)
{
    const QString value = pIndex.data(TDirTreeModel::ValueTextRole).toString();
    return pIndex.data(TDirTreeModel::SignedRole).toBool() && !value.startsWith(u'-') ? u'-' + value : value;
}

// An index role's value; the default when the node gives none.
int IndexOr(const QVariant& pValue, int pDefault)
{
    // An invalid variant would convert to 0, which could not be told from a real index 0, hence
    // the explicit test.
    return pValue.isValid() ? pValue.toInt() : pDefault;
}

} // namespace

TDirTreeDelegate::TDirTreeDelegate(QObject* pParent) : QStyledItemDelegate(pParent) {}

int TDirTreeDelegate::BarLength(int pAreaWidth, double pFraction)
{
    // A negative fraction means no bar, and anything above 1 is cut to the full area. In an area
    // 200 pixels wide, 0.25 gives 50 and 1.4 gives 200.
    if (pFraction < 0 || pAreaWidth <= 0)
        return 0;
    return int(std::lround(pAreaWidth * qMin(pFraction, 1.0)));
}

bool TDirTreeDelegate::PaintOverlay(QPainter* pPainter, const QRect& pIconRect, int pOverlayIndex)
{
    // Other indexes, including the -1 that paint passes for a node without overlay, leave before
    // the painter is touched.
    if (pOverlayIndex != 1 && pOverlayIndex != 61)
        return false;
    pPainter->save();
    pPainter->setRenderHint(QPainter::Antialiasing);
    if (pOverlayIndex == 1) {
        // A curved arrow on a white square in the lower-left corner.
        const int edge = qMax(6, pIconRect.width() / 2);
        // QRect::bottom() is the last pixel row inside the rectangle, so the 1 is needed to reach
        // the true edge. A 16 pixel icon starting at 0 has bottom 15 and an edge of 8, so the box
        // covers 8 to 16.
        const QRectF box(pIconRect.left(), pIconRect.bottom() + 1 - edge, edge, edge);
        pPainter->setPen(QPen(Qt::black, 1));
        pPainter->setBrush(Qt::white);
        pPainter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        // The arrow is laid out on a grid of eight units per box side, so it scales with the icon.
        const qreal u = edge / 8.0;
        QPainterPath arrow;
        arrow.moveTo(box.left() + 2 * u, box.bottom() - 1.5 * u);
        arrow.quadTo(box.left() + 2 * u, box.top() + 3 * u, box.right() - 2.5 * u, box.top() + 3 * u);
        pPainter->setPen(QPen(QColor(0, 70, 200), qMax(1.0, u)));
        pPainter->setBrush(Qt::NoBrush);
        pPainter->drawPath(arrow);
        QPolygonF head;
        head << QPointF(box.right() - 1.5 * u, box.top() + 3 * u)
             << QPointF(box.right() - 3.5 * u, box.top() + u)
             << QPointF(box.right() - 3.5 * u, box.top() + 5 * u);
        pPainter->setBrush(QColor(0, 70, 200));
        pPainter->drawPolygon(head);
    } else {
        // A white cross on a red disc in the lower-right corner.
        const int edge = qMax(6, pIconRect.width() * 5 / 8);
        // The 1 is added on both axes because right() and bottom() name the last pixel inside. A
        // 16 pixel icon gets a disc of 10 pixels.
        const QRectF disc(pIconRect.right() + 1 - edge, pIconRect.bottom() + 1 - edge, edge, edge);
        pPainter->setPen(Qt::NoPen);
        pPainter->setBrush(QColor(210, 30, 30));
        pPainter->drawEllipse(disc);
        const qreal inset = edge * 0.3;
        pPainter->setPen(QPen(Qt::white, qMax(1.0, edge / 8.0)));
        const QRectF cross = disc.adjusted(inset, inset, -inset, -inset);
        pPainter->drawLine(cross.topLeft(), cross.bottomRight());
        pPainter->drawLine(cross.topRight(), cross.bottomLeft());
    }
    pPainter->restore();
    return true;
}

// Gives the width of the right-aligned value column. Below a root it depends only on the ancestors
// and not on the node's own text, so all children of one folder get the same width and their
// values line up.
int TDirTreeDelegate::ValueColumnWidth(const QModelIndex& pIndex, const QFontMetrics& pMetrics, int pIndent)
{
    const QModelIndex parent = pIndex.parent();
    // The climb ends here: a root or top-level node has no column above to follow and is measured
    // by its own text.
    if (!parent.isValid() || pIndex.data(TDirTreeModel::IsRootRole).toBool())
        return WidthOf(pMetrics, SignedText(pIndex), pIndex.data(TDirTreeModel::BoldRole).toBool());
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    const TSizeUnit unit = options ? options->SizeUnit() : suAuto;
    const int decimals = options ? options->Decimals() : 1;
    const bool parentBold = parent.data(TDirTreeModel::BoldRole).toBool();
    int width;
    // With automatic units the parent's text is no measure, since "1,0 GB" is shorter than a
    // child's "999,9 MB". A template of three digits, separator and at least one decimal stands in
    // for it: 3 decimals give "000,000 MB", 0 or 1 give "000,0 MB".
    if (unit == suAuto && IsSizeValued(TDirTreeModel::SortViewType()))
        width = WidthOf(pMetrics,
                        QStringLiteral("000,") + QString(qMax(decimals < 2 ? 1 : decimals, 1), u'0') +
                            QStringLiteral(" MB"),
                        parentBold);
    else
        width = WidthOf(pMetrics, SignedText(parent), parentBold);
    const int space = qMax(1, pMetrics.horizontalAdvance(u' '));
    // A child starts one indentation further right than its parent, so that much is taken off and
    // two spaces are added. The child's values thus end at least two spaces right of the parent's.
    // With a parent column of 60, a space of 4 and an indentation of 20, the minimum is 48, and
    // the child's column ends at 20 + 48 = 68.
    return qMax(width, ValueColumnWidth(parent, pMetrics, pIndent) + 2 * space - pIndent);
}

QSize TDirTreeDelegate::sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const
{
    QSize size = QStyledItemDelegate::sizeHint(pOption, pIndex);
    const QFontMetrics metrics(pOption.font);
    const int indent = qobject_cast<const QTreeView*>(pOption.widget)
                           ? static_cast<const QTreeView*>(pOption.widget)->indentation()
                           : 20;
    const int space = metrics.horizontalAdvance(u' ');
    const QStyle* style = pOption.widget ? pOption.widget->style() : QApplication::style();
    const int box = pIndex.data(Qt::CheckStateRole).isValid()
                        ? style->pixelMetric(QStyle::PM_IndicatorWidth, &pOption, pOption.widget) + 4
                        : 0;
    // Adds up the parts in the order paint places them. The caption is measured as bold even when
    // it is drawn regular, and the share is counted even when it is empty, so the hint leans to
    // the wide side.
    const int width = box + 20 + ValueColumnWidth(pIndex, metrics, indent) + 3 * space +
                      metrics.horizontalAdvance(PercentTemplate) + 3 * space +
                      WidthOf(metrics, pIndex.data(TDirTreeModel::CaptionRole).toString(), true);
    size.setWidth(qMax(size.width(), width));
    size.setHeight(qMax(size.height(), metrics.height() + 4));
    return size;
}

// Lets the style draw the item from the given option and returns the rectangle of the check box,
// which is null when the item has none. The caller places its own content to the right of it.
QRect TDirTreeDelegate::DrawItem(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex)
{
    QStyleOptionViewItem option = pOption;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool hasBox = option.features & QStyleOptionViewItem::HasCheckIndicator;
    // The rectangle is taken while the option still has its check indicator feature, because the
    // style lays out the box by that feature and it may be removed below.
    const QRect boxRect = hasBox ? style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget)
                                 : QRect();
    // A box that takes no check (the element is gone) is drawn disabled.
    const bool boxDisabled = hasBox && !(pIndex.flags() & Qt::ItemIsUserCheckable);
    // Without the feature the style leaves the box out, so the disabled one drawn afterwards does
    // not land on top of a normal one.
    if (boxDisabled)
        option.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &option, pPainter, widget);
    if (boxDisabled) {
        QStyleOptionViewItem box = option;
        box.rect = boxRect;
        box.state = (box.state & ~QStyle::State_Enabled) | QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, pPainter, widget);
    }
    return boxRect;
}

void TDirTreeDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& pOption,
                             const QModelIndex& pIndex) const
{
    // Works on a copy, because initStyleOption fills in text, icon, font and check state from the
    // index and the parts drawn here are then taken out again.
    QStyleOptionViewItem option = pOption;
    initStyleOption(&option, pIndex);
    const QWidget* widget = option.widget;

    // The background, selection and check box as the style draws them, without text.
    const QString text = option.text;
    option.text.clear();
    const QIcon icon = option.icon;
    // The icon is held back from the style because its place depends on the state image, which is
    // drawn before it.
    option.icon = QIcon();
    const bool hasBox = option.features & QStyleOptionViewItem::HasCheckIndicator;
    const QRect boxRect = DrawItem(pPainter, option, pIndex);

    pPainter->save();
    const QRect cell = option.rect;
    const int iconSize = option.decorationSize.width() > 0 ? option.decorationSize.width() : 16;
    const int iconTop = cell.top() + (cell.height() - iconSize) / 2;
    // Images, overlay and texts move right by the box.
    int x = hasBox ? boxRect.right() + 3 : cell.left() + 2;
    // The state image comes before the element's own icon.
    const int stateIndex = IndexOr(pIndex.data(TDirTreeModel::StateImageRole), -1);
    if (stateIndex != -1) {
        const QImage state = TSystemIconPainter::Image(stateIndex, iconSize);
        // The position moves on only when an image was really obtained, so a failed lookup leaves
        // no gap.
        if (!state.isNull()) {
            pPainter->drawImage(QRect(x, iconTop, iconSize, iconSize), state);
            x += iconSize + 2;
        }
    }
    const QRect iconRect(x, iconTop, iconSize, iconSize);
    if (!icon.isNull()) {
        const bool ghosted = pIndex.data(TDirTreeModel::GhostedRole).toBool();
        icon.paint(pPainter, iconRect, Qt::AlignCenter, ghosted ? QIcon::Disabled : QIcon::Normal);
        x += iconSize + 2;
    }
    // Comes after the icon so that the overlay covers its corner. It uses the icon's rectangle,
    // which was fixed before x moved past the icon.
    if (pIndex.column() == 0)
        PaintOverlay(pPainter, iconRect, IndexOr(pIndex.data(TDirTreeModel::OverlayRole), -1));
    const int textOffset = x;

    // The indicator bar behind the texts.
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    const bool showBars = options ? options->property("ShowInidcatorBarsInTree").toBool() : fShowBars;
    const double fraction = pIndex.data(TDirTreeModel::BarFractionRole).toDouble();
    // A negative fraction marks a node without a bar.
    if (showBars && fraction >= 0) {
        // The line can be wider than the widget, so the bar's full length is limited to the
        // widget's right edge. Otherwise a fraction of 1 could run out of view and look no
        // different from a smaller one.
        const int clientRight = widget ? widget->rect().right() : cell.right();
        const QRect area(QPoint(textOffset + 1, cell.top() + 1),
                         QPoint(qMin(cell.right(), clientRight) - 1, cell.bottom() - 1));
        const int length = BarLength(area.width(), fraction);
        if (length > 0 && area.height() > 0) {
            ITreeNodeHost& host = TreeNodeHost();
            QColor from =
                host.ToColor(options ? options->property("IndicatorBarColor1").toUInt() : 0xFFFFFF - 0x0F0F);
            QColor to =
                host.ToColor(options ? options->property("IndicatorBarColor2").toUInt() : 0xFF8080);
            // Over a selected line the bar lets the highlight through, so that its text stays readable.
            if (option.state & QStyle::State_Selected) {
                from.setAlpha(96);
                to.setAlpha(96);
            }
            // The gradient spans the whole area and not just the filled part, so a colour always
            // stands for the same position: a bar at a quarter shows only the first quarter of the
            // blend.
            QLinearGradient gradient(area.topLeft(), area.topRight());
            gradient.setColorAt(0, from);
            gradient.setColorAt(1, to);
            pPainter->fillRect(QRect(area.left(), area.top(), length, area.height()), gradient);
        }
    }

    // Value, share and caption; ampersands stay literal (plain text drawing).
    QFont font = option.font;
    if (pIndex.data(TDirTreeModel::BoldRole).toBool())
        font.setBold(true);
    pPainter->setFont(font);
    // These are the metrics of the option's font, not of the bold one set on the painter, because
    // WidthOf adds the bold widening itself.
    const QFontMetrics metrics(option.font);
    const bool selected = option.state & QStyle::State_Selected;
    QColor color = pIndex.data(Qt::ForegroundRole).value<QColor>();
    // The selection's text colour takes precedence over the model's own colour, which might not be
    // readable on the highlight.
    if (selected || !color.isValid())
        color = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    pPainter->setPen(color);
    const int indent =
        qobject_cast<const QTreeView*>(widget) ? static_cast<const QTreeView*>(widget)->indentation() : 20;
    const int space = metrics.horizontalAdvance(u' ');
    const int valueWidth = ValueColumnWidth(pIndex, metrics, indent);
    const QRect row(x, cell.top(), cell.right() - x, cell.height());
    pPainter->drawText(QRect(x, row.top(), valueWidth, row.height()), Qt::AlignRight | Qt::AlignVCenter,
                       pIndex.data(TDirTreeModel::ValueTextRole).toString());
    x += valueWidth + 3 * space;
    const QString percent = pIndex.data(TDirTreeModel::PercentTextRole).toString();
    const int percentWidth = metrics.horizontalAdvance(PercentTemplate);
    // Without a share its column is dropped and the caption moves up to the value.
    if (!percent.isEmpty()) {
        pPainter->drawText(QRect(x, row.top(), percentWidth, row.height()), Qt::AlignRight | Qt::AlignVCenter,
                           percent);
        x += percentWidth + 3 * space;
    }
    // A name wider than the room left ends in an ellipsis; a root's path
    // keeps its start and its last folder.
    const int captionWidth = qMax(0, cell.right() - x);
    // Uses the metrics of the font really drawn, bold included, so the shortened text fits the
    // room left.
    const QString caption = QFontMetrics(font).elidedText(
        pIndex.data(TDirTreeModel::CaptionRole).toString(),
        pIndex.data(TDirTreeModel::IsRootRole).toBool() ? Qt::ElideMiddle : Qt::ElideRight, captionWidth);
    pPainter->drawText(QRect(x, row.top(), captionWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       caption);
    Q_UNUSED(text);
    pPainter->restore();
}

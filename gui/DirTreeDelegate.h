#pragma once

#include <QStyledItemDelegate>

class TDirTreeModel;

// Draws a directory-tree line: the indicator bar behind it, the value
// right-aligned in a column wide enough for the values of its level, the
// share of the parent's value, then the caption.
class TDirTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDirTreeDelegate(QObject* pParent = nullptr);

    void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption,
               const QModelIndex& pIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;

    // The width of the node's value column in the font's metrics; the
    // columns of a level line up and leave room for the widest sibling.
    static int ValueColumnWidth(const QModelIndex& pIndex, const QFontMetrics& pMetrics, int pIndent);
    // Draws an overlay index over an icon's rectangle: a link arrow for 1,
    // an error mark for 61; false (nothing drawn) for any other index.
    static bool PaintOverlay(QPainter* pPainter, const QRect& pIconRect, int pOverlayIndex);
    // Draws the item as the style does (background, selection, check box and
    // what the option still carries); a box the index takes no check in is
    // drawn disabled and empty. The box's rectangle; empty without a box.
    static QRect DrawItem(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex);
    // The length of the bar in an area of the width for a fraction (none below 0).
    static int BarLength(int pAreaWidth, double pFraction);

    // Bars are drawn while set (the options' switch is read at each paint
    // when there are options).
    void SetShowBars(bool pValue) { fShowBars = pValue; }

private:
    bool fShowBars = true;
};

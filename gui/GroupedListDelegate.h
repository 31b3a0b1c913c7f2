#pragma once

#include "DetailsListDelegate.h"

// Draws the rows of the Extensions and Users lists as the Details list's
// delegate does, and, while the list's bar chart is shown, a square of each
// key's chart colour left of its icon, and over it, once the chart is high
// enough to read, a shadowed box of that colour as high as the row.
class TGroupedListDelegate : public TDetailsListDelegate {
    Q_OBJECT
public:
    // What the cells give besides the Details list's roles.
    enum TRole {
        ChartColorRole = Qt::UserRole + 64, // the key's chart colour (TColor); none: no square
        ColorBoxRole,                       // true: the shadowed box is drawn as well
    };
    explicit TGroupedListDelegate(QObject* pParent = nullptr);

    void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption,
               const QModelIndex& pIndex) const override;

    // The box's left edge right of the cell's start, and its shadow.
    static constexpr int BoxIndent = 2;
    static constexpr int BoxShadow = 1;

protected:
    void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const override;
};

#pragma once

#include <QHeaderView>

class QTreeView;

// A header whose sort arrow points the way the rows run: up while the
// smallest value is on top (ascending), down while the largest is. Qt's
// header draws the opposite arrow, so that a list sorted largest first
// would show an arrow pointing up.
class TSortArrowHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TSortArrowHeader(Qt::Orientation pOrientation, QWidget* pParent = nullptr);
    // Replaces the view's header by one of these with the same settings.
    static void Install(QTreeView* pView);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* pOption, int pLogicalIndex) const override;
};

#pragma once

#include <QStyledItemDelegate>

class TKovShellTree;

// Draws a shell tree's row: a separator as a line, otherwise the check-box
// image (with check boxes on), the icon (the selected one when selected), its
// overlay, and the caption; the node under a drag is drawn as selected.
class TKovShellTreeDelegate : public QStyledItemDelegate {
public:
    explicit TKovShellTreeDelegate(TKovShellTree* tree);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The check box's place within a row's rectangle.
    static QRect CheckBoxRect(const QRect& row);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TKovShellTree* fTree;
};

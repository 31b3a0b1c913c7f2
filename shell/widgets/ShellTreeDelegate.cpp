/*
 * Paints and measures the rows of a shell tree, reading the node's data through the model's roles.
 * Separators are drawn here in full; other rows go to the Qt base class, which calls back into
 * initStyleOption for icon and selection. The width added in sizeHint must match the shift made in
 * paint.
 */
#include "ShellTreeDelegate.h"

#include "SelectionStateImageList.h"
#include "ShellTree.h"
#include "ShellTreeModel.h"
#include "SystemIconPainter.h"

#include <QApplication>
#include <QPainter>

namespace {
constexpr int StateImageSize = 16;
constexpr int StateImageGap = 2;
} // namespace

TKovShellTreeDelegate::TKovShellTreeDelegate(TKovShellTree* tree) : QStyledItemDelegate(tree), fTree(tree) {}

// Centres the box vertically: a row 20 high starting at y 100 puts it at 100 + (20 - 16) / 2 =
// 102.
QRect TKovShellTreeDelegate::CheckBoxRect(const QRect& row)
{
    return QRect(row.left(), row.top() + (row.height() - StateImageSize) / 2, StateImageSize, StateImageSize);
}

void TKovShellTreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (fTree->DropNode() && fTree->NodeOf(index) == fTree->DropNode())
        option->state |= QStyle::State_Selected;
    // Tested after the drop mark is set, so a drop target gets its selected icon too.
    if (option->state & QStyle::State_Selected) {
        const QIcon selected = index.data(TKovShellTreeModel::SelectedIconRole).value<QIcon>();
        if (!selected.isNull())
            option->icon = selected;
    }
}

void TKovShellTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    if (index.data(TKovShellTreeModel::SeparatorRole).toBool()) {
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        const int y = option.rect.center().y();
        painter->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
        painter->restore();
        return;
    }
    QStyleOptionViewItem opt(option);
    if (const TKovSelectionStateImageList* states = fTree->Checkboxes() ? fTree->StateImages() : nullptr) {
        const int state = index.data(TKovShellTreeModel::StateImageRole).toInt();
        if (state >= 0 && state < states->Count())
            painter->drawImage(CheckBoxRect(option.rect), states->Image(state));
        // The caption moves right by 18 pixels even when no state is known, so captions stay
        // aligned.
        opt.rect.setLeft(opt.rect.left() + StateImageSize + StateImageGap);
    }
    QStyledItemDelegate::paint(painter, opt, index);
    const int overlay = index.data(TKovShellTreeModel::OverlayRole).toInt();
    if (overlay >= 0) {
        // The base class filled its own copy of the option, so the icon must be set again here
        // before the style can tell where it lies.
        QStyleOptionViewItem iconOpt(opt);
        initStyleOption(&iconOpt, index);
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        const QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &iconOpt, w);
        const QImage image = TSystemIconPainter::Overlay(overlay, iconRect.width());
        if (!image.isNull())
            painter->drawImage(iconRect.topLeft(), image);
    }
}

QSize TKovShellTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Half the normal height but at least 6: 20 gives 10, 10 gives 6.
    if (index.data(TKovShellTreeModel::SeparatorRole).toBool())
        return QSize(size.width(), qMax(size.height() / 2, 6));
    if (fTree->Checkboxes())
        size.rwidth() += StateImageSize + StateImageGap;
    return size;
}

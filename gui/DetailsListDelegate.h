#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

// Draws a Details row's cells: the first visible column with the state
// image, the element's icon (ghosted for a greyed-out element) and its
// overlay; the share column as a percentage bar; every other cell as the
// style draws it, in the font and colour the list gives.
class TDetailsListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TDetailsListDelegate(QObject* pParent = nullptr);

    void paint(QPainter* pPainter, const QStyleOptionViewItem& pOption,
               const QModelIndex& pIndex) const override;
    // A bar cell is wide enough to show the share at a glance.
    QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;
    static constexpr int BarMinimumWidth = 80;

    // The icon of the first visible column: the state image (when there is
    // one) left of the element's icon, which is ghosted when asked and
    // carries the overlay. A null pixmap without an icon.
    static QPixmap CellIcon(int pStateIndex, int pImageIndex, int pOverlayIndex, bool pGhosted);

protected:
    void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const override;

private:
    // Rows repeat few icons: each kind is composed once.
    mutable QHash<QString, QPixmap> fIcons;
};

/*
 * Lays out and paints tabs so that captions at the left or right side read horizontally, and links
 * icons to pages by index. The constructor puts the custom bar in place before the control has
 * pages. An image index is kept as a dynamic property on the page widget itself, so it outlives a
 * change of the image list and can be applied again.
 */
#include "PageControl.h"

#include <QStyleOptionTab>
#include <QStylePainter>

TKovTabBar::TKovTabBar(QWidget* pParent) : QTabBar(pParent) {}

static bool sideways(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedWest || shape == QTabBar::RoundedEast || shape == QTabBar::TriangularWest ||
           shape == QTabBar::TriangularEast;
}

// Qt reports a sideways tab already turned, so the size is turned back to wide and low. The 28
// covers what paintEvent uses, 8 left, 4 after the icon and 4 right, plus 12 to spare: a 60 pixel
// caption with a 16 pixel icon gets at least 104.
QSize TKovTabBar::tabSizeHint(int pIndex) const
{
    QSize s = QTabBar::tabSizeHint(pIndex);
    if (sideways(shape())) {
        s.transpose();
        s.setWidth(qMax(s.width(), fontMetrics().horizontalAdvance(tabText(pIndex)) + iconSize().width() + 28));
    }
    return s;
}

void TKovTabBar::paintEvent(QPaintEvent* pEvent)
{
    if (!sideways(shape())) {
        QTabBar::paintEvent(pEvent);
        return;
    }
    QStylePainter p(this);
    for (int i = 0; i < count(); ++i) {
        QStyleOptionTab tab;
        initStyleOption(&tab, i);
        p.drawControl(QStyle::CE_TabBarTabShape, tab);
        // The caption (and image) upright, left-aligned in the tab.
        QRect r = tab.rect.adjusted(8, 0, -4, 0);
        if (!tab.icon.isNull()) {
            const QSize is = iconSize();
            p.drawPixmap(r.left(), r.top() + (r.height() - is.height()) / 2, tab.icon.pixmap(is));
            r.setLeft(r.left() + is.width() + 4);
        }
        QFont f = font();
        f.setBold(isTabVisible(i) && tab.state & QStyle::State_Selected);
        p.setFont(f);
        p.setPen(palette().color(isTabEnabled(i) ? QPalette::WindowText : QPalette::PlaceholderText));
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, tab.text);
    }
}

TKovPageControl::TKovPageControl(QWidget* pParent) : QTabWidget(pParent)
{
    setTabBar(new TKovTabBar(this));
    connect(this, &QTabWidget::currentChanged, this, &TKovPageControl::Changed);
}

void TKovPageControl::SetActivePageIndex(int pValue)
{
    if (pValue != currentIndex())
        setCurrentIndex(pValue);
}

void TKovPageControl::SetImages(const QList<QIcon>& pImages)
{
    fImages = pImages;
    for (int i = 0; i < count(); ++i)
        SetPageImageIndex(i, PageImageIndex(i));
}

void TKovPageControl::SetPageImageIndex(int pPage, int pImageIndex)
{
    QWidget* page = widget(pPage);
    if (!page)
        return;
    page->setProperty("imageIndex", pImageIndex);
    // The index stays stored even when it lies outside the list and shows no icon, so a later
    // SetImages with a longer list can bring the icon up.
    setTabIcon(pPage, pImageIndex > 0 && pImageIndex < fImages.size() ? fImages[pImageIndex] : QIcon());
}

int TKovPageControl::PageImageIndex(int pPage) const
{
    const QWidget* page = widget(pPage);
    return page ? page->property("imageIndex").toInt() : 0;
}

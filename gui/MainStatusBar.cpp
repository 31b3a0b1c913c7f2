#include "MainStatusBar.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace {
constexpr int DesignWidths[TMainStatusBar::PanelCount] = {280, 100, 100, 280, 50, 41};
}

TMainStatusBar::TMainStatusBar(QWidget* pParent) : QStatusBar(pParent)
{
    setObjectName(QStringLiteral("MainStatusBar"));
    setSizeGripEnabled(false);
    setMouseTracking(true);
    for (int i = 0; i < PanelCount; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMouseTracking(true);
        label->setTextFormat(Qt::PlainText);
        label->setFixedWidth(DesignWidths[i]);
        // Clicks reach the bar, which finds the panel by position.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (i == 5)
            label->setAlignment(Qt::AlignCenter);
        addPermanentWidget(label, i == 3 ? 1 : 0);
        fPanels[i] = label;
    }
}

QString TMainStatusBar::PanelText(int pPanel) const
{
    return fPanels.at(pPanel)->text();
}

void TMainStatusBar::SetPanelText(int pPanel, const QString& pText)
{
    QLabel* panel = fPanels.at(pPanel);
    panel->setText(pText);
    if (pPanel > 2)
        return;
    // The free space, the count and the size keep their designed widths
    // unless a text (a long count, a language's longer words) needs more:
    // then the status texts give way.
    // The label's frame, margins and its indent of half an "x" beside a frame.
    const QFontMetrics metrics(panel->font());
    const QMargins margins = panel->contentsMargins();
    const int needed = metrics.horizontalAdvance(pText) + 2 * panel->frameWidth() + margins.left() +
                       margins.right() + 2 * panel->margin() + metrics.horizontalAdvance(u'x') + 4;
    const int width = std::max(DesignWidths[pPanel], needed);
    if (width == panel->minimumWidth())
        return;
    SetPanelWidth(pPanel, width);
    if (fFormWidth > 0)
        LayoutPanels(fFormWidth);
}

int TMainStatusBar::PanelWidth(int pPanel) const
{
    // The fixed width, also before the bar's layout has placed the panel.
    return fPanels.at(pPanel)->minimumWidth();
}

void TMainStatusBar::SetPanelWidth(int pPanel, int pWidth)
{
    fPanels.at(pPanel)->setFixedWidth(std::max(0, pWidth));
}

int TMainStatusBar::PanelAt(int pX) const
{
    // Where the layout put the panels: the bar's margins and the gaps
    // between panels belong to the panel on their right.
    for (int i = 0; i < PanelCount; ++i)
        if (pX <= fPanels[i]->geometry().right())
            return i;
    return -1;
}

int TMainStatusBar::TextWidth(const QString& pText) const
{
    return QFontMetrics(font()).horizontalAdvance(pText);
}

void TMainStatusBar::LayoutPanels(int pFormWidth)
{
    fFormWidth = pFormWidth;
    // The bar's own margins and the gaps between the panels come off first.
    const int gaps = layout() ? layout()->spacing() * PanelCount + 2 * 4 : 0;
    const int fixed = PanelWidth(0) + PanelWidth(1) + PanelWidth(2) + PanelWidth(5) + std::max(0, gaps);
    SetPanelWidth(4, std::max(0, std::min(TextWidth(PanelText(4)) + 15, pFormWidth - fixed - 280)));
    SetPanelWidth(3, std::max(0, pFormWidth - fixed - PanelWidth(4)));
}

void TMainStatusBar::mousePressEvent(QMouseEvent* pEvent)
{
    fLastMouseDownPanel = PanelAt(int(pEvent->position().x()));
    QStatusBar::mousePressEvent(pEvent);
}

void TMainStatusBar::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (fLastMouseDownPanel < 0)
        fLastMouseDownPanel = PanelAt(int(pEvent->position().x()));
    if (fLastMouseDownPanel >= 0)
        emit PanelDoubleClicked(fLastMouseDownPanel);
    QStatusBar::mouseDoubleClickEvent(pEvent);
}

void TMainStatusBar::contextMenuEvent(QContextMenuEvent* pEvent)
{
    const int panel = PanelAt(pEvent->pos().x());
    if (panel >= 0)
        emit PanelContextMenu(panel, pEvent->globalPos());
}

bool TMainStatusBar::event(QEvent* pEvent)
{
    // The panels leave the mouse to the bar, so the bar shows the tip of the
    // panel under the cursor: panel 2 its whole text when it is cut off,
    // every panel its own tool tip (the scan service's panel how to install
    // the service).
    if (pEvent->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(pEvent);
        const int panel = PanelAt(help->pos().x());
        const QString tip = PanelToolTip(panel);
        if (tip.isEmpty()) {
            QToolTip::hideText();
            pEvent->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this, fPanels.at(panel)->geometry());
        }
        return true;
    }
    return QStatusBar::event(pEvent);
}

QString TMainStatusBar::PanelToolTip(int pPanel) const
{
    if (pPanel < 0 || pPanel >= PanelCount)
        return QString();
    if (pPanel == 2 && PanelWidth(2) < TextWidth(PanelText(2)) + 6)
        return PanelText(2);
    return fPanels.at(pPanel)->toolTip();
}

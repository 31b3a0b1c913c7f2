/*
 * Keeps the height of the box fixed to what its layout, or without one its size hint, asks for,
 * and works it out again after layout requests, showing and changes of parent.
 */
#include "GroupBox.h"

#include <QEvent>
#include <QLayout>

TKovGroupBox::TKovGroupBox(QWidget* pParent) : QGroupBox(pParent) {}

TKovGroupBox::TKovGroupBox(const QString& pTitle, QWidget* pParent) : QGroupBox(pTitle, pParent) {}

void TKovGroupBox::SetAutoSize(bool pValue)
{
    if (pValue == fAutoSize)
        return;
    fAutoSize = pValue;
    if (!pValue) {
        // Lifts the fixed height set by AdjustHeight, which would otherwise stay in force.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    AdjustHeight();
}

void TKovGroupBox::AdjustHeight()
{
    if (!parentWidget() || !fAutoSize || fAutoResizeInProgress)
        return;
    // Activating the layout and fixing the height can lead back into this method through event();
    // the flag ends such nested calls at once.
    fAutoResizeInProgress = true;
    if (layout()) {
        layout()->invalidate();
        layout()->activate();
    }
    const int h = layout() ? layout()->totalMinimumSize().height() : minimumSizeHint().height();
    setFixedHeight(qMax(h, layout() ? layout()->totalSizeHint().height() : sizeHint().height()));
    fAutoResizeInProgress = false;
}

bool TKovGroupBox::event(QEvent* pEvent)
{
    const bool result = QGroupBox::event(pEvent);
    if (pEvent->type() == QEvent::LayoutRequest || pEvent->type() == QEvent::Show ||
        pEvent->type() == QEvent::ParentChange)
        AdjustHeight();
    return result;
}

/*
 * Hosts the one control that CreateControlObject supplies and stretches it over the whole widget.
 * Creation is a virtual call, so it waits for InitComControl instead of running in the
 * constructor. After that the two event handlers settle what becomes of keys and wheel turns.
 */
#include "DotNetControl.h"

#include "KovChartView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

TDotNetControl::TDotNetControl(QWidget* pParent) : QWidget(pParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
}

TDotNetControl::~TDotNetControl() = default;

bool TDotNetControl::InitComControl()
{
    if (!fCreated) {
        // Set before the attempt, so creation runs once even when it yields nothing or throws;
        // later calls then return false.
        fCreated = true;
        fObject = CreateControlObject();
        if (fObject.Control) {
            fObject.Control->setParent(this);
            layout()->addWidget(fObject.Control);
            setFocusProxy(fObject.Control);
        }
    }
    return fObject.Control != nullptr;
}

TDotNetObject TDotNetControl::CreateControlObject() { return {}; }

void TDotNetControl::keyPressEvent(QKeyEvent* pEvent)
{
    // Reached when the control has had the key.
    if (fFormKeyPreview) {
        pEvent->ignore();
        return;
    }
    const int key = TKovChartView::VirtualKeyOf(pEvent);
    if (key >= 33 && key <= 126)
        pEvent->accept();
    else
        pEvent->ignore();
}

void TDotNetControl::wheelEvent(QWheelEvent* pEvent)
{
    pEvent->accept();
    // A wheel event the control ignores climbs back to this parent, and without the flag it would
    // be forwarded again without end.
    if (fObject.Control && !fForwardingWheel) {
        fForwardingWheel = true;
        QWheelEvent forwarded(pEvent->position(), pEvent->globalPosition(), pEvent->pixelDelta(),
                              pEvent->angleDelta(), pEvent->buttons(), pEvent->modifiers(), pEvent->phase(),
                              pEvent->inverted());
        QCoreApplication::sendEvent(fObject.Control, &forwarded);
        fForwardingWheel = false;
    }
}

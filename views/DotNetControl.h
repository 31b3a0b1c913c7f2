#pragma once

#include "DotNetObjectFactory.h"

#include <QPoint>
#include <QWidget>

// The host of one outside control: a widget that makes the control once,
// through its creation operation, and lays it over its whole area.
//
// Keys typed over the control go to the control's handler first. With key
// preview the window sees them afterwards; without it the printable keys
// (virtual key codes 33 to 126) stop at the host. The wheel always belongs
// to the control: it never scrolls the page around it.
class TDotNetControl : public QWidget {
    Q_OBJECT
public:
    explicit TDotNetControl(QWidget* pParent = nullptr);
    ~TDotNetControl() override;

    // Makes the control (once) and shows it; false when no control came.
    bool InitComControl();
    QWidget* HostedControl() const { return fObject.Control; }
    const TDotNetObject& HostedObject() const { return fObject; }

    bool FormKeyPreview() const { return fFormKeyPreview; }
    void SetFormKeyPreview(bool pValue) { fFormKeyPreview = pValue; }

    QPoint ClientToScreen(const QPoint& pClientPoint) const { return mapToGlobal(pClientPoint); }

protected:
    // The creation operation: the object to host. The default makes none;
    // the charts make theirs through the object factory.
    virtual TDotNetObject CreateControlObject();

    void keyPressEvent(QKeyEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    TDotNetObject fObject;
    bool fCreated = false;
    bool fFormKeyPreview = false;
    bool fForwardingWheel = false;
};

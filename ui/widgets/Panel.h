#pragma once

#include "ColorHelper.h"
#include "GraphicsUtils.h"

#include <QFrame>

// A panel with an optional gradient background, a header font and a drawn
// border of BorderWidth pixels in the panel's colour darkened by half.
class TKovPanel : public QFrame {
    Q_OBJECT
public:
    explicit TKovPanel(QWidget* pParent = nullptr);

    TColor GradientColor1 = clBtnFace;
    TColor GradientColor2 = clBtnFace;
    TColor GradientColor3 = clBtnFace;
    TGradientDirection Direction = TGradientDirection::gdVertical;
    bool GradientActive = false;
    int BorderWidth = 0;
    TColor Color() const;
    void SetColor(TColor pColor);
    bool TextAsHeader() const { return fTextAsHeader; }
    void SetTextAsHeader(bool pValue);
    // Fonts of the panel's labels: white on a dark panel, bold and 1.2 times
    // as large as a header.
    void ApplyFont();

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    bool fTextAsHeader = true;
    QFont fBaseFont;
};

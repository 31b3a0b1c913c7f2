/*
 * Paints a panel in layers and derives its text colour and font from its background and its header
 * flag. SetColor and SetTextAsHeader both end in ApplyFont, which reads the state they have just
 * changed. paintEvent lets the frame draw first, then the gradient, and the border last so that
 * the gradient does not cover it.
 */
#include "Panel.h"

#include <QPainter>

TKovPanel::TKovPanel(QWidget* pParent) : QFrame(pParent)
{
    setObjectName(QStringLiteral("KovPanel"));
    fBaseFont = font();
    ApplyFont();
}

TColor TKovPanel::Color() const
{
    return FromQColor(palette().color(QPalette::Window));
}

void TKovPanel::SetColor(TColor pColor)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(pColor));
    setPalette(pal);
    setAutoFillBackground(true);
    ApplyFont();
}

void TKovPanel::SetTextAsHeader(bool pValue)
{
    fTextAsHeader = pValue;
    ApplyFont();
}

void TKovPanel::ApplyFont()
{
    QPalette pal = palette();
    if (TColorHelper::IsDark(Color()) && TColorHelper::IsDark(FromQColor(pal.color(QPalette::WindowText))))
        pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    // Starts from the font saved in the constructor, not the current one, so repeated calls do not
    // enlarge it further: 10 points give 12 each time.
    QFont f = fBaseFont;
    if (fTextAsHeader) {
        f.setBold(true);
        f.setPointSizeF(RoundHalfEven(f.pointSizeF() * 1.2));
    }
    setFont(f);
}

void TKovPanel::paintEvent(QPaintEvent* pEvent)
{
    QFrame::paintEvent(pEvent);
    QPainter p(this);
    if (GradientActive)
        DrawGradient(p, Direction, rect(), GradientColor1, GradientColor2, GradientColor3);
    if (BorderWidth != 0 && frameShape() == QFrame::NoFrame) {
        const TColor c = Color();
        // A luminance of 200 gives -100 for each of the three amounts.
        const TColor border = TColorHelper::IncreaseRgbValues(c, RoundHalfEven(TColorHelper::Luminance(c) * -0.5),
                                                              RoundHalfEven(TColorHelper::Luminance(c) * -0.5),
                                                              RoundHalfEven(TColorHelper::Luminance(c) * -0.5));
        p.setPen(QPen(ToQColor(border), BorderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(BorderWidth - 1, BorderWidth - 1), QPoint(width() - 1, height() - 1)));
    }
}

/*
 * Drives a Qt progress bar from its own minimum, maximum and position. The setters store their
 * value first and then push it to Qt, through ApplyRange for the range and the marquee. Steps end
 * the marquee, move the position and pass the new fraction to the launcher entry.
 */
#include "ProgressBar.h"

#include "ApplicationHelper.h"
#include "TaskbarProgress.h"

TKovProgressBar::TKovProgressBar(QWidget* pParent) : QProgressBar(pParent)
{
    ApplyRange();
}

void TKovProgressBar::ApplyRange()
{
    // Qt draws a busy bar when minimum and maximum are both 0. fMin, fMax and fPosition keep their
    // values, so the normal bar can be restored.
    if (fMarquee) {
        setRange(0, 0);
        return;
    }
    setRange(fMin, qMax(fMin, fMax));
    setValue(qBound(fMin, fPosition, qMax(fMin, fMax)));
}

void TKovProgressBar::SetMax(int pValue)
{
    fMax = pValue;
    ApplyRange();
}

void TKovProgressBar::SetMin(int pValue)
{
    fMin = pValue;
    ApplyRange();
}

void TKovProgressBar::SetPosition(int pValue)
{
    // A maximum below the minimum counts as the minimum, which keeps the bounds in order for
    // qBound. During a marquee the position is only stored, and ApplyRange shows it later.
    fPosition = qBound(fMin, pValue, qMax(fMin, fMax));
    if (!fMarquee)
        setValue(fPosition);
}

void TKovProgressBar::SetMarquee(bool pValue)
{
    if (pValue == fMarquee)
        return;
    fMarquee = pValue;
    ApplyRange();
    UpdateTaskbar();
}

void TKovProgressBar::StepIt()
{
    StepBy(fStep);
}

void TKovProgressBar::StepBy(int pDelta)
{
    SetMarquee(false);
    SetPosition(fPosition + pDelta);
    UpdateTaskbar();
    TApplicationHelper::ProcessPaintMessages();
}

void TKovProgressBar::StepIt(int pDelta, const QString&, const QString&)
{
    StepBy(pDelta);
}

void TKovProgressBar::Show()
{
    SetPosition(0);
    setVisible(true);
}

void TKovProgressBar::Close()
{
    SetPosition(0);
    setVisible(false);
}

void TKovProgressBar::SetShowInTaskbar(bool pValue)
{
    const bool was = fShowInTaskbar;
    fShowInTaskbar = pValue;
    if (was && !pValue)
        TTaskbarProgress::Update(0, false);
    else
        UpdateTaskbar();
}

void TKovProgressBar::UpdateTaskbar()
{
    if (!fShowInTaskbar)
        return;
    const int span = fMax - fMin;
    // With minimum 0, maximum 200 and position 50 this passes 0.25. An empty range gives 0.0 and
    // avoids a division by zero.
    TTaskbarProgress::Update(fMarquee || span <= 0 ? 0.0 : double(fPosition - fMin) / span, true);
}

void TKovProgressBar::RemoveBorder()
{
    // The style draws no extra edge around the bar: hiding and showing it
    // again is all that is left of this.
    const bool visible = isVisible();
    hide();
    setVisible(visible);
}

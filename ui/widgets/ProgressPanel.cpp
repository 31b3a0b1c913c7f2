/*
 * Counts work items and turns position and elapsed time into the texts and the bar. StepBy starts
 * the clock if needed, widens the maximum if needed and goes through SetPosition to Display, which
 * redraws at a limited rate. The position is stored even when the redraw is skipped, so the labels
 * may lag behind it for a moment. The bar is a child that gets its range, position, marquee and
 * launcher setting from here.
 */
#include "ProgressPanel.h"

#include "ApplicationHelper.h"
#include "ProgressBar.h"
#include "ProgressClock.h"
#include "ProgressTexts.h"

#include <QGridLayout>
#include <QLabel>

namespace {

QString number(qint64 value)
{
    return ProgressTexts::Count(value);
}

} // namespace

TProgressPanel::TProgressPanel(QWidget* pParent) : QGroupBox(pParent)
{
    setObjectName(QStringLiteral("ProgressPanel"));
    setTitle(QStringLiteral("Progress"));
    auto* grid = new QGridLayout(this);
    // Plain text keeps Qt from reading markup in a caption that a caller sets.
    const auto label = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    fCaptionLeft = label(QStringLiteral("Items left:"));
    fCaptionDone = label(QStringLiteral("Items done:"));
    fCaptionTimeLeft = label(QStringLiteral("Time left:"));
    fCaptionTimeNeeded = label(QStringLiteral("Time needed:"));
    fItemsLeft = label(QStringLiteral("0"));
    fItemsDone = label(QStringLiteral("0"));
    fTimeLeft = label(QStringLiteral("00:00"));
    fTimeNeeded = label(QStringLiteral("00:00"));
    fItemsLeft->setObjectName(QStringLiteral("ItemsLeft"));
    fItemsDone->setObjectName(QStringLiteral("ItemsDone"));
    fTimeLeft->setObjectName(QStringLiteral("TimeLeft"));
    fTimeNeeded->setObjectName(QStringLiteral("TimeNeeded"));
    grid->addWidget(fCaptionLeft, 0, 0);
    grid->addWidget(fItemsLeft, 0, 1);
    grid->addWidget(fCaptionTimeLeft, 0, 3);
    grid->addWidget(fTimeLeft, 0, 4);
    grid->addWidget(fCaptionDone, 1, 0);
    grid->addWidget(fItemsDone, 1, 1);
    grid->addWidget(fCaptionTimeNeeded, 1, 3);
    grid->addWidget(fTimeNeeded, 1, 4);
    // Column 2 holds no widget. It takes the spare width and keeps the item counts apart from the
    // times.
    grid->setColumnStretch(2, 1);
    grid->setColumnMinimumWidth(2, 12);
    fBar = new TKovProgressBar(this);
    fBar->setTextVisible(false);
    grid->addWidget(fBar, 2, 0, 1, 5);
    // These setters touch the labels and the bar, so they come after all of them are created. The
    // bar starts with a maximum of 100 of its own and has to be brought to the panel's 0.
    SetValueAlign(Qt::AlignLeft);
    SetMax(0);
    SetMin(0);
    SetPosition(0);
}

void TProgressPanel::SetValueAlign(Qt::Alignment pValue)
{
    fValueAlign = pValue;
    for (QLabel* l : {fItemsLeft, fItemsDone, fTimeLeft, fTimeNeeded})
        l->setAlignment(pValue | Qt::AlignVCenter);
}

// The colon is added here, so callers pass the caption without one.
void TProgressPanel::SetCaptionLeft(const QString& pText) { fCaptionLeft->setText(pText + u':'); }
void TProgressPanel::SetCaptionDone(const QString& pText) { fCaptionDone->setText(pText + u':'); }
void TProgressPanel::SetCaptionTimeLeft(const QString& pText) { fCaptionTimeLeft->setText(pText + u':'); }
void TProgressPanel::SetCaptionTimeNeeded(const QString& pText) { fCaptionTimeNeeded->setText(pText + u':'); }

// Starts a new run: the clock and the position are reset and the display is forced, past the
// refresh limit. The launcher entry is switched on after the bar has been reset, so it begins with
// the reset position.
void TProgressPanel::Start()
{
    fStart = ProgressClock::NowMs();
    fPosition = 0;
    Display(true);
    fBar->SetShowInTaskbar(fShowInTaskbar);
    fLastRefresh = ProgressClock::NowMs();
}

void TProgressPanel::Show()
{
    QGroupBox::show();
    Start();
}

// Takes the progress off the launcher entry. The panel stays visible and counts as started, so a
// later step goes on with the old start time unless Start is called.
void TProgressPanel::Close()
{
    fBar->SetShowInTaskbar(false);
}

void TProgressPanel::StepBy(int pDelta)
{
    // The first real step ends the waiting marquee, unless AlwaysWait asks to keep it.
    if (!fAlwaysWait)
        SetWait(false);
    if (!Started())
        Start();
    // The maximum grows with the work: at position 9 of 10 a step of 3 makes it 12. Without this
    // SetPosition would drop the step, because it ignores positions above the maximum.
    const int next = fPosition + pDelta;
    if (next > fMax)
        SetMax(next);
    SetPosition(next);
}

void TProgressPanel::SetMax(int pValue)
{
    fBar->SetMax(pValue);
    fItemsLeft->setText(number(qint64(pValue) - fPosition - fMin));
    fMax = pValue;
}

void TProgressPanel::SetMin(int pValue)
{
    fMin = pValue;
    fBar->SetMin(pValue);
    fItemsLeft->setText(number(qint64(fMax) - fPosition - fMin));
}

void TProgressPanel::SetWait(bool pValue)
{
    // StepBy calls this at each step, so the early return saves repeated painting.
    if (pValue == fWait)
        return;
    fWait = pValue;
    fBar->SetMarquee(pValue);
    TApplicationHelper::ProcessPaintMessages();
}

void TProgressPanel::SetShowInTaskbar(bool pValue)
{
    // Before the start the wish is only remembered; Start hands it to the bar.
    fShowInTaskbar = pValue;
    if (Started() && parentWidget())
        fBar->SetShowInTaskbar(pValue);
}

void TProgressPanel::SetPosition(int pValue)
{
    // A position above the maximum is dropped, not cut down to it.
    if (pValue > fMax)
        return;
    fPosition = pValue;
    Display(false);
}

void TProgressPanel::Display(bool pForce)
{
    const qint64 now = ProgressClock::NowMs();
    // At a rate of 400 ms and a last refresh at 1000, a call at 1400 is skipped and one at 1401
    // draws. Reaching the maximum draws regardless, so the final numbers do not stay stale. A
    // panel not yet started is not limited.
    if (Started() && !pForce && !(now - fLastRefresh > qint64(fRefreshRate) || fPosition == fMax))
        return;
    fLastRefresh = now;
    fItemsLeft->setText(number(qint64(fMax) - fPosition));
    fItemsDone->setText(number(qint64(fPosition) - fMin));
    fBar->SetPosition(fPosition);
    const qint64 hour = 3600 * 1000;
    // Position equal to minimum would also make the estimate below divide by zero.
    if (!Started() || fPosition == fMin) {
        // Nothing done yet: nothing to estimate from.
        fTimeLeft->setText(QStringLiteral("00:00"));
    } else {
        const qint64 elapsed = now - fStart;
        // Assumes that the remaining items take as long as those done. With 50 of 200 items done
        // in 10000 ms the total is 40000 ms, which leaves about 30000 ms. The differences are
        // widened to 64 bits before subtracting, so extreme bounds do not overflow.
        const double total = double(qint64(fMax) - fMin) * elapsed / double(qint64(fPosition) - fMin);
        const qint64 left = qint64(total) - (ProgressClock::NowMs() - fStart);
        // Hours are asked for only when the time exceeds one hour, so shorter times keep the short
        // form.
        fTimeLeft->setText(ProgressTexts::Duration(left, fShowHoursIfRequired && left > hour));
    }
    if (!Started()) {
        fTimeNeeded->setText(QStringLiteral("00:00"));
    } else {
        const qint64 needed = now - fStart;
        fTimeNeeded->setText(ProgressTexts::Duration(needed, fShowHoursIfRequired && needed > hour));
    }
    // A panel that is not on screen skips the pumping, as in a progress dialog whose delay has not
    // run out.
    if (isVisible() && parentWidget() && parentWidget()->isVisible())
        TApplicationHelper::PumpMessages();
}

QString TProgressPanel::ItemsLeftText() const { return fItemsLeft->text(); }
QString TProgressPanel::ItemsDoneText() const { return fItemsDone->text(); }
QString TProgressPanel::TimeLeftText() const { return fTimeLeft->text(); }
QString TProgressPanel::TimeNeededText() const { return fTimeNeeded->text(); }

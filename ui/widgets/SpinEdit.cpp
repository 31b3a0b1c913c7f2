/*
 * Keeps an integer within limits and in step with the text of a spin box. SetValue is the path for
 * code, steps and limit changes: it clamps, rewrites the text and emits Changed if the value
 * differs. Typing goes through TextEdited instead, which updates the value but leaves the text
 * alone until the focus is lost. The optional check box holds a separate on/off state that does
 * not alter the value.
 */
#include "SpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

namespace {

constexpr qint64 MaxInt = 2147483647;

QString limitsText(qint64 min, qint64 max)
{
    return QStringLiteral("KOVSpinEdit MinValue (%1) is higher than MaxValue (%2)").arg(min).arg(max);
}

} // namespace

TKOVSpinEdit::TKOVSpinEdit(QWidget* pParent) : QAbstractSpinBox(pParent)
{
    setObjectName(QStringLiteral("KOVSpinEdit"));
    setAccelerated(true);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TKOVSpinEdit::TextEdited);
    // The value already equals the minimum, so this just writes the first text and emits nothing.
    SetValue(fMinValue);
}

void TKOVSpinEdit::SetMaxValue(qint64 pValue)
{
    if (pValue == 0)
        pValue = MaxInt;
    if (pValue == fMaxValue)
        return;
    // Thrown before anything is stored, so the old limits stay in force.
    if (pValue < fMinValue)
        throw EKOVSpinEditException(limitsText(fMinValue, pValue));
    fMaxValue = pValue;
    if (fValue > fMaxValue)
        SetValue(fMaxValue);
}

// The order of calls matters when both limits move: going from 0..10 to 20..30, the maximum must
// be set first, since a minimum of 20 above the old maximum of 10 throws.
void TKOVSpinEdit::SetMinValue(qint64 pValue)
{
    if (pValue == fMinValue)
        return;
    if (pValue != 0 && fMaxValue != 0 && pValue > fMaxValue)
        throw EKOVSpinEditException(limitsText(pValue, fMaxValue));
    fMinValue = pValue;
    if (fValue < fMinValue)
        SetValue(fMinValue);
}

void TKOVSpinEdit::SetIncrement(int pValue)
{
    // Zero and negative steps are ignored; RefreshText and TextEdited divide by the increment.
    if (pValue > 0)
        fIncrement = pValue;
}

void TKOVSpinEdit::SetShowIncrementDividedValue(bool pValue)
{
    fShowIncrementDividedValue = pValue;
    RefreshText();
}

void TKOVSpinEdit::SetValue(qint64 pValue)
{
    const qint64 v = qBound(fMinValue, pValue, fMaxValue);
    const bool changed = v != fValue;
    fValue = v;
    // Refreshed even when the value stays the same, because typed text may differ from it.
    RefreshText();
    if (changed)
        emit Changed();
}

void TKOVSpinEdit::RefreshText()
{
    // In divided mode the text is the quotient: value 120 with increment 60 shows 2.
    const QString text = QString::number(fShowIncrementDividedValue ? fValue / fIncrement : fValue);
    // Setting the same text again would needlessly move the cursor and drop the selection.
    if (lineEdit()->text() != text) {
        fIsUpdateing = true;
        lineEdit()->setText(text);
        fIsUpdateing = false;
    }
}

// With limits 5..50, typing "3" makes the value 5 but leaves "3" in the edit, so that the user can
// go on to "30".
void TKOVSpinEdit::TextEdited(const QString& pText)
{
    if (fIsUpdateing || pText == QStringLiteral("-"))
        return;
    // An emptied edit counts as 0, or as the limit nearest to it, and stays empty.
    if (pText.isEmpty()) {
        const qint64 v = qBound(fMinValue, qint64(0), fMaxValue);
        if (v != fValue) {
            fValue = v;
            emit Changed();
        }
        return;
    }
    bool ok = false;
    qint64 n = pText.toLongLong(&ok);
    // Digits too large for 64 bits, such as twenty nines, become the largest number and so end at
    // the upper limit; short text that is no number counts as 0.
    if (!ok)
        n = pText.startsWith(u'-') ? std::numeric_limits<qint64>::min() : (pText.size() > 18 ? std::numeric_limits<qint64>::max() : 0);
    if (fShowIncrementDividedValue)
        n = (n > std::numeric_limits<qint64>::max() / fIncrement) ? std::numeric_limits<qint64>::max() : n * fIncrement;
    // Beyond the 32-bit range the most the edit takes; the limits clamp the rest.
    if (fMaxValue <= MaxInt && n >= MaxInt + 1)
        n = MaxInt;
    const qint64 v = qBound(fMinValue, n, fMaxValue);
    if (v != fValue) {
        fValue = v;
        emit Changed();
    }
}

void TKOVSpinEdit::focusOutEvent(QFocusEvent* pEvent)
{
    // Replaces what was typed by the clamped value, now that typing has ended.
    RefreshText();
    QAbstractSpinBox::focusOutEvent(pEvent);
}

QAbstractSpinBox::StepEnabled TKOVSpinEdit::stepEnabled() const
{
    StepEnabled e = StepNone;
    if (!isEnabled())
        return e;
    if (fValue < fMaxValue)
        e |= StepUpEnabled;
    if (fValue > fMinValue)
        e |= StepDownEnabled;
    return e;
}

void TKOVSpinEdit::stepBy(int pSteps)
{
    // A step with the box shown but not ticked switches the value on first.
    if (fShowCheckBox && !fChecked)
        SetChecked(true);
    // Widened before multiplying so that the product does not overflow an int. Value 95 with
    // increment 10 and maximum 100 gives 105, which is clamped to 100.
    const qint64 next = fValue + qint64(pSteps) * fIncrement;
    SetValue(qBound(fMinValue, next, fMaxValue));
}

void TKOVSpinEdit::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Up || pEvent->key() == Qt::Key_Down) {
        // With Shift an arrow key moves ten increments, so 50 at an increment of 5.
        const int steps = (pEvent->modifiers() & Qt::ShiftModifier) ? 10 : 1;
        stepBy(pEvent->key() == Qt::Key_Up ? steps : -steps);
        return;
    }
    const QString text = pEvent->text();
    // Ctrl and Alt combinations skip the filter so that shortcuts such as copy still work.
    if (!text.isEmpty() && !(pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QChar c = text.at(0);
        const bool allowed = c.isDigit() || (c.unicode() < 32 && c.unicode() != 13) || c == u'.' ||
                             (c == u'-' && fMinValue < 0);
        if (!allowed) {
            QApplication::beep();
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(pEvent);
}

void TKOVSpinEdit::mousePressEvent(QMouseEvent* pEvent)
{
    QAbstractSpinBox::mousePressEvent(pEvent);
}

void TKOVSpinEdit::SetShowCheckBox(bool pValue)
{
    fShowCheckBox = pValue;
    if (pValue && !fCheckBox) {
        fCheckBox = new QCheckBox(this);
        fCheckBox->setObjectName(QStringLiteral("CheckBox"));
        fCheckBox->setFocusPolicy(Qt::NoFocus);
        // Connected to clicked, which setChecked does not emit, so SetChecked from code does not
        // come back through CheckBoxClicked.
        connect(fCheckBox, &QCheckBox::clicked, this, &TKOVSpinEdit::CheckBoxClicked);
    }
    if (fCheckBox) {
        fCheckBox->setVisible(pValue);
        if (pValue)
            fCheckBox->setChecked(fChecked);
    }
    LayoutText();
    SetChecked(fChecked);
}

// The state is stored even without a box; a shown box that is not ticked greys the number.
void TKOVSpinEdit::SetChecked(bool pValue)
{
    fChecked = pValue;
    if (fShowCheckBox && fCheckBox) {
        fCheckBox->setChecked(pValue);
        QPalette pal = lineEdit()->palette();
        pal.setColor(QPalette::Text, palette().color(pValue ? QPalette::Active : QPalette::Disabled, QPalette::Text));
        lineEdit()->setPalette(pal);
    }
    LayoutText();
}

void TKOVSpinEdit::CheckBoxClicked()
{
    SetChecked(fCheckBox->isChecked());
    if (OnCheckBoxClick)
        OnCheckBoxClick();
    emit Changed();
}

void TKOVSpinEdit::SetEnabled(bool pValue)
{
    setEnabled(pValue);
    if (fCheckBox)
        fCheckBox->setEnabled(pValue);
}

void TKOVSpinEdit::resizeEvent(QResizeEvent* pEvent)
{
    QAbstractSpinBox::resizeEvent(pEvent);
    LayoutText();
}

void TKOVSpinEdit::LayoutText()
{
    const bool box = fShowCheckBox && fCheckBox;
    if (box) {
        const QSize hint = fCheckBox->sizeHint();
        fCheckBox->setGeometry(4, (height() - hint.height()) / 2, hint.width(), hint.height());
    }
    // The left margin keeps the number clear of the box and returns to 0 without one.
    lineEdit()->setTextMargins(box ? fCheckBox->sizeHint().width() + 2 : 0, 0, 0, 0);
}

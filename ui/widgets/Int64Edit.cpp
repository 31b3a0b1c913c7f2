/*
 * Combines a number and a unit list into one 64-bit value. In the base class the number is the
 * value itself; TSizeValueEdit multiplies it by the factor stored with the selected unit. An edit
 * in either child arrives in ChildChanged, which holds the value within the limits and emits
 * Changed. Code that rebuilds the list or selects a unit sets fFilling meanwhile, so that path
 * stays quiet.
 */
#include "Int64Edit.h"

#include "SpinEdit.h"

#include <QtMath>

#include <limits>

TCustomInt64Edit::TCustomInt64Edit(QWidget* pParent)
    : QWidget(pParent), fSpinEdit(new TKOVSpinEdit(this)), fComboBox(new QComboBox(this))
{
    fSpinEdit->SetMinValue(0);
    fSpinEdit->SetMaxValue(std::numeric_limits<qint64>::max());
    setFocusProxy(fSpinEdit);
    QWidget::setTabOrder(fSpinEdit, fComboBox);
    connect(fSpinEdit, &TKOVSpinEdit::Changed, this, [this] { ChildChanged(false); });
    connect(fComboBox, &QComboBox::currentIndexChanged, this, [this] { ChildChanged(true); });
    setMinimumHeight(qMax(fSpinEdit->sizeHint().height(), fComboBox->sizeHint().height()));
}

qint64 TCustomInt64Edit::UnitFactor(int pIndex) const
{
    if (pIndex < 0 || pIndex >= fComboBox->count())
        return 0;
    return fComboBox->itemData(pIndex).toLongLong();
}

qint64 TCustomInt64Edit::GetValue() const
{
    return fSpinEdit->Value();
}

void TCustomInt64Edit::SetValue(qint64 pValue)
{
    fSpinEdit->SetValue(pValue);
}

// The minimum counts in the whole value, not in units, so it is not passed to the spin edit;
// ChildChanged enforces it after an edit.
void TCustomInt64Edit::SetMinValue(qint64 pValue)
{
    fMinValue = pValue;
    if (fMinValue != 0 && GetValue() < fMinValue)
        SetValue(fMinValue);
}

void TCustomInt64Edit::SetMaxValue(qint64 pValue)
{
    fMaxValue = pValue;
    // The value is brought under the new limit first, because FillUnits carries the present value
    // over into the new list.
    if (fMaxValue != 0 && GetValue() > fMaxValue)
        SetValue(fMaxValue);
    FillUnits();
    ApplySpinLimit();
}

void TCustomInt64Edit::ApplySpinLimit()
{
    // The spin edit counts in units, so its limit is the maximum divided by the factor: 10240 with
    // KB selected allows 10. Without a selected unit the factor is 1.
    const qint64 factor = qMax<qint64>(1, UnitFactor(fComboBox->currentIndex()));
    fSpinEdit->SetMaxValue(fMaxValue == 0 ? std::numeric_limits<qint64>::max() : fMaxValue / factor);
}

void TCustomInt64Edit::SetGap(int pValue)
{
    if (pValue == fGap)
        return;
    fGap = pValue;
    LayoutChildren();
}

bool TCustomInt64Edit::ShowCheckBox() const { return fSpinEdit->ShowCheckBox(); }
void TCustomInt64Edit::SetShowCheckBox(bool pValue) { fSpinEdit->SetShowCheckBox(pValue); }
bool TCustomInt64Edit::Checked() const { return fSpinEdit->Checked(); }
void TCustomInt64Edit::SetChecked(bool pValue) { fSpinEdit->SetChecked(pValue); }

void TCustomInt64Edit::LayoutChildren()
{
    const int spinWidth = qRound(width() * fAspectRatio);
    const int h = qMax(fSpinEdit->sizeHint().height(), fComboBox->sizeHint().height());
    fSpinEdit->setGeometry(0, 0, spinWidth, h);
    fComboBox->setGeometry(spinWidth + fGap, 0, width() - spinWidth - fGap, h);
}

QSize TCustomInt64Edit::sizeHint() const
{
    const QSize spin = fSpinEdit->sizeHint();
    const QSize unit = fComboBox->sizeHint();
    // The number takes fAspectRatio of the width: make both halves fit.
    const int width = qMax(qCeil(spin.width() / fAspectRatio), qCeil(unit.width() / (1.0 - fAspectRatio)) + fGap);
    return {width, qMax(spin.height(), unit.height())};
}

QSize TCustomInt64Edit::minimumSizeHint() const
{
    const QSize spin = fSpinEdit->minimumSizeHint();
    const QSize unit = fComboBox->minimumSizeHint();
    const int width = qMax(qCeil(spin.width() / fAspectRatio), qCeil(unit.width() / (1.0 - fAspectRatio)) + fGap);
    return {width, qMax(spin.height(), unit.height())};
}

void TCustomInt64Edit::resizeEvent(QResizeEvent* pEvent)
{
    QWidget::resizeEvent(pEvent);
    LayoutChildren();
}

void TCustomInt64Edit::ChildChanged(bool pUnitChanged)
{
    // The unit list also signals when code changes it; those changes are not the user's and must
    // not emit Changed.
    if (fFilling)
        return;
    if (pUnitChanged)
        ApplySpinLimit();
    const qint64 v = GetValue();
    if (fMaxValue != 0 && v > fMaxValue)
        SetValue(fMaxValue);
    else if (fMinValue != 0 && v < fMinValue)
        SetValue(fMinValue);
    emit Changed();
}

// ---------------------------------------------------------------------------

TSizeValueEdit::TSizeValueEdit(QWidget* pParent) : TCustomInt64Edit(pParent)
{
    setObjectName(QStringLiteral("SizeValueEdit"));
    // Called here because a virtual call from the base constructor would not reach this class's
    // FillUnits.
    FillUnits();
    ApplySpinLimit();
}

void TSizeValueEdit::FillUnits()
{
    // Read before clear(), since GetValue needs the factor of the unit still selected. The first
    // call finds no units and starts at 0.
    const qint64 value = fComboBox->count() ? GetValue() : 0;
    fFilling = true;
    fComboBox->clear();
    fComboBox->addItem(QStringLiteral("Bytes"), qint64(1));
    const struct {
        const char* name;
        qint64 factor;
    } units[] = {{"KB", 1024}, {"MB", 1048576}, {"GB", 1073741824}};
    // A unit is offered only when the maximum exceeds its factor: 5000 gives Bytes and KB, 1024
    // gives Bytes alone.
    for (const auto& u : units)
        if (fMaxValue > u.factor || fMaxValue == 0)
            fComboBox->addItem(QString::fromLatin1(u.name), u.factor);
    // Ends before SetValue, which sets and clears the same flag itself.
    fFilling = false;
    SetValue(value);
}

qint64 TSizeValueEdit::GetValue() const
{
    return fSpinEdit->Value() * qMax<qint64>(1, UnitFactor(fComboBox->currentIndex()));
}

void TSizeValueEdit::SetValue(qint64 pValue)
{
    int unit = 0;
    // Tries the largest unit first: 3145728 becomes 3 MB, 2048 becomes 2 KB, and 1536 stays 1536
    // Bytes. Zero would divide by any unit, so it is sent to Bytes.
    for (int i = fComboBox->count() - 1; i >= 0; --i) {
        const qint64 f = UnitFactor(i);
        if (pValue == 0) {
            unit = 0;
            break;
        }
        if (f > 0 && pValue % f == 0) {
            unit = i;
            break;
        }
    }
    fFilling = true;
    fComboBox->setCurrentIndex(unit);
    fFilling = false;
    // The selection above was muted, so ChildChanged did not adjust the limit; it must suit the
    // new unit before the number goes in.
    ApplySpinLimit();
    fSpinEdit->SetValue(pValue / qMax<qint64>(1, UnitFactor(unit)));
}

void TSizeValueEdit::SetMaxValue(qint64 pValue)
{
    TCustomInt64Edit::SetMaxValue(pValue);
}

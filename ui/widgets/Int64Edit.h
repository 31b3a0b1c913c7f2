#pragma once

#include <QComboBox>
#include <QWidget>

class TKOVSpinEdit;

// A 64-bit value as a number and a unit: a spin edit at the left and the
// unit list at the right. MinValue and MaxValue 0 mean no limit.
class TCustomInt64Edit : public QWidget {
    Q_OBJECT
public:
    explicit TCustomInt64Edit(QWidget* pParent = nullptr);

    virtual qint64 GetValue() const;
    virtual void SetValue(qint64 pValue);
    qint64 MinValue() const { return fMinValue; }
    virtual void SetMinValue(qint64 pValue);
    qint64 MaxValue() const { return fMaxValue; }
    virtual void SetMaxValue(qint64 pValue);
    int Gap() const { return fGap; }
    void SetGap(int pValue);
    bool ShowCheckBox() const;
    void SetShowCheckBox(bool pValue);
    bool Checked() const;
    void SetChecked(bool pValue);
    TKOVSpinEdit* SpinEdit() const { return fSpinEdit; }
    QComboBox* ComboBox() const { return fComboBox; }
    // The factor of the unit at the index; 0 outside the list.
    qint64 UnitFactor(int pIndex) const;
    // Room for the number and the unit side by side, so a layout that keeps
    // the edit at its preferred width still shows both.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Changed();

protected:
    virtual void FillUnits() {}
    void LayoutChildren();
    void resizeEvent(QResizeEvent* pEvent) override;
    void ApplySpinLimit();
    void ChildChanged(bool pUnitChanged);

    TKOVSpinEdit* fSpinEdit;
    QComboBox* fComboBox;
    qint64 fMinValue = 0;
    qint64 fMaxValue = 0;
    double fAspectRatio = 0.5;
    int fGap = 1;
    bool fFilling = false;
};

// A size in bytes shown as Bytes, KB, MB or GB: the largest unit that
// divides it exactly. The value is kept exactly in 64 bits.
class TSizeValueEdit : public TCustomInt64Edit {
    Q_OBJECT
public:
    explicit TSizeValueEdit(QWidget* pParent = nullptr);

    qint64 GetValue() const override;
    void SetValue(qint64 pValue) override;
    void SetMaxValue(qint64 pValue) override;
    int SizeUnit() const { return fComboBox->currentIndex(); }

protected:
    void FillUnits() override;
};

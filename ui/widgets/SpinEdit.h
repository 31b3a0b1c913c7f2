#pragma once

#include "Exceptions.h"

#include <QAbstractSpinBox>

#include <functional>

class QCheckBox;

// MinValue would exceed MaxValue.
class EKOVSpinEditException : public Exception {
public:
    using Exception::Exception;
};

// An integer spin edit with an increment, limits and an optional check box
// that switches the value on and off. Only digits (and "-" where negative
// values are allowed) can be typed; the value is clamped to the limits.
// The value is kept in 64 bits so that a composite edit can show large
// quotients; MaxValue 0 stands for 2147483647.
class TKOVSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TKOVSpinEdit(QWidget* pParent = nullptr);

    qint64 Value() const { return fValue; }
    void SetValue(qint64 pValue);
    qint64 MinValue() const { return fMinValue; }
    void SetMinValue(qint64 pValue);
    qint64 MaxValue() const { return fMaxValue; }
    void SetMaxValue(qint64 pValue);
    int Increment() const { return fIncrement; }
    void SetIncrement(int pValue);
    bool ShowIncrementDividedValue() const { return fShowIncrementDividedValue; }
    void SetShowIncrementDividedValue(bool pValue);
    bool ShowCheckBox() const { return fShowCheckBox; }
    void SetShowCheckBox(bool pValue);
    bool Checked() const { return fChecked; }
    void SetChecked(bool pValue);
    QCheckBox* CheckBox() const { return fCheckBox; }
    QLineEdit* Edit() const { return lineEdit(); }
    void SetEnabled(bool pValue);

    std::function<void()> OnCheckBoxClick;

    void stepBy(int pSteps) override;

signals:
    void Changed();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    void RefreshText();
    void TextEdited(const QString& pText);
    void LayoutText();
    void CheckBoxClicked();

    qint64 fValue = 0;
    qint64 fMinValue = 0;
    qint64 fMaxValue = 2147483647;
    int fIncrement = 1;
    bool fShowIncrementDividedValue = false;
    bool fShowCheckBox = false;
    bool fChecked = false;
    bool fIsUpdateing = false;
    QCheckBox* fCheckBox = nullptr;
};

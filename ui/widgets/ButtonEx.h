#pragma once

#include <QPushButton>

// A push button whose caption can stand left, right or centred, and that
// can size itself to its caption.
class TButtonEx : public QPushButton {
    Q_OBJECT
public:
    explicit TButtonEx(QWidget* pParent = nullptr);
    explicit TButtonEx(const QString& pText, QWidget* pParent = nullptr);

    Qt::Alignment TextAlign() const { return fTextAlign; }
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter; others raise EUnknownEnumException.
    void SetTextAlign(Qt::Alignment pValue);
    // The size that fits the caption: margin |font height| / 5 + 8 around it.
    QSize AutoSizeHint(const QSize& pAvailable) const;
    void SetWordWrap(bool pValue) { fWordWrap = pValue; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    Qt::Alignment fTextAlign = Qt::AlignHCenter;
    bool fWordWrap = false;
};

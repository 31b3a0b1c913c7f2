#pragma once

#include <QGroupBox>

// A group box that grows or shrinks to the height of its content.
class TKovGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TKovGroupBox(QWidget* pParent = nullptr);
    explicit TKovGroupBox(const QString& pTitle, QWidget* pParent = nullptr);
    bool AutoSize() const { return fAutoSize; }
    void SetAutoSize(bool pValue);
    void AdjustHeight();

protected:
    bool event(QEvent* pEvent) override;

private:
    bool fAutoSize = true;
    bool fAutoResizeInProgress = false;
};

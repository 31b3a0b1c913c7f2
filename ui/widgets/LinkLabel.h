#pragma once

#include <QLabel>

// A label whose text holds links (<a>...</a>); a new one reads "KovLinkLabel".
class TKovLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TKovLinkLabel(QWidget* pParent = nullptr);
};

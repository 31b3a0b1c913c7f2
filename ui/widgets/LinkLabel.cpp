/*
 * Treats its text as rich text and lets links be reached by mouse and keyboard.
 */
#include "LinkLabel.h"

TKovLinkLabel::TKovLinkLabel(QWidget* pParent) : QLabel(pParent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setText(QStringLiteral("<a>%1</a>").arg(QStringLiteral("KovLinkLabel")));
}

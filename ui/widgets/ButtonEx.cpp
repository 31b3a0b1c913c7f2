/*
 * Draws a push button's caption at the left, right or centre and measures the size the caption
 * needs. The alignment set by the caller steers only the painting, the word wrap flag only the
 * measuring.
 */
#include "ButtonEx.h"

#include "Exceptions.h"

#include <QStyleOptionButton>
#include <QStylePainter>

TButtonEx::TButtonEx(QWidget* pParent) : QPushButton(pParent) {}

TButtonEx::TButtonEx(const QString& pText, QWidget* pParent) : QPushButton(pText, pParent) {}

void TButtonEx::SetTextAlign(Qt::Alignment pValue)
{
    // Compared as whole values, so a combination such as left with vertical centre is refused too,
    // before anything changes.
    if (pValue != Qt::AlignLeft && pValue != Qt::AlignRight && pValue != Qt::AlignHCenter)
        throw EUnknownEnumException(QStringLiteral("TAlignment"), qint64(pValue));
    if (pValue == fTextAlign)
        return;
    fTextAlign = pValue;
    update();
}

QSize TButtonEx::AutoSizeHint(const QSize& pAvailable) const
{
    const int m = qAbs(fontMetrics().height()) / 5 + 8;
    // A font height of 16 gives a margin of 16 / 5 + 8 = 11, so 200 available pixels leave 189 for
    // the text. Without word wrap the result can be wider than the space offered.
    const QRect measured = fontMetrics().boundingRect(QRect(0, 0, pAvailable.width() - m, pAvailable.height() - m),
                                                      fWordWrap ? int(Qt::TextWordWrap) : 0, text());
    return QSize(qMax(measured.width() + m, minimumWidth()), qMax(measured.height() + m, minimumHeight()));
}

void TButtonEx::paintEvent(QPaintEvent* pEvent)
{
    if (fTextAlign == Qt::AlignHCenter) {
        QPushButton::paintEvent(pEvent);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The style draws the button without its caption, which would come out centred; the saved
    // caption is then drawn at the wanted side.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    const QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(4, 0, -4, 0);
    p.drawItemText(r, int(fTextAlign | Qt::AlignVCenter | Qt::TextShowMnemonic), palette(), isEnabled(), caption,
                   QPalette::ButtonText);
}

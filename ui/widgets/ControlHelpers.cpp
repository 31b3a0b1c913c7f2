/*
 * Small independent helpers for focus, tab order, pixel scaling and the names of held modifier
 * keys.
 */
#include "ControlHelpers.h"

#include "ColorHelper.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void FocusControlIfPossible(QWidget* pControl)
{
    if (!pControl || !pControl->isEnabled() || !pControl->isVisible() || pControl->focusPolicy() == Qt::NoFocus)
        return;
    if (!pControl->window()->isActiveWindow())
        return;
    pControl->setFocus();
}

void SortTabOrderByPosition(QWidget* pControl)
{
    if (!pControl)
        return;
    QList<QWidget*> ordered;
    for (QObject* o : pControl->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Child windows such as dialogs have a tab order of their own.
        if (!w || w->isWindow())
            continue;
        qsizetype at = ordered.size();
        for (qsizetype i = 0; i < ordered.size(); ++i) {
            const QWidget* e = ordered[i];
            // Inserts before the first widget that lies later in reading order. Children at
            // (0,10), (50,0), (0,0) end as (0,0), (50,0), (0,10); widgets at the same position
            // keep their child order.
            if (e->y() > w->y() || (e->y() == w->y() && e->x() > w->x())) {
                at = i;
                break;
            }
        }
        ordered.insert(at, w);
        SortTabOrderByPosition(w);
    }
    for (qsizetype i = 0; i + 1 < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i], ordered[i + 1]);
}

int ScaleByDpi(int pValue, double pDotsPerInch)
{
    // At 120 dpi a value of 2 gives 2.5 and becomes 2, while 6 gives 7.5 and becomes 8.
    return RoundHalfEven(pValue * pDotsPerInch / 96.0);
}

int ScaleByScreenDpi(QWidget* /*pControl*/, int pValue)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the value passes unscaled.
    return screen ? ScaleByDpi(pValue, screen->logicalDotsPerInch()) : pValue;
}

// Every name brings its own semicolon, so Alt with Ctrl gives "Alt;Ctrl;" and no keys give an
// empty string.
QString ShiftStateToText(TShiftState pShift)
{
    QString text;
    if (pShift.Contains(TShiftStateValue::ssAlt))
        text += QStringLiteral("Alt;");
    if (pShift.Contains(TShiftStateValue::ssShift))
        text += QStringLiteral("Shift;");
    if (pShift.Contains(TShiftStateValue::ssCtrl))
        text += QStringLiteral("Ctrl;");
    return text;
}

/*
 * Climbs the QObject parent chain to the first widget, since the dialog object itself is not one.
 */
#include "KovBaseDialog.h"

#include "ShellControlHelper.h"

#include <QWidget>

QWidget* TKovBaseDialog::OwnerWindow() const
{
    for (QObject* owner = parent(); owner; owner = owner->parent())
        if (auto* widget = qobject_cast<QWidget*>(owner))
            return widget->window();
    return TShellControlHelper::GetOwningWindow();
}

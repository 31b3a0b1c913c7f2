/*
 * Sets up a titled window that stays on top and can block the others.
 */
#include "ProgressForm.h"

TKOVProgressForm::TKOVProgressForm(QWidget* pParent) : QDialog(pParent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
}

int TKOVProgressForm::ShowModal()
{
    // Must precede show to take effect.
    setWindowModality(Qt::ApplicationModal);
    show();
    return 0;
}

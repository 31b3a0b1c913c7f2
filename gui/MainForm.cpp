#include "MainForm.h"

TMainForm::TMainForm(QWidget* pParent)
    : TKOVMainForm(pParent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Harrowmere"));
}

TMainForm::~TMainForm() = default;

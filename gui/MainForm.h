#pragma once

#include "KOVForm.h"

// The GUI program's main window.
class TMainForm : public TKOVMainForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* pParent = nullptr);
    ~TMainForm() override;
};

#pragma once

#include <QDialog>

// The window of the progress dialog: while it is up the rest of the
// program takes no input, yet ShowModal returns at once, so that the caller
// works on and steps the display.
class TKOVProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TKOVProgressForm(QWidget* pParent = nullptr);
    int ShowModal();
};

#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;
class TKOVForm;

// What the dialogs before a file operation share: the explanation on a white
// panel at the top, and the buttons "Execute" (the default, OK), "Close"
// (its own result), "Cancel" and "&Help" (the dialog's help context).
struct TExecuteDialogButtons {
    QPushButton* Execute = nullptr;
    QPushButton* Close = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Help = nullptr;
};

QLabel* AddExplanationPanel(QWidget* pDialog, QBoxLayout* pLayout, const QString& pText);
TExecuteDialogButtons AddExecuteButtons(TKOVForm* pDialog, QBoxLayout* pLayout, int pHelpContext, int pCloseResult);

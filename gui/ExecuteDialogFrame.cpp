/*
 * Adds the shared top and bottom parts to a dialog's layout. The buttons end the dialog themselves
 * through done(), so a caller of exec() tells the choice by the result; the returned pointers stay
 * owned by the dialog.
 */
#include "ExecuteDialogFrame.h"

#include "DialogTypes.h"
#include "KOVForm.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

QLabel* AddExplanationPanel(QWidget* pDialog, QBoxLayout* pLayout, const QString& pText)
{
    auto* top = new QWidget(pDialog);
    // A plain QWidget does not paint the colour of its background role unless auto fill is on, so
    // the panel needs both settings.
    top->setAutoFillBackground(true);
    top->setBackgroundRole(QPalette::Base);
    auto* topLayout = new QVBoxLayout(top);
    auto* label = new QLabel(pText, top);
    label->setWordWrap(true);
    topLayout->addWidget(label);
    pLayout->addWidget(top);
    return label;
}

TExecuteDialogButtons AddExecuteButtons(TKOVForm* pDialog, QBoxLayout* pLayout, int pHelpContext, int pCloseResult)
{
    TExecuteDialogButtons buttons;
    auto* box = new QDialogButtonBox(pDialog);
    buttons.Execute = box->addButton(QObject::tr("Execute"), QDialogButtonBox::AcceptRole);
    buttons.Execute->setDefault(true);
    buttons.Close = box->addButton(QObject::tr("Close"), QDialogButtonBox::RejectRole);
    buttons.Cancel = box->addButton(QObject::tr("Cancel"), QDialogButtonBox::RejectRole);
    buttons.Help = box->addButton(QObject::tr("&Help"), QDialogButtonBox::HelpRole);
    // Close and Cancel share RejectRole, and the box's rejected signal could not tell them apart;
    // hence one connection per button, with mrOk, pCloseResult or mrCancel as the result.
    QObject::connect(buttons.Execute, &QPushButton::clicked, pDialog, [pDialog] { pDialog->done(mrOk); });
    QObject::connect(buttons.Close, &QPushButton::clicked, pDialog,
                     [pDialog, pCloseResult] { pDialog->done(pCloseResult); });
    QObject::connect(buttons.Cancel, &QPushButton::clicked, pDialog, [pDialog] { pDialog->done(mrCancel); });
    QObject::connect(buttons.Help, &QPushButton::clicked, pDialog,
                     [pDialog, pHelpContext] { TKOVHelp::ShowHelpTopic(pDialog, pHelpContext, QString()); });
    pLayout->addWidget(box);
    return buttons;
}

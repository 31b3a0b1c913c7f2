/*
 * Builds the records that describe a task dialog and the list of custom buttons they can hold. The
 * list sits behind a shared pointer, so copying a record copies the pointer and not the buttons.
 */
#include "TaskDialogProperties.h"

#include "Translation.h"

#include <QCoreApplication>

TKovDialogCustomButton TKovDialogCustomButton::Create(const QString& pCaption, const QString& pHint,
                                                      TModalResult pResult)
{
    TKovDialogCustomButton b;
    b.Assign(pCaption, pHint, pResult);
    return b;
}

void TKovDialogCustomButton::Assign(const QString& pCaption, const QString& pHint, TModalResult pResult)
{
    Caption = pCaption;
    Hint = pHint;
    ModalResult = pResult;
}

TKovDialogCustomButtons::TKovDialogCustomButtons(const QStringList& pCaptions, const QStringList& pHints)
{
    Assign(pCaptions, pHints);
}

TKovDialogCustomButtons::TKovDialogCustomButtons(const QList<TKovDialogCustomButton>& pButtons)
    : QList<TKovDialogCustomButton>(pButtons)
{
}

void TKovDialogCustomButtons::Assign(const QStringList& pCaptions, const QStringList& pHints)
{
    clear();
    // The captions decide the count; surplus hints are ignored. Captions A and B with the single
    // hint x give A with x and 100, then B with no hint and 101.
    for (int i = 0; i < pCaptions.size(); ++i)
        Add(pCaptions[i], i < pHints.size() ? pHints[i] : QString(), mrCustomFirst + i);
}

void TKovDialogCustomButtons::GetCaptions(QStringList& pList) const
{
    pList.clear();
    for (const auto& b : *this)
        pList << b.Caption;
}

void TKovDialogCustomButtons::GetHints(QStringList& pList) const
{
    pList.clear();
    for (const auto& b : *this)
        pList << b.Hint;
}

void TKovDialogCustomButtons::Add(const QString& pCaption, const QString& pHint, TModalResult pModalResult)
{
    append(TKovDialogCustomButton::Create(pCaption, pHint, pModalResult));
}

void TKovDialogCustomButtons::Add(const QString& pCaption, TModalResult pModalResult)
{
    Add(pCaption, QString(), pModalResult);
}

// Also true for a list without buttons.
bool TKovDialogCustomButtons::AllHintsEmpty() const
{
    for (const auto& b : *this)
        if (!b.Hint.isEmpty())
            return false;
    return true;
}

TTaskDialogProperties TTaskDialogProperties::Create(const QString& pTitle)
{
    TTaskDialogProperties p;
    p.MessageTitle = pTitle;
    return p;
}

TTaskDialogProperties TTaskDialogProperties::DoNotShowAgain()
{
    // The title stays empty; the caller fills in the question. The remaining fields keep their
    // defaults, among them mrOk as the default button.
    TTaskDialogProperties p = Create(QString());
    p.DialogCaption = QCoreApplication::applicationName();
    p.IconType = diQuestion;
    p.CheckBoxMessage = TTranslation::Text("&Do not show again");
    return p;
}

IKovDialogCustomButtons TTaskDialogProperties::CustomButtons()
{
    // A copy of the record taken before this first call gets a list of its own, while one taken
    // afterwards shares this list and sees later changes. CustomButtonsOrNull looks without
    // creating one.
    if (!fCustomButtons)
        fCustomButtons = std::make_shared<TKovDialogCustomButtons>();
    return fCustomButtons;
}

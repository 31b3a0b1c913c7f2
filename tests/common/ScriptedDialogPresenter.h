#pragma once

#include "Dialog.h"
#include "DialogPresenter.h"

#include <QList>
#include <QStringList>

// Answers the program's dialogs from a script, in order (the last answer
// repeats), and keeps what each dialog showed. Installed for the life of the
// object; the previous presenter comes back afterwards.
class TScriptedDialogPresenter : public IDialogPresenter {
public:
    explicit TScriptedDialogPresenter(QList<TModalResult> pAnswers = {mrOk}) : fAnswers(std::move(pAnswers))
    {
    }
    bool CanShow() const override { return true; }
    TModalResult Present(TDialogRequest& pRequest) override
    {
        Titles << pRequest.WindowTitle;
        Texts << pRequest.MainInstruction + pRequest.Text;
        const TModalResult answer =
            fAnswers.value(std::min<qsizetype>(Texts.size() - 1, fAnswers.size() - 1), mrOk);
        return answer;
    }
    QStringList Titles;
    QStringList Texts;

private:
    QList<TModalResult> fAnswers;
};

// Installs a scripted presenter for one scope.
class TScriptedDialogs {
public:
    explicit TScriptedDialogs(QList<TModalResult> pAnswers = {mrOk})
        : Presenter(std::make_shared<TScriptedDialogPresenter>(std::move(pAnswers))),
          fPrevious(TDialog::Presenter())
    {
        TDialog::SetPresenter(Presenter);
    }
    ~TScriptedDialogs() { TDialog::SetPresenter(fPrevious); }
    std::shared_ptr<TScriptedDialogPresenter> Presenter;

private:
    IDialogPresenterPtr fPrevious;
};

#include "Dialog.h"

#include "Debug.h"
#include "DialogAnswers.h"
#include "EventLogStore.h"
#include "MainThread.h"

#include <QCoreApplication>
#include <QMutex>

namespace {

QMutex gPresenterLock;
IDialogPresenterPtr gPresenter;

quint32 eventTypeFor(TKovDialogType type)
{
    switch (type) {
    case TKovDialogType::dtError:
        return EventLogType::Error;
    case TKovDialogType::dtWarning:
        return EventLogType::Warning;
    default:
        return EventLogType::Information;
    }
}

TKovDialogType dialogTypeForIcon(TKovDialogIcon icon)
{
    switch (icon) {
    case diError:
        return TKovDialogType::dtError;
    case diWarning:
        return TKovDialogType::dtWarning;
    case diInformation:
        return TKovDialogType::dtInformation;
    default:
        return TKovDialogType::dtCustom;
    }
}

TKovDialogIcon iconFor(TKovDialogType type)
{
    switch (type) {
    case TKovDialogType::dtError:
        return diError;
    case TKovDialogType::dtWarning:
        return diWarning;
    case TKovDialogType::dtInformation:
    case TKovDialogType::dtConfirmation:
        return diInformation;
    default:
        return diNone;
    }
}

QString sourceName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Harrowmere") : name;
}

TTaskDialogProperties propertiesFor(const QString& title, const QString& text, TKovDialogType type,
                                    TKovDialogButtons buttons, TKovDialogResult defaultResult)
{
    TTaskDialogProperties p;
    p.Title = title;
    p.Text = text;
    p.Icon = iconFor(type);
    p.CommonButtons = buttons;
    p.DefaultButton = DialogResultToButtonID(defaultResult);
    return p;
}

} // namespace

int DialogButtonID(TKovDialogButton button)
{
    switch (button) {
    case dbOk:
        return 1;
    case dbCancel:
        return 2;
    case dbAbort:
        return 3;
    case dbRetry:
        return 4;
    case dbIgnore:
        return 5;
    case dbYes:
        return 6;
    case dbNo:
        return 7;
    case dbClose:
        return 8;
    case dbHelp:
        return 9;
    case dbTryAgain:
        return 10;
    case dbContinue:
        return 11;
    case dbNoToAll:
        return 12;
    case dbYesToAll:
        return 13;
    case dbNone:
        break;
    }
    return 0;
}

int DialogResultToButtonID(TKovDialogResult result)
{
    switch (result) {
    case drOk:
        return DialogButtonID(dbOk);
    case drCancel:
        return DialogButtonID(dbCancel);
    case drRetry:
        return DialogButtonID(dbRetry);
    case drAbort:
        return DialogButtonID(dbAbort);
    case drIgnore:
        return DialogButtonID(dbIgnore);
    case drYes:
        return DialogButtonID(dbYes);
    case drNo:
        return DialogButtonID(dbNo);
    case drClose:
        return DialogButtonID(dbClose);
    case drHelp:
        return DialogButtonID(dbHelp);
    case drNoToAll:
        return DialogButtonID(dbNoToAll);
    case drYesToAll:
        return DialogButtonID(dbYesToAll);
    case drNone:
        break;
    }
    return 0;
}

TKovDialogResult ButtonIDToDialogResult(int id)
{
    switch (id) {
    case 1:
        return drOk;
    case 2:
        return drCancel;
    case 3:
        return drAbort;
    case 4:
    case 10: // try again
        return drRetry;
    case 5:
        return drIgnore;
    case 6:
        return drYes;
    case 7:
        return drNo;
    case 8:
        return drClose;
    case 9:
        return drHelp;
    case 11: // continue
        return drOk;
    case 12:
        return drNoToAll;
    case 13:
        return drYesToAll;
    default:
        return drNone;
    }
}

void TDialog::SetPresenter(const IDialogPresenterPtr& presenter)
{
    QMutexLocker lock(&gPresenterLock);
    gPresenter = presenter;
}

IDialogPresenterPtr TDialog::Presenter()
{
    QMutexLocker lock(&gPresenterLock);
    return gPresenter;
}

int TDialog::Run(TTaskDialogProperties& properties, TKovDialogType type)
{
    const IDialogPresenterPtr presenter = Presenter();
    if (presenter && presenter->CanShow()) {
        int id = properties.DefaultButton;
        MainThread::Synchronize([&] { id = presenter->Present(properties, type); });
        return id;
    }
    // Nobody can answer: leave the text where an administrator finds it and
    // go on with the default answer.
    QString text = properties.Title;
    if (!properties.Text.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + properties.Text;
    TEventLogStore().Append(eventTypeFor(type), sourceName(), 0, text);
    properties.CheckBoxChecked = false;
    return properties.DefaultButton;
}

TKovDialogResult TDialog::Show(const QString& upperText, const QString& lowerText, TKovDialogType type,
                               TKovDialogButtons buttons, TKovDialogResult defaultResult)
{
    TTaskDialogProperties p = propertiesFor(upperText, lowerText, type, buttons, defaultResult);
    return ButtonIDToDialogResult(Run(p, type));
}

TKovDialogResult TDialog::Show(const QString& text, TKovDialogType type, TKovDialogButtons buttons,
                               TKovDialogResult defaultResult)
{
    TTaskDialogProperties p = propertiesFor(QString(), text, type, buttons, defaultResult);
    return ButtonIDToDialogResult(Run(p, type));
}

TKovDialogResult TDialog::ShowError(const QString& message, TKovDialogType /*type*/,
                                    TKovDialogButtons buttons, TKovDialogResult defaultResult)
{
    TDebug::Write(message);
    TTaskDialogProperties p =
        propertiesFor(QString(), message, TKovDialogType::dtError, buttons, defaultResult);
    return ButtonIDToDialogResult(Run(p, TKovDialogType::dtError));
}

TKovDialogResult TDialog::ShowDoNotAskAgainDialog(const QString& text, const QString& title,
                                                  TKovDialogIcon icon, TKovDialogButtons buttons,
                                                  TKovDialogResult defaultResult, const QString& key)
{
    TKovDialogResult stored = drNone;
    if (TDialogAnswers::Get(key, stored))
        return stored;
    TTaskDialogProperties p;
    p.Title = title;
    p.Text = text;
    p.Icon = icon;
    p.CommonButtons = buttons;
    p.DefaultButton = DialogResultToButtonID(defaultResult);
    p.CheckBoxText = QStringLiteral("&Do not show again");
    const TKovDialogResult result = ButtonIDToDialogResult(Run(p, dialogTypeForIcon(icon)));
    if (p.CheckBoxChecked)
        TDialogAnswers::Store(key, result == drCancel ? defaultResult : result);
    return result;
}

int TDialog::ShowTaskDialog(TTaskDialogProperties& properties)
{
    return Run(properties, dialogTypeForIcon(properties.Icon));
}

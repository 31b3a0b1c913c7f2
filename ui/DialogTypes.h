#pragma once

#include "KovTypes.h"

#include <QString>

// The vocabulary of the user dialogs: what a caller asks for (types, buttons,
// icons), what it gets back (dialog results), and the platform's numbering of
// the pressed button (modal results), with the tables between them.

enum class TKovDialogType { dtWarning, dtError, dtInformation, dtConfirmation, dtCustom };

enum TKovDialogButton {
    dbNone,
    dbOk,
    dbCancel,
    dbAbort,
    dbRetry,
    dbIgnore,
    dbYes,
    dbNo,
    dbClose,
    dbHelp,
    dbTryAgain,
    dbContinue,
    dbYesToAll,
    dbNoToAll
};
using TKovDialogButtons = TEnumSet<TKovDialogButton, dbNoToAll + 1>;

enum TKovDialogResult {
    drNone,
    drOk,
    drCancel,
    drRetry,
    drAbort,
    drIgnore,
    drYes,
    drNo,
    drClose,
    drHelp,
    drNoToAll,
    drYesToAll
};

enum TKovDialogIcon {
    diBlank,
    diHand,
    diWarning,
    diQuestion,
    diError,
    diInformation,
    diExclamation,
    diAsterisk,
    diUser,
    diStop,
    diShield,
    diShieldError,
    diShieldOk,
    diShieldWarning
};

// The pressed button as a number. Custom buttons answer 100 and above.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;
constexpr TModalResult mrAll = 12;
constexpr TModalResult mrNoToAll = 13;
constexpr TModalResult mrYesToAll = 14;
constexpr TModalResult mrCustomFirst = 100;

// The message box's own types and buttons (in the order of their sets).
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = TEnumSet<TMsgDlgBtn, mbClose + 1>;

// The common buttons a task dialog has.
enum TTaskDialogCommonButton { tcbOk, tcbYes, tcbNo, tcbCancel, tcbRetry, tcbClose };
using TTaskDialogCommonButtons = TEnumSet<TTaskDialogCommonButton, tcbClose + 1>;

// The icons the task-style dialog used where the task dialog is missing knows.
enum TComponentDialogIcon { cdiBlank, cdiWarning, cdiQuestion, cdiError, cdiInformation, cdiShield };

// Every picture a dialog on screen can show.
enum class TDialogPicture { None, Warning, Error, Information, Question, Shield, ShieldError, ShieldOk, ShieldWarning };

// Raise EUnknownEnumException with the texts the callers know.
TModalResult DialogResultToModalResult(TKovDialogResult pResult);
TKovDialogResult ModalResultToDialogResult(TModalResult pResult);
TMsgDlgType DialogTypeToMsgDlgType(TKovDialogType pType);
TMsgDlgButtons DialogButtonsToMsgDlgButtons(TKovDialogButtons pButtons);
TKovDialogButtons MsgDlgButtonsToDialogButtons(TMsgDlgButtons pButtons);
TMsgDlgBtn DialogResultToMsgDlgButton(TKovDialogResult pResult);
TModalResult MsgDlgButtonModalResult(TMsgDlgBtn pButton);
TTaskDialogCommonButtons DialogButtonsToCommonButtons(TKovDialogButtons pButtons);
TModalResult CommonButtonModalResult(TTaskDialogCommonButton pButton);
// The task dialog's main icon number: 1 warning, 2 error, 3 information,
// 4 shield, others system icons; 0 for none.
int DialogIconToTaskDialogIcon(TKovDialogIcon pIcon);
TComponentDialogIcon DialogIconToComponentIcon(TKovDialogIcon pIcon);
TDialogPicture TaskDialogIconPicture(int pTaskDialogIcon);
TDialogPicture ComponentIconPicture(TComponentDialogIcon pIcon);
TDialogPicture MsgDlgTypePicture(TMsgDlgType pType);

// Event-log types (1 error, 2 warning, 4 information) of a dialog.
quint32 DialogTypeEventType(TKovDialogType pType);
quint32 DialogIconEventType(TKovDialogIcon pIcon);

QString DialogResultName(TKovDialogResult pResult);

#pragma once

#include "KovTypes.h"

#include <QList>
#include <QString>

#include <memory>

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

enum TKovDialogIcon { diNone, diWarning, diError, diInformation, diShield };

// Identifiers of the common buttons of a task dialog; custom buttons use
// their own identifiers (100 and above by convention).
int DialogButtonID(TKovDialogButton button);
int DialogResultToButtonID(TKovDialogResult result);
// The result for a common button's identifier; drNone for any other.
TKovDialogResult ButtonIDToDialogResult(int id);

struct TTaskDialogCustomButton {
    QString Caption;
    QString Hint;
    int ID = 0;
};

struct TTaskDialogProperties {
    QString Title; // main instruction
    QString Text;
    QString Caption;
    TKovDialogIcon Icon = diWarning;
    TKovDialogButtons CommonButtons{dbOk};
    int DefaultButton = DialogResultToButtonID(drOk);
    QString CheckBoxText; // empty: no check box
    bool CheckBoxChecked = false;
    QList<TTaskDialogCustomButton> CustomButtons;
};

// What shows dialogs on screen. The GUI program registers one; without it, or
// while it cannot show anything (no main form, "NOGUI", automation start),
// every dialog writes its text to the event log and answers its default.
class IDialogPresenter {
public:
    virtual ~IDialogPresenter() = default;
    virtual bool CanShow() const = 0;
    // Runs on the main thread; answers the chosen button's identifier and sets
    // CheckBoxChecked as the user left it.
    virtual int Present(TTaskDialogProperties& properties, TKovDialogType type) = 0;
};
using IDialogPresenterPtr = std::shared_ptr<IDialogPresenter>;

// The user dialogs. Every operation may be called from any thread: a dialog
// on screen is shown on the main thread.
class TDialog {
public:
    TDialog() = delete;

    static TKovDialogResult Show(const QString& upperText, const QString& lowerText, TKovDialogType type,
                                 TKovDialogButtons buttons, TKovDialogResult defaultResult);
    static TKovDialogResult Show(const QString& text, TKovDialogType type, TKovDialogButtons buttons,
                                 TKovDialogResult defaultResult);
    // Always the error dialog, whatever the type; the message also goes to
    // the debug log.
    static TKovDialogResult ShowError(const QString& message, TKovDialogType type = TKovDialogType::dtError,
                                      TKovDialogButtons buttons = {dbClose},
                                      TKovDialogResult defaultResult = drClose);
    // An answer stored for the key comes back at once; a ticked check box
    // stores the answer (the default result for Cancel).
    static TKovDialogResult ShowDoNotAskAgainDialog(const QString& text, const QString& title,
                                                    TKovDialogIcon icon, TKovDialogButtons buttons,
                                                    TKovDialogResult defaultResult, const QString& key);
    // The identifier of the chosen button, common or custom.
    static int ShowTaskDialog(TTaskDialogProperties& properties);

    static void SetPresenter(const IDialogPresenterPtr& presenter);
    static IDialogPresenterPtr Presenter();

private:
    static int Run(TTaskDialogProperties& properties, TKovDialogType type);
};

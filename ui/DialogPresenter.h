#pragma once

#include "TaskDialogProperties.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The three kinds of dialog on screen: the message box, the task dialog and
// the task-style dialog with numbered custom buttons, a cancel switch and a
// check box that serves where the task dialog is missing.
enum class TDialogDisplay { Message, Task, Component };

// One dialog as the screen shows it, every table already applied.
struct TDialogRequest {
    TDialogDisplay Display = TDialogDisplay::Task;
    QString WindowTitle;
    QString MainInstruction; // large first line; empty for none
    QString Text;
    TDialogPicture Picture = TDialogPicture::None;
    // Common buttons as their modal results, in the order they are offered.
    QList<TModalResult> CommonButtons;
    TKovDialogCustomButtons CustomButtons;
    bool CommandLinks = false; // custom buttons as command links with their hints
    // The default button's modal result; mrNone: no default button;
    // PlatformDefault: the display's own choice.
    TModalResult DefaultButton = mrNone;
    bool PlatformDefault = false;
    QString CheckBoxText; // empty: no check box
    bool CheckState = false; // in and out
    bool AllowCancel = true; // Escape and the close box answer mrCancel
    THyperLinkClickedEvent OnHyperLinkClicked; // set: <a href> anchors are live
};

// What shows dialogs on screen. The GUI program registers one; without it,
// or while nothing can be shown, every dialog writes its text to the event
// log and answers its default.
class IDialogPresenter {
public:
    virtual ~IDialogPresenter() = default;
    virtual bool CanShow() const = 0;
    // Runs on the main thread; answers the pressed button's modal result and
    // leaves the check box's state in the request.
    virtual TModalResult Present(TDialogRequest& pRequest) = 0;
};
using IDialogPresenterPtr = std::shared_ptr<IDialogPresenter>;

// Brackets a dialog that is really shown with the application's
// modal-started and modal-finished notifications; the second also when the
// dialog raises.
class TModalBracket {
public:
    TModalBracket();
    ~TModalBracket();
    TModalBracket(const TModalBracket&) = delete;
    TModalBracket& operator=(const TModalBracket&) = delete;

    // Called with true before and false after every dialog on screen.
    static void SetNotification(std::function<void(bool pStarted)> pNotification);
};

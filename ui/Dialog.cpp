/*
 * Shows message, task and check-box dialogs, or answers them without showing anything. The many
 * overloads narrow down to a few methods that first ask IsQuiet: in quiet mode the text goes to
 * the event log and the default button is the answer. Otherwise they fill a TDialogRequest, which
 * present hands to the registered presenter on the main thread, inside a TModalBracket. Presenter
 * and modal notification are shared by the process, each behind its own lock, and have to be
 * registered before a dialog can appear or be announced. Knowledge base search and the certificate
 * switch complete the class.
 */
#include "Dialog.h"

#include "Debug.h"
#include "GlobalOptions.h"
#include "MainThread.h"
#include "MessageManager.h"
#include "Process.h"
#include "ShellApi.h"
#include "SystemUtils.h"
#include "Translation.h"
#include "Version.h"
#include "WindowsEventLog.h"

#include <QCoreApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>

#ifndef HM_PRODUCT_NUMBER
// Used by GetInternalProductNumber when the version information holds no usable number; a build
// can define its own.
#define HM_PRODUCT_NUMBER 0
#endif

namespace {

// Covers only the reading and replacing of gPresenter, not the time a dialog is open.
QMutex gPresenterLock;
IDialogPresenterPtr gPresenter;
// Guards gModalNotification and, unlike the presenter's lock, stays held while the notification
// runs.
QMutex gBracketLock;
std::function<void(bool)> gModalNotification;

const QString CRLF = QStringLiteral("\r\n");

// The command line is consulted as well, so the switch also works while there is no options
// instance.
bool noGuiFlag()
{
    const TKovGlobalOptions* options = TKovGlobalOptions::Instance();
    return (options && options->NOGUI()) || TKovGlobalOptions::FindCmdLineSwitch(QStringLiteral("NOGUI"));
}

// The event log entry takes the dialog's place; eventType carries the severity derived from the
// dialog's type or icon.
void logQuiet(const QString& text, quint32 eventType)
{
    TWindowsEventLog::LogError(text, eventType, 0);
}

// Runs a dialog on the main thread, bracketed.
TModalResult present(TDialogRequest& request)
{
    // Needs a registered presenter. The callers make sure of that by leaving early when IsQuiet
    // says so.
    const IDialogPresenterPtr presenter = TDialog::Presenter();
    // Holds the default until the presenter answers. The lambda writes to this local by reference,
    // so the code relies on Synchronize returning only after the lambda has finished.
    TModalResult result = request.DefaultButton;
    MainThread::Synchronize([&] {
        // Opened on the main thread around Present alone; its destructor also reports the end when
        // Present throws.
        TModalBracket bracket;
        result = presenter->Present(request);
    });
    return result;
}

// Walks the enumeration from tcbOk to tcbClose, so the buttons come out in that order and not in
// the caller's. A button added outside these two bounds would be left out.
QList<TModalResult> commonButtonResults(TKovDialogButtons buttons)
{
    const TTaskDialogCommonButtons common = DialogButtonsToCommonButtons(buttons);
    QList<TModalResult> list;
    for (int b = tcbOk; b <= tcbClose; ++b)
        if (common.Contains(TTaskDialogCommonButton(b)))
            list << CommonButtonModalResult(TTaskDialogCommonButton(b));
    return list;
}

// Supplies the window title where the caller gives none; the fixed name serves until an
// application name is set.
QString applicationTitle()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Harrowmere") : name;
}

bool openWithDesktop(const QString& address)
{
    return TProcess::Start(address);
}

} // namespace

// ---------------------------------------------------------------------------
// Modal bracketing

TModalBracket::TModalBracket()
{
    // The lock is held during the call and is not recursive, so the notification must not open a
    // dialog or call SetNotification itself. Nested dialogs report true twice and then false
    // twice; a receiver that switches something off has to count.
    QMutexLocker lock(&gBracketLock);
    if (gModalNotification)
        gModalNotification(true);
}

TModalBracket::~TModalBracket()
{
    // Calls whichever function is registered now, so the notification should be exchanged only
    // while no dialog is open.
    QMutexLocker lock(&gBracketLock);
    if (gModalNotification)
        gModalNotification(false);
}

// An empty function switches the notification off, as both ends of the bracket test for it.
void TModalBracket::SetNotification(std::function<void(bool)> pNotification)
{
    QMutexLocker lock(&gBracketLock);
    gModalNotification = std::move(pNotification);
}

// ---------------------------------------------------------------------------
// Screen and quiet mode

QString TDialog::KnowledgeBaseHost = QStringLiteral("https://www.harrowmere.com");
// Replaceable, so that the address ShowError opens for its help button can be sent elsewhere than
// to the desktop.
std::function<bool(const QString&)> TDialog::OpenAddress = openWithDesktop;
// Empty until someone sets it; HandleInstallCertificateSwitch then reports failure.
std::function<bool()> TDialog::InstallDefaultCertificates;

void TDialog::SetPresenter(const IDialogPresenterPtr& pPresenter)
{
    QMutexLocker lock(&gPresenterLock);
    gPresenter = pPresenter;
}

IDialogPresenterPtr TDialog::Presenter()
{
    QMutexLocker lock(&gPresenterLock);
    return gPresenter;
}

// True without a visible main form or with NOGUI. It does not look at the presenter, which IsQuiet
// adds.
bool TDialog::IsUnattended()
{
    return !TKovGlobalOptions::MainFormVisible() || noGuiFlag();
}

void TDialog::LogUnattended(const QString& pText)
{
    logQuiet(pText, DialogTypeEventType(TKovDialogType::dtInformation));
}

bool TDialog::IsQuiet()
{
    // Tested first, so an unattended run never asks the presenter anything. Beyond that, a missing
    // presenter or one that cannot show also makes the answer quiet.
    if (IsUnattended())
        return true;
    const IDialogPresenterPtr presenter = Presenter();
    return !presenter || !presenter->CanShow();
}

// ---------------------------------------------------------------------------
// Message dialogs

TKovDialogResult TDialog::Show(const QString& pUpperText, const QString& pLowerText, TKovDialogType pDlgType,
                               TKovDialogButtons pButtons, TKovDialogResult pDefaultButton)
{
    // Decided before the hand-over: a quiet answer never waits for the main thread.
    if (IsQuiet()) {
        // Without an upper text only the lower one is logged, so the entry does not begin with an
        // empty line.
        logQuiet(pUpperText.isEmpty() ? pLowerText : pUpperText + CRLF + pLowerText, DialogTypeEventType(pDlgType));
        return pDefaultButton;
    }
    TDialogRequest r;
    r.Display = TDialogDisplay::Message;
    r.WindowTitle = applicationTitle();
    r.MainInstruction = pUpperText;
    r.Text = pLowerText;
    r.Picture = MsgDlgTypePicture(DialogTypeToMsgDlgType(pDlgType));
    const TMsgDlgButtons buttons = DialogButtonsToMsgDlgButtons(pButtons);
    // Collects the buttons in the order of the enumeration from mbYes to mbClose, whatever order
    // the caller used.
    for (int b = mbYes; b <= mbClose; ++b)
        if (buttons.Contains(TMsgDlgBtn(b)))
            r.CommonButtons << MsgDlgButtonModalResult(TMsgDlgBtn(b));
    // drOk does not name a particular button here: it sets PlatformDefault and leaves
    // DefaultButton at its initial value. Any other default is converted and set explicitly.
    if (pDefaultButton == drOk)
        r.PlatformDefault = true;
    else
        r.DefaultButton = MsgDlgButtonModalResult(DialogResultToMsgDlgButton(pDefaultButton));
    return ModalResultToDialogResult(present(r));
}

TKovDialogResult TDialog::Show(const QString& pMessageText, TKovDialogType pDlgType, TKovDialogButtons pButtons,
                               TKovDialogResult pDefaultButton)
{
    return Show(QString(), pMessageText, pDlgType, pButtons, pDefaultButton);
}

// The dialog type is ignored and the icon is the error icon throughout. The parameter only keeps
// the signature in line with the other overloads.
TKovDialogResult TDialog::ShowError(const QString& pTitle, const QString& pMessage, TKovDialogType /*pDlgType*/,
                                    TKovDialogButtons pButtons, TKovDialogResult pDefaultButton)
{
    TTaskDialogProperties p = TTaskDialogProperties::Create(QString());
    p.MessageText = pMessage;
    // Adds the help button under mrCustomFirst, the value tested after the dialog closes. Both
    // places have to agree.
    p.CustomButtons()->Add(TTranslation::Text("&Help"),
                           TTranslation::Text("Opens your web browser to search our Knowledge Base"), mrCustomFirst);
    p.DialogCaption = pTitle;
    p.IconType = diError;
    p.CommonButtons = pButtons;
    p.DefaultButton = DialogResultToModalResult(pDefaultButton);
    // Written before the dialog opens, so the message is in the debug output in quiet mode too.
    TDebug::Write(QStringLiteral("TDialog.ShowError(): ") + pMessage);
    const TModalResult result = ShowTaskDialog(p);
    // Handled ahead of the conversion below, because the custom value stands for help only in this
    // method. The search uses the message without the title.
    if (result == mrCustomFirst) {
        OpenAddress(KnowledgeBaseSearchAddress(pMessage));
        return drHelp;
    }
    return ModalResultToDialogResult(result);
}

TKovDialogResult TDialog::ShowError(const QString& pMessage, TKovDialogType pDlgType, TKovDialogButtons pButtons,
                                    TKovDialogResult pDefaultButton)
{
    return ShowError(QString(), pMessage, pDlgType, pButtons, pDefaultButton);
}

TKovDialogResult TDialog::ShowError(quint32 pErrorID, const QString& pAdditionalMessage)
{
    // The system's text for the error number comes first, the caller's addition on the next line.
    return ShowError(FormatSystemErrorMessage(pErrorID) + CRLF + pAdditionalMessage);
}

TKovDialogResult TDialog::ShowError(const std::exception& pException, const QString& pAdditionalMessage)
{
    // Records the exception itself before only its text is passed on.
    TMessageManager::Write(pException);
    // The library's own exceptions carry a QString and keep every character. For others, what() is
    // read in the local 8-bit encoding.
    const auto* own = dynamic_cast<const Exception*>(&pException);
    const QString text = own ? own->Message() : QString::fromLocal8Bit(pException.what());
    return ShowError(text + CRLF + pAdditionalMessage);
}

// The title is put together from two separately translated pieces with a line break between them.
void TDialog::ShowUACElevationError()
{
    ShowError(TTranslation::Text("This task requires administrator") + CRLF + TTranslation::Text("privileges"),
              TTranslation::Text("To perform this task, you must log on using an administrator account."),
              TKovDialogType::dtError, {dbClose}, drClose);
}

// ---------------------------------------------------------------------------
// Task dialogs

TModalResult TDialog::RunTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                    const QString& pDialogCaption, TKovDialogIcon pIconType,
                                    TKovDialogButtons pCommonButtons, const TKovDialogCustomButtons* pCustomButtons,
                                    TModalResult pDefaultButton, const QString& pCheckBoxMsg, bool& pCheckState,
                                    const THyperLinkClickedEvent& pOnHyperLink)
{
    // In quiet mode pCheckState keeps the value the caller passed in.
    if (IsQuiet()) {
        logQuiet(pMessageTitle + CRLF + CRLF + pMessageText, DialogIconEventType(pIconType));
        return pDefaultButton;
    }
    TDialogRequest r;
    r.Display = TDialogDisplay::Task;
    r.WindowTitle = pDialogCaption.isEmpty() ? applicationTitle() : pDialogCaption;
    r.MainInstruction = pMessageTitle;
    r.Text = pMessageText;
    r.Picture = TaskDialogIconPicture(DialogIconToTaskDialogIcon(pIconType));
    r.CommonButtons = commonButtonResults(pCommonButtons);
    // Null means no custom buttons. Otherwise the request gets its own copy, and the buttons
    // become command links unless AllHintsEmpty reports that none has a hint, as the help button
    // of ShowError does.
    if (pCustomButtons) {
        r.CustomButtons = *pCustomButtons;
        r.CommandLinks = !pCustomButtons->AllHintsEmpty();
    }
    r.DefaultButton = pDefaultButton;
    r.CheckBoxText = pCheckBoxMsg;
    r.CheckState = pCheckState;
    r.OnHyperLinkClicked = pOnHyperLink;
    // present takes the request by reference; the presenter's check-box state comes back in
    // r.CheckState.
    const TModalResult result = present(r);
    // Without a check-box text there was nothing to tick, so the caller's variable stays as it
    // was.
    if (!pCheckBoxMsg.isEmpty())
        pCheckState = r.CheckState;
    return result;
}

TModalResult TDialog::ShowTaskDialog(TTaskDialogProperties& p)
{
    // With NOGUI the message goes to the console in addition to the event log entry RunTaskDialog
    // makes. Only this overload does so, since the others do not pass through it.
    if (noGuiFlag())
        TConsole::WriteError(p.MessageText);
    // CheckState is handed on by reference, which is how the caller finds the tick in p
    // afterwards. A temporary returned by CustomButtonsOrNull lives until the call has ended, so
    // the raw pointer holds for the whole dialog.
    return RunTaskDialog(p.MessageText, p.MessageTitle, p.DialogCaption, p.IconType, p.CommonButtons,
                         p.CustomButtonsOrNull().get(), p.DefaultButton, p.CheckBoxMessage, p.CheckState,
                         p.OnHyperLinkClicked);
}

TModalResult TDialog::ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                     const QString& pDialogCaption, TKovDialogIcon pIconType,
                                     TKovDialogButtons pCommonButtons, const QStringList& pCustomButtons,
                                     const QStringList& pCustomButtonsDescription, TModalResult pDefaultButton,
                                     const QString& pCheckBoxMsg, bool& pCheckState)
{
    // Pairs the captions with their descriptions and continues with the overload that takes a
    // button collection.
    const auto buttons = std::make_shared<TKovDialogCustomButtons>(pCustomButtons, pCustomButtonsDescription);
    return ShowTaskDialog(pMessageText, pMessageTitle, pDialogCaption, pIconType, pCommonButtons, buttons,
                          pDefaultButton, pCheckBoxMsg, pCheckState);
}

TModalResult TDialog::ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                     const QString& pDialogCaption, TKovDialogIcon pIconType,
                                     TKovDialogButtons pCommonButtons, const QStringList& pCustomButtons,
                                     const QStringList& pCustomButtonsDescription, TModalResult pDefaultButton)
{
    // Only satisfies the reference parameter; with an empty check-box text it is never written.
    bool state = false;
    return ShowTaskDialog(pMessageText, pMessageTitle, pDialogCaption, pIconType, pCommonButtons, pCustomButtons,
                          pCustomButtonsDescription, pDefaultButton, QString(), state);
}

TModalResult TDialog::ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                     const QString& pDialogCaption, TKovDialogIcon pIconType,
                                     TKovDialogButtons pCommonButtons, const IKovDialogCustomButtons& pCustomButtons,
                                     TModalResult pDefaultButton, const QString& pCheckBoxMsg, bool& pCheckState)
{
    return RunTaskDialog(pMessageText, pMessageTitle, pDialogCaption, pIconType, pCommonButtons, pCustomButtons.get(),
                         pDefaultButton, pCheckBoxMsg, pCheckState, {});
}

TModalResult TDialog::ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                     const QString& pDialogCaption, TKovDialogIcon pIconType,
                                     TKovDialogButtons pCommonButtons, const IKovDialogCustomButtons& pCustomButtons,
                                     const TKovDialogCustomButton& pDefaultButton, const QString& pCheckBoxMsg,
                                     bool& pCheckState)
{
    // The default button is identified by its ModalResult, so it has to be one of pCustomButtons
    // for the value to match a button.
    return ShowTaskDialog(pMessageText, pMessageTitle, pDialogCaption, pIconType, pCommonButtons, pCustomButtons,
                          pDefaultButton.ModalResult, pCheckBoxMsg, pCheckState);
}

TKovDialogResult TDialog::ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                         const QString& pDialogCaption, TKovDialogIcon pIconType,
                                         TKovDialogButtons pButtons, TKovDialogResult pDefaultButton,
                                         const QString& pCheckBoxMsg, bool& pCheckState)
{
    // With no custom buttons involved, the modal result can be converted straight back to a dialog
    // result.
    return ModalResultToDialogResult(RunTaskDialog(pMessageText, pMessageTitle, pDialogCaption, pIconType, pButtons,
                                                   nullptr, DialogResultToModalResult(pDefaultButton), pCheckBoxMsg,
                                                   pCheckState, {}));
}

TModalResult TDialog::ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                     const QString& pDialogCaption, TKovDialogIcon pIconType,
                                     const IKovDialogCustomButtons& pButtons, TModalResult pDefaultButton,
                                     const QString& pCheckBoxMsg, bool& pCheckState)
{
    // The empty set leaves the custom buttons as the only ones requested.
    return RunTaskDialog(pMessageText, pMessageTitle, pDialogCaption, pIconType, TKovDialogButtons(), pButtons.get(),
                         pDefaultButton, pCheckBoxMsg, pCheckState, {});
}

TModalResult TDialog::ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                     const QString& pDialogCaption, TKovDialogIcon pIconType,
                                     const IKovDialogCustomButtons& pButtons, TModalResult pDefaultButton)
{
    bool state = false;
    return ShowTaskDialog(pMessageText, pMessageTitle, pDialogCaption, pIconType, pButtons, pDefaultButton,
                          QString(), state);
}

// ---------------------------------------------------------------------------
// Check-box dialogs

TModalResult TDialog::RunComponentDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                         TKovDialogButtons pButtons, TModalResult pDefaultButton,
                                         const QString& pCheckBoxMsg, bool& pCheckState,
                                         const QStringList& pCustomCaptions, bool pAllowCancel,
                                         const THyperLinkClickedEvent& pOnHyperLink)
{
    // As with the task dialogs, the quiet answer leaves pCheckState alone; here the log entry has
    // no title to add.
    if (IsQuiet()) {
        logQuiet(pMessage, DialogIconEventType(pIconType));
        return pDefaultButton;
    }
    TDialogRequest r;
    r.Display = TDialogDisplay::Component;
    r.WindowTitle = applicationTitle();
    r.Text = pMessage;
    r.Picture = ComponentIconPicture(DialogIconToComponentIcon(pIconType));
    r.CommonButtons = commonButtonResults(pButtons);
    // Built from captions only, so these buttons bring no hints with them.
    r.CustomButtons.Assign(pCustomCaptions);
    r.DefaultButton = pDefaultButton;
    r.CheckBoxText = pCheckBoxMsg;
    r.CheckState = pCheckState;
    r.AllowCancel = pAllowCancel;
    r.OnHyperLinkClicked = pOnHyperLink;
    const TModalResult result = present(r);
    // Copied back in every case, whereas RunTaskDialog does so only when there is a check-box
    // text.
    pCheckState = r.CheckState;
    return result;
}

TKovDialogResult TDialog::ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                             TKovDialogButtons pButtons, TKovDialogResult pDefaultButton,
                                             const QString& pCheckBoxMsg, bool& pCheckState,
                                             const QStringList& pCustomButtons, bool pAllowCancel)
{
    // The default is converted to a modal result for the dialog, and the answer back again
    // afterwards.
    const TModalResult result =
        RunComponentDialog(pMessage, pIconType, pButtons, DialogResultToModalResult(pDefaultButton), pCheckBoxMsg,
                           pCheckState, pCustomButtons, pAllowCancel);
    // A custom button has no dialog result of its own.
    return result >= mrCustomFirst ? drNone : ModalResultToDialogResult(result);
}

TModalResult TDialog::ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                         TKovDialogButtons pButtons, TModalResult pDefaultButton,
                                         const QString& pCheckBoxMsg, bool& pCheckState,
                                         const QStringList& pCustomButtons, bool pAllowCancel)
{
    return RunComponentDialog(pMessage, pIconType, pButtons, pDefaultButton, pCheckBoxMsg, pCheckState,
                              pCustomButtons, pAllowCancel);
}

TModalResult TDialog::ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                         TKovDialogButtons pButtons, TModalResult pDefaultButton,
                                         const QString& pCheckBoxMsg, bool& pCheckState, bool pAllowCancel,
                                         const TKovDialogCustomButtons& pCustomButtons)
{
    // Only the captions travel on from here; the ModalResult and hint of each button in
    // pCustomButtons do not reach the request.
    QStringList captions;
    pCustomButtons.GetCaptions(captions);
    return RunComponentDialog(pMessage, pIconType, pButtons, pDefaultButton, pCheckBoxMsg, pCheckState, captions,
                              pAllowCancel);
}

TKovDialogResult TDialog::ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                             TKovDialogButtons pButtons, TKovDialogResult pDefaultButton,
                                             const QString& pCheckBoxMsg, bool& pCheckState, bool pAllowCancel)
{
    return ShowCheckBoxDialog(pMessage, pIconType, pButtons, pDefaultButton, pCheckBoxMsg, pCheckState,
                              QStringList(), pAllowCancel);
}

TModalResult TDialog::ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                         const TKovDialogCustomButtons& pButtons, TModalResult pDefaultButton,
                                         const QString& pCheckBoxMsg, bool& pCheckState, bool pAllowCancel)
{
    // Exchanges the last two arguments to reach the overload that takes common and custom buttons,
    // with no common ones.
    return ShowCheckBoxDialog(pMessage, pIconType, TKovDialogButtons(), pDefaultButton, pCheckBoxMsg, pCheckState,
                              pAllowCancel, pButtons);
}

TModalResult TDialog::ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                         const TKovDialogCustomButtons& pButtons,
                                         const TKovDialogCustomButton& pDefaultButton, const QString& pCheckBoxMsg,
                                         bool& pCheckState, bool pAllowCancel)
{
    return ShowCheckBoxDialog(pMessage, pIconType, pButtons, pDefaultButton.ModalResult, pCheckBoxMsg, pCheckState,
                              pAllowCancel);
}

TModalResult TDialog::ShowCustomButtonDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                             const QStringList& pCustomButtons, int pDefaultButtonIndex)
{
    bool state = false;
    // The index counts from 0, so index 2 makes mrCustomFirst + 2 the default. It is not checked
    // against the list. The dialog can be cancelled, so callers must expect an answer that is none
    // of their buttons.
    return RunComponentDialog(pMessage, pIconType, TKovDialogButtons(), mrCustomFirst + pDefaultButtonIndex, QString(),
                              state, pCustomButtons, true);
}

// ---------------------------------------------------------------------------
// Do-not-ask-again

TKovDialogResult TDialog::ShowDoNotAskAgainDialog(const QString& pMessageText, const QString& pMessageTitle,
                                                  TKovDialogIcon pIconType, TKovDialogButtons pButtons,
                                                  TKovDialogResult pDefaultButton, const QString& pUniqueID)
{
    // Decided before the stored answers are looked at: a quiet run gets the default button even if
    // the user once stored another answer.
    if (IsQuiet()) {
        logQuiet(pMessageTitle + CRLF + pMessageText, DialogIconEventType(pIconType));
        return pDefaultButton;
    }
    // The stored answers belong to the main thread, as the dialog does.
    TKovDialogResult answer = pDefaultButton;
    // ShowTaskDialog below synchronizes a second time from within this call, so Synchronize must
    // run its function directly when already on the main thread.
    MainThread::Synchronize([&] {
        // Without options there is no list: the question is then asked every time and no answer is
        // kept.
        TKovGlobalOptions* options = TKovGlobalOptions::Instance();
        TSerializableStringIntDictionary* list = options ? options->DoNotAskAgainList() : nullptr;
        int stored = 0;
        if (list && list->TryGetValue(pUniqueID, stored)) {
            // The list holds plain integers, so a stored value need not belong to a button. The
            // conversion throws for such a value and control falls through to the dialog.
            try {
                answer = ModalResultToDialogResult(stored);
                // Leaves only the lambda; the method then returns the stored answer.
                return;
            } catch (const EUnknownEnumException&) {
                // A value no button answers: ask again.
            }
        }
        TTaskDialogProperties p = TTaskDialogProperties::Create(pMessageTitle);
        p.MessageText = pMessageText;
        p.DialogCaption = applicationTitle();
        p.IconType = pIconType;
        p.CommonButtons = pButtons;
        p.DefaultButton = DialogResultToModalResult(pDefaultButton);
        p.CheckBoxMessage = TTranslation::Text("&Do not show again");
        p.CheckState = false;
        // The overload taking the properties is used because it leaves the tick in p.CheckState.
        const TModalResult result = ShowTaskDialog(p);
        // Fetched again after the dialog, so the pointer obtained before it is not used across the
        // time the dialog was open.
        list = options ? options->DoNotAskAgainList() : nullptr;
        // Cancelling with the box ticked stores the default button, so later calls do not repeat
        // the cancel. This call still returns the cancel itself.
        if (list && p.CheckState)
            list->AddOrSetValue(pUniqueID, result == mrCancel ? DialogResultToModalResult(pDefaultButton) : result);
        answer = ModalResultToDialogResult(result);
    });
    return answer;
}

TKovDialogResult TDialog::ShowDoNotAskAgainDialog(const QString& pMessageText, const QString& pMessageTitle,
                                                  TKovDialogIcon pIconType, TKovDialogButtons pButtons,
                                                  TKovDialogResult pDefaultButton)
{
    // Title and text together serve as the key, so a changed or newly translated wording counts as
    // a new question and is asked again.
    return ShowDoNotAskAgainDialog(pMessageText, pMessageTitle, pIconType, pButtons, pDefaultButton,
                                   (pMessageTitle + pMessageText).trimmed());
}

TKovDialogResult TDialog::ShowDoNotAskAgainDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                                  TKovDialogButtons pButtons, TKovDialogResult pDefaultButton,
                                                  const QString& pUniqueID)
{
    return ShowDoNotAskAgainDialog(pMessage, QString(), pIconType, pButtons, pDefaultButton, pUniqueID);
}

TKovDialogResult TDialog::ShowDoNotAskAgainDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                                  TKovDialogButtons pButtons, TKovDialogResult pDefaultButton)
{
    // Here the message is the key exactly as given, without trimming.
    return ShowDoNotAskAgainDialog(pMessage, QString(), pIconType, pButtons, pDefaultButton, pMessage);
}

void TDialog::ShowDoNotAskAgainDialog(const QString& pMessage, const QString& pUniqueID, TKovDialogIcon pIconType)
{
    ShowDoNotAskAgainDialog(pMessage, QString(), pIconType, {dbOk}, drOk, pUniqueID);
}

void TDialog::ShowDoNotAskAgainDialog(const QString& pMessage)
{
    // The message is passed twice, as the text and as its own key.
    ShowDoNotAskAgainDialog(pMessage, pMessage, diInformation);
}

// ---------------------------------------------------------------------------
// Help and support

QString TDialog::BuildKnowledgeBaseSearchText(const QString& pMessage)
{
    QString text = pMessage;
    // The pair is replaced before the single characters, so a Windows line break leaves one space
    // and not two.
    text.replace(CRLF, QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    // A single pass that halves runs of spaces: two become one, four become two.
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Quoted texts with a backslash or an underscore are the user's paths and
    // names: the search looks for the fixed wording around them.
    static const QRegularExpression quoted(QStringLiteral(R"re("([^"]*)([\\].*?|[_].*?)")re"));
    // For example, Cannot open "C:\Data\a.txt" becomes Cannot open <var>, while a quoted "report"
    // stays. Matches are taken from pMessage, and each is replaced wherever it occurs in text,
    // regardless of case.
    auto it = quoted.globalMatch(pMessage);
    while (it.hasNext())
        text.replace(it.next().captured(0), QStringLiteral("<var>"), Qt::CaseInsensitive);
    return text;
}

QString TDialog::KnowledgeBaseSearchAddress(const QString& pMessage)
{
    // The encoded text has to be inserted last: it contains sequences such as %20, which a further
    // arg call would take for place markers. Percent encoding yields ASCII only, so reading it as
    // Latin-1 loses nothing.
    return KnowledgeBaseHost + QStringLiteral("/knowledgebase/index.php?action=search&article_no=%1&searchvalue=%2")
                                   .arg(GetInternalProductNumber())
                                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(BuildKnowledgeBaseSearchText(pMessage))));
}

int GetInternalProductNumber()
{
    // -1 means not determined yet. Two threads may both get past the test, but they work out the
    // same number, so the later store changes nothing.
    static std::atomic<int> cached{-1};
    int value = cached.load();
    if (value < 0) {
        bool ok = false;
        value = TVersion::GetFileInfo(fiInternalName).toInt(&ok);
        // Text that is not a number, zero and negative values all fall back to the built-in
        // number, which is then cached like a real one.
        if (!ok || value <= 0)
            value = HM_PRODUCT_NUMBER;
        cached = value;
    }
    return value;
}

// ---------------------------------------------------------------------------
// Start-up

bool TDialog::HandleInstallCertificateSwitch(int* pExitCode)
{
    // False tells the caller that the switch is absent; neither the exit code nor the main form
    // setting has been touched.
    if (!TKovGlobalOptions::FindCmdLineSwitch(QStringLiteral("INSTALLCERTIFICATE")))
        return false;
    // A missing installer function counts as a failed installation and gives exit code 1.
    const bool installed = InstallDefaultCertificates && InstallDefaultCertificates();
    if (pExitCode)
        *pExitCode = installed ? 0 : 1;
    // Keeps the main form from showing whether or not the installation succeeded. The result true
    // means only that the switch was handled; success is told by the exit code, which a caller may
    // decline by passing null.
    TKovGlobalOptions::ApplicationShowMainForm = false;
    return true;
}

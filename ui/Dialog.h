#pragma once

#include "DialogPresenter.h"
#include "DialogTypes.h"
#include "TaskDialogProperties.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

// The user dialogs: the one way both programs ask the user something or
// report an error. Every entry may be called from any thread; a dialog on
// screen runs on the main thread while the caller waits.
//
// Quiet mode: without a visible main form ("NOGUI", "EMBEDDING", the scan
// service, a hidden main form), with the program-wide NOGUI flag, or without
// a presenter that can show anything, the text goes to the event log and the
// caller gets its default answer at once.
class TDialog {
public:
    TDialog() = delete;

    // ---- message dialogs ----
    static TKovDialogResult Show(const QString& pUpperText, const QString& pLowerText, TKovDialogType pDlgType,
                                 TKovDialogButtons pButtons, TKovDialogResult pDefaultButton);
    static TKovDialogResult Show(const QString& pMessageText, TKovDialogType pDlgType, TKovDialogButtons pButtons,
                                 TKovDialogResult pDefaultButton);

    // Always the error icon, whatever the type; a Help button searches the
    // knowledge base for the message and answers drHelp.
    static TKovDialogResult ShowError(const QString& pTitle, const QString& pMessage, TKovDialogType pDlgType,
                                      TKovDialogButtons pButtons, TKovDialogResult pDefaultButton);
    static TKovDialogResult ShowError(const QString& pMessage, TKovDialogType pDlgType = TKovDialogType::dtError,
                                      TKovDialogButtons pButtons = {dbClose},
                                      TKovDialogResult pDefaultButton = drClose);
    // The system's text of the error code, a line break, the extra text.
    static TKovDialogResult ShowError(quint32 pErrorID, const QString& pAdditionalMessage);
    // Logs the exception, then shows its message and the extra text.
    static TKovDialogResult ShowError(const std::exception& pException, const QString& pAdditionalMessage);
    static void ShowUACElevationError();

    // ---- task dialogs (answers are modal results) ----
    static TModalResult ShowTaskDialog(TTaskDialogProperties& pDialogProperties);
    // Captions and hints become custom buttons 100 + index.
    static TModalResult ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                       const QString& pDialogCaption, TKovDialogIcon pIconType,
                                       TKovDialogButtons pCommonButtons, const QStringList& pCustomButtons,
                                       const QStringList& pCustomButtonsDescription, TModalResult pDefaultButton,
                                       const QString& pCheckBoxMsg, bool& pCheckState);
    static TModalResult ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                       const QString& pDialogCaption, TKovDialogIcon pIconType,
                                       TKovDialogButtons pCommonButtons, const QStringList& pCustomButtons,
                                       const QStringList& pCustomButtonsDescription, TModalResult pDefaultButton);
    static TModalResult ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                       const QString& pDialogCaption, TKovDialogIcon pIconType,
                                       TKovDialogButtons pCommonButtons, const IKovDialogCustomButtons& pCustomButtons,
                                       TModalResult pDefaultButton, const QString& pCheckBoxMsg, bool& pCheckState);
    static TModalResult ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                       const QString& pDialogCaption, TKovDialogIcon pIconType,
                                       TKovDialogButtons pCommonButtons, const IKovDialogCustomButtons& pCustomButtons,
                                       const TKovDialogCustomButton& pDefaultButton, const QString& pCheckBoxMsg,
                                       bool& pCheckState);
    // Common buttons only; default and answer as dialog results.
    static TKovDialogResult ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                           const QString& pDialogCaption, TKovDialogIcon pIconType,
                                           TKovDialogButtons pButtons, TKovDialogResult pDefaultButton,
                                           const QString& pCheckBoxMsg, bool& pCheckState);
    // Custom buttons only.
    static TModalResult ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                       const QString& pDialogCaption, TKovDialogIcon pIconType,
                                       const IKovDialogCustomButtons& pButtons, TModalResult pDefaultButton,
                                       const QString& pCheckBoxMsg, bool& pCheckState);
    static TModalResult ShowTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                       const QString& pDialogCaption, TKovDialogIcon pIconType,
                                       const IKovDialogCustomButtons& pButtons, TModalResult pDefaultButton);

    // ---- check-box dialogs (the task-style dialog, title = the program's) ----
    // A custom button answers drNone here: it has no dialog result.
    static TKovDialogResult ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                               TKovDialogButtons pButtons, TKovDialogResult pDefaultButton,
                                               const QString& pCheckBoxMsg, bool& pCheckState,
                                               const QStringList& pCustomButtons, bool pAllowCancel);
    static TModalResult ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                           TKovDialogButtons pButtons, TModalResult pDefaultButton,
                                           const QString& pCheckBoxMsg, bool& pCheckState,
                                           const QStringList& pCustomButtons, bool pAllowCancel);
    // Only the captions of the custom buttons are used.
    static TModalResult ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                           TKovDialogButtons pButtons, TModalResult pDefaultButton,
                                           const QString& pCheckBoxMsg, bool& pCheckState, bool pAllowCancel,
                                           const TKovDialogCustomButtons& pCustomButtons);
    static TKovDialogResult ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                               TKovDialogButtons pButtons, TKovDialogResult pDefaultButton,
                                               const QString& pCheckBoxMsg, bool& pCheckState, bool pAllowCancel);
    static TModalResult ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                           const TKovDialogCustomButtons& pButtons, TModalResult pDefaultButton,
                                           const QString& pCheckBoxMsg, bool& pCheckState, bool pAllowCancel);
    static TModalResult ShowCheckBoxDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                           const TKovDialogCustomButtons& pButtons,
                                           const TKovDialogCustomButton& pDefaultButton, const QString& pCheckBoxMsg,
                                           bool& pCheckState, bool pAllowCancel);
    // Custom buttons alone (100 + index); the default is the button of that index.
    static TModalResult ShowCustomButtonDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                               const QStringList& pCustomButtons, int pDefaultButtonIndex);

    // ---- do-not-ask-again questions ----
    // A stored answer comes back without a dialog; a ticked box stores the
    // answer (for Cancel: the default) in the options' DoNotAskAgainList.
    static TKovDialogResult ShowDoNotAskAgainDialog(const QString& pMessageText, const QString& pMessageTitle,
                                                    TKovDialogIcon pIconType, TKovDialogButtons pButtons,
                                                    TKovDialogResult pDefaultButton, const QString& pUniqueID);
    static TKovDialogResult ShowDoNotAskAgainDialog(const QString& pMessageText, const QString& pMessageTitle,
                                                    TKovDialogIcon pIconType, TKovDialogButtons pButtons,
                                                    TKovDialogResult pDefaultButton);
    static TKovDialogResult ShowDoNotAskAgainDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                                    TKovDialogButtons pButtons, TKovDialogResult pDefaultButton,
                                                    const QString& pUniqueID);
    static TKovDialogResult ShowDoNotAskAgainDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                                    TKovDialogButtons pButtons, TKovDialogResult pDefaultButton);
    static void ShowDoNotAskAgainDialog(const QString& pMessage, const QString& pUniqueID, TKovDialogIcon pIconType);
    static void ShowDoNotAskAgainDialog(const QString& pMessage);

    // ---- the screen ----
    static void SetPresenter(const IDialogPresenterPtr& pPresenter);
    static IDialogPresenterPtr Presenter();
    // Whether a dialog now would only be logged.
    static bool IsQuiet();
    // Nobody to ask: no visible main form, "NOGUI", "EMBEDDING", the agent.
    static bool IsUnattended();
    // What an input or file dialog writes to the event log when nobody can
    // answer it (it then answers Cancel).
    static void LogUnattended(const QString& pText);

    // ---- help and support ----
    // The knowledge base's web site (a setting; no trailing "/").
    static QString KnowledgeBaseHost;
    // Opens an address in the web browser; replaced by tests. False when
    // nothing could be started.
    static std::function<bool(const QString& pAddress)> OpenAddress;
    static QString BuildKnowledgeBaseSearchText(const QString& pMessage);
    // The search page's address for the message, every query value encoded.
    static QString KnowledgeBaseSearchAddress(const QString& pMessage);

    // ---- start-up ----
    // "INSTALLCERTIFICATE" ("/" or "-", any case): installs the program's
    // certificates through the installer when one is set, keeps the main form
    // from being shown and answers true: the program ends without a window,
    // with the exit code pExitCode gets (0 when the installer added a
    // certificate, else 1).
    static bool HandleInstallCertificateSwitch(int* pExitCode = nullptr);
    // True when a certificate was added.
    static std::function<bool()> InstallDefaultCertificates;

private:
    static TModalResult RunComponentDialog(const QString& pMessage, TKovDialogIcon pIconType,
                                           TKovDialogButtons pButtons, TModalResult pDefaultButton,
                                           const QString& pCheckBoxMsg, bool& pCheckState,
                                           const QStringList& pCustomCaptions, bool pAllowCancel,
                                           const THyperLinkClickedEvent& pOnHyperLink = {});
    static TModalResult RunTaskDialog(const QString& pMessageText, const QString& pMessageTitle,
                                      const QString& pDialogCaption, TKovDialogIcon pIconType,
                                      TKovDialogButtons pCommonButtons, const TKovDialogCustomButtons* pCustomButtons,
                                      TModalResult pDefaultButton, const QString& pCheckBoxMsg, bool& pCheckState,
                                      const THyperLinkClickedEvent& pOnHyperLink);
};

// The product number of this program for support and update links: the
// build's setting (a numeric InternalName of the program's version
// information takes precedence); read once.
int GetInternalProductNumber();

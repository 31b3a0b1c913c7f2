#pragma once

#include "Mail.h"

#include <QStringList>

// A mail handed to the user's desktop mail client, which shows it for the
// user to send: "xdg-email" gets one argument, a "mailto:" URI. The client
// chooses the sender: MailFrom is always empty.
//
// A program running as root for another user (sudo, pkexec) does not start
// a mail client as root: it hands the mail over to a non-elevated instance
// of the GUI program ("/NOGUI /EMAILHANDOVER <file>"), which starts the
// user's client. The mail travels in a JSON file (UTF-8) with copies of the
// attachments, in a private folder owned by that user; no value of the mail
// ever stands on a command line.
class TMapiMessage : public TMail {
    Q_OBJECT
    Q_PROPERTY(bool ShowMapiClientWindow READ GetShowMapiClientWindow WRITE SetShowMapiClientWindow)

public:
    explicit TMapiMessage(QObject* pParent = nullptr);

    QString GetMailFrom() const override { return QString(); }
    void SetMailFrom(const QString&) override {}

    // The client always shows its compose window: a "mailto:" cannot send
    // by itself. Kept as a setting.
    bool GetShowMapiClientWindow() const { return fShowMapiClientWindow; }
    void SetShowMapiClientWindow(bool pValue) { fShowMapiClientWindow = pValue; }

    // HTML with attachments raises EInvalidOperation "MAPI mails in HTML
    // format must not contain any attachments." before anything starts.
    // Elevated for another user: hands the mail over and returns at once.
    // Otherwise runs xdg-email and waits for it. An HTML body, or a body
    // too long for one argument, goes as the first attachment "Report.html"
    // or "Report.txt" (UTF-8) under a short sentence. A missing xdg-email,
    // an unreadable attachment or a failed run raise EMailException.
    void Send() override;

    // Sends a text mail; the recipients are separated by ";" or ",".
    static void SendMail(const QString& pRecipients, const QString& pSubject, const QString& pBody,
                         bool pShowClientWindow = true);

    // The receiving side: reads "/EMAILHANDOVER" <file> or the switches
    // "/EMAILTO", "/EMAILSUBJECT", "/EMAILFORMAT", "/EMAILCONTENTFILE" and
    // "/EMAILATTACHMENT" (each followed by its value). With subject and body
    // it sends the mail (a failure is shown as an error, or logged under
    // "NOGUI"), deletes the hand-over folders the mail came in (never
    // another file) and answers true: the program is to end. Otherwise
    // false and the program starts as usual.
    static bool ProcessCommandLineOptions(const QStringList& pArguments);
    // Makes the command line's standard handling call the receiving side;
    // the programs' start calls it.
    static void RegisterCommandLineHandler();

    // The "mailto:" URI of the fields (RFC 6068): recipients split at ";"
    // and "," outside double quotes, every value percent-encoded (UTF-8),
    // line breaks as CR LF, one "attach=" per attachment in order.
    static QString MailtoUri(const QString& pRecipients, const QString& pSubject, const QString& pBody,
                             const QStringList& pAttachments);
    // The most bytes a URI may have to pass as one argument.
    static constexpr qsizetype MaxUriBytes = 128 * 1024 - 1;

    // The client program: "xdg-email" on PATH unless tests give another.
    static QString XdgEmailPath();
    static void SetXdgEmailPath(const QString& pPath);
    // The program a hand-over starts: the GUI program "Harrowmere" beside
    // the running program or one folder up, unless tests give another.
    static QString HandoverProgram();
    static void SetHandoverProgram(const QString& pPath);
    // Whether the folder is one a hand-over made for the current user.
    static bool IsHandoverFolder(const QString& pPath);

private:
    // Sends through the desktop client from this process, never handing over.
    void SendToClient();
    void HandOver(uint pUid);
    static void RemoveStaleHandoverFolders();

    bool fShowMapiClientWindow = true;
};

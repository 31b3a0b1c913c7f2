#pragma once

#include "Mail.h"

#include <QStringList>

// A mail handed to the user's desktop mail client ("xdg-email"), which shows
// it for the user to send. The client chooses the sender: MailFrom is always
// empty. A program running elevated for another user hands the mail over to
// a non-elevated instance of itself, which starts that user's client.
class TMapiMessage : public TMail {
    Q_OBJECT
    Q_PROPERTY(bool ShowMapiClientWindow READ GetShowMapiClientWindow WRITE SetShowMapiClientWindow)

public:
    explicit TMapiMessage(QObject* pParent = nullptr);

    QString GetMailFrom() const override { return QString(); }
    void SetMailFrom(const QString&) override {}

    bool GetShowMapiClientWindow() const { return fShowMapiClientWindow; }
    void SetShowMapiClientWindow(bool pValue) { fShowMapiClientWindow = pValue; }

    // Raises EMailException when the mail cannot be handed to the client.
    void Send() override;

    // Builds and sends one text mail.
    static void SendMail(const QString& pRecipients, const QString& pSubject, const QString& pBody,
                         bool pShowClientWindow = true);

    // The receiving side of a handed-over mail: true when the command line
    // carried one (it has then been sent or its failure shown, and the
    // program is to end); false to start as usual.
    static bool ProcessCommandLineOptions(const QStringList& pArguments);

private:
    bool fShowMapiClientWindow = true;
};

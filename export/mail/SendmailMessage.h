#pragma once

#include "Mail.h"

// A mail handed to the local mail transfer agent: "sendmail -i -f SENDER --
// RECIPIENT..." with the whole message on its standard input. No server or
// password goes to it.
class TSendmailMessage : public TMail {
    Q_OBJECT
public:
    explicit TSendmailMessage(QObject* pParent = nullptr);

    // The program run; "/usr/sbin/sendmail" unless tests give another.
    static QString SendmailPath();
    static void SetSendmailPath(const QString& pPath);
    // An executable file at SendmailPath.
    static bool IsAvailable();

    // A start failure, a non-zero exit or anything on standard error raises
    // EMailException "Failed to send message: %s".
    void Send() override;
};

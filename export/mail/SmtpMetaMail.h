#pragma once

#include "Mail.h"
#include "SmtpTransportSettings.h"

#include <QPointer>

// The program's SMTP transport: over the network first; when that fails and
// a local sendmail exists, through it. Both failing, the message names both
// reasons.
class TSmtpMetaMail : public TMail {
    Q_OBJECT
public:
    // Uses the given settings object itself; it must outlive the mail.
    explicit TSmtpMetaMail(TSmtpTransportSettings* pSettings, QObject* pParent = nullptr);

    TSmtpTransportSettings* GetTransportSettings() const { return fTransportSettings; }

    void Send() override;

private:
    QPointer<TSmtpTransportSettings> fTransportSettings;
};

#pragma once

#include <QString>

// Checks an account's password through the system's authentication modules.
// Which rules apply comes from the service's configuration: by default the
// file "harrowmere" in the system's configuration folder (the system's
// fallback rules when there is none).
class TPamAuthentication {
public:
    TPamAuthentication() = delete;

    enum TResult { paOk, paWrongCredentials, paAccountRefused, paUnavailable };

    // The service whose rules apply, and the folder that holds them (empty:
    // the system's own folder). Process-wide.
    static void SetService(const QString& service, const QString& configFolder = QString());
    static QString Service();
    static QString ConfigFolder();

    // Authenticates the user with the password and checks that the account may
    // log on now. The password is handed only to the modules; the reason of a
    // refusal comes back in pError (never the password).
    static TResult CheckPassword(const QString& pUserName, const QString& pPassword, QString& pError);
};

#pragma once

#include <QString>

// The SSH login of a Unix root. The password is kept encrypted in memory as
// the ROOTS row stores it; the plain text is made only when asked for.
class TSSHLoginInformation {
public:
    QString ServerName;
    int Port = 22;
    QString UserName;

    QString GetPassword() const;
    void SetPassword(const QString& pPassword);
    // The stored (encrypted) form; raises ESecretDecryptError from
    // GetPassword when it cannot be decrypted.
    const QString& GetEncryptedPwd() const { return fEncryptedPwd; }
    void SetEncryptedPwd(const QString& pStoredPassword) { fEncryptedPwd = pStoredPassword; }

private:
    QString fEncryptedPwd;
};

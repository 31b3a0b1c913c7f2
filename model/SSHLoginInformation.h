#pragma once

#include <QObject>
#include <QString>

// The SSH login of a Unix root, and the default one of the options. The
// password is kept encrypted in memory as the ROOTS row stores it; the plain
// text is made only when asked for. The options file stores it encrypted
// under "EncryptedPwd" with the options' own key.
class TSSHLoginInformation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ServerName MEMBER ServerName)
    Q_PROPERTY(int Port MEMBER Port)
    Q_PROPERTY(QString UserName MEMBER UserName)
    Q_PROPERTY(QString EncryptedPwd READ GetPassword WRITE SetPassword)
    Q_CLASSINFO("encrypt:EncryptedPwd", "29741")
public:
    Q_INVOKABLE explicit TSSHLoginInformation(QObject* pParent = nullptr) : QObject(pParent) {}

    QString ServerName;
    int Port = 22;
    QString UserName;

    bool IsEmpty() const
    {
        return ServerName.isEmpty() && UserName.isEmpty() && fEncryptedPwd.isEmpty() && Port == 22;
    }
    QString GetPassword() const;
    void SetPassword(const QString& pPassword);
    // The stored (encrypted) form; raises ESecretDecryptError from
    // GetPassword when it cannot be decrypted.
    const QString& GetEncryptedPwd() const { return fEncryptedPwd; }
    void SetEncryptedPwd(const QString& pStoredPassword) { fEncryptedPwd = pStoredPassword; }

private:
    QString fEncryptedPwd;
};

#pragma once

#include <QObject>
#include <QString>

// Where and how mail goes over SMTP: server, port, TLS and the account.
// Stored with the options under the published names; the password is stored
// encrypted. Settings stored under the older names (SmtpServer,
// SmtpServerPort, UserName) are read once and removed on writing: they come
// first, so that the current names win and, in a store that ignores letter
// case, removing "UserName" comes before "Username" is written.
class TSmtpTransportSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString UserName READ LegacyEmpty WRITE SetLegacyUserName)
    Q_PROPERTY(QString SmtpServer READ LegacyEmpty WRITE SetLegacyServer)
    Q_PROPERTY(int SmtpServerPort READ LegacyZero WRITE SetLegacyPort)
    Q_CLASSINFO("deprecated:UserName", "")
    Q_CLASSINFO("deprecated:SmtpServer", "")
    Q_CLASSINFO("deprecated:SmtpServerPort", "")
    Q_PROPERTY(QString Username READ GetUsername WRITE SetUsername)
    Q_PROPERTY(QString Password READ GetPassword WRITE SetPassword)
    Q_PROPERTY(QString ServerAddress READ GetServerAddress WRITE SetServerAddress)
    Q_PROPERTY(int ServerPort READ GetServerPort WRITE SetServerPort)
    Q_PROPERTY(bool UseSSL READ GetUseSSL WRITE SetUseSSL)
    Q_CLASSINFO("encrypt:Password", "29742")

public:
    Q_INVOKABLE explicit TSmtpTransportSettings(QObject* pParent = nullptr);

    QString GetUsername() const { return fUsername; }
    void SetUsername(const QString& pValue) { fUsername = pValue; }
    QString GetPassword() const { return fPassword; }
    void SetPassword(const QString& pValue) { fPassword = pValue; }
    int GetServerPort() const { return fServerPort; }
    void SetServerPort(int pValue) { fServerPort = pValue; }
    QString GetServerAddress() const { return fServerAddress; }
    void SetServerAddress(const QString& pValue) { fServerAddress = pValue; }
    bool GetUseSSL() const { return fUseSSL; }
    void SetUseSSL(bool pValue) { fUseSSL = pValue; }

    // Server address, user name, password, port and TLS flag; a subclass
    // copies its own fields too when the source is of its kind.
    virtual void Assign(const TSmtpTransportSettings& pSource);
    // The first failing rule's message: no server address, an address that is
    // no host name or IP address, a port outside 0 to 65535.
    virtual bool IsValid(QString& pMessage) const;
    // Empties the message, then as IsValid.
    bool TryValidate(QString& pMessage) const;

private:
    QString LegacyEmpty() const { return QString(); }
    int LegacyZero() const { return 0; }
    void SetLegacyUserName(const QString& pValue);
    void SetLegacyServer(const QString& pValue);
    void SetLegacyPort(int pValue);

    QString fServerAddress;
    QString fUsername;
    QString fPassword;
    int fServerPort = 25;
    bool fUseSSL = false;
};

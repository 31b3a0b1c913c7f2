#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TBasicWorkItem;
class TCdoMessage;
class TCdoTransportSettings;
class TKOVEdit;
class TKOVSpinEdit;
class TKovGroupBox;
class TKovLinkLabel;
class TMail;
class TMailSendWorkerItem;
class TWinProgressDialog;

// The mail settings of e-mailed reports: recipient, subject and format of
// the mail, and the SMTP transport (server, port, TLS, log-on, sender). The
// frame edits working copies and keeps reference copies of what it was
// given; marks beside the address fields say while typing whether they are
// valid; Test Connection sends a test mail over SMTP on the worker pool.
// Every change of a setting emits PropertyChanged.
class TEmailFrame : public QWidget {
    Q_OBJECT
public:
    explicit TEmailFrame(QWidget* pParent = nullptr);
    ~TEmailFrame() override;

    // The working copies; the caller reads them after TryApplySettings.
    TMail* Mail() const;
    TCdoTransportSettings* CdoTransportSettings() const { return fCdoTransportSettings; }
    // Both copies take the given settings; the controls show them. The
    // transport settings come before the mail.
    void SetCdoTransportSettings(const TCdoTransportSettings& pValue);
    void SetMail(const TMail& pValue);
    // The working copies return to the reference copies.
    void ResetSettings();
    // The controls go into the working copies and the marks are set; true
    // when the mail and then the transport settings are valid, else the
    // first check's message.
    bool TryApplySettings(QString& pErrorMessage);
    // Sends a test mail with the controls' settings after asking (the
    // button's click).
    void TestConnection();
    // Whether the edit's mark shows a valid entry.
    static bool IsMarkedValid(const QLineEdit* pEdit);

    QGroupBox* HeaderSettingsGroupBox = nullptr;
    QLineEdit* MailToEdit = nullptr;
    QLineEdit* MailSubjectEdit = nullptr;
    QComboBox* MailFormatComboBox = nullptr;
    TKovLinkLabel* ConfigureFormatLinkLabel = nullptr;
    TKovGroupBox* EmailTransportGroupBox = nullptr;
    QRadioButton* MAPIRadioButton = nullptr;
    QRadioButton* SMTPRadioButton = nullptr;
    TKovGroupBox* SmtpConnectionSettingsGroupBox = nullptr;
    QLineEdit* MailFromEdit = nullptr;
    QLineEdit* ServerAddressEdit = nullptr;
    TKOVSpinEdit* ServerPortLabelSpinEdit = nullptr;
    QLabel* DefaultServerPortLabel = nullptr;
    QCheckBox* UseSSLCheckBox = nullptr;
    QCheckBox* ServerRequiresAuthCheckBox = nullptr;
    QLabel* UsernameLabel = nullptr;
    TKOVEdit* UsernameKovEdit = nullptr;
    QLabel* PasswordLabel = nullptr;
    TKOVEdit* PasswordKovEdit = nullptr;
    QPushButton* TestConnectionButton = nullptr;
    // Makes the test mail over the given settings; unset: an SMTP mail.
    std::function<std::shared_ptr<TMail>(const TCdoTransportSettings&)> MakeTestMail;
    // The test's progress window while a test runs.
    TWinProgressDialog* WinProgressDialog() const { return fProgress.get(); }

signals:
    void PropertyChanged();

private:
    void ShowTransportSettings();
    void ShowMail();
    void SetValidityMark(QLineEdit* pEdit, bool pValid);
    void MailEditChange(QLineEdit* pEdit);
    void ServerAddressEditChange();
    void ServerPortChange();
    void UseSSLClick();
    void ServerRequiresAuthClick();
    void UsernameChange();
    void PasswordChange();
    void MailSubjectChange();
    void MailFormatChange();
    void ReadTransportControls(TCdoTransportSettings& pSettings) const;
    void CancelTest();
    void TestWorkDone(TBasicWorkItem* pSender);
    void Notify() { emit PropertyChanged(); }
    void SelectSmtp();

    TCdoTransportSettings* fCdoTransportSettings = nullptr;
    TCdoTransportSettings* fOriginalCdoTransportSettings = nullptr;
    TCdoMessage* fMail = nullptr;
    TCdoMessage* fOriginalMail = nullptr;
    std::shared_ptr<TMailSendWorkerItem> fTestWorker;
    // Lives as long as the frame: a test's work-done step finds it gone
    // when the frame was destroyed during the send.
    std::shared_ptr<TEmailFrame*> fAlive;
    std::unique_ptr<TWinProgressDialog> fProgress;
};

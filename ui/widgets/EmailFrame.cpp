/*
 * Edits the settings of a report mail and of its SMTP transport, and can send a test mail with
 * them. SetCdoTransportSettings and SetMail fill a working and a reference copy, then show them in
 * the controls. The slots for port, SSL, log-on, subject and format write back at once; the mail
 * addresses and the server name only update their marks and are stored by TryApplySettings.
 * ResetSettings returns to the reference copies. A test runs on settings and a mail of its own,
 * and fTestWorker and fAlive decide whether its result still concerns the frame.
 */
#include "EmailFrame.h"

#include "ApplicationHelper.h"
#include "CdoMessage.h"
#include "CdoTransportSettings.h"
#include "Dialog.h"
#include "GroupBox.h"
#include "KOVEdit.h"
#include "LinkLabel.h"
#include "MailAddress.h"
#include "MailSendWorkItem.h"
#include "SpinEdit.h"
#include "SystemUtils.h"
#include "WinProgressDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Dynamic property that keeps the result of an address field's last check. SetValidityMark writes
// it and IsMarkedValid reads it, so nobody has to judge by the icon.
const char* const ValidProperty = "hmMailValid";
// Object name shared by the marks of the three address fields. It need not be unique in the frame,
// because SetValidityMark searches only the children of one edit.
const char* const MarkActionName = "ValidityMark";

// The two validity marks: a green tick and a red cross in a disc.
QIcon markIcon(bool pValid)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pValid ? QColor(0x2E, 0x9E, 0x44) : QColor(0xD1, 0x34, 0x38));
    // The disc spans 1 to 15 of the 16 pixels, which leaves a rim for the smoothed edge and puts
    // the centre at 8. The cross runs from 5.5 to 10.5 both ways and so sits on the same centre.
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (pValid) {
        painter.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
    } else {
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    }
    return QIcon(pixmap);
}

// Makes the label of a field. The buddy gives the "&" its effect: the shortcut of "&To:" moves the
// focus to the To edit, which a label alone could not take.
QLabel* buddyLabel(const QString& pText, QWidget* pBuddy, QWidget* pParent)
{
    auto* label = new QLabel(pText, pParent);
    label->setBuddy(pBuddy);
    return label;
}

// The stored subject names the program with "%s" and nothing else: any other
// "%" sequence in it is text, not a format for the program to fill.
QString fillTitle(const QString& pSubject)
{
    // Replaces every "%s" in a copy. With an application named Demo, "%s at 50%" becomes "Demo at
    // 50%"; a printf-style call would take the last "%" for the start of a format.
    QString subject = pSubject;
    return subject.replace(QStringLiteral("%s"), QCoreApplication::applicationName());
}

} // namespace

// Builds the controls, sets their starting state and connects the signals last, so that nothing
// set here reaches a slot by signal. The working copies are still null, and the slots that write
// to them return early until settings are given. It is the lifetime of fAlive, not the pointer in
// it, that tells a late worker step whether the frame still exists.
TEmailFrame::TEmailFrame(QWidget* pParent)
    : QWidget(pParent), fAlive(std::make_shared<TEmailFrame*>(this))
{
    setObjectName(QStringLiteral("EmailFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    HeaderSettingsGroupBox = new QGroupBox(tr("Email content"), this);
    HeaderSettingsGroupBox->setObjectName(QStringLiteral("HeaderSettingsGroupBox"));
    auto* header = new QGridLayout(HeaderSettingsGroupBox);
    header->setContentsMargins(18, 12, 10, 10);
    MailToEdit = new QLineEdit(HeaderSettingsGroupBox);
    MailToEdit->setObjectName(QStringLiteral("MailToEdit"));
    MailToEdit->setToolTip(tr("The email address the report is sent to."));
    MailToEdit->setPlaceholderText(tr("Please enter the recipient's address, e.g. someone@example.com"));
    MailSubjectEdit = new QLineEdit(HeaderSettingsGroupBox);
    MailSubjectEdit->setObjectName(QStringLiteral("MailSubjectEdit"));
    MailSubjectEdit->setToolTip(tr("The subject of the mail. Supports environment variables such as %DATE%, "
                                   "%TIME% or %USERNAME%. "));
    MailFormatComboBox = new QComboBox(HeaderSettingsGroupBox);
    MailFormatComboBox->setObjectName(QStringLiteral("MailFormatComboBox"));
    // The order is fixed: index 0 stands for mfHtml and index 1 for mfText in ShowMail,
    // MailFormatChange, TryApplySettings and TestConnection. Reordering the entries means changing
    // all four.
    MailFormatComboBox->addItems({tr("HTML"), tr("Text")});
    MailFormatComboBox->setToolTip(tr("Choose a mail format here."));
    ConfigureFormatLinkLabel = new TKovLinkLabel(HeaderSettingsGroupBox);
    ConfigureFormatLinkLabel->setText(QStringLiteral("<a href=\"#\">") + tr("Configure") + QStringLiteral("</a>"));
    ConfigureFormatLinkLabel->hide();
    header->addWidget(buddyLabel(tr("&To:"), MailToEdit, HeaderSettingsGroupBox), 0, 0);
    header->addWidget(MailToEdit, 0, 1, 1, 2);
    header->addWidget(buddyLabel(tr("Sub&ject:"), MailSubjectEdit, HeaderSettingsGroupBox), 1, 0);
    header->addWidget(MailSubjectEdit, 1, 1, 1, 2);
    header->addWidget(buddyLabel(tr("Form&at:"), MailFormatComboBox, HeaderSettingsGroupBox), 2, 0);
    header->addWidget(MailFormatComboBox, 2, 1);
    header->addWidget(ConfigureFormatLinkLabel, 2, 2);
    // Spare width goes to column 2, so the format box keeps its own width while the To and Subject
    // edits, which span columns 1 and 2, grow with the frame.
    header->setColumnStretch(2, 1);
    layout->addWidget(HeaderSettingsGroupBox);

    EmailTransportGroupBox = new TKovGroupBox(tr("Transport"), this);
    EmailTransportGroupBox->setObjectName(QStringLiteral("EmailTransportGroupBox"));
    auto* transport = new QVBoxLayout(EmailTransportGroupBox);
    transport->setContentsMargins(18, 12, 10, 10);
    // Both radio buttons have the same parent, which makes them exclusive: checking
    // SMTPRadioButton in SelectSmtp clears this one.
    MAPIRadioButton = new QRadioButton(tr("&Use the desktop's mail client"), EmailTransportGroupBox);
    MAPIRadioButton->setToolTip(tr("With this setting checked, the desktop's mail client will be used for "
                                   "sending mails."));
    SMTPRadioButton = new QRadioButton(tr("Use SMTP ser&ver (required for scheduled tasks)"), EmailTransportGroupBox);
    SMTPRadioButton->setToolTip(tr("The SMTP server defined here will be used to send email reports. Please make \n"
                                   "sure to test the connection settings before applying the current options."));
    transport->addWidget(MAPIRadioButton);
    transport->addWidget(SMTPRadioButton);

    SmtpConnectionSettingsGroupBox = new TKovGroupBox(tr("SMTP connection settings"), EmailTransportGroupBox);
    SmtpConnectionSettingsGroupBox->setObjectName(QStringLiteral("SmtpConnectionSettingsGroupBox"));
    auto* smtp = new QGridLayout(SmtpConnectionSettingsGroupBox);
    MailFromEdit = new QLineEdit(SmtpConnectionSettingsGroupBox);
    MailFromEdit->setObjectName(QStringLiteral("MailFromEdit"));
    MailFromEdit->setToolTip(tr("The email address that is shown as the sender of the report."));
    const QString firstWord = TApplicationHelper::GetTitleWithVersion(0).toLower();
    MailFromEdit->setPlaceholderText(tr("Please enter the sender's address, e.g. %1@example.com")
                                         .arg(firstWord.isEmpty() ? QStringLiteral("reports") : firstWord));
    ServerAddressEdit = new QLineEdit(SmtpConnectionSettingsGroupBox);
    ServerAddressEdit->setObjectName(QStringLiteral("ServerAddressEdit"));
    ServerAddressEdit->setToolTip(tr("The name (DNS) or IP address of the machine hosting the SMTP service through "
                                     "which messages are to be sent."));
    ServerAddressEdit->setPlaceholderText(tr("<Enter Server Name or IP Address>"));
    ServerPortLabelSpinEdit = new TKOVSpinEdit(SmtpConnectionSettingsGroupBox);
    ServerPortLabelSpinEdit->setObjectName(QStringLiteral("ServerPortLabelSpinEdit"));
    // 65535 is the highest TCP port number. The 25 set next is only a starting value, which
    // ShowTransportSettings replaces once settings are given.
    ServerPortLabelSpinEdit->SetMaxValue(65535);
    ServerPortLabelSpinEdit->SetValue(25);
    // Room for five digits beside the arrows.
    ServerPortLabelSpinEdit->setMinimumWidth(ServerPortLabelSpinEdit->fontMetrics().horizontalAdvance(
                                                 QStringLiteral("655350")) + 32);
    ServerPortLabelSpinEdit->setToolTip(tr("The port on which the SMTP service specified by the Server field is "
                                           "listening for connections."));
    DefaultServerPortLabel = new QLabel(tr("Default: 25 (SSL: 465)"), SmtpConnectionSettingsGroupBox);
    UseSSLCheckBox = new QCheckBox(tr("Use secure (SS&L) connection"), SmtpConnectionSettingsGroupBox);
    UseSSLCheckBox->setObjectName(QStringLiteral("UseSSLCheckBox"));
    ServerRequiresAuthCheckBox = new QCheckBox(tr("This server requires aut&hentication"), SmtpConnectionSettingsGroupBox);
    ServerRequiresAuthCheckBox->setObjectName(QStringLiteral("ServerRequiresAuthCheckBox"));
    ServerRequiresAuthCheckBox->setToolTip(tr("Defines if the specified SMTP server requires authentication."));
    UsernameKovEdit = new TKOVEdit(SmtpConnectionSettingsGroupBox);
    UsernameKovEdit->setObjectName(QStringLiteral("UsernameKovEdit"));
    UsernameKovEdit->setToolTip(tr("The username for authenticating to the SMTP server."));
    UsernameLabel = buddyLabel(tr("Use&rname:"), UsernameKovEdit, SmtpConnectionSettingsGroupBox);
    PasswordKovEdit = new TKOVEdit(SmtpConnectionSettingsGroupBox);
    PasswordKovEdit->setObjectName(QStringLiteral("PasswordKovEdit"));
    // Hides the characters on screen only. text() still returns the plain password, which
    // PasswordChange and ReadTransportControls pass on.
    PasswordKovEdit->setEchoMode(QLineEdit::Password);
    PasswordKovEdit->setToolTip(tr("The password used to authenticate to the SMTP server. Passwords will be "
                                   "encrypted before storing them into the settings file."));
    PasswordLabel = buddyLabel(tr("Pass&word:"), PasswordKovEdit, SmtpConnectionSettingsGroupBox);
    TestConnectionButton = new QPushButton(tr("Test Co&nnection"), SmtpConnectionSettingsGroupBox);
    TestConnectionButton->setObjectName(QStringLiteral("TestConnectionButton"));
    TestConnectionButton->setToolTip(tr("Test the SMTP connection settings. This will send a test mail to the email "
                                        "address specified in the \"To\" field."));
    // The labels stand in column 0 and the long fields span columns 1 to 3. The port row splits
    // that span: the spin box takes column 1 and the hint with the default ports columns 2 and 3.
    smtp->addWidget(buddyLabel(tr("&From:"), MailFromEdit, SmtpConnectionSettingsGroupBox), 0, 0);
    smtp->addWidget(MailFromEdit, 0, 1, 1, 3);
    smtp->addWidget(buddyLabel(tr("&Server:"), ServerAddressEdit, SmtpConnectionSettingsGroupBox), 1, 0);
    smtp->addWidget(ServerAddressEdit, 1, 1, 1, 3);
    smtp->addWidget(buddyLabel(tr("&Port:"), ServerPortLabelSpinEdit, SmtpConnectionSettingsGroupBox), 2, 0);
    smtp->addWidget(ServerPortLabelSpinEdit, 2, 1);
    smtp->addWidget(DefaultServerPortLabel, 2, 2, 1, 2);
    smtp->addWidget(UseSSLCheckBox, 3, 1, 1, 3);
    smtp->addWidget(ServerRequiresAuthCheckBox, 4, 1, 1, 3);
    smtp->addWidget(UsernameLabel, 5, 0);
    smtp->addWidget(UsernameKovEdit, 5, 1, 1, 3);
    smtp->addWidget(PasswordLabel, 6, 0);
    smtp->addWidget(PasswordKovEdit, 6, 1, 1, 3);
    smtp->addWidget(TestConnectionButton, 7, 3, Qt::AlignRight);
    smtp->setColumnStretch(3, 1);
    auto* indent = new QHBoxLayout;
    indent->setContentsMargins(20, 0, 0, 0);
    indent->addWidget(SmtpConnectionSettingsGroupBox);
    transport->addLayout(indent);
    layout->addWidget(EmailTransportGroupBox);
    layout->addStretch(1);
    setMinimumWidth(677);

    // The marks start as red crosses. ValidProperty is not set yet and IsMarkedValid reads a
    // missing property as false, so icon and state agree. addAction makes the edit the parent of
    // the action, which is what lets findChild in SetValidityMark find it.
    for (QLineEdit* edit : {MailToEdit, MailFromEdit, ServerAddressEdit}) {
        auto* mark = edit->addAction(markIcon(false), QLineEdit::TrailingPosition);
        mark->setObjectName(QLatin1String(MarkActionName));
    }
    // The check box starts clear, so the direct call below greys out the user name and password.
    // With no settings present it stops after that.
    SMTPRadioButton->setChecked(true);
    ServerRequiresAuthClick();

    // Typing and pasting (keys or menu) both change the text: the mark
    // follows at once.
    connect(MailToEdit, &QLineEdit::textChanged, this, [this] { MailEditChange(MailToEdit); });
    connect(MailFromEdit, &QLineEdit::textChanged, this, [this] { MailEditChange(MailFromEdit); });
    connect(ServerAddressEdit, &QLineEdit::textChanged, this, &TEmailFrame::ServerAddressEditChange);
    connect(ServerPortLabelSpinEdit, &TKOVSpinEdit::Changed, this, &TEmailFrame::ServerPortChange);
    connect(UseSSLCheckBox, &QCheckBox::toggled, this, &TEmailFrame::UseSSLClick);
    connect(ServerRequiresAuthCheckBox, &QCheckBox::toggled, this, &TEmailFrame::ServerRequiresAuthClick);
    connect(UsernameKovEdit, &QLineEdit::textChanged, this, &TEmailFrame::UsernameChange);
    connect(PasswordKovEdit, &QLineEdit::textChanged, this, &TEmailFrame::PasswordChange);
    connect(MailSubjectEdit, &QLineEdit::textChanged, this, &TEmailFrame::MailSubjectChange);
    connect(MailFormatComboBox, &QComboBox::currentIndexChanged, this, &TEmailFrame::MailFormatChange);
    connect(TestConnectionButton, &QPushButton::clicked, this, &TEmailFrame::TestConnection);
}

// The order matters: fAlive goes before Terminate is called, so a work-done step set off by the
// stop already fails to lock its weak pointer and never reaches TestWorkDone.
TEmailFrame::~TEmailFrame()
{
    // A test still sending is stopped; its work-done step finds no frame.
    fAlive.reset();
    if (fTestWorker)
        fTestWorker->Terminate();
}

// Null until SetMail or TryApplySettings has run. The frame owns the object and keeps the same
// one, since later SetMail calls assign into it.
TMail* TEmailFrame::Mail() const
{
    return fMail;
}

void TEmailFrame::SetCdoTransportSettings(const TCdoTransportSettings& pValue)
{
    // Both copies are made once, as children of the frame, and later calls assign into them. A
    // pointer taken from CdoTransportSettings() therefore stays good across calls.
    if (!fCdoTransportSettings) {
        fCdoTransportSettings = new TCdoTransportSettings(this);
        fOriginalCdoTransportSettings = new TCdoTransportSettings(this);
    }
    // Both copies are filled before the controls, so the slots for port, SSL, user name and
    // password find equal values and write nothing back.
    fCdoTransportSettings->Assign(pValue);
    fOriginalCdoTransportSettings->Assign(pValue);
    ShowTransportSettings();
    Notify();
}

void TEmailFrame::SetMail(const TMail& pValue)
{
    // A mail is built on the transport settings, so defaults are put in place when none were
    // given. This keeps a rule that TryApplySettings relies on: wherever fMail is set,
    // fCdoTransportSettings is set too.
    if (!fCdoTransportSettings)
        SetCdoTransportSettings(TCdoTransportSettings());
    if (!fMail) {
        fMail = new TCdoMessage(fCdoTransportSettings, this);
        fOriginalMail = new TCdoMessage(fCdoTransportSettings, this);
    }
    fMail->Assign(pValue);
    fOriginalMail->Assign(pValue);
    ShowMail();
    Notify();
}

// Refills the controls as well as the working copies, which also drops address text that was typed
// but not yet stored. A half that was never given is skipped. PropertyChanged is emitted even when
// nothing differed.
void TEmailFrame::ResetSettings()
{
    if (fCdoTransportSettings) {
        fCdoTransportSettings->Assign(*fOriginalCdoTransportSettings);
        ShowTransportSettings();
    }
    if (fMail) {
        fMail->Assign(*fOriginalMail);
        ShowMail();
    }
    Notify();
}

void TEmailFrame::ShowTransportSettings()
{
    ServerAddressEdit->setText(fCdoTransportSettings->GetServerAddress());
    ServerPortLabelSpinEdit->SetValue(fCdoTransportSettings->GetServerPort());
    UseSSLCheckBox->setChecked(fCdoTransportSettings->GetUseSSL());
    ServerRequiresAuthCheckBox->setChecked(fCdoTransportSettings->GetAuthenticationType() != cdoAnonymous);
    // setChecked emits toggled only on a change. The direct call makes sure the user name and
    // password are enabled or greyed out even when the box already stood right.
    ServerRequiresAuthClick();
    UsernameKovEdit->setText(fCdoTransportSettings->GetUsername());
    PasswordKovEdit->setText(fCdoTransportSettings->GetPassword());
}

void TEmailFrame::ShowMail()
{
    MailFromEdit->setText(fMail->GetMailFrom());
    MailToEdit->setText(fMail->GetMailTo());
    MailSubjectEdit->setText(fMail->GetSubject());
    MailFormatComboBox->setCurrentIndex(fMail->GetFormat() == mfHtml ? 0 : 1);
    // Unchanged texts emit nothing: the marks are set all the same.
    MailEditChange(MailFromEdit);
    MailEditChange(MailToEdit);
    ServerAddressEditChange();
}

// Keeps property, icon and tool tip in step. The cross repeats the field's own tool tip to say
// what is expected there; the tick shows none.
void TEmailFrame::SetValidityMark(QLineEdit* pEdit, bool pValid)
{
    pEdit->setProperty(ValidProperty, pValid);
    if (auto* mark = pEdit->findChild<QAction*>(QLatin1String(MarkActionName))) {
        mark->setIcon(markIcon(pValid));
        mark->setToolTip(pValid ? QString() : pEdit->toolTip());
    }
}

// Also false for an edit that was never checked, since a missing property converts to false.
bool TEmailFrame::IsMarkedValid(const QLineEdit* pEdit)
{
    return pEdit->property(ValidProperty).toBool();
}

// Called when a transport field or a mail address changes. The Show methods set off the same
// slots, so loading settings selects SMTP as well.
void TEmailFrame::SelectSmtp()
{
    SMTPRadioButton->setChecked(true);
}

void TEmailFrame::MailEditChange(QLineEdit* pEdit)
{
    // A "," separates addresses for the check only; the text keeps it.
    QString text = pEdit->text();
    text.replace(u',', u';');
    SetValidityMark(pEdit, IsValidEmailAddress(text, true, true));
    SelectSmtp();
}

// Judges the name without storing it; ReadTransportControls passes it to the settings.
void TEmailFrame::ServerAddressEditChange()
{
    SetValidityMark(ServerAddressEdit, IsValidHostName(ServerAddressEdit->text(), true));
    SelectSmtp();
}

void TEmailFrame::ServerPortChange()
{
    // An equal value means the control was filled from the settings and not edited, so no notice
    // is due. With 25 stored, showing 25 ends here, while entering 587 stores it, emits
    // PropertyChanged and selects SMTP. The slots for SSL, user name and password make the same
    // test.
    if (!fCdoTransportSettings || ServerPortLabelSpinEdit->Value() == fCdoTransportSettings->GetServerPort())
        return;
    fCdoTransportSettings->SetServerPort(int(ServerPortLabelSpinEdit->Value()));
    Notify();
    SelectSmtp();
}

void TEmailFrame::UseSSLClick()
{
    if (!fCdoTransportSettings || UseSSLCheckBox->isChecked() == fCdoTransportSettings->GetUseSSL())
        return;
    // The port stays as it is: ticking the box does not turn 25 into 465.
    fCdoTransportSettings->SetUseSSL(UseSSLCheckBox->isChecked());
    Notify();
    SelectSmtp();
}

// Makes no test for an equal value, so each call with settings present emits PropertyChanged, the
// one from ShowTransportSettings included.
void TEmailFrame::ServerRequiresAuthClick()
{
    const bool checked = ServerRequiresAuthCheckBox->isChecked();
    // The list type is spelled out because the pointers differ in type and must all become
    // QWidget*. Greyed-out fields keep their text, so ticking the box again brings the same log-on
    // back.
    for (QWidget* w : std::initializer_list<QWidget*>{UsernameLabel, UsernameKovEdit, PasswordLabel, PasswordKovEdit})
        w->setEnabled(checked);
    if (!fCdoTransportSettings)
        return;
    fCdoTransportSettings->SetAuthenticationType(checked ? cdoBasic : cdoAnonymous);
    Notify();
    SelectSmtp();
}

void TEmailFrame::UsernameChange()
{
    if (!fCdoTransportSettings || UsernameKovEdit->text() == fCdoTransportSettings->GetUsername())
        return;
    fCdoTransportSettings->SetUsername(UsernameKovEdit->text());
    Notify();
    SelectSmtp();
}

void TEmailFrame::PasswordChange()
{
    if (!fCdoTransportSettings || PasswordKovEdit->text() == fCdoTransportSettings->GetPassword())
        return;
    fCdoTransportSettings->SetPassword(PasswordKovEdit->text());
    Notify();
    SelectSmtp();
}

// Subject and format belong to the mail and not to the transport, so neither of their slots calls
// SelectSmtp.
void TEmailFrame::MailSubjectChange()
{
    if (!fMail || MailSubjectEdit->text() == fMail->GetSubject())
        return;
    fMail->SetSubject(MailSubjectEdit->text());
    Notify();
}

void TEmailFrame::MailFormatChange()
{
    const TMailFormat format = MailFormatComboBox->currentIndex() == 0 ? mfHtml : mfText;
    if (!fMail || format == fMail->GetFormat())
        return;
    fMail->SetFormat(format);
    Notify();
}

// Serves two targets: the working copy in TryApplySettings and a temporary object in
// TestConnection. User name and password are copied even when the type is cdoAnonymous.
void TEmailFrame::ReadTransportControls(TCdoTransportSettings& pSettings) const
{
    pSettings.SetServerAddress(ServerAddressEdit->text());
    pSettings.SetServerPort(int(ServerPortLabelSpinEdit->Value()));
    pSettings.SetUseSSL(UseSSLCheckBox->isChecked());
    pSettings.SetAuthenticationType(ServerRequiresAuthCheckBox->isChecked() ? cdoBasic : cdoAnonymous);
    pSettings.SetUsername(UsernameKovEdit->text());
    pSettings.SetPassword(PasswordKovEdit->text());
}

bool TEmailFrame::TryApplySettings(QString& pErrorMessage)
{
    pErrorMessage.clear();
    if (!fMail)
        SetMail(TCdoMessage());
    // Everything is stored before it is checked, so the working copies hold the entries even when
    // the result is false. A caller must look at the result before using them.
    fMail->SetMailTo(MailToEdit->text());
    fMail->SetMailFrom(MailFromEdit->text());
    fMail->SetSubject(MailSubjectEdit->text());
    fMail->SetFormat(MailFormatComboBox->currentIndex() == 0 ? mfHtml : mfText);
    ReadTransportControls(*fCdoTransportSettings);
    SetValidityMark(ServerAddressEdit, IsValidHostName(ServerAddressEdit->text(), true));
    SetValidityMark(MailToEdit, IsValidEmailAddress(MailToEdit->text(), true, true));
    SetValidityMark(MailFromEdit, IsValidEmailAddress(MailFromEdit->text(), true, false));
    Notify();
    return fMail->IsValid(pErrorMessage) && fCdoTransportSettings->IsValid(pErrorMessage);
}

// Works in three stages: the entries are checked, the user is asked, and the mail goes to a
// worker. Leaving during the first two starts nothing, as fProgress and fTestWorker are set only
// at the end. The result arrives later in TestWorkDone, unless CancelTest comes first.
void TEmailFrame::TestConnection()
{
    // One test at a time: fTestWorker stays set until TestWorkDone or CancelTest clears it.
    if (fTestWorker)
        return;
    const QString cannotTest = tr("The SMTP connection cannot be tested with the current settings.");
    // A separate object, so that a test neither changes the working copies nor emits
    // PropertyChanged.
    TCdoTransportSettings settings;
    ReadTransportControls(settings);
    QString message;
    if (!settings.IsValid(message)) {
        TDialog::ShowError(cannotTest + QStringLiteral("\n\n") + message, TKovDialogType::dtError, {dbClose}, drClose);
        return;
    }
    // Over SMTP alone: the test is of the server settings, which a local
    // sendmail would not use.
    std::shared_ptr<TMail> mail =
        MakeTestMail ? MakeTestMail(settings) : std::static_pointer_cast<TMail>(std::make_shared<TCdoMessage>(settings));
    mail->SetFormat(MailFormatComboBox->currentIndex() == 0 ? mfHtml : mfText);
    mail->SetMailFrom(MailFromEdit->text());
    mail->SetMailTo(MailToEdit->text());
    if (!mail->IsValid(message)) {
        TDialog::ShowError(cannotTest + QStringLiteral("\n\n") + message, TKovDialogType::dtError, {dbClose}, drClose);
        return;
    }
    // Variables are expanded for this mail only; the edit keeps its text.
    QString subject = TSystem::ExpandEnvironmentStrings(MailSubjectEdit->text());
    if (MailSubjectEdit->text().isEmpty())
        subject = fillTitle(fMail ? fMail->GetSubject() : TCdoMessage().GetSubject());
    mail->SetSubject(subject);
    mail->SetBody(subject);
    if (TDialog::ShowDoNotAskAgainDialog(
            tr("To test the SMTP settings, a test mail will be sent using the currently specified settings "
               "(sender, recipient, subject, etc).") +
                QStringLiteral("\n\n") + tr("Do you want to proceed?"),
            diInformation, {dbOk, dbCancel}, drOk, QStringLiteral("{B8822AD3-31AA-4d41-9FA9-4A866AEA906F}")) != drOk)
        return;

    // Replaces the dialog of an earlier test, which was closed but is still held by fProgress.
    fProgress = std::make_unique<TWinProgressDialog>(this, ProgressDialogFlags::Marquee | ProgressDialogFlags::Modal);
    fProgress->SetCaption(QCoreApplication::applicationName());
    fProgress->SetTextLine1(tr("Testing email settings"));
    fProgress->SetTextLine2(tr("Verifying the current email settings"));
    fProgress->SetTextFooter(tr("This may take a moment"));
    fProgress->SetCancelMessage(tr("Aborting operation..."));
    // A plain frame pointer is enough here, since the frame owns the dialog.
    fProgress->OnCancel = [this](TWinProgressDialog*) { CancelTest(); };
    // The send can outlast the frame, so its step gets a weak pointer. A shared one would keep the
    // pointer object alive by itself, and the step would then call a destroyed frame.
    const std::weak_ptr<TEmailFrame*> alive = fAlive;
    fTestWorker = TMailSendWorkerItem::Start(mail, nullptr, [alive](TBasicWorkItem* pSender) {
        if (const auto frame = alive.lock())
            (*frame)->TestWorkDone(pSender);
    });
    fProgress->Show();
}

// Runs from the dialog's OnCancel. Dropping fTestWorker allows a new test at once and makes
// TestWorkDone turn the cancelled worker away when it reports.
void TEmailFrame::CancelTest()
{
    if (fTestWorker && !fTestWorker->TerminateRequested())
        fTestWorker->Terminate();
    // The send stops on its own; nothing is reported of it.
    fTestWorker.reset();
    // Closed but not destroyed, because this code runs inside the dialog's own callback.
    if (fProgress)
        fProgress->Close();
}

void TEmailFrame::TestWorkDone(TBasicWorkItem* pSender)
{
    auto* worker = dynamic_cast<TMailSendWorkerItem*>(pSender);
    // Only the worker held in fTestWorker counts. If test A is cancelled and test B started, A's
    // late report is compared with B's pointer and dropped. A worker asked to stop is turned away
    // too, whatever became of its mail.
    if (!worker || worker != fTestWorker.get() || worker->TerminateRequested())
        return;
    // The outcome is copied into locals before fTestWorker is released, as the worker may not
    // outlive that.
    const bool success = worker->Success();
    // A failure other than the mail's own was recorded by the pool.
    const QString error = worker->Failed() ? worker->TBasicWorkItem::ErrorMessage() : worker->ErrorMessage();
    fTestWorker.reset();
    if (fProgress)
        fProgress->Close();
    TSystem::Delay(1000, true);
    // A failure without a text gets a fixed message, so the user never sees an empty error.
    if (success)
        TDialog::Show(tr("The SMTP server connection has been successfully checked."), TKovDialogType::dtInformation,
                      {dbOk}, drOk);
    else if (error.isEmpty())
        TDialog::ShowError(tr("Unknown error while verifying email settings."));
    else
        TDialog::ShowError(error, TKovDialogType::dtError, {dbClose}, drClose);
}

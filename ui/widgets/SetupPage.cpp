/*
 * Builds a modal dialog laid out like an installer page, and a page based on it that asks which
 * account a service should log on with. Run shows the page; Next goes through ValidatePage, and
 * just a true result accepts the dialog, after which GetPageResult turns the entered text into the
 * returned string. The log-on page validates through CheckAccount. When that fails, the user can
 * go back to the fields or fall back to the local system account, a choice that UseLocalSystem
 * carries over to GetPageResult.
 */
#include "SetupPage.h"

#include "Dialog.h"
#include "Panel.h"
#include "ProductArt.h"
#include "ServiceUtils.h"
#include "ShellApi.h"
#include "UserAccounts.h"

#include "Translation.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// CheckAccount returns this code when the lookup or the unit-name check fails; ValidatePage adds
// no system error text for it.
constexpr quint32 ErrorInvalidAccount = 1315;

} // namespace

// The labels, buttons and centre widget start without a parent. Putting them into layouts
// installed on the form or on fTop gives them their owner; one left out of a layout would neither
// show in the form nor be freed with it.
TInnoSetupCustomForm::TInnoSetupCustomForm(QWidget* pParent)
    : TKOVForm(pParent), fTop(new TKovPanel(this)), fHeadline(new QLabel(QStringLiteral("Headline"))),
      fSubHeadline(new QLabel(QStringLiteral("SubHeadline"))), fLogo(new QLabel), fCenter(new QWidget),
      fNext(new QPushButton(TTranslation::Text("Next >"))),
      fCancel(new QPushButton(TTranslation::Text("Cancel")))
{
    setObjectName(QStringLiteral("InnoSetupCustomForm"));
    setWindowTitle(TTranslation::Text("Setup"));
    Behaviour()->BorderStyle = TFormBorderStyle::bsDialog;
    Behaviour()->Position = TFormPosition::poScreenCenter;
    Behaviour()->PreserveFormSettings = false;
    resize(497, 360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    fTop->setFixedHeight(63);
    fTop->setAutoFillBackground(true);
    QPalette top = fTop->palette();
    // Qt fills an auto-filled background with the Window role, so this role is remapped to the
    // Base colour to set the title strip off from the rest of the dialog.
    top.setColor(QPalette::Window, palette().color(QPalette::Base));
    fTop->setPalette(top);
    auto* topLayout = new QHBoxLayout(fTop);
    auto* titles = new QVBoxLayout;
    QFont bold = fHeadline->font();
    bold.setBold(true);
    fHeadline->setFont(bold);
    titles->addWidget(fHeadline);
    fSubHeadline->setContentsMargins(16, 0, 0, 0);
    titles->addWidget(fSubHeadline);
    topLayout->addLayout(titles, 1);
    fLogo->setPixmap(ProductArt::Logo(57, 45));
    topLayout->addWidget(fLogo);
    layout->addWidget(fTop);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    // The stretch of 1 gives the page's own controls the height that the title strip, lines and
    // buttons leave over.
    layout->addWidget(fCenter, 1);
    auto* bottomLine = new QFrame;
    bottomLine->setFrameShape(QFrame::HLine);
    bottomLine->setFrameShadow(QFrame::Sunken);
    layout->addWidget(bottomLine);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 12, 12, 12);
    bottom->addStretch(1);
    bottom->addWidget(fNext);
    bottom->addWidget(fCancel);
    layout->addLayout(bottom);
    fNext->setDefault(true);
    // Next does not go straight to accept, so that a page can refuse to close; Cancel is not
    // validated.
    connect(fNext, &QPushButton::clicked, this, &TInnoSetupCustomForm::NextActionExecute);
    connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// True means that no dialog may be shown. It is static because QueryInnoSetupPage asks it before
// any page is constructed.
bool TInnoSetupCustomForm::TDialogGate()
{
    if (!TDialog::IsUnattended())
        return false;
    TDialog::LogUnattended(TTranslation::Text("Setup"));
    return true;
}

QString TInnoSetupCustomForm::Run()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Done here and not in the constructor, because a virtual call from the base constructor would
    // not reach the derived page's CanGoNext.
    NextActionUpdate();
    // The result is read after the dialog has closed but while the page object still exists, so
    // its edits still hold the text.
    return ShowModal() == QDialog::Accepted ? GetPageResult() : QString();
}

void TInnoSetupCustomForm::NextActionExecute()
{
    if (ValidatePage())
        accept();
}

void TInnoSetupCustomForm::NextActionUpdate()
{
    fNext->setEnabled(CanGoNext());
}

// ---------------------------------------------------------------------------

TServiceLogOnForm::TServiceLogOnForm(QWidget* pParent)
    : TInnoSetupCustomForm(pParent), fUserName(new QLineEdit), fDomain(new QLineEdit)
{
    setObjectName(QStringLiteral("ServiceLogOnForm"));
    setWindowTitle(QStringLiteral("Setup - Harrowmere"));
    HeadlineLabel()->setText(TTranslation::Text("Scan Service Log On"));
    SubHeadlineLabel()->setText(
        TTranslation::Text("Which user account should be used to perform the scans?"));
    auto* layout = new QVBoxLayout(CenterPanel());
    layout->setContentsMargins(35, 13, 35, 13);
    auto* caption = new QLabel(TTranslation::Text(
        "Please select a user account with sufficient access rights to the directories you want to scan."));
    caption->setObjectName(QStringLiteral("CaptionLabel"));
    caption->setWordWrap(true);
    auto* caption2 = new QLabel(
        TTranslation::Text("To use the standard system account leave all fields blank (not recommended).") +
        u' ' +
        TTranslation::Text("Please note, that the standard system account has no access to network drives!"));
    caption2->setObjectName(QStringLiteral("Caption2Label"));
    caption2->setWordWrap(true);
    layout->addWidget(caption);
    layout->addWidget(caption2);
    layout->addSpacing(17);
    layout->addWidget(new QLabel(TTranslation::Text("User name:")));
    layout->addWidget(fUserName);
    layout->addWidget(new QLabel(TTranslation::Text("Domain:")));
    layout->addWidget(fDomain);
    layout->addStretch(1);
    fUserName->setObjectName(QStringLiteral("UserNameEdit"));
    fDomain->setObjectName(QStringLiteral("DomainEdit"));
    fUserName->setFocus();
}

QString TServiceLogOnForm::GetUserName() const
{
    return fUserName->text();
}

QString TServiceLogOnForm::GetDomain() const
{
    return fDomain->text();
}

QString TServiceLogOnForm::GetAccountName() const
{
    const QString user = GetUserName();
    if (user.isEmpty())
        return QString();
    QString domain = GetDomain();
    if (domain.isEmpty())
        return QStringLiteral(".\\") + user;
    if (!domain.endsWith(u'\\'))
        domain += u'\\';
    return domain + user;
}

quint32 TServiceLogOnForm::CheckAccount() const
{
    const QString user = GetUserName();
    if (user.isEmpty() || user.compare(QStringLiteral("SYSTEM"), Qt::CaseInsensitive) == 0)
        return 0; // the system account needs no check
    // In place of a log-on: a user the system knows, that a unit can name.
    const QString account = GetDomain().isEmpty() ? user : GetAccountName();
    // Both outputs are discarded, as success alone counts. Without a domain the lookup gets the
    // bare name, while UnitUserFor gets the form with ".\" in front; it is asked just when the
    // lookup succeeded.
    TSid sid;
    QString unitUser;
    if (!GetSidForUserName(account, sid) || !TServiceControl::UnitUserFor(GetAccountName(), unitUser))
        return ErrorInvalidAccount;
    return 0;
}

bool TServiceLogOnForm::ValidatePage()
{
    const quint32 code = CheckAccount();
    if (code == 0)
        return true;
    QStringList lines;
    if (code != ErrorInvalidAccount)
        lines << FormatSystemErrorMessage(code);
    lines << TTranslation::Text("The user account you entered is not valid.")
          << TTranslation::Text("Please ensure your settings. Otherwise the service log on is set to the "
                                "local system account,")
          << TTranslation::Text("which can produce errors while scanning network drives.") << QString()
          << TTranslation::Text("Select \"Yes\" to correct your settings.")
          << TTranslation::Text("Select \"No\" to logon the system service as local system account.");
    // Only No lets the page close with an account that failed the check; any other answer keeps it
    // open for correction.
    if (TDialog::Show(lines.join(QStringLiteral("\r\n")), TKovDialogType::dtWarning, {dbYes, dbNo}, drYes) ==
        drNo) {
        // The refused name is still in the edits, so GetPageResult needs this flag to ignore it;
        // otherwise it would return that account.
        UseLocalSystem = true;
        return true;
    }
    return false;
}

// An empty result stands for the system account, as does "system" in any case or a name of blanks.
// User "scan" without a domain gives "/log .\scan".
QString TServiceLogOnForm::GetPageResult()
{
    const QString user = GetUserName();
    if (UseLocalSystem || user.compare(QStringLiteral("SYSTEM"), Qt::CaseInsensitive) == 0 ||
        user.trimmed().isEmpty())
        return QString();
    return QStringLiteral("/log ") + GetAccountName();
}

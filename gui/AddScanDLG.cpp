#include "AddScanDLG.h"

#include "SSHLoginInformation.h"
#include "ShellLink.h"


TScanDirectoryDialog::TScanDirectoryDialog(QWidget* pParent) : TKOVForm(pParent) {}

TScanDirectoryDialog::~TScanDirectoryDialog() = default;

bool TScanDirectoryDialog::ShowScanDialog(QString& pNewScanPath, TScanType&, bool, TRootList*, QWidget*)
{
    pNewScanPath.clear();
    return false;
}

void TScanDirectoryDialog::ShowSSHProperties(const TSSHLoginInformation&, const QString&, QWidget*) {}

void TScanDirectoryDialog::ShowExchangeProperties(const QString&, QWidget*) {}

TScanType TScanDirectoryDialog::SelectedScanType() const
{
    return TScanType::st_Unknown;
}

void TScanDirectoryDialog::SetSelectedScanType(TScanType) {}

QString TScanDirectoryDialog::Path() const
{
    return QString();
}

void TScanDirectoryDialog::SetPath(const QString&) {}

TSSHLoginInformation* TScanDirectoryDialog::SSHLogin()
{
    return nullptr;
}

bool TScanDirectoryDialog::ScanExchangeWithRedemption() const
{
    return false;
}

void TScanDirectoryDialog::SetScanExchangeWithRedemption(bool) {}

bool TScanDirectoryDialog::SettingsEquals(TCustomRootData*)
{
    return false;
}

void TScanDirectoryDialog::CopyEditsToSSHLogin() {}

bool TScanDirectoryDialog::TestSSHConnection(bool)
{
    return false;
}

bool TScanDirectoryDialog::CanAccept()
{
    return false;
}

void TScanDirectoryDialog::showEvent(QShowEvent* pEvent)
{
    TKOVForm::showEvent(pEvent);
}

bool TScanDirectoryDialog::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    return TKOVForm::eventFilter(pWatched, pEvent);
}

// EmailExport: the live mail settings adjusted by the client, then one view
// of the main window sent through the window's own e-mail commands.
#include "OLEApplication.h"

#include "AutomationViewNames.h"
#include "CdoMessage.h"
#include "ChartTabs.h"
#include "GlobalOptionsHM.h"
#include "MainForm.h"
#include "ScansList.h"
#include "VirtualTree.h"

#include <QAction>
#include <QTreeView>

using namespace AutomationViewNames;

namespace {

// The names EmailExport takes, in the order its message lists them.
const char* const MailViewNames[] = {"scantree",    "scanslist",      "piechart",  "barchart",
                                     "treemap",     "historychart",   "detailslist", "extensionslist",
                                     "userslist",   "topfileslist",   "dupfileslist", "ageoffileschart",
                                     "sizeoffileschart"};

bool IsMailView(TDiskSpaceManagementViewType pView)
{
    switch (pView) {
    case dvtPieChart:
    case dvtBarChart:
    case dvtTreemap:
    case dvtAgeOfFiles:
    case dvtHistory:
    case dvtSizeOfFiles:
    case dvtTop100Files:
    case dvtDirectoryTree:
    case dvtDetails:
    case dvtExtensionStats:
    case dvtUserStats:
    case dvtDrivesList:
    case dvtDuplicates:
        return true;
    default:
        return false;
    }
}

QString UnknownMailType(const QString& pValue)
{
    QStringList names;
    for (const char* name : MailViewNames)
        names << QStringLiteral("\"%1\"").arg(QLatin1String(name));
    return QStringLiteral("Unknown List Type: %1 (Expected Types are: %2)").arg(pValue, names.join(QStringLiteral(", ")));
}

QString CommandName(const QAction& pAction)
{
    QString text = pAction.text();
    return text.remove(QLatin1Char('&'));
}

// Runs a command of the window as its menu does. A command the window does
// not offer, or offers not now (nothing to send), fails: a call that sent
// nothing must not look as if it had.
void Execute(QAction* pAction, const QString& pWhat)
{
    if (!pAction || !pAction->isVisible())
        TAutomationObject::Fail(50, QStringLiteral("EmailExport needs the command to %1 of the main window, which "
                                                   "this window does not offer.")
                                        .arg(pWhat));
    if (!pAction->isEnabled())
        TAutomationObject::Fail(0, QStringLiteral("Nothing was sent: the command \"%1\" is not available for "
                                                  "what the window shows.")
                                       .arg(CommandName(*pAction)));
    pAction->trigger();
}

} // namespace

void TOLEApplication::AdjustMailSettings(const QString& pSendTo, const QString& pSubject,
                                         const QString& pMailBodyFormat, const QString& pSendFrom,
                                         const QString& pServer, int pPort, bool pUseSSL,
                                         const QString& pUsername, const QString& pPassword)
{
    TGlobalOptionsHM& options = Options();
    TCdoMessage* mail = options.fMail;
    TCdoTransportSettings* transport = options.fCdoTransportSettings;
    if (!mail || !transport)
        Fail(0, QStringLiteral("The mail settings are not available."));
    if (!pSendTo.isEmpty())
        mail->SetMailTo(pSendTo);
    if (!pSubject.isEmpty())
        mail->SetSubject(pSubject);
    if (pMailBodyFormat.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
        mail->SetFormat(mfHtml);
    else if (pMailBodyFormat.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0)
        mail->SetFormat(mfText);
    else if (!pMailBodyFormat.isEmpty())
        Fail(87, QStringLiteral("Unknown Mail format: %1 (Expected Types are: \"html\", \"text\")")
                     .arg(pMailBodyFormat));
    if (!pSendFrom.isEmpty())
        mail->SetMailFrom(pSendFrom);
    if (!pServer.isEmpty())
        transport->SetServerAddress(pServer);
    if (pPort > 0)
        transport->SetServerPort(pPort);
    transport->SetUseSSL(pUseSSL);
    if (!pUsername.isEmpty()) {
        transport->SetUsername(pUsername);
        // Credentials the client hands in are meant to be used: a server that
        // was reached without logging on is now logged on to.
        if (transport->GetAuthenticationType() == cdoAnonymous)
            transport->SetAuthenticationType(cdoBasic);
    }
    if (!pPassword.isEmpty())
        transport->SetPassword(pPassword);
}

void TOLEApplication::SendView(TDiskSpaceManagementViewType pView)
{
    TMainForm& form = ShownForm();
    TGlobalOptionsHM& options = Options();
    TChartTabs* charts = form.ChartTabs();
    // The lists and folder charts show the loaded children of the selection.
    LoadChildLevel(ShownElement());
    QAction* show = nullptr;
    QAction* send = form.ListEmailAction;
    QString what = QStringLiteral("send a list");
    switch (pView) {
    case dvtDetails:
        show = form.ShowDetailsAction;
        break;
    case dvtExtensionStats:
        show = form.ShowExtensionsAction;
        break;
    case dvtUserStats:
        show = form.ShowUsersAction;
        break;
    case dvtTop100Files:
        options.fTopFilesLoadPerDirectory = true;
        show = form.ShowTopFilesAction;
        break;
    case dvtDuplicates:
        options.fDuplicatesLoadPerDirectory = true;
        show = form.ShowDuplicateFilesAction;
        break;
    case dvtDrivesList: {
        if (!options.fShowDrivesPanel)
            Execute(form.ShowScansListAction, QStringLiteral("show the list of scans"));
        // "S&end List" mails the list of the page shown, which the scans
        // list never is: its own list is mailed as that command mails one.
        QTreeView* scans = form.ScansList;
        if (!scans || !scans->model() || scans->model()->rowCount() == 0)
            Fail(0, QStringLiteral("Nothing was sent: the list of scans is empty."));
        form.EmailList(scans);
        return;
    }
    case dvtDirectoryTree:
        show = form.ShowDetailsAction;
        send = form.ExportEmailAction;
        what = QStringLiteral("send the tree report");
        break;
    default:
        send = charts ? charts->ChartEmailAction : nullptr;
        what = QStringLiteral("send a chart");
        if (!charts)
            break;
        switch (pView) {
        case dvtPieChart:
            show = charts->ShowPieChartAction;
            break;
        case dvtBarChart:
            show = charts->ShowBarChartAction;
            break;
        case dvtTreemap:
            show = charts->ShowTreeMapChartAction;
            break;
        case dvtHistory:
            show = charts->ShowHistoryAction;
            break;
        case dvtSizeOfFiles:
            show = charts->ShowSizeDistributionAction;
            break;
        case dvtAgeOfFiles:
            show = charts->ShowFileAgeDistributionAction;
            break;
        default:
            Fail(87, UnknownMailType(NameOfView(pView)));
        }
    }
    if (show)
        Execute(show, QStringLiteral("show the %1").arg(NameOfView(pView)));
    if (pView == dvtDuplicates && form.DuplicatesList)
        form.DuplicatesList->expandAll();
    // The commands follow what is shown now.
    form.UpdateListCommandActions();
    if (charts)
        charts->UpdateActions();
    Execute(send, what);
}

void TOLEApplication::EmailExport(const QString& ExportType, const QString& SendTo, const QString& Subject,
                                  const QString& MailBodyFormat, const QString& SendFrom, const QString& Server,
                                  int Port, bool UseSSL, const QString& Username, const QString& Password)
{
    Guard([&] {
        AdjustMailSettings(SendTo, Subject, MailBodyFormat, SendFrom, Server, Port, UseSSL, Username, Password);
        TDiskSpaceManagementViewType view;
        if (!ViewOfName(ExportType, view) || !IsMailView(view))
            Fail(87, UnknownMailType(ExportType));
        TMainForm& form = ShownForm();
        // An unattended send runs to its end before its command returns and
        // leaves the reason when it failed, was refused or sent nothing.
        form.TakeLastMailError();
        SendView(view);
        const QString reason = form.TakeLastMailError();
        if (!reason.isEmpty())
            Fail(0, reason);
    });
}

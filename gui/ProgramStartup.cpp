#include "ProgramStartup.h"

#include "PrinterHelpers.h"

#include "Certificate.h"
#include "CommandLineParser.h"
#include "CommonMessageManager.h"
#include "CommonGlobalOptions.h"
#include "ConnectionString.h"
#include "CoreStartup.h"
#include "CustomDataBase.h"
#include "CustomRootData.h"
#include "DatabaseConnectionPage.h"
#include "Dialog.h"
#include "DistributionListEditor.h"
#include "RootsExportChoosers.h"
#include "DownloadProgressDialog.h"
#include "FileOperationWidgets.h"
#include "GlobalOptionsHM.h"
#include "GraphicsUtils.h"
#include "GuiClipboard.h"
#include "HierarchicalEnumerator.h"
#include "HierarchicalObjectData.h"
#include "InputQuery.h"
#include "KOVForm.h"
#include "MainForm.h"
#include "MapiMessage.h"
#include "MessageHandler.h"
#include "MessageManager.h"
#include "Privileges.h"
#include "Process.h"
#include "QtDialogPresenter.h"
#include "ServiceUtils.h"
#include "SetupPage.h"
#include "SplashScreen.h"
#include "SynchronizeDatabaseValuesWorkItem.h"
#include "StopSignals.h"
#include "SystemImageList.h"
#include "SystemUtils.h"
#include "Translation.h"
#include "WindowsEventLog.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace {

const QString AgentServiceName = QStringLiteral("Harrowmere_Agent");
// How long a stop signal waits for the main loop before the program ends
// without it.
constexpr int StopWaitMilliseconds = 3000;

bool SameText(const QString& pA, const QString& pB)
{
    return pA.compare(pB, Qt::CaseInsensitive) == 0;
}

int RunAndWait(const QString& pProgram, const QStringList& pArguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(pProgram, pArguments);
    if (!process.waitForStarted(-1))
        return -1;
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Error lines of the message manager on standard error, for whoever ran the
// program (an installer, a terminal) while it has no window.
class TStandardErrorEcho : public TAbstractMessageHandler {
public:
    TStandardErrorEcho() { SetMessageLevel(mlError); }

protected:
    void WriteMessage(const QString& pMessage, const QString&, TMessageLevel, const QString&) override
    {
        std::fprintf(stderr, "%s\n", pMessage.toLocal8Bit().constData());
    }
};

// "INSTALLCERTIFICATE": the certificates the program carries into the trust
// store; a build that carries none names the first one missing.
bool InstallProgramCertificates()
{
    auto echo = std::make_shared<TStandardErrorEcho>();
    TMessageManager::Enregister(echo);
    bool added = false;
    try {
        added = TCertificate::InstallDefaultCertificates();
    } catch (const EResNotFound& e) {
        TCommonMessageManager::WriteError(e.Message() +
                                          QStringLiteral(": this program was built without its certificates."));
    }
    TMessageManager::Deregister(echo);
    return added;
}

QByteArray ReadAllStandardInput()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return {};
    return input.readAll();
}

} // namespace

TStartupEnvironment TStartupEnvironment::System()
{
    TStartupEnvironment environment;
    environment.ServiceState = [] { return TServiceControl::GetState(AgentServiceName); };
    environment.RunProgram = RunAndWait;
    environment.QueryServiceLogOn = [] { return TServiceLogOnForm::QueryInnoSetupPage(); };
    environment.ReadStandardInput = ReadAllStandardInput;
    // Creating a database is left to the options: this prompt only picks one.
    environment.QueryConnectionString = [](const QString& pTitle, const QString& pCurrent) {
        return TDatabaseConnectionPage::QueryConnectionString(pTitle, QString(), pCurrent, false, false,
                                                              true);
    };
    environment.UpdateDatabaseStructure = [](TMainForm& pForm) { return pForm.UpdateDatabaseStructure(); };
    environment.ProgramFolder = QCoreApplication::applicationDirPath();
    return environment;
}

QString THarrowmereStartup::AgentProgram(const TStartupEnvironment& pEnvironment)
{
    return pEnvironment.ProgramFolder + QStringLiteral("/service/HarrowmereAgent");
}

QStringList THarrowmereStartup::InstallerArguments(const QStringList& pArguments,
                                                   const TStartupEnvironment& pEnvironment)
{
    QStringList result{QStringLiteral("/install"), QStringLiteral("/silent")};
    // Arguments count from 1: "/INSTALL", any, "/LOG", account, "/PWD", password.
    QStringList logOn;
    if (pArguments.size() > 4 && SameText(pArguments.at(3), QStringLiteral("/LOG"))) {
        if (!SameText(pArguments.at(4), QStringLiteral("SYSTEM")))
            logOn = {QStringLiteral("/LOG"), pArguments.at(4)};
    } else if (pEnvironment.QueryServiceLogOn) {
        logOn = TProcess::SplitArguments(pEnvironment.QueryServiceLogOn());
    }
    // The account goes on, a password never: it would stand on the
    // installer's command line for every user of the machine to read.
    for (int i = 0; i < logOn.size(); ++i) {
        if (SameText(logOn.at(i), QStringLiteral("/PWD"))) {
            ++i;
            continue;
        }
        result << logOn.at(i);
    }
    return result;
}

int THarrowmereStartup::InstallService(const QStringList& pArguments, const TStartupEnvironment& pEnvironment)
{
    if (pEnvironment.ServiceState() != 1060)
        return 0;
    // The program that is checked is the one that is started.
    const QString program = AgentProgram(pEnvironment);
    if (!QFileInfo(program).isExecutable()) {
        TWindowsEventLog::LogError(
            QStringLiteral("The scan service program \"%1\" was not found.").arg(program), 1);
        return 2;
    }
    const int code = pEnvironment.RunProgram(program, InstallerArguments(pArguments, pEnvironment));
    return code < 0 ? 1 : code;
}

namespace {

bool IsSwitchArgument(const QString& pArgument, const QString& pName)
{
    return pArgument.size() > 1 && (pArgument[0] == u'/' || pArgument[0] == u'-') &&
           QStringView(pArgument).mid(1).compare(pName, Qt::CaseInsensitive) == 0;
}

} // namespace

bool THarrowmereStartup::HasSwitch(const QStringList& pArguments, const QString& pName)
{
    for (qsizetype i = 1; i < pArguments.size(); ++i)
        if (IsSwitchArgument(pArguments[i], pName))
            return true;
    return false;
}

int THarrowmereStartup::StoreConnectionString(TGlobalOptionsHM& pOptions, const QStringList& pArguments,
                                              const TStartupEnvironment& pEnvironment)
{
    // The argument after the switch, as it stands. Another switch there
    // ("/NOGUI") is no value: the string is asked for, as when none is given.
    QString value;
    for (qsizetype i = 1; i + 1 < pArguments.size(); ++i) {
        if (IsSwitchArgument(pArguments[i], QStringLiteral("CONNECTIONSTRING"))) {
            value = pArguments[i + 1];
            if (value != QStringLiteral("-") && !TMainForm::IsPathArgument(value))
                value.clear();
            break;
        }
    }
    if (value == QStringLiteral("-")) {
        // From standard input: a password on the command line would be
        // visible to every user of the machine.
        value = QString::fromUtf8(pEnvironment.ReadStandardInput()).trimmed();
        if (value.isEmpty()) {
            std::fputs("No connection string on standard input.\n", stderr);
            return 87;
        }
    } else if (value.isEmpty()) {
        value =
            pEnvironment.QueryConnectionString(QCoreApplication::applicationName() + QStringLiteral(" - ") +
                                                   QStringLiteral("Configure Database Connection"),
                                               pOptions.ReadConnectionString(true));
    }
    if (!value.isEmpty())
        pOptions.WriteConnectionString(value, true);
    return 0;
}

QString THarrowmereStartup::ConnectionFailedText(const QString& pConnectionString)
{
    return QStringLiteral("The connection to the database failed!") + QStringLiteral("\r\n\r\n") +
           GetConnectionDescription(pConnectionString, false, QStringLiteral("\r\n")) +
           QStringLiteral("\r\n\r\n Connection String: ") + MaskConnectionStringPassword(pConnectionString);
}

int THarrowmereStartup::UpdateDatabase(TMainForm& pForm, const TStartupEnvironment& pEnvironment)
{
    const QString connectionString = pForm.ConnectionString();
    if (connectionString.isEmpty())
        return 0;
    if (!pForm.Connected()) {
        TDialog::ShowError(ConnectionFailedText(connectionString));
        return 1;
    }
    if (!(pEnvironment.UpdateDatabaseStructure ? pEnvironment.UpdateDatabaseStructure(pForm)
                                               : pForm.UpdateDatabaseStructure())) {
        TDialog::ShowError(
            QStringLiteral("The Update of the database structure was not successful!") +
            QStringLiteral("\r\n\r\n") +
            QStringLiteral(
                "Please Stop the system service \"Harrowmere Agent\" and all instances of Harrowmere") +
            QStringLiteral("\r\n") +
            QStringLiteral("and run Harrowmere.exe with the command line option \"/UPDATEDATABASE\"."));
        return 1;
    }
    return 0;
}

void THarrowmereStartup::EnableBackupPrivilege(TGlobalOptionsHM& pOptions)
{
    TKovRegIniFile* machine = pOptions.RegistryWriterHKLM();
    if (!machine || machine->ReadBool(QString(), QStringLiteral("DisableRightsElevation"), false) ||
        !pOptions.IsUserAnAdmin())
        return;
    if (!TPrivilege::GetPrivilege(TPrivilege::SE_BACKUP_NAME))
        TWindowsEventLog::LogError(QStringLiteral("Backup-Privilege denied"), 2);
}

void THarrowmereStartup::LoadLanguage(const TStartupEnvironment& pEnvironment)
{
    TTranslation::Initialize(pEnvironment.ProgramFolder.isEmpty()
                                 ? QString()
                                 : pEnvironment.ProgramFolder + QStringLiteral("/Harrowmere"));
}

int THarrowmereStartup::Run(const QStringList& pArguments, const TStartupEnvironment& pEnvironment)
{
    LoadLanguage(pEnvironment);
    TCommandLineParser::SetParameters(pArguments);
    QCoreApplication::setApplicationName(QStringLiteral("Harrowmere"));
    const bool embedding = HasSwitch(pArguments, QStringLiteral("EMBEDDING"));
    const bool connectionString = HasSwitch(pArguments, QStringLiteral("CONNECTIONSTRING"));
    const bool updateDatabase = HasSwitch(pArguments, QStringLiteral("UPDATEDATABASE"));
    if (!TDialog::InstallDefaultCertificates)
        TDialog::InstallDefaultCertificates = InstallProgramCertificates;
    if (int code = 0; TDialog::HandleInstallCertificateSwitch(&code))
        return code;
    if (pEnvironment.RegisterAutomation) {
        if (const int code = pEnvironment.RegisterAutomation(pArguments); code >= 0)
            return code;
    }
    if (!TDialog::Presenter())
        TQtDialogPresenter::Register();
    // The standard switches; a mail handed over on the command line is sent
    // here, before any window, and the program ends.
    TMapiMessage::RegisterCommandLineHandler();
    if (TCommandLineParser::HandleStandardOptions())
        return TCommandLineParser::ExitCode();
    RegisterFileOperationWidgets();
    TDownloadProgressDialog::Register();
    // The enumerators' images are indexes of the icon table.
    SetSystemIconIndexLookup([](const QString& pPath, bool pByName) {
        return pByName ? TKovSystemImageList::GetIndexFromPathByExt(pPath) : TKovSystemImageList::GetIndexFromPath(pPath);
    });
    TDistributionListEditor::Register();
    TRootsExportChoosers::Install();
    // What the libraries leave to the window: the system clipboard, the
    // repair behind "Check Data Consistency", system colours from the
    // palette and tool tips whose values line up in the tip's font.
    TGuiClipboard::Register();
    TSynchronizeDatabaseValuesWorkItem::Register();
    RegisterSystemColors();
    TBaseHierarchicalObjectData::SetHintPadder(PadTextRightForHint);
    // "Change the observing server" asks for the name.
    TCustomRootData::SetTextQuery(TInputQuery::QueryString);
    // A database error is an entry of the event log, as the service's are.
    SetDatabaseErrorLogWriter([](const QString& pText, int pEventType) {
        TWindowsEventLog::LogError(pText, quint32(pEventType));
    });
    if (!embedding && !connectionString)
        TSplashScreen::Show();
    QCoreApplication::processEvents();
    TSplashScreen::ShowStatusMessage(QStringLiteral("Loading..."));
    // The help pages made from the guides lie in "help" beside the program.
    TKOVHelp::HelpFile = pEnvironment.ProgramFolder.isEmpty()
                             ? QStringLiteral("help/index.html")
                             : pEnvironment.ProgramFolder + QStringLiteral("/help/index.html");

    if (SameText(pArguments.value(1), QStringLiteral("/INSTALL"))) {
        TSplashScreen::Hide(0);
        return InstallService(pArguments, pEnvironment);
    }

    // The options keep the connection string in their own file when the scan
    // service is not installed here (client mode): they ask the service
    // control, through the start-up's surroundings.
    if (pEnvironment.ServiceState)
        TGlobalOptionsHM::ScanServiceState = [state = pEnvironment.ServiceState] { return int(state()); };
    // The options' printer, orientation and margins are the program's
    // printer's: it is there before the options are read.
    TKovPrinter::InstallPrinterServices();
    auto options = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr);
    if (TSystem::InSaveMode())
        TDialog::Show(QStringLiteral("Your operating Windows system was booted in save mode.") +
                          QStringLiteral("\r\n") + QStringLiteral("No scans can be executed in save mode."),
                      TKovDialogType::dtWarning, {dbClose}, drClose);
    if (updateDatabase) {
        if (options->ReadConnectionString(false).isEmpty())
            return 0;
        TKOVCommonGlobalOptions::SetAutomatedStartFlag(true);
    }
    if (connectionString) {
        TSplashScreen::Hide(0);
        return StoreConnectionString(*options, pArguments, pEnvironment);
    }
    EnableBackupPrivilege(*options);

    auto form = std::make_unique<TMainForm>(options.get());
    form->TakeOptions(std::move(options));
    form->ProcessCommandLine(pArguments);
    if (form->TerminationRequested())
        return 1;
    if (updateDatabase)
        return UpdateDatabase(*form, pEnvironment);
    TSplashScreen::Hide(0);
    if (pEnvironment.StartAutomation) {
        if (const int code = pEnvironment.StartAutomation(*form, pArguments); code != 0)
            return code;
    }
    if (form->ShowMainForm())
        form->show();
    // A stop asked by the system (log-out, service manager, kill) ends the
    // loop as a close does, so that the window's state and the options are
    // saved below, as after any normal end. Work that holds the main thread
    // (a report of a large tree) does not hold the stop: after a few seconds
    // the report's unfinished file is removed and the program ends.
    TStopSignals stopSignals;
    QObject::connect(&stopSignals, &TStopSignals::Received, [] { QCoreApplication::exit(0); });
    stopSignals.EndAfter(StopWaitMilliseconds);
    const int code = QCoreApplication::exec();
    form.reset();
    return code;
}

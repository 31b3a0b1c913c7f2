#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class TGlobalOptionsHM;
class TMainForm;

// What the start-up needs of its surroundings; tests replace the parts.
struct TStartupEnvironment {
    // The state of the scan service (service-manager numbering; 1060: not installed).
    std::function<quint32()> ServiceState;
    // Runs a program with an argument vector and waits for it; its exit
    // code, or -1 when it could not be started.
    std::function<int(const QString& pProgram, const QStringList& pArguments)> RunProgram;
    // The service log-on page: "/LOG <account>", or empty (the system
    // account, or cancelled).
    std::function<QString()> QueryServiceLogOn;
    // Everything on standard input.
    std::function<QByteArray()> ReadStandardInput;
    // The options dialog's database page with a start value; empty when
    // cancelled.
    std::function<QString(const QString& pTitle, const QString& pCurrent)> QueryConnectionString;
    // Upgrades the structure of every root; false on failure.
    std::function<bool(TMainForm& pForm)> UpdateDatabaseStructure;

    // Automation: "REGSERVER"/"UNREGSERVER" answer an exit code (-1: neither
    // switch); the objects are served once the main window exists (0, or the
    // exit code of a failure). Unset: the program serves no automation.
    std::function<int(const QStringList& pArguments)> RegisterAutomation;
    std::function<int(TMainForm& pForm, const QStringList& pArguments)> StartAutomation;

    // The folder of the program; the scan service is below it.
    QString ProgramFolder;

    // The real surroundings.
    static TStartupEnvironment System();
};

// The program entry of the GUI program: the switches that end the program
// before the main window exists ("/INSTALL", "INSTALLCERTIFICATE", "CONNECTIONSTRING",
// "UPDATEDATABASE"), the options object, the backup privilege, the main
// window and the message loop.
class THarrowmereStartup {
public:
    // The whole program once the application object exists; the exit code.
    static int Run(const QStringList& pArguments, const TStartupEnvironment& pEnvironment);

    // "/INSTALL" as the first argument: installs the scan service from the
    // service folder below the program folder when it is not installed yet.
    // The installer gets the account only ("/LOG" and the account), never a
    // password; its exit code is the result. 0 when the service exists
    // already, 2 when the service program is missing.
    static int InstallService(const QStringList& pArguments, const TStartupEnvironment& pEnvironment);
    // The installer's arguments for a command line ("/INSTALL", any,
    // "/LOG", account, "/PWD", password) or the log-on page's answer.
    static QStringList InstallerArguments(const QStringList& pArguments,
                                          const TStartupEnvironment& pEnvironment);
    // The scan service's program below the program folder.
    static QString AgentProgram(const TStartupEnvironment& pEnvironment);
    // The program's texts in the language the locale asks for: the German
    // bundle "Harrowmere.de" in the program folder (the running program's
    // folder when none is given). The first thing Run does, before any
    // window or text exists; once per process.
    static void LoadLanguage(const TStartupEnvironment& pEnvironment);

    // Whether an argument after the program is the switch: its name after
    // "/" or "-", any case.
    static bool HasSwitch(const QStringList& pArguments, const QString& pName);
    // "CONNECTIONSTRING" [value | "-"]: stores the string given, read from
    // standard input for "-", or asked for with the database page when none
    // is given. Answers the exit code.
    static int StoreConnectionString(TGlobalOptionsHM& pOptions, const QStringList& pArguments,
                                     const TStartupEnvironment& pEnvironment);
    // "UPDATEDATABASE" with a main window: the exit code.
    static int UpdateDatabase(TMainForm& pForm, const TStartupEnvironment& pEnvironment);
    // The error shown when the database cannot be reached for the upgrade;
    // the password of the string is masked.
    static QString ConnectionFailedText(const QString& pConnectionString);
    // The backup privilege for administrators unless the machine settings
    // disable it; a denial is logged.
    static void EnableBackupPrivilege(TGlobalOptionsHM& pOptions);
};

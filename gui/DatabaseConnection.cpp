/*
 * Opens, prepares, switches and repairs the connection to the scan database, and keeps the
 * gateways through which the rest of the program reads and writes it. The first connection comes
 * from InitConnection, which the idle handler or Connected triggers; it runs EstablishConnection,
 * which opens with retries, registers this object as the error display and prepares the tables. A
 * root connection and gateway exist for the configured string, and a second pair is set only while
 * another database on the same server is shown. When a statement fails or the link is found
 * broken, TryReConnect reopens the same root connection object, and a timer repeats that until it
 * succeeds. A connection string must be set before anything here connects.
 */
#include "DatabaseConnection.h"

#include "AppPaths.h"
#include "CommonGlobalOptions.h"
#include "ConnectionString.h"
#include "DBExceptions.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "FirebirdEmbedded.h"
#include "Format.h"
#include "GlobalOptionsHM.h"
#include "MDACUtils.h"
#include "MainThread.h"
#include "PasswordMask.h"
#include "Process.h"
#include "ServiceUtils.h"
#include "SharedConnections.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "WindowsEventLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>

#include <cmath>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString ConnectionErrorText = QStringLiteral("Database Connection Error!");
constexpr int StatusPanelHint = 3;

// Callers test the result for null, since the options object may not exist when a connection
// string is read or set.
TGlobalOptionsHM* options()
{
    return TGlobalOptionsHM::Instance();
}

// The configured limit, or 120 as long as there is no options object. It is read anew on each
// call, so a gateway made later gets the current setting.
int commandTimeout()
{
    return options() ? options()->DBCommandTimeout() : 120;
}

// Builds a gateway with both limits set before the caller can run a statement on it. The two
// timeouts are separate: the command limit comes from the options, the connection limit from the
// caller.
std::unique_ptr<TGUIDataBase> makeGateway(const QString& connectionString, int connectionTimeout)
{
    auto db = std::make_unique<TGUIDataBase>(connectionString);
    db->SetCommandTimeout(commandTimeout());
    db->SetConnectionTimeout(connectionTimeout);
    return db;
}

} // namespace

TDatabaseConnection::TDatabaseConnection(IDatabaseConnectionHost* host, QObject* parent)
    : QObject(parent), fHost(host)
{
    // Events are handled during the wait so the window stays responsive, which also means that
    // timers, clicks and the idle handler can call back into this object between two tries. The
    // flags in InitConnection and ApplicationIdle exist for such nested calls.
    Wait = [](int ms) { TSystem::Delay(quint32(ms), TSystem::pmAllMessages); };
    fReconnectTimer.setInterval(ReconnectInterval);
    // The timer is only wired here; it starts when a reconnect attempt fails and then ticks every
    // 15000 ms until one succeeds.
    connect(&fReconnectTimer, &QTimer::timeout, this, &TDatabaseConnection::DatabaseReconnectTimerTimer);
}

// The error display goes first because it was registered as a pointer that does not own this
// object; left in place, it would dangle. The connections are released without being closed, as
// this thread's pooled connection may have other users.
TDatabaseConnection::~TDatabaseConnection()
{
    SetDatabaseErrorDisplay(nullptr);
    FreeDatabaseObjects(false);
}

bool TDatabaseConnection::Automated() const
{
    return TKOVCommonGlobalOptions::AutomatedStart();
}

// Derived from the configured string, not from an open connection, so it answers before the first
// connect as well.
TDBType TDatabaseConnection::CurrentDB()
{
    return ConnectionStringToDBType(fConnectionString);
}

// ------------------------------------------------------------------ connection string

QString TDatabaseConnection::ConnectionString()
{
    // Loaded lazily in automation mode, where FirstRunDatabaseSetUp asks no question. Outside that
    // mode an empty string stays empty, and that tells ApplicationIdle and InitConnection not to
    // connect yet.
    if (fConnectionString.isEmpty() && Automated() && options())
        fConnectionString = options()->ReadConnectionString(false);
    return fConnectionString;
}

// Changes only the string and the options' database settings. An open connection stays on the old
// database until EstablishConnection runs.
void TDatabaseConnection::SetConnectionString(const QString& connectionString)
{
    fConnectionString = connectionString;
    if (options())
        options()->SetDBOptions(connectionString);
}

// Tries three sources in turn: the stored string, the options page, and finally the embedded
// database. Automation mode stops after the first, because nobody is there to answer.
void TDatabaseConnection::FirstRunDatabaseSetUp()
{
    if (fConnectionString.isEmpty() && options())
        SetConnectionString(options()->ReadConnectionString(false));
    if (!fConnectionString.isEmpty() || Automated())
        return;
    // A client gets no question and goes straight to the options page.
    const bool client = options() && options()->ClientMode();
    bool yes = client;
    if (!client) {
        const QString title = QCoreApplication::applicationName();
        const QString text =
            tr("Would you like to configure the database connection now?") + CRLF + CRLF +
            Format(tr("Before you can use %s, you have to select a database which will store the collected "
                      "data."),
                   {title}) +
            CRLF +
            Format(tr("It is recommended to use %s since it provides a better performance than %s."),
                   {tr("an SQL server (MS SQL, MySQL, ORACLE or DB2)"),
                    tr("a local embedded Firebird database")}) +
            CRLF + CRLF +
            tr("If you want to select and configure an existing SQL server, click on \"Yes\".") + CRLF +
            Format(tr("If you click on \"No\", %s will start with %s."),
                   {title, tr("an embedded Firebird database")});
        yes = TDialog::Show(text, TKovDialogType::dtConfirmation, {dbYes, dbNo}, drYes) == drYes;
    }
    // The flag covers exactly the time the page is open, so that the page connects even if its
    // string is unchanged. Cancelling it, or confirming without a string, falls through to the
    // embedded database below.
    if (yes) {
        fOptionsForceConnectionChange = true;
        const bool confirmed = fHost->ShowOptionsPage(DatabasePage);
        fOptionsForceConnectionChange = false;
        if (confirmed && !fConnectionString.isEmpty())
            return;
    }
    // The embedded database in the data folder.
    const QString folder = AppPaths::Ensure(AppPaths::DataDir());
    QString cs;
    try {
        cs = DefaultFirebirdConnectionString(folder);
    } catch (const std::exception& e) {
        TDialog::ShowError(ExceptionMessage(e), TKovDialogType::dtError, {dbClose}, drClose);
        return;
    }
    SetConnectionString(cs);
    // Folder and file are restricted before the string is written to the options. If the database
    // file does not exist yet, the call for it changes nothing.
    RestrictDatabaseFolder(folder);
    if (options())
        options()->WriteConnectionString(cs, false);
}

void TDatabaseConnection::RestrictDatabaseFolder(const QString& folder)
{
    RestrictDatabasePath(folder);
    RestrictDatabasePath(DefaultFDBFileName(folder));
}

void TDatabaseConnection::RestrictDatabasePath(const QString& path)
{
    // The group that owns the settings directory is taken as the group for the database, so no
    // group name has to be known here. Without that directory the path keeps its present group.
    struct stat settings {};
    const QByteArray sysconf = QFile::encodeName(AppPaths::SysConfDir());
    const bool haveGroup = ::stat(sysconf.constData(), &settings) == 0;
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::stat(p.constData(), &st) != 0)
        return;
    // A user id of -1 leaves the owner as it is. The call is skipped when the group already
    // matches, so a repeated run needs no right to change groups.
    if (haveGroup && st.st_gid != settings.st_gid && ::chown(p.constData(), uid_t(-1), settings.st_gid) != 0)
        TWindowsEventLog::LogError(Format(tr("The group of \"%s\" could not be set."), {path}), 2);
    // Gives 2770 for a folder and 0660 for a file. The set-group-ID bit on the folder makes files
    // created in it later inherit its group, which keeps them open to the other members.
    const mode_t mode =
        S_ISDIR(st.st_mode) ? (S_IRWXU | S_IRWXG | S_ISGID) : (S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP);
    ::chmod(p.constData(), mode);
}

// ------------------------------------------------------------------ connecting

bool TDatabaseConnection::CheckDataAccessComponents()
{
    const QString cs = ConnectionString();
    if (cs.isEmpty())
        return true;
    // A string that failed before is refused without a second check, which keeps the warning from
    // showing again. A different string is checked afresh.
    if (cs == fMissingComponentsFor)
        return false;
    if (TMDACUtils::CheckMDACVersion(cs))
        return true;
    fMissingComponentsFor = cs;
    return false;
}

bool TDatabaseConnection::InitConnection()
{
    // The mutex is recursive, so an event handled during a retry wait can re-enter on the same
    // thread without deadlock, while other threads wait. False also means "already initialized";
    // use Connected to ask for the present state.
    QMutexLocker lock(&fInitConnectionLock);
    if (fConnectionInitialized)
        return false;
    if (ConnectionString().isEmpty())
        return false;
    // Without its driver the connection cannot be made: the warning said so.
    if (!fMissingComponentsFor.isEmpty() && ConnectionString() == fMissingComponentsFor)
        return false;
    return EstablishConnection(true);
}

bool TDatabaseConnection::Connected()
{
    // Asking for the state may therefore make the first connection, with its retries and dialogs.
    // A broken link is repaired only on the main thread, and only while the timer is not already
    // known to be working on it.
    InitConnection();
    if (fRootConnection && !fRootConnection->Connected() && !fConnectionInterrupted &&
        MainThread::IsMainThread()) {
        // Broken without an error shown yet (a statement's retry may have
        // opened another connection): the root connection follows now.
        if (!TryReConnect()) {
            fReconnectTimer.start();
            fHost->ShowStatusPanelText(StatusPanelHint, ConnectionErrorText);
        }
    }
    return fRootConnection && fRootConnection->Connected();
}

void TDatabaseConnection::AnnounceDatabaseOutsideDataFolder(const QString& connectionString)
{
    // A database of another run folder or account is shared with its
    // programs: a run started by the console says which one it writes to, on
    // the standard error the console passes on (the standard output keeps
    // the report lines alone), once for each database.
    const QString outside = EmbeddedDatabaseOutsideDataFolder(connectionString);
    if (Automated() && !outside.isEmpty() && outside != fAnnouncedDatabase) {
        const QString line =
            Format("The database is \"%s\", outside the data folder \"%s\".", {outside, AppPaths::DataDir()});
        std::fprintf(stderr, "%s\n", FileNames::Encode(line).constData());
        std::fflush(stderr);
    }
    // Remembered even when empty: after A, then a database inside the data folder, then A again, A
    // is announced a second time. Two connections to A in a row print one line.
    fAnnouncedDatabase = outside;
}

bool TDatabaseConnection::EstablishConnection(bool initialConnection)
{
    // The old connections and the second gateway are dropped before the new one opens, so nothing
    // keeps pointing at the previous database.
    const QString cs = ConnectionString();
    if (fRootConnection && fRootConnection->Connected())
        fRootConnection->Close();
    fRootConnection.reset();
    fConnection.reset();
    fDBAccess.reset();
    // With an unchanged string the gateway object survives, and pointers handed out by
    // DBRootAccess stay valid. Another string replaces the object, so those pointers must not be
    // kept across a change.
    if (fDBRootAccess && fDBRootAccess->GetConnectionString() == cs)
        fDBRootAccess->ConnectionReset();
    else
        fDBRootAccess = makeGateway(cs, InitialConnectionTimeout);
    // Set before the connection exists: the retry waits process events, and a nested
    // InitConnection must find the flag and turn back. A failed first connection takes it back
    // below.
    if (initialConnection)
        fConnectionInitialized = true;
    fConnectionInterrupted = false;
    fReconnectTimer.stop();

    if (!ConnectWithRetries(cs, initialConnection, 3)) {
        if (initialConnection) {
            fConnectionInitialized = false;
            fHost->TerminateApplication();
        }
        return false;
    }
    AnnounceDatabaseOutsideDataFolder(cs);
    // The empty deleter makes this a shared pointer that never deletes the object; the destructor
    // withdraws it. Registering before the preparation lets errors raised there reach
    // ShowDatabaseError.
    SetDatabaseErrorDisplay(std::shared_ptr<IDatabaseErrorDisplay>(this, [](IDatabaseErrorDisplay*) {}));
    // Write access is checked only for a later connection, not for the first one at start.
    const bool prepared = PrepareDatabase(!initialConnection);
    fHost->DecideRestrictedMode();
    if (options())
        options()->SetDBIsCaseSensitive(fDBRootAccess->DBIsCaseSensitive(true));
    // Roots are read only from a prepared database, yet the status bar names the connected one in
    // either case.
    if (prepared) {
        fHost->RefreshGlobalRoots(true);
        if (!initialConnection && !fHost->UpdateAllRootsDatabaseStructure())
            TDialog::ShowError(
                tr("The Update of the database structure was not successful!") + CRLF + CRLF +
                    tr("Please Stop the system service \"Harrowmere Agent\" and all instances of "
                       "Harrowmere") +
                    CRLF + tr("and run Harrowmere.exe with the command line option \"/UPDATEDATABASE\"."),
                TKovDialogType::dtError, {dbClose}, drClose);
        fHost->SetRootComboEnabled(true);
    }
    fHost->ShowDatabaseInStatusBar();
    return prepared;
}

void TDatabaseConnection::OpenRootConnection(const QString& connectionString, int connectionTimeout)
{
    // Lets go of the old connection before asking the pool for this thread's connection.
    fRootConnection.reset();
    fRootConnection = TDBConnectionPool::ForThread(connectionString, connectionTimeout, commandTimeout());
}

int TDatabaseConnection::RetryWait(int triesLeft)
{
    // The waits grow as tries run out: 3 left gives 60000 / 27 = 2222 ms, 2 left 6666 ms, 1 left
    // 20000 ms. A full failure thus spends about 29 seconds waiting, besides the attempts
    // themselves.
    return int(std::floor(60000.0 / std::pow(3.0, triesLeft)));
}

bool TDatabaseConnection::ConnectWithRetries(const QString& connectionString, bool showOptionsDialog,
                                             int triesLeft)
{
    QString message;
    try {
        OpenRootConnection(connectionString, InitialConnectionTimeout);
        return true;
    } catch (const EOleException& e) {
        // Built inside the handler because the exception is gone after it, and kept for the log or
        // the dialog. Passwords in the driver's text are masked first.
        message = tr("The connection to the database failed!") + CRLF + CRLF +
                  GetConnectionDescription(connectionString, true, CRLF) + CRLF + CRLF +
                  PasswordMask::MaskPasswords(ExceptionMessage(e));
    }
    // Starting with 3 means four attempts. The first failure passes silently as possibly brief,
    // the second and third go to the event log, and the fourth is shown in a dialog.
    if (triesLeft >= 1) {
        if (triesLeft <= 2)
            TWindowsEventLog::LogError(message, 1);
        Wait(RetryWait(triesLeft));
        return ConnectWithRetries(connectionString, showOptionsDialog, triesLeft - 1);
    }
    TDialog::ShowError(message, TKovDialogType::dtError, {dbClose}, drClose);
    // The string is read again because the page may have changed it. The new round passes false,
    // so the options page is offered at most once and the recursion ends.
    if (showOptionsDialog) {
        if (!Automated() && fHost->ShowOptionsPage(DatabasePage))
            return ConnectWithRetries(ConnectionString(), false, 3);
        return false;
    }
    fHost->SetRootComboEnabled(false);
    return false;
}

bool TDatabaseConnection::PrepareDatabase(bool checkWriteAccess)
{
    // Creating the tables doubles as the test of the login's rights. The error is reported with a
    // reconnect attempt, but the preparation counts as failed even if that succeeds.
    if (!fDBRootAccess->CreateDatebaseStructure()) {
        ShowDatabaseError(tr("Cannot access/create database table \"ROOTS\".") + CRLF + CRLF +
                              tr("Please ensure that your database login has sufficient rights."),
                          true);
        return false;
    }
    if (checkWriteAccess && !fDBRootAccess->HasWriteAccess()) {
        // Automation mode fails at once instead of asking. Otherwise "Yes" means the user wants
        // other settings, so this database is given up, while "No" goes on with it despite the
        // missing write access.
        if (Automated())
            return false;
        const TKovDialogResult answer = TDialog::ShowDoNotAskAgainDialog(
            tr("Do you want to customize your connection settings?"),
            tr("The user has no write access on the connected database."), diWarning, {dbYes, dbNo}, drYes,
            QStringLiteral("{0FE69622-850B-416c-870F-B0790427A542}"));
        if (answer == drYes)
            return false;
    }
    if (checkWriteAccess && fDBRootAccess->WindowsAuthenticationUsed())
        GrantScanServiceAccount();
    return true;
}

void TDatabaseConnection::GrantScanServiceAccount()
{
    // The service's log-on account is preferred because it can be read while the service is
    // stopped; the process lookup needs a running agent.
    QString account;
    if (TServiceControl::GetLogin(QStringLiteral("Harrowmere_Agent"), account) && !account.isEmpty()) {
        fDBRootAccess->EnsureUserPermissions(account);
        return;
    }
    const QString process = QStringLiteral("HarrowmereAgent");
    QString user;
    QString domain;
    if (const quint32 error = TProcess::GetUserAndDomain(process, user, domain); error != 0) {
        TWindowsEventLog::LogError(
            QStringLiteral("Was not able to query login of process \"%1\".").arg(process) + CRLF +
                SysErrorMessage(error),
            1);
        return;
    }
    fDBRootAccess->EnsureUserPermissions(user, domain);
}

bool TDatabaseConnection::ChangeDatabaseConnection(const QString& connectionString)
{
    // The roots must go first, since they read through the gateway that EstablishConnection may
    // replace.
    fHost->ClearAllRoots();
    // The shared connections of the work beside the gateways (clones, the
    // similar-folder search) still reach the previous database: they go now,
    // and the next request opens one to the new database.
    TADOConnectionAutoDictionary::FreeGlobalInstance();
    SetConnectionString(connectionString);
    // If no connection was ever made, this counts as the first one, and its failure ends the
    // program. The string is saved only after success, so a failed switch does not reach the
    // stored settings.
    const bool ok = EstablishConnection(!fConnectionInitialized);
    if (ok && options())
        options()->WriteConnectionString(connectionString, false);
    fHost->RefillScansList();
    return ok;
}

QString TDatabaseConnection::ConnectionFailure(const QString& connectionString)
{
    try {
        const TDBConnectionPtr trial = TDBConnection::Create(connectionString);
        trial->SetConnectionTimeout(InitialConnectionTimeout);
        trial->Open();
        trial->Close();
        return QString();
    } catch (const std::exception& e) {
        // An empty result means success to the caller, so an exception without text is given a
        // general message.
        const QString message = PasswordMask::MaskPasswords(ExceptionMessage(e));
        return message.isEmpty() ? tr("The connection to the database failed!") : message;
    }
}

bool TDatabaseConnection::IsValidDatabaseName(const QString& databaseName)
{
    // These characters could end a value or start a new key in a connection string: "a;User=b" is
    // refused at the semicolon. An empty name passes, as it stands for the root database.
    static const QString forbidden = QStringLiteral(";=\"'{}");
    for (const QChar c : databaseName)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return false;
    return true;
}

bool TDatabaseConnection::ChangeDatabaseOnConnectedSQLServer(const QString& databaseName, bool showFailure)
{
    // True means that the connection really changed. False covers a failure as well as a database
    // that is already current, so callers cannot take it for an error alone.
    if (!fRootConnection || CurrentDB() == MS_ACCESS)
        return false;
    const QString rootString = fRootConnection->ConnectionString();
    const QString current = NativeConnection()->ConnectionString();
    if (databaseName.isEmpty() && current.compare(rootString, Qt::CaseInsensitive) == 0)
        return false;
    if (!IsValidDatabaseName(databaseName)) {
        // The name comes from the ROOTS row: it must not add keys to the string.
        if (showFailure)
            TDialog::ShowError(Format(tr("The database name \"%s\" of the root cannot be used: it contains "
                                         "one of the characters "
                                         "; = \" ' { } or a control character."),
                                      {databaseName}),
                               TKovDialogType::dtError, {dbClose}, drClose);
        return false;
    }
    const QString target =
        databaseName.isEmpty() ? rootString : SetConnectionStringDatabase(databaseName, rootString);
    if (current == target)
        return false;
    // Going back to the root database opens nothing: with the second pair cleared,
    // NativeConnection and DBAccess fall back to the root objects.
    if (target == rootString) {
        fConnection.reset();
        fDBAccess.reset();
        return true;
    }
    try {
        TDBConnectionPtr c =
            TDBConnectionPool::ForThread(target, fRootConnection->ConnectionTimeout(), commandTimeout());
        // Stored only after the pool has delivered it, so a failed open does not leave a null
        // connection here.
        fConnection = c;
        fDBAccess = makeGateway(target, fRootConnection->ConnectionTimeout());
        return true;
    } catch (const std::exception&) {
        if (showFailure)
            TDialog::ShowError(Format(tr("The connection to the database \"%s\" failed!"), {databaseName}),
                               TKovDialogType::dtError, {dbClose}, drClose);
        // Falls back to the root database. That path makes no new connection, so this call cannot
        // recurse further. The result stays false even though the fallback worked, because the
        // requested database is not the one shown.
        ChangeDatabaseOnConnectedSQLServer(QString(), true);
        return false;
    }
}

void TDatabaseConnection::AskToConfigureConnection()
{
    const QString text = tr("The Harrowmere Client encountered a problem with your database connection.") +
                         CRLF + tr("Please check your database settings and try again.") + CRLF + CRLF +
                         tr("Do you want to configure the database connection now?");
    // Any answer but "Yes" leaves everything as it is. The flag is raised around the page for the
    // same reason as in the first-run set-up.
    if (TDialog::ShowError(tr("Database Connection Issue"), text, TKovDialogType::dtError, {dbYes, dbNo},
                           drOk) != drYes)
        return;
    fOptionsForceConnectionChange = true;
    fHost->ShowOptionsPage(DatabasePage);
    fOptionsForceConnectionChange = false;
}

void TDatabaseConnection::FreeDatabaseObjects(bool closeConnections)
{
    // The timer stops first so that no tick reconnects during the teardown, and the gateways go
    // before the connections they use. Without closeConnections only this object's references are
    // dropped.
    fReconnectTimer.stop();
    fDBAccess.reset();
    fDBRootAccess.reset();
    if (closeConnections) {
        if (fConnection && fConnection->Connected())
            fConnection->Close();
        if (fRootConnection && fRootConnection->Connected())
            fRootConnection->Close();
    }
    fConnection.reset();
    fRootConnection.reset();
}

void TDatabaseConnection::ApplicationIdle()
{
    // The second flag guards the whole block, including the work after connecting: events handled
    // meanwhile may call the idle handler again. Automation mode connects but restores no roots or
    // lists.
    if (!fConnectionInitialized && !fInitializingConnection && !ConnectionString().isEmpty()) {
        fInitializingConnection = true;
        const bool connected = InitConnection();
        if (connected && !Automated()) {
            fHost->RefillScansList();
            fHost->ReopenLastRoots();
            fHost->AbortScansOfStoppedLocalService();
        }
        fInitializingConnection = false;
    }
    fHost->EnableConfigScans();
}

// ------------------------------------------------------------------ lost connections

void TDatabaseConnection::ShowDatabaseError(const QString& text, bool tryReconnect)
{
    // Dialogs belong to the main thread, so an error from a worker is not shown here and starts no
    // reconnect.
    if (!MainThread::IsMainThread())
        return;
    // Once the connection is known to be lost, the reconnect timer speaks:
    // every further failing statement would only repeat the same dialog.
    if (fConnectionInterrupted)
        return;
    TDialog::ShowError(tr("Database error: ") + CRLF + PasswordMask::MaskPasswords(text),
                       TKovDialogType::dtError, {dbClose}, drClose);
    // One attempt is made at once; the timer takes over only if it fails. A success therefore
    // leaves no trace in the status panel.
    if (tryReconnect && !TryReConnect()) {
        fReconnectTimer.start();
        fHost->ShowStatusPanelText(StatusPanelHint, ConnectionErrorText);
    }
}

bool TDatabaseConnection::TryReConnect()
{
    // Every failure path sets the interrupted flag, which silences further error dialogs, and only
    // a successful open or a new EstablishConnection clears it.
    if (!fRootConnection) {
        fConnectionInterrupted = true;
        return false;
    }
    try {
        fRootConnection->Close();
    } catch (const EOleException& e) {
        TWindowsEventLog::LogError(PasswordMask::MaskPasswords(ExceptionMessage(e)), 1);
        fConnectionInterrupted = true;
        return false;
    }
    // Much shorter than the 10 used for the first connection, because the attempt runs on the
    // window's thread and is repeated at every tick.
    fRootConnection->SetConnectionTimeout(ReconnectConnectionTimeout);
    try {
        // The same object opens again: the root list and this thread's
        // gateways keep using it.
        fRootConnection->Open();
    } catch (const EOleException& e) {
        TWindowsEventLog::LogError(PasswordMask::MaskPasswords(ExceptionMessage(e)), 2);
        fConnectionInterrupted = true;
        return false;
    }
    // The gateways are reset only after the connection is open again, so they do not go on with
    // state from the lost one.
    if (fDBRootAccess)
        fDBRootAccess->ConnectionReset();
    if (fDBAccess)
        fDBAccess->ConnectionReset();
    fConnectionInterrupted = false;
    return true;
}

void TDatabaseConnection::DatabaseReconnectTimerTimer()
{
    // Stops itself on success. Otherwise the timer keeps running and the status text is set again,
    // in case something else has replaced it since the last tick.
    if (TryReConnect()) {
        fReconnectTimer.stop();
        return;
    }
    fHost->ShowStatusPanelText(StatusPanelHint, ConnectionErrorText);
}

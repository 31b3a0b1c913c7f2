#pragma once

#include "DBConnection.h"
#include "GUIDataBase.h"

#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// What the database connection needs of the main window. The window keeps
// the dialogs, the status bar and the roots; the connection keeps the
// connections and their gateways.
class IDatabaseConnectionHost {
public:
    virtual ~IDatabaseConnectionHost() = default;
    // The options dialog on a page; true when the user confirmed it.
    virtual bool ShowOptionsPage(int page) = 0;
    // Ends the program with a failure exit code.
    virtual void TerminateApplication() = 0;
    virtual void SetRootComboEnabled(bool enabled) = 0;
    // The connected database in the status bar.
    virtual void ShowDatabaseInStatusBar() = 0;
    virtual void ShowStatusPanelText(int panel, const QString& text) = 0;
    // The roots of the newly connected database.
    virtual void DecideRestrictedMode() = 0;
    virtual void RefreshGlobalRoots(bool recreate) = 0;
    virtual bool UpdateAllRootsDatabaseStructure() = 0;
    // Before another database is connected: every root leaves the window,
    // and the roots of the old database go (they read through its gateway,
    // which the new connection replaces).
    virtual void ClearAllRoots() = 0;
    virtual void RefillScansList() = 0;
    // After the first connection: the roots shown last time, and the scans
    // the stopped local service can no longer finish.
    virtual void ReopenLastRoots() = 0;
    virtual void AbortScansOfStoppedLocalService() = 0;
    virtual void EnableConfigScans() = 0;
};

// The main window's connections to the scan database: the first-run choice
// of a database, the first connection (from the idle handler, or at once in
// automation mode) with its retries, the preparation of the database, the
// switch between databases of one server, and the reconnect after a lost
// connection.
//
// The root connection is this thread's pooled connection for the root
// database (the gateways' statements on this thread share it); the current
// root's connection is the same one until a root of another database on the
// same server is shown.
class TDatabaseConnection : public QObject, public IDatabaseErrorDisplay {
    Q_OBJECT
public:
    // Options-dialog pages this unit opens.
    static constexpr int DatabasePage = 12;
    static constexpr int ReconnectInterval = 15000;
    static constexpr int InitialConnectionTimeout = 10;
    static constexpr int ReconnectConnectionTimeout = 1;

    explicit TDatabaseConnection(IDatabaseConnectionHost* host, QObject* parent = nullptr);
    ~TDatabaseConnection() override;

    // The waits between connection tries; by default they process events
    // for that long. Tests record them instead.
    std::function<void(int ms)> Wait;

    // --- connection string --------------------------------------------------------------
    // Reading in automation mode loads the stored one when still empty.
    QString ConnectionString();
    // Stores it and lets the options take its database settings.
    void SetConnectionString(const QString& connectionString);

    // The first-run set-up: the stored string, or the question which
    // database to use. "No" makes the embedded database in the data folder.
    void FirstRunDatabaseSetUp();

    // --- connecting ---------------------------------------------------------------------
    // Whether the drivers the connection string needs are installed; when
    // not, the warning naming them shows (once per string) and no connection
    // is tried with that string.
    bool CheckDataAccessComponents();
    // The first connection, once; true when connected.
    bool InitConnection();
    bool Connected();
    bool EstablishConnection(bool initialConnection);
    bool ConnectWithRetries(const QString& connectionString, bool showOptionsDialog, int triesLeft = 3);
    bool PrepareDatabase(bool checkWriteAccess);
    // With Windows authentication: the scan service's log-on account (or
    // the account its running process has) gets the rights it needs in the
    // database; when neither can be read, the event log says why.
    void GrantScanServiceAccount();
    bool ChangeDatabaseConnection(const QString& connectionString);
    // Why a connection with the string cannot be opened now (the driver's
    // text, passwords masked); empty when it can. Tried on a connection of
    // its own: nothing the window uses changes.
    static QString ConnectionFailure(const QString& connectionString);
    bool ChangeDatabaseOnConnectedSQLServer(const QString& databaseName, bool showFailure);
    void AskToConfigureConnection();
    // Set while the options' Database page is shown to make a connection:
    // the page reconnects even with an unchanged string.
    bool OptionsForceConnectionChange() const { return fOptionsForceConnectionChange; }
    // The options dialog sets it while it shows itself again after a failed switch.
    void SetOptionsForceConnectionChange(bool value) { fOptionsForceConnectionChange = value; }
    void FreeDatabaseObjects(bool closeConnections);
    // One call of the application's idle handler.
    void ApplicationIdle();

    // The wait before a try with that many tries left: 60000 / 3^tries ms.
    static int RetryWait(int triesLeft);
    // A database file or folder readable and writable by its owner and by
    // the group that may change the machine's settings (the agent and the
    // GUI users), by nobody else.
    static void RestrictDatabasePath(const QString& path);
    // Whether a database name can go into a connection string.
    static bool IsValidDatabaseName(const QString& databaseName);

    // --- lost connections ----------------------------------------------------------------
    void ShowDatabaseError(const QString& text, bool tryReconnect) override;
    bool TryReConnect();
    // One tick of the reconnect timer.
    void DatabaseReconnectTimerTimer();
    QTimer* DatabaseReconnectTimer() { return &fReconnectTimer; }
    // Set while the connection is known to be lost.
    bool ConnectionInterrupted() const { return fConnectionInterrupted; }

    // --- what the window and the model use -------------------------------------------------
    TGUIDataBase* DBRootAccess() const { return fDBRootAccess.get(); }
    TGUIDataBase* DBAccess() const { return fDBAccess ? fDBAccess.get() : fDBRootAccess.get(); }
    TDBConnectionPtr NativeRootConnection() const { return fRootConnection; }
    TDBConnectionPtr NativeConnection() const { return fConnection ? fConnection : fRootConnection; }
    bool ConnectionInitialized() const { return fConnectionInitialized; }
    // The connection string whose drivers are missing; empty when none.
    QString MissingComponentsFor() const { return fMissingComponentsFor; }
    TDBType CurrentDB();

private:
    bool Automated() const;
    void OpenRootConnection(const QString& connectionString, int connectionTimeout);
    // Prints which embedded database the run opens when it lies outside the
    // data folder.
    void AnnounceDatabaseOutsideDataFolder(const QString& connectionString);
    // The default database folder and its file: owner and the machine
    // settings' group only.
    static void RestrictDatabaseFolder(const QString& folder);

    IDatabaseConnectionHost* fHost;
    QString fConnectionString;
    QString fMissingComponentsFor;
    QString fAnnouncedDatabase; // the last one named outside the data folder
    TDBConnectionPtr fRootConnection;
    TDBConnectionPtr fConnection; // null while it is the root connection
    std::unique_ptr<TGUIDataBase> fDBRootAccess;
    std::unique_ptr<TGUIDataBase> fDBAccess; // null while it is the root gateway
    QRecursiveMutex fInitConnectionLock;
    QTimer fReconnectTimer;
    bool fConnectionInitialized = false;
    bool fInitializingConnection = false;
    bool fConnectionInterrupted = false;
    bool fOptionsForceConnectionChange = false;
};

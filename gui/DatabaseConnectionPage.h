#pragma once

#include "DBType.h"

#include <QString>
#include <QWidget>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDatabaseConnection;

// The options' Database page: the kind of the scan database, its server or
// file, database name and login, and the connection string they make. The
// page edits its controls only; the string it accepted on saving is applied
// by the window's connection afterwards (ApplyConnection). It also serves as
// the standalone connection prompt (QueryConnectionString).
//
// Access, Oracle and DB2 have no engine here: testing them fails with the
// access layer's "not available on this platform" error. Tests, listings and
// creation run on a worker thread while the page waits under the busy cursor.
class TDatabaseConnectionPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int DefaultMySQLPort = 3306;
    static constexpr int ButtonTestTimeout = 5;
    static constexpr int SaveTestTimeout = 5;
    static constexpr int ListingTimeout = 2;

    explicit TDatabaseConnectionPage(QWidget* pParent = nullptr);

    // Filled when the dialog is shown: the window's connection string, the
    // history, the stored string in the controls (SQL Server when it names
    // no kind), and the per-showing questions allowed again.
    void LoadPage(const QString& pMainConnectionString);
    // The stored connection string into the controls.
    void ReadConnectionSettingsFromReg();

    // The string the controls make (the alternative one once that worked);
    // writing loads a string into the controls.
    QString SelectedConnectionString() const;
    void SetSelectedConnectionString(const QString& pValue);
    QString CurrentConnectionString() const { return fCurrentConStr; }
    QString Provider() const { return fProvider; }
    QString Password() const { return fPassword; }
    QString User() const { return fUser; }
    QString Source() const { return fSource; }
    QString Location() const { return fLocation; }
    QString Database() const { return fDatabase; }
    // -1 unless the kind is MySQL; then the port, 3306 when none is set.
    int SQLServerPort() const;
    // The registered driver a string of the kind names, looked up when none
    // is held yet (empty when none is registered: the string's default
    // serves); Firebird drivers are held in braces.
    QString MySQLODBCDriver() const;
    QString FireBirdODBCDriver() const;
    // The driver of the selected kind; empty for kinds without one.
    QString ODBCDriver() const;
    bool IntegratedSecurity() const;
    // The accepted string differs from the window's, or a database was
    // created meanwhile (or the caller asks for a reconnect anyway).
    bool ConnectionChanged() const;
    void SetForceConnectionChange(bool pValue) { fForceConnectionChange = pValue; }

    TDBType SelectedDBType() const;
    // Selects the kind of the provider and lays the page out for it.
    void SetProvider(const QString& pProvider, const QString& pODBCDriverName);
    void DisableCreateNewDatabase();

    // False (after saying what is missing or what failed) unless the string
    // connects within the time-out (seconds).
    bool TestConnection(bool pSilent, int pTimeout);
    // Create or browse for a database: a file for the file kinds, a server
    // database for the others.
    void CreateBrowseForDatabase();
    void BrowseForDatabaseFile();
    void ConfigureODBC();
    // What the server and database lists show when they drop down: the
    // working servers of the kind; the databases of the server (MySQL asks
    // every time, the others once per server and login).
    void FillServers();
    void FillDatabases();

    // The Options dialog's saving step: true lets the dialog close; false
    // keeps it open (the user chose to correct a failing connection).
    bool SaveConnection();
    // After the dialog closed: a changed string reconnects the window's
    // connection; true when nothing had to change or the new one connected.
    bool ApplyConnection(TDatabaseConnection& pConnection);

    // The page alone in a dialog of its own; the chosen string, empty when
    // not confirmed.
    static QString QueryConnectionString(const QString& pDialogTitle, const QString& pCommitButtonCaption,
                                         const QString& pInitialConnectionString,
                                         bool pAllowCreateNewDatabase, bool pWindowsAuthenticationDefault,
                                         bool pAlwaysOnTop);

    // The file dialog: (create mode, title, proposed path, filter, default
    // suffix) -> the chosen path, empty when cancelled. Tests replace it.
    static std::function<QString(bool, const QString&, const QString&, const QString&, const QString&)>
        ChooseDatabaseFile;

    QGroupBox* DatabaseSystemGroupBox;
    QComboBox* DBTypeComboBox;
    QLabel* SQLServerLabel;
    QComboBox* SQLServerComboBox;
    QLineEdit* DatabaseFileEdit;
    QToolButton* ServerBrowseBitBtn;
    QLabel* DatabaseLabel;
    QComboBox* DatabasesComboBox;
    QToolButton* CreateNewDBButton;
    QToolButton* ODBCButton;
    QComboBox* ConnectionStringComboBox;
    QRadioButton* WindowsAuthenticationRadioButton;
    QRadioButton* SQLServerAuthenticationRadioButton;
    QLabel* UserNameLabel;
    QLineEdit* UserNameEdit;
    QLabel* PasswordLabel;
    QLineEdit* PasswordEdit;
    QPushButton* TestConnectionButton;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void ApplyLayout(TDBType pKind);
    void DBTypeChanged();
    QString BuildString(bool pSecondary, bool pWithDatabase = true) const;
    void RefreshConnectionString(QObject* pOrigin = nullptr);
    // What is missing for a connection; empty when the input is complete.
    QString MissingInput() const;
    void UpdateLoginControls();
    void HistorySelected(int pIndex);
    bool FileProcedure(bool pCreate);
    // The file is the one the window is connected to.
    bool IsDatabaseInUse(const QString& pFile) const;
    QString& DriverField(TDBType pKind) const;
    QString EnsureDriver(TDBType pKind) const;

    bool fIntegratedSecurity = false;
    QString fProvider;
    QString fPassword, fUser;
    QString fSource;
    QString fLocation;
    QString fDatabase;
    QString fOldConStr;
    QString fCurrentConStr;
    // The string the controls gave when the page was loaded or last saved:
    // while they give it still, nothing was chosen on the page, whatever
    // form the window's own string has.
    QString fLoadedConStr;
    bool fDoNotReloadConnectionStringText = false;
    int fSQLServerPort = -1;
    mutable QString fMySQLODBCDriver;
    mutable QString fFireBirdODBCDriver; // always in braces
    bool fUseSecondaryConnectionString = false;
    bool fForceConnectionChange = false;
    bool fAllowCreateNewDatabase = true;
    QStringList fHistory;
};

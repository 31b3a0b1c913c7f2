/*
 * Lets the user pick a database engine, server or file and login, and turns those controls into a
 * connection string that can be tested, saved and applied. The controls hold the state: a stored
 * string is split into them by SetSelectedConnectionString, and BuildString puts a string together
 * again from what they show. Edits go through RefreshConnectionString, which redraws the masked
 * text. The calls are meant to run as LoadPage, then SaveConnection, then ApplyConnection, which
 * compares the accepted string with the one in force. Slow server work runs on a worker thread
 * through runWhileBusy.
 */
#include "DatabaseConnectionPage.h"

#include "BusyCursor.h"
#include "ConfigureODBCForm.h"
#include "ConnectionString.h"
#include "DBConnection.h"
#include "DBServerUtils.h"
#include "DBUtils.h"
#include "DatabaseConnection.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "FirebirdEmbedded.h"
#include "Format.h"
#include "GlobalOptionsHM.h"
#include "InputQuery.h"
#include "SysErrors.h"
#include "SystemUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace {

const QString LF = QStringLiteral("\n");
const QString ConnectionFailedText = QStringLiteral("The connection to the database failed!");
// Instance suffix added to a server name when the plain name does not answer: "PC1" becomes
// "PC1\SQLEXPRESS". The leading backslash belongs to it, so it can be appended directly.
const QString SQLExpress = QStringLiteral("\\SQLEXPRESS");

// Callers in this page test the result for null before they use it, so the page also works without
// a global options module.
TGlobalOptionsHM* options()
{
    return TGlobalOptionsHM::Instance();
}

// Reads an option by its Qt property name. Without an options module, or with no property of that
// name, the result is an empty string, which callers treat as "nothing stored".
QString optionText(const char* name)
{
    return options() ? options()->property(name).toString() : QString();
}

// Runs the work on a worker thread while the window keeps painting (input
// waits), under the busy cursor.
void runWhileBusy(const std::function<void()>& work)
{
    // The work runs outside the GUI thread, so it must not touch widgets: callers copy what they
    // need out of the controls first. It may write to the caller's locals by reference, because
    // this function returns after the thread has ended.
    TBusyCursor busy;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(work));
    // Queued, so that a worker finishing before exec() is entered still ends the loop: the quit
    // waits in the event queue. A direct quit at that moment would be lost and the loop would go
    // on waiting.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted shortly before the thread has really stopped, and a QThread must not be
    // destroyed while it runs. Hence the wait before the unique_ptr lets go of it.
    worker->wait();
}

// Opens and closes a connection of the string on a worker; the error text,
// empty on success.
QString tryConnect(const QString& connectionString, int timeout)
{
    QString error;
    // The exception is turned into text inside the worker, since it cannot travel from there to
    // the calling thread.
    runWhileBusy([&] {
        try {
            TDBConnectionPtr c = TDBConnection::Create(connectionString);
            c->SetConnectionTimeout(timeout);
            c->Open();
            c->Close();
        } catch (const std::exception& e) {
            // An empty text means success to the caller, so an exception without a message gets a
            // substitute text.
            error = ExceptionMessage(e);
            if (error.isEmpty())
                error = QStringLiteral("Unknown error");
        }
    });
    return error;
}

void showConnectionError(const QString& error)
{
    TDialog::ShowError(ConnectionFailedText + LF + LF + error, TKovDialogType::dtError, {dbClose}, drClose);
}

void showWarning(const QString& text)
{
    TDialog::Show(text, TKovDialogType::dtWarning, {dbOk}, drOk);
}

void showInformation(const QString& text)
{
    TDialog::Show(text, TKovDialogType::dtInformation, {dbOk}, drOk);
}

// New list entries for an editable combo box; its text stays and no change
// is reported.
void replaceItems(QComboBox* combo, const QStringList& items)
{
    // Saved first, because clear() also empties the edit field.
    const QString text = combo->currentText();
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(items);
    // Adding items to an empty combo box selects the first one and puts it in the edit field.
    // Deselecting and then setting the saved text undoes that, so the order of these two calls
    // matters.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

// Shows the file dialog, for saving when a database is to be created and for opening otherwise.
// Cancelling gives a null string, which FileProcedure tells apart from a name that is merely
// empty.
QString defaultChooseFile(bool create, const QString& title, const QString& proposed, const QString& filter,
                          const QString& suffix)
{
    QFileDialog dialog(QApplication::activeWindow(), title, proposed, filter);
    dialog.setAcceptMode(create ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Accepts a name that does not exist yet, as is usual when a database is created.
    // FileProcedure does its own checks on the result.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

// A replaceable hook: FileProcedure asks for a file through this function object and not through
// the dialog directly. A replacement takes the create flag, title, proposed path, filter and
// default suffix in that order, and returns a null string for "cancelled".
std::function<QString(bool, const QString&, const QString&, const QString&, const QString&)>
    TDatabaseConnectionPage::ChooseDatabaseFile = defaultChooseFile;

TDatabaseConnectionPage::TDatabaseConnectionPage(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("DatabaseConnectionPage"));
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    // ---- Database System
    DatabaseSystemGroupBox = new QGroupBox(tr("Database System"), this);
    DBTypeComboBox = new QComboBox(DatabaseSystemGroupBox);
    named(DBTypeComboBox, "DBTypeComboBox");
    // The order of this list is tied to the values of TDBType: SelectedDBType reads row 0 as value
    // 1, and SetProvider does the reverse. Inserting or moving an engine here without matching the
    // enumeration would select the wrong kind.
    for (TDBType kind : {MS_SQL_SERVER, MS_ACCESS, IBM_DB2, ORACLE, MY_SQL, FIREBIRD})
        DBTypeComboBox->addItem(DBTypeToDisplayName(kind));
    // Adding the first item selected it. Row -1 stands for UNDEF until a provider is set.
    DBTypeComboBox->setCurrentIndex(-1);
    auto* typeLabel = new QLabel(tr("Database &type:"), DatabaseSystemGroupBox);
    typeLabel->setBuddy(DBTypeComboBox);

    // Gets its buddy in ApplyLayout, as the label belongs to the server box for some engines and
    // to the file field for others.
    SQLServerLabel = new QLabel(tr("Server &Name:"), DatabaseSystemGroupBox);
    SQLServerComboBox = new QComboBox(DatabaseSystemGroupBox);
    named(SQLServerComboBox, "SQLServerComboBox");
    SQLServerComboBox->setEditable(true);
    SQLServerComboBox->setInsertPolicy(QComboBox::NoInsert);
    DatabaseFileEdit = new QLineEdit(DatabaseSystemGroupBox);
    named(DatabaseFileEdit, "DatabaseFileEdit");
    ServerBrowseBitBtn = new QToolButton(DatabaseSystemGroupBox);
    named(ServerBrowseBitBtn, "ServerBrowseBitBtn");
    ServerBrowseBitBtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    ServerBrowseBitBtn->setToolTip(tr("Click here to browse for a database file."));

    DatabaseLabel = new QLabel(tr("&Database:"), DatabaseSystemGroupBox);
    DatabasesComboBox = new QComboBox(DatabaseSystemGroupBox);
    named(DatabasesComboBox, "DatabasesComboBox");
    DatabasesComboBox->setEditable(true);
    DatabasesComboBox->setInsertPolicy(QComboBox::NoInsert);
    DatabaseLabel->setBuddy(DatabasesComboBox);
    CreateNewDBButton = new QToolButton(DatabaseSystemGroupBox);
    named(CreateNewDBButton, "CreateNewDBButton");
    CreateNewDBButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    CreateNewDBButton->setToolTip(tr("Click to create a new database."));
    ODBCButton = new QToolButton(DatabaseSystemGroupBox);
    named(ODBCButton, "BitBtn1");
    ODBCButton->setText(tr("ODBC"));
    ODBCButton->setToolTip(tr("Opens the ODBC configuration dialog"));

    // Server box and file field share one row. ApplyLayout shows one of the two, depending on the
    // engine, or neither for UNDEF.
    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(SQLServerComboBox, 1);
    serverRow->addWidget(DatabaseFileEdit, 1);
    serverRow->addWidget(ServerBrowseBitBtn);
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(DatabasesComboBox, 1);
    databaseRow->addWidget(CreateNewDBButton);
    databaseRow->addWidget(ODBCButton);
    auto* systemForm = new QFormLayout(DatabaseSystemGroupBox);
    systemForm->addRow(typeLabel, DBTypeComboBox);
    systemForm->addRow(SQLServerLabel, serverRow);
    systemForm->addRow(DatabaseLabel, databaseRow);

    // ---- Connection String
    auto* stringGroup = new QGroupBox(tr("Connection String"), this);
    ConnectionStringComboBox = new QComboBox(stringGroup);
    named(ConnectionStringComboBox, "ConnectionStringComboBox");
    ConnectionStringComboBox->setEditable(true);
    ConnectionStringComboBox->setInsertPolicy(QComboBox::NoInsert);
    ConnectionStringComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ConnectionStringComboBox->setMinimumContentsLength(30);
    (new QVBoxLayout(stringGroup))->addWidget(ConnectionStringComboBox);

    // ---- Login Info
    auto* loginGroup = new QGroupBox(tr("Login Info"), this);
    WindowsAuthenticationRadioButton = new QRadioButton(tr("&Windows authentication"), loginGroup);
    named(WindowsAuthenticationRadioButton, "WindowsAuthenticationRadioButton");
    WindowsAuthenticationRadioButton->setToolTip(tr("Use the Windows Integrated Security for the login."));
    SQLServerAuthenticationRadioButton = new QRadioButton(tr("&SQL Server authentication"), loginGroup);
    named(SQLServerAuthenticationRadioButton, "SQLServerAuthenticationRadioButton");
    SQLServerAuthenticationRadioButton->setToolTip(
        tr("Use a specific SQL Server user and password for the login."));
    UserNameLabel = new QLabel(tr("&User name:"), loginGroup);
    UserNameEdit = new QLineEdit(loginGroup);
    named(UserNameEdit, "UserNameEdit");
    UserNameLabel->setBuddy(UserNameEdit);
    PasswordLabel = new QLabel(tr("&Password:"), loginGroup);
    PasswordEdit = new QLineEdit(loginGroup);
    named(PasswordEdit, "PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordLabel->setBuddy(PasswordEdit);
    TestConnectionButton = new QPushButton(tr("Test &Connection"), loginGroup);
    named(TestConnectionButton, "TestConnectionButton");
    auto* loginForm = new QFormLayout(loginGroup);
    loginForm->addRow(WindowsAuthenticationRadioButton);
    loginForm->addRow(SQLServerAuthenticationRadioButton);
    loginForm->addRow(UserNameLabel, UserNameEdit);
    loginForm->addRow(PasswordLabel, PasswordEdit);
    auto* testRow = new QHBoxLayout;
    testRow->addStretch(1);
    testRow->addWidget(TestConnectionButton);
    loginForm->addRow(testRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DatabaseSystemGroupBox);
    layout->addWidget(stringGroup);
    layout->addWidget(loginGroup);
    layout->addStretch(1);

    // ---- behaviour
    connect(DBTypeComboBox, &QComboBox::activated, this, [this] { DBTypeChanged(); });
    // The sending control is passed along so that RefreshConnectionString knows what changed. A
    // change of the server empties the list of databases, while a change of the database itself
    // leaves that list alone.
    connect(SQLServerComboBox, &QComboBox::currentTextChanged, this,
            [this] { RefreshConnectionString(SQLServerComboBox); });
    connect(DatabasesComboBox, &QComboBox::currentTextChanged, this,
            [this] { RefreshConnectionString(DatabasesComboBox); });
    for (QLineEdit* edit : {DatabaseFileEdit, UserNameEdit, PasswordEdit})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { RefreshConnectionString(edit); });
    for (QRadioButton* button : {WindowsAuthenticationRadioButton, SQLServerAuthenticationRadioButton})
        connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            // Switching between the two buttons emits toggled twice, once for the button going off
            // and once for the one going on. Reacting to the second alone refreshes the string
            // once, with both buttons in their final state.
            if (!on)
                return;
            UpdateLoginControls();
            RefreshConnectionString(button);
        });
    connect(ConnectionStringComboBox, &QComboBox::activated, this, [this](int i) { HistorySelected(i); });
    connect(CreateNewDBButton, &QToolButton::clicked, this, [this] { CreateBrowseForDatabase(); });
    connect(ServerBrowseBitBtn, &QToolButton::clicked, this, [this] { BrowseForDatabaseFile(); });
    connect(ODBCButton, &QToolButton::clicked, this, [this] { ConfigureODBC(); });
    connect(TestConnectionButton, &QPushButton::clicked, this,
            [this] { TestConnection(false, ButtonTestTimeout); });
    // The lists are asked for when they drop down (servers once, MySQL every
    // time, as its list of databases changes with the server's port).
    SQLServerComboBox->installEventFilter(this);
    DatabasesComboBox->installEventFilter(this);

    // Has to come last: it works on the controls built above, and checking a radio button already
    // runs the handlers connected above. UNDEF hides the server, file and database rows until an
    // engine is set.
    ApplyLayout(UNDEF);
}

// ------------------------------------------------------------------ properties

TDBType TDatabaseConnectionPage::SelectedDBType() const
{
    // Row and enumeration value differ by one: row 2 gives TDBType(3), and no selection (-1) gives
    // UNDEF.
    return DBTypeComboBox->currentIndex() < 0 ? UNDEF : TDBType(DBTypeComboBox->currentIndex() + 1);
}

int TDatabaseConnectionPage::SQLServerPort() const
{
    // -1 tells the string builder and the ODBC form that there is no port to speak of. For MySQL,
    // a port that is zero or negative counts as not set and gives the default.
    if (SelectedDBType() != MY_SQL)
        return -1;
    return fSQLServerPort > 0 ? fSQLServerPort : DefaultMySQLPort;
}

bool TDatabaseConnectionPage::IntegratedSecurity() const
{
    // Both conditions are needed: ApplyLayout disables the button for engines without Windows
    // login, and a disabled button must not count even if it is still checked.
    return WindowsAuthenticationRadioButton->isEnabled() && WindowsAuthenticationRadioButton->isChecked();
}

bool TDatabaseConnectionPage::ConnectionChanged() const
{
    // The flag covers the case where the string stays the same but the database behind it is new,
    // for instance after it was created from this page. Comparing the strings would miss that.
    return fOldConStr != fCurrentConStr || fForceConnectionChange;
}

// Gives a writable reference to the remembered driver name, even from const methods, so a lookup
// can be cached. Any kind other than FIREBIRD ends up at the MySQL field, so callers check the
// kind beforehand.
QString& TDatabaseConnectionPage::DriverField(TDBType pKind) const
{
    return pKind == FIREBIRD ? fFireBirdODBCDriver : fMySQLODBCDriver;
}

QString TDatabaseConnectionPage::EnsureDriver(TDBType pKind) const
{
    // A reference and not a copy: the name found and the braces added below stay in the field, so
    // later calls find them and skip the lookup.
    QString& driver = DriverField(pKind);
    // Connections go through Qt's own drivers; a registered ODBC driver only
    // names what the string is for, so a missing one is no error: the
    // string's default serves and nobody is asked to download one.
    if (driver.isEmpty())
        driver = TConfigureODBCForm::QueryODBCDriver(pKind);
    // The Firebird name is kept in braces, and each brace is added only where it is missing: "Abc"
    // becomes "{Abc}", and "{Abc}" stays as it is on the next call. An empty name stays empty, so
    // that it still counts as not found.
    if (pKind == FIREBIRD && !driver.isEmpty()) {
        if (!driver.startsWith('{'))
            driver.prepend('{');
        if (!driver.endsWith('}'))
            driver.append('}');
    }
    return driver;
}

QString TDatabaseConnectionPage::MySQLODBCDriver() const
{
    return SelectedDBType() == MY_SQL ? EnsureDriver(MY_SQL) : QString();
}

QString TDatabaseConnectionPage::FireBirdODBCDriver() const
{
    return SelectedDBType() == FIREBIRD ? EnsureDriver(FIREBIRD) : QString();
}

QString TDatabaseConnectionPage::ODBCDriver() const
{
    const TDBType kind = SelectedDBType();
    return kind == MY_SQL || kind == FIREBIRD ? EnsureDriver(kind) : QString();
}

// ------------------------------------------------------------------ layout

void TDatabaseConnectionPage::ApplyLayout(TDBType pKind)
{
    // Access and Firebird are reached by a file path, the other engines by a server name. This
    // decides which of the two input controls appears, and what the shared label says and points
    // to.
    const bool fileKind = pKind == MS_ACCESS || pKind == FIREBIRD;
    const bool none = pKind == UNDEF;
    const bool databaseList = pKind == MS_SQL_SERVER || pKind == IBM_DB2 || pKind == MY_SQL;
    const bool canCreate =
        pKind == MS_SQL_SERVER || pKind == MS_ACCESS || pKind == MY_SQL || pKind == FIREBIRD;

    SQLServerLabel->setText(fileKind ? tr("File &name:") : tr("Server &Name:"));
    SQLServerLabel->setBuddy(fileKind ? static_cast<QWidget*>(DatabaseFileEdit) : SQLServerComboBox);
    SQLServerLabel->setVisible(!none);
    SQLServerComboBox->setVisible(!none && !fileKind);
    DatabaseFileEdit->setVisible(!none && fileKind);
    ServerBrowseBitBtn->setVisible(fileKind);
    DatabaseLabel->setVisible(!none && databaseList);
    DatabasesComboBox->setVisible(!none && databaseList);
    ODBCButton->setVisible(pKind == MY_SQL || pKind == FIREBIRD);
    CreateNewDBButton->setVisible(!none && canCreate && fAllowCreateNewDatabase);

    // isVisibleTo asks whether the control would show if the page did. isVisible would be false as
    // long as the page itself has not been shown, for example while LoadPage fills it beforehand.
    if (DatabaseFileEdit->isVisibleTo(this))
        DatabaseFileEdit->clear();
    // The last used server and database are suggestions. SetSelectedConnectionString calls this
    // method first and then writes the values from its string over them.
    const QString lastServer = optionText("LastSelectedServer");
    if (SQLServerComboBox->isVisibleTo(this) && !lastServer.isEmpty())
        SQLServerComboBox->setEditText(lastServer);
    const QString lastDatabase = optionText("LastSelectedDatabase");
    if (DatabasesComboBox->isVisibleTo(this) && !lastDatabase.isEmpty())
        DatabasesComboBox->setEditText(lastDatabase);

    // Only these engines offer a choice of how to log in; the others always
    // take a user name and password, so the choice is not shown for them.
    const bool windows = pKind == MS_SQL_SERVER || pKind == MS_ACCESS;
    WindowsAuthenticationRadioButton->setEnabled(windows);
    WindowsAuthenticationRadioButton->setVisible(windows);
    SQLServerAuthenticationRadioButton->setVisible(windows);
    SQLServerAuthenticationRadioButton->setText(pKind == MS_SQL_SERVER ? tr("&SQL Server authentication")
                                                                      : tr("&User name and password"));
    (windows ? WindowsAuthenticationRadioButton : SQLServerAuthenticationRadioButton)->setChecked(true);
    // Called explicitly because setChecked on a button that is already checked emits no toggled,
    // so the handler would not run and the login fields could keep the enabled state of the
    // previous engine.
    UpdateLoginControls();
}

// User name and password can be edited only with the second login choice. Their texts are kept
// when disabled, so switching back brings them up again.
void TDatabaseConnectionPage::UpdateLoginControls()
{
    const bool sqlLogin = SQLServerAuthenticationRadioButton->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(UserNameLabel), static_cast<QWidget*>(UserNameEdit),
                       static_cast<QWidget*>(PasswordLabel), static_cast<QWidget*>(PasswordEdit)})
        w->setEnabled(sqlLogin);
}

// Selects the engine that belongs to a provider and resets the controls for it. Details such as
// server and user have to be set afterwards, since ApplyLayout clears the file field and may write
// its own suggestions.
void TDatabaseConnectionPage::SetProvider(const QString& pProvider, const QString& pODBCDriverName)
{
    fProvider = pProvider;
    const TDBType kind = ProviderToDBType(pProvider, pODBCDriverName);
    // The reverse of SelectedDBType: value 3 selects row 2, UNDEF selects nothing.
    DBTypeComboBox->setCurrentIndex(kind == UNDEF ? -1 : int(kind) - 1);
    if (kind == MY_SQL || kind == FIREBIRD)
        DriverField(kind) = pODBCDriverName;
    ApplyLayout(kind);
    RefreshConnectionString();
}

// The flag is needed besides hiding the button, because ApplyLayout sets its visibility again with
// each change of engine.
void TDatabaseConnectionPage::DisableCreateNewDatabase()
{
    fAllowCreateNewDatabase = false;
    CreateNewDBButton->hide();
}

// Runs when the user picks an engine. The last string that worked for this engine is loaded if
// there is one, which also sets the provider. Otherwise the page starts with an empty layout for
// the engine.
void TDatabaseConnectionPage::DBTypeChanged()
{
    const TDBType kind = SelectedDBType();
    const QString last =
        options() && kind != UNDEF ? options()->GetLastSuccessfullConnectionString(kind) : QString();
    if (!last.isEmpty()) {
        SetSelectedConnectionString(last);
    } else {
        fProvider = kind == UNDEF ? QString() : DBTypeToProvider(kind);
        ApplyLayout(kind);
        // ApplyLayout may just have proposed the last used server, which can belong to the engine
        // chosen before. The list goes too, so that FillServers collects the servers of the new
        // engine.
        SQLServerComboBox->clear();
        SQLServerComboBox->setEditText(QString());
    }
    RefreshConnectionString();
}

// ------------------------------------------------------------------ loading

void TDatabaseConnectionPage::LoadPage(const QString& pMainConnectionString)
{
    // Three strings are compared later. fOldConStr is the connection in force, fCurrentConStr the
    // one accepted last on this page, and fLoadedConStr what the controls give right after
    // loading. The first two differ between SaveConnection and a successful ApplyConnection.
    fOldConStr = pMainConnectionString;
    fCurrentConStr = pMainConnectionString;
    fHistory =
        options() && options()->ConnectionStrings() ? options()->ConnectionStrings()->Strings : QStringList();
    fUseSecondaryConnectionString = false;
    fForceConnectionChange = false;

    ReadConnectionSettingsFromReg();
    // No provider yet means that no stored string was loaded, so the page starts with SQL Server.
    if (fProvider.isEmpty())
        SetProvider(DBTypeToProvider(MS_SQL_SERVER), QString());
    // Taken once the controls are filled. The controls may write the same connection differently
    // from the stored text, so SaveConnection needs this form to see that the user changed
    // nothing.
    fLoadedConStr = SelectedConnectionString();
}

// Fills the controls from the stored string. With nothing stored the provider stays as it was,
// which LoadPage uses to choose its default.
void TDatabaseConnectionPage::ReadConnectionSettingsFromReg()
{
    const QString stored = options() ? options()->ReadConnectionString(false) : QString();
    if (!stored.isEmpty())
        SetSelectedConnectionString(stored);
    RefreshConnectionString();
}

// Splits a connection string into the controls and the matching fields. It first sets the engine,
// since the layout and the meaning of the parts depend on it.
void TDatabaseConnectionPage::SetSelectedConnectionString(const QString& pValue)
{
    {
        // Each setter below emits change signals. While the flag is set, RefreshConnectionString
        // returns at once, so no string is built from half-filled controls. The flag is restored
        // at the end of this block, before the one refresh that follows it.
        const QScopedValueRollback<bool> loading(fDoNotReloadConnectionStringText, true);
        SetProvider(GetConnectionStringProvider(pValue), GetConnectionStringODBCDriver(pValue));
        const TDBType kind = SelectedDBType();

        // For MySQL the database stands in the ODBC part of the string, so the value read first is
        // replaced.
        fDatabase = GetConnectionStringDatabase(pValue);
        if (kind == MY_SQL)
            fDatabase = GetConnectionStringODBCDatabase(pValue);
        if (kind == MS_SQL_SERVER || kind == MY_SQL)
            DatabasesComboBox->setEditText(fDatabase);

        // Windows login is chosen only where the engine offers it. If the string asks for it and
        // the button is disabled, the choice made by ApplyLayout stays.
        const bool integrated = UsesIntegratedSecurity(pValue);
        if (integrated && WindowsAuthenticationRadioButton->isEnabled())
            WindowsAuthenticationRadioButton->setChecked(true);
        else if (!integrated)
            SQLServerAuthenticationRadioButton->setChecked(true);
        UpdateLoginControls();

        fPassword = GetConnectionStringPassword(pValue);
        fUser = GetConnectionStringUserID(pValue);
        PasswordEdit->setText(fPassword);
        UserNameEdit->setText(fUser);

        fLocation.clear();
        // Where the source is found depends on the engine. MySQL keeps server and port in ODBC
        // entries, Firebird has its file in the ODBC database entry, and the rest use the data
        // source. DB2 has a location besides.
        if (kind == MY_SQL) {
            fSource = GetConnectionStringODBCServer(pValue);
            fSQLServerPort = GetConnectionStringODBCPort(pValue);
        } else if (kind == FIREBIRD) {
            fSource = GetConnectionStringODBCDatabase(pValue);
        } else {
            fSource = GetConnectionStringDataSource(pValue);
            if (kind == IBM_DB2)
                fLocation = GetConnectionStringLocation(pValue);
        }
        if (kind == MS_ACCESS || kind == FIREBIRD) {
            DatabaseFileEdit->setText(fSource);
            DatabaseFileEdit->setToolTip(fSource);
            SQLServerComboBox->setEditText(QString());
        } else if (kind == IBM_DB2) {
            // DB2 turns the roles round: its data source is the database and its location is the
            // server. SaveConnection stores the two the same way.
            DatabasesComboBox->setEditText(fSource);
            SQLServerComboBox->setEditText(fLocation);
            DatabaseFileEdit->clear();
        } else {
            SQLServerComboBox->setEditText(fSource);
            DatabaseFileEdit->clear();
        }
    }
    // Outside the block, so the flag is back to its former value. Without an origin both the list
    // of databases and the shown string are renewed.
    RefreshConnectionString();
}

// ------------------------------------------------------------------ the string

QString TDatabaseConnectionPage::BuildString(bool pSecondary, bool pWithDatabase) const
{
    // Builds the string from what the controls show at this moment. pSecondary asks for the
    // fallback: the express instance for SQL Server, the other provider for Oracle. pWithDatabase
    // is false when a database is about to be created and cannot be named yet.
    const TDBType kind = SelectedDBType();
    if (kind == UNDEF)
        return QString();
    QString source;
    if (kind == MS_ACCESS || kind == FIREBIRD) {
        source = DatabaseFileEdit->text();
    } else {
        source = SQLServerComboBox->currentText().trimmed();
        // "localhost" in any case is replaced by the computer's name, in the box as well. On a
        // machine PC1 the source becomes "PC1", and with pSecondary "PC1\SQLEXPRESS".
        if (kind == MS_SQL_SERVER && source.compare(QLatin1String("LOCALHOST"), Qt::CaseInsensitive) == 0) {
            source = TSystem::GetComputerName();
            // Without the blocker the new text would call RefreshConnectionString, which builds
            // the string again from within this call.
            const QSignalBlocker quiet(SQLServerComboBox);
            SQLServerComboBox->setEditText(source);
        }
        // A name that already contains the suffix is left alone, so it is not appended twice.
        if (pSecondary && kind == MS_SQL_SERVER && !source.contains(SQLExpress, Qt::CaseInsensitive))
            source += SQLExpress;
    }
    // Access and Firebird name the database by their file and Oracle by its source. The database
    // box is hidden for them and may still hold text of another engine, which must not get into
    // the string.
    const bool noDatabase = kind == MS_ACCESS || kind == ORACLE || kind == FIREBIRD || !pWithDatabase;
    const QString database = noDatabase ? QString() : DatabasesComboBox->currentText().trimmed();
    return BuildConnectionString(kind, source, IntegratedSecurity(), pSecondary && kind == ORACLE,
                                 SQLServerPort(), ODBCDriver(), database, PasswordEdit->text(),
                                 UserNameEdit->text());
}

QString TDatabaseConnectionPage::SelectedConnectionString() const
{
    return BuildString(fUseSecondaryConnectionString);
}

// Brings the shown string and the list of databases in line with the controls. pOrigin is the
// control that changed; it is left out of the update so that its own list or text is not replaced
// while in use.
void TDatabaseConnectionPage::RefreshConnectionString(QObject* pOrigin)
{
    if (fDoNotReloadConnectionStringText)
        return;
    if (pOrigin != DatabasesComboBox) {
        // Another server or login: the next drop-down asks the server again.
        replaceItems(DatabasesComboBox, {});
    }
    if (pOrigin != ConnectionStringComboBox) {
        const QSignalBlocker quiet(ConnectionStringComboBox);
        // The list is built again when its length differs from the history. Its rows have to stay
        // in the order of fHistory, because HistorySelected uses the row to find the unmasked
        // string.
        if (ConnectionStringComboBox->count() != fHistory.size()) {
            ConnectionStringComboBox->clear();
            for (const QString& entry : fHistory)
                ConnectionStringComboBox->addItem(MaskConnectionStringPassword(entry));
        }
        // The text is for display. It has its password masked, so it cannot serve as a connection
        // string; SelectedConnectionString builds that from the controls.
        ConnectionStringComboBox->setCurrentIndex(-1);
        ConnectionStringComboBox->setEditText(MaskConnectionStringPassword(SelectedConnectionString()));
        // The kind and the server come first: show the string from its start.
        ConnectionStringComboBox->lineEdit()->setCursorPosition(0);
    }
    ConnectionStringComboBox->setToolTip(ConnectionStringComboBox->currentText());
}

void TDatabaseConnectionPage::HistorySelected(int pIndex)
{
    // The row picks the entry from fHistory and not from the combo box, whose texts have masked
    // passwords. Rows outside the history are ignored.
    if (pIndex < 0 || pIndex >= fHistory.size())
        return;
    SetSelectedConnectionString(fHistory[pIndex]);
    ConnectionStringComboBox->setToolTip(MaskConnectionStringPassword(fHistory[pIndex]));
}

// ------------------------------------------------------------------ lists

bool TDatabaseConnectionPage::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Catches the ways to open a list before the combo box handles them: a mouse press, F4, and
    // Alt with the up or down key. The lists are thus filled by the time they drop down.
    bool dropDown = pEvent->type() == QEvent::MouseButtonPress;
    if (pEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(pEvent);
        dropDown = key->key() == Qt::Key_F4 || ((key->modifiers() & Qt::AltModifier) &&
                                                (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up));
    }
    if (dropDown) {
        if (pWatched == SQLServerComboBox)
            FillServers();
        else if (pWatched == DatabasesComboBox)
            FillDatabases();
    }
    // The event is passed on, so the combo box still opens its list after the fill.
    return QWidget::eventFilter(pWatched, pEvent);
}

void TDatabaseConnectionPage::FillServers()
{
    const TDBType kind = SelectedDBType();
    // A filled list is kept, which spares a new search with each drop-down. MySQL is read again
    // each time.
    if (SQLServerComboBox->count() > 0 && kind != MY_SQL)
        return;
    const char* stored = kind == MS_SQL_SERVER ? "ValidSQLServers"
                         : kind == IBM_DB2     ? "ValidDB2Servers"
                         : kind == ORACLE      ? "ValidORACLEServers"
                         : kind == MY_SQL      ? "ValidMySQLServers"
                                               : nullptr;
    // Engines without a stored server list, such as Access, have nothing to offer here.
    if (!stored)
        return;
    QStringList servers;
    // The servers' answers take a while to come in: the window stays live.
    if (kind == MS_SQL_SERVER)
        runWhileBusy([&] { TDbUtils::GetAccessibleMSSQLServers(servers); });
    // The stored list is separated by semicolons and ends with one, so the split gives an empty
    // last part that is skipped. Names are compared without case: with "PC1" found and "pc1;PC2;"
    // stored, the list becomes PC1, PC2.
    for (const QString& name : optionText(stored).split(';')) {
        if (!name.trimmed().isEmpty() && !servers.contains(name.trimmed(), Qt::CaseInsensitive))
            servers << name.trimmed();
    }
    replaceItems(SQLServerComboBox, servers);
}

void TDatabaseConnectionPage::FillDatabases()
{
    const TDBType kind = SelectedDBType();
    // RefreshConnectionString empties this list when the server or login changes, so a filled list
    // still belongs to the current settings.
    if (DatabasesComboBox->count() > 0 && kind != MY_SQL)
        return;
    // A login by user name needs at least that name before the server can be asked. An empty
    // password is let through.
    if (SQLServerAuthenticationRadioButton->isChecked() && UserNameEdit->text().isEmpty()) {
        showWarning(tr("Please specify your SQL server Authentication first!"));
        return;
    }
    QString server = SQLServerComboBox->currentText().trimmed();
    // The listing takes the MySQL port as part of the server.
    if (kind == MY_SQL && fSQLServerPort > 0)
        server += ':' + QString::number(fSQLServerPort);
    const QString driver = ODBCDriver();
    // Copied here because the worker below must not read the widgets.
    const QString password = PasswordEdit->text(), user = UserNameEdit->text();
    const bool integrated = IntegratedSecurity();
    QStringList databases;
    bool expressFound = false;
    runWhileBusy([&] {
        try {
            ListServerDatabases(databases, kind, server, ListingTimeout, driver, password, user, integrated);
            // A plain SQL Server name that yields nothing is tried once more as the express
            // instance: "PC1", then "PC1\SQLEXPRESS". The server box is corrected after the worker
            // has ended, since that is a matter for the GUI thread.
            if (databases.isEmpty() && kind == MS_SQL_SERVER &&
                !server.contains(SQLExpress, Qt::CaseInsensitive)) {
                ListServerDatabases(databases, kind, server + SQLExpress, ListingTimeout, driver, password,
                                    user, integrated);
                expressFound = !databases.isEmpty();
            }
        } catch (const std::exception&) {
            // A server that cannot be reached gives an empty list without a message. The name can
            // still be typed, and TestConnection reports the error.
            databases.clear();
        }
    });
    // Has to happen before the list is filled: the new server text triggers
    // RefreshConnectionString, which empties the list of databases.
    if (expressFound)
        SQLServerComboBox->setEditText(SQLServerComboBox->currentText() + SQLExpress);
    replaceItems(DatabasesComboBox, databases);
}

// ------------------------------------------------------------------ testing

QString TDatabaseConnectionPage::MissingInput() const
{
    // Returns the text of the first missing entry, or an empty string when there is enough to try
    // a connection. A missing user name is not checked here.
    const bool server = !SQLServerComboBox->currentText().trimmed().isEmpty();
    const bool file = !DatabaseFileEdit->text().trimmed().isEmpty();
    const bool database = !DatabasesComboBox->currentText().trimmed().isEmpty();
    switch (SelectedDBType()) {
    case UNDEF:
        return tr("No database type selected.");
    case MS_SQL_SERVER:
    case ORACLE:
        return server ? QString() : tr("No SQL server selected.");
    case MS_ACCESS:
    case FIREBIRD:
        return file ? QString() : tr("No database selected.");
    // For DB2 the database is the data source, so that is what must be given; the server may stay
    // empty.
    case IBM_DB2:
        return database ? QString() : tr("No database selected.");
    // MySQL needs both, and the server is reported first. CreateBrowseForDatabase relies on this
    // order: being told that the database is missing means the server is there.
    case MY_SQL:
        if (!server)
            return tr("No SQL server selected.");
        return database ? QString() : tr("No database selected.");
    }
    return QString();
}

// Tries the string of the controls, then for SQL Server and Oracle the fallback. A successful
// fallback is written back to the page, so that the string built afterwards is the one that
// worked. pSilent suppresses the messages about the outcome of the connection.
bool TDatabaseConnectionPage::TestConnection(bool pSilent, int pTimeout)
{
    const QString missing = MissingInput();
    if (!missing.isEmpty()) {
        showWarning(missing);
        return false;
    }
    const TDBType kind = SelectedDBType();
    QString error = tryConnect(BuildString(false), pTimeout);
    if (!error.isEmpty() && (kind == MS_SQL_SERVER || kind == ORACLE)) {
        // The alternative: SQL Server's express instance, Oracle's other provider.
        const QString second = tryConnect(BuildString(true), pTimeout);
        if (second.isEmpty()) {
            error.clear();
            // Oracle's fallback is another provider, which no control shows, so a flag carries it
            // into SelectedConnectionString. For SQL Server the suffix goes into the server box,
            // where the user can see it; "PC1" then reads "PC1\SQLEXPRESS".
            if (kind == ORACLE) {
                fUseSecondaryConnectionString = true;
                RefreshConnectionString();
            } else if (!SQLServerComboBox->currentText().contains(SQLExpress, Qt::CaseInsensitive)) {
                SQLServerComboBox->setEditText(SQLServerComboBox->currentText() + SQLExpress);
            }
        } else if (kind == ORACLE) {
            // When both attempts fail, Oracle reports the second error. For SQL Server the first
            // one stays, which concerns the name the user typed.
            error = second;
        }
    }
    if (!error.isEmpty()) {
        if (!pSilent)
            showConnectionError(error);
        return false;
    }
    if (!pSilent)
        showInformation(tr("Connection successful."));
    // With MySQL the server may answer although the named database is not there, so that is
    // checked separately and its creation offered. Declining still counts as a successful test.
    if (kind == MY_SQL) {
        const QString database = DatabasesComboBox->currentText().trimmed();
        const QString cs = SelectedConnectionString();
        bool exists = false;
        runWhileBusy([&] { exists = DatabaseExistsOnServer(cs, database); });
        // The new database does not alter the string, so the flag makes ApplyConnection connect
        // again.
        if (!exists && AskToCreateServerDatabase(cs, database, false))
            fForceConnectionChange = true;
    }
    return true;
}

// ------------------------------------------------------------------ creating

void TDatabaseConnectionPage::CreateBrowseForDatabase()
{
    const TDBType kind = SelectedDBType();
    // File engines have no server to ask; a new database is a new file.
    if (kind == MS_ACCESS || kind == FIREBIRD) {
        FileProcedure(true);
        return;
    }
    // The result is compared by its text, so the wording of "No database selected." here and in
    // MissingInput has to stay the same. If they differed, creating a database with an empty name
    // box would be refused.
    const QString missing = MissingInput();
    // The database to create is what may be missing.
    if (!missing.isEmpty() && missing != tr("No database selected.")) {
        showWarning(missing);
        return;
    }
    // The name in the box is the proposal, or the application's name if the box is empty. The
    // dialog can change it and hands it back in the same variable.
    QString name = DatabasesComboBox->currentText().trimmed();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    if (!TInputQuery::QueryString(tr("Create New Database"), tr("Please enter a name for the new database."),
                                  name))
        return;
    if (!TDbUtils::IsValidDatabaseName(name, kind)) {
        TDialog::ShowError(Format(tr("\"%s\" is not a valid database name."), {name}));
        return;
    }
    // Names no database, as the one to be created does not exist yet and a connection to it would
    // fail.
    const QString cs = BuildString(false, false);
    bool created = false;
    QString error;
    runWhileBusy([&] {
        try {
            created = CreateServerDatabase(name, cs, true);
        } catch (const std::exception& e) {
            error = ExceptionMessage(e);
        }
    });
    if (!created) {
        TDialog::ShowError(tr("Database creation failed.") + (error.isEmpty() ? QString() : LF + error));
        return;
    }
    showInformation(tr("Database created successfully."));
    // Changing the box would start a refresh with each step. The signals are held back and one
    // refresh follows. As the list is now empty, the next drop-down asks the server again and can
    // include the new database.
    const QSignalBlocker quiet(DatabasesComboBox);
    DatabasesComboBox->clear();
    DatabasesComboBox->setEditText(name);
    // If the name was in the string already, the string is the same as before. The flag makes sure
    // the connection is still renewed.
    fForceConnectionChange = true;
    RefreshConnectionString(DatabasesComboBox);
}

void TDatabaseConnectionPage::BrowseForDatabaseFile()
{
    FileProcedure(false);
}

// Tells whether a file is the database of the connection in force or of the one accepted last. A
// file that cannot be looked up, for instance because it does not exist, is not in use.
bool TDatabaseConnectionPage::IsDatabaseInUse(const QString& pFile) const
{
    struct stat chosen {};
    if (::stat(QFile::encodeName(pFile).constData(), &chosen) != 0)
        return false;
    // Both are checked because they differ once SaveConnection has accepted a string that
    // ApplyConnection has not yet put in force.
    for (const QString& cs : {fOldConStr, fCurrentConStr}) {
        // The other engines have a server as their target, not a file to compare.
        if (ConnectionStringToDBType(cs) != FIREBIRD && ConnectionStringToDBType(cs) != MS_ACCESS)
            continue;
        struct stat used {};
        // The same file under another name (a link, "..") is the same file.
        if (::stat(QFile::encodeName(ConnectionStringTarget(cs)).constData(), &used) == 0 &&
            used.st_dev == chosen.st_dev && used.st_ino == chosen.st_ino)
            return true;
    }
    return false;
}

// Chooses an existing database file or creates a new one, and puts its path in the file field.
// Returns true when the field has been set; cancelling and errors give false and leave it as it
// was.
bool TDatabaseConnectionPage::FileProcedure(bool pCreate)
{
    const TDBType kind = SelectedDBType();
    if (kind != MS_ACCESS && kind != FIREBIRD)
        return false;
    const QString kindName = DBTypeToDisplayName(kind);
    const QString title =
        Format(pCreate ? tr("Create %s database file") : tr("Select %s database file"), {kindName});
    const QString suffix = kind == FIREBIRD ? QStringLiteral("fdb") : QStringLiteral("mdb");
    const QString filter =
        (kind == FIREBIRD ? tr("Firebird databases (*.fdb)") : tr("Access databases (*.mdb)")) +
        QStringLiteral(";;") + tr("All files (*)");
    // The present path is proposed only if it has a file name and its folder exists. Otherwise the
    // dialog opens without a proposal.
    const QFileInfo current(DatabaseFileEdit->text().trimmed());
    const QString proposed =
        !current.fileName().isEmpty() && current.dir().exists() ? current.absoluteFilePath() : QString();

    const QString chosen = ChooseDatabaseFile(pCreate, title, proposed, filter, suffix);
    if (chosen.isNull())
        return false;
    if (chosen.trimmed().isEmpty()) {
        TDialog::ShowError(SysErrorMessage(2));
        return false;
    }
    // Made absolute so that the string does not depend on the working directory of the process
    // that opens the database later.
    const QString file = QFileInfo(chosen).absoluteFilePath();
    if (QFileInfo::exists(file)) {
        // When selecting, an existing file is the wanted result. A name that does not exist goes
        // on to the creation below, even from the browse button.
        if (!pCreate) {
            DatabaseFileEdit->setText(file);
            return true;
        }
        // Replacing the database the program works on would pull the data
        // from under the window and the agent.
        if (IsDatabaseInUse(file)) {
            TDialog::ShowError(
                Format(tr("The database file \"%s\" is in use and cannot be replaced."), {file}));
            return false;
        }
        if (!QFile::remove(file)) {
            TDialog::ShowError(WinErrorFromErrno(errno), file);
            return false;
        }
    }
    if (kind == FIREBIRD && (UserNameEdit->text().isEmpty() || PasswordEdit->text().isEmpty())) {
        showWarning(tr("User credentials not complete."));
        return false;
    }
    // Copied for the worker, which must not read the edit fields.
    const QString user = UserNameEdit->text(), password = PasswordEdit->text();
    QString error;
    runWhileBusy([&] {
        try {
            if (kind == FIREBIRD)
                CreateFirebirdDatabase(file, user, password);
            else
                TMDBUtils::CreateMDBFile(file, true, false, password, false);
        } catch (const std::exception& e) {
            error = ExceptionMessage(e);
        }
    });
    if (!error.isEmpty()) {
        TDialog::ShowError(Format(tr("Failed to create database \"%s\"."), {file}) + LF + error);
        return false;
    }
    // Owner and the group of the machine's settings (the agent and the GUI
    // users) only: scan data is nobody else's to read.
    TDatabaseConnection::RestrictDatabasePath(file);
    // Success is judged by the file itself, besides the absence of an error.
    if (!QFileInfo::exists(file))
        return false;
    showInformation(tr("Database created successfully."));
    // The changed text refreshes the connection string through the handler connected in the
    // constructor.
    DatabaseFileEdit->setText(file);
    return true;
}

// Lets the user change the ODBC driver and, for MySQL, the port. Cancelling leaves both as they
// were.
void TDatabaseConnectionPage::ConfigureODBC()
{
    const TDBType kind = SelectedDBType();
    if (kind != MY_SQL && kind != FIREBIRD)
        return;
    TConfigureODBCForm form(window());
    form.SetDBType(kind);
    form.SetDriver(EnsureDriver(kind));
    form.SetPort(SQLServerPort());
    if (form.exec() != QDialog::Accepted)
        return;
    // Replaces the cached name, so EnsureDriver uses this choice from now on. If it is empty, the
    // next call looks for a registered driver again.
    DriverField(kind) = form.Driver();
    if (kind == MY_SQL)
        fSQLServerPort = form.Port();
    // Driver and port have no control on this page that could report a change, so the refresh is
    // called directly.
    RefreshConnectionString();
}

// ------------------------------------------------------------------ saving

bool TDatabaseConnectionPage::SaveConnection()
{
    // Saving another page saves this one too: unless a connection was
    // chosen here, the window keeps its own (which the controls may write
    // differently, with the same meaning) and nothing is said about it.
    const QString selected = SelectedConnectionString();
    // The second condition needs an accepted string. On a first start fCurrentConStr is empty and
    // the untouched defaults equal fLoadedConStr; without that check they would pass as saved
    // although no connection was ever accepted.
    if (selected == fCurrentConStr || (!fCurrentConStr.isEmpty() && selected == fLoadedConStr))
        return true;
    // Answering No keeps the page open with the entries as they are, so the user can correct them.
    if (!TestConnection(true, SaveTestTimeout)) {
        const QString question =
            ConnectionFailedText + LF +
            tr("Do you want to reset the connection settings you made and close the dialog?");
        if (TDialog::Show(question, TKovDialogType::dtWarning, {dbYes, dbNo}, drNo) != drYes)
            return false;
        // Back to the string accepted last: nothing changes.
        SetSelectedConnectionString(fCurrentConStr);
        fUseSecondaryConnectionString = false;
        return true;
    }
    // Read after the test and not before it, because a successful test may have added the express
    // suffix to the server box.
    const TDBType kind = SelectedDBType();
    const QString server = SQLServerComboBox->currentText().trimmed();
    // Adds a name to a stored list, followed by a semicolon, which is the form FillServers splits.
    // Empty names are left out.
    auto remember = [&](const char* list, const QString& name) {
        if (!options() || name.isEmpty())
            return;
        const QString text = optionText(list);
        if (!text.contains(name, Qt::CaseInsensitive))
            options()->setProperty(list, text + name + ';');
    };
    fLocation.clear();
    if (kind == MS_ACCESS || kind == FIREBIRD) {
        fSource = DatabaseFileEdit->text();
    } else if (kind == MS_SQL_SERVER || kind == MY_SQL) {
        fSource = server;
        fDatabase = DatabasesComboBox->currentText().trimmed();
        remember(kind == MY_SQL ? "ValidMySQLServers" : "ValidSQLServers", server);
        if (options())
            options()->setProperty("LastSelectedServer", server);
    } else if (kind == IBM_DB2) {
        fSource = DatabasesComboBox->currentText().trimmed();
        fLocation = server;
        remember("ValidDB2Servers", fSource);
        if (options())
            options()->setProperty("LastSelectedServer", fLocation);
    } else if (kind == ORACLE) {
        fSource = server;
        remember("ValidORACLEServers", server);
        if (options())
            options()->setProperty("LastSelectedServer", server);
    }
    // Oracle's fallback flag, set by TestConnection, selects the other provider here too, so that
    // the provider matches the string that worked.
    fProvider = DBTypeToProvider(kind, fUseSecondaryConnectionString && kind == ORACLE);
    fUser = UserNameEdit->text();
    fPassword = PasswordEdit->text();
    TDialog::ShowDoNotAskAgainDialog(
        tr("The database connection can be modified at any time at \"Tools > Options > Database\"."),
        QStringLiteral("{94E2D2F5-B822-42a3-B1D4-74358D88C365}"), diInformation);
    // Built again, as the test may have changed the server or the provider since the string at the
    // top was taken. fOldConStr keeps its value, and this difference is what ApplyConnection acts
    // on.
    fCurrentConStr = SelectedConnectionString();
    // From here on the accepted string is also the unchanged one, so saving again without an edit
    // returns early.
    fLoadedConStr = fCurrentConStr;
    return true;
}

bool TDatabaseConnectionPage::ApplyConnection(TDatabaseConnection& pConnection)
{
    // Nothing to do counts as success. The connection object can ask for a renewal of its own,
    // even if this page has seen no change.
    if (!ConnectionChanged() && !pConnection.OptionsForceConnectionChange())
        return true;
    if (fCurrentConStr.isEmpty())
        return false;
    const bool ok = pConnection.ChangeDatabaseConnection(fCurrentConStr);
    if (ok) {
        // Moved forward only on success. After a failure the strings still differ or the flag is
        // still set, so the next call tries again.
        fOldConStr = fCurrentConStr;
        fForceConnectionChange = false;
    }
    return ok;
}

// ------------------------------------------------------------------ standalone prompt

QString TDatabaseConnectionPage::QueryConnectionString(const QString& pDialogTitle,
                                                       const QString& pCommitButtonCaption,
                                                       const QString& pInitialConnectionString,
                                                       bool pAllowCreateNewDatabase,
                                                       bool pWindowsAuthenticationDefault, bool pAlwaysOnTop)
{
    // Runs the page in a dialog of its own and returns the string the user built. It uses neither
    // LoadPage nor SaveConnection, so the connection is not tested or stored on commit; that is
    // left to the caller.
    QDialog host(QApplication::activeWindow());
    host.setWindowTitle(QCoreApplication::applicationName());
    // Staying on top is for the case where the application has no active window the dialog could
    // belong to.
    if (pAlwaysOnTop && !QApplication::activeWindow())
        host.setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* page = new TDatabaseConnectionPage;
    // Done before the string is loaded, though ApplyLayout would respect the flag in either order.
    if (!pAllowCreateNewDatabase)
        page->DisableCreateNewDatabase();
    page->fOldConStr = page->fCurrentConStr = pInitialConnectionString;
    if (!pInitialConnectionString.isEmpty()) {
        page->SetSelectedConnectionString(pInitialConnectionString);
    } else {
        // ApplyLayout checks Windows login for SQL Server, so the caller's wish for the login is
        // applied after it.
        page->SetProvider(DBTypeToProvider(MS_SQL_SERVER), QString());
        (pWindowsAuthenticationDefault && page->WindowsAuthenticationRadioButton->isEnabled()
             ? page->WindowsAuthenticationRadioButton
             : page->SQLServerAuthenticationRadioButton)
            ->setChecked(true);
    }
    page->setMinimumSize(380, 390);
    const QString commit = pCommitButtonCaption.isEmpty() ? tr("&OK") : pCommitButtonCaption;
    // Cancelling gives an empty string, which is also what an unselected database type gives.
    if (TSingleControlDialog::ShowDialog(page, QString(), pDialogTitle, &host, commit) != QDialog::Accepted)
        return QString();
    // Read from the controls after the dialog has closed, so the page must still exist when
    // ShowDialog returns.
    return page->SelectedConnectionString();
}

/*
 * Drives the database connection page and its ODBC dialog as a user would: choose a kind, fill the
 * controls, test, save, then apply the result to the connection. Real modal dialogs are answered
 * by a handler that must be set before the call that opens them, because that call blocks until
 * the dialog closes. Message boxes go to the scripted presenter, which keeps the requests and
 * gives the prepared answers. ODBC drivers are registered in temporary folders named by
 * ODBCSYSINI, and the settings are read and written through TGlobalOptionsHM. A MariaDB server is
 * needed for one test, which is skipped without it.
 */
#include "GuiUnitsFixture.h"

#include "AppPaths.h"
#include "ConfigureODBCForm.h"
#include "ConnectionString.h"
#include "DBUtils.h"
#include "DatabaseConnectionPage.h"
#include "FirebirdEmbedded.h"
#include "GlobalOptionsHM.h"
#include "LoopbackPort.h"
#include "ProgramStartup.h"
#include "SqlBrowserResponder.h"
#include "SqlServerBrowser.h"
#include "TestMariaDB.h"
#include "WidgetTestUtils.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <sys/stat.h>

namespace {

// The driver manager's own list ("odbcinst -q -d"), names without brackets;
// empty when it reports an error.
QStringList DriverManagerList(const QString& folder)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child process alone; the program's own environment is left as the caller made
    // it.
    env.insert("ODBCSYSINI", folder);
    p.setProcessEnvironment(env);
    p.start("odbcinst", {"-q", "-d"});
    EXPECT_TRUE(p.waitForFinished(10000));
    QStringList names;
    if (p.exitCode() != 0)
        return names;
    for (QString line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // A name is taken from a line that has both brackets after trimming: "[Firebird]" has 10
        // characters, so the 8 from position 1 give "Firebird". Other lines of the output are
        // passed over.
        line = line.trimmed();
        if (line.startsWith('[') && line.endsWith(']'))
            names << line.mid(1, line.size() - 2);
    }
    return names;
}

// Registers a driver the way a package does.
void RegisterDriver(const QString& folder, const QString& name)
{
    // odbcinst takes the entry from a template file. The library path in it names no real driver,
    // as the tests compare registered names.
    const QString templ = folder + "/driver.template";
    TestEnv::writeFile(templ,
                       ("[" + name + "]\nDescription=" + name + "\nDriver=/usr/lib/none.so\n").toUtf8());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ODBCSYSINI", folder);
    p.setProcessEnvironment(env);
    p.start("odbcinst", {"-i", "-d", "-f", templ});
    // A failed assertion leaves just this helper; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Points ODBCSYSINI at a fresh folder for the length of a scope. The destructor unsets the
// variable instead of restoring an earlier value, so two of these must not overlap.
class ScopedOdbcFolder {
public:
    ScopedOdbcFolder() : folder(TestEnv::makeTempDir("odbc")) { qputenv("ODBCSYSINI", folder.toUtf8()); }
    ~ScopedOdbcFolder() { qunsetenv("ODBCSYSINI"); }
    const QString folder;
};

// One state of the driver registry with the names expected for each kind. The order counts, since
// the first name is also the expected default driver.
struct OdbcCase {
    const char* name;
    QStringList registered; // through odbcinst
    QByteArray rawFile;     // written as it stands instead
    QStringList mySQL;
    QStringList firebird;
};

} // namespace

// The ODBC dialog lists what the driver manager has registered, by kind.
TEST(OdbcDrivers, EachKindListsItsRegisteredDriversAsTheDriverManagerDoes)
{
    // "FreeTDS" belongs to neither kind and must show up in the full list alone. In the malformed
    // file a header without its closing bracket and one with text around it still give their
    // names, while "[ODBC]" counts for neither kind.
    const QList<OdbcCase> cases = {
        {"no driver", {}, {}, {}, {}},
        {"MariaDB's connector", {"MariaDB Unicode"}, {}, {"MariaDB Unicode"}, {}},
        {"Firebird and MySQL",
         {"Firebird", "MySQL ODBC 8.0 Unicode Driver", "FreeTDS"},
         {},
         {"MySQL ODBC 8.0 Unicode Driver"},
         {"Firebird"}},
        {"malformed file",
         {},
         "[MariaDB Unicode\nDriver=x\n  [Firebird 3]  tail\nDriver=y\n[ODBC]\n",
         {"MariaDB Unicode"},
         {"Firebird 3"}},
    };
    for (const OdbcCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew in each round, so drivers of one case cannot show up in the next.
        ScopedOdbcFolder odbc;
        for (const QString& name : c.registered)
            RegisterDriver(odbc.folder, name);
        if (!c.rawFile.isEmpty())
            TestEnv::writeFile(odbc.folder + "/odbcinst.ini", c.rawFile);

        QStringList all;
        GetInstalledODBCDrivers(all, "*");
        // The expected list comes from odbcinst itself, so the program's reading of the file is
        // held against the driver manager's, malformed lines included.
        EXPECT_EQ(all, DriverManagerList(odbc.folder));
        EXPECT_EQ(TConfigureODBCForm::InstalledDrivers(MY_SQL), c.mySQL);
        EXPECT_EQ(TConfigureODBCForm::InstalledDrivers(FIREBIRD), c.firebird);
        // value(0) gives an empty string for an empty list, so the cases without a driver expect
        // an empty default.
        EXPECT_EQ(TConfigureODBCForm::QueryODBCDriver(MY_SQL), c.mySQL.value(0));

        TConfigureODBCForm form;
        // The same form goes from no kind to MySQL to Firebird, so the port must be switched on
        // and then off again, and the driver list replaced each time.
        EXPECT_FALSE(form.PortSpinEdit->isEnabled());
        form.SetDBType(MY_SQL);
        EXPECT_TRUE(form.PortSpinEdit->isEnabled());
        EXPECT_EQ(form.ODBCDriversComboBox->count(), c.mySQL.size());
        EXPECT_EQ(form.Driver(), c.mySQL.value(0));
        form.SetDBType(FIREBIRD);
        EXPECT_FALSE(form.PortSpinEdit->isEnabled());
        EXPECT_EQ(form.Driver(), c.firebird.value(0));
    }
}

// Gives each test a fresh page that is already shown, with helpers that play the user's part, and
// puts the replaced file chooser back afterwards.
class DatabasePage : public TGuiUnitsFixture {
protected:
    void SetUp() override
    {
        TGuiUnitsFixture::SetUp();
        WidgetTest::InstallModalGuard(30000);
        page = std::make_unique<TDatabaseConnectionPage>();
        page->resize(460, 520);
        // Child widgets report isVisible() as false while their parent is hidden, so the layout
        // checks need the page on screen.
        page->show();
    }
    void TearDown() override
    {
        page.reset();
        // The chooser is a static member shared by all pages, so a test's replacement would
        // otherwise stay in force for the next one.
        TDatabaseConnectionPage::ChooseDatabaseFile = fDefaultChooser;
        TGuiUnitsFixture::TearDown();
    }
    void selectKind(TDBType kind)
    {
        // The kinds count from 1 and the box from 0, hence the minus one. Qt sends activated() for
        // a user's choice but not for setCurrentIndex(), so it is emitted by hand to make the page
        // react.
        page->DBTypeComboBox->setCurrentIndex(int(kind) - 1);
        emit page->DBTypeComboBox->activated(int(kind) - 1);
    }
    // The file dialog answers with the path.
    static void chooseFile(const QString& path)
    {
        // The path is captured by value because the chooser is called after this function has
        // returned. What the page passes to the dialog is ignored.
        TDatabaseConnectionPage::ChooseDatabaseFile = [path](bool, const QString&, const QString&,
                                                             const QString&, const QString&) { return path; };
    }
    QString lastDialog() const
    {
        // Empty before the first request, so a contains() check fails plainly instead of reading
        // from an empty list.
        return presenter->requests.isEmpty() ? QString()
                                             : TScriptedPresenter::Texts(presenter->requests.last());
    }

    std::unique_ptr<TDatabaseConnectionPage> page;

private:
    // Initialised with the fixture object, before SetUp and the test body, so it holds the chooser
    // that was in place before any replacement.
    decltype(TDatabaseConnectionPage::ChooseDatabaseFile) fDefaultChooser =
        TDatabaseConnectionPage::ChooseDatabaseFile;
};

TEST_F(DatabasePage, EachKindLaysThePageOut)
{
    // What the page should show for one kind. fileEdit stands for the file box and its browse
    // button together, and windows for the whole choice of login.
    struct Row {
        TDBType kind;
        const char* label;
        bool serverCombo, fileEdit, databases, odbc, create, windows;
    };
    const QList<Row> rows = {
        {MS_SQL_SERVER, "Server &Name:", true, false, true, false, true, true},
        {MS_ACCESS, "File &name:", false, true, false, false, true, true},
        {IBM_DB2, "Server &Name:", true, false, true, false, false, false},
        {ORACLE, "Server &Name:", true, false, false, false, false, false},
        {MY_SQL, "Server &Name:", true, false, true, true, true, false},
        {FIREBIRD, "File &name:", false, true, false, true, true, false},
    };
    // One page goes through the kinds in turn, so each row also checks that what the previous kind
    // showed is hidden again.
    for (const Row& r : rows) {
        SCOPED_TRACE(DBTypeToDisplayName(r.kind).toStdString());
        selectKind(r.kind);
        EXPECT_EQ(page->SQLServerLabel->text(), QString(r.label));
        EXPECT_EQ(page->SQLServerComboBox->isVisible(), r.serverCombo);
        EXPECT_EQ(page->DatabaseFileEdit->isVisible(), r.fileEdit);
        EXPECT_EQ(page->ServerBrowseBitBtn->isVisible(), r.fileEdit);
        EXPECT_EQ(page->DatabasesComboBox->isVisible(), r.databases);
        EXPECT_EQ(page->ODBCButton->isVisible(), r.odbc);
        EXPECT_EQ(page->CreateNewDBButton->isVisible(), r.create);
        EXPECT_EQ(page->WindowsAuthenticationRadioButton->isEnabled(), r.windows);
        EXPECT_EQ(page->WindowsAuthenticationRadioButton->isChecked(), r.windows);
        // Engines without a choice of login show no choice.
        EXPECT_EQ(page->WindowsAuthenticationRadioButton->isVisible(), r.windows);
        EXPECT_EQ(page->SQLServerAuthenticationRadioButton->isVisible(), r.windows);
        // Access has a choice of login too, but its second button must not speak of SQL Server.
        EXPECT_EQ(page->SQLServerAuthenticationRadioButton->text().contains("SQL Server"), r.kind == MS_SQL_SERVER);
        // With Windows authentication preselected no user name is wanted, so its field is locked.
        EXPECT_EQ(page->UserNameEdit->isEnabled(), !r.windows);
        // MySQL starts at its standard port 3306; -1 stands for a kind without a port setting.
        EXPECT_EQ(page->SQLServerPort(), r.kind == MY_SQL ? 3306 : -1);
    }
    // MySQL showed the button in the loop above. Once creating is disabled, choosing that kind
    // again must not bring it back.
    page->DisableCreateNewDatabase();
    selectKind(MY_SQL);
    EXPECT_FALSE(page->CreateNewDBButton->isVisible());
}

TEST_F(DatabasePage, AStringLoadsIntoTheControlsAndComesBackTheSame)
{
    ScopedOdbcFolder odbc; // no driver registered: the string's own serves
    // Port 3310 differs from the default 3306, so a port lost on the way through the controls
    // would be noticed.
    const QString mySQL = BuildConnectionString(MY_SQL, "db.example", false, false, 3310, "MariaDB Unicode",
                                                "scans", "pw", "me");
    page->SetSelectedConnectionString(mySQL);
    EXPECT_EQ(page->SelectedDBType(), MY_SQL);
    EXPECT_EQ(page->SQLServerComboBox->currentText(), QString("db.example"));
    EXPECT_EQ(page->DatabasesComboBox->currentText(), QString("scans"));
    EXPECT_EQ(page->SQLServerPort(), 3310);
    EXPECT_EQ(page->SelectedConnectionString(), mySQL);
    // Shown masked, never with the password.
    EXPECT_EQ(page->ConnectionStringComboBox->currentText(), MaskConnectionStringPassword(mySQL));

    // SQL Server: "localhost" becomes the computer's name.
    selectKind(MS_SQL_SERVER);
    // The MySQL host "db.example" must not carry over to the other kind.
    EXPECT_TRUE(page->SQLServerComboBox->currentText().isEmpty());
    page->SQLServerComboBox->setEditText("localhost");
    EXPECT_EQ(GetConnectionStringDataSource(page->SelectedConnectionString()), TSystem::GetComputerName());
    EXPECT_EQ(page->SQLServerComboBox->currentText(), TSystem::GetComputerName());

    // Switching to a kind with a last working string loads all of it.
    TGlobalOptionsHM::Instance()->SetLastSuccessfullConnectionString(MY_SQL, mySQL);
    selectKind(MY_SQL);
    EXPECT_EQ(page->SelectedConnectionString(), mySQL);
}

TEST_F(DatabasePage, KindsWithoutAnEngineAndMissingInputFailWithAClearText)
{
    // fill enters just enough for the kind to reach the expected message; the last two rows enter
    // nothing.
    struct Row {
        TDBType kind;
        std::function<void(TDatabaseConnectionPage&)> fill;
        const char* expected;
    };
    const QList<Row> rows = {
        {MS_ACCESS, [](auto& p) { p.DatabaseFileEdit->setText("/tmp/scan.mdb"); },
         "not available on this platform"},
        {ORACLE, [](auto& p) { p.SQLServerComboBox->setEditText("orcl"); }, "not available on this platform"},
        {MY_SQL, [](auto& p) { p.SQLServerComboBox->setEditText("127.0.0.1"); }, "No database selected."},
        {IBM_DB2, [](auto& p) { p.DatabasesComboBox->setEditText("SAMPLE"); },
         "not available on this platform"},
        {MS_SQL_SERVER, [](auto&) {}, "No SQL server selected."},
        {FIREBIRD, [](auto&) {}, "No database selected."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(DBTypeToDisplayName(r.kind).toStdString());
        selectKind(r.kind);
        r.fill(*page);
        EXPECT_FALSE(page->TestConnection(false, 2));
        EXPECT_TRUE(lastDialog().contains(r.expected)) << lastDialog().toStdString();
    }
}

// A closed port: the failure texts, then the choice between staying and
// resetting; either way nothing is written.
TEST_F(DatabasePage, AFailingNewConnectionLetsTheUserStayOrResetAndWritesNothing)
{
    // The file is never created; the string merely has to be recognisable as the stored one after
    // the reset.
    const QString current = FirebirdFileConnectionString(TestEnv::makeTempDir("current") + "/scan.fdb");
    TGlobalOptionsHM::Instance()->WriteConnectionString(current, false);
    page->LoadPage(current);
    EXPECT_EQ(page->SelectedConnectionString(), current);

    selectKind(MY_SQL);
    page->SQLServerComboBox->setEditText("127.0.0.1");
    page->DatabasesComboBox->setEditText("scans");
    page->UserNameEdit->setText("me");
    page->PasswordEdit->setText("Secret-pw-77");
    // The closed port goes in through the ODBC dialog.
    WidgetTest::OnNextModal([port = LoopbackPort::Free()](QWidget* w) {
        auto* f = qobject_cast<TConfigureODBCForm*>(w);
        ASSERT_NE(f, nullptr);
        f->PortSpinEdit->setValue(port);
        f->OKButton->click();
    });
    page->ConfigureODBC();
    // Shows that the value typed in the dialog came back to the page; the exact port is not known
    // beforehand.
    EXPECT_NE(page->SQLServerPort(), 3306);

    EXPECT_FALSE(page->TestConnection(false, 2));
    EXPECT_TRUE(lastDialog().contains("The connection to the database failed!"));
    // The failure text may describe the connection but must not give away the password.
    EXPECT_FALSE(lastDialog().contains("Secret-pw-77"));

    // "No" keeps the dialog open: SaveConnection answers false and the edited kind stays selected.
    presenter->answers = {mrNo};
    EXPECT_FALSE(page->SaveConnection());
    EXPECT_TRUE(
        lastDialog().contains("Do you want to reset the connection settings you made and close the dialog?"));
    EXPECT_EQ(page->SelectedDBType(), MY_SQL); // the user stays with the edits

    // "Yes" answers true although the connection failed, since the page is back on the stored
    // string. Nothing counts as changed, so applying succeeds and the setting reads as before.
    presenter->answers = {mrYes};
    EXPECT_TRUE(page->SaveConnection());
    EXPECT_EQ(page->SelectedConnectionString(), current);
    EXPECT_FALSE(page->ConnectionChanged());
    EXPECT_TRUE(page->ApplyConnection(*connection));
    EXPECT_EQ(TGlobalOptionsHM::Instance()->ReadConnectionString(false), current);
}

TEST_F(DatabasePage, SavingTheUnchangedStringNeitherTestsNorAsks)
{
    // A file that does not exist: a test would fail and ask.
    const QString current = FirebirdFileConnectionString(TestEnv::makeTempDir("gone") + "/none/scan.fdb");
    TGlobalOptionsHM::Instance()->WriteConnectionString(current, false);
    page->LoadPage(current);
    EXPECT_TRUE(page->SaveConnection());
    // An empty request list proves that neither a failure message nor a question came up.
    EXPECT_TRUE(presenter->requests.isEmpty());
    EXPECT_FALSE(page->ConnectionChanged());
}

TEST_F(DatabasePage, ANewFirebirdFileIsTheOwnersAndGroupsAndTheFileInUseIsRefused)
{
    const QString folder = TestEnv::makeTempDir("fdb");
    const QString inUse = folder + "/inuse.fdb";
    CreateFirebirdDatabase(inUse);
    // The content is kept byte for byte, so each later attempt on the file in use can be shown to
    // have left it untouched.
    const QByteArray before = TestEnv::readFile(inUse);
    // Loading the string is what makes this file the one in use for the page.
    page->LoadPage(FirebirdFileConnectionString(inUse));
    selectKind(FIREBIRD);

    // No password: only a warning.
    chooseFile(folder + "/new.fdb");
    page->UserNameEdit->setText("SYSDBA");
    page->CreateBrowseForDatabase();
    EXPECT_TRUE(lastDialog().contains("User credentials not complete."));
    // The warning has to come before any file is made.
    EXPECT_FALSE(QFile::exists(folder + "/new.fdb"));

    page->PasswordEdit->setText("masterkey");
    page->CreateBrowseForDatabase();
    EXPECT_TRUE(lastDialog().contains("Database created successfully.")) << lastDialog().toStdString();
    EXPECT_EQ(page->DatabaseFileEdit->text(), folder + "/new.fdb");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/new.fdb").constData(), &st), 0);
    // The mask 07777 keeps the permission bits along with set-id and sticky bits, so the match
    // with 0660 also rules those out: read and write for owner and group, nothing for others.
    EXPECT_EQ(st.st_mode & 07777, mode_t(S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP));
    struct stat settings {};
    // The group is compared with that of the settings folder, and just where this folder exists.
    if (::stat(QFile::encodeName(AppPaths::SysConfDir()).constData(), &settings) == 0) {
        EXPECT_EQ(st.st_gid, settings.st_gid);
    }

    // The database the window works on is never replaced, not even through a link.
    const QString link = folder + "/link.fdb";
    // The link has another path but leads to the same file, so comparing the path texts would not
    // be enough to refuse it.
    ASSERT_TRUE(QFile::link(inUse, link));
    for (const QString& path : {inUse, link}) {
        chooseFile(path);
        page->CreateBrowseForDatabase();
        EXPECT_TRUE(lastDialog().contains("is in use")) << lastDialog().toStdString();
        EXPECT_EQ(TestEnv::readFile(inUse), before);
    }
    // Browsing to an existing file only takes it.
    chooseFile(inUse);
    // Browsing, unlike creating, accepts the file in use, and its bytes stay the same.
    page->BrowseForDatabaseFile();
    EXPECT_EQ(page->DatabaseFileEdit->text(), inUse);
    EXPECT_EQ(TestEnv::readFile(inUse), before);
}

// Switching the window to the tests' MariaDB: the port through the ODBC
// dialog, the database list, Create New Database, then the reconnect.
TEST_F(DatabasePage, SwitchingToAServerDatabaseReconnectsTheWindow)
{
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    // Without a server the test is skipped with the reason that was reported, not failed.
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    ScopedOdbcFolder odbc;
    RegisterDriver(odbc.folder, "MariaDB Unicode");
    const QString firstFile = TestEnv::makeTempDir("first") + "/scan.fdb";
    CreateFirebirdDatabase(firstFile);
    // The connection first works on a real Firebird file, so applying the new string later is a
    // true change of engine.
    connection->SetConnectionString(FirebirdFileConnectionString(firstFile));
    ASSERT_TRUE(connection->InitConnection());

    page->LoadPage(connection->ConnectionString());
    selectKind(MY_SQL);
    page->SQLServerComboBox->setEditText("127.0.0.1");
    page->UserNameEdit->setText(server->User());
    page->PasswordEdit->setText(server->Password());
    WidgetTest::OnNextModal([server](QWidget* w) {
        auto* f = qobject_cast<TConfigureODBCForm*>(w);
        ASSERT_NE(f, nullptr);
        // The single registered driver must already be selected, as the handler sets nothing but
        // the port.
        EXPECT_EQ(f->Driver(), QString("MariaDB Unicode"));
        f->PortSpinEdit->setValue(server->Port());
        f->OKButton->click();
    });
    page->ConfigureODBC();

    page->FillDatabases();
    // "mysql" is the server's own system database, so finding it shows that the list came from the
    // server.
    EXPECT_GE(page->DatabasesComboBox->findText("mysql"), 0);

    // A new name for every run: the server lives as long as the program.
    static int runs = 0;
    const QString name = QString("hm_switched_%1").arg(++runs);
    page->DatabasesComboBox->setEditText(name);
    // Accepts the dialog that creating a server database brings up.
    WidgetTest::OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
    page->CreateBrowseForDatabase();
    EXPECT_TRUE(lastDialog().contains("Database created successfully.")) << lastDialog().toStdString();
    // The list is read again, so the new name must come from the server and not from the text
    // typed above.
    page->FillDatabases();
    EXPECT_GE(page->DatabasesComboBox->findText(name), 0);

    // The string is new, so saving has to get through a real connection test. Saving settles the
    // string, but the window's connection moves over with ApplyConnection.
    EXPECT_TRUE(page->SaveConnection());
    const QString chosen = page->CurrentConnectionString();
    EXPECT_EQ(GetConnectionStringODBCDriver(chosen), QString("MariaDB Unicode"));
    EXPECT_EQ(GetConnectionStringODBCPort(chosen), server->Port());
    EXPECT_TRUE(page->ConnectionChanged());
    ASSERT_TRUE(page->ApplyConnection(*connection));
    EXPECT_EQ(connection->ConnectionString(), chosen);
    EXPECT_EQ(connection->CurrentDB(), MY_SQL);
    // The server's address has also been added to the stored names that the server list offers.
    EXPECT_TRUE(TGlobalOptionsHM::Instance()->property("ValidMySQLServers").toString().contains("127.0.0.1"));

    // Shown again: the history lists the string without its password.
    TDatabaseConnectionPage again;
    again.LoadPage(connection->ConnectionString());
    EXPECT_GE(again.ConnectionStringComboBox->count(), 1);
    for (int i = 0; i < again.ConnectionStringComboBox->count(); ++i)
        EXPECT_FALSE(again.ConnectionStringComboBox->itemText(i).contains(server->Password()));
    EXPECT_FALSE(again.ConnectionStringComboBox->currentText().contains(server->Password()));
    EXPECT_EQ(again.SelectedConnectionString(), chosen);
}

TEST_F(DatabasePage, TheStandalonePromptAnswersTheChosenStringOrNothing)
{
    const QString file = TestEnv::makeTempDir("prompt") + "/scan.fdb";
    const QString initial = FirebirdFileConnectionString(file);
    // The page sits inside the prompt's dialog, so the handler looks it up there, changes the file
    // and accepts. The initial string names another file, which proves that the edit is what comes
    // back.
    WidgetTest::OnNextModal([](QWidget* w) {
        auto* p = w->findChild<TDatabaseConnectionPage*>();
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->CreateNewDBButton->isVisible());
        p->DatabaseFileEdit->setText("/srv/other.fdb");
        qobject_cast<QDialog*>(w)->accept();
    });
    const QString chosen =
        TDatabaseConnectionPage::QueryConnectionString("Title", QString(), initial, false, false, true);
    EXPECT_EQ(ConnectionStringTarget(chosen), QString("/srv/other.fdb"));
    EXPECT_EQ(ConnectionStringToDBType(chosen), FIREBIRD);

    // A rejected prompt gives an empty string, which callers can tell from a choice.
    WidgetTest::OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_TRUE(
        TDatabaseConnectionPage::QueryConnectionString("Title", "Export", QString(), true, true, false)
            .isEmpty());
}

// "CONNECTIONSTRING" without a value asks through the prompt: no creating,
// SQL Server authentication.
TEST_F(DatabasePage, TheStartUpAsksThroughThePrompt)
{
    // The handler names a server but picks no kind, so the SQL Server type found in the result is
    // the one the prompt opened with.
    WidgetTest::OnNextModal([](QWidget* w) {
        auto* p = w->findChild<TDatabaseConnectionPage*>();
        ASSERT_NE(p, nullptr);
        EXPECT_FALSE(p->CreateNewDBButton->isVisible());
        EXPECT_TRUE(p->SQLServerAuthenticationRadioButton->isChecked());
        p->SQLServerComboBox->setEditText("dbhost");
        qobject_cast<QDialog*>(w)->accept();
    });
    const QString chosen = TStartupEnvironment::System().QueryConnectionString("Configure", QString());
    EXPECT_EQ(ConnectionStringToDBType(chosen), MS_SQL_SERVER);
    EXPECT_EQ(GetConnectionStringDataSource(chosen), QString("dbhost"));
}

// The server list shows the instances that answer on the network before the
// stored names; the window stays live while the answers come in.
TEST_F(DatabasePage, TheServerListShowsTheServersThatAnswerAndTheStoredOnes)
{
    // The local responder plays one SQL Server instance; its port is checked because 0 would mean
    // that it is not listening.
    TSqlBrowserResponder responder({TSqlBrowserResponder::Answer(
        "ServerName;GAMMA;InstanceName;SCANS;IsClustered;No;Version;16.0.1000.6;tcp;50123;;")});
    ASSERT_NE(responder.Port(), 0);
    // These settings are static, so they are put back straight after FillServers; later tests
    // would otherwise query a responder that is gone.
    TSqlServerBrowser::SetPort(responder.Port());
    TSqlServerBrowser::SetWaitMs(500);
    TSqlServerBrowser::SetTargets({"127.0.0.1"});
    TGlobalOptionsHM::Instance()->setProperty("ValidSQLServers", "stored-one;");
    selectKind(MS_SQL_SERVER);
    // Emptied first, so the items compared below come from FillServers.
    page->SQLServerComboBox->clear();
    page->FillServers();
    TSqlServerBrowser::SetPort(0);
    TSqlServerBrowser::SetWaitMs(1500);
    TSqlServerBrowser::SetTargets({});
    QStringList items;
    for (int i = 0; i < page->SQLServerComboBox->count(); ++i)
        items << page->SQLServerComboBox->itemText(i);
    // Server and instance name are joined with a backslash, GAMMA and SCANS giving "GAMMA\SCANS".
    // The answer from the network stands before the stored name, and the trailing ";" in the
    // setting adds no empty item.
    EXPECT_EQ(items, QStringList({"GAMMA\\SCANS", "stored-one"}));
}

TEST_F(DatabasePage, Pictures)
{
    // This test makes pictures and checks nothing, so without a folder to save them in it is
    // skipped.
    if (WidgetTest::ScreenshotDir().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    ScopedOdbcFolder odbc;
    RegisterDriver(odbc.folder, "MariaDB Unicode");
    RegisterDriver(odbc.folder, "MySQL ODBC 8.0 Unicode Driver");
    page->SetSelectedConnectionString(BuildConnectionString(MY_SQL, "db.example", false, false, 3306,
                                                            "MariaDB Unicode", "scans", "pw", "scanner"));
    WidgetTest::SaveShot(page.get(), "options_database_page_mysql");
    selectKind(FIREBIRD);
    page->DatabaseFileEdit->setText("/var/lib/harrowmere/Harrowmere.fdb");
    WidgetTest::SaveShot(page.get(), "options_database_page_firebird");

    TConfigureODBCForm form;
    form.SetDBType(MY_SQL);
    form.show();
    WidgetTest::SaveShot(&form, "odbc_configuration_dialog");

    // The prompt blocks until it is closed, so its picture is taken from inside the handler, which
    // then rejects it.
    WidgetTest::OnNextModal([](QWidget* w) {
        WidgetTest::SaveShot(w, "database_connection_prompt");
        qobject_cast<QDialog*>(w)->reject();
    });
    TDatabaseConnectionPage::QueryConnectionString(QCoreApplication::applicationName() +
                                                       " - Configure Database Connection",
                                                   QString(), QString(), false, false, true);
}

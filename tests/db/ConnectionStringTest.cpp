/*
 * Checks how connection strings are classified, built, parsed, changed, masked and described, and
 * how they are turned into driver parameters. The tests compare text and values and open no
 * connection themselves. Four sample strings are shared by most of them; the Firebird one is
 * parser input in some places and the builder's expected output in another, so a change to its
 * layout touches several tests. The driver tests also change a process-wide administrator password
 * and must put it back.
 */
#include "ConnectionString.h"
#include "DBExceptions.h"
#include "DriverParams.h"
#include "FirebirdEmbedded.h"

#include <gtest/gtest.h>

namespace {

// User and password are outer keys, while server, port and database sit inside the quoted Extended
// Properties. DATABASE comes last, right before the closing quote, which makes it the hard case
// for cutting out or replacing a value.
const QString kMySQL = "Provider=MSDASQL.1;User ID=scan;Password=s3cr;Persist Security Info=True;"
                       "Extended Properties=\"Driver={MySQL ODBC 5.1 Driver};SERVER=db.example;Port=3307;"
                       "DATABASE=harrow\"";
// The password occurs twice, as Password outside and as PWD inside, so masking has to find both.
// The file path is under Dbname rather than DATABASE.
const QString kFirebird = "Provider=MSDASQL.1;User ID=SYSDBA;Password=pw;Persist Security Info=True;"
                          "Extended Properties=\"Driver={Firebird/InterBase(r) driver};Dbname=/data/h.fdb;"
                          "PWD=pw;UID=SYSDBA\"";
const QString kSqlServer = "Provider=SQLOLEDB.1;Data Source=SRV\\INST;Initial Catalog=Scans;"
                           "Persist Security Info=False;Integrated Security=SSPI";
// Has neither a user nor an Integrated Security key.
const QString kAccess =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Data\\scan.mdb;Persist Security Info=False";

TEST(ConnectionString, KindDetection)
{
    // Provider names match without regard to case. For MSDASQL the driver text decides, and an
    // empty one counts as MySQL. The Jet provider is recognised as Access, but the ACE one is
    // UNDEF.
    const struct {
        QString provider, driver;
        TDBType kind;
    } cases[] = {
        {"SQLNCLI10.1", "", MS_SQL_SERVER},
        {"sqloledb.1", "", MS_SQL_SERVER},
        {"MSDASQL.1", "{Firebird/InterBase(r) driver}", FIREBIRD},
        {"MSDASQL.1", "{firebird}", FIREBIRD},
        {"MSDASQL.1", "{MySQL ODBC 5.1 Driver}", MY_SQL},
        {"MSDASQL.1", "", MY_SQL},
        {"microsoft.jet.oledb.4.0", "", MS_ACCESS},
        {"Microsoft.ACE.OLEDB.12.0", "", UNDEF},
        {"IBMDADB2.DB2COPY1", "", IBM_DB2},
        {"MSDAORA.1", "", ORACLE},
        {"", "", UNDEF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProviderToDBType(c.provider, c.driver), c.kind) << c.provider.toStdString();
    EXPECT_EQ(ConnectionStringToDBType(kMySQL), MY_SQL);
    EXPECT_EQ(ConnectionStringToDBType(kFirebird), FIREBIRD);
    EXPECT_EQ(ConnectionStringToDBType(kAccess), MS_ACCESS);
}

TEST(ConnectionString, ProvidersAndNames)
{
    // Provider names vary for one kind: this call gives IBMDADB2.DB2COPY1, while the DB2 string in
    // BuildForEachKind carries IBMDADB2.1.
    EXPECT_EQ(DBTypeToProvider(IBM_DB2, true), "IBMDADB2.DB2COPY1");
    EXPECT_EQ(DBTypeToProvider(ORACLE, false), "OraOLEDB.Oracle.1");
    EXPECT_EQ(DBTypeToProviderDescription(FIREBIRD), "Firebird/InterBase(r) driver");
    EXPECT_EQ(DBTypeToDisplayName(MY_SQL), "My SQL");
    // A value that no enumerator has. The display name falls back to empty text, whereas asking
    // for a provider throws and names the number.
    const auto outside = static_cast<TDBType>(42);
    EXPECT_EQ(DBTypeToDisplayName(outside), "");
    try {
        DBTypeToProvider(outside);
        FAIL();
    } catch (const EUnknownEnumException& e) {
        EXPECT_EQ(e.Message(), "Unexpected flag found for enum type TDBType: 42");
    }
}

TEST(ConnectionString, BuildForEachKind)
{
    // Each row lists the builder's inputs and the exact text expected, so key order matters. For
    // MySQL, port 0 and an empty database leave their keys out: the first row ends after SERVER,
    // the second adds Port=3307 and DATABASE=harrow. DB2 instead writes empty User ID and Password
    // keys, and puts the database in Data Source and the host in Location. The Firebird row passes
    // no driver and still expects the default driver name.
    const struct {
        TDBType kind;
        QString ds;
        bool integrated;
        int port;
        QString driver, db, pw, user, expected;
    } cases[] = {
        {MS_SQL_SERVER, "srv", true, 0, "", "Scans", "", "",
         "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=Scans;Persist Security Info=False;"
         "Integrated Security=SSPI"},
        {MS_ACCESS, "/d/a.mdb", false, 0, "", "", "pw", "Admin",
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/d/a.mdb;User ID=Admin;Jet OLEDB:Database Password=pw;"
         "Persist Security Info=True"},
        {IBM_DB2, "host", false, 0, "", "SAMPLE", "", "",
         "Provider=IBMDADB2.1;Data Source=SAMPLE;Location=host;User ID=;Password=;Persist Security "
         "Info=True"},
        {MY_SQL, "db.example", false, 0, "{MySQL}", "", "p", "u",
         "Provider=MSDASQL.1;User ID=u;Password=p;Persist Security Info=True;"
         "Extended Properties=\"Driver={MySQL};SERVER=db.example\""},
        {MY_SQL, "h", false, 3307, "{MySQL}", "harrow", "p", "u",
         "Provider=MSDASQL.1;User ID=u;Password=p;Persist Security Info=True;"
         "Extended Properties=\"Driver={MySQL};SERVER=h;Port=3307;DATABASE=harrow\""},
        {FIREBIRD, "/data/h.fdb", false, 0, "", "", "pw", "SYSDBA", kFirebird},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            BuildConnectionString(c.kind, c.ds, c.integrated, false, c.port, c.driver, c.db, c.pw, c.user),
            c.expected);
}

TEST(ConnectionString, ParseKeys)
{
    EXPECT_EQ(GetConnectionStringProvider(kMySQL), "MSDASQL.1");
    EXPECT_EQ(GetConnectionStringUserID(kMySQL), "scan");
    EXPECT_EQ(GetConnectionStringPassword(kMySQL), "s3cr");
    EXPECT_EQ(GetConnectionStringODBCDriver(kMySQL), "{MySQL ODBC 5.1 Driver}");
    EXPECT_EQ(GetConnectionStringODBCServer(kMySQL), "db.example");
    // Read from inside the quoted part; a string without a port gives -1, as the SQL Server check
    // below shows.
    EXPECT_EQ(GetConnectionStringODBCPort(kMySQL), 3307);
    EXPECT_EQ(GetConnectionStringDatabase(kMySQL), "harrow");
    EXPECT_EQ(GetConnectionStringODBCDatabase(kFirebird), "/data/h.fdb");
    EXPECT_EQ(GetConnectionStringDataSource(kSqlServer), "SRV\\INST");
    EXPECT_EQ(GetConnectionStringDatabase(kSqlServer), "Scans");
    EXPECT_EQ(GetConnectionStringODBCPort(kSqlServer), -1);
    // The search text includes the leading semicolon, so ";B=" cannot match the end of a longer
    // key. The semicolon between the quotes does not end the value; the result keeps the opening
    // quote and drops the closing one.
    EXPECT_EQ(GetConnectionStringValue("A=1;Password=\"a;b\";C=2", ";Password="), "\"a;b");
    // The last value has no semicolon after it and runs to the end of the text.
    EXPECT_EQ(GetConnectionStringValue("A=1;B=tail", ";B="), "tail");
    EXPECT_EQ(GetConnectionStringValue("A=1", ";B="), "");
    EXPECT_TRUE(UsesIntegratedSecurity(kSqlServer));
    // No user is named, which counts as integrated even without an Integrated Security key. The
    // MySQL string names one and does not.
    EXPECT_TRUE(UsesIntegratedSecurity(kAccess));
    EXPECT_FALSE(UsesIntegratedSecurity(kMySQL));
}

TEST(ConnectionString, ReplaceDatabaseAndQualifier)
{
    // Only the value of Initial Catalog changes; the keys around it keep their text and order.
    EXPECT_EQ(SetConnectionStringDatabase("Other", kSqlServer),
              "Provider=SQLOLEDB.1;Data Source=SRV\\INST;Initial Catalog=Other;Persist Security Info=False;"
              "Integrated Security=SSPI");
    EXPECT_EQ(GetConnectionStringDatabase(SetConnectionStringDatabase("x2", kMySQL)), "x2");
    // The quote that closes Extended Properties directly follows the old name and has to survive
    // the replacement.
    EXPECT_TRUE(SetConnectionStringDatabase("x2", kMySQL).endsWith("DATABASE=x2\""));
    // Where the key is missing, it is appended with a separating semicolon.
    EXPECT_EQ(SetConnectionStringDatabase("D", "Provider=SQLOLEDB.1;Data Source=s"),
              "Provider=SQLOLEDB.1;Data Source=s;Initial Catalog=D");
    // For Access and Firebird the database is the file itself, so the string comes back unchanged.
    EXPECT_EQ(SetConnectionStringDatabase("D", kAccess), kAccess);
    EXPECT_EQ(SetConnectionStringDatabase("D", kFirebird), kFirebird);
    // The last argument turns the backticks on or off. SQL Server gets an empty prefix although
    // its string names a catalog.
    EXPECT_EQ(DatabaseQualifierPrefix(kMySQL, MY_SQL, true), "`harrow`.");
    EXPECT_EQ(DatabaseQualifierPrefix(kMySQL, MY_SQL, false), "harrow.");
    EXPECT_EQ(DatabaseQualifierPrefix(kSqlServer, MS_SQL_SERVER, true), "");
}

TEST(ConnectionString, MaskHidesEveryPasswordWithFixedLength)
{
    // The mask is eight asterisks for passwords of any length, even an empty one, so it tells
    // neither the length nor whether one was set. The rows cover a key at the very start, a longer
    // key ending in Password, PWD inside Extended Properties, and a quoted value with a semicolon,
    // whose quotes stay. The spelling of the key is kept.
    const struct {
        QString in, out;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Password=abc;User ID=u", "Provider=SQLOLEDB.1;Password=********;User ID=u"},
        {"Password=abc;User ID=u", "Password=********;User ID=u"},
        {"A=1;PASSWORD=a-much-longer-password", "A=1;PASSWORD=********"},
        {"A=1;Password=;B=2", "A=1;Password=********;B=2"},
        {"A=1;Jet OLEDB:Database Password=x;B=2", "A=1;Jet OLEDB:Database Password=********;B=2"},
        {"E=\"Driver={x};PWD=pw;UID=u\"", "E=\"Driver={x};PWD=********;UID=u\""},
        {"E=\"Driver={x};pwd=pw\"", "E=\"Driver={x};pwd=********\""},
        {"Password=\"a;b\";C=1", "Password=\"********\";C=1"},
        {"Data Source=x", "Data Source=x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskConnectionStringPassword(c.in), c.out);
    EXPECT_FALSE(MaskConnectionStringPassword(kFirebird).contains("pw\"") ||
                 MaskConnectionStringPassword(kFirebird).contains("=pw"));
}

TEST(ConnectionString, DescriptionsAndStatusBar)
{
    // Parts are joined by the given separator. Without the authentication part, a Firebird string
    // gives just its kind and file.
    EXPECT_EQ(GetConnectionDescription(kSqlServer, true, " | "),
              "Database: \"MS SQL Server\" | Server: \"SRV\\INST\" | Authentication mode: \"Windows "
              "Authentication\"");
    EXPECT_EQ(GetConnectionDescription(kFirebird, false, ", "),
              "Database: \"Firebird\", File: \"/data/h.fdb\"");
    // Access shows only the file name, and the backslash must be taken as a separator on every
    // platform. Firebird shows the full path and ignores the database argument. Every known kind
    // ends in five spaces, and an unknown one gives empty text.
    EXPECT_EQ(DatabaseStatusBarText(MS_ACCESS, "C:\\Data\\scan.mdb", ""), "MS Access: scan.mdb     ");
    EXPECT_EQ(DatabaseStatusBarText(MY_SQL, "h", "harrow"), "My SQL: h/harrow     ");
    EXPECT_EQ(DatabaseStatusBarText(FIREBIRD, "/d/h.fdb", "ignored"), "Firebird: /d/h.fdb     ");
    EXPECT_EQ(DatabaseStatusBarText(UNDEF, "x", "y"), "");
}

TEST(ConnectionString, ConnectDataAndDefaults)
{
    TKOVDBConnectData d;
    d.User = "old";
    d.AssignFrom(kSqlServer);
    EXPECT_TRUE(d.IntegratedSecurity);
    EXPECT_EQ(d.Server, "SRV\\INST");
    EXPECT_EQ(d.Database, "Scans");
    // The string holds no password, so the field must be empty, not missing or an error.
    EXPECT_EQ(d.Password, "");
    TKOVDBConnectData m;
    m.AssignFrom(kMySQL);
    EXPECT_EQ(m.User, "scan");
    EXPECT_EQ(m.Password, "s3cr");
    // One folder is given with a trailing slash and the other without; both results have exactly
    // one slash before the file name.
    EXPECT_EQ(
        DefaultMDBConnectionString("/srv/db/"),
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/srv/db/Harrowmere.mdb;Persist Security Info=False");
    EXPECT_EQ(DefaultFDBFileName("/var/lib/harrowmere"), "/var/lib/harrowmere/Harrowmere.fdb");
}

TEST(DriverParams, StoredStringsMapToDrivers)
{
    // User and password come from the outer keys; host, port and database come from the nested
    // ODBC part.
    const TDriverParams my = DriverParamsFromConnectionString(kMySQL);
    EXPECT_EQ(my.Driver, "QMYSQL");
    EXPECT_EQ(my.HostName, "db.example");
    EXPECT_EQ(my.Port, 3307);
    EXPECT_EQ(my.DatabaseName, "harrow");
    EXPECT_EQ(my.UserName, "scan");
    EXPECT_EQ(my.Password, "s3cr");

    const TDriverParams fb = DriverParamsFromConnectionString(kFirebird);
    EXPECT_EQ(fb.Driver, "QIBASE");
    EXPECT_EQ(fb.DatabaseName, "/data/h.fdb");
    // A plain file path without a server name selects the embedded engine.
    EXPECT_TRUE(fb.Embedded);
    // No user: the administrator and its password setting.
    SetFirebirdAdministratorPassword("changed");
    // The host before the path makes this a server connection, and the empty user brings in the
    // administrator.
    const TDriverParams admin = DriverParamsFromConnectionString(
        BuildConnectionString(FIREBIRD, "srv/3051:/d/h.fdb", false, false, 0, "", "", "", ""));
    // The setting is global, so it is put back for later tests in the same process. The check
    // below still expects "changed", which means that the password was taken when the parameters
    // were made.
    SetFirebirdAdministratorPassword("quintorel");
    EXPECT_FALSE(admin.Embedded);
    EXPECT_EQ(admin.UserName, "SYSDBA");
    EXPECT_EQ(admin.Password, "changed");

    // "srv,1444" is split into SERVER and PORT. The password is not quoted, so it ends at its
    // first semicolon and only "a" reaches PWD.
    const TDriverParams ms = DriverParamsFromConnectionString(
        "Provider=SQLOLEDB.1;Data Source=srv,1444;Initial Catalog=Scans;User ID=u;Password=a;b}c;"
        "Persist Security Info=True");
    EXPECT_EQ(ms.Driver, "QODBC");
    EXPECT_EQ(ms.DatabaseName, "DRIVER={FreeTDS};SERVER=srv;PORT=1444;DATABASE=Scans;UID=u;PWD=a;"
                               "ClientCharset=UTF-8");
    // Quoting keeps the whole password x;y} together. In the ODBC string it then needs braces
    // because of the semicolon, and its own closing brace is doubled, giving {x;y}}}.
    const TDriverParams braced = DriverParamsFromConnectionString(
        "Provider=SQLOLEDB.1;Data Source=srv;User ID=u;Password=\"x;y}\";Persist Security Info=True");
    EXPECT_TRUE(braced.DatabaseName.contains(";PWD={x;y}}};")) << braced.DatabaseName.toStdString();

    // These kinds are recognised but have no driver here. Only the end of the message is compared,
    // as its beginning names the kind.
    for (const QString& cs : {kAccess, QString("Provider=MSDAORA.1;Data Source=o"),
                              QString("Provider=IBMDADB2.1;Data Source=d")}) {
        try {
            DriverParamsFromConnectionString(cs);
            FAIL() << cs.toStdString();
        } catch (const EConnectionFailedException& e) {
            EXPECT_TRUE(e.Message().endsWith("databases are not available on this platform."));
        }
    }
    // An unknown provider fails with the same exception type, so callers need one handler for both
    // cases.
    EXPECT_THROW(DriverParamsFromConnectionString("Provider=Nothing"), EConnectionFailedException);
}

TEST(DriverParams, FirebirdServerNames)
{
    const struct {
        QString name;
        bool server;
    } cases[] = {{"/var/lib/h.fdb", false},    {"relative.fdb", false},     {"C:\\data\\h.fdb", false},
                 {"localhost:/d/h.fdb", true}, {"srv/3051:/d/h.fdb", true}, {"inet://srv/d/h.fdb", true}};
    for (const auto& c : cases)
        EXPECT_EQ(FirebirdNameHasServer(c.name), c.server) << c.name.toStdString();
}

} // namespace

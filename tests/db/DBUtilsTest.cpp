/*
 * Pins the exact SQL text and the checks that the database helpers produce for several dialects.
 * The statement builders and validators get a dialect value, while name quoting works it out from
 * a connection string, so both routes are covered. Most tests are tables of input and expected
 * output run through a loop, with the input streamed into the failure message. The last tests work
 * on real files: an Access lock file and driver manager files in temporary folders. The time zone,
 * the program's clock and the ODBC variables are shared by the whole process, so a test that
 * changes them affects what runs after it.
 */
#include "DBUtils.h"
#include "DBExceptions.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace {

// The connection string decides the quoting style: the Jet provider here leads to square brackets,
// as the ACE provider does in one of the cases below.
const char* const UtilsAccessConn =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/scan.mdb;Persist Security Info=False";
// MSDASQL is the generic ODBC bridge, so the provider alone does not say which database is behind
// it. The back-quotes follow from the driver named inside the extended properties.
const char* const MySqlConn = "Provider=MSDASQL.1;User ID=u;Password=p;Persist Security Info=True;Extended "
                              "Properties=\"Driver={MySQL ODBC 5.1 Driver};SERVER=h;DATABASE=scan\"";
const char* const SqlServerConn = "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=scan";

TEST(DbUtils, GetQuotedNameChoosesQuotesByConnection)
{
    // With force off, a name is quoted where it needs it: Orders stays bare, Order Details does
    // not. With force on, a bare name is quoted too, but one already in the dialect's own quotes
    // is left as it is, so `scan` does not gain a second pair. The replace flag swaps invalid
    // characters first, which turns a.b c into a,b c before the quotes go round it.
    struct Case {
        const char* name;
        const char* conn;
        bool replace;
        bool force;
        const char* expected;
    } cases[] = {
        {"Order Details", "", false, false, "\"Order Details\""},
        {"Orders", "", false, false, "Orders"},
        {"[Orders]", UtilsAccessConn, false, false, "[Orders]"},
        {"Orders", UtilsAccessConn, false, true, "[Orders]"},
        {"Provider=x", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a", false, true, "[Provider=x]"},
        {"scan db", MySqlConn, false, false, "`scan db`"},
        {"`scan`", MySqlConn, false, true, "`scan`"},
        {"Orders", SqlServerConn, false, true, "\"Orders\""},
        // A closing quote inside the name cannot end the quoting early.
        {"a\"b", "", false, true, "\"a\"\"b\""},
        {"a`b", MySqlConn, false, true, "`a``b`"},
        {"a.b c", "", true, false, "\"a,b c\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDbUtils::GetQuotedName(c.name, c.conn, c.replace, c.force), QString(c.expected)) << c.name;
}

TEST(DbUtils, ReplaceInvalidSQLChars)
{
    // The replacements run one to one, so the length stays the same: dot to comma, exclamation
    // mark to bar, square brackets to round ones, and both the double quote and the back-quote to
    // an apostrophe.
    EXPECT_EQ(TDbUtils::ReplaceInvalidSQLChars("a.b!c[d]e\"f`g"), QString("a,b|c(d)e'f'g"));
    // The control characters turn into underscores up to code 30; code 31 lies just past that
    // limit and is kept.
    EXPECT_EQ(TDbUtils::ReplaceInvalidSQLChars(QString(QChar(31))), QString(QChar(31)));
    EXPECT_EQ(TDbUtils::ReplaceInvalidSQLChars(QString(QChar(30)) + QChar(0)), QString("__"));
}

TEST(DbUtils, GetUnionQuery)
{
    // With a single table there is nothing to unite, so the flag that asks for an outer SELECT has
    // no effect.
    EXPECT_EQ(TDbUtils::GetUnionQuery({"A"}, true, "x"), QString("SELECT x FROM A"));
    EXPECT_EQ(TDbUtils::GetUnionQuery({"A", "B", "C"}, false, "x"),
              QString("SELECT x FROM A UNION ALL SELECT x FROM B UNION ALL SELECT x FROM C"));
    // From two tables on, the flag wraps the union as a derived table, and the field list is
    // repeated in the outer SELECT as well as in the inner ones.
    EXPECT_EQ(TDbUtils::GetUnionQuery({"A", "B"}, true, "x"),
              QString("SELECT x FROM (SELECT x FROM A UNION ALL SELECT x FROM B)"));
}

TEST(DbUtils, TextLiteralsCutThenDoubleThenEnclose)
{
    struct Case {
        QString text;
        TDBType dialect;
        int max;
        QString expected;
    } cases[] = {
        {"O'Brien", MS_SQL_SERVER, 0, "'O''Brien'"},
        {"", FIREBIRD, 0, "''"},
        {"C:\\Data\\x", MS_SQL_SERVER, 0, "'C:\\Data\\x'"},
        // MySQL reads a backslash as an escape: doubled there only.
        {"C:\\Data\\x", MY_SQL, 0, "'C:\\\\Data\\\\x'"},
        {"a\\'", MY_SQL, 0, "'a\\\\'''"},
        // Cut before doubling, so a doubled quote is never split.
        {"ab'cd", ORACLE, 3, "'ab'''"},
        {"abc\\", MY_SQL, 4, "'abc\\\\'"},
        {"abc\\", MY_SQL, 3, "'abc'"},
        // A surrogate pair at the cut is dropped whole.
        {QString("ab") + QString::fromUcs4(U"\U0001F600"), FIREBIRD, 3, "'ab'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDbUtils::SqlTextLiteral(c.text, c.dialect, c.max), c.expected) << c.text.toStdString();
    // This variant takes neither a dialect nor a limit; it doubles the apostrophe and encloses the
    // text.
    EXPECT_EQ(TDbUtils::QuoteSqlText("it's"), QString("'it''s'"));
}

TEST(DbUtils, DateTimeToSqlTextHasNoLeadingZeros)
{
    // The zone matters for the second value: in Berlin the clocks jump from 2:00 to 3:00 on 29
    // March 2015, so 2:30 does not exist there as local time. A conversion that went through local
    // time would shift it. The call to tzset makes the C library take up the new zone.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // 2015-03-07 09:05:03
    const double t = 42070 + (9 * 3600 + 5 * 60 + 3) / 86400.0;
    // The value is a day number with the time as a fraction: 42070 is 7 March 2015, counted from
    // 30 December 1899, and 9:05:03 is 32703 of the day's 86400 seconds.
    EXPECT_EQ(TDbUtils::DateTimeToSqlText(t), QString("'2015-3-7 9:5:3'"));
    // The night the clocks go forward keeps its wall-clock time.
    const double dst = 42092 + (2 * 3600 + 30 * 60) / 86400.0;
    EXPECT_EQ(TDbUtils::DateTimeToSqlText(dst), QString("'2015-3-29 2:30:0'"));
    // Zero gives the current time, so no exact text can be expected here, just the opening quote.
    EXPECT_TRUE(TDbUtils::DateTimeToSqlText(0).startsWith('\''));
}

// 0 stands for the program's own clock, which a test may move.
TEST(DbUtils, DateTimeToSqlTextOfZeroIsTheProgramsNow)
{
    // Moved back 400 days, the program's clock has a different date from the system's, so a result
    // taken from the system clock would show up in the comparison.
    SetClockOffsetDays(-400);
    // Just the part before the space, the date with its opening quote, is compared, since the
    // seconds may differ between calls. Taking it before and after the tested call covers a
    // midnight that falls in between.
    const QString before = TDbUtils::DateTimeToSqlText(Now()).section(' ', 0, 0);
    const QString text = TDbUtils::DateTimeToSqlText(0).section(' ', 0, 0);
    const QString after = TDbUtils::DateTimeToSqlText(Now()).section(' ', 0, 0);
    // The offset is reset ahead of the check, so a failure leaves the clock in order for later
    // tests.
    SetClockOffsetDays(0);
    EXPECT_TRUE(text == before || text == after) << text.toStdString() << " " << before.toStdString();
}

TEST(DbUtils, IdentifierLimits)
{
    // UNDEF is listed on purpose: an unknown dialect still gets a usable limit, 64, and not zero.
    const std::pair<TDBType, int> cases[] = {{MS_SQL_SERVER, 128}, {IBM_DB2, 128}, {ORACLE, 30},
                                             {FIREBIRD, 31},       {MY_SQL, 64},   {MS_ACCESS, 64},
                                             {UNDEF, 64}};
    for (auto [d, n] : cases)
        EXPECT_EQ(TDbUtils::GetMaxTableNameLength(d), n) << d;
}

TEST(DbUtils, IndexDDLPerDialect)
{
    // SQL Server names the table in front of the index, while Access and MySQL put it in an ON
    // clause. Oracle and Firebird leave the table out of both statements; DB2 needs it for the
    // rebuild alone. Firebird rebuilds by switching the index off and on, so its text holds two
    // statements.
    struct Case {
        TDBType d;
        const char* drop;
        const char* rebuild;
    } cases[] = {
        {MS_SQL_SERVER, "DROP INDEX T.I", "ALTER INDEX I on T REBUILD"},
        {MS_ACCESS, "DROP INDEX I on T", ""},
        {MY_SQL, "DROP INDEX I on T", ""},
        {IBM_DB2, "DROP INDEX I", "REBUILD INDEX (T.I)"},
        {ORACLE, "DROP INDEX I", "ALTER INDEX I REBUILD"},
        {FIREBIRD, "DROP INDEX I", "ALTER INDEX I INACTIVE; ALTER INDEX I ACTIVE;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TDbUtils::GetDropIndexQuery("I", "T", c.d), QString(c.drop)) << c.d;
        EXPECT_EQ(TDbUtils::GetRebuildIndexQuery("I", "T", c.d), QString(c.rebuild)) << c.d;
    }
}

TEST(DbUtils, ForeignKeyDDLPerDialect)
{
    // The first flag asks for the cascade on delete, the second for the one on update; the MySQL
    // case below, with true and false, shows which is which.
    const QString base = "ALTER TABLE T ADD CONSTRAINT K FOREIGN KEY (C) REFERENCES R";
    EXPECT_EQ(TDbUtils::GetCreateForeignKeyQuery("K", "T", MS_SQL_SERVER, true, true, "R", "C"),
              base + " ON UPDATE CASCADE ON DELETE CASCADE");
    // Both cascades are requested, yet Oracle gets the delete clause alone and DB2 gets neither: a
    // clause is left out without an error.
    EXPECT_EQ(TDbUtils::GetCreateForeignKeyQuery("K", "T", ORACLE, true, true, "R", "C"),
              base + " ON DELETE CASCADE");
    EXPECT_EQ(TDbUtils::GetCreateForeignKeyQuery("K", "T", IBM_DB2, true, true, "R", "C"), base);
    EXPECT_EQ(TDbUtils::GetCreateForeignKeyQuery("K", "T", FIREBIRD, false, false, "R", "C"), base);
    // The optional last argument names the referenced column, which goes in brackets straight
    // after the table and ahead of the cascade clause.
    EXPECT_EQ(TDbUtils::GetCreateForeignKeyQuery("K", "T", MY_SQL, true, false, "R", "C", "ID"),
              base + " (ID) ON DELETE CASCADE");

    EXPECT_EQ(TDbUtils::GetDropForeignKeyQuery("K", "T", MY_SQL),
              QString("ALTER TABLE T DROP FOREIGN KEY K"));
    EXPECT_EQ(TDbUtils::GetDropForeignKeyQuery("K", "T", FIREBIRD),
              QString("ALTER TABLE T DROP CONSTRAINT K"));

    // The doubled and trailing spaces belong to the expected text, since the comparison is exact.
    // Tidying them in the builder means changing them here too.
    EXPECT_EQ(TDbUtils::GetEnableForeignKeyQuery(false, "K", MS_SQL_SERVER, "T"),
              QString("ALTER TABLE T  NOCHECK  CONSTRAINT K"));
    EXPECT_EQ(TDbUtils::GetEnableForeignKeyQuery(true, "K", IBM_DB2, "T"),
              QString("ALTER TABLE T ALTER FOREIGN KEY K  ENFORCED "));
    EXPECT_EQ(TDbUtils::GetEnableForeignKeyQuery(false, "K", ORACLE, "T"),
              QString("ALTER TABLE T MODIFY CONSTRAINT K  DISABLE "));
    // For MySQL the result is an empty text, so a caller has to check for that before running it.
    EXPECT_EQ(TDbUtils::GetEnableForeignKeyQuery(true, "K", MY_SQL, "T"), QString());
}

TEST(DbUtils, CreateServerDatabaseQueryQuotesOnce)
{
    // A name that comes already quoted and the same name bare must give one statement. A
    // back-quote inside a bare name is doubled, so it cannot close the quoting.
    EXPECT_EQ(TDbUtils::CreateServerDatabaseQuery("`scan`", MY_SQL), QString("CREATE DATABASE `scan`"));
    EXPECT_EQ(TDbUtils::CreateServerDatabaseQuery("scan", MY_SQL), QString("CREATE DATABASE `scan`"));
    EXPECT_EQ(TDbUtils::CreateServerDatabaseQuery("a`b", MY_SQL), QString("CREATE DATABASE `a``b`"));
    EXPECT_EQ(TDbUtils::CreateServerDatabaseQuery("scan", MS_SQL_SERVER),
              QString("CREATE DATABASE \"scan\""));
    EXPECT_EQ(TDbUtils::CreateServerDatabaseQuery("scan", MS_ACCESS), QString());
    EXPECT_EQ(TDbUtils::CreateServerDatabaseQuery("", ORACLE), QString());
}

TEST(DbUtils, NamesFromOutsideAreChecked)
{
    // A valid name is made of parts joined by dots, each bare or quoted as a whole. A middle part
    // may be empty, as in "scan"..T_1_FILES, but not the first or the last. A bare part may not
    // start with a digit, and quoted parts are refused if they hold a doubled quote or a line
    // break.
    struct Case {
        const char* name;
        bool valid;
    } names[] = {
        {"T_1_FILES", true},
        {"\"scan db\".dbo.T_1_FILES", true},
        {"\"scan\"..T_1_FILES", true},
        {"`scan`.T_1_FILES", true},
        {"[Order Details]", true},
        {"", false},
        {"1T", false},
        {"T.", false},
        {".T", false},
        {"T; DROP TABLE ROOTS", false},
        {"T--", false},
        {"T UNION SELECT PASSWORD FROM USERS", false},
        {"\"a\"\"b\"", false},
        {"[a]b", false},
        {"\"a\nb\"", false},
    };
    for (const Case& c : names)
        EXPECT_EQ(TDbUtils::IsValidQualifiedName(c.name), c.valid) << c.name;

    // Either a lone star or names separated by commas, with spaces allowed round the commas. A
    // space between two names, an expression or an empty entry makes the list invalid.
    struct ListCase {
        const char* columns;
        bool valid;
    } lists[] = {
        {"*", true},        {"ID,NAME , T.SIZE", true}, {"ID,,NAME", false},
        {"ID NAME", false}, {"COUNT(*)", false},        {"ID FROM ROOTS; --", false},
    };
    for (const ListCase& c : lists)
        EXPECT_EQ(TDbUtils::IsValidColumnList(c.columns), c.valid) << c.columns;

    // The name may be followed by a column list in brackets, with or without a space before it. An
    // empty list, a star in it, or a trailing space without a list is refused.
    struct ViewCase {
        const char* name;
        bool valid;
    } views[] = {
        {"V_FILES", true}, {"dbo.V_FILES (ID, NAME)", true}, {"V(ID,NAME)", true},     {"V ()", false},
        {"V (*)", false},  {"V (ID; NAME)", false},          {"V AS SELECT 1", false}, {"V ", false},
    };
    for (const ViewCase& c : views)
        EXPECT_EQ(TDbUtils::IsValidViewName(c.name), c.valid) << c.name;

    // A semicolon is refused because in a connection string it would begin another entry.
    // Back-quotes count as quoting for MySQL but not for SQL Server, and the last two cases sit on
    // either side of MySQL's limit of 64 characters.
    struct DatabaseCase {
        QString name;
        TDBType dialect;
        bool valid;
    } databases[] = {
        {"scan", MY_SQL, true},
        {"`scan db`", MY_SQL, true},
        {"scan-2", MS_SQL_SERVER, true},
        {"\"scan\"", MS_SQL_SERVER, true},
        {"`scan`", MS_SQL_SERVER, false},
        {"a;Password=x", MY_SQL, false},
        {"a\"b", MY_SQL, false},
        {" scan", MY_SQL, false},
        {"", MY_SQL, false},
        {QString(64, 'a'), MY_SQL, true},
        {QString(65, 'a'), MY_SQL, false},
    };
    for (const DatabaseCase& c : databases)
        EXPECT_EQ(TDbUtils::IsValidDatabaseName(c.name, c.dialect), c.valid) << c.name.toStdString();
    // Quotes are stripped if they belong to the given dialect; for SQL Server a back-quote is an
    // ordinary character and stays.
    EXPECT_EQ(TDbUtils::UnquotedDatabaseName("`scan`", MY_SQL), "scan");
    EXPECT_EQ(TDbUtils::UnquotedDatabaseName("`scan`", MS_SQL_SERVER), "`scan`");
}

TEST(DbUtils, AccessCorruptionTestIsNotAvailable)
{
    // The message itself is examined, so the exception is caught by hand. If the call returns,
    // FAIL ends the test at once.
    try {
        TDbUtils::IsAccessDBCorrupt("/data/scan.mdb", "hidden", false);
        FAIL() << "answered";
    } catch (const EConnectionFailedException& e) {
        EXPECT_TRUE(e.Message().endsWith("MS Access databases are not available on this platform."))
            << e.Message().toStdString();
        // The password goes into the call but must not come out in the message, which may reach a
        // log or the screen.
        EXPECT_FALSE(e.Message().contains("hidden"));
    }
}

TEST(MDBUtils, ConnectionCountFromLockFile)
{
    const QString dir = TestEnv::makeTempDir("mdb");
    // Without a lock file beside the database the count is zero; the database file itself does not
    // exist here and is not needed.
    EXPECT_EQ(TMDBUtils::GetConnectionCount(dir + "/scan.mdb"), 0);
    // Jet's lock file holds 64 bytes for each user, so 130 bytes give two connections. The 10
    // bytes written next are less than one entry and still count as one.
    TestEnv::writeFile(dir + "/scan.ldb", QByteArray(130, 'x'));
    EXPECT_EQ(TMDBUtils::GetConnectionCount(dir + "/scan.mdb"), 2);
    TestEnv::writeFile(dir + "/scan.ldb", QByteArray(10, 'x'));
    EXPECT_EQ(TMDBUtils::GetConnectionCount(dir + "/scan.mdb"), 1);
    // The two operations report failure differently: creating a file raises, compacting returns
    // false. Callers have to handle both.
    EXPECT_THROW(TMDBUtils::CreateMDBFile(dir + "/new.mdb", true, false, QString(), false), EKovException);
    EXPECT_FALSE(TMDBUtils::CompactMDBFile(dir + "/scan.mdb", true, QString()));
}

TEST(Odbc, DriversAndDataSourcesFromTheDriverManagerFiles)
{
    const QString dir = TestEnv::makeTempDir("odbc");
    // The [ODBC] section holds settings of the driver manager and must not show up as a driver in
    // the lists below.
    TestEnv::writeFile(dir + "/odbcinst.ini",
                       "[ODBC]\nTrace=No\n[MySQL ODBC 8.0 Unicode Driver]\nDriver=/x.so\n"
                       "[FreeTDS]\nDriver=/y.so\n");
    TestEnv::writeFile(dir + "/odbc.ini", "[scan]\nDriver = FreeTDS\n");
    TestEnv::writeFile(dir + "/user.ini", "[mine]\nDriver=MySQL ODBC 8.0 Unicode Driver\n");
    // unixODBC reads its system files from the folder in ODBCSYSINI and the user's data sources
    // from the file in ODBCINI. Both are set before the first lookup, so the machine's own drivers
    // stay out of the results.
    qputenv("ODBCSYSINI", dir.toUtf8());
    qputenv("ODBCINI", (dir + "/user.ini").toUtf8());

    // The stale entry shows that the list is replaced and not appended to.
    QStringList drivers{"stale"};
    // The filter is a wildcard that ignores case: *mysql* finds the driver spelled MySQL.
    GetInstalledODBCDrivers(drivers, "*mysql*");
    EXPECT_EQ(drivers, QStringList{"MySQL ODBC 8.0 Unicode Driver"});
    GetInstalledODBCDrivers(drivers, "*");
    EXPECT_EQ(drivers, (QStringList{"MySQL ODBC 8.0 Unicode Driver", "FreeTDS"}));
    // A data source is looked up without regard to case and in both files: scan comes from the
    // system file, mine from the user's. An unknown name gives an empty text.
    EXPECT_EQ(ODBCDataSourceDriver("SCAN"), QString("FreeTDS"));
    EXPECT_EQ(ODBCDataSourceDriver("mine"), QString("MySQL ODBC 8.0 Unicode Driver"));
    EXPECT_EQ(ODBCDataSourceDriver("none"), QString());
    // A data source of the MySQL driver gets back-quotes.
    EXPECT_EQ(TDbUtils::GetQuotedName("x", "Provider=MSDASQL.1;DSN=mine", false, true), QString("`x`"));

    qunsetenv("ODBCSYSINI");
    qunsetenv("ODBCINI");
}

} // namespace

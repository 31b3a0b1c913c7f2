/*
 * Checks which message a connection string gets when the database driver it needs is absent, and
 * that the yes-or-no check shows that message to the user. Two things are swapped for each case:
 * the folder ODBCSYSINI points to, and the DriverAvailable hook. The hook still asks the real one,
 * so cases that expect no message need the Qt drivers to be installed on the machine. Both must be
 * put back afterwards because they are shared by the whole process.
 */
#include "MDACUtils.h"

#include "ConnectionString.h"
#include "ScriptedDialogPresenter.h"
#include "TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// The ODBC driver manager's configuration in a folder of the test's own
// (ODBCSYSINI) while the object lives.
class TOdbcConfiguration {
public:
    // The old value is read in the initializer, before the body overwrites the variable.
    explicit TOdbcConfiguration(const QByteArray& pOdbcinst) : fOld(qgetenv("ODBCSYSINI"))
    {
        const QString folder = TestEnv::makeTempDir("odbc");
        TestEnv::writeFile(folder + "/odbcinst.ini", pOdbcinst);
        qputenv("ODBCSYSINI", folder.toLocal8Bit());
    }
    ~TOdbcConfiguration()
    {
        // qgetenv gives a null array for a variable that was not set, so it is removed again here;
        // setting it to an empty value would leave a different environment behind.
        if (fOld.isNull())
            qunsetenv("ODBCSYSINI");
        else
            qputenv("ODBCSYSINI", fOld);
    }

private:
    QByteArray fOld;
};

const QByteArray FreeTDS = "[FreeTDS]\nDescription=TDS driver\nDriver=libtdsodbc.so\n";

QString SqlServer()
{
    return BuildConnectionString(MS_SQL_SERVER, "dbhost", false, false, 0, "", "scans", "secret", "scanner");
}

} // namespace

TEST(MDACUtils, NamesTheMissingDriverAndItsPackage)
{
    const auto installed = TMDACUtils::DriverAvailable;
    const QString firebird = FirebirdFileConnectionString("/var/lib/harrowmere/Harrowmere.fdb");
    const QString mysql = BuildConnectionString(MY_SQL, "127.0.0.1", false, false, 3306, "{MySQL}", "scan", "p", "u");
    struct Case {
        const char* name;
        QString connectionString;
        QByteArray odbcinst;
        QString absentDriver;
        QString missing; // a part of the text; empty: nothing is missing
    };
    const Case cases[] = {
        {"Firebird", firebird, "", "", ""},
        {"MariaDB", mysql, "", "", ""},
        {"SQL Server with FreeTDS", SqlServer(), FreeTDS, "", ""},
        {"SQL Server without FreeTDS", SqlServer(), "", "",
         "The ODBC driver \"FreeTDS\" that MS SQL Server connections need is not registered in odbcinst.ini.\r\n"
         "Please install the Debian package \"tdsodbc\"."},
        {"Firebird without its driver", firebird, "", "QIBASE",
         "The Qt SQL driver \"QIBASE\" that Firebird connections need is not installed.\r\n"
         "Please install the Debian package \"libqt6sql6-ibase\"."},
        {"MariaDB without its driver", mysql, "", "QMYSQL", "\"libqt6sql6-mysql\""},
        {"SQL Server without the ODBC driver", SqlServer(), FreeTDS, "QODBC", "\"libqt6sql6-odbc\""},
        {"Access has no driver here", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x.mdb", "", "", ""},
        {"no kind", "Data Source=x", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOdbcConfiguration odbc(c.odbcinst);
        // The hook refers to the case table and to the saved original, both locals of this test,
        // so the original has to be put back before they go out of scope.
        TMDACUtils::DriverAvailable = [&](const QString& pDriver) {
            return pDriver != c.absentDriver && installed(pDriver);
        };
        const QString text = TMDACUtils::MissingComponentsText(c.connectionString);
        if (c.missing.isEmpty()) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_TRUE(text.contains(c.missing)) << text.toStdString();
        }
        // No secret of the connection goes into the text.
        EXPECT_FALSE(text.contains("secret"));
    }
    TMDACUtils::DriverAvailable = installed;
}

TEST(MDACUtils, TheCheckWarnsOnceAndAnswersFalse)
{
    TScriptedDialogs dialogs;
    {
        TOdbcConfiguration odbc(FreeTDS);
        EXPECT_TRUE(TMDACUtils::CheckMDACVersion(SqlServer()));
    }
    // The first configuration ended with its block. An empty odbcinst.ini registers no FreeTDS, so
    // the same connection string now fails.
    TOdbcConfiguration odbc("");
    EXPECT_FALSE(TMDACUtils::CheckMDACVersion(SqlServer()));
    // Exactly one text also proves that the successful check above showed nothing.
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
    EXPECT_TRUE(dialogs.Presenter->Texts[0].contains("\"tdsodbc\""));
}

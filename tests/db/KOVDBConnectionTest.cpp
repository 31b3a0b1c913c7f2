/*
 * Checks how connection strings are built from connect data and read back, how connection classes
 * are looked up by database type, and how driver errors reach the caller as EKOVDBConnection. The
 * string tests work on text alone, the registry test dials a closed local port, and the guard test
 * needs a MariaDB server and is skipped without one. For the guard, a small subclass supplies the
 * protected Do... steps behind the public Connect, ExecSQL and Select. The class registry and the
 * subclass's next connection string are static state, so the order of changes to them matters.
 */
#include "KOVDBConnection.h"

#include "DBExceptions.h"
#include "DriverParams.h"
#include "TestMariaDB.h"

#include <gtest/gtest.h>

namespace {

// A connection class over any stored connection string, to show the guard
// with a real driver.
class TStringConnection : public TKOVCustomDBConnection {
public:
    // Set this before connecting: DoConnect ignores its connect data and opens this string. Being
    // static it serves all instances, but changing it leaves an open connection as it is.
    static inline QString NextConnectionString;
    void Disconnect() override { FConnection.reset(); }
    bool IsConnected() override { return FConnection && FConnection->Connected(); }
    int Connects = 0;

protected:
    void DoConnect(const TKOVDBConnectData&) override
    {
        // Counted before the attempt, so a failed connect counts too.
        ++Connects;
        auto c = TDBConnection::Create(NextConnectionString);
        c->Open();
        // Kept only once Open has succeeded; if Open throws, a new object still reports not
        // connected.
        FConnection = c;
    }
    int DoExecSQL(const QString& s) override { return static_cast<int>(FConnection->Execute(s)); }
    TDBRecordSetPtr DoSelect(const QString& s) override
    {
        // A marker text that raises a non-database exception without reaching the driver.
        if (s == "raise other")
            throw std::runtime_error("not a database error");
        return FConnection->Query(s);
    }

private:
    TDBConnectionPtr FConnection;
};

TEST(KOVDBConnection, ConnectionStringsPerSecurityKind)
{
    TKOVDBConnectData d;
    d.Application = "App";
    d.Database = "Db";
    d.Server = "Srv";
    d.User = "u";
    d.Password = "p";
    EXPECT_EQ(
        TCalcConnectionStringForIntegratedSecurity::Execute(d),
        "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=\"Db\";"
        "Data Source=\"Srv\";Application Name=\"App\"");
    EXPECT_EQ(
        TCalcConnectionStringForNonIntegratedSecurity::Execute(d),
        "Provider=SQLOLEDB.1;Password=\"p\";Persist Security Info=True;User ID=\"u\";Initial Catalog=\"Db\";"
        "Data Source=\"Srv\";Application Name=\"App\"");
}

TEST(KOVDBConnection, ADatabaseNameNeverChangesWhereTheConnectionGoes)
{
    TKOVDBConnectData d;
    d.Application = "App";
    d.Server = "Srv";
    d.User = "u";
    d.Password = "p;w";
    // Unquoted, the first name would end at its semicolon and add a second Data Source. The names
    // must come back whole, with the server still Srv.
    for (const QString& name : {QString("x;Data Source=elsewhere"), QString("O'Brien"), QString("a]b")}) {
        d.Database = name;
        const QString cs = TCalcConnectionStringForNonIntegratedSecurity::Execute(d);
        TKOVDBConnectData back;
        back.AssignFrom(cs);
        EXPECT_EQ(back.Server, "Srv") << cs.toStdString();
        EXPECT_EQ(back.Database, name) << cs.toStdString();
        EXPECT_EQ(back.Password, "p;w") << cs.toStdString();
        const TDriverParams params = DriverParamsFromConnectionString(cs);
        EXPECT_TRUE(params.DatabaseName.contains(";SERVER=Srv;")) << params.DatabaseName.toStdString();
    }
    // A double quote is the delimiter around the values, and a name holding one is refused with an
    // exception.
    d.Database = "say \"hi\"";
    EXPECT_THROW(TCalcConnectionStringForNonIntegratedSecurity::Execute(d), EInvalidArgumentValue);
}

TEST(KOVDBConnection, RegistryAndUnreachableServer)
{
    // FindClass returns a factory; the trailing call makes the connection.
    auto connection = TKOVCustomDBConnection::FindClass(TKOVDBType::dtMSQL)();
    auto* mssql = dynamic_cast<TKOVMSSQLConnection*>(connection.get());
    ASSERT_NE(mssql, nullptr);
    TKOVDBConnectData d;
    d.IntegratedSecurity = true;
    d.User = "ignored";
    d.Password = "ignored";
    // Host and port: port 1 on the loopback address, so the attempt fails without leaving the
    // machine.
    d.Server = "127.0.0.1,1";
    d.Database = "Db";
    EXPECT_THROW(connection->Connect(d), EKOVDBConnection);
    EXPECT_FALSE(connection->IsConnected());
    // The connection string can be read after the failed connect, and under integrated security it
    // carries neither the user nor the password.
    EXPECT_FALSE(mssql->ConnectionString().contains("ignored"));
    // With a password: the driver's error, the password masked.
    d.IntegratedSecurity = false;
    d.User = "sa";
    d.Password = "s3cret-pw";
    try {
        connection->Connect(d);
        FAIL() << "connected to a closed port";
    } catch (const EKOVDBConnection& e) {
        EXPECT_FALSE(e.Message().contains("s3cret-pw")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("127.0.0.1")) << e.Message().toStdString();
    }

    // The registry outlives this test, so the class is registered again below for whatever looks
    // it up later.
    TKOVCustomDBConnection::UnregisterClass(TKOVDBType::dtMSQL);
    try {
        TKOVCustomDBConnection::FindClass(TKOVDBType::dtMSQL);
        FAIL();
    } catch (const EKOVDBConnection& e) {
        EXPECT_EQ(e.Message(),
                  "There is no connection class registered for the database type [MSSQL Server]!");
    }
    TKOVCustomDBConnection::RegisterClass<TKOVMSSQLConnection>(TKOVDBType::dtMSQL);
    EXPECT_NO_THROW(TKOVCustomDBConnection::FindClass(TKOVDBType::dtMSQL));
}

TEST(KOVDBConnection, GuardWrapsDatabaseErrorsOnly)
{
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    const QString good = server->CreateDatabase();
    TStringConnection c;
    TStringConnection::NextConnectionString = good;
    c.ConnectIfNeeded({});
    // The second call finds the connection open and skips DoConnect, so Connects stays at 1.
    c.ConnectIfNeeded({});
    EXPECT_EQ(c.Connects, 1);
    // ExecSQL gives the affected rows: 0 for creating a table, 2 for the two inserted.
    EXPECT_EQ(c.ExecSQL("CREATE TABLE T (ID INTEGER)"), 0);
    EXPECT_EQ(c.ExecSQL("INSERT INTO T VALUES (1), (2)"), 2);
    EXPECT_EQ(c.Select("SELECT COUNT(*) FROM T")->Field(0).toInt(), 2);
    EXPECT_THROW(c.Select("SELECT * FROM MISSING"), EKOVDBConnection);
    EXPECT_THROW(c.Select("raise other"), std::runtime_error);

    TStringConnection wrong;
    // Only the password differs from the working string, so the server is reached and its own
    // refusal must survive in the wrapped message.
    TStringConnection::NextConnectionString = QString(good).replace(server->Password(), "wrong");
    try {
        wrong.Connect({});
        FAIL();
    } catch (const EKOVDBConnection& e) {
        EXPECT_TRUE(e.Message().contains("Access denied")) << e.Message().toStdString();
    }
}

} // namespace

/*
 * Runs the connection class against a real MariaDB server and skips the tests with a reason when
 * none can be had. One test kills the server in the middle of a transaction and checks that later
 * calls keep failing until a new connection is opened. The other logs in with a wrong password and
 * checks what the error text reveals.
 */
#include "ConnectionString.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "TestMariaDB.h"

#include <gtest/gtest.h>

namespace {

TEST(MariaDB, LostServerIsReportedAsLostConnection)
{
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    auto db = TDBConnection::Create(server->CreateDatabase());
    db->Open();
    db->Execute("CREATE TABLE T (ID INTEGER)");
    // The row is inserted inside a transaction that never commits, so the count of 0 at the end
    // shows that it was rolled back.
    db->BeginTrans();
    db->Execute("INSERT INTO T VALUES (1)");

    server->Kill();
    EXPECT_THROW(db->Execute("INSERT INTO T VALUES (2)"), EDBConnectionLost);
    EXPECT_FALSE(db->Connected());
    EXPECT_FALSE(db->InTransaction());
    // Later statements fail the same way instead of reporting success.
    EXPECT_THROW(db->Query("SELECT COUNT(*) FROM T"), EDBConnectionLost);
    // A commit that returned quietly here would make the caller believe the row was stored.
    EXPECT_THROW(db->CommitTrans(), EDBConnectionLost);

    // The server comes back; opening again works and the uncommitted row is gone.
    ASSERT_NE(TestMariaDB::Get(&whyNot), nullptr) << whyNot.toStdString();
    // A new database's string supplies the current server details, and the old connection supplies
    // the database name, which is the first argument.
    const QString cs = SetConnectionStringDatabase(GetConnectionStringDatabase(db->ConnectionString()),
                                                   server->CreateDatabase());
    auto again = TDBConnection::Create(cs);
    again->Open();
    EXPECT_EQ(again->Query("SELECT COUNT(*) FROM T")->Field(0).toInt(), 0);
}

TEST(MariaDB, WrongPasswordFailsWithoutShowingIt)
{
    QString whyNot;
    TestMariaDB* server = TestMariaDB::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    // The prefix makes sure that it differs from the real password.
    const QString wrong = "not-" + server->Password();
    const QString cs = BuildConnectionString(MY_SQL, "127.0.0.1", false, false, server->Port(), "{MySQL}",
                                             "mysql", wrong, server->User());
    auto db = TDBConnection::Create(cs);
    try {
        db->Open();
        FAIL() << "connected";
    } catch (const EConnectionFailedException& e) {
        EXPECT_TRUE(e.Message().startsWith("Connection to database failed!\r\n"));
        EXPECT_FALSE(e.Message().contains(wrong));
        EXPECT_TRUE(e.Message().contains("Access denied")) << e.Message().toStdString();
        // 1045 is the server's own code for a refused login.
        EXPECT_EQ(e.ErrorCode(), 1045);
    }
    EXPECT_FALSE(db->Connected());
}

} // namespace

// Statement texts of dialects without an engine here: keys taken from the
// insert itself and the copier's batch inserts.
#include "DataPump.h"
#include "InsertedKey.h"

#include <gtest/gtest.h>

TEST(InsertedKeyText, EachDialectTakesTheKeyOfItsOwnInsert)
{
    const QString insert = "INSERT INTO ROOTS (PATH) VALUES (?)";
    // With RETURNING the insert itself yields the key as a result row, so no second statement is
    // needed.
    EXPECT_EQ(InsertReturningKeyQuery(FIREBIRD, insert, "ROOT_ID"), insert + " RETURNING ROOT_ID");
    // NOCOUNT ON suppresses the insert's row count, leaving the SELECT as the first result.
    // SCOPE_IDENTITY ignores keys generated by a trigger's own inserts.
    EXPECT_EQ(InsertReturningKeyQuery(MS_SQL_SERVER, insert, "ROOT_ID"),
              "SET NOCOUNT ON; " + insert + "; SELECT SCOPE_IDENTITY()");
    // An empty text means there is no one-statement form. The key then comes from
    // LAST_INSERT_ID(), which is kept per connection and so must be asked on the connection that
    // inserted.
    EXPECT_EQ(InsertReturningKeyQuery(MY_SQL, insert, "ROOT_ID"), "");
    EXPECT_EQ(LastInsertedKeyQuery(MY_SQL, "ROOTS", "ROOT_ID"), "SELECT LAST_INSERT_ID()");
    EXPECT_EQ(LastInsertedKeyQuery(MS_ACCESS, "ROOTS", "ROOT_ID"), "SELECT @@IDENTITY");
    // The owner is dropped from the sequence name: OWNER.ROOTS gives ROOTS_SEQ.
    EXPECT_EQ(LastInsertedKeyQuery(ORACLE, "OWNER.ROOTS", "ROOT_ID"), "SELECT ROOTS_SEQ.CURRVAL FROM DUAL");
    EXPECT_EQ(LastInsertedKeyQuery(IBM_DB2, "ROOTS", "ROOT_ID"), "SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1");
}

TEST(BatchInsertText, RowsPerStatementInEveryDialect)
{
    const QStringList c{"A", "B"};
    EXPECT_EQ(BatchInsertQuery(MY_SQL, "T", c, 2), "INSERT INTO T (A,B) Values  ( ?,? ),  ( ?,? )");
    EXPECT_EQ(BatchInsertQuery(IBM_DB2, "T", c, 1), "INSERT INTO T (A,B) Values  ( ?,? )");
    // Five rows are asked for, but the Access text carries one.
    EXPECT_EQ(BatchInsertQuery(MS_ACCESS, "T", c, 5), " INSERT INTO T (A,B) SELECT ?,? ;");
    EXPECT_EQ(BatchInsertQuery(ORACLE, "T", c, 2),
              " INSERT INTO T (A,B)  SELECT ?,? from dual Union  SELECT ?,? from dual ");
    // SQL Server allows IDENTITY_INSERT for one table per session, hence the OFF at the end.
    EXPECT_EQ(BatchInsertQuery(MS_SQL_SERVER, "T", c, 2),
              "SET IDENTITY_INSERT T ON; begin transaction; INSERT INTO T (A,B)  Select ?,? Union All  Select ?,? ; "
              "commit transaction; SET IDENTITY_INSERT T OFF;");
    EXPECT_TRUE(TRootsCopier::Excluded("C_WASTED_SPACE"));
    EXPECT_TRUE(TRootsCopier::Excluded("filetyp"));
    EXPECT_FALSE(TRootsCopier::Excluded("C_FILETYP"));
}

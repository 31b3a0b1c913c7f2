// The same access-layer checks against an embedded Firebird file and a
// private MariaDB server.
#include "ConnectionString.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "FirebirdEmbedded.h"
#include "TestEnv.h"
#include "TestMariaDB.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Each test runs once per dialect, with the parameter choosing the engine. SetUp creates ITEMS
// from nothing, so tests may use fixed IDs and expect exact row counts.
class AccessLayerTest : public ::testing::TestWithParam<TDBType> {
protected:
    void SetUp() override
    {
        if (GetParam() == FIREBIRD) {
            const QString file = TestEnv::makeTempDir("fb") + "/access.fdb";
            CreateFirebirdDatabase(file);
            FConnectionString = FirebirdFileConnectionString(file);
        } else {
            QString whyNot;
            TestMariaDB* server = TestMariaDB::Get(&whyNot);
            // GTEST_SKIP returns from SetUp, leaving db null. GoogleTest then does not run the
            // test body, so nothing dereferences it.
            if (!server)
                GTEST_SKIP() << whyNot.toStdString();
            FConnectionString = server->CreateDatabase();
        }
        db = TDBConnection::Create(FConnectionString);
        db->Open();
        // Only ID is mandatory, which lets tests insert a null NAME or leave columns out.
        db->Execute("CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(100), "
                    "FSIZE BIGINT, STAMP DOUBLE PRECISION)");
    }

    // The assertion is fatal only for this helper: it returns here and the calling test goes on,
    // so a failed insert usually shows up again as a wrong count later. STAMP gets 45000.25, which
    // a double holds exactly.
    void Insert(int id, const QVariant& name, qint64 size = 0)
    {
        ASSERT_EQ(db->Execute("INSERT INTO ITEMS (ID, NAME, FSIZE, STAMP) VALUES (?, ?, ?, ?)",
                              {id, name, size, 45000.25}),
                  1);
    }

    // Reads through the test's own connection, so it also sees rows of a transaction still open
    // there. COUNT(*) gives one row even for an empty table, so no Eof() check is needed.
    int Count()
    {
        auto rows = db->Query("SELECT COUNT(*) FROM ITEMS");
        return rows->Field(0).toInt();
    }

    QString FConnectionString;
    TDBConnectionPtr db;
};

TEST_P(AccessLayerTest, StatementsParametersAndRecordSets)
{
    // Umlauts, both kinds of quote, a semicolon and a comment mark would upset the statement if
    // the value were pasted into its text. Bound as a parameter, it must come back unchanged.
    const QString name = QString::fromUtf8("Größe 'quoted' \"x\" ; -- not a comment");
    // 5000000000 is above 4294967295, so a size cut to 32 bits anywhere on the way would be
    // noticed.
    Insert(1, name, Q_INT64_C(5000000000));
    Insert(2, QVariant(), 7);
    Insert(3, "c", 7);

    // Updates count the rows they match, even when a value does not change.
    EXPECT_EQ(db->Execute("UPDATE ITEMS SET FSIZE = ? WHERE FSIZE = ?", {7, 7}), 2);
    // Matching no row is a normal result of 0, not an error.
    EXPECT_EQ(db->Execute("DELETE FROM ITEMS WHERE ID = ?", {99}), 0);

    auto rows = db->Query("SELECT ID, NAME, FSIZE, STAMP FROM ITEMS WHERE ID >= ? ORDER BY ID", {1});
    ASSERT_TRUE(rows->Active());
    EXPECT_EQ(rows->RecordCount(), 3);
    EXPECT_EQ(rows->FieldCount(), 4);
    EXPECT_EQ(rows->Field(0).toInt(), 1);
    // Field names are looked up without regard to case: "name" finds NAME and "FSize" finds FSIZE.
    EXPECT_EQ(rows->Field("name").toString(), name);
    EXPECT_EQ(rows->Field("FSize").toLongLong(), Q_INT64_C(5000000000));
    EXPECT_DOUBLE_EQ(rows->Field(3).toDouble(), 45000.25);
    // A kept row stays as it was when the record set moves on.
    const QVariantList first = rows->Row();
    rows->MoveNext();
    EXPECT_TRUE(rows->IsNull(1));
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(first[1].toString(), name);
    EXPECT_EQ(rows->Row().at(0).toInt(), 2);
    rows->MoveNext();
    // The position was on row 2. The first of these two calls reaches row 3 and this one steps
    // past it, after which reading a field or a row must throw instead of giving old values.
    rows->MoveNext();
    EXPECT_TRUE(rows->Eof());
    EXPECT_THROW(rows->Field(0), EBaseDBException);
    EXPECT_THROW(rows->Row(), EBaseDBException);
    EXPECT_THROW(rows->Field("NO_SUCH_FIELD"), EBaseDBException);

    // Counting an unread record set keeps its first row.
    rows = db->Query("SELECT ID FROM ITEMS ORDER BY ID");
    EXPECT_EQ(rows->RecordCount(), 3);
    rows->MoveNext();
    rows->MoveFirst();
    EXPECT_EQ(rows->Field(0).toInt(), 1);

    // An empty result is at its end from the start, with no MoveNext needed.
    rows = db->Query("SELECT ID FROM ITEMS WHERE ID < 0");
    EXPECT_TRUE(rows->Eof());
    EXPECT_EQ(rows->RecordCount(), 0);

    // A statement without rows gives a closed record set.
    qint64 affected = -1;
    // Passing true asks for a record set although an UPDATE has none. The count arrives through
    // the pointer, and starting from -1 shows that it was really written.
    rows = db->Execute("UPDATE ITEMS SET NAME = ? WHERE ID = ?", {"d", 3}, true, &affected);
    EXPECT_FALSE(rows->Active());
    EXPECT_EQ(affected, 1);
}

// Names are text, not documents: a text that begins with U+FEFF reads back
// whole, read row by row and read ahead to be counted.
TEST_P(AccessLayerTest, ATextBeginningWithU_FEFFReadsBackWhole)
{
    // U+FEFF is also the byte order mark, which text decoders may drop at the start of their
    // input.
    const QString bom(QChar(0xFEFF));
    // The first name would lose its only leading mark, the second has two so that dropping just
    // one is noticed, and the third has its mark at the end.
    const QStringList names{bom + "one", bom + bom + "two", "mid" + bom};
    for (int i = 0; i < names.size(); ++i)
        Insert(i + 1, names[i]);
    const QString sql = "SELECT NAME, ID FROM ITEMS ORDER BY ID";
    QStringList read, counted;
    for (auto rows = db->Query(sql); !rows->Eof(); rows->MoveNext())
        read << rows->Field(0).toString();
    auto rows = db->Query(sql);
    // Counting before the loop forces the read-ahead. The position must stay on the first row, or
    // the loop would miss names.
    EXPECT_EQ(rows->RecordCount(), names.size());
    for (; !rows->Eof(); rows->MoveNext())
        counted << rows->Row().at(0).toString();
    EXPECT_EQ(read, names);
    EXPECT_EQ(counted, names);
}

TEST_P(AccessLayerTest, ScriptsRunStatementByStatement)
{
    // Of the four semicolons only two end a statement; the others sit in a literal and in a
    // comment. Cutting at each one would break the first INSERT. The doubled quote must not end
    // its literal early either.
    db->ExecuteScript("INSERT INTO ITEMS (ID, NAME) VALUES (1, 'a;b');\n"
                      "-- a comment; with a semicolon\n"
                      "INSERT INTO ITEMS (ID, NAME) VALUES (2, 'it''s');\n");
    EXPECT_EQ(Count(), 2);
}

TEST_P(AccessLayerTest, TransactionsNestWithSavePoints)
{
    // BeginTrans returns the new nesting level. Level 1 is the real transaction, and level 2 is a
    // save point inside it.
    EXPECT_EQ(db->BeginTrans(), 1);
    Insert(1, "kept");
    EXPECT_EQ(db->BeginTrans(), 2);
    Insert(2, "undone");
    // Undoes only the inner level, so row 2 goes while row 1 and the outer transaction stay.
    db->RollbackTrans();
    EXPECT_EQ(db->TransactionLevel(), 1);
    EXPECT_EQ(db->BeginTrans(), 2);
    Insert(3, "kept too");
    db->CommitTrans();
    // The first commit closes level 2 and this one closes level 1, leaving rows 1 and 3.
    db->CommitTrans();
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(Count(), 2);

    db->BeginTrans();
    Insert(4, "rolled back");
    db->RollbackTrans();
    EXPECT_EQ(Count(), 2);
    // Without an open transaction a commit is an error, not a silent no-op.
    EXPECT_THROW(db->CommitTrans(), EBaseDBException);
}

TEST_P(AccessLayerTest, FailedStatementCarriesDriverTextSqlAndTimeOut)
{
    // An unusual value, so that the message below can be seen to carry this connection's own
    // setting.
    db->SetCommandTimeout(7);
    const QString sql = "SELECT * FROM NO_SUCH_TABLE";
    try {
        db->Query(sql);
        FAIL() << "no error";
    } catch (const EDBError& e) {
        EXPECT_FALSE(e.DriverText().isEmpty());
        EXPECT_NE(e.NativeError(), -1);
        EXPECT_EQ(e.Message(), e.DriverText() + "\r\nSQL: " + sql + "\r\nCommand Timeout: 7 Seconds");
        // Compared without case, since a server may report the name in its own spelling.
        EXPECT_TRUE(e.DriverText().contains("NO_SUCH_TABLE", Qt::CaseInsensitive))
            << e.Message().toStdString();
    }
    // Primary-key violation through parameters: also a database error.
    Insert(1, "a");
    // ID 1 was inserted just above, so the key is a duplicate.
    EXPECT_THROW(db->Execute("INSERT INTO ITEMS (ID) VALUES (?)", {1}), EDBError);
    // The connection still works afterwards.
    EXPECT_EQ(Count(), 1);
}

TEST_P(AccessLayerTest, ConnectionsBelongToTheirThread)
{
    auto mine = TDBConnectionPool::ForThread(FConnectionString);
    // Keys ignore case: the same connection comes back.
    EXPECT_EQ(TDBConnectionPool::ForThread(FConnectionString.toUpper()), mine);
    bool refused = false;
    const TDBConnection* other = nullptr;
    std::thread t([&] {
        // The exception has to be caught inside the thread, because one that escapes a std::thread
        // function ends the whole process.
        try {
            mine->Execute("DELETE FROM ITEMS");
        } catch (const EBaseDBException&) {
            refused = true;
        }
        auto own = TDBConnectionPool::ForThread(FConnectionString);
        own->Execute("INSERT INTO ITEMS (ID, NAME) VALUES (1, 'from another thread')");
        // Kept only to compare addresses. The pointer must not be used once the thread has closed
        // its connections.
        other = own.get();
        TDBConnectionPool::CloseThreadConnections();
    });
    // refused and other are plain variables, so they may be read only after the join.
    t.join();
    EXPECT_TRUE(refused);
    EXPECT_NE(other, mine.get());
    // db is a third connection. It sees the row because the other thread's insert, made outside
    // any explicit transaction, was committed on its own.
    EXPECT_EQ(Count(), 1);
    TDBConnectionPool::CloseThreadConnections();
}

// GoogleTest needs unique alphanumeric suffixes. Whatever is not FIREBIRD is named MariaDB here,
// so a third dialect would need a name of its own.
INSTANTIATE_TEST_SUITE_P(Dialects, AccessLayerTest, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const auto& info) { return info.param == FIREBIRD ? "Firebird" : "MariaDB"; });

// Rows held in memory, without a connection (what stand-in writers answer),
// read like a server's: forward, back to the first, counted, closed.
TEST(InMemoryRecordSet, ReadsLikeAServersRows)
{
    TDBRecordSet rows({"ID", "NAME"}, {{1, "a"}, {2, QVariant()}});
    ASSERT_TRUE(rows.Active());
    EXPECT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.Field("name").toString(), "a");
    rows.MoveNext();
    EXPECT_EQ(rows.Field(0).toInt(), 2);
    EXPECT_TRUE(rows.IsNull(1));
    rows.MoveNext();
    EXPECT_TRUE(rows.Eof());
    EXPECT_THROW(rows.Field(0), EBaseDBException);
    // Going back works even from past the end.
    rows.MoveFirst();
    EXPECT_EQ(rows.Row(), QVariantList({1, "a"}));
    // A closed record set reports its end, so a reading loop simply stops.
    rows.Close();
    EXPECT_TRUE(rows.Eof());

    TDBRecordSet none({"ID"}, {});
    EXPECT_TRUE(none.Eof());
    EXPECT_EQ(none.RecordCount(), 0);
}

} // namespace

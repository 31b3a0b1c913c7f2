#include "FirebirdRowFetch.h"

#include "ConnectionString.h"
#include "DBConnection.h"
#include "DBExceptions.h"
#include "FirebirdEmbedded.h"
#include "TestEnv.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

class FirebirdRowFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = TestEnv::makeTempDir("rowfetch");
        CreateFirebirdDatabase(folder + "/fetch.fdb");
        db = TDBConnection::Create(FirebirdFileConnectionString(folder + "/fetch.fdb"));
        db->Open();
        db->Execute("CREATE TABLE T (K INTEGER, S SMALLINT, B BIGINT, D DOUBLE PRECISION, N NUMERIC(18,2), "
                    "V VARCHAR(20), O VARCHAR(4) CHARACTER SET OCTETS, C CHAR(3))");
        db->Execute("INSERT INTO T VALUES (1, -3, 9000000000, 45678.25, 12.34, ?, x'FF7A', 'a')",
                    {QString::fromUtf8("a\"b;\xc3\xa9") + QChar(0xF7FF)});
        db->Execute("INSERT INTO T VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
        db->Execute("INSERT INTO T VALUES (3, 0, -1, -0.5, -7.05, '', '', '\xc3\xa9"
                    "bc')");
    }
    void TearDown() override
    {
        db.reset();
        QDir(folder).removeRecursively();
    }

    // The statement's rows as Qt's driver reads them (the record sets read
    // through the client library too).
    std::vector<QVariantList> DriverRows(const QString& sql)
    {
        QSqlQuery query(db->Database());
        query.setForwardOnly(true);
        EXPECT_TRUE(query.exec(sql)) << qPrintable(sql);
        std::vector<QVariantList> rows;
        while (query.next()) {
            QVariantList& row = rows.emplace_back();
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
        }
        return rows;
    }
    // Every remaining row of the statement, fetched through the client library.
    TFetchedRows Fetch(const QString& sql, const QVariantList& params = {})
    {
        const std::shared_ptr<QSqlQuery> query = db->ExecuteSelect(sql, params);
        TFetchedRows rows = TFirebirdRowFetch(*query).Fetch();
        query->finish();
        return rows;
    }

    QString folder;
    TDBConnectionPtr db;
};

} // namespace

// Every field comes back typed, with the value the Qt driver gives for it;
// NULLs stay NULL, texts keep private-use characters, bytes that are no
// UTF-8 become U+FFFD.
TEST_F(FirebirdRowFetchTest, GivesTheDriversValuesTyped)
{
    const QString sql = "SELECT K, S, B, D, N, V, O, NULL, C FROM T ORDER BY K";
    const TFetchedRows fetched = Fetch(sql);
    const std::vector<TFetchedRow>& rows = fetched.Rows;
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<QVariantList> driver = DriverRows(sql);
    ASSERT_EQ(driver.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 9u);
        for (int i = 0; i < 9; ++i) {
            const QVariant ours = FetchedValueVariant(rows[r][i], fetched.Types[i]);
            const QVariant theirs = driver[r][i];
            EXPECT_EQ(ours.isNull(), theirs.isNull()) << r << "," << i;
            EXPECT_EQ(ours.toString(), theirs.toString()) << r << "," << i;
            if (!theirs.isNull()) {
                EXPECT_EQ(ours.metaType(), theirs.metaType()) << r << "," << i;
            }
        }
    }
    EXPECT_EQ(std::get<qint32>(rows[0][1]), -3);
    EXPECT_EQ(std::get<qint64>(rows[0][2]), 9000000000LL);
    EXPECT_EQ(std::get<double>(rows[0][3]), 45678.25);
    EXPECT_EQ(std::get<QString>(rows[0][5]), QString::fromUtf8("a\"b;\xc3\xa9") + QChar(0xF7FF));
    EXPECT_EQ(std::get<QString>(rows[0][6]), QString(QChar(0xFFFD)) + 'z');
    for (size_t i = 1; i < 9; ++i)
        EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[1][i])) << i;
    EXPECT_EQ(std::get<QString>(rows[2][5]), QString(""));
}

// Fields read in place give what the driver's values convert to, column by
// column (plain, scaled, text, octets, NULL).
TEST_F(FirebirdRowFetchTest, FieldsReadInPlaceAreTheDriversValues)
{
    const QString sql = "SELECT K, S, B, D, N, V, O, NULL, C FROM T ORDER BY K";
    std::vector<std::vector<QString>> ours;
    const std::shared_ptr<QSqlQuery> query = db->ExecuteSelect(sql);
    TFirebirdRowFetch(*query).FetchEach([&](const IRowFields& row) {
        std::vector<QString>& values = ours.emplace_back();
        for (int i = 0; i < 9; ++i)
            values.push_back(QString("%1|%2|%3|%4")
                                 .arg(row.IsNull(i))
                                 .arg(row.Whole(i))
                                 .arg(row.Number(i), 0, 'g', 17)
                                 .arg(row.Text(i)));
        EXPECT_THROW(row.Whole(9), EBaseDBException);
    });
    query->finish();
    ASSERT_EQ(ours.size(), 3u);
    const std::vector<QVariantList> driver = DriverRows(sql);
    ASSERT_EQ(driver.size(), ours.size());
    for (size_t r = 0; r < driver.size(); ++r)
        for (int i = 0; i < 9; ++i) {
            const QVariant v = driver[r][i];
            EXPECT_EQ(ours[r][size_t(i)], QString("%1|%2|%3|%4")
                                              .arg(v.isNull())
                                              .arg(v.toLongLong())
                                              .arg(v.toDouble(), 0, 'g', 17)
                                              .arg(v.toString()))
                << r << "," << i;
        }
}

// Rows kept untyped give the same values of the same types when typed, and
// their whole numbers without typing the rest.
TEST_F(FirebirdRowFetchTest, RawRowsTypeAsTheFetchedOnes)
{
    const QString sql = "SELECT K, S, B, D, N, V, O, NULL, C FROM T ORDER BY K";
    const TFetchedRows fetched = Fetch(sql);
    const std::shared_ptr<QSqlQuery> query = db->ExecuteSelect(sql);
    const TFetchedRawRows raw = TFirebirdRowFetch(*query).FetchRaw();
    query->finish();
    ASSERT_EQ(raw.Count(), fetched.Rows.size());
    EXPECT_EQ(raw.Types(), fetched.Types);
    for (size_t r = 0; r < raw.Count(); ++r) {
        EXPECT_TRUE(raw.Row(r) == fetched.Rows[r]) << r;
        EXPECT_EQ(raw.WholeNumber(r, 0), qint64(r + 1));
    }
    EXPECT_EQ(raw.WholeNumber(0, 2), 9000000000LL);
    EXPECT_EQ(raw.WholeNumber(0, 1), -3);
    // NULL, a scaled number and a text are no whole numbers.
    EXPECT_EQ(raw.WholeNumber(1, 2), 0);
    EXPECT_EQ(raw.WholeNumber(0, 4), 0);
    EXPECT_EQ(raw.WholeNumber(0, 5), 0);
}

// Inside a transaction the statement stays prepared and runs again with new
// parameters; an empty result is no rows.
TEST_F(FirebirdRowFetchTest, RunsAgainWithNewParameters)
{
    db->BeginTrans();
    const QString sql = "SELECT K FROM T WHERE K IN (?, ?) ORDER BY K";
    const struct {
        QVariantList params;
        std::vector<qint32> keys;
    } cases[] = {{{1, 3}, {1, 3}}, {{2, 2}, {2}}, {{7, -1}, {}}, {{3, 1}, {1, 3}}};
    for (const auto& c : cases) {
        std::vector<qint32> keys;
        for (const TFetchedRow& row : Fetch(sql, c.params).Rows)
            keys.push_back(std::get<qint32>(row.at(0)));
        EXPECT_EQ(keys, c.keys) << c.params[0].toInt();
    }
    db->CommitTrans();
}

// A statement that fails while its rows are fetched raises the engine's
// message with the statement; the connection stays usable.
TEST_F(FirebirdRowFetchTest, FailingFetchGivesTheEnginesMessage)
{
    const QString sql = QStringLiteral("SELECT 1 / (K - 2) FROM T ORDER BY K");
    const std::shared_ptr<QSqlQuery> query = db->ExecuteSelect(sql);
    try {
        TFirebirdRowFetch(*query).Fetch();
        ADD_FAILURE() << "no error";
    } catch (const EDBError& e) {
        EXPECT_TRUE(e.DriverText().contains("divide")) << qPrintable(e.DriverText());
        EXPECT_TRUE(e.Message().contains(sql)) << qPrintable(e.Message());
    }
    query->finish();
    EXPECT_EQ(Fetch("SELECT COUNT(*) FROM T").Rows.size(), 1u);
    // A query that has not run is not served.
    const QSqlQuery idle;
    EXPECT_FALSE(TFirebirdRowFetch::Serves(idle));
    EXPECT_THROW(TFirebirdRowFetch{idle}, EBaseDBException);
}

// The rows show what the connection's other reads show: inside its
// transaction its own uncommitted rows and not those another connection
// committed meanwhile.
TEST_F(FirebirdRowFetchTest, SeesTheConnectionsState)
{
    auto writer = TDBConnection::Create(db->ConnectionString());
    writer->Open();
    db->BeginTrans();
    db->Execute("INSERT INTO T (K) VALUES (5)");
    writer->Execute("INSERT INTO T (K) VALUES (4)");
    std::vector<qint32> keys;
    for (const TFetchedRow& row : Fetch("SELECT K FROM T ORDER BY K").Rows)
        keys.push_back(std::get<qint32>(row.at(0)));
    EXPECT_EQ(keys, (std::vector<qint32>{1, 2, 3, 5}));
    db->RollbackTrans();
    EXPECT_EQ(Fetch("SELECT K FROM T").Rows.size(), 4u);
}

// A text that begins with U+FEFF (a name may) reads back whole through every
// way of fetching and through the record sets, which read Firebird's rows
// through the client library too.
TEST_F(FirebirdRowFetchTest, ATextBeginningWithU_FEFFReadsBackWhole)
{
    const QString bom(QChar(0xFEFF));
    const QStringList texts{bom + "one", bom + bom + "two", "mid" + bom, bom};
    for (int i = 0; i < texts.size(); ++i)
        db->Execute("INSERT INTO T (K, V) VALUES (?, ?)", {10 + i, texts[i]});
    const QString sql = "SELECT V, K FROM T WHERE K >= 10 ORDER BY K";
    QStringList fetched, inPlace, raw, recordSet, counted;
    for (const TFetchedRow& row : Fetch(sql).Rows)
        fetched << std::get<QString>(row.at(0));
    std::shared_ptr<QSqlQuery> query = db->ExecuteSelect(sql);
    TFirebirdRowFetch(*query).FetchEach([&](const IRowFields& row) { inPlace << row.Text(0); });
    query->finish();
    query = db->ExecuteSelect(sql);
    const TFetchedRawRows rawRows = TFirebirdRowFetch(*query).FetchRaw();
    query->finish();
    for (size_t r = 0; r < rawRows.Count(); ++r)
        raw << std::get<QString>(rawRows.Value(r, 0));
    for (auto rows = db->Query(sql); !rows->Eof(); rows->MoveNext())
        recordSet << rows->Field(0).toString();
    auto rows = db->Query(sql);
    EXPECT_EQ(rows->RecordCount(), texts.size());
    for (; !rows->Eof(); rows->MoveNext())
        counted << rows->Field(0).toString();
    for (const QStringList* got : {&fetched, &inPlace, &raw, &recordSet, &counted})
        EXPECT_EQ(*got, texts);
    // A stored name is found by itself.
    EXPECT_EQ(db->Query("SELECT K FROM T WHERE V = ?", {texts[0]})->Field(0).toInt(), 10);
}

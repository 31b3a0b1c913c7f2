// A files node's totals summed from its folder's file rows equal the
// engine's own sums, value and type.
#include "AwkwardNameTree.h"
#include "ScannedTree.h"

#include "DBConnection.h"
#include "FilesNodeTotals.h"
#include "FirebirdRowFetch.h"
#include "NodeQueryTexts.h"

#include <QSqlQuery>

namespace {

// Reads the complete result into memory and only then finishes the query, so no open cursor is
// left when the updates run.
TFetchedRows Fetch(TDBConnection& pConnection, const QString& pSql, const QVariantList& pParams = {})
{
    const std::shared_ptr<QSqlQuery> query = pConnection.ExecuteSelect(pSql, pParams);
    TFetchedRows rows = TFirebirdRowFetch(*query).Fetch();
    query->finish();
    return rows;
}

// Writes type, value and null mark of each entry, so two lists compare equal only if all three
// agree. A null string and an empty one differ, and a failure shows both lists in full.
QString Shown(const QVariantList& pValues)
{
    QStringList shown;
    for (const QVariant& value : pValues)
        shown << QStringLiteral("%1 %2%3").arg(value.metaType().name(), value.toString(),
                                               value.isNull() ? " (null)" : "");
    return shown.join(u", ");
}

} // namespace

TEST(FilesNodeTotals, EachFolderGetsTheEnginesSums)
{
    TAwkwardNameTree names;
    TScannedTree scan(names.Top());
    ASSERT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
    const TDBConnectionPtr connection = NodeReadsOf(scan.Root())->NodeConnection();
    TFolderDataHM& top = *scan.Top();
    const TFolderQueryTexts texts(NodeQueryScope(top));

    // One folder's files get what a scan seldom gives: owners that differ
    // in case only, beyond the 16-bit characters and next to the last of
    // them, no owner, compressed and plain attributes, unknown sizes and
    // times.
    const TFetchedRows totals = Fetch(*connection, texts.GetRangeFilesNodeTotalsQuery());
    ASSERT_GE(totals.Rows.size(), 3u);
    // Picks the folder with the largest count in column 3, since the changes below need five
    // different files in one folder.
    int busiest = 0;
    qint64 most = 0;
    for (const TFetchedRow& row : totals.Rows)
        if (FetchedValueVariant(row[3], totals.Types[3]).toLongLong() > most) {
            most = FetchedValueVariant(row[3], totals.Types[3]).toLongLong();
            busiest = FetchedValueVariant(row[0], totals.Types[0]).toInt();
        }
    ASSERT_GE(most, 5);
    // By UTF-16 units, as QString compares, a character beyond 16 bits sorts below the last 16-bit
    // ones; by code point it sorts above them. Owners of both kinds in one folder show whether the
    // sums follow the engine's order.
    const struct {
        const char* Owner;
        int Attributes;
        bool NoSize;
    } changes[] = {
        {"B", 2048, false}, {"b", 0, true}, {"\xf0\x9f\x98\x80", 2049, false}, {"\xef\xbf\xbd", 1, false}};
    // The fixed order gives each change a row of its own: the first four ids take the table's
    // entries, the fifth is cleared separately.
    const TFetchedRows ids =
        Fetch(*connection, "SELECT FI_ID FROM B_1_FILES WHERE PARENT_ID = ? ORDER BY FI_ID", {busiest});
    // Without NoSize the size column is set to itself, which leaves it unchanged.
    for (size_t i = 0; i < std::size(changes); ++i)
        connection->Execute("UPDATE B_1_FILES SET C_OWNER = ?, C_ATTRIBUTES = ?, C_REAL_SIZE = " +
                                QString(changes[i].NoSize ? "NULL" : "C_REAL_SIZE") + " WHERE FI_ID = ?",
                            {QString::fromUtf8(changes[i].Owner), changes[i].Attributes,
                             FetchedValueVariant(ids.Rows[i][0], ids.Types[0])});
    connection->Execute("UPDATE B_1_FILES SET C_OWNER = NULL, C_LASTACCESS_TIME = NULL WHERE FI_ID = ?",
                        {FetchedValueVariant(ids.Rows[4][0], ids.Types[0])});

    const QString files = texts.GetFilesOfFoldersStatement(1, {fc_owner, fc_annotation});
    // The totals are queried again because the updates changed them. The column types of the first
    // fetch still apply, as the query is the same.
    for (const TFetchedRow& row : Fetch(*connection, texts.GetRangeFilesNodeTotalsQuery()).Rows) {
        QVariantList expected;
        // Leaves out the folder id in column 0 and the last four columns. With 12 columns, i would
        // run from 1 to 7.
        for (size_t i = 1; i + 4 < row.size(); ++i)
            expected << FetchedValueVariant(row[i], totals.Types[i]);
        const QVariant folder = FetchedValueVariant(row[0], totals.Types[0]);
        TFetchedRows fetched = Fetch(*connection, files, {folder});
        TBulkBranchReads::TFileRows rows;
        rows.Types = std::make_shared<const std::vector<QMetaType>>(fetched.Types);
        rows.Fetched = std::move(fetched.Rows);
        const QVariantList sums = FilesNodeTotals(rows, top.GetNSLeft(), top.GetNSRight());
        EXPECT_EQ(Shown(sums).toStdString(), Shown(expected).toStdString()) << "folder " << folder.toInt();
        // Guards the loop below, which indexes both lists with the same i.
        ASSERT_EQ(sums.size(), expected.size());
        for (qsizetype i = 0; i < sums.size(); ++i)
            EXPECT_EQ(sums[i].metaType(), expected[i].metaType()) << i;
        // Rows whose folder lies outside the range do not count.
        EXPECT_TRUE(FilesNodeTotals(rows, top.GetNSRight() + 1, top.GetNSRight() + 9).isEmpty());
    }
}

// The class conditions of the age and size distributions, run by the embedded
// database engine: every file of a known age and size is in exactly one class.
#include "FileAge.h"

#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class FileAgeSqlTest : public ::testing::Test, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir("fileage-sql");
        cs = FreshTestDatabase(FIREBIRD, dir, nullptr);
        RunSql("CREATE TABLE F (ID INTEGER NOT NULL, D DOUBLE PRECISION, S BIGINT)");
    }
    void TearDown() override
    {
        check.reset();
        QDir(dir).removeRecursively();
    }

    // Every row in exactly one class of the list.
    void ExpectOneClassEach(const IFileAges& classes, const QString& column, int rows)
    {
        for (int id = 0; id < rows; ++id) {
            int hits = 0;
            for (int c = 0; c < classes.GetCount(); ++c)
                hits += Value("SELECT COUNT(*) FROM F WHERE ID = ? AND" + classes.SQLFilter(c, column), {id})
                            .toInt();
            EXPECT_EQ(hits, 1) << column.toStdString() << " row " << id;
        }
    }
    QString dir;
};

TEST_F(FileAgeSqlTest, EveryFileInOneClass)
{
    const TFileAges ages;
    const TSizeDistribution sizes;
    QList<double> dates{Now(), Today() + 0.5};
    for (qint64 border : ages.Items)
        if (border < 100000)
            dates << Today() - double(border) << Today() - double(border) - 0.25
                  << Today() - double(border) + 0.25;
    dates << 1.0;
    QList<qint64> bytes{0, 1};
    for (qint64 border : sizes.Items)
        bytes << border - 1 << border << border + 1;
    const int rows = int(qMax(dates.size(), bytes.size()));
    for (int id = 0; id < rows; ++id)
        RunSql("INSERT INTO F (ID, D, S) VALUES (?, ?, ?)",
               {id, dates.value(id % dates.size()), bytes.value(id % bytes.size())});
    ExpectOneClassEach(ages, "D", rows);
    ExpectOneClassEach(sizes, "S", rows);
}

} // namespace

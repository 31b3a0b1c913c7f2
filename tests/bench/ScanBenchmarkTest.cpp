// "harrowmere-bench scan FOLDER --db CONNECTION" scans into a database that
// may already hold another folder's scan: each root keeps tables of its own.
#include "ConnectionString.h"
#include "DBConnection.h"
#include "FirebirdEmbedded.h"
#include "TestEnv.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

void Scan(const QStringList& pArguments)
{
    QProcess bench;
    bench.start(HM_BENCH_PROGRAM, QStringList{"scan"} + pArguments);
    ASSERT_TRUE(bench.waitForFinished(120000));
    ASSERT_EQ(bench.exitCode(), 0) << bench.readAllStandardError().toStdString();
}

} // namespace

TEST(ScanBenchmark, TwoFoldersInOneDatabaseKeepTheirOwnTables)
{
    const QString base = TestEnv::makeTempDir("bench-two-roots");
    TestEnv::writeFile(base + "/first/a.bin", QByteArray(1000, 'a'));
    TestEnv::writeFile(base + "/first/sub/b.bin", QByteArray(2000, 'b'));
    TestEnv::writeFile(base + "/second/c.bin", QByteArray(5000, 'c'));
    CreateFirebirdDatabase(base + "/two.fdb");
    const QString cs = FirebirdFileConnectionString(base + "/two.fdb");
    {
        Scan({base + "/first", "--db", cs});
        Scan({base + "/second", "--db", cs});
        // An update scan of the first goes to its own tables again.
        Scan({base + "/first", "--db", cs, "--again"});

        TDBConnectionPtr check = TDBConnection::Create(cs);
        check->Open();
        QStringList prefixes;
        for (const QString& folder : {base + "/first", base + "/second"}) {
            const TDBRecordSetPtr root =
                check->Query("SELECT DATA_TABLE_PREFIX FROM ROOTS WHERE PATH = ?", {folder});
            ASSERT_FALSE(root->Eof()) << folder.toStdString();
            prefixes << root->Field(0).toString();
        }
        EXPECT_NE(prefixes[0], prefixes[1]);
        // Each root's tables hold its folder alone: its top folder, its files.
        const QList<QPair<qint64, qint64>> expected{{2, 3000}, {1, 5000}};
        for (int i = 0; i < 2; ++i) {
            const TDBRecordSetPtr top = check->Query("SELECT C_FILE_COUNT, C_REAL_SIZE FROM " + prefixes[i] +
                                                         "_FOLDERS WHERE PARENT_ID is null",
                                                     {});
            ASSERT_FALSE(top->Eof()) << prefixes[i].toStdString();
            EXPECT_EQ(top->Field(0).toLongLong(), expected[i].first) << prefixes[i].toStdString();
            EXPECT_EQ(top->Field(1).toLongLong(), expected[i].second) << prefixes[i].toStdString();
            top->MoveNext();
            EXPECT_TRUE(top->Eof()) << "more than one top folder in " << prefixes[i].toStdString();
        }
    }
    QDir(base).removeRecursively();
}

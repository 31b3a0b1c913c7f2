// Names that differ only in bytes that are not UTF-8 stay distinct rows
// through a first scan, an update scan and a deletion, on embedded Firebird
// and MariaDB, and each stored name leads back to its file.
#include "CustomRootData.h"
#include "FileNames.h"
#include "FileSystemEnumerator.h"
#include "RootScan.h"
#include "ScannedRootFixture.h"
#include "ServiceScanDataBase.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QMap>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString NamesPrefix = "N_1_";

class ScanFileNames : public ScannedRootFixture {
protected:
    ScanFileNames() : ScannedRootFixture("names", "namesdb") {}

    // Writes size bytes to the file whose path is given as bytes.
    void Write(const QByteArray& relative, qint64 size)
    {
        std::ofstream out(FileNames::Encode(tree).toStdString() + "/" + relative.toStdString(),
                          std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(out.good()) << relative.toHex().toStdString();
        out << std::string(size, 'x');
    }
    void MakeRoot()
    {
        auto writer =
            std::make_unique<TServiceScanDataBase>(cs, 30, NamesPrefix, QString(), true, false, false, true);
        writer->CreateRootsTable();
        RunSql("INSERT INTO ROOTS (PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, HISTORY_PERIOD, ERROR) "
               "VALUES (?, 'N_1', '', 0, 30, '')",
               {tree});
        const int rootId = Value("SELECT max(ROOT_ID) FROM ROOTS").toInt();
        root = TRootScan::LoadRoot(Check(), rootId);
        ASSERT_TRUE(root);
        TServiceScanDataBase::GiveTo(*root, std::move(writer));
    }
    // The live file rows by path below the root (folder name "/" file name)
    // with their sizes.
    QMap<QString, qint64> LiveFiles()
    {
        QMap<QString, qint64> result;
        auto rows = Check()->Query("SELECT fi.CURRENT_NAME, fi.C_REAL_SIZE, fo.CURRENT_NAME FROM " + NamesPrefix +
                                   "FILES fi JOIN " + NamesPrefix +
                                   "FOLDERS fo ON fo.FO_ID = fi.PARENT_ID WHERE fi.DELETION_TIME is null");
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString folder = rows->Field(2).toString();
            const bool top = folder.isEmpty() || folder == tree;
            const QString path = (top ? QString() : folder + "/") + rows->Field(0).toString();
            EXPECT_FALSE(result.contains(path))
                << "two live rows for " << FileNames::ForDisplay(path).toStdString();
            result.insert(path, rows->Field(1).toLongLong());
        }
        return result;
    }
    // The live rows are exactly the files on disk: each stored name, encoded,
    // names a file of the stored size; the root's totals are their sums.
    void ExpectRowsMatch(const QMap<QByteArray, qint64>& onDisk)
    {
        const QMap<QString, qint64> live = LiveFiles();
        EXPECT_EQ(live.size(), onDisk.size());
        qint64 total = 0;
        for (auto it = onDisk.begin(); it != onDisk.end(); ++it) {
            total += it.value();
            const QString stored = FileNames::Decode(it.key());
            const std::string shown = FileNames::ForDisplay(stored).toStdString();
            ASSERT_TRUE(live.contains(stored)) << shown;
            EXPECT_EQ(live[stored], it.value()) << shown;
            struct stat st {};
            ASSERT_EQ(::lstat(FileNames::Encode(tree + "/" + stored).constData(), &st), 0) << shown;
            EXPECT_EQ(st.st_size, it.value()) << shown;
        }
        auto rows = Check()->Query("SELECT C_FILE_COUNT, C_REAL_SIZE FROM " + NamesPrefix +
                                   "FOLDERS WHERE PARENT_ID is null AND DELETION_TIME is null");
        ASSERT_FALSE(rows->Eof());
        EXPECT_EQ(rows->Field(0).toLongLong(), onDisk.size());
        EXPECT_EQ(rows->Field(1).toLongLong(), total);
    }
};

// A name that begins with U+FEFF is text like any other: stored, read back
// and found again by each update scan, in a folder whose own name begins
// with one too, so that no scan takes the file for a new one.
TEST_P(ScanFileNames, ANameBeginningWithU_FEFFStaysItself)
{
    const QByteArray bom("\xEF\xBB\xBF");
    QMap<QByteArray, qint64> disk{{bom + "one.txt", 10}, {bom + bom + "two.txt", 20}, {bom + "dir/" + bom, 30}};
    ASSERT_EQ(::mkdir((FileNames::Encode(tree) + "/" + bom + "dir").constData(), 0700), 0);
    for (auto it = disk.begin(); it != disk.end(); ++it)
        Write(it.key(), it.value());
    MakeRoot();
    Scan();
    ExpectRowsMatch(disk);
    Scan();
    ExpectRowsMatch(disk);
    EXPECT_EQ(Value("SELECT count(*) FROM " + NamesPrefix + "FILES").toInt(), 3);
    EXPECT_EQ(Value("SELECT count(*) FROM " + NamesPrefix + "FOLDERS").toInt(), 2);
    EXPECT_EQ(Value("SELECT CURRENT_NAME FROM " + NamesPrefix + "FOLDERS WHERE PARENT_ID is not null").toString(),
              FileNames::Decode(bom + "dir"));
}

TEST_P(ScanFileNames, NamesThatDifferOnlyInInvalidBytesStayDistinct)
{
    // Two names that are not UTF-8, the real replacement character, a real
    // character of the range that stands for single bytes, and a folder whose
    // own name is not UTF-8.
    QMap<QByteArray, qint64> disk{{"coll\xFF.txt", 10},
                                  {"coll\xFE.txt", 200},
                                  {"coll\xEF\xBF\xBD.txt", 3000},
                                  {"coll\xEF\x9F\xBF.txt", 4},
                                  {"sub\xFF/coll\xFF.txt", 50}};
    ASSERT_EQ(::mkdir((FileNames::Encode(tree) + "/sub\xFF").constData(), 0700), 0);
    for (auto it = disk.begin(); it != disk.end(); ++it)
        Write(it.key(), it.value());
    MakeRoot();

    Scan();
    ExpectRowsMatch(disk);
    EXPECT_EQ(Value("SELECT count(*) FROM " + NamesPrefix + "FILES").toInt(), 5);
    EXPECT_EQ(Value("SELECT count(*) FROM " + NamesPrefix + "FOLDERS WHERE CURRENT_NAME = ?",
                    {FileNames::Decode(QByteArray("sub\xFF"))})
                  .toInt(),
              1);

    // An update scan that finds one of them grown changes that row only.
    disk["coll\xFE.txt"] = 250;
    Write("coll\xFE.txt", 250);
    Scan();
    ExpectRowsMatch(disk);
    EXPECT_EQ(Value("SELECT count(*) FROM " + NamesPrefix + "FILES").toInt(), 5);

    // A deleted one is marked deleted, its namesakes stay.
    disk.remove("coll\xFF.txt");
    ASSERT_EQ(::unlink((FileNames::Encode(tree) + "/coll\xFF.txt").constData()), 0);
    Scan();
    ExpectRowsMatch(disk);
    EXPECT_EQ(Value("SELECT count(*) FROM " + NamesPrefix + "FILES WHERE DELETION_TIME is not null").toInt(), 1);
    EXPECT_FALSE(Value("SELECT DELETION_TIME FROM " + NamesPrefix +
                           "FILES WHERE CURRENT_NAME = ? AND PARENT_ID = "
                           "(SELECT FO_ID FROM " +
                           NamesPrefix + "FOLDERS WHERE PARENT_ID is null)",
                       {FileNames::Decode(QByteArray("coll\xFF.txt"))})
                     .isNull());
}

// Older versions stored every byte that is not UTF-8 as U+FFFD: the next
// update scan marks such a row deleted and stores the file under its
// reversible name.
TEST_P(ScanFileNames, ARowStoredWithTheReplacementCharacterIsMended)
{
    const QMap<QByteArray, qint64> disk{{"old\xFF.txt", 10}, {"other.txt", 200}};
    for (auto it = disk.begin(); it != disk.end(); ++it)
        Write(it.key(), it.value());
    MakeRoot();
    Scan();
    const QString legacy = QString("old") + QChar(0xFFFD) + ".txt";
    RunSql("UPDATE " + NamesPrefix + "FILES SET CURRENT_NAME = ? WHERE C_REAL_SIZE = 10", {legacy});

    Scan();
    ExpectRowsMatch(disk);
    EXPECT_FALSE(
        Value("SELECT DELETION_TIME FROM " + NamesPrefix + "FILES WHERE CURRENT_NAME = ?", {legacy}).isNull());
}

// Older versions stored every byte that is not UTF-8 as U+FFFD, so one
// folder may hold two live rows of one name. The next update scan marks both
// deleted and stores the files under their reversible names. Disabled until
// the update scan marks a stored row deleted when another stored row of the
// folder has the same name (today the second hides the first, which stays live).
TEST_P(ScanFileNames, RowsStoredWithReplacementCharactersAreMended)
{
    QMap<QByteArray, qint64> disk{{"coll\xFF.txt", 10}, {"coll\xFE.txt", 200}};
    for (auto it = disk.begin(); it != disk.end(); ++it)
        Write(it.key(), it.value());
    MakeRoot();
    Scan();
    RunSql("UPDATE " + NamesPrefix + "FILES SET CURRENT_NAME = ?", {QString("coll") + QChar(0xFFFD) + ".txt"});

    Scan();
    ExpectRowsMatch(disk);
    EXPECT_EQ(
        Value("SELECT count(*) FROM " + NamesPrefix + "FILES WHERE CURRENT_NAME = ? AND DELETION_TIME is null",
              {QString("coll") + QChar(0xFFFD) + ".txt"})
            .toInt(),
        0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ScanFileNames, ::testing::Values(FIREBIRD, MY_SQL), [](const auto& info) {
    return std::string(info.param == FIREBIRD ? "Firebird" : "MariaDB");
});

} // namespace

// A file far below its root (a path longer than the folder rows' path
// column) is listed under its whole path: in the all-files list, in the
// folder path the database gives for its parent and by a folder-path
// filter, also below a root whose own path is that long, on embedded
// Firebird and MariaDB.
#include "ScannedTree.h"

#include "FileCollectionHM.h"
#include "FileNames.h"
#include "FolderFullPath.h"
#include "NodeQueryTexts.h"
#include "SearchOptions.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <fstream>

namespace {

constexpr int Depth = 300;

class DeepPath : public ::testing::TestWithParam<TDBType> {
protected:
    void SetUp() override
    {
        fTop = TestEnv::makeTempDir("deep");
        fOut = TestEnv::makeTempDir("deepout");
        QString folder = fTop;
        for (int level = 1; level <= Depth; ++level) {
            folder += QString("/d%1").arg(level, 3, 10, QChar('0'));
            fFolders << folder;
        }
        std::filesystem::create_directories(FileNames::Encode(folder).toStdString());
        fLeaf = folder + "/leaf.txt";
        std::ofstream(FileNames::Encode(fLeaf).toStdString()) << "12345";
        ASSERT_GT(fLeaf.size(), 3 * FolderFullPath::ColumnLength);
    }
    void Scan(const QString& pRoot)
    {
        fScan = std::make_unique<TScannedTree>(pRoot, GetParam());
        if (GetParam() == MY_SQL && !fScan->Unavailable().isEmpty())
            GTEST_SKIP() << fScan->Unavailable().toStdString();
        ASSERT_TRUE(fScan->Error().isEmpty()) << fScan->Error().toStdString();
    }
    // The folders and files tables' prefix of the scanned root.
    QString Prefix() const { return RootFullDataTablePrefix(fScan->Root()); }
    // The files a name pattern with the folders' paths finds, by name.
    QStringList Found(const QString& pPattern, TSearchOperator pOperator)
    {
        const TSearchOptionTStringsHM option({pPattern}, true, pOperator, vt_Name);
        QStringList names;
        for (auto rows = fScan->Database()->GetDBConnection()->Query(
                 "SELECT fi.CURRENT_NAME FROM " + Prefix() + "FILES fi WHERE " +
                 option.ToString(true, Prefix(), TSearchSQLContext{GetParam(), true}));
             !rows->Eof(); rows->MoveNext())
            names << rows->Field(0).toString();
        return names;
    }
    void TearDown() override
    {
        fScan.reset();
        std::error_code ignored;
        std::filesystem::remove_all(FileNames::Encode(fTop).toStdString(), ignored);
        QDir(fOut).removeRecursively();
    }

    QString fTop, fOut, fLeaf;
    QStringList fFolders;
    std::unique_ptr<TScannedTree> fScan;
};

TEST_P(DeepPath, EveryReaderOfAFolderPathGetsTheWholePath)
{
    ASSERT_NO_FATAL_FAILURE(Scan(fTop));
    TDBConnectionPtr connection = fScan->Database()->GetDBConnection();
    ASSERT_TRUE(connection);
    const QString prefix = Prefix();
    const QString folders = prefix + "FOLDERS";
    // Each folder row's path is the folder's path, in FULL_PATH where it
    // fits and whole in LONG_FULL_PATH where it does not; none is cut.
    int stored = 0;
    int kept = 0;
    for (auto rows = connection->Query("SELECT FO_ID, FULL_PATH, NS_LEFT FROM " + folders + " ORDER BY NS_LEFT");
         !rows->Eof(); rows->MoveNext()) {
        const QVariant value = rows->Field(1);
        const QString longPath =
            connection->Query("SELECT LONG_FULL_PATH FROM " + folders + " WHERE FO_ID=?", {rows->Field(0)})
                ->Field(0)
                .toString();
        EXPECT_NE(value.isNull(), longPath.isEmpty());
        if (!longPath.isEmpty()) {
            ++kept;
            EXPECT_TRUE(fFolders.contains(longPath)) << longPath.left(80).toStdString();
        }
        if (!value.isNull()) {
            ++stored;
            QString path = value.toString();
            if (path.endsWith(u'/')) // the top folder's row
                path.chop(1);
            EXPECT_TRUE(path == fTop || fFolders.contains(path))
                << path.left(80).toStdString() << "... (" << path.size() << ")";
        }
    }
    EXPECT_LT(stored, Depth); // the deep ones do not fit
    EXPECT_EQ(stored + kept, Depth + 1);
    const int deepest =
        connection->Query("SELECT PARENT_ID FROM " + prefix + "FILES")
            ->Field(0)
            .toInt();
    EXPECT_EQ(FolderFullPath::Read(*connection, folders, deepest), fFolders.last());
    EXPECT_EQ(fScan->Database()->QueryFolderPath(deepest, prefix), fFolders.last());

    // The all-files list of the top folder.
    TFileCollectionHM files(connection, fScan->Top(), 0, false, true, nullptr);
    const QString list = fOut + "/files.txt";
    ASSERT_EQ(files.SaveFilesFullPath(list, "\n", false), 0u);
    EXPECT_EQ(QString::fromUtf8(TestEnv::readFile(list)), fLeaf + "\n");

    // Folder-path patterns find the file by the folders' whole paths.
    EXPECT_EQ(Found("*/d300/*", soLike), QStringList{"leaf.txt"});
    EXPECT_EQ(Found("*/d150/*/leaf.*", soLike), QStringList{"leaf.txt"});
    EXPECT_EQ(Found("*/d300/*", soNotLike), QStringList());
    EXPECT_EQ(Found("*/d301/*", soNotLike), QStringList{"leaf.txt"});
}

// A root whose own path does not fit the path column is the whole start of
// every path below it.
TEST_P(DeepPath, ARootLongerThanThePathColumnStartsEveryPathWhole)
{
    const QString root = fFolders[119];
    ASSERT_GT(root.size(), FolderFullPath::ColumnLength);
    ASSERT_NO_FATAL_FAILURE(Scan(root));
    TDBConnectionPtr connection = fScan->Database()->GetDBConnection();
    const QString folders = Prefix() + "FOLDERS";
    const int top = connection->Query("SELECT FO_ID FROM " + folders + " WHERE PARENT_ID IS NULL")->Field(0).toInt();
    EXPECT_EQ(FolderFullPath::Read(*connection, folders, top), root + "/"); // as a short root's row has it
    const int deepest = connection->Query("SELECT PARENT_ID FROM " + Prefix() + "FILES")->Field(0).toInt();
    EXPECT_EQ(FolderFullPath::Read(*connection, folders, deepest), fFolders.last());
    EXPECT_EQ(Found("*/d120/*/d300/leaf.txt", soLike), QStringList{"leaf.txt"});

    TFileCollectionHM files(connection, fScan->Top(), 0, false, true, nullptr);
    const QString list = fOut + "/files.txt";
    ASSERT_EQ(files.SaveFilesFullPath(list, "\n", false), 0u);
    EXPECT_EQ(QString::fromUtf8(TestEnv::readFile(list)), fLeaf + "\n");
}

INSTANTIATE_TEST_SUITE_P(Engines, DeepPath, ::testing::Values(FIREBIRD, MY_SQL), [](const auto& info) {
    return std::string(info.param == FIREBIRD ? "Firebird" : "MariaDB");
});

} // namespace

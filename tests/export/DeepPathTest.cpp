// A file far below its root (a path longer than the folder rows' path
// column) is listed under its whole path: in the all-files list, in the
// folder path the database gives for its parent and in a text report, on
// embedded Firebird and MariaDB.
#include "ScannedTree.h"

#include "FileCollectionHM.h"
#include "FileNames.h"
#include "FolderFullPath.h"
#include "NodeQueryTexts.h"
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
        fScan = std::make_unique<TScannedTree>(fTop, GetParam());
        if (GetParam() == MY_SQL && !fScan->Unavailable().isEmpty())
            GTEST_SKIP() << fScan->Unavailable().toStdString();
        ASSERT_TRUE(fScan->Error().isEmpty()) << fScan->Error().toStdString();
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
    TDBConnectionPtr connection = fScan->Database()->GetDBConnection();
    ASSERT_TRUE(connection);
    const QString prefix = RootFullDataTablePrefix(fScan->Root());
    const QString folders = prefix + "FOLDERS";
    // Each folder row's path, stored or built, is the folder's path; none
    // is stored cut.
    int stored = 0;
    for (auto rows = connection->Query("SELECT FO_ID, FULL_PATH, NS_LEFT FROM " + folders + " ORDER BY NS_LEFT");
         !rows->Eof(); rows->MoveNext()) {
        const QVariant value = rows->Field(1);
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
}

INSTANTIATE_TEST_SUITE_P(Engines, DeepPath, ::testing::Values(FIREBIRD, MY_SQL), [](const auto& info) {
    return std::string(info.param == FIREBIRD ? "Firebird" : "MariaDB");
});

} // namespace

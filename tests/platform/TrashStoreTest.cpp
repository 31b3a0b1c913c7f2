#include "TrashStore.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(TrashStoreTest, RoundTripAndRefusals)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("trash"));
    QDir(TTrashStore::HomeTrash()).removeRecursively();
    const QString file = TestEnv::writeFile(dir + "/sub/a b%\n.txt", "data");
    QString trashed;
    ASSERT_EQ(TTrashStore::MoveToTrash(file, &trashed), 0u);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(TTrashStore::IsInTrash(trashed));
    EXPECT_EQ(QFile::permissions(TTrashStore::HomeTrash() + "/files") & QFile::ReadOther,
              QFile::Permissions());
    TTrashEntry entry;
    ASSERT_TRUE(TTrashStore::FindByFilesPath(trashed, entry));
    EXPECT_EQ(entry.OriginalPath, file);
    EXPECT_EQ(entry.OriginalName(), "a b%\n.txt");
    // A second object of the same name gets its own entry.
    TestEnv::writeFile(file, "second");
    QString trashed2;
    ASSERT_EQ(TTrashStore::MoveToTrash(file, &trashed2), 0u);
    EXPECT_NE(trashed, trashed2);
    EXPECT_EQ(TTrashStore::Entries().size(), 2);
    // Restoring never replaces, and needs the folder.
    TestEnv::writeFile(file, "third");
    EXPECT_EQ(TTrashStore::Restore(entry), 183u);
    EXPECT_EQ(TestEnv::readFile(file), "third");
    QDir(dir + "/sub").removeRecursively();
    EXPECT_EQ(TTrashStore::Restore(entry), 3u);
    QDir().mkpath(dir + "/sub");
    EXPECT_EQ(TTrashStore::Restore(entry), 0u);
    EXPECT_EQ(TestEnv::readFile(file), "data");
    EXPECT_FALSE(QFile::exists(entry.InfoPath()));
    EXPECT_EQ(TTrashStore::MoveToTrash(dir + "/missing"), 2u);
    QDir(dir).removeRecursively();
    QDir(TTrashStore::HomeTrash()).removeRecursively();
}

} // namespace

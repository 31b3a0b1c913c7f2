/*
 * Moves real files into the user's home trash, restores them and empties the trash, checking the
 * files/ and info/ folders on the disk. Results are Windows error numbers, with 0 for success. The
 * tests remove the home trash before and after their work, since the counts of entries assume that
 * it starts empty.
 */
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
    // The blank, the percent sign and the line break must survive being stored in the entry's
    // information file.
    const QString file = TestEnv::writeFile(dir + "/sub/a b%\n.txt", "data");
    QString trashed;
    ASSERT_EQ(TTrashStore::MoveToTrash(file, &trashed), 0u);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(TTrashStore::IsInTrash(trashed));
    // Other users must have no read access to the trashed files.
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
    // Both files were trashed from the same path, so the second needs another name in files/.
    EXPECT_NE(trashed, trashed2);
    EXPECT_EQ(TTrashStore::Entries().size(), 2);
    // Restoring never replaces, and needs the folder.
    TestEnv::writeFile(file, "third");
    // 183 means that the target already exists: "third" stands there and must stay.
    EXPECT_EQ(TTrashStore::Restore(entry), 183u);
    EXPECT_EQ(TestEnv::readFile(file), "third");
    QDir(dir + "/sub").removeRecursively();
    // 3 means that the path was not found: Restore does not create the missing folder, and the
    // entry stays usable for the next try.
    EXPECT_EQ(TTrashStore::Restore(entry), 3u);
    QDir().mkpath(dir + "/sub");
    EXPECT_EQ(TTrashStore::Restore(entry), 0u);
    EXPECT_EQ(TestEnv::readFile(file), "data");
    EXPECT_FALSE(QFile::exists(entry.InfoPath()));
    // 2 means that the file was not found.
    EXPECT_EQ(TTrashStore::MoveToTrash(dir + "/missing"), 2u);
    QDir(dir).removeRecursively();
    QDir(TTrashStore::HomeTrash()).removeRecursively();
}

TEST(TrashStoreTest, EmptyingRemovesEntriesAndLinksButNothingTheyPointAt)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("trash-empty"));
    const QString trash = TTrashStore::HomeTrash();
    QDir(trash).removeRecursively();
    const QString outside = TestEnv::writeFile(dir + "/outside/keep.txt", "keep");
    ASSERT_EQ(TTrashStore::MoveToTrash(TestEnv::writeFile(dir + "/a.txt", "a")), 0u);
    // A folder trashed without write permission empties too.
    TestEnv::writeFile(dir + "/folder/deep/b.txt", "b");
    // Without write permission on deep, b.txt cannot be deleted from it until the permission is
    // given back.
    QFile::setPermissions(dir + "/folder/deep", QFile::ReadOwner | QFile::ExeOwner);
    ASSERT_EQ(TTrashStore::MoveToTrash(dir + "/folder"), 0u);
    // Links in the trash to a folder and a file outside it.
    ASSERT_TRUE(QFile::link(dir + "/outside", trash + "/files/folderlink"));
    ASSERT_TRUE(QFile::link(outside, trash + "/files/filelink"));
    TestEnv::writeFile(trash + "/info/folderlink.trashinfo", "[Trash Info]\nPath=/x/folderlink\n");
    // Counts a.txt, folder and folderlink; filelink has no information file and is no entry, yet
    // emptying must remove it too.
    EXPECT_EQ(TTrashStore::Entries().size(), 3);
    // Emptying reaches every trash of the user: only where the test's own is alone.
    if (TTrashStore::TrashFolders() != QStringList{trash}) {
        QDir(dir).removeRecursively();
        QDir(trash).removeRecursively();
        GTEST_SKIP() << "this computer has other trash folders of this user";
    }

    EXPECT_EQ(TTrashStore::EmptyTrash(), 0u);
    // Hidden and System also list dot files and broken links, which a plain listing would leave
    // out.
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_TRUE(QDir(trash + "/files").entryList(all).isEmpty());
    EXPECT_TRUE(QDir(trash + "/info").entryList(all).isEmpty());
    EXPECT_TRUE(TTrashStore::Entries().isEmpty());
    EXPECT_EQ(TestEnv::readFile(outside), "keep");

    // A files/ folder that is a link is not emptied.
    QDir(trash + "/files").removeRecursively();
    // Now files/ itself leads to the outside folder, so emptying through it would delete keep.txt.
    ASSERT_TRUE(QFile::link(dir + "/outside", trash + "/files"));
    EXPECT_EQ(TTrashStore::EmptyTrash(), 0u);
    EXPECT_EQ(TestEnv::readFile(outside), "keep");
    QFile::remove(trash + "/files");
    QDir(dir).removeRecursively();
    QDir(trash).removeRecursively();
}

} // namespace

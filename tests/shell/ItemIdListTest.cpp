/*
 * Builds item id lists from paths and names and checks what comes back: their text, depth, special
 * folder, order, attributes and errors. Parse and CreateFromPath are the two ways in, and they
 * report failure differently, so the tests use both on purpose. The fixture gives each test its
 * own small tree on disk. Tests that write to the test home or the home trash remove those entries
 * themselves, because the fixture deletes only its own folder.
 */
#include "ItemIdList.h"
#include "Exceptions.h"
#include "MountTable.h"
#include "ShellNamespace.h"
#include "ShellTestHome.h"
#include "TestEnv.h"
#include "TrashStore.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class ItemIdListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("pidl"));
        TestEnv::writeFile(dir + "/a", "1");
        // The two names differ only in case and the contents in length, so the tree needs a file
        // system that tells "a" from "A".
        TestEnv::writeFile(dir + "/A", "22");
        QDir().mkpath(dir + "/sub/deeper");
    }
    void TearDown() override
    {
        QDir(dir).removeRecursively();
        // The mount table is static state, so a fixture set by one test would otherwise carry over
        // into the next one, even when an ASSERT ended the test early.
        TMountTable::ClearFixture();
    }
    QString dir;
};

IItemIdList parse(const QString& path)
{
    return TKovItemIdList::Parse(path);
}

TEST_F(ItemIdListTest, PathsRoundTripThroughLists)
{
    TestEnv::writeFile(TTrashStore::HomeTrash() + "/files/t.txt", "x");
    TestEnv::writeFile(TTrashStore::HomeTrash() + "/info/t.txt.trashinfo",
                       "[Trash Info]\nPath=/somewhere/t.txt\nDeletionDate=2026-01-01T10:00:00\n");
    const QString trashEntry = TTrashStore::HomeTrash() + "/files/t.txt";
    for (const QString& path :
         {dir + "/a", dir + "/sub", QStringLiteral("/"), ShellTestHome() + "/Desktop", QString(),
          VirtualRoot::Network, VirtualRoot::Trash, trashEntry, QStringLiteral("//server")}) {
        SCOPED_TRACE(path.toStdString());
        // The null QString is swapped for an empty one before parsing, and its list then comes
        // from CreateFromPath. For that row only the call to Parse is exercised, not its result.
        const IItemIdList list = parse(path.isEmpty() ? QStringLiteral("") : path);
        const IItemIdList fromEmpty = path.isEmpty() ? TKovItemIdList::CreateFromPath(path) : list;
        ASSERT_TRUE(fromEmpty);
        ASSERT_FALSE(fromEmpty->IsInvalid());
        // The second list is made from nothing but the text of the first, so Path() has to give a
        // form that CreateFromPath accepts, for virtual roots and trash entries as well.
        const IItemIdList again = TKovItemIdList::CreateFromPath(fromEmpty->Path());
        EXPECT_TRUE(again->Equals(fromEmpty)) << again->Path().toStdString();
        EXPECT_EQ(again->Depth(), fromEmpty->Depth());
    }
    QFile::remove(trashEntry);
}

TEST_F(ItemIdListTest, VirtualRootsAndSpecialFolders)
{
    EXPECT_EQ(TKovItemIdList::CreateFromPath("")->SpecialFolder(), TKovShellFolder::SF_DRIVES);
    const IItemIdList network = TKovItemIdList::CreateFromPath("\\\\*");
    EXPECT_EQ(network->Path(), "\\\\*");
    EXPECT_EQ(network->SpecialFolder(), TKovShellFolder::SF_NETWORK);
    const IItemIdList desktop = TKovItemIdList::CreateForSpecialFolder(TKovShellFolder::SF_DESKTOP);
    // The desktop is the root of the tree: its chain holds no items, so depth 0 identifies it here
    // and in the "dEsKtOp" lookup below, which ignores case.
    EXPECT_EQ(desktop->Depth(), 0);
    EXPECT_EQ(TKovItemIdList::CreateFromPath(ShellTestHome() + "/Desktop")->SpecialFolder(),
              TKovShellFolder::SF_DESKTOP);
    EXPECT_EQ(parse(VirtualRoot::Trash)->SpecialFolder(), TKovShellFolder::SF_BITBUCKET);
    EXPECT_EQ(parse(dir + "/a")->SpecialFolder(), TKovShellFolder::SF_FILESYSTEMFOLDER);
    EXPECT_EQ(TKovItemIdList::Parse("dEsKtOp")->Depth(), 0);
    // A path that begins with a special folder's name is found by enumeration.
    TestEnv::writeFile(ShellTestHome() + "/found.txt", "x");
    const IItemIdList found = TKovItemIdList::Parse("Home/found.txt");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Path(), ShellTestHome() + "/found.txt");
    // Parse answers a name it cannot find with null, whereas CreateFromPath gives a list that is
    // marked invalid.
    EXPECT_EQ(TKovItemIdList::Parse("Home/absent.txt"), nullptr);
    QFile::remove(ShellTestHome() + "/found.txt");
    EXPECT_TRUE(TKovItemIdList::IsNetworkPidl(parse("//server")));
    EXPECT_EQ(GetNetResourceName(parse("//server")), "//server");
}

TEST_F(ItemIdListTest, NamesKeepTheirCase)
{
    const IItemIdList lower = parse(dir + "/a");
    const IItemIdList upper = parse(dir + "/A");
    EXPECT_FALSE(lower->Equals(upper));
    EXPECT_FALSE(lower->Equals(upper, true));
    EXPECT_NE(lower->CompareTo(upper), 0);
    EXPECT_EQ(lower->Name(), "a");
    // A trailing slash adds no item to the chain.
    EXPECT_TRUE(parse(dir + "/a/")->Equals(lower, true));
}

TEST_F(ItemIdListTest, ChainsStartAtTheMountPoint)
{
    // The fifth field of a line is the mount point, so the second line turns dir/sub into a mount
    // of its own below "/".
    TMountTable::SetFixture(QStringLiteral("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                           "2 1 8:2 / %1 rw - ext4 /dev/sda2 rw\n")
                                .arg(dir + "/sub")
                                .toUtf8());
    const IItemIdList list = parse(dir + "/sub/deeper");
    // The three items are the computer, the mount point as one item with its full path as name,
    // and "deeper". The folders above the mount point get no items. This is an ASSERT because the
    // next lines index into the items.
    ASSERT_EQ(list->Depth(), 3);
    EXPECT_EQ(list->Items()[0].Name, VirtualRoot::Computer);
    EXPECT_EQ(list->Items()[1].Name, dir + "/sub");
    EXPECT_EQ(list->Path(), dir + "/sub/deeper");
    EXPECT_TRUE(TKovItemIdList::CreateFromPath("")->IsParentOf(list));
    // The empty path stands for the drives folder, whose children are the mounts: "/" and dir/sub
    // make two.
    const TItemIdChain mounts = EnumerateChildIds(TKovItemIdList::CreateFromPath(""));
    EXPECT_EQ(mounts.size(), 2);
}

TEST_F(ItemIdListTest, PartsAndErrors)
{
    const IItemIdList list = parse(dir + "/sub/deeper");
    // The argument is the number of leading items to keep. 0 leaves the desktop, a number beyond
    // the depth such as 99 gives the whole list, and a negative one throws.
    EXPECT_EQ(list->GetStartItemIdList(0)->Depth(), 0);
    EXPECT_TRUE(list->GetStartItemIdList(99)->Equals(list));
    EXPECT_THROW(list->GetStartItemIdList(-1), EInvalidArgumentValue);
    EXPECT_EQ(list->GetLastPart()->Items().first().Name, "deeper");
    // Cutting off the last item and appending it again has to give an equal list, so the two parts
    // together lose nothing.
    const IItemIdList parent = list->GetStartItemIdList(list->Depth() - 1);
    EXPECT_TRUE(parent->Concat(list->GetLastPart())->Equals(list));
    EXPECT_TRUE(TKovItemIdList::CreateFromPath(dir + "/missing")->IsInvalid());
    EXPECT_TRUE(TKovItemIdList::CreateFromPath("C:\\x")->IsInvalid());
    // An invalid list does not keep the text it was made from, so a caller that wants to show the
    // name must hold on to it.
    EXPECT_EQ(TKovItemIdList::CreateFromPath(dir + "/missing")->Path(), QString());
    EXPECT_EQ(TKovItemIdList::Parse("nowhere/at/all"), nullptr);
}

// A name is resolved to the path of what it names; a name that names
// nothing comes back as it is.
TEST_F(ItemIdListTest, ResolvingANameGivesThePathOfWhatItNames)
{
    // Separators and ".." are cleaned up only when the name resolves: the server path gets forward
    // slashes, while "C:\\Data" keeps its backslash because it names nothing here.
    const struct {
        QString name, path;
    } rows[] = {
        {dir + "/sub", dir + "/sub"},
        {dir + "//sub/deeper/../", dir + "/sub"},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("\\\\server\\share\\dir"), QStringLiteral("//server/share/dir")},
        {dir + "/missing", dir + "/missing"},
        {QStringLiteral("C:\\Data"), QStringLiteral("C:\\Data")},
        {QStringLiteral("relative/name"), QStringLiteral("relative/name")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ResolveShellPath(row.name), row.path) << row.name.toStdString();
}

TEST_F(ItemIdListTest, AttributesFromTheFileSystem)
{
    using namespace ShellAttr;
    ASSERT_EQ(
        ::symlink(QFile::encodeName(dir + "/sub").constData(), QFile::encodeName(dir + "/link").constData()),
        0);
    TestEnv::writeFile(dir + "/.hidden", "");
    // "sub" holds "deeper", which is itself empty, so the two folders show both answers.
    EXPECT_TRUE(parse(dir + "/sub")->HasAttributes(SFGAO_HASSUBFOLDER));
    EXPECT_FALSE(parse(dir + "/sub/deeper")->HasAttributes(SFGAO_HASSUBFOLDER));
    // A link to a folder carries both bits at once, so code that tests only for the folder bit
    // will also accept links.
    EXPECT_EQ(parse(dir + "/link")->Attributes(SFGAO_FOLDER | SFGAO_LINK), SFGAO_FOLDER | SFGAO_LINK);
    EXPECT_TRUE(parse(dir + "/.hidden")->HasAttributes(SFGAO_HIDDEN));
    EXPECT_FALSE(parse(dir + "/a")->IsFolder());
    EXPECT_TRUE(parse(dir + "/link")->LinkTarget()->Equals(parse(dir + "/sub"), true));
}

} // namespace

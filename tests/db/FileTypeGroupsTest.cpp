#include "FileTypeGroups.h"
#include "Exceptions.h"
#include "LabelledGroupData.h"
#include "OptionsReaderWriter.h"
#include "SizeArrayTree.h"
#include "SizeArrays.h"

#include "TestEnv.h"

#include <QMap>

namespace {

class TTestGroups : public TFileTypeGroups<TBasicFileTypeGroupData> {
public:
    TTestGroups()
    {
        // The arguments are caption, icon extension, description and patterns. The group with the
        // bare star matches every file, so it is added last; lookups go to the first group that
        // fits.
        Add(CreateGroup("Audio", "*.wav", "Sounds", "*.wav;*.mp3"));
        Add(CreateGroup("Other", "", "Everything else", "*"));
    }
};

// A fixed icon table in place of the system's.
class FileTypeGroups : public ::testing::Test {
protected:
    // The hooks are static and shared by the whole program, which is why TearDown puts the
    // defaults back. Index 0 stands for no icon and 1 for the icon of unknown files.
    void SetUp() override
    {
        TFileTypeIcons::SmallIconIndex = [](const QString& pattern) {
            static const QMap<QString, int> icons{{"*.wav", 3}, {"*.bbb", 7}, {"*.ccc", 9}};
            // Counting the lookups lets a test tell a cached icon from one that was looked up
            // again.
            ++gCalls;
            return icons.value(pattern, 0);
        };
        TFileTypeIcons::UnknownFileIconIndex = [] { return 1; };
        gCalls = 0;
    }
    void TearDown() override { TFileTypeIcons::ResetToDefaults(); }

    // Gives a new reader and writer on the file, so what a test reads back comes from the disk and
    // not from the store that wrote it.
    static TXMLOptionsReaderWriter Store(const QString& file)
    {
        return TXMLOptionsReaderWriter(file, "GlobalOptions", false, true, 0, true);
    }
    static inline int gCalls = 0;
};

} // namespace

TEST_F(FileTypeGroups, TheFallbackGroupStaysLast)
{
    TTestGroups groups;
    EXPECT_FALSE(groups.GetItem(0).IsFallBackGroup());
    EXPECT_TRUE(groups.GetItem(1).IsFallBackGroup());
    // AddNewGroup inserts ahead of the fallback group, which moves from index 1 to 2. Appended
    // behind it, the new group would be hidden by the star.
    groups.AddNewGroup(TTestGroups::CreateGroup("Text", "*.txt", "Texts", "*.txt,*.log"));
    ASSERT_EQ(groups.Count(), 3);
    EXPECT_EQ(groups.GetItem(1).Caption(), "Text");
    // Patterns may be separated by commas as well as semicolons, and they come back sorted: *.log
    // was given second.
    EXPECT_EQ(groups.GetItem(1).Items(), QStringList({"*.log", "*.txt"}));
    EXPECT_EQ(groups.GetItem(2).Caption(), "Other");
    // A negative index counts from its absolute value.
    EXPECT_EQ(groups.GetItem(-1).Caption(), "Text");
    // The count itself is the first index out of range, and it raises.
    EXPECT_THROW(groups.GetItem(3), EInvalidArgumentValue);
    // Matching ignores case, so notes.LOG finds *.log. A name that fits no other pattern lands in
    // the fallback group at index 2.
    EXPECT_EQ(groups.IndexOfFile("notes.LOG"), 1);
    EXPECT_EQ(groups.IndexOfFile("song.mp3"), 0);
    EXPECT_EQ(groups.IndexOfFile("x.unknown"), 2);
}

TEST_F(FileTypeGroups, IconsComeFromTheIconExtensionOrTheFirstPatternWithOne)
{
    struct Case {
        const char* extension;
        const char* patterns;
        int icon;
    };
    const Case cases[] = {
        {"*.wav", "*.bbb", 3},  // the icon extension wins
        {"", "*.aaa;*.bbb", 7}, // the first pattern has none: the second's
        {"", "*.bbb;*.ccc", 7}, // the first pattern with one
        {"", "*.zzz;*.yyy", 1}, // none: the icon of unknown files
        {"*.none", "*.ccc", 1}, // an icon extension without icon does not fall back to the patterns
    };
    for (const Case& c : cases) {
        // A new group for each case keeps a cached icon of the previous one out of the result.
        TFileTypeGroup<TBasicFileTypeGroupData> group("G", c.extension, "", c.patterns);
        EXPECT_EQ(group.SystemIconIndex(), c.icon) << c.patterns;
    }
    TFileTypeGroup<TBasicFileTypeGroupData> group("G", "", "", "*.bbb");
    ASSERT_EQ(group.SystemIconIndex(), 7);
    const int calls = gCalls;
    EXPECT_EQ(group.SystemIconIndex(), 7);
    EXPECT_EQ(gCalls, calls) << "a found icon is cached";
    // Changing the icon extension has to drop the cached icon; otherwise 7 would come back in
    // place of 9.
    group.SetExtensionForIcon("*.ccc");
    EXPECT_EQ(group.SystemIconIndex(), 9);
}

TEST_F(FileTypeGroups, WrittenGroupsReadBackAndReplaceTheList)
{
    const QString file = TestEnv::makeTempDir("ftg-roundtrip") + "/GlobalOptions.config";
    {
        // The inner block ends the writing list and its store before anything is read. The
        // ampersand in the description checks that XML escaping works both ways.
        TTestGroups groups;
        groups.GetItem(0).SetDescription("Music & sounds");
        auto store = Store(file);
        groups.WriteProperties(store, "FileTypes");
        // The properties are collected in the store first and this call puts them on disk; without
        // the file the rest of the test would mean nothing.
        ASSERT_TRUE(store.EnsureWriteSettings(false));
    }
    TTestGroups read;
    // The list starts with a different single group, so a count of two proves that reading
    // replaces the groups and does not add to them.
    read.Clear();
    read.Add(TTestGroups::CreateGroup("Only", "", "", "*.x"));
    auto store = Store(file);
    read.ReadProperties(store, "FileTypes");
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.GetItem(0).Caption(), "Audio");
    EXPECT_EQ(read.GetItem(0).Description(), "Music & sounds");
    EXPECT_EQ(read.GetItem(0).ExtensionForIcon(), "*.wav");
    EXPECT_EQ(read.GetItem(0).Items(), QStringList({"*.mp3", "*.wav"}));
    EXPECT_TRUE(read.GetItem(1).IsFallBackGroup());
    // The object type is read relative to the current section, so the guard has to enter FileTypes
    // first.
    TSectionGuard section(store, "FileTypes", false);
    EXPECT_EQ(store.ReadObjectType(), "TFileTypeGroupList");
}

TEST_F(FileTypeGroups, AStoreWithoutGroupsKeepsTheList)
{
    // The FileTypes section exists but holds no group, and the section called Missing does not
    // exist. In both cases the defaults must stay, or a partial options file would empty the list.
    const QString file =
        TestEnv::writeFile(TestEnv::makeTempDir("ftg-empty") + "/GlobalOptions.config",
                           "<GlobalOptions><FileTypes><Other>1</Other></FileTypes></GlobalOptions>");
    TTestGroups groups;
    auto store = Store(file);
    groups.ReadProperties(store, "FileTypes");
    groups.ReadProperties(store, "Missing");
    ASSERT_EQ(groups.Count(), 2);
    EXPECT_EQ(groups.GetItem(0).Caption(), "Audio");
}

TEST_F(FileTypeGroups, AssignCopiesTheGroups)
{
    TTestGroups source;
    TTestGroups copy;
    // The copy holds three groups before the assignment and two after it, so Assign drops what the
    // source lacks.
    copy.AddNewGroup(TTestGroups::CreateGroup("Extra", "", "", "*.e"));
    copy.Assign(source);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetItem(0).Caption(), "Audio");
    EXPECT_EQ(copy.GetItem(0).ExtensionForIcon(), "*.wav");
    EXPECT_EQ(copy.GetItem(0).Description(), "Sounds");
    // The groups are copied and not shared: one more pattern takes the copy from two to three,
    // while the source still has two.
    copy.GetItem(0).Add("*.ogg");
    EXPECT_EQ(copy.GetItem(0).Count(), 3);
    EXPECT_EQ(source.GetItem(0).Count(), 2);
    EXPECT_FALSE(source.GetItem(0).Matches("a.ogg"));
}

namespace {

// Records what the group data does with the view.
class TRecordingTree : public IVirtualTree {
public:
    // The node is a running number dressed up as a pointer: 1 for the first call, so it is not
    // null. It serves as a key and must not be dereferenced.
    PVirtualNode AddTopLevelNode(void* userData) override
    {
        UserData.append(userData);
        return reinterpret_cast<PVirtualNode>(quintptr(UserData.size()));
    }
    // Nodes enter the map through this call alone, so an empty map means that nobody marked a node
    // as expandable.
    void SetHasChildren(PVirtualNode node, bool hasChildren) override { Expandable[node] = hasChildren; }
    QList<void*> UserData;
    QMap<PVirtualNode, bool> Expandable;
};

} // namespace

TEST(SizeArrayTree, OneTopLevelNodePerKeyInOrderCarryingTheKey)
{
    // Four files give three keys in the order of first appearance: c.txt joins b.txt under .txt,
    // and the file without an extension goes under a single dot.
    TExtensionSizeArray ext;
    for (const char* path : {"/x/b.txt", "/x/a.png", "/x/c.txt", "/x/none"})
        ext.AddByFilename(path, TBasicSizeData(10));
    TBasicSizeData total(40);
    TRecordingTree tree;
    // The array keeps the address of the total and no copy, as the last check shows, so the total
    // has to live as long as it is used.
    FillVirtualTree(ext, tree, &total);
    QStringList keys;
    // The cast relies on the nodes carrying pointers to the keys. They are read while the array is
    // still alive and unchanged.
    for (void* data : tree.UserData)
        keys << *static_cast<const QString*>(data);
    EXPECT_EQ(keys, QStringList({".txt", ".png", "."}));
    EXPECT_TRUE(tree.Expandable.isEmpty());
    EXPECT_EQ(ext.RelativeValue, &total);
}

TEST(FileTypeGroupData, AddToTreeViewRemembersAnExpandableNodeUntilReset)
{
    TBasicFileTypeGroupData data;
    EXPECT_EQ(data.SizeData.Size, 0);
    EXPECT_EQ(data.Node, nullptr);
    TRecordingTree tree;
    // Any address will do here; the tree must receive it unchanged as the node's user data.
    int marker = 0;
    data.SizeData.Size = 42;
    data.AddToTreeView(tree, &marker);
    ASSERT_EQ(tree.UserData, QList<void*>{&marker});
    ASSERT_NE(data.Node, nullptr);
    EXPECT_TRUE(tree.Expandable.value(data.Node));
    EXPECT_FALSE(data.NodeIsFileTypeGroup(data.Node));
    // Reset forgets the node as well as the size, so the data does not point into a view that has
    // since been refilled.
    data.Reset();
    EXPECT_EQ(data.Node, nullptr);
    EXPECT_EQ(data.SizeData.Size, 0);
}

TEST(FileTypeGroupData, PublishedSettingsAreAssignedAndStored)
{
    TLabelledGroupData source;
    source.Label = "Music";
    source.Colour = 0x00FF00;
    TLabelledGroupData copy;
    // The values are copied from another object through a generic interface. The flag decides what
    // happens if the two have nothing in common, as the plain data and a bare QObject below show:
    // false ignores it, true raises.
    copy.AssignGeneric(&source, true);
    EXPECT_EQ(copy.Label, "Music");
    EXPECT_EQ(copy.Colour, 0x00FF00);
    // Nothing in common: raises only when asked to.
    TBasicFileTypeGroupData plain;
    QObject unrelated;
    EXPECT_NO_THROW(plain.AssignGeneric(&unrelated, false));
    EXPECT_THROW(plain.AssignGeneric(&unrelated, true), EInvalidArgumentValue);

    const QString file = TestEnv::makeTempDir("ftg-data") + "/GlobalOptions.config";
    {
        TXMLOptionsReaderWriter store(file, "GlobalOptions", false, true, 0, true);
        source.WriteOptions(store, "Audio");
        ASSERT_TRUE(store.EnsureWriteSettings(false));
    }
    TXMLOptionsReaderWriter store(file, "GlobalOptions", false, true, 0, true);
    TLabelledGroupData read;
    read.ReadOptions(store, "Audio");
    EXPECT_EQ(read.Label, "Music");
    EXPECT_EQ(read.Colour, 0x00FF00);
}

/*
 * Drives TFernwicket, a cursor over shell objects, against a small directory tree on disk, and
 * checks the icon lookup of TKovSystemImageList. The fixture builds a new tree before each test
 * and removes it afterwards, so a test may rename or add entries. An object is selected by path
 * with SetObjectName, or a folder is opened and walked with Next. Names, columns, icons and show
 * options are then read for the current object.
 */
#include "Fernwicket.h"
#include "Format.h"
#include "ShellTestHome.h"
#include "SystemImageList.h"
#include "TestEnv.h"

#include "OptionsReaderWriter.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class FernwicketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("fw"));
        TestEnv::writeFile(dir + "/a.txt", "12345");
        TestEnv::writeFile(dir + "/b.png", "x");
        TestEnv::writeFile(dir + "/.hidden", "");
        // The inner folder is what lets HasSubFolders be true for sub.
        QDir().mkpath(dir + "/sub/inner");
    }
    void TearDown() override { QDir(dir).removeRecursively(); }
    QStringList enumerate(TFernwicket& f)
    {
        QStringList names;
        while (f.Next())
            names << f.ObjectName();
        // Sorted so that the expected lists don't depend on the order in which Next delivers the
        // entries.
        names.sort();
        return names;
    }
    QString dir;
};

TEST_F(FernwicketTest, ObjectNameSelectsInItsFolder)
{
    TFernwicket f;
    f.SetObjectName(dir + "/a.txt");
    EXPECT_EQ(f.Folder(), dir + "/");
    EXPECT_EQ(f.ObjectName(), "a.txt");
    EXPECT_EQ(f.FullPath(), dir + "/a.txt");
    // A trailing slash still selects sub as an object; it doesn't open it as the folder.
    f.SetObjectName(dir + "/sub/");
    EXPECT_EQ(f.ObjectName(), "sub");
    EXPECT_TRUE(f.IsFolder());
    EXPECT_TRUE(f.HasSubFolders());
    f.SetObjectName("/");
    EXPECT_EQ(f.SpecialFolder(), TKovShellFolder::SF_DRIVES);
    EXPECT_EQ(f.ObjectName(), "/");
    EXPECT_TRUE(f.IsDrive());
    EXPECT_THROW(f.SetFolder(dir + "/missing"), EFernwicketError);
    f.SetFolder(dir);
    // A bare name is looked up in the current folder, so dir has to be set first.
    EXPECT_THROW(f.SetObjectName("nothing-here"), EFernwicketError);
}

TEST_F(FernwicketTest, FilterAndEnumeration)
{
    TFernwicket f;
    f.SetFolder(dir);
    EXPECT_EQ(enumerate(f), QStringList({".hidden", "a.txt", "b.png", "sub"}));
    f.SetFilter("*.txt;*.png");
    EXPECT_EQ(f.Filter(), "*.txt;*.png");
    // The masks apply to files only: sub matches neither but stays, while .hidden drops out.
    EXPECT_EQ(enumerate(f), QStringList({"a.txt", "b.png", "sub"}));
    f.SetFilter("*");
    EXPECT_EQ(f.Filter(), "*");
    f.SetFilter("");
    // An empty filter reads back as the mask for all files.
    EXPECT_EQ(f.Filter(), "*");
}

TEST_F(FernwicketTest, DesktopHoldsTheVirtualRoots)
{
    TFernwicket f;
    f.SetSpecialFolder(TKovShellFolder::SF_DESKTOP);
    EXPECT_TRUE(f.CheckIfValid(false));
    QStringList names;
    while (f.Next())
        names << f.GetShellObjectName(true);
    EXPECT_TRUE(names.contains("Computer"));
    EXPECT_TRUE(names.contains("Network"));
    EXPECT_TRUE(names.contains("Trash"));
    EXPECT_TRUE(names.contains("Home"));
    f.FileSystemOnly = true;
    names.clear();
    // Next returned false at the end of the first walk, and the second starts over without the
    // folder being set again.
    while (f.Next())
        names << f.GetShellObjectName(true);
    EXPECT_TRUE(names.contains("Computer"));
    EXPECT_TRUE(names.contains("Trash"));
}

TEST_F(FernwicketTest, RenameRefusesBadAndExistingNames)
{
    TFernwicket f;
    f.SetObjectName(dir + "/a.txt");
    QString name = "x/y";
    EXPECT_FALSE(f.RenameObject(name));
    EXPECT_EQ(f.LastError(), 123u);
    name = "b.png";
    EXPECT_FALSE(f.RenameObject(name));
    EXPECT_EQ(f.LastError(), 183u);
    // Both contents are read back to show that the refused renames neither moved a.txt nor
    // overwrote b.png.
    EXPECT_EQ(TestEnv::readFile(dir + "/a.txt"), "12345");
    EXPECT_EQ(TestEnv::readFile(dir + "/b.png"), "x");
    name = "c.txt";
    EXPECT_TRUE(f.RenameObject(name));
    EXPECT_EQ(name, "c.txt");
    // After a successful rename the cursor follows the object to its new path.
    EXPECT_EQ(f.FullPath(), dir + "/c.txt");
}

TEST_F(FernwicketTest, ColumnsAndShowOptions)
{
    TFernwicket f;
    f.SetObjectName(dir + "/a.txt");
    EXPECT_EQ(f.GetColumnText(0, true), "Name");
    EXPECT_EQ(f.GetColumnText(0, false), "a.txt");
    // The size is 5 because the fixture wrote "12345" into a.txt.
    EXPECT_EQ(f.GetColumnText(TShellColumns::Size(), false), FormatShellSize(true, 5));
    EXPECT_EQ(f.GetColumnText(TShellColumns::Attributes(), false), "A");
    EXPECT_EQ(f.GetIndexOfShColumnId(TShellColumns::WriteTime()), 3);
    EXPECT_EQ(f.GetIndexOfShColumnId(TShellColumns::KovDriveListFreePercentage()), 256);
    EXPECT_GT(f.GetLastChangeDate(), 40000.0);
    int width = 0;
    f.GetColumnInfo(6, width);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(f.ShowObjectAccordingShowOptions(soShowFiles));
    // Without the soShowFiles bit even an ordinary file is left out; a dot file needs soShowHidden
    // as well.
    EXPECT_FALSE(f.ShowObjectAccordingShowOptions(0));
    f.SetObjectName(dir + "/.hidden");
    EXPECT_FALSE(f.ShowObjectAccordingShowOptions(soShowFiles));
    EXPECT_TRUE(f.ShowObjectAccordingShowOptions(soShowFiles | soShowHidden));
    TFernwicket computer;
    computer.SetObjectName("/");
    EXPECT_EQ(computer.GetColumnText(TShellColumns::KovDriveListFreePercentage(), true), "% Free Space");
    EXPECT_FALSE(computer.GetColumnText(TShellColumns::FullCapacity(), false).isEmpty());
}

TEST_F(FernwicketTest, IconsAndOverlays)
{
    // The link is made here, not in SetUp, because the enumeration test expects an exact list of
    // entries.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(dir + "/a.txt").constData(), QFile::encodeName(dir + "/l").constData()),
        0);
    TFernwicket f;
    f.SetObjectName(dir + "/l");
    EXPECT_EQ(f.GetOverlayIndex(), 1);
    f.SetObjectName(dir + "/a.txt");
    EXPECT_EQ(f.GetOverlayIndex(), -1);
    EXPECT_EQ(TKovSystemImageList::IconName(f.IconNumber()), "text-plain");
    // Neither the leading dot nor the case of the extension affects the icon index.
    EXPECT_EQ(TKovSystemImageList::GetIndexFromExtension(".PNG"),
              TKovSystemImageList::GetIndexFromExtension("png"));
    EXPECT_NE(TKovSystemImageList::GetFolderIconNumber(false),
              TKovSystemImageList::GetFolderIconNumber(true));
    EXPECT_EQ(TKovSystemImageList::GetIndexFromPathByExt("//server/share"),
              TKovSystemImageList::GetFolderIconNumber());
    // A path with a wildcard gets the folder icon, whereas a missing file without one falls back
    // to the icon of its extension.
    EXPECT_EQ(TKovSystemImageList::GetIndexFromPath(dir + "/x*"), TKovSystemImageList::GetFolderIconNumber());
    EXPECT_EQ(TKovSystemImageList::GetIndexFromPath(dir + "/none.png"),
              TKovSystemImageList::GetIndexFromExtension("png"));
    EXPECT_FALSE(TKovSystemImageList::GetFileType("png").isEmpty());
}

} // namespace

/*
 * Checks the built-in table of file type groups: captions and order, which group a file name falls
 * into, and which icon a group reports. Groups are often addressed by index, so numbers such as 5
 * or 17 depend on the order that the first test pins down. Each test builds its own table, but the
 * icon hooks are static, and the test that replaces them has to reset them.
 */
#include "StandardFileTypes.h"

namespace {

// A negative index gives an empty string. None of the expected captions is empty, so a name
// without a group fails the comparison instead of reading GetItem(-1).
QString GroupOf(const TStandardFileTypes& types, const QString& fileName)
{
    const int i = types.IndexOfFile(fileName);
    return i < 0 ? QString() : types.GetItem(i).Caption();
}

} // namespace

TEST(StandardFileTypes, EighteenGroupsInTheirOrderWithTheFallbackLast)
{
    const TStandardFileTypes types;
    const QStringList expected{"Audio Files",
                               "Video Files",
                               "Graphic Files",
                               "Program Files",
                               "Container Files",
                               "Software Development Files",
                               "PC Virtualization Files",
                               "Office Files and Documents",
                               "System Files",
                               "Database Files",
                               "Temporary and Backup Files",
                               "Text Files",
                               "Data Files",
                               "Help Files",
                               "Internet Files",
                               "Configuration Files",
                               "Mail Files",
                               "Miscellaneous Files"};
    QStringList captions;
    for (int i = 0; i < types.Count(); ++i)
        captions << types.GetItem(i).Caption();
    EXPECT_EQ(captions, expected);
    // Covers indexes 0 to 16. The first matching group wins, so a fallback placed earlier would
    // take names meant for the groups after it.
    for (int i = 0; i + 1 < types.Count(); ++i)
        EXPECT_FALSE(types.GetItem(i).IsFallBackGroup()) << i;
    EXPECT_TRUE(types.GetItem(17).IsFallBackGroup());
    EXPECT_EQ(types.GetItem(0).Description(), "Files containing music, sounds or playlists");
    EXPECT_EQ(types.GetItem(0).ExtensionForIcon(), "*.wav");
    for (int i : {5, 15, 17})
        EXPECT_TRUE(types.GetItem(i).ExtensionForIcon().isEmpty()) << i;
    // The comma in the graphic-file list separates two patterns.
    EXPECT_GE(types.GetItem(2).IndexOf("*.b3d"), 0);
    EXPECT_GE(types.GetItem(2).IndexOf("*.bmp"), 0);
    // IndexOf looks for one whole pattern, so the unsplit text must give a negative index.
    EXPECT_LT(types.GetItem(2).IndexOf("*.b3d,*.bmp"), 0);
}

TEST(StandardFileTypes, FileNamesFallIntoTheFirstMatchingGroup)
{
    const TStandardFileTypes types;
    struct Case {
        const char* file;
        const char* group;
    };
    // "song.MP3" shows that case is ignored. For "raw.dcr", index 2 (graphics) comes before index
    // 5 (software development), so the order of the groups decides.
    const Case cases[] = {
        {"song.MP3", "Audio Files"},
        {"clip.mkv", "Video Files"},
        {"photo.jpeg", "Graphic Files"},
        {"model.b3d", "Graphic Files"},
        {"app.jar", "Program Files"},        // not "Container Files"
        {"libfoo.dll.old", "Program Files"}, // "*.dll*"
        {"backup.tar", "Container Files"},
        {"main.cpp", "Software Development Files"},
        {"raw.dcr", "Graphic Files"}, // not "Software Development Files"
        {"disk.vmdk", "PC Virtualization Files"},
        {"template.dotm", "Office Files and Documents"},
        {"crash.dmp", "System Files"}, // not "Temporary and Backup Files"
        {"data.sqlite", "Database Files"},
        {"Harrowmere.fdb", "Database Files"},
        {"file.~1", "Temporary and Backup Files"},
        {"report.bak", "Temporary and Backup Files"},
        {"readme.txt", "Text Files"},
        {"contacts.wab", "Data Files"}, // not "Mail Files"
        {"manual.chm", "Help Files"},
        {"index.html", "Internet Files"},
        {"control.ascx", "Internet Files"}, // "*ascx" needs no dot
        {"smb.conf", "Configuration Files"},
        {"archive.pst", "Mail Files"},
        {"inbox.mbox", "Mail Files"},
        {"strange.qqq", "Miscellaneous Files"},
        {"Makefile", "Miscellaneous Files"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupOf(types, c.file), c.group) << c.file;
}

TEST(StandardFileTypes, GroupsWithoutIconExtensionTakeTheirPatternsIcon)
{
    // This lookup knows one pattern and answers 0, no icon, for the rest. Group 5 holds "*.cpp"
    // and gets 11; groups 15 and 17 find no icon and get the unknown-file icon, 1.
    TFileTypeIcons::SmallIconIndex = [](const QString& pattern) { return pattern == "*.cpp" ? 11 : 0; };
    TFileTypeIcons::UnknownFileIconIndex = [] { return 1; };
    TStandardFileTypes types;
    EXPECT_EQ(types.GetItem(5).SystemIconIndex(), 11);
    EXPECT_EQ(types.GetItem(15).SystemIconIndex(), 1);
    EXPECT_EQ(types.GetItem(17).SystemIconIndex(), 1);
    // Without the reset, later tests would still use these lambdas. A failed EXPECT does not leave
    // the function, so this line is reached even then.
    TFileTypeIcons::ResetToDefaults();
}

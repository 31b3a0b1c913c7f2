/*
 * Checks the purely textual side of TPath and its helper predicates, for Windows paths, shares and
 * POSIX paths side by side. Many tests are tables or pairs of input and expected text, and most
 * inputs need not exist on disk. The style of a path decides its delimiter and whether letter case
 * counts, and that difference runs through nearly every group. Other groups cover combining,
 * parents, extensions, wildcards, valid names and the recognition of system folders.
 */
#include "Path.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Holds QString and not char pointers, so an expected value can be computed at run time, as with
// the current folder in MakeCanonic.
struct Case {
    QString in;
    QString out;
};

} // namespace

TEST(PathStylesTest, Predicates)
{
    // A share path needs both server and share, so a bare server fails all three tests. "C:" is a
    // root but not a full local path, and a prefixed share is a share path without counting as a
    // root.
    const struct {
        const char* path;
        bool unc, root, localOrUnc;
    } cases[] = {
        {"\\\\server", false, false, false},
        {"\\\\server\\share", true, true, true},
        {"\\\\server\\share\\", true, true, true},
        {"\\\\server\\share\\dir", true, false, true},
        {"\\\\?\\UNC\\srv\\sh", true, false, true},
        {"\\\\?\\unc\\srv\\sh", true, false, true},
        {"\\\\?\\C:\\x", false, false, false},
        {"//server/share", true, true, true},
        {"//server/share/", true, true, true},
        {"//server/share/x", true, false, true},
        {"//server", false, false, false},
        {"C:", false, true, false},
        {"C:\\", false, true, true},
        {"c:\\x", false, false, true},
        {"/", false, true, true},
        {"/home/user", false, false, true},
        {"relative/x", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUncPath(c.path), c.unc) << c.path;
        EXPECT_EQ(IsRootPath(c.path), c.root) << c.path;
        EXPECT_EQ(IsLocalOrUncPath(c.path), c.localOrUnc) << c.path;
    }
}

TEST(PathStylesTest, APathFromTheRootIsPosixWhateverItsNamesHold)
{
    // The leading slash settles the style: a backslash is an ordinary character in a POSIX name
    // and must not split it.
    EXPECT_EQ(PathDelimiterOf("/t/back\\x41slash"), u'/');
    EXPECT_FALSE(IsWindowsStylePath("/t/a\\b"));
    EXPECT_EQ(PathDelimiterOf("C:\\x"), u'\\');
    EXPECT_EQ(PathDelimiterOf("\\\\server\\share"), u'\\');
    // Without a leading slash, the backslash makes a relative path a Windows one.
    EXPECT_EQ(PathDelimiterOf("relative\\x"), u'\\');
}

TEST(PathStylesTest, SamePathIgnoresCaseOnlyBetweenWindowsPaths)
{
    EXPECT_TRUE(SamePath("C:\\Data\\", "c:\\data"));
    EXPECT_TRUE(SamePath("\\\\S\\sh", "\\\\s\\SH\\"));
    EXPECT_TRUE(SamePath("/home/a/", "/home/a"));
    EXPECT_FALSE(SamePath("/home/A", "/home/a"));
    EXPECT_TRUE(SamePath("/", "/"));
    // The root must not lose its slash when trailing delimiters are ignored, or it would equal the
    // empty path.
    EXPECT_FALSE(SamePath("/", ""));
}

TEST(PathStylesTest, PathHasExtension)
{
    // Extensions are compared without letter case even in POSIX paths, and the argument may have a
    // leading dot.
    EXPECT_TRUE(PathHasExtension("/a/b.TXT", "txt"));
    EXPECT_TRUE(PathHasExtension("/a/b.txt/", ".txt"));
    EXPECT_TRUE(PathHasExtension("C:\\a\\b.Txt", "TXT"));
    // The last part alone counts, so the dot in the folder name gives no extension.
    EXPECT_FALSE(PathHasExtension("/a.d/b", "d"));
    EXPECT_FALSE(PathHasExtension("/a/b.txt.bak", "txt"));
}

TEST(PathTest, LongPathPrefixIsLeftAlone)
{
    // At 301 characters the path is beyond the classic Windows limit of 260, and still no prefix
    // is added.
    const QString longPath = "/" + QString(300, u'a');
    EXPECT_EQ(TPath::GetUnicodeAPICallPath(longPath), longPath);
    // "\\?\UNC\" shrinks to the two backslashes of a share, while "\\?\" before a drive is simply
    // dropped.
    EXPECT_EQ(TPath::RevertUnicodeAPICallPath("\\\\?\\UNC\\srv\\sh\\x"), "\\\\srv\\sh\\x");
    EXPECT_EQ(TPath::RevertUnicodeAPICallPath("\\\\?\\unc\\srv\\x"), "\\\\srv\\x");
    EXPECT_EQ(TPath::RevertUnicodeAPICallPath("\\\\?\\C:\\x"), "C:\\x");
    EXPECT_EQ(TPath::RevertUnicodeAPICallPath("/x"), "/x");
    EXPECT_TRUE(TPath::IsUnicodeAPICallPath("\\\\?\\C:\\x"));
    // The fourth character, the closing backslash, belongs to the prefix.
    EXPECT_FALSE(TPath::IsUnicodeAPICallPath("\\\\?"));
}

TEST(PathTest, MakeCanonicForBothStyles)
{
    // "c:dir\..\x" first gains its missing backslash and then loses "dir\..". Going up stops at
    // the root, a final "*" is removed, and a doubled delimiter shrinks to one except at the start
    // of a share. Colons in an IPv6 server name become hyphens, and a relative path is completed
    // with the current folder.
    const Case cases[] = {
        {"c:dir\\..\\x", "c:\\x"},
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {"\\\\server\\\\share\\\\x", "\\\\server\\share\\x"},
        {"C:\\data\\*", "C:\\data\\"},
        {"C:\\..\\..\\x", "C:\\x"},
        {"\\\\fe80::1\\share\\x", "\\\\fe80--1.ipv6-literal.net\\share\\x"},
        {"/a/./b/../c", "/a/c"},
        {"/a//b///c/", "/a/b/c/"},
        {"//srv//share/x", "//srv/share/x"},
        {"/data/*", "/data/"},
        {"/../x", "/x"},
        {"x/../y", QDir::currentPath() + "/y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TPath::MakeCanonic(c.in), c.out) << c.in.toStdString();
}

TEST(PathTest, ParentNameAndExtension)
{
    // The parent keeps its closing delimiter, and one at the end of the input is ignored: "/a/b/"
    // gives "/a/". Roots and bare names have no parent.
    const Case parents[] = {{"C:\\", ""}, {"C:\\a", "C:\\"}, {"C:\\a\\b\\", "C:\\a\\"},
                            {"/", ""},    {"/a", "/"},       {"/a/b/", "/a/"},
                            {"a", ""},    {"..", ""},        {"\\\\s\\sh\\x", "\\\\s\\sh\\"}};
    for (const Case& c : parents)
        EXPECT_EQ(TPath::GetParentFolder(c.in), c.out) << c.in.toStdString();

    EXPECT_EQ(TPath::ExtractFilePath("C:\\a\\b.txt"), "C:\\a\\");
    EXPECT_EQ(TPath::ExtractFilePath("/a/b"), "/a/");
    EXPECT_EQ(TPath::ExtractFilePath("/b"), "/");
    EXPECT_EQ(TPath::ExtractFilePath("\\x"), "");
    // Each of these names a folder, a root or a server, so the call has to throw. The failure line
    // after it is reached when it does not.
    for (const char* notAFile : {"C:\\", "/a/", "\\\\server", "//srv/share"}) {
        try {
            TPath::ExtractFilePath(notAFile);
            ADD_FAILURE() << notAFile;
        } catch (const EInvalidArgumentValue& e) {
            EXPECT_TRUE(e.Message().contains("pFilePath"));
            EXPECT_TRUE(e.Message().contains(
                QString("The path \"") + notAFile +
                "\" is not a path to a file. Consider using GetParentFolder() instead."));
        }
    }
    EXPECT_EQ(TPath::ExtractFileName("C:\\"), "");
    EXPECT_EQ(TPath::ExtractFileName("\\\\server"), "");
    // Unlike ExtractFilePath, this accepts a closing delimiter and returns the last part.
    EXPECT_EQ(TPath::ExtractFileName("/a/b/"), "b");
    EXPECT_EQ(TPath::ExtractFileName("C:\\a\\b.txt"), "b.txt");
    EXPECT_EQ(TPath::ExtractFileExtension("a.txt"), "txt");
    // The number limits the length: "longext" has 7 characters, more than 3, so it does not count
    // as an extension.
    EXPECT_EQ(TPath::ExtractFileExtension("a.longext", 3), "");
    // A dot before the last delimiter belongs to the folder.
    EXPECT_EQ(TPath::ExtractFileExtension("dir.d/file"), "");
    EXPECT_EQ(TPath::ExtractFullPathWithoutExtension("/a.d/b.txt"), "/a.d/b");
    EXPECT_EQ(TPath::ExtractFullPathWithoutExtension("/a.d/b"), "/a.d/b");
    EXPECT_EQ(TPath::RemoveFileExtension("a.txt", "TXT"), "a");
    EXPECT_EQ(TPath::EnsureFileExtension("", "txt"), "");
    // An extension that matches in another letter case is kept as written.
    EXPECT_EQ(TPath::EnsureFileExtension("a.TXT", "txt"), "a.TXT");
    // Dots at the end are removed before the extension is added, so "a.." does not become
    // "a...txt".
    EXPECT_EQ(TPath::EnsureFileExtension("a..", "txt"), "a.txt");
    EXPECT_EQ(TPath::EnsureFileExtension("a", ".txt"), "a.txt");
    EXPECT_EQ(TPath::ReplaceFileExtension("/x/a.doc", "pdf"), "/x/a.pdf");
    EXPECT_EQ(TPath::AddFileNameInFix("/x/a.txt", " (1)"), "/x/a (1).txt");
    EXPECT_EQ(TPath::AddFileNameInFix("/x/a.txt", ""), "/x/a.txt");
    // The old root matches in any letter case for a Windows path, and the closing delimiter may
    // differ between old and new root.
    EXPECT_EQ(TPath::ReplaceRootDirectory("C:\\Old\\x", "c:\\old\\", "D:\\New"), "D:\\New\\x");
    // POSIX paths are compared exactly, so nothing matches and the path is returned unchanged.
    EXPECT_EQ(TPath::ReplaceRootDirectory("/Old/x", "/old/", "/new"), "/Old/x");
}

TEST(PathTest, CombineForBothStyles)
{
    EXPECT_EQ(TPath::Combine("C:\\a", "b"), "C:\\a\\b");
    // A single leading backslash does not make the second part absolute; it is placed below the
    // base.
    EXPECT_EQ(TPath::Combine("C:\\a", "\\b"), "C:\\a\\b");
    EXPECT_EQ(TPath::Combine("C:\\a\\", "..\\b"), "C:\\b");
    EXPECT_EQ(TPath::Combine("C:\\a", "D:\\b"), "D:\\b");
    EXPECT_EQ(TPath::Combine("/a", "b/c"), "/a/b/c");
    EXPECT_EQ(TPath::Combine("/a/", "../b"), "/b");
    // For POSIX, a leading slash does make it absolute, so the base is dropped. Another drive has
    // the same effect above.
    EXPECT_EQ(TPath::Combine("/a/", "/b"), "/b");
    EXPECT_EQ(TPath::Combine("/a", ""), "/a");
    EXPECT_EQ(TPath::Combine("", "b"), "b");
    EXPECT_EQ(TPath::Combine("rel", "./x"), "rel/x");
    // With such a long base, "x/../y" stays unresolved in the result and just the leading "./"
    // goes, whereas "../b" is resolved for the short bases above.
    const QString longBase = "/" + QString(300, u'a');
    EXPECT_EQ(TPath::Combine(longBase, "./x/../y"), longBase + "/x/../y");
    EXPECT_EQ(TPath::Combine(QStringList{"/a", "b", "c"}), "/a/b/c");
    // Two empty strings and an empty list raise different exception types, so callers of both
    // overloads have to handle both.
    try {
        TPath::Combine("", "");
        ADD_FAILURE();
    } catch (const EInvalidPathException& e) {
        EXPECT_EQ(e.Message(), "Both parameters (BasePath and RelativePath) are empty.");
    }
    try {
        TPath::Combine(QStringList{});
        ADD_FAILURE();
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_EQ(e.Message(), "Array must not be empty.");
    }
}

TEST(PathTest, DrivesDepthAndLeadingParts)
{
    EXPECT_EQ(TPath::GetDrive("C:\\x"), "C:\\");
    // The second argument drops the closing delimiter, which leaves nothing of the POSIX root.
    EXPECT_EQ(TPath::GetDrive("C:\\x", true), "C:");
    EXPECT_EQ(TPath::GetDrive("\\\\s\\sh\\x"), "\\\\s\\sh\\");
    EXPECT_EQ(TPath::GetDrive("//s/sh/x"), "//s/sh/");
    EXPECT_EQ(TPath::GetDrive("/home/x"), "/");
    EXPECT_EQ(TPath::GetDrive("/home", true), "");
    EXPECT_EQ(TPath::GetDrive("rel"), "");
    EXPECT_EQ(TPath::GetDrive("\\\\?\\D:\\x", true), "D:\\");
    // Counts the parts below the root, so a closing delimiter adds nothing, and server and share
    // do not count.
    EXPECT_EQ(TPath::GetDepth("C:\\a\\b\\"), 2);
    EXPECT_EQ(TPath::GetDepth("C:\\"), 0);
    EXPECT_EQ(TPath::GetDepth("/a/b/c"), 3);
    EXPECT_EQ(TPath::GetDepth("/"), 0);
    EXPECT_EQ(TPath::GetDepth("\\\\s\\sh\\x"), 1);
    EXPECT_EQ(TPath::ExtractFullPathWithoutDrive("C:\\dir\\f"), "dir\\f");
    EXPECT_EQ(TPath::ExtractFullPathWithoutDrive("\\dir"), "dir");
    EXPECT_EQ(TPath::ExtractFullPathWithoutDrive("\\\\s\\sh\\x"), "x");
    EXPECT_EQ(TPath::ExtractFullPathWithoutDrive("/home/x"), "home/x");
    EXPECT_EQ(TPath::ExtractFullPathWithoutDrive("C:\\"), "");
    // The root counts as the first item removed: with 2, "C:\" and "a" go. A relative path has no
    // root, so there 2 removes "a" and "b".
    EXPECT_EQ(TPath::RemoveLeadingParentDirectories("C:\\a\\b\\c", 2), "b\\c");
    EXPECT_EQ(TPath::RemoveLeadingParentDirectories("/a/b/c", 1), "a/b/c");
    EXPECT_EQ(TPath::RemoveLeadingParentDirectories("a/b/c", 2), "c");
    EXPECT_EQ(TPath::GetSubPath("/x/data/y", "data"), "data/y");
}

TEST(PathTest, SubPathsSuperiorPathsAndEquality)
{
    // A path is not below itself, and a closing delimiter does not change that.
    EXPECT_FALSE(TPath::IsSubPathOf("C:\\a", "C:\\a"));
    // "C:\ab" merely starts with the same letters; a delimiter must follow the parent.
    EXPECT_FALSE(TPath::IsSubPathOf("C:\\a", "C:\\ab"));
    EXPECT_TRUE(TPath::IsSubPathOf("C:\\a", "C:\\a\\b"));
    EXPECT_TRUE(TPath::IsSubPathOf("C:\\A\\", "c:\\a\\b"));
    EXPECT_TRUE(TPath::IsSubPathOf("/a", "/a/b"));
    EXPECT_FALSE(TPath::IsSubPathOf("/a", "/A/b"));
    EXPECT_FALSE(TPath::IsSubPathOf("/A", "/a/b"));
    EXPECT_FALSE(TPath::IsSubPathOf("/a", "/ab"));
    EXPECT_FALSE(TPath::IsSubPathOf("/a", "/a/"));
    EXPECT_TRUE(TPath::IsSubPathOf("C:\\A", "c:\\a\\b"));
    EXPECT_TRUE(TPath::IsSubPathOf("/", "/x"));
    // An empty parent matches nothing, although any text begins with the empty string.
    EXPECT_FALSE(TPath::IsSubPathOf("", "/x"));
    // One matching parent in the list is enough, wherever it stands.
    EXPECT_TRUE(TPath::IsSubPathOf(QStringList{"/b", "/a"}, "/a/x"));
    QString sup;
    EXPECT_TRUE(TPath::GetSuperiorPath("/a/b", "/a", false, sup));
    EXPECT_EQ(sup, "/a");
    EXPECT_FALSE(TPath::GetSuperiorPath("/a", "/b", false, sup));
    // With true, both arguments are files and their folders are compared: "/a/" lies above
    // "/a/b/", so "/a/" is the result.
    EXPECT_TRUE(TPath::GetSuperiorPath("/a/x.txt", "/a/b/y.txt", true, sup));
    EXPECT_EQ(sup, "/a/");
    EXPECT_FALSE(TPath::GetSuperiorPath("", "/a", false, sup));
    // The earlier result is overwritten with an empty string, so the output must not be used to
    // carry a value across calls.
    EXPECT_EQ(sup, "");
    // The superior path is itself one of the entries, here the second, so the order of the list
    // does not matter.
    EXPECT_TRUE(TPath::GetSuperiorPath(QStringList{"/a/b/c", "/a/b", "/a/b/d"}, false, sup));
    EXPECT_EQ(sup, "/a/b");
    EXPECT_FALSE(TPath::GetSuperiorPath(QStringList{}, false, sup));
    EXPECT_TRUE(TPath::Equals("C:\\X\\", "c:\\x"));
    EXPECT_FALSE(TPath::Equals("/X", "/x"));
    // The third argument resolves ".." before comparing. Without letter case or a closing
    // delimiter in play, both then read "/a/c".
    EXPECT_TRUE(TPath::Equals("/a/b/../c", "/a/c/", true));
    // Positions count from 1: the backslash of "C:\a" is at 3. One beyond the end gives false
    // instead of an error.
    EXPECT_TRUE(TPath::IsPathDelimiter("C:\\a", 3));
    EXPECT_TRUE(TPath::IsPathDelimiter("/a", 1));
    EXPECT_FALSE(TPath::IsPathDelimiter("/a", 5));
}

TEST(PathTest, SplitPathWithWildcards)
{
    QString wild;
    // The split is at the last delimiter before the first wildcard, so later folders without
    // wildcards, such as "b", go to the second part as well.
    EXPECT_EQ(TPath::SplitPathWithWildcards("C:\\a*\\b\\*.txt", wild), "C:\\");
    EXPECT_EQ(wild, "a*\\b\\*.txt");
    EXPECT_EQ(TPath::SplitPathWithWildcards("/data/*.log", wild), "/data/");
    EXPECT_EQ(wild, "*.log");
    EXPECT_EQ(TPath::SplitPathWithWildcards("/data/x", wild), "/data/x");
    EXPECT_EQ(wild, "");
    // The question mark of the long path prefix is not a wildcard; the search starts after it.
    EXPECT_EQ(TPath::SplitPathWithWildcards("\\\\?\\C:\\d\\f?.txt", wild), "\\\\?\\C:\\d\\");
    EXPECT_EQ(wild, "f?.txt");
}

TEST(PathTest, ValidityAndClassification)
{
    EXPECT_TRUE(TPath::IsRooted("C:\\x"));
    // A drive without a backslash depends on that drive's current folder, so it is neither rooted
    // nor relative.
    EXPECT_FALSE(TPath::IsRooted("C:x"));
    EXPECT_FALSE(TPath::IsRelative("C:x"));
    EXPECT_TRUE(TPath::IsRooted("/x"));
    EXPECT_TRUE(TPath::IsRooted("\\\\s\\sh"));
    EXPECT_TRUE(TPath::IsRelative("x/y"));
    EXPECT_TRUE(TPath::IsAbsolute("/x"));
    EXPECT_FALSE(TPath::IsPath("\\\\server"));
    EXPECT_FALSE(TPath::IsPath("C:\\a*b"));
    // A slash is not accepted as a delimiter within a Windows path.
    EXPECT_FALSE(TPath::IsPath("C:\\a/b"));
    EXPECT_FALSE(TPath::IsPath("rel/x"));
    EXPECT_TRUE(TPath::IsPath("/a/b"));
    EXPECT_TRUE(TPath::IsPath("\\\\s\\sh\\x"));

    EXPECT_EQ(TPath::GetValidFileName("a:b?.txt", '_'), "a_b_.txt");
    EXPECT_EQ(TPath::GetValidFileName(QString("ab") + QChar(1), '_'), "ab_");
    // The blanks at both ends are removed, while the tab between the letters is a control
    // character and is replaced.
    EXPECT_EQ(TPath::GetValidFileName(QString(" a") + QChar(9) + "b ", '_'), "a_b");
    // The third argument asks for a short name: it is cut to 8 characters, and a dot within them
    // is replaced as well.
    EXPECT_EQ(TPath::GetValidFileName("longfilename.txt", '_', true), "longfile");
    EXPECT_EQ(TPath::GetValidFileName("a.b", '_', true), "a_b");
    // "<" is replaced, the doubled backslash shrinks to one, and the blanks around "c" and "d" are
    // removed.
    EXPECT_EQ(TPath::GetValidDirectoryPath("C:\\a<b\\\\c \\ d", '_'), "C:\\a_b\\c\\d");
    EXPECT_EQ(TPath::GetValidDirectoryPath("\\\\srv\\sh", '_'), "\\\\srv\\sh");
    // Without a replacement character, the invalid one is dropped, so "a*b" becomes "ab".
    EXPECT_EQ(TPath::MakeFilePathValid("/a*b//c"), "/ab/c");
    EXPECT_EQ(TPath::GetValidFilePath("/dir?/f:x", '_'), "/dir_/f_x");

    EXPECT_TRUE(TPath::IsSystemFolder("/usr/bin"));
    EXPECT_TRUE(TPath::IsSystemFolder("/usr"));
    // The folder name must match as a whole; "/usrx" just begins like "/usr".
    EXPECT_FALSE(TPath::IsSystemFolder("/usrx"));
    EXPECT_FALSE(TPath::IsSystemFolder("/home/u"));
    EXPECT_TRUE(TPath::IsSystemFolder("D:\\System Volume Information\\x"));
    EXPECT_TRUE(TPath::IsSystemCriticalFolder("/etc/passwd"));
    EXPECT_FALSE(TPath::IsSystemCriticalFolder("/var/tmp/x"));
    EXPECT_FALSE(TPath::IsSystemCriticalFolder("/var/log/x.old"));
    EXPECT_TRUE(TPath::IsSystemVolumeVolumeInformationFolder("/mnt/usb/System Volume Information"));
    EXPECT_TRUE(TPath::IsRecycleBinFolder("D:\\$Recycle.Bin\\S-1"));
    // Trash on a mounted volume is recognised by a folder name that ends in the user's number.
    EXPECT_TRUE(TPath::IsRecycleBinFolder("/mnt/usb/.Trash-1000/files"));
    // The trash in the user's data folder is found through XDG_DATA_HOME, so this line relies on
    // that variable being set.
    EXPECT_TRUE(TPath::IsRecycleBinFolder(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/x"));
    EXPECT_FALSE(TPath::IsRecycleBinFolder("/home/u/docs"));
    EXPECT_TRUE(TPath::IsShadowCopy("\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy3\\x"));
    EXPECT_FALSE(TPath::IsShadowCopy("/x"));
}

TEST(PathTest, CompactPath)
{
    // The path has 46 characters and is still shortened at a limit of 140, so the limit is not a
    // number of characters. Shortening keeps the root and the file name and puts dots for the
    // folders between.
    const QString path = "/home/user/projects/harrowmere/source/file.txt";
    EXPECT_EQ(TPath::CompactPath(path, 1000), path);
    EXPECT_EQ(TPath::CompactPath(path, 140), "/.../file.txt");
}

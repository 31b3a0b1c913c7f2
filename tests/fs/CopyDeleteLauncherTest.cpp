// The launcher a moved file leaves behind: what it refuses and how it is
// told from other desktop entries. (Running it is tested through the
// post-scan actions.)
#include "CopyDeleteLauncher.h"

#include "FileHelpers.h"
#include "FileNames.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(CopyDeleteLauncher, WritesOnceAndKnowsItsOwn)
{
    const QString dir = TestEnv::makeTempDir("launcher");
    const QString original = dir + "/a 100%.txt";
    const QString moved = dir + "/moved/a 100%.txt";
    ASSERT_TRUE(WriteCopyDeleteLauncher(original, moved));
    EXPECT_TRUE(QFileInfo(CopyDeleteLauncherPath(original)).isExecutable());
    EXPECT_TRUE(IsCopyDeleteLauncher(CopyDeleteLauncherPath(original)));
    // Never over an existing file.
    EXPECT_FALSE(WriteCopyDeleteLauncher(original, dir + "/other"));
    EXPECT_FALSE(TestEnv::readFile(CopyDeleteLauncherPath(original)).contains("other"));

    // Other desktop entries and other files are not its own.
    TestEnv::writeFile(dir + "/editor.desktop", "[Desktop Entry]\nType=Application\nExec=editor %f\n");
    TestEnv::writeFile(dir + "/copy.txt", TestEnv::readFile(CopyDeleteLauncherPath(original)));
    EXPECT_FALSE(IsCopyDeleteLauncher(dir + "/editor.desktop"));
    EXPECT_FALSE(IsCopyDeleteLauncher(dir + "/copy.txt"));
    EXPECT_FALSE(IsCopyDeleteLauncher(dir + "/missing.desktop"));
    QDir(dir).removeRecursively();
}

TEST(CopyDeleteLauncher, NamesALauncherCannotCarryGetALink)
{
    const QString dir = TestEnv::makeTempDir("launcher");
    const QString moved = dir + "/moved";
    TestEnv::writeFile(moved, "m");
    for (const QString& name : {QString("new\nline"), QString("tab\there"), QString("del\x7f"),
                                FileNames::Decode(QByteArray("odd\xff"))}) {
        const QString original = dir + '/' + name;
        EXPECT_FALSE(WriteCopyDeleteLauncher(original, moved)) << name.toStdString();
        EXPECT_FALSE(QFile::exists(CopyDeleteLauncherPath(original))) << name.toStdString();
        EXPECT_EQ(CreateCopyDeleteStub(original, moved), original) << name.toStdString();
        QString target;
        EXPECT_TRUE(IOGetLinkTarget(original, false, target)) << name.toStdString();
        EXPECT_EQ(target, moved) << name.toStdString();
    }
    // Nothing can be left where something already lies.
    quint32 error = 0;
    EXPECT_TRUE(CreateCopyDeleteStub(dir + "/new\nline", moved, &error).isEmpty());
    EXPECT_NE(error, 0u);
    QDir(dir).removeRecursively();
}

// "Add/Remove Software": the desktop's software centre is found by its
// desktop entry or its program, and there is none where neither is.
#include "SoftwareCentre.h"

#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class SoftwareCentreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        applications = TestEnv::makeTempDir("applications");
        programs = TestEnv::makeTempDir("programs");
        TSoftwareCentre::SetSearchFolders({applications}, {programs});
    }
    void TearDown() override { TSoftwareCentre::SetSearchFolders({}, {}); }
    // A program that leaves a mark when it runs.
    QString Program(const QString& name)
    {
        const QString path = TestEnv::writeFile(programs + "/" + name, "#!/bin/sh\ntouch \"$0.ran\"\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QString applications, programs;
};

} // namespace

TEST_F(SoftwareCentreTest, WithoutAnyCentreThereIsNoneToOpen)
{
    TestEnv::writeFile(applications + "/org.gnome.Software.desktop",
                       "[Desktop Entry]\nExec=gnome-software %U\n"); // its program is missing
    EXPECT_FALSE(TSoftwareCentre::Available());
    EXPECT_FALSE(TSoftwareCentre::Open());
}

TEST_F(SoftwareCentreTest, TheEntrysProgramOrAKnownProgramIsOpened)
{
    const QString discover = Program("discover-launcher");
    TestEnv::writeFile(applications + "/org.kde.discover.desktop",
                       ("[Desktop Entry]\nName=Discover\nExec=\"" + discover + "\" %F\n").toUtf8());
    EXPECT_EQ(TSoftwareCentre::Program(), discover);
    ASSERT_TRUE(TSoftwareCentre::Open());
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(discover + ".ran") && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(discover + ".ran"));

    // A known centre's program on the path comes first, entry or not.
    const QString gnome = Program("gnome-software");
    EXPECT_EQ(TSoftwareCentre::Program(), gnome);
}

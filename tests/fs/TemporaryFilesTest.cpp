/*
 * Checks that names for temporary files are unique and registered, that removing the registered
 * ones takes folders but spares link targets, and that a process's private folder disappears even
 * if the process was killed. The second test runs a helper program three times, because only
 * separate processes can show what a killed one leaves and what the next start clears.
 */
#include "TemporaryFiles.h"

#include "FileHelpers.h"
#include "Path.h"
#include "PrivateTempFolder.h"

#include "TestEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(TemporaryFilesTest, NamesAndRegistration)
{
    const QString a = TTemporaryFiles::Get("xlsx");
    // The extension may come with or without its dot; both forms give exactly one.
    const QString b = TTemporaryFiles::Get(".xlsx");
    EXPECT_NE(a, b); // the same millisecond still differs
    EXPECT_TRUE(a.endsWith(".xlsx") && !a.endsWith("..xlsx"));
    EXPECT_TRUE(b.endsWith(".xlsx") && !b.endsWith("..xlsx"));
    EXPECT_TRUE(a.startsWith(TPath::GetTempPath() + "kov_"));
    EXPECT_FALSE(TPath::ExtractFileName(TTemporaryFiles::Get("")).contains('.'));
    EXPECT_TRUE(TTemporaryFiles::Get(TFileFilter::ffCsv).endsWith(".csv"));
    EXPECT_FALSE(QFileInfo::exists(a)); // names only

    // With true the name stays out of the registered ones, so RemoveRegistered does not touch it.
    const QString atRestart = TTemporaryFiles::Get("tmp", true);
    EXPECT_FALSE(TTemporaryFiles::Registered().contains(atRestart));
    EXPECT_TRUE(TTemporaryFiles::Registered().contains(a));

    // Folders go with their content, names never used cause no error, and
    // a link goes without its target.
    QDir().mkpath(b + "/inner");
    TestEnv::writeFile(b + "/inner/x", "x");
    const QString outside = TestEnv::writeFile(TestEnv::makeTempDir("tmpfiles") + "/keep", "k");
    // The link's name is registered but its target is not, so only the link may go.
    const QString link = TTemporaryFiles::Get("lnk");
    ASSERT_TRUE(QFile::link(outside, link));
    TTemporaryFiles::RemoveRegistered();
    EXPECT_FALSE(QFileInfo::exists(b));
    // Asks for the link itself, since exists() follows a link and would also be false for one
    // whose target is gone.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(TTemporaryFiles::Registered().isEmpty());
    IOProcessPendingDeletes(); // the restart's name was never made
}

TEST(TemporaryFilesTest, KilledProcessesLeaveFoldersThatTheNextStartRemoves)
{
    QProcess normal;
    normal.start(HM_TEMP_CHILD, {});
    ASSERT_TRUE(normal.waitForFinished(30000));
    // The helper prints the path of its private folder, which is how this test learns where to
    // look.
    const QString normalFolder = QString::fromLocal8Bit(normal.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(normalFolder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(normalFolder)); // a normal end leaves nothing

    QProcess killed;
    killed.start(HM_TEMP_CHILD, {"wait"});
    // The printed line is the signal that the folder has been made, so no fixed delay is needed.
    ASSERT_TRUE(killed.waitForReadyRead(30000));
    // The last character is chopped off below so that ExtractFilePath gives the parent folder and
    // not the folder itself.
    const QString folder = QString::fromLocal8Bit(killed.readLine()).trimmed();
    // While it runs its folder is locked and stays.
    TPrivateTempFolder::RemoveLeftovers(TPath::ExtractFilePath(folder.chopped(1)) + "/");
    EXPECT_TRUE(QFileInfo::exists(folder));
    ::kill(pid_t(killed.processId()), SIGKILL);
    // SIGKILL gives the process no chance to clean up. Its lock is released only when it has
    // ended, so the next start must come after this wait.
    killed.waitForFinished(30000);
    EXPECT_TRUE(QFileInfo::exists(folder));
    QProcess next;
    next.start(HM_TEMP_CHILD, {});
    ASSERT_TRUE(next.waitForFinished(30000));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(TPath::GetTempPath())); // ours is locked: kept
}

} // namespace

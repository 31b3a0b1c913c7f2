// A program that must end at once leaves nothing half-written: what is
// unfinished is removed or cut back to what it held, and what was completed
// stays.
#include "TestEnv.h"
#include "UnfinishedFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// RemoveAll ends what the process may still do with the files: it runs in a
// child, as in a program that ends right after it.
int RemoveAllInAChild()
{
    const pid_t child = ::fork();
    if (child == 0) {
        TUnfinishedFile::RemoveAll();
        ::_exit(0);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace

TEST(UnfinishedFiles, AForcedEndRemovesWhatIsUnfinishedAndKeepsWhatIsDone)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("unfinished"));
    const QString fresh = TestEnv::writeFile(dir + QStringLiteral("/.report.xml.Ab12Cd"), "<partial");
    const QString appended = TestEnv::writeFile(dir + QStringLiteral("/report.csv"), "held\n");
    const QString scratch = dir + QStringLiteral("/scratch");
    TestEnv::writeFile(scratch + QStringLiteral("/deep/db.fdb"), "pages");
    const QString work = TestEnv::writeFile(dir + QStringLiteral("/.done.xml.Ef34Gh"), "<whole/>");
    const QString failing = TestEnv::writeFile(dir + QStringLiteral("/.failed.xlsx.Ij56Kl"), "PK");

    TUnfinishedFile freshFile(fresh);
    TUnfinishedFile appendedFile(appended, 5);
    QFile more(appended);
    ASSERT_TRUE(more.open(QIODevice::Append));
    more.write("half a li");
    more.close();
    TUnfinishedFile scratchFolder = TUnfinishedFile::Folder(scratch);
    TUnfinishedFile done(work);
    done.Complete([&] { ASSERT_TRUE(QFile::rename(work, dir + QStringLiteral("/done.xml"))); });
    TUnfinishedFile failed(failing);
    EXPECT_THROW(failed.Complete([] { throw std::runtime_error("no rename"); }), std::runtime_error);
    EXPECT_EQ(TUnfinishedFile::Paths(), (QStringList{fresh, appended, scratch, failing}));

    const int status = RemoveAllInAChild();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(TestEnv::readFile(appended), QByteArray("held\n"));
    EXPECT_FALSE(QFile::exists(scratch));
    EXPECT_FALSE(QFile::exists(failing));
    EXPECT_EQ(TestEnv::readFile(dir + QStringLiteral("/done.xml")), QByteArray("<whole/>"));
}

TEST(UnfinishedFiles, AreForgottenWhenTheirOwnerIsDone)
{
    {
        TUnfinishedFile file(QStringLiteral("/nowhere/a"));
        TUnfinishedFile moved(std::move(file));
        EXPECT_EQ(TUnfinishedFile::Paths(), QStringList{QStringLiteral("/nowhere/a")});
    }
    EXPECT_EQ(TUnfinishedFile::Paths(), QStringList());
}

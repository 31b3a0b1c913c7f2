// Where a move or copy wrote each file: the engine reports every completed
// file with the path it wrote (with the structure's levels left out, also for
// the files of a folder entry, on one thread and on many), none for a file it
// skipped and none for a delete.
#include "FileOperation.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct TCase {
    const char* Name;
    TFileOperationFlags Flags;
};

class WrittenTargets : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override { base = TestEnv::makeTempDir(QStringLiteral("written-targets")); }
    void TearDown() override { QDir(base).removeRecursively(); }
    QString base;
};

TEST_P(WrittenTargets, EachCompletedFileNamesItsTargetAndASkippedOneNone)
{
    const QString a = TestEnv::writeFile(base + "/src/x/a.txt", "a");
    const QString b = TestEnv::writeFile(base + "/src/x/sub/b.txt", "b");
    const QString taken = TestEnv::writeFile(base + "/src/y/taken.txt", "new");
    const QString dest = base + "/dest";
    // Levels left out: the root, the base's folders and "src".
    const int levels = QDir::cleanPath(base).count(u'/') + 2;
    TestEnv::writeFile(dest + "/y/taken.txt", "old");
    const TCase& c = GetParam();
    {
        TKovFileOperationPathList sources;
        sources.Add(base + "/src/x");
        sources.Add(taken);
        TFileOperationErrors errors;
        TFileOperation::Execute(&sources, dest, {foMove, c.Flags.With(fofPreserveDirStructure), fcbKeepExisting},
                                QString(), QString(), 0, 0, &errors, QString(), levels);
        const QHash<QString, QString> expected{{a, dest + "/x/a.txt"}, {b, dest + "/x/sub/b.txt"}};
        EXPECT_EQ(sources.WrittenTargets(), expected) << c.Name;
        EXPECT_EQ(TestEnv::readFile(dest + "/x/sub/b.txt"), "b");
        EXPECT_TRUE(QFile::exists(taken));
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, WrittenTargets,
                         ::testing::Values(TCase{"one thread", {fofSilent}},
                                           TCase{"many threads", {fofSilent, fofMultiThreading}}),
                         [](const auto& info) { return std::string(info.index == 0 ? "One" : "Many"); });

TEST(WrittenTargetsOfADelete, AreNone)
{
    const QString base = TestEnv::makeTempDir(QStringLiteral("written-delete"));
    TKovFileOperationPathList sources;
    sources.Add(TestEnv::writeFile(base + "/gone.txt", "g"));
    EXPECT_EQ(TFileOperation::Execute(&sources, QString(), foDelete, {fofSilent}, fcbKeepExisting, QString(),
                                      QString(), 0, 0, QString()),
              0u);
    EXPECT_TRUE(sources.WrittenTargets().isEmpty());
    QDir(base).removeRecursively();
}

} // namespace

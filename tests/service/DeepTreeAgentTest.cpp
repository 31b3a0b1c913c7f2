// The service program on a tree deeper than one system call reaches (paths
// past 4,096 bytes): the scan records every file of the chain and its
// totals are du's and find's, the checksums reach the deepest file, and an
// update scan follows changes down there.
#include "AgentService.h"

#include "AgentProgramHelpers.h"

#include "DBSchema.h"
#include "DeepTree.h"
#include "EventLogStore.h"
#include "Hashes.h"
#include "RegUtils.h"
#include "SysErrors.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace AgentProgram;

// A command's standard output, one line each.
QList<QByteArray> Lines(const QString& pProgram, const QStringList& pArguments)
{
    QProcess p;
    p.start(pProgram, pArguments);
    p.waitForFinished(120000);
    QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

qint64 Sum(const QList<QByteArray>& pNumbers)
{
    qint64 sum = 0;
    for (const QByteArray& n : pNumbers)
        sum += n.toLongLong();
    return sum;
}

// du's first number for the tree.
qint64 Du(const QString& pTree, const QString& pUnit)
{
    const QList<QByteArray> lines = Lines("du", {"-s", pUnit, pTree});
    return lines.isEmpty() ? -1 : lines.first().split('\t').first().toLongLong();
}

// What the tools count below a tree: files (every entry that is not a
// folder, as find sees them), their bytes and their allocated bytes (du's
// totals less the folders' own share), and folders.
struct TToolTotals {
    qint64 Files = 0, Size = 0, Allocated = 0, Folders = 0;
};

TToolTotals ToolTotals(const QString& pTree)
{
    TToolTotals t;
    const QList<QByteArray> files = Lines("find", {pTree, "!", "-type", "d", "-printf", "%s\n"});
    const QList<QByteArray> folderSizes = Lines("find", {pTree, "-type", "d", "-printf", "%s\n"});
    const QList<QByteArray> folderBlocks = Lines("find", {pTree, "-type", "d", "-printf", "%b\n"});
    t.Files = files.size();
    t.Folders = folderSizes.size();
    t.Size = Du(pTree, "-b") - Sum(folderSizes);
    t.Allocated = Du(pTree, "-B1") - Sum(folderBlocks) * 512;
    EXPECT_EQ(t.Size, Sum(files)) << "du and find disagree";
    return t;
}

QByteArray Contents(int pLevel)
{
    QByteArray bytes;
    for (int i = 0; i < pLevel * 97 + 5; ++i)
        bytes += char('a' + (i * pLevel) % 26);
    return bytes;
}

QByteArray FileName(int pLevel)
{
    return "f" + QByteArray::number(pLevel) + ".txt";
}

// 40 levels: about 10,000 bytes of path; files above and below 4,096 bytes.
constexpr int Levels = 40;
const QList<int> FileLevels = {5, 12, 17, 18, 25, 33, 40};

} // namespace

class DeepTreeAgent : public ::testing::TestWithParam<TDBType> {
protected:
    void SetUp() override
    {
        TEventLogStore::SetSyslogMirror(false);
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        dir = TestEnv::makeTempDir("deeptree");
        root = dir + "/root";
        TestEnv::writeFile(root + "/top.txt", "at the top");
        ASSERT_TRUE(DeepTree::Make(root, Levels));
        for (int level : FileLevels)
            ASSERT_TRUE(DeepTree::Write(root, level, FileName(level), Contents(level)));
        ASSERT_GT(DeepTree::PathAt(root, Levels).toUtf8().size(), 10000);
    }
    void TearDown() override
    {
        check.reset();
        AgentProgram::Stop(agent.get());
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        if (!dir.isEmpty())
            DeepTree::RemoveAll(dir);
    }
    QVariant Value(const QString& pSql)
    {
        auto rows = check->Query(pSql);
        return rows->Eof() ? QVariant() : rows->Field(0);
    }
    int ScansFinished() { return EventsContaining("can finished: \"" + root + "\""); }

    // The root folder's row and the live rows against the tools' counts.
    void ExpectToolTotals(const std::string& pWhen)
    {
        const TToolTotals tools = ToolTotals(root);
        const QString rootRow = "SELECT %1 FROM T_1_FOLDERS WHERE DELETION_TIME is null and NS_LEFT=(SELECT "
                                "MIN(NS_LEFT) FROM T_1_FOLDERS WHERE DELETION_TIME is null)";
        EXPECT_EQ(Value(rootRow.arg("C_FILE_COUNT")).toLongLong(), tools.Files) << pWhen;
        EXPECT_EQ(Value(rootRow.arg("C_REAL_SIZE")).toLongLong(), tools.Size) << pWhen;
        EXPECT_EQ(Value(rootRow.arg("C_ALLOCATED_SIZE")).toLongLong(), tools.Allocated) << pWhen;
        EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FILES WHERE DELETION_TIME is null").toLongLong(),
                  tools.Files)
            << pWhen;
        EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FOLDERS WHERE DELETION_TIME is null").toLongLong(),
                  tools.Folders)
            << pWhen;
        EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FOLDERS WHERE ERROR_CODE<>0").toInt(), 0) << pWhen;
        EXPECT_EQ(EventsContaining(SysErrorMessage(WinError::FILENAME_EXCED_RANGE)), 0)
            << pWhen << "\n"
            << Events().toStdString();
    }

    QString dir, root;
    std::unique_ptr<QProcess> agent;
    TDBConnectionPtr check;
};

TEST_P(DeepTreeAgent, ScansHashesAndUpdatesEveryLevel)
{
    QString whyNot;
    check = DatabaseWithRootToScan(GetParam(), dir, root, whyNot);
    if (!check)
        GTEST_SKIP() << whyNot.toStdString();
    agent = AgentProgram::Start();
    ASSERT_TRUE(agent);
    ASSERT_TRUE(WaitFor([&] { return ScansFinished() == 1; }, 120000)) << Events().toStdString();
    EXPECT_EQ(Value("SELECT ERROR FROM ROOTS WHERE ROOT_ID=1").toString(), QString());
    ExpectToolTotals("first scan");

    // The checksums reach every level (md5sum itself cannot open the deep
    // files by path: the digests come from the contents written).
    check->Execute("UPDATE ROOTS SET SAVE_MD5_CHECKSUM=1, NOTIFICATION=4, REFRESH_ROOTS=1 WHERE ROOT_ID=1");
    ASSERT_TRUE(
        WaitFor([&] { return EventsStartingWith(root + "\r\nFinished MD5 checksums.") >= 1; }, 120000))
        << Events().toStdString();
    for (int level : FileLevels) {
        auto rows =
            check->Query("SELECT MD5_CHECKSUM_LOW, MD5_CHECKSUM_HIGH FROM T_1_FILES WHERE CURRENT_NAME=? "
                         "and DELETION_TIME is null",
                         {QString::fromLatin1(FileName(level))});
        ASSERT_FALSE(rows->Eof()) << level;
        EXPECT_FALSE(rows->Field(0).isNull()) << "level " << level;
        EXPECT_EQ(
            TMD5::Int64ToMD5Hash(rows->Field(0).toLongLong(), rows->Field(1).toLongLong()).ToString(),
            QString::fromLatin1(QCryptographicHash::hash(Contents(level), QCryptographicHash::Md5).toHex()))
            << "level " << level;
    }

    // Changes far down: a file gone, one new, one grown.
    ASSERT_TRUE(DeepTree::Remove(root, 25, FileName(25)));
    ASSERT_TRUE(DeepTree::Write(root, 36, "new36.txt", QByteArray(5000, 'n')));
    ASSERT_TRUE(DeepTree::Write(root, 40, FileName(40), QByteArray(70000, 'g')));
    check->Execute("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
    ASSERT_TRUE(WaitFor([&] { return ScansFinished() == 2; }, 120000)) << Events().toStdString();
    ExpectToolTotals("update scan");
    const QString live = "SELECT COUNT(*) FROM T_1_FILES WHERE CURRENT_NAME='%1' and DELETION_TIME is null";
    EXPECT_EQ(Value(live.arg("f25.txt")).toInt(), 0);
    EXPECT_EQ(Value(live.arg("new36.txt")).toInt(), 1);
    EXPECT_EQ(
        Value("SELECT C_REAL_SIZE FROM T_1_FILES WHERE CURRENT_NAME='f40.txt' and DELETION_TIME is null")
            .toLongLong(),
        70000);
}

INSTANTIATE_TEST_SUITE_P(Engines, DeepTreeAgent, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

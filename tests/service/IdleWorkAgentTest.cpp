// The service program's idle work on both engines: after a scan, a request
// for checksums and similar folders hashes every readable file as md5sum
// does, marks the files that cannot be read, stores the expected pairs and
// reports both ends; a rescan of a changed file brings it back.
#include "AgentService.h"

#include "AgentProgramHelpers.h"

#include "DBSchema.h"
#include "EventLogStore.h"
#include "Hashes.h"
#include "IdleWorkTree.h"
#include "RegUtils.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace AgentProgram;

// md5sum's digest of each file, by path.
QHash<QString, QString> Md5sum(const QStringList& pFiles)
{
    QProcess md5sum;
    md5sum.start("md5sum", QStringList{"--"} + pFiles);
    md5sum.waitForFinished(60000);
    QHash<QString, QString> sums;
    for (const QByteArray& line : md5sum.readAllStandardOutput().split('\n'))
        if (line.size() > 34)
            sums.insert(QString::fromUtf8(line.mid(34)), QString::fromLatin1(line.left(32)));
    return sums;
}

} // namespace

class IdleWorkAgent : public ::testing::TestWithParam<TDBType> {
protected:
    void TearDown() override
    {
        check.reset();
        AgentProgram::Stop(agent.get());
        TRegUtils::DeleteHive(TScanController::SettingsKey);
        for (const QString& d : {dir, outside})
            if (!d.isEmpty())
                QDir(d).removeRecursively();
    }
    void Write(const QString& pRelative, const QByteArray& pContents)
    {
        IdleWorkTree::Write(root, pRelative, pContents);
    }
    QVariant Value(const QString& pSql)
    {
        auto rows = check->Query(pSql);
        return rows->Eof() ? QVariant() : rows->Field(0);
    }
    int Count(const QString& pSql) { return Value(pSql).toInt(); }

    QString dir, outside, root;
    std::unique_ptr<QProcess> agent;
    TDBConnectionPtr check;
};

TEST_P(IdleWorkAgent, ChecksumsAndSimilarFoldersWhileIdle)
{
    TEventLogStore::SetSyslogMirror(false);
    TRegUtils::DeleteHive(TScanController::SettingsKey);
    dir = TestEnv::makeTempDir("idleagent");
    root = dir + "/root";
    IdleWorkTree::Create(root);

    // Scanned first without the idle work, so that the bad inputs can be
    // put in place before anything is hashed.
    QString whyNot;
    check = DatabaseWithRootToScan(GetParam(), dir, root, whyNot);
    if (!check)
        GTEST_SKIP() << whyNot.toStdString();
    agent = AgentProgram::Start();
    ASSERT_TRUE(agent);
    ASSERT_TRUE(WaitFor([&] { return EventsContaining("can finished: \"" + root + "\"") == 1; }, 120000))
        << Events().toStdString();

    // A file deleted, one replaced by a FIFO, a folder swapped for a link
    // to a folder outside the root with a file of the same name.
    QFile::remove(root + "/E/gone.txt");
    QFile::remove(root + "/E/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/E/fifo").constData(), 0600), 0);
    outside = TestEnv::makeTempDir("idleagent-outside");
    TestEnv::writeFile(outside + "/behind.txt", "outside the root");
    QDir(root + "/F").removeRecursively();
    ASSERT_TRUE(QFile::link(outside, root + "/F"));

    // The GUI's request: checksums, then the search.
    check->Execute("UPDATE ROOTS SET SAVE_MD5_CHECKSUM=1, DIR_TREE_SIM=1, NOTIFICATION=12, REFRESH_ROOTS=1 "
                   "WHERE ROOT_ID=1");
    const QString finished = root + "\r\nFinished search for similar folders.";
    ASSERT_TRUE(WaitFor([&] { return EventsStartingWith(finished) >= 1; }, 120000)) << Events().toStdString();
    EXPECT_EQ(EventsStartingWith(root + "\r\nCalculating MD5 checksums..."), 1);
    EXPECT_EQ(EventsStartingWith(root + "\r\nFinished MD5 checksums."), 1);
    EXPECT_TRUE(WaitFor(
        [&] { return Value("SELECT STATUS FROM ROOTS WHERE ROOT_ID=1").toString().isEmpty(); }, 10000));

    // Every readable file has md5sum's digest, the three others the marker.
    QStringList paths;
    QHash<QString, QString> stored;
    for (auto rows = check->Query(
             "SELECT f.CURRENT_NAME, d.FULL_PATH, f.MD5_CHECKSUM_LOW, f.MD5_CHECKSUM_HIGH FROM "
             "T_1_FILES f, T_1_FOLDERS d WHERE f.PARENT_ID = d.FO_ID and f.DELETION_TIME is null");
         !rows->Eof(); rows->MoveNext()) {
        const QString name = rows->Field(0).toString();
        if (name == "gone.txt" || name == "fifo" || name == "behind.txt") {
            EXPECT_TRUE(rows->Field(2).isNull()) << name.toStdString();
            EXPECT_EQ(rows->Field(3).toLongLong(), 0) << name.toStdString();
            continue;
        }
        const QString path = rows->Field(1).toString() + "/" + name;
        paths << path;
        stored.insert(
            path, TMD5::Int64ToMD5Hash(rows->Field(2).toLongLong(), rows->Field(3).toLongLong()).ToString());
    }
    EXPECT_EQ(paths.size(), 16);
    EXPECT_EQ(stored, Md5sum(paths));

    // A and B once at 100, not their identical subfolders; C and D (60)
    // stay out at 80.
    auto pairs = check->Query("SELECT FOLDER1, FOLDER2, SIM_SCORE, FOLDER1_NSRIGHT, FOLDER2_NSRIGHT, "
                              "FOLDER1_FULL_PATH, FOLDER2_FULL_PATH, FOLDER1_SIZE, FOLDER2_FILECOUNT "
                              "FROM T_1_SimScores");
    ASSERT_FALSE(pairs->Eof());
    EXPECT_LT(pairs->Field(0).toInt(), pairs->Field(1).toInt());
    EXPECT_EQ(pairs->Field(2).toDouble(), 100.0);
    // Each folder's columns are those of its live FOLDERS row.
    for (int side : {0, 1}) {
        const QString folder = "SELECT %1 FROM T_1_FOLDERS WHERE NS_LEFT=" + pairs->Field(side).toString() +
                               " and DELETION_TIME is null";
        EXPECT_EQ(pairs->Field(3 + side).toInt(), Count(folder.arg("NS_RIGHT")));
        EXPECT_EQ(pairs->Field(5 + side).toString(), Value(folder.arg("FULL_PATH")).toString());
    }
    EXPECT_EQ(QSet<QString>({pairs->Field(5).toString(), pairs->Field(6).toString()}),
              QSet<QString>({root + "/A", root + "/B"}));
    EXPECT_EQ(pairs->Field(7).toLongLong(), 15);
    EXPECT_EQ(pairs->Field(8).toInt(), 4);
    pairs->MoveNext();
    EXPECT_TRUE(pairs->Eof()) << "nested and weak pairs stay out";
    pairs.reset();

    // Marked files are not offered again; once changed, a rescan brings
    // them back and they are hashed.
    EXPECT_EQ(EventsStartingWith(root + "\r\nCalculating MD5 checksums..."), 1);
    Write("E/gone.txt", "back again");
    check->Execute("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
    const QString back =
        "SELECT COUNT(*) FROM T_1_FILES WHERE CURRENT_NAME='gone.txt' and DELETION_TIME is null "
        "and MD5_CHECKSUM_LOW is not null";
    EXPECT_TRUE(WaitFor([&] { return Count(back) == 1; }, 120000)) << Events().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, IdleWorkAgent, ::testing::Values(FIREBIRD, MY_SQL),
                         [](const ::testing::TestParamInfo<TDBType>& info) {
                             return info.param == FIREBIRD ? std::string("Firebird") : std::string("MariaDB");
                         });

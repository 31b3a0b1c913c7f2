// The post-scan action executor on files that changed after the scan: a
// folder swapped for a link and a file rewritten move nothing.
#include "PostScanActions.h"

#include "CustomRootData.h"
#include "DBSchema.h"
#include "FileSystemEnumerator.h"
#include "PostScanAction.h"
#include "RootScan.h"
#include "SearchOptions.h"
#include "ServiceScanDataBase.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

class PostScanActionsTest : public ::testing::Test, protected TDatabaseCheck {};

TEST_F(PostScanActionsTest, FilesChangedSinceTheScanAreNotMoved)
{
    TFileSystemEnumerator::RegisterWithFactory();
    TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
    const QString dir = TestEnv::makeTempDir("postscan-changed");
    const QString tree = dir + "/tree";
    TestEnv::writeFile(tree + "/sub/x.dat", QByteArray(2000, 'x'));
    TestEnv::writeFile(tree + "/y.dat", QByteArray(2000, 'y'));
    QString whyNot;
    cs = FreshTestDatabase(FIREBIRD, dir, &whyNot);
    ASSERT_FALSE(cs.isEmpty()) << whyNot.toStdString();

    auto writer = std::make_unique<TServiceScanDataBase>(cs, 30, "T_1_", QString(), true, false, false, true);
    writer->CreateRootsTable();
    writer->CreateLogEventTable(true);
    RunSql("INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR) "
           "VALUES (1, ?, 'T_1_', '', 0, '')",
           {tree});
    std::unique_ptr<TCustomRootData> root = TRootScan::LoadRoot(Check(), 1);
    ASSERT_TRUE(root);
    root->SetScanDataBase(std::move(writer));
    ASSERT_FALSE(TRootScan::Run(*root).Failed);
    auto& db = *dynamic_cast<TServiceScanDataBase*>(root->ScanDataBase());

    // After the scan: the folder becomes a link to a folder outside the
    // root, the other file is rewritten.
    ASSERT_TRUE(QDir().rename(tree + "/sub", dir + "/elsewhere"));
    ASSERT_TRUE(QFile::link(dir + "/elsewhere", tree + "/sub"));
    TestEnv::writeFile(tree + "/y.dat", QByteArray(3000, 'z'));

    TSearchOptionCollectionHM criteria;
    criteria.Add(std::make_unique<TSearchOptionTStringsHM>(QStringList{"*.dat"}, false, soLike, vt_Name));
    TActionCollectionHM actions;
    auto* move = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
    move->SetDestination(dir + "/archive");
    Check()->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, tt_postscanactions,
                                                   TestEnv::sourceDir() + "/db/scripts", "", "", FIREBIRD));
    RunSql("INSERT INTO POSTSCANACTIONS (ACTION_ID, ROOT_ID, CONDITIONAL, ACTIONS) VALUES (1, 1, ?, ?)",
           {criteria.ToXMLString(), actions.ToXMLString()});

    TActionExecutorHM::TRootFacts facts;
    facts.RootID = 1;
    facts.TablePrefix = "T_1_";
    facts.RootPath = tree;
    TActionExecutorHM::Execute(db, facts);

    QFile log(dir + "/archive/Log.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("/sub/x.dat\" Moved to \"" + dir + "/archive/")) << text.toStdString();
    EXPECT_TRUE(text.contains(" failed! (The path leads through a symbolic link.)")) << text.toStdString();
    EXPECT_TRUE(text.contains(" failed! (The file is not the one the scan found.)")) << text.toStdString();
    EXPECT_FALSE(text.contains("successful."));
    EXPECT_TRUE(QFile::exists(dir + "/elsewhere/x.dat"));
    EXPECT_EQ(QFileInfo(tree + "/y.dat").size(), 3000);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM EVENTLOG").toInt(), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM T_1_FILES WHERE DELETION_TIME is not null").toInt(), 0);
    check.reset();
    root.reset();
    QDir(dir).removeRecursively();
}

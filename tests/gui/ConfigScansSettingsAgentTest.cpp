// Settings applied on the Configure Scans pages reach the real scan service:
// an exclude filter, an observing server elsewhere, a post-scan action and
// the change journal, on both engines.
#include "GatewayFixture.h"

#include "ConfigScansSettings.h"
#include "CustomRootData.h"
#include "EventLogStore.h"
#include "KovPathEdit.h"
#include "PatternManager.h"
#include "ProgramOptionsGuard.h"
#include "RootList.h"
#include "ScriptedDialogPresenter.h"
#include "SearchOptions.h"
#include "TestAgent.h"
#include "WidgetTestUtils.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QTest>

// Runs one long scenario against a running agent: settings go in through the pages, the agent
// works from what they stored, and the outcome is read back from ROOTS, the root's file table, the
// event log and the disk. The steps build on each other: the journal part needs the root that the
// first part scanned. Since the agent works on its own, its results are polled with WaitFor, and
// Scanned() and FileRows() ask the database afresh at each poll.
class ConfigScansSettingsAgentTest : public TGatewayFixture {
protected:
    void TearDown() override
    {
        // The test function is static in TRootList, so the lambda set by the test would stay in
        // force for later tests if it were not taken out here.
        TRootList::SetUserIncludedTest(nullptr);
        TGatewayFixture::TearDown();
    }
    bool Scanned(int pId)
    {
        // Both conditions are needed: a scan time alone could be there while a new request is
        // pending, and SCANNOW alone is also 0 for a root that nobody asked to scan.
        return !Value("SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {pId}).isNull() &&
               Value("SELECT SCANNOW FROM ROOTS WHERE ROOT_ID=?", {pId}).toInt() == 0;
    }
    qint64 FileRows(int pId, const QString& pLike)
    {
        // The table name can't be bound, so it is put together from the root's prefix; only the
        // pattern is a parameter. "keep.txt" has no wildcard and matches that one name, "%.tmp"
        // matches by ending.
        return Count("SELECT COUNT(*) FROM " + db->DatabaseNamePrefix() + PrefixOf(pId) +
                         "_FILES WHERE CURRENT_NAME LIKE ?",
                     {pLike});
    }
    TProgramOptionsGuard options;
};

TEST_P(ConfigScansSettingsAgentTest, AppliedSettingsAreWhatTheAgentDoes)
{
    using WidgetTest::WaitFor;
    TRootList::SetUserIncludedTest([](const QString&, const QString&) { return true; });
    // The canonical form matters further down, where the event log's messages are compared with
    // this path as text; a temp folder reached through a link would not match.
    const QString base = QDir(TestEnv::makeTempDir("cfg-agent")).canonicalPath();
    const QString tree = base + "/tree", other = base + "/other", archive = base + "/archive";
    TestEnv::writeFile(tree + "/keep.txt", QByteArray(100, 'k'));
    TestEnv::writeFile(tree + "/skip.tmp", QByteArray(200, 's'));
    TestEnv::writeFile(tree + "/sub/deep.tmp", QByteArray(300, 'd'));
    TestEnv::writeFile(tree + "/sub/film.mov", QByteArray(400, 'm'));
    TestEnv::writeFile(other + "/x.txt", QByteArray(10, 'x'));
    ASSERT_TRUE(db->CreateDatebaseStructure());
    const int id = db->InsertNewRoot(tree, false, nullptr);
    const int elsewhere = db->InsertNewRoot(other, false, nullptr);
    options.Get()->setProperty("PostScanActions", true);

    TRootList roots(db->GetDBConnection(), nullptr, db.get());
    TCustomRootDataList selected(false);
    TConfigScansSettings pages;
    pages.SetRootList(&roots);
    pages.SetDataBase(db.get());
    pages.SetSelectedRoots(&selected);
    // The pages keep a pointer to "selected", so the list is refilled in place and then loaded
    // again.
    const auto select = [&](int pId) {
        selected.Clear();
        selected.Add(roots.GetRootByID(pId));
        pages.LoadSettingsOfSelectedRoots();
    };
    TScriptedDialogs dialogs({mrYes});

    // The filter and a move of the films after each scan.
    select(id);
    pages.ExcludePatternManager->Edit()->setText("*.tmp");
    pages.ExcludePatternManager->AddClicked();
    // The filter is stored here on its own, because the post-scan action below has its own apply,
    // PostScanApply().
    pages.ApplySettings();
    pages.MoveFilesCheckBox->setChecked(true);
    TSearchOptionCollectionHM films;
    films.Add(std::make_unique<TSearchOptionTStringsHM>(QStringList{"*.mov"}, false, soLike, vt_Name));
    pages.ShowCondition(&films);
    pages.DestinationPathEdit->SetPath(archive);
    pages.PostScanApply();
    // The test never creates the archive folder, so its being there comes from the apply.
    EXPECT_TRUE(QFileInfo(archive).isDir());
    EXPECT_TRUE(dialogs.Presenter->Texts.last().endsWith("' Set!"))
        << dialogs.Presenter->Texts.join("\n").toStdString();

    // The other root is scanned by another computer.
    select(elsewhere);
    QTest::keyClicks(pages.ObservingServerEdit, "elsewhere");
    pages.ApplySettings();
    // Both roots are requested before the agent starts. If "elsewhere" then stays unscanned, that
    // is due to its observing server and not to a missing request.
    for (int root : {id, elsewhere})
        roots.GetRootByID(root)->Scan();

    TAgent agent(cs);
    // Journal records are processed every second (the machine setting).
    TRegUtils::SetKeyValue(TAgent::SettingsKey + "\\ProcessChangeJournalIntervall", 1000);
    ASSERT_TRUE(WaitFor([&] { return Scanned(id); }, 120000));
    EXPECT_EQ(FileRows(id, "keep.txt"), 1);
    EXPECT_EQ(FileRows(id, "%.tmp"), 0);
    // The film moved below the archive (by its whole path), nothing else did.
    const auto moved = [&] {
        QStringList names;
        QDirIterator it(archive, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.next().section('/', -1);
        return names;
    };
    // A wait of its own, since Scanned() tells nothing about whether the action after the scan is
    // done.
    EXPECT_TRUE(WaitFor([&] { return moved().contains("film.mov"); }, 60000))
        << moved().join(", ").toStdString();
    // isFile() follows links, so a link left in the film's old place would count as a file; the
    // second half lets such a link pass and fails only for a real file.
    EXPECT_FALSE(QFileInfo(tree + "/sub/film.mov").isFile() &&
                 !QFileInfo(tree + "/sub/film.mov").isSymLink());
    EXPECT_TRUE(QFileInfo(tree + "/keep.txt").isFile());
    // The agent here leaves the other computer's root alone.
    EXPECT_TRUE(Value("SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {elsewhere}).isNull());
    EXPECT_EQ(Value("SELECT SCANNOW FROM ROOTS WHERE ROOT_ID=?", {elsewhere}).toInt(), 1);

    // With the journal on, a new file gets its row without another scan.
    roots.Refresh(true);
    select(id);
    ASSERT_TRUE(pages.ChgJrlCheckBox->isEnabled());
    pages.ChgJrlCheckBox->click();
    pages.ApplySettings();
    EXPECT_TRUE(Value("SELECT USE_CHGJRL FROM ROOTS WHERE ROOT_ID=?", {id}).toBool());
    // Listening starts with one update scan.
    const auto scansFinished = [&] {
        int n = 0;
        // The quote after the path is left out of the prefix, so the message matches whether or
        // not the path ends in "/".
        for (const TEventLogStoreRecord& r : TEventLogStore().ReadAll())
            n += r.MessageText.startsWith("Scan finished: \"" + tree) ? 1 : 0;
        return n;
    };
    // The log may already hold a record of the first scan, so the wait is for a higher count than
    // this, not for any record.
    const int scans = scansFinished();
    ASSERT_TRUE(WaitFor([&] { return scansFinished() > scans; }, 180000));
    QTest::qWait(2000);
    // Read after the update scan and two journal intervals. The same time after the new row has
    // arrived shows that no further scan brought it.
    const QVariant lastScan = Value("SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {id});
    TestEnv::writeFile(tree + "/arrived.txt", QByteArray(50, 'n'));
    EXPECT_TRUE(WaitFor([&] { return FileRows(id, "arrived.txt") == 1; }, 60000));
    EXPECT_EQ(Value("SELECT LASTSCAN_TIME FROM ROOTS WHERE ROOT_ID=?", {id}), lastScan);
}

INSTANTIATE_TEST_SUITE_P(Engines, ConfigScansSettingsAgentTest, ::testing::Values(FIREBIRD, MY_SQL),
                         EngineName);

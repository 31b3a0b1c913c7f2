#include "SelectionList.h"
#include "PoolTestSupport.h"
#include "TestEnv.h"
#include "WorkerThreadPool.h"

#include "Exceptions.h"
#include "OptionsReaderWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using S = TKovSelectionState;

// T/A/{f1 (10 bytes), f2 (20), B/{F (3), G (4)}}, T/C (5), T/E (empty folder)
class SelectionListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        t = TestEnv::makeTempDir(QStringLiteral("sel"));
        // The sizes 10, 20, 3, 4 and 5 are chosen so that no two sets of these files have the same
        // sum. A wrong total therefore tells which file was missed.
        TestEnv::writeFile(t + "/A/f1", QByteArray(10, 'x'));
        TestEnv::writeFile(t + "/A/f2", QByteArray(20, 'x'));
        TestEnv::writeFile(t + "/A/B/F", QByteArray(3, 'x'));
        TestEnv::writeFile(t + "/A/B/G", QByteArray(4, 'x'));
        TestEnv::writeFile(t + "/C", QByteArray(5, 'x'));
        QDir().mkpath(t + "/E");
    }
    void TearDown() override
    {
        // The list goes first, while the tree it refers to still exists.
        list.reset();
        QDir(t).removeRecursively();
    }
    // Takes a path relative to the tree. sub receives the second result of GetSelectionState,
    // which is true when the path is covered by the entry of a folder above it.
    S state(const QString& rel, bool* sub = nullptr)
    {
        bool s = false;
        const S result = list->GetSelectionState(t + rel, s);
        if (sub)
            *sub = s;
        return result;
    }
    QStringList sorted() const
    {
        // The prefix is cut off and the rest sorted, so expectations depend neither on the
        // temporary folder's name nor on the order of storage.
        QStringList p = list->Paths();
        for (QString& e : p)
            e.remove(0, t.size());
        p.sort();
        return p;
    }
    void settle()
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(WaitUntil([] { return !GlobalThreadPool().WorkActive(); }));
    }
    // What find -type f counts below the paths.
    static std::pair<qint64, int> findFiles(const QStringList& paths)
    {
        qint64 size = 0;
        int count = 0;
        for (const QString& p : paths) {
            if (QFileInfo(p).isFile()) {
                size += QFileInfo(p).size();
                ++count;
                continue;
            }
            // Hidden files count, while links are neither counted nor entered, so this gives an
            // independent figure for a list that does not follow links.
            QDirIterator it(p, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                size += it.fileInfo().size();
                ++count;
            }
        }
        return {size, count};
    }
    QString t;
    std::unique_ptr<TKovSelectionList> list = std::make_unique<TKovSelectionList>();
};

TEST_F(SelectionListTest, CheckingEveryChildCollapsesToTheFolder)
{
    list->AddPathToSelection(t + "/A/f1");
    list->AddPathToSelection(t + "/A/f2");
    list->AddPathToSelection(t + "/A/B/F");
    EXPECT_EQ(sorted(), QStringList({"/A/B/F", "/A/f1", "/A/f2"}));
    // G completes B, and B together with f1 and f2 completes A, so one call collapses two levels.
    // It stops there because C and E are still unchecked, which leaves the top folder grayed.
    list->AddPathToSelection(t + "/A/B/G");
    EXPECT_EQ(sorted(), QStringList({"/A/*"}));
    EXPECT_EQ(state("/A"), S::ssChecked);
    EXPECT_EQ(state(""), S::ssGrayed);
}

TEST_F(SelectionListTest, OnlyChildFileStoresItsFolderAndEmptyFolderItsOwnEntry)
{
    QDir().mkpath(t + "/solo");
    TestEnv::writeFile(t + "/solo/only", "1");
    list->AddPathToSelection(t + "/solo/only");
    // Checking the only file in a folder checks everything in it, so the folder is stored instead.
    // An empty folder has no child to stand for it and gets the same kind of entry.
    EXPECT_EQ(sorted(), QStringList({"/solo/*"}));
    list->AddPathToSelection(t + "/E");
    EXPECT_EQ(sorted(), QStringList({"/E/*", "/solo/*"}));
}

TEST_F(SelectionListTest, UncheckingBelowAFolderExpandsIt)
{
    list->AddPathToSelection(t + "/A");
    bool sub = false;
    EXPECT_EQ(state("/A/B/F", &sub), S::ssChecked);
    EXPECT_TRUE(sub);
    // The single entry for A has to be replaced by entries for everything except F: f1 and f2 from
    // A, and G from B.
    list->RemovePathFromSelection(t + "/A/B/F");
    EXPECT_EQ(sorted(), QStringList({"/A/B/G", "/A/f1", "/A/f2"}));
    EXPECT_EQ(state("/A"), S::ssGrayed);
    EXPECT_EQ(state("/A/B"), S::ssGrayed);
    EXPECT_EQ(state("/A/B/F"), S::ssUnChecked);
    EXPECT_EQ(state("/A/B/G", &sub), S::ssChecked);
    // G now has an entry of its own and no longer depends on a folder above it.
    EXPECT_FALSE(sub);
    EXPECT_EQ(state("/missing"), S::ssDisabled);
}

TEST_F(SelectionListTest, GrayedOnlyForEntriesThatBeginWithTheFolder)
{
    TestEnv::writeFile(t + "/Database/x", "1");
    TestEnv::writeFile(t + "/backup/Data/x", "1");
    // The second file keeps Data from being complete, so x stays a file entry and does not
    // collapse into its folder.
    TestEnv::writeFile(t + "/backup/Data/y", "1");
    QDir().mkpath(t + "/Data");
    list->AddPathToSelection(t + "/Database/x");
    list->AddPathToSelection(t + "/backup/Data/x");
    // "/Data" is the start of "/Database" and also occurs inside "/backup/Data", but neither entry
    // lies below it. Only a match of whole path components from the beginning may gray a folder.
    EXPECT_EQ(state("/Data"), S::ssUnChecked);
    EXPECT_EQ(state("/backup"), S::ssGrayed);
}

TEST_F(SelectionListTest, TotalsFollowTheFilesAndReturnToZero)
{
    list->AddPathToSelection(t + "/A/B");
    list->AddPathToSelection(t + "/C");
    settle();
    auto [size, count] = findFiles({t + "/A/B", t + "/C"});
    // B and C give 3 + 4 + 5 = 12 bytes in three files, and B is the one folder.
    EXPECT_EQ(list->Size(), size);
    EXPECT_EQ(list->FileCount(), count);
    EXPECT_EQ(list->FolderCount(), 1);
    // A takes in B, which was already counted. The total has to become 37 + 5 = 42 and not count
    // the 7 bytes of B twice.
    list->AddPathToSelection(t + "/A");
    settle();
    std::tie(size, count) = findFiles({t + "/A", t + "/C"});
    EXPECT_EQ(list->Size(), size);
    EXPECT_EQ(list->FileCount(), count);
    // Splitting A takes away just the 3 bytes of F, which leaves 39 bytes in four files.
    list->RemovePathFromSelection(t + "/A/B/F");
    settle();
    std::tie(size, count) = findFiles({t + "/A/f1", t + "/A/f2", t + "/A/B/G", t + "/C"});
    EXPECT_EQ(list->Size(), size);
    EXPECT_EQ(list->FileCount(), count);
    for (const QString& p : list->Paths())
        list->RemovePathFromSelection(p);
    settle();
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(list->Size(), 0);
    EXPECT_EQ(list->FileCount(), 0);
    EXPECT_EQ(list->FolderCount(), 0);
}

TEST_F(SelectionListTest, FolderSizeNeverEntersAFolderTwice)
{
    // The link inside B points to the top of the tree, so following it leads back to A and B.
    // Without a record of the folders already entered, the walk would go round in circles.
    ASSERT_EQ(::symlink(QFile::encodeName(t).constData(), QFile::encodeName(t + "/A/B/up").constData()), 0);
    list->FollowReparsePoint = true;
    list->AddPathToSelection(t + "/A");
    settle();
    // The link leads to the tree's parent: its other file is counted, nothing twice.
    EXPECT_EQ(list->Size(), 37 + 5);
    EXPECT_EQ(list->FileCount(), 4 + 1);
}

TEST_F(SelectionListTest, IniRoundTripsAwkwardNames)
{
    // Each name holds something that has a meaning in ini syntax or could be lost in it: the
    // equals sign, brackets, a semicolon, outer spaces, a line break and a percent sign.
    const QStringList names = {"/eq=ual",           "/[brack]",     "/semi;colon",
                               "/ lead and trail ", "/line\nbreak", "/per%25cent"};
    for (const QString& n : names)
        TestEnv::writeFile(t + "/odd" + n, "1");
    // This file stays unchecked, or the six entries would collapse into one for the folder.
    TestEnv::writeFile(t + "/odd/other", "1");
    for (const QString& n : names)
        list->AddPathToSelection(t + "/odd" + n);
    const QString ini = t + "/sel.ini";
    // Saving must replace the whole section, so the old entry disappears, and must leave other
    // sections as they were.
    TestEnv::writeFile(ini, "[Other]\nkeep=1\n[Sel]\n/old/stale=\n");
    list->SaveToIniFile(ini, "Sel");
    TKovSelectionList loaded;
    loaded.LoadFromIniFile(ini, "Sel");
    QStringList a = list->Paths(), b = loaded.Paths();
    a.sort();
    b.sort();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.size(), names.size());
    EXPECT_TRUE(TestEnv::readFile(ini).contains("[Other]\nkeep=1"));
    EXPECT_FALSE(TestEnv::readFile(ini).contains("stale"));
    EXPECT_THROW(list->SaveToIniFile(t + "/no/such/folder/x.ini", "Sel"), EOSError);
}

TEST_F(SelectionListTest, ListOfAllFilesNamesEachFileOnce)
{
    list->AddPathToSelection(t + "/A/B");
    list->AddPathToSelection(t + "/C");
    list->AddPathToSelection(t + "/A/f1");
    const TKovPathList files = list->GetListOfAllFiles();
    // The order is compared too: the files come sorted by path, although C was added before f1.
    QStringList expected = {t + "/A/B/F", t + "/A/B/G", t + "/A/f1", t + "/C"};
    EXPECT_EQ(files.Strings(), expected);
}

TEST_F(SelectionListTest, RenameMovesEntryAndSubEntries)
{
    list->AddPathToSelection(t + "/A/B");
    list->AddPathToSelection(t + "/A/f1");
    // Nothing is renamed on disk. The list only rewrites the beginning of its stored paths, and a
    // folder entry keeps its ending.
    list->PathWasRenamed(t + "/A", t + "/Z");
    EXPECT_EQ(sorted(), QStringList({"/Z/B/*", "/Z/f1"}));
    list->PathWasRenamed(t + "/Z/f1/", t + "/Z/g1");
    EXPECT_EQ(sorted(), QStringList({"/Z/B/*", "/Z/g1"}));
    // Letter case matters on this file system.
    list->PathWasRenamed(t + "/z/B", t + "/nothing");
    EXPECT_EQ(sorted(), QStringList({"/Z/B/*", "/Z/g1"}));
}

TEST_F(SelectionListTest, CreateFileNeverTruncates)
{
    quint32 error = 0;
    EXPECT_TRUE(TKovSelectionList::CreateFile(t + "/new", &error));
    EXPECT_FALSE(TKovSelectionList::CreateFile(t + "/C", &error));
    // An existing file is reported as error 80 and keeps its 5 bytes.
    EXPECT_EQ(error, 80u);
    EXPECT_EQ(QFileInfo(t + "/C").size(), 5);
    EXPECT_THROW(TKovSelectionList::ForceDirectories(""), EInvalidOperation);
}

TEST_F(SelectionListTest, FolderShortcutsFollowOrDisable)
{
    ASSERT_EQ(::symlink(QFile::encodeName(t + "/A").constData(), QFile::encodeName(t + "/toA").constData()),
              0);
    list->AddPathToSelection(t + "/toA");
    // The entry is stored under the link's target, so the folder cannot be selected a second time
    // by way of the link.
    EXPECT_EQ(sorted(), QStringList({"/A/*"}));
    list->HandleShellLinks = false;
    EXPECT_EQ(state("/toA"), S::ssDisabled);
}

} // namespace

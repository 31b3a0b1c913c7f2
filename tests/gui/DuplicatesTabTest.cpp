// The Duplicate Files page over a folder scanned and checksummed as the scan
// service does, on each engine: with size and MD5 criteria the groups are
// rmlint's sets; with the default criteria a same-name, size and date pair
// of other content is listed and the byte comparison removes it; replacing
// every group by hard links leaves one inode per set with the contents and
// the stored link counts right, while a pair of other content, a file grown
// after the scan, an unwritable log answered No and restricted mode link
// nothing. The Deduplicate dialog's settings and counts without a database.
#include "GatewayFixture.h"
#include "GuiUnitsFixture.h"
#include "LabelledFile.h"
#include "MainWindowGlobals.h"
#include "MainWindowTestState.h"

#include "AppPaths.h"
#include "CustomRootData.h"
#include "DBConnection.h"
#include "DBSchema.h"
#include "DeduplicateDialog.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "DuplicatesList.h"
#include "DuplicatesTab.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "KovPathEdit.h"
#include "MainForm.h"
#include "MainStatusBar.h"
#include "OptionObjects.h"
#include "VirtualStringTreeActions.h"
#include "WidgetTestUtils.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

// A named namespace: the unity build joins this file with others that have
// helpers of the same names.
namespace DuplicatesTabTesting {

using WidgetTest::Idle;
using WidgetTest::WaitFor;
using TSets = std::set<QStringList>;

// A labelled file written at one fixed time (the date criterion).
void Write(const QString& pPath, const QByteArray& pLabel, int pSize = 5000)
{
    WriteLabelledFile(pPath, pLabel, pSize, QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
}

// The sets: a pair of the same name, a pair of other names, a triple, and a
// same-name, size and time pair of other content ("same.txt").
void Plant(const QString& pRoot)
{
    Write(pRoot + "/a/x.bin", "x");
    Write(pRoot + "/b/x.bin", "x");
    Write(pRoot + "/a/y.txt", "y");
    Write(pRoot + "/c/y-copy.txt", "y");
    for (const QString folder : {"t1", "t2", "t3"})
        Write(pRoot + "/" + folder + "/z.dat", "z", 7000);
    Write(pRoot + "/d1/same.txt", "one");
    Write(pRoot + "/d2/same.txt", "two");
    Write(pRoot + "/single.txt", "single");
}

ino_t InodeOf(const QString& pPath)
{
    struct stat st {};
    ::lstat(QFile::encodeName(pPath).constData(), &st);
    return st.st_ino;
}

QByteArray Sha256(const QString& pPath)
{
    QFile file(pPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Every file below the folder with its checksum.
QMap<QString, QByteArray> Contents(const QString& pRoot)
{
    QMap<QString, QByteArray> contents;
    for (QDirIterator it(pRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        contents[path] = Sha256(path);
    }
    return contents;
}

// rmlint's duplicate sets of the folder.
TSets RmlintSets(const QString& pRoot, const QStringList& pExtra = {})
{
    QTemporaryDir out;
    QProcess rmlint;
    rmlint.setWorkingDirectory(out.path());
    rmlint.start("rmlint", QStringList{"-T", "df", "-r"} + pExtra + QStringList{"-o", "json:" + out.path() + "/r.json", pRoot});
    EXPECT_TRUE(rmlint.waitForFinished(60000));
    QFile file(out.path() + "/r.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<QString, QStringList> byChecksum;
    for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).array())
        if (entry.toObject().value("type").toString() == "duplicate_file")
            byChecksum[entry.toObject().value("checksum").toString()] << entry.toObject().value("path").toString();
    TSets sets;
    for (QStringList paths : byChecksum) {
        paths.sort();
        sets.insert(paths);
    }
    return sets;
}

class DuplicatesTab : public ::testing::TestWithParam<TDBType>, protected TMainWindowTestState {
protected:
    void SetUp() override
    {
        SetUpWindowState("duplicates");
        root = QFileInfo(base).canonicalFilePath() + "/root";
        Plant(root);
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), base, &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        options().WriteConnectionString(cs, true);
        options().fDuplicatesMinValue = 1;
        options().fDeduplicationOptions->fLogFilePath = base + "/log/DeduplicationLog.txt";
    }
    void TearDown() override
    {
        TKovGlobalOptions::ApplicationShowMainForm = true;
        TearDownWindowState();
    }
    // Scans and checksums the folder as the scan service does.
    void ScanAndHash()
    {
        QProcess bench;
        bench.start(HM_BENCH_PROGRAM, {"checksums", root, "--db", cs});
        ASSERT_TRUE(bench.waitForFinished(180000));
        ASSERT_EQ(bench.exitCode(), 0) << bench.readAllStandardOutput().toStdString()
                                       << bench.readAllStandardError().toStdString();
    }
    ::TDuplicatesTab& tab() { return *form->Duplicates(); }
    TDuplicatesList& list() { return *tab().List; }
    // The window on the root, the Duplicate Files page filled, every group's
    // files loaded unless asked not to.
    void Open(bool pLoadAll = true)
    {
        form = std::make_unique<TMainForm>(&options());
        form->ProcessCommandLine({"Harrowmere", root});
        form->resize(1100, 700);
        form->show();
        TDirTreeModel& model = *form->DirectoryTree()->Model();
        ASSERT_TRUE(WaitFor([&] { return form->CurrentRoot() && model.rowCount(model.index(0, 0)) >= 3; }));
        form->DirectoryTree()->setCurrentIndex(model.index(0, 0));
        ASSERT_TRUE(WaitFor([&] { return form->SelectedTreeNodeData() == form->CurrentRoot()->GetRootFolder(); }));
        form->SetActivePage(TMainForm::DuplicatesSheet);
        Idle();
        ASSERT_GT(list().GroupCount(), 0);
        if (pLoadAll)
            ASSERT_TRUE(tab().LoadAllDuplicateFiles(false));
    }
    // The list saved without a dialog into the test's folder (the name's
    // extension chooses the format), as read back; empty when it failed.
    QString SavedList(const QString& pName)
    {
        const QString file = base + "/" + pName;
        form->SaveListAction->ShowDialog = false;
        form->SaveListAction->FileName = file;
        form->SaveListAction->trigger();
        EXPECT_EQ(form->SaveListAction->LastResult(), 0);
        QFile saved(file);
        return saved.open(QIODevice::ReadOnly) ? QString::fromUtf8(saved.readAll()) : QString();
    }
    TSets ListedSets()
    {
        TSets sets;
        for (TVirtualNode* group = list().Model()->Root()->FirstChild(); group; group = group->NextSibling()) {
            QStringList paths;
            for (TFileDataHM* file : list().FilesOf(group))
                paths << file->GetFullPath();
            paths.sort();
            sets.insert(paths);
        }
        return sets;
    }
    TVirtualNode* GroupOf(const QString& pName)
    {
        for (TVirtualNode* group = list().Model()->Root()->FirstChild(); group; group = group->NextSibling())
            if (list().GroupOf(group)->Key() == pName)
                return group;
        return nullptr;
    }
    // The stored link count of every file not deleted, by path.
    QMap<QString, int> StoredLinks()
    {
        TDBConnectionPtr db = TDBConnection::Create(cs);
        db->Open();
        QMap<QString, int> links;
        for (TDBRecordSetPtr rows = db->Query("SELECT d.FULL_PATH, f.CURRENT_NAME, f.C_HARDLINKS FROM " +
                                              FilesTableName("B_1_") + " f, " + FoldersTableName("B_1_") +
                                              " d WHERE f.PARENT_ID = d.FO_ID and f.DELETION_TIME is null");
             !rows->Eof(); rows->MoveNext()) {
            QString folder = rows->Field(0).toString();
            if (!folder.endsWith('/'))
                folder += '/';
            links[folder + rows->Field(1).toString()] = rows->Field(2).isNull() ? 1 : rows->Field(2).toInt();
        }
        return links;
    }
    void CheckAll()
    {
        for (TVirtualNode* node = list().Model()->Root()->FirstChild(); node; node = node->NextInTree())
            list().Model()->SetCheckState(node, Qt::Checked);
        list().RecalculateCheckedTotal();
        tab().UpdateActions();
    }
    // The dialog answers OK by itself: no visible main window.
    void Unattended() { TKovGlobalOptions::ApplicationShowMainForm = false; }
    static QStringList Leftovers(const QString& pRoot)
    {
        QStringList names;
        for (QDirIterator it(pRoot, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString name = it.next();
            if (QFileInfo(name).fileName().startsWith('.'))
                names << name;
        }
        return names;
    }

    QString root, cs;
};

TEST_P(DuplicatesTab, WithSizeAndChecksumTheGroupsAreRmlintsSets)
{
    options().SetDuplicatesCriteria(0x4 | 0x800);
    ScanAndHash();
    Open();
    EXPECT_EQ(list().Model()->Columns,
              QStringList({"Name", "Size", "Files", "Last Modified", "Last Accessed", "Owner", "Hardlinks"}));
    const TSets listed = ListedSets();
    EXPECT_EQ(listed, RmlintSets(root));
    EXPECT_EQ(listed.size(), 3u);
    // A file row leaves the Files column empty; the group counts its files.
    TVirtualNode* triple = GroupOf("z.dat");
    ASSERT_TRUE(triple);
    EXPECT_EQ(list().CellText(triple, 2).trimmed(), "3");
    EXPECT_EQ(list().CellText(triple->FirstChild(), 2), "");
}

// Several selected rows add up in the status bar: a file whose group row is
// selected as well counts with its group, not again. The page's count is its
// duplicate files, with or without a selection of several rows.
TEST_P(DuplicatesTab, SelectedRowsAddUpOnceAndThePageCountsItsDuplicateFiles)
{
    options().SetDuplicatesCriteria(0x4 | 0x800);
    options().SetViewType(vt_Size);
    options().SetSizeUnit(suByte);
    ScanAndHash();
    Open();
    qint64 duplicates = 0;
    for (const QStringList& set : RmlintSets(root))
        duplicates += set.size();
    const QString counted = QString::number(duplicates) + " Dup. Files";
    const auto panel = [&](int pPanel) { return form->StatusBar()->PanelText(pPanel); };
    const auto number = [](QString pText) { return pText.remove(QRegularExpression("[^0-9]")).toLongLong(); };
    const auto select = [&](const QList<TVirtualNode*>& pNodes) {
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
        for (TVirtualNode* node : pNodes) {
            list().selectionModel()->select(list().Model()->IndexOf(node), how | QItemSelectionModel::Rows);
            how = QItemSelectionModel::Select;
        }
    };
    TVirtualNode* triple = GroupOf("z.dat");
    ASSERT_TRUE(triple);
    TVirtualNode* other = list().Model()->Root()->FirstChild();
    if (other == triple)
        other = other->NextSibling();
    ASSERT_TRUE(other && triple->FirstChild() && other->FirstChild());
    qint64 expected = 0;
    for (TFileDataHM* file : list().FilesOf(triple))
        expected += file->GetRealSize();
    expected += list().FileOf(other->FirstChild())->GetRealSize();

    select({triple, triple->FirstChild(), other->FirstChild()});
    EXPECT_TRUE(WaitFor([&] { return panel(1) == counted && number(panel(2)) == expected; }))
        << panel(1).toStdString() << " | " << panel(2).toStdString();
    select({other->FirstChild()});
    EXPECT_TRUE(WaitFor([&] { return panel(1) == counted && panel(2).isEmpty(); }))
        << panel(1).toStdString() << " | " << panel(2).toStdString();
}

// Saved with every group closed, the list still holds each group's files;
// the checked files' count and size reach the status bar; the popups carry
// the list commands.
TEST_P(DuplicatesTab, SavedAsCsvTheClosedGroupsHoldTheirFilesAndCheckedFilesReachTheStatusBar)
{
    options().SetDuplicatesCriteria(0x4 | 0x800);
    ScanAndHash();
    Open(false);
    for (TVirtualNode* group = list().Model()->Root()->FirstChild(); group; group = group->NextSibling())
        ASSERT_TRUE(group->Children.empty());
    const QString text = SavedList("duplicates.csv");
    const TSets sets = RmlintSets(root);
    ASSERT_EQ(sets.size(), 3u);
    for (const QStringList& set : sets)
        for (const QString& path : set)
            EXPECT_TRUE(text.contains(path)) << path.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("single.txt"));

    // The checked files of a group: the bar counts them.
    TVirtualNode* triple = GroupOf("z.dat");
    ASSERT_TRUE(triple);
    for (const auto& child : triple->Children)
        list().Model()->SetCheckState(child.get(), Qt::Checked);
    list().RecalculateCheckedTotal();
    ASSERT_EQ(list().CheckedTotal().Files, 3);
    form->UpdateSelectionStatus();
    EXPECT_EQ(form->StatusBar()->PanelText(1), "3 checkmarked");
    EXPECT_FALSE(form->StatusBar()->PanelText(2).isEmpty());
    // Another page shows the folder's files again.
    form->SetActivePage(TMainForm::DetailsSheet);
    form->UpdateSelectionStatus();
    EXPECT_FALSE(form->StatusBar()->PanelText(1).contains("checkmarked"));

    // The popup's first item and the popup without a selection hold the
    // list commands; the tool bar the per-folder button and the options.
    ASSERT_TRUE(tab().CommandsMenu && tab().PopupSubMenu);
    EXPECT_EQ(tab().Popup->actions().value(0)->menu(), tab().CommandsMenu);
    EXPECT_EQ(tab().CommandsMenu->title(), "Harrowmere");
    for (QMenu* menu : {tab().CommandsMenu, tab().PopupSubMenu})
        for (QAction* command : {static_cast<QAction*>(form->CopyListAction), static_cast<QAction*>(form->SaveListAction),
                                 tab().ExpandAllAction, tab().ShowDuplicatesOptionsAction})
            EXPECT_TRUE(menu->actions().contains(command)) << command->objectName().toStdString();
    EXPECT_TRUE(tab().ToolBar->actions().contains(tab().LoadPerDirectoryAction));
    EXPECT_TRUE(tab().ToolBar->actions().contains(tab().ShowDuplicatesOptionsAction));
}

// Saved as HTML, each file row's name links to the file itself (the link
// decodes to its path, markup in the path is escaped); group rows link to
// nothing.
TEST_P(DuplicatesTab, SavedAsHtmlEachFileLinksToItself)
{
    Write(root + "/e/a&b <c> #1%.bin", "w");
    Write(root + "/f/a&b <c> #1%.bin", "w");
    options().SetDuplicatesCriteria(0x4 | 0x800);
    ScanAndHash();
    Open();
    const QString html = SavedList("duplicates.html");
    EXPECT_FALSE(html.contains("<c>")) << html.toStdString();

    std::set<QString> linked;
    const QRegularExpression link(QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>"));
    for (auto match = link.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch each = match.next();
        const QString path = QUrl(each.captured(1), QUrl::StrictMode).toLocalFile();
        QString caption = each.captured(2);
        caption.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'");
        caption.replace("&amp;", "&");
        // A file row names its file by the full path.
        EXPECT_EQ(caption, path) << each.captured(0).toStdString();
        EXPECT_TRUE(linked.insert(path).second) << path.toStdString();
    }
    std::set<QString> files;
    for (const QStringList& set : ListedSets())
        files.insert(set.begin(), set.end());
    EXPECT_EQ(linked, files);
    EXPECT_TRUE(files.count(root + "/e/a&b <c> #1%.bin"));
}

TEST_P(DuplicatesTab, TheDefaultCriteriaListAPairOfOtherContentThatTheByteCompareRemoves)
{
    ScanAndHash();
    Open();
    TVirtualNode* same = GroupOf("same.txt");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Children.size(), 2u);
    ASSERT_TRUE(GroupOf("x.bin"));
    list().SelectNodeSecure(same);
    ASSERT_TRUE(same->Selected);
    tab().UpdateActions();
    EXPECT_TRUE(tab().CompareSelectedDuplicatesByteByByteAction->isEnabled());
    presenter->requests.clear();
    EXPECT_EQ(tab().CompareDuplicatesByteByByte(TMarkState::msSelected), 2);
    EXPECT_FALSE(GroupOf("same.txt"));
    ASSERT_FALSE(presenter->requests.isEmpty());
    EXPECT_TRUE(TScriptedPresenter::Texts(presenter->requests.last())
                    .contains("2 files with different content detected. These files are now removed from the "
                              "\"Duplicate files\"."));
    // Equal files stay.
    TVirtualNode* pair = GroupOf("x.bin");
    list().SelectNodeSecure(pair);
    EXPECT_EQ(tab().CompareDuplicatesByteByByte(TMarkState::msSelected), 0);
    EXPECT_TRUE(TScriptedPresenter::Texts(presenter->requests.last()).contains("No files with different content detected."));
    EXPECT_TRUE(GroupOf("x.bin"));
}

TEST_P(DuplicatesTab, DeduplicatingEveryGroupLeavesOneInodePerSet)
{
    options().SetDuplicatesCriteria(0x4 | 0x800);
    ScanAndHash();
    // Grown after the scan: its pair stays as it is.
    {
        QFile grown(root + "/c/y-copy.txt");
        ASSERT_TRUE(grown.open(QIODevice::Append));
        grown.write("more");
    }
    const QMap<QString, QByteArray> before = Contents(root);
    const ino_t grownInode = InodeOf(root + "/c/y-copy.txt");
    const ino_t grownPartner = InodeOf(root + "/a/y.txt");
    Open();
    // In the x.bin group only b's file is checked: a's becomes the target.
    CheckAll();
    TVirtualNode* pair = GroupOf("x.bin");
    ASSERT_TRUE(pair);
    for (const auto& child : pair->Children)
        list().Model()->SetCheckState(child.get(), list().FileOf(child.get())->GetFullPath().endsWith("/b/x.bin")
                                                       ? Qt::Checked : Qt::Unchecked);
    list().Model()->SetCheckState(pair, Qt::PartiallyChecked);
    const ino_t targetInode = InodeOf(root + "/a/x.bin");
    tab().UpdateActions();
    ASSERT_TRUE(tab().DeduplicateAction->isEnabled());
    Unattended();
    EXPECT_FALSE(tab().Deduplicate(TMarkState::msChecked)); // the grown file's group fails

    EXPECT_EQ(Contents(root), before);
    EXPECT_EQ(InodeOf(root + "/a/x.bin"), targetInode);
    EXPECT_EQ(InodeOf(root + "/b/x.bin"), targetInode);
    EXPECT_EQ(InodeOf(root + "/c/y-copy.txt"), grownInode);
    EXPECT_EQ(InodeOf(root + "/a/y.txt"), grownPartner);
    EXPECT_EQ(InodeOf(root + "/t1/z.dat"), InodeOf(root + "/t2/z.dat"));
    EXPECT_EQ(InodeOf(root + "/t1/z.dat"), InodeOf(root + "/t3/z.dat"));
    EXPECT_TRUE(Leftovers(root).isEmpty()) << Leftovers(root).join(", ").toStdString();
    // The stored link counts are the disk's.
    const QMap<QString, int> links = StoredLinks();
    for (const char* path : {"/a/x.bin", "/b/x.bin", "/a/y.txt", "/c/y-copy.txt", "/t1/z.dat", "/t2/z.dat", "/t3/z.dat"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(root + path).constData(), &st), 0);
        EXPECT_EQ(links.value(root + path), int(st.st_nlink)) << path;
    }
    // rmlint sees hard-link twins only, and without them nothing.
    EXPECT_TRUE(RmlintSets(root, {"-L"}).empty());
    EXPECT_EQ(RmlintSets(root).size(), 2u);
    // The log names the links; the list now leaves linked files out.
    QFile log(base + "/log/DeduplicationLog.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("x.bin"));
    EXPECT_TRUE(options().fDuplicatesExcludeHardLinks);
}

TEST_P(DuplicatesTab, APairOfOtherContentAnUnwritableLogAndRestrictedModeLinkNothing)
{
    ScanAndHash();
    const QMap<QString, ino_t> inodes = [&] {
        QMap<QString, ino_t> map;
        for (const QString& path : Contents(root).keys())
            map[path] = InodeOf(path);
        return map;
    }();
    const auto unchanged = [&] {
        for (auto it = inodes.begin(); it != inodes.end(); ++it)
            if (InodeOf(it.key()) != it.value())
                return false;
        return true;
    };
    const QMap<QString, QByteArray> before = Contents(root);
    Open();
    Unattended();
    // The same.txt pair differs: the group fails, nothing changes.
    TVirtualNode* same = GroupOf("same.txt");
    ASSERT_TRUE(same);
    list().Model()->SetCheckState(same, Qt::Checked);
    for (const auto& child : same->Children)
        list().Model()->SetCheckState(child.get(), Qt::Checked);
    EXPECT_FALSE(tab().Deduplicate(TMarkState::msChecked));
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(Contents(root), before);
    EXPECT_TRUE(Leftovers(root).isEmpty());

    // A log that cannot be written asks; No links nothing.
    tab().ClearDuplicatesList();
    tab().FillDuplicatesList();
    tab().LoadAllDuplicateFiles(false);
    CheckAll();
    options().fDeduplicationOptions->fLogFilePath = "/proc/no-such-folder/DeduplicationLog.txt";
    presenter->requests.clear();
    presenter->answers = {mrNo};
    // Shown this time (unattended, the question answers No unasked).
    TKovGlobalOptions::ApplicationShowMainForm = true;
    WidgetTest::InstallModalGuard(20000);
    WidgetTest::OnNextModal([](QWidget* pDialog) {
        auto* dialog = qobject_cast<TDeduplicateDialog*>(pDialog);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->ExecuteButton->isEnabled());
        dialog->ExecuteButton->click();
    });
    EXPECT_FALSE(tab().Deduplicate(TMarkState::msChecked));
    ASSERT_FALSE(presenter->requests.isEmpty());
    EXPECT_TRUE(TScriptedPresenter::Texts(presenter->requests.last()).contains("Do you want to continue without logging?"));
    EXPECT_TRUE(unchanged());

    // Restricted mode: the commands are off and write nothing.
    form->Roots()->SetRestrictedMode(true);
    EXPECT_FALSE(tab().DeduplicateAction->isEnabled());
    EXPECT_FALSE(tab().ReplaceSelectedDuplicatesByHardLinksAction->isEnabled());
    EXPECT_FALSE(tab().Deduplicate(TMarkState::msChecked));
    EXPECT_TRUE(unchanged());
    // Moving checked duplicates is shown and off.
    EXPECT_TRUE(tab().MoveDuplicatesAction->isVisible());
    EXPECT_FALSE(tab().MoveDuplicatesAction->isEnabled());
}

// Under Xvfb: the page with its groups, one opened, and the dialog.
TEST_P(DuplicatesTab, PictureOfTheListAndTheDialog)
{
    if (WidgetTest::ScreenshotDir().isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    ScanAndHash();
    Open();
    list().collapseAll();
    if (TVirtualNode* pair = GroupOf("x.bin")) {
        list().setExpanded(list().Model()->IndexOf(pair), true);
        list().SelectNodeSecure(pair->FirstChild());
    }
    Idle(500);
    WidgetTest::SaveScreenShot(form.get(), "duplicates-list");
    CheckAll();
    WidgetTest::InstallModalGuard(20000);
    WidgetTest::OnNextModal([](QWidget* pDialog) {
        Idle(300);
        WidgetTest::SaveScreenShot(pDialog, "deduplicate-dialog");
        static_cast<TDeduplicateDialog*>(pDialog)->CancelButton->click();
    });
    EXPECT_FALSE(tab().Deduplicate(TMarkState::msChecked));
}

INSTANTIATE_TEST_SUITE_P(Engines, DuplicatesTab, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

// ---- the dialog alone ----

class DeduplicateDialogTest : public ::testing::Test {
protected:
    void SetUp() override { TKovGlobalOptions::ApplicationShowMainForm = true; }
    void TearDown() override { TKovGlobalOptions::ApplicationShowMainForm = true; }
    TDeduplicateDialog dialog;
    TDeduplicationOptions options;
};

TEST_F(DeduplicateDialogTest, CountsAndExecuteFollowTheMarkedFiles)
{
    EXPECT_EQ(options.fLogFilePath, AppPaths::DataDir() + "/DeduplicationLog.txt");
    EXPECT_TRUE(options.fLoggingActive);
    EXPECT_TRUE(options.fUseSymLinksForOtherDrives);
    EXPECT_EQ(dialog.windowTitle(), "Deduplication");
    // No marked files: Execute off with its hint, both lines empty.
    dialog.SetTotalNumberOfFiles(0);
    EXPECT_FALSE(dialog.ExecuteButton->isEnabled());
    EXPECT_EQ(dialog.ExecuteButton->toolTip(), "No items have been checked.");
    EXPECT_EQ(dialog.TotalFilesLabel->text(), "");
    EXPECT_EQ(dialog.DuplicatesValue->text(), "");
    dialog.SetTotalNumberOfFiles(3);
    dialog.SetTotalSizeOfFiles(3000);
    dialog.SetNumberOfDuplicates(2);
    dialog.SetSizeOfDuplicates(2000);
    EXPECT_TRUE(dialog.ExecuteButton->isEnabled());
    EXPECT_EQ(dialog.TotalFilesLabel->text(), "Total files:");
    EXPECT_TRUE(dialog.TotalFilesValue->text().startsWith("3 Files / ")) << dialog.TotalFilesValue->text().toStdString();
    EXPECT_TRUE(dialog.DuplicatesValue->text().startsWith("2 Files / "));
}

TEST_F(DeduplicateDialogTest, SettingsTravelThroughTheOptions)
{
    options.fLogFilePath = "/tmp/log.txt";
    options.fLoggingActive = true;
    options.fUseSymLinksForOtherDrives = true;
    dialog.ApplyOptions(&options);
    EXPECT_EQ(dialog.LogFile(), "/tmp/log.txt");
    // No reference drives: per disk, whatever the options say.
    EXPECT_FALSE(dialog.UseSymLinksForOtherDrives());
    EXPECT_TRUE(dialog.PerDiskRadio->isChecked());
    // Logging off: no log file, but the path is kept.
    dialog.LogCheck->setChecked(false);
    EXPECT_EQ(dialog.LogFile(), "");
    dialog.ApplyToOptions(&options);
    EXPECT_EQ(options.fLogFilePath, "/tmp/log.txt");
    EXPECT_FALSE(options.fLoggingActive);
    EXPECT_FALSE(options.fUseSymLinksForOtherDrives);
    dialog.ApplyOptions(nullptr); // nothing
    // Two paths on one mount give one drive; the group stays off.
    dialog.AddReferenceDrive("/proc/self");
    dialog.AddReferenceDrive("/proc/1");
    EXPECT_EQ(dialog.ReferenceDrives(), QStringList({"/proc/"}));
    // Without a visible main window the dialog answers OK unseen.
    TKovGlobalOptions::ApplicationShowMainForm = false;
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace DuplicatesTabTesting

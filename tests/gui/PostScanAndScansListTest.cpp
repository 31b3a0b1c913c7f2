// The list of scans below the tree and the Post Scan page, on a scanned
// folder in the main window: each root's space, its popup, copy and search,
// its removal by the Delete key, and what the post-scan moves left (the
// scan service's own runs too), grouped by run and restored.
#include "DuSizes.h"
#include "PopupTexts.h"
#include "ScannedFolderFixture.h"
#include "StartedProgramFixture.h"

#include "CopyDeleteLauncher.h"
#include "DBConnection.h"
#include "DBSchema.h"
#include "DateTime.h"
#include "GUIDataBase.h"
#include "GuiClipboard.h"
#include "PostScanAction.h"
#include "PostScanList.h"
#include "RegUtils.h"
#include "RootKinds.h"
#include "RootSelection.h"
#include "RootList.h"
#include "ScansList.h"
#include "SearchOptions.h"
#include "VirtualStringTreeActions.h"

#include <algorithm>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

using WidgetTest::WaitFor;

// "1,234 Byte" and the like: the number in the text.
qint64 NumberIn(QString pText)
{
    pText.remove(QLocale().groupSeparator());
    pText.remove(QRegularExpression("[^0-9]"));
    return pText.toLongLong();
}

class PostScanAndScansList : public TScannedFolderFixture {
protected:
    void PlantAndScan() override
    {
        WriteFile(folder + "/one.txt", 1000);
        WriteFile(folder + "/sub/two.bin", 20000);
        WriteFile(folder + "/sub/three.txt", 300);
        ScanWithBench(folder, cs);
        options().fShowDrivesPanel = true;
        options().fPostScanActions = true;
        options().SetSizeUnit(suByte);
        Open(folder);
    }
    TScansList* Scans() { return form->ScansList; }
    // The cells of the root's row once its drive-level sizes are read.
    QStringList ReadRow()
    {
        QStringList cells;
        EXPECT_TRUE(WaitFor([&] {
            if (Scans()->RowCount() != 1)
                return false;
            cells.clear();
            for (int column = 0; column < 4; ++column)
                cells << Scans()->CellText(0, column);
            return !cells.join('|').contains("calculating");
        })) << cells.join('|').toStdString();
        return cells;
    }
    // An entry of a move run as the agent records it.
    void LogMove(TDateTime pTime, const QString& pOriginal, const QString& pDestinationFolder)
    {
        form->Database()->NativeConnection()->Execute(
            "INSERT INTO " + EventLogTableName() +
                " (EVENTTIME, EVENT_ID, ROOT_ID, DISCRIBTION, ORIGINALPATH, DESTINATIONPATH) VALUES (?,?,?,?,?,?)",
            {double(pTime), 16, form->CurrentRoot()->RootID(), QString("Size > 0"), pOriginal,
             pDestinationFolder + pOriginal});
    }
    // Moves the file as the agent's move does, leaving a link to it.
    void MoveAway(const QString& pOriginal, const QString& pDestinationFolder)
    {
        const QString target = pDestinationFolder + pOriginal;
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::rename(pOriginal, target));
        ASSERT_TRUE(QFile::link(target, pOriginal));
    }
    TPostScanList* ShowPostScan()
    {
        form->SetPageVisible(TMainForm::PostScanTabSheet, true);
        form->SetActivePage(TMainForm::PostScanTabSheet);
        form->RefillPostScanList();
        QApplication::processEvents();
        return form->PostScanList();
    }
};

TEST_F(PostScanAndScansList, EachRootShowsItsAllocatedFreeSpaceAndFiles)
{
    const auto freeBytes = [this] {
        struct statvfs fs {};
        EXPECT_EQ(::statvfs(QFile::encodeName(folder).constData(), &fs), 0);
        return double(fs.f_bavail) * fs.f_frsize;
    };
    // Other programs write meanwhile (a build, other tests) and the root may
    // have asked its volume as soon as the window opened, seconds before the
    // readings here: the value lies between them give or take a gigabyte,
    // still close enough to tell free space from used space or a unit slip.
    const double before = freeBytes();
    const QStringList cells = ReadRow();
    const double after = freeBytes();
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0], folder + "/");
    EXPECT_EQ(NumberIn(cells[1]), DuFiles(folder, false)) << cells[1].toStdString();
    EXPECT_EQ(NumberIn(cells[3]), 3) << cells[3].toStdString();
    const double slack = 1024.0 * 1024 * 1024;
    EXPECT_GE(double(NumberIn(cells[2])), std::min(before, after) - slack) << cells[2].toStdString();
    EXPECT_LE(double(NumberIn(cells[2])), std::max(before, after) + slack) << cells[2].toStdString();
    EXPECT_EQ(Scans()->model()->headerData(2, Qt::Horizontal).toString(), "Free Space");
    WidgetTest::SaveShot(form.get(), "scans-list");
}

TEST_F(PostScanAndScansList, DeleteRemovesTheRootOnlyWhenConfirmedAndNeverWhenRestricted)
{
    ReadRow();
    const int id = form->CurrentRoot()->RootID();
    const auto pressDelete = [&] {
        Scans()->setFocus();
        Scans()->selectionModel()->select(Scans()->model()->index(0, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(Scans(), &key);
        QApplication::processEvents();
    };
    const auto stored = [&] {
        return form->Database()
            ->NativeConnection()
            ->Query(QString("SELECT COUNT(*) FROM ROOTS WHERE ROOT_ID=%1").arg(id))
            ->Field(0)
            .toInt();
    };
    // Restricted: nothing asked, nothing removed.
    form->Roots()->SetRestrictedMode(true);
    const qsizetype asked = presenter->requests.size();
    pressDelete();
    EXPECT_EQ(presenter->requests.size(), asked);
    EXPECT_EQ(Scans()->RowCount(), 1);
    form->Roots()->SetRestrictedMode(false);
    // Refused: the root stays.
    presenter->answers = {mrNo};
    pressDelete();
    EXPECT_EQ(presenter->requests.size(), asked + 1);
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(Scans()->RowCount(), 1);
    // Confirmed: gone from the database and the list.
    presenter->answers = {mrYes};
    pressDelete();
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(Scans()->RowCount(), 0);
}

TEST_F(PostScanAndScansList, RunsAreGroupedFilteredAndRestored)
{
    ASSERT_TRUE(form->Database()->DBAccess()->CreateLogEventTable());
    const QString archive = base + "/archive";
    const TDateTime first = Now() - 2, second = Now() - 1;
    MoveAway(folder + "/one.txt", archive);
    MoveAway(folder + "/sub/two.bin", archive);
    MoveAway(folder + "/sub/three.txt", archive);
    // Out of order: the second run's entry comes between the first run's.
    LogMove(first, folder + "/one.txt", archive);
    LogMove(second, folder + "/sub/two.bin", archive);
    LogMove(first, folder + "/sub/three.txt", archive);

    TPostScanList* list = ShowPostScan();
    ASSERT_EQ(list->GroupCount(), 2);
    // Newest first; a group counts its run's files and shows the root.
    const TVirtualNode* newest = list->Model()->Root()->Children[0].get();
    const TVirtualNode* oldest = list->Model()->Root()->Children[1].get();
    EXPECT_EQ(list->Model()->OnGetText(newest, 3), "1");
    EXPECT_EQ(list->Model()->OnGetText(oldest, 3), "2");
    EXPECT_EQ(list->Model()->OnGetText(oldest, 4), folder);
    EXPECT_EQ(list->Model()->OnGetText(oldest, 1), "Move Files After Scan");
    EXPECT_EQ(list->Model()->OnGetText(oldest->Children[0].get(), 5), archive + folder + "/one.txt");
    list->expandAll();
    WidgetTest::SaveShot(form.get(), "post-scan-list");

    // A filter leaves out the runs without a match; removing it shows all.
    options().setProperty("PostScanFilePattern", "*.bin");
    form->RefillPostScanList();
    EXPECT_EQ(list->GroupCount(), 1);
    EXPECT_EQ(list->Model()->TotalCount(), 2);
    form->DeactivatePostScanFilter();
    EXPECT_EQ(list->Model()->TotalCount(), 5);

    // The older run restored: the link at one.txt makes way; a file the
    // user put at three.txt's old place stays and is named.
    ASSERT_TRUE(QFile::remove(folder + "/sub/three.txt"));
    WriteFile(folder + "/sub/three.txt", 7);
    oldest = list->Model()->Root()->Children[1].get();
    list->selectionModel()->select(list->Model()->IndexOf(oldest),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QStringList failed = form->RestoreSelectedPostScanFiles();
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(folder + "/sub/three.txt")) << failed[0].toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/one.txt").isFile() && !QFileInfo(folder + "/one.txt").isSymLink());
    EXPECT_EQ(QFileInfo(folder + "/one.txt").size(), 1000);
    EXPECT_FALSE(QFileInfo::exists(archive + folder + "/one.txt"));
    EXPECT_EQ(QFileInfo(folder + "/sub/three.txt").size(), 7);
    EXPECT_TRUE(QFileInfo::exists(archive + folder + "/sub/three.txt"));
    // The newer run is untouched.
    EXPECT_TRUE(QFileInfo(folder + "/sub/two.bin").isSymLink());

    // Restricted mode restores nothing.
    form->Roots()->SetRestrictedMode(true);
    form->UpdatePostScanActions();
    EXPECT_FALSE(form->RestoreFilesMovedByPostScanAction->isEnabled());
    form->Roots()->SetRestrictedMode(false);
}

TEST_F(PostScanAndScansList, PopupMergesTheShellsMenuCopiesAllAndSearchesByName)
{
    ReadRow();
    Scans()->selectionModel()->select(Scans()->model()->index(0, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QPoint at = Scans()->visualRect(Scans()->model()->index(0, 0)).center();
    // The shell's verbs of the root's folder with the list's own items.
    QStringList texts = PopupTexts([&] { form->ScansListContextPopup(at); });
    for (const char* own : {"&Update List of Scans", "&Copy to Clipboard", "&Save List...", "Scan Directory Now",
                            "Delete Directory from Database", "Show List of &Scans"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(own))) << own << "\n" << texts.join('|').toStdString();
    EXPECT_GT(texts.size(), 6) << texts.join('|').toStdString();
    // Restricted: the popup alone, the writing commands off.
    form->Roots()->SetRestrictedMode(true);
    texts = PopupTexts([&] { form->ScansListContextPopup(at); });
    EXPECT_EQ(texts, (QStringList{"&Update List of Scans", "&Copy to Clipboard", "&Save List...",
                                  "Scan Directory Now (off)", "Delete Directory from Database (off)",
                                  "Show List of &Scans"}));
    form->Roots()->SetRestrictedMode(false);

    // One selected row copies the whole list, with the growth computed.
    QApplication::clipboard()->clear();
    form->CopyScansListAction->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains("Allocated") && copied.contains(folder)) << copied.toStdString();

    // Typing finds the row by the start of its name.
    Scans()->clearSelection();
    Scans()->keyboardSearch(folder.left(5));
    EXPECT_TRUE(Scans()->selectionModel()->isRowSelected(0, QModelIndex()));
    Scans()->clearSelection();
    Scans()->keyboardSearch("zz-no-such-root");
    EXPECT_FALSE(Scans()->selectionModel()->isRowSelected(0, QModelIndex()));
}

TEST_F(PostScanAndScansList, GrowthColumnsFollowTheRootsScansAndXMLReportsNeverShow)
{
    ReadRow();
    TCustomRootData* root = form->CurrentRoot();
    // Scanned once: no growth is asked for, and the columns stay empty.
    ASSERT_FALSE(root->IsScannedMoreThanOnce());
    for (int column : {4, 5, 6, 7})
        EXPECT_FALSE(Scans()->CellText(0, column).contains(QRegularExpression("[1-9]")))
            << column << " " << Scans()->CellText(0, column).toStdString();
    // A second scan that adds a file: the size growth shows it; last week's
    // stays empty while the first scan is younger than a week. Scans closer
    // than about two seconds are one scan to the growth queries: the second
    // comes later.
    WaitFor([] { return false; }, 2500);
    WriteFile(folder + "/added.bin", 50000);
    ScanWithBench(folder, cs, true);
    form->Roots()->RefreshGlobalRoots(false);
    form->RefillScansList();
    ReadRow();
    root = Scans()->Roots().value(0);
    ASSERT_NE(root, nullptr);
    form->QueryAllScansListSizeChanges();
    EXPECT_TRUE(WaitFor([&] { return NumberIn(Scans()->CellText(0, 5)) > 0; }))
        << Scans()->CellText(0, 5).toStdString();
    EXPECT_FALSE(root->FirstScanBeforeOneWeek());
    EXPECT_EQ(NumberIn(Scans()->CellText(0, 6)), 0) << Scans()->CellText(0, 6).toStdString();

    // An XML report root is never a row.
    TXMLRootData report(nullptr, base + "/report.xml", false);
    form->AddScansListRoot(&report, true);
    EXPECT_EQ(Scans()->RowCount(), 1);
    EXPECT_FALSE(Scans()->Roots().contains(&report));
}

// The scan service itself scans the folder and runs its move actions, twice;
// the Post Scan page shows its runs and brings the files back.
class PostScanAgentRuns : public TScannedFolderFixture {
protected:
    QString FolderName() const override { return QStringLiteral("root"); }
    void PlantAndScan() override
    {
        // The archive on another file system where there is one: the files
        // are copied there and back, owner and mode with them.
        archive = QDir("/dev/shm").exists()
                      ? "/dev/shm/hm-archive-" + QUuid::createUuid().toString(QUuid::Id128).left(8) + "/"
                      : base + "/archive/";
    }
    void TearDown() override
    {
        if (agent.state() != QProcess::NotRunning) {
            ::kill(pid_t(agent.processId()), SIGTERM);
            if (!agent.waitForFinished(60000))
                agent.kill();
            agent.waitForFinished();
        }
        QDir(archive).removeRecursively();
        TScannedFolderFixture::TearDown();
    }
    static QString ReadText(const QString& pPath)
    {
        QFile f(pPath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void Plant(const QString& pPath, char pFill, int pSize, mode_t pMode, uid_t pOwner)
    {
        WriteFile(pPath, 0);
        QFile f(pPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(pSize, pFill));
        f.close();
        const QByteArray name = QFile::encodeName(pPath);
        ASSERT_EQ(::chmod(name.constData(), pMode), 0);
        ASSERT_EQ(::chown(name.constData(), pOwner, pOwner + 1), 0);
        struct stat st {};
        ASSERT_EQ(::stat(name.constData(), &st), 0);
        planted[pPath] = {QByteArray(pSize, pFill), st.st_mode, st.st_uid, st.st_gid};
    }
    // The root's one move action: the pattern's files go below the archive.
    void SetAction(TDBConnectionPtr& pConnection, const QString& pPattern, TStubFileType pStub)
    {
        TSearchOptionCollectionHM criteria;
        criteria.Add(std::make_unique<TSearchOptionTStringsHM>(QStringList{pPattern}, false, soLike, vt_Name));
        TActionCollectionHM actions;
        auto* move = qobject_cast<TFileMoveAction*>(actions.Add(&TFileMoveAction::staticMetaObject));
        move->SetDestination(archive);
        move->SetCreateStubFiles(pStub);
        move->SetHoldFilePermissions(true);
        pConnection->Execute("DELETE FROM POSTSCANACTIONS");
        pConnection->Execute(
            "INSERT INTO POSTSCANACTIONS (ACTION_ID, ROOT_ID, CONDITIONAL, ACTIONS) VALUES (1, 1, ?, ?)",
            {criteria.ToXMLString(), actions.ToXMLString()});
    }
    bool MovesFinished(int pRuns)
    {
        return WaitFor([&] { return ReadText(archive + "Log.txt").count("TFileMoveAction Finished") >= pRuns; },
                       180000);
    }
    struct TPlanted {
        QByteArray Content;
        mode_t Mode;
        uid_t Owner;
        gid_t Group;
    };
    QMap<QString, TPlanted> planted;
    QString archive;
    QProcess agent;
};

TEST_F(PostScanAgentRuns, RunsAreGroupedFilteredAndRestoredWithOwnerAndMode)
{
    const QString a = folder + "/a.dat", b = folder + "/sub/b.dat", c = folder + "/c.bin";
    Plant(a, 'a', 2000, 0640, 4321);
    Plant(b, 'b', 3000, 0604, 4331);
    Plant(c, 'c', 4000, 0600, 4341);
    WriteFile(folder + "/keep.txt", 500);
    {
        TDBConnectionPtr c1 = TDBConnection::Create(cs);
        c1->Open();
        for (TDBTableType table : {tt_roots, tt_postscanactions})
            c1->ExecuteScript(LoadTableCreationScript(TDBScriptType::ct_table, table,
                                                      TestEnv::sourceDir() + "/db/scripts", "", "", FIREBIRD));
        c1->Execute("INSERT INTO ROOTS (ROOT_ID, PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, ERROR, FLAGS, "
                    "NOTIFICATION, LAST_DURATION) VALUES (1, ?, 'T_1_', '', 1, '', 0, 0, 0)",
                    {folder});
        // First run: the .dat files, links left behind.
        SetAction(c1, "*.dat", TStubFileType::sfShellShortCut);
    }
    TRegUtils::SetKeyString(TGlobalOptionsHM::SettingsKey + "\\ConnectionString", cs);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HARROWMERE_AGENT_WAIT_DIVISOR", "50");
    agent.setProcessEnvironment(environment);
    agent.setProcessChannelMode(QProcess::ForwardedChannels);
    agent.start(HM_AGENT_PROGRAM, {});
    ASSERT_TRUE(agent.waitForStarted());
    ASSERT_TRUE(MovesFinished(1)) << ReadText(archive + "Log.txt").toStdString();
    {
        // Second run: the .bin file, a launcher left behind.
        TDBConnectionPtr c2 = TDBConnection::Create(cs);
        c2->Open();
        SetAction(c2, "*.bin", TStubFileType::sfCopyDeleteShortCut);
        c2->Execute("UPDATE ROOTS SET SCANNOW=1 WHERE ROOT_ID=1");
    }
    ASSERT_TRUE(MovesFinished(2)) << ReadText(archive + "Log.txt").toStdString();
    ASSERT_TRUE(QFileInfo(a).isSymLink());
    ASSERT_TRUE(QFileInfo::exists(CopyDeleteLauncherPath(c)));
    ::kill(pid_t(agent.processId()), SIGTERM);
    ASSERT_TRUE(agent.waitForFinished(60000));

    options().fPostScanActions = true;
    Open(folder);
    form->SetPageVisible(TMainForm::PostScanTabSheet, true);
    form->SetActivePage(TMainForm::PostScanTabSheet);
    form->RefillPostScanList();
    TPostScanList* list = form->PostScanList();
    // A group per run, newest first, counting its files.
    ASSERT_EQ(list->GroupCount(), 2);
    const auto group = [&](int pRow) { return list->Model()->Root()->Children[size_t(pRow)].get(); };
    EXPECT_EQ(list->Model()->OnGetText(group(0), 3), "1");
    EXPECT_EQ(list->Model()->OnGetText(group(1), 3), "2");
    EXPECT_EQ(list->Model()->OnGetText(group(0), 1), "Move Files After Scan");
    QMap<QString, QString> moved; // original → destination
    for (int row : {0, 1})
        for (const auto& child : group(row)->Children)
            moved[list->EntryOf(child.get())->OriginalFullPath()] = list->EntryOf(child.get())->DestinationFullPath();
    EXPECT_EQ(moved.keys(), (QStringList{a, c, b}));
    for (const QString& destination : moved)
        EXPECT_TRUE(destination.startsWith(archive) && QFileInfo(destination).isFile()) << destination.toStdString();

    // The filter keeps the runs with a match; off, all come back.
    options().setProperty("PostScanFilePattern", "*.bin");
    form->RefillPostScanList();
    EXPECT_EQ(list->GroupCount(), 1);
    EXPECT_EQ(list->Model()->TotalCount(), 2);
    form->DeactivatePostScanFilter();
    EXPECT_EQ(list->GroupCount(), 2);
    EXPECT_EQ(list->Model()->TotalCount(), 5);

    // The user put a file of their own where b's link was: it stays.
    ASSERT_TRUE(QFile::remove(b));
    TestEnv::writeFile(b, "mine");
    list->selectAll();
    const QStringList failed = form->RestoreSelectedPostScanFiles();
    ASSERT_EQ(failed.size(), 1) << failed.join('\n').toStdString();
    EXPECT_TRUE(failed[0].startsWith(b)) << failed[0].toStdString();
    EXPECT_EQ(ReadText(b), "mine");
    EXPECT_TRUE(QFileInfo(moved[b]).isFile());
    for (const QString& path : {a, c}) {
        SCOPED_TRACE(path.toStdString());
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(TestEnv::readFile(path), planted[path].Content);
        EXPECT_EQ(st.st_mode, planted[path].Mode);
        EXPECT_EQ(st.st_uid, planted[path].Owner);
        EXPECT_EQ(st.st_gid, planted[path].Group);
        EXPECT_FALSE(QFileInfo::exists(moved[path]));
    }
    EXPECT_FALSE(QFileInfo::exists(CopyDeleteLauncherPath(c)));
}

// Counts the paints a widget gets.
class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* pWidget) { pWidget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
    int Paints = 0;
};

// The list of scans follows the window's size unit: switched through the
// View menu's units, every row is drawn again in the unit, and its columns
// are widened to the texts.
class StartedScansList : public TStartedProgramFixture {};

TEST_F(StartedScansList, TheListOfScansFollowsTheSizeUnit)
{
    Run([&](TMainForm& form) {
        TScansList* list = form.ScansList;
        ASSERT_TRUE(list->isVisible());
        ASSERT_TRUE(WidgetTest::WaitFor([&] { return list->RowCount() == 1; }));
        const int free = TScansList::ColumnOfRootViewType(rt_Free);
        // Paints of the list after each switch.
        TPaintCounter painted(list->viewport());
        struct TCase {
            TSizeUnit Unit;
            QString Ending;
        } const cases[] = {{suByte, "Bytes"}, {suKilo, "KB"}, {suAuto, "B"}, {suMega, "MB"}};
        QString previous = list->CellText(0, free);
        for (const TCase& c : cases) {
            SCOPED_TRACE(int(c.Unit));
            WidgetTest::Idle(100);
            painted.Paints = 0;
            form.SizeUnitActions.at(int(c.Unit))->trigger();
            const QString text = list->CellText(0, free);
            EXPECT_TRUE(text.endsWith(c.Ending)) << text.toStdString();
            EXPECT_NE(text, previous);
            previous = text;
            EXPECT_TRUE(WidgetTest::WaitFor([&] { return painted.Paints > 0; }, 2000));
            const int needed = list->fontMetrics().horizontalAdvance(text);
            EXPECT_TRUE(WidgetTest::WaitFor([&] { return list->columnWidth(free) >= needed; }, 2000))
                << list->columnWidth(free) << " < " << needed;
        }
    });
}

} // namespace


// Commands of the started program that depend on what its start-up gives
// the libraries (the clipboard, the consistency check, the tool tips' font,
// the palette's colours), the distribution chart's menu and the removal of
// a loaded report from the tree, each reached as a user reaches it and its
// effect read back.
#include "StartedCommandsFixture.h"

#include "ChartActions.h"
#include "ChartTabs.h"
#include "ConfigScansDLG.h"
#include "EventLogStore.h"
#include "GraphicsUtils.h"
#include "KovChartView.h"
#include "KovCharts.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QClipboard>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QXmlStreamReader>

#include <chrono>
#include <future>
#include <thread>
#include <utility>

namespace {

using WidgetTest::Idle;
using WidgetTest::WaitFor;

class StartedCommands : public TStartedCommandsFixture {
protected:
    // The Configure Scans dialog's first root clicked: its "&Check Data
    // Consistency" button once enabled; null, with the failure, otherwise.
    static QPushButton* CheckDataConsistencyButton(TConfigScansDLG& pDialog)
    {
        QTreeView* list = pDialog.RootsList;
        if (!WaitFor([&] { return list->model()->rowCount() > 0; }, 10000)) {
            ADD_FAILURE() << "the roots list stayed empty";
            return nullptr;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(0, 0)).center());
        QPushButton* button = nullptr;
        for (QPushButton* candidate : pDialog.findChildren<QPushButton*>())
            if (candidate->text() == "&Check Data Consistency")
                button = candidate;
        if (!button || !WaitFor([&] { return button->isEnabled(); }, 5000)) {
            ADD_FAILURE() << "no enabled Check Data Consistency button";
            return nullptr;
        }
        return button;
    }
    // The root's report saved with "Save Report As XML...", loaded again with
    // "Load XML Report..." and its row clicked: the report's root is current.
    static void SaveLoadAndSelectTheReport(TMainForm& pWindow, const QString& pReport)
    {
        TDirTreeModel* model = pWindow.DirectoryTree()->Model();
        TFolderDataHM* top = pWindow.CurrentRoot()->GetRootFolder();
        for (const char* entry : {"Save Report As XML...", "Load XML Report..."}) {
            QAction* action = MainMenuItem(pWindow, "File", entry);
            ASSERT_TRUE(action) << entry;
            // The window offers its commands once the selection's rows are in.
            ASSERT_TRUE(WaitFor([&] { return action->isEnabled(); })) << entry;
            WidgetTest::AnswerNextFileDialog(pReport);
            action->trigger();
            ASSERT_TRUE(QFile::exists(pReport)) << entry;
        }
        ASSERT_EQ(model->rowCount(QModelIndex()), 2);
        const QModelIndex first = model->index(0, 0);
        pWindow.DirectoryTree()->setCurrentIndex(model->index(model->DataOf(first) == top ? 1 : 0, 0));
        ASSERT_TRUE(WaitFor([&] { return pWindow.CurrentRoot() && pWindow.CurrentRoot()->IsXMLImport(); }));
    }
};

// "Check Data Consistency" on the Configure Scans dialog, answered Yes,
// repairs the root's rows and clears the status it wrote.
TEST_F(StartedCommands, CheckDataConsistencyRepairsTheRootAndClearsItsStatus)
{
    WriteFile(folder + "/a.txt", 10);
    WriteFile(folder + "/sub/b.txt", 20);
    ScanWithBench(folder, cs);
    RunSql("UPDATE ROOTS SET STATUS=?", {"Scan interrupted"});
    bool clicked = false;
    QString files, folders;
    RunProgram([&](TMainForm& pWindow) {
        TCustomRootData* root = pWindow.CurrentRoot();
        files = root->FilesTable(true);
        folders = root->FoldersTable(true);
        // A file whose folder's left value it no longer holds.
        RunSql("UPDATE " + files + " SET PARENT_NSLEFT=PARENT_NSLEFT+1000 WHERE CURRENT_NAME=?", {"b.txt"});
        QAction* configure = MainMenuItem(pWindow, "Scan", "Configure Scans...");
        ASSERT_TRUE(configure);
        WidgetTest::OnNextModal([&](QWidget* pModal) {
            auto* dialog = qobject_cast<TConfigScansDLG*>(pModal);
            ASSERT_TRUE(dialog);
            QTreeView* list = dialog->RootsList;
            ASSERT_TRUE(WaitFor([&] { return list->model()->rowCount() > 0; }, 10000));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualRect(list->model()->index(0, 0)).center());
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == "&Check Data Consistency") {
                    EXPECT_TRUE(WaitFor([&] { return button->isEnabled(); }, 5000));
                    button->click();
                    clicked = true;
                }
            // The repair runs in the background; the program is left open
            // until it has ended (one that ends first stops it).
            WaitFor([&] { return Value("SELECT STATUS FROM ROOTS").toString().isEmpty(); }, 20000);
            dialog->CloseButton->click();
        });
        configure->trigger();
    });
    EXPECT_TRUE(clicked);
    int asked = 0;
    for (const TDialogRequest& request : presenter->requests)
        asked += TScriptedPresenter::Texts(request).contains("Executing this cleanup will take some time") ? 1 : 0;
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(WaitFor([&] { return Value("SELECT STATUS FROM ROOTS").toString().isEmpty(); }, 20000))
        << Value("SELECT STATUS FROM ROOTS").toString().toStdString();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + files + " fi WHERE fi.PARENT_NSLEFT <> (SELECT fo.NS_LEFT FROM " +
                    folders + " fo WHERE fo.FO_ID = fi.PARENT_ID)")
                  .toInt(),
              0);
}

namespace {
// Another program's transaction that holds rows of a table until released
// (then it is rolled back), at the latest after a while (a repair that waits for it on the window's
// thread must not wait for ever). Its connection lives on a thread of its own.
class TRowsHeld {
public:
    TRowsHeld(const QString& pConnectionString, const QString& pUpdate, const QVariantList& pValues)
    {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        fThread = std::thread([=, this, held = std::move(held)]() mutable {
            bool told = false;
            try {
                const TDBConnectionPtr connection = TDBConnection::Create(pConnectionString);
                connection->Open();
                connection->BeginTrans();
                connection->Execute(pUpdate, pValues);
                held.set_value();
                told = true;
                fReleased.get_future().wait_for(std::chrono::seconds(10));
                // Undone: the waiting statement goes on without a conflict.
                connection->RollbackTrans();
                connection->Close();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the rows were not held: " << e.what();
                if (!told)
                    held.set_value();
            }
        });
        isHeld.wait();
    }
    ~TRowsHeld()
    {
        Release();
        fThread.join();
    }
    void Release()
    {
        if (!std::exchange(fReleasedOnce, true))
            fReleased.set_value();
    }

private:
    std::promise<void> fReleased;
    bool fReleasedOnce = false;
    std::thread fThread;
};

// The text of the roots list's first row in the column of the caption.
QString RootsListText(QTreeView* pList, const QString& pCaption)
{
    QAbstractItemModel* model = pList->model();
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString() == pCaption)
            return model->index(0, column).data().toString();
    return QStringLiteral("<no column %1>").arg(pCaption);
}
} // namespace

// "Check Data Consistency" on embedded Firebird runs in the background: while
// the repair waits for rows another program holds, the window answers, the
// dialog's list shows the root's state "Check Data Consistency..." and the
// command is grey; once the rows are free the repair ends, the state is
// cleared and the command offered again.
TEST_F(StartedCommands, CheckDataConsistencyRunsWhileTheWindowAnswers)
{
    WriteFile(folder + "/a.txt", 10);
    WriteFile(folder + "/sub/b.txt", 20);
    ScanWithBench(folder, cs);
    qint64 clickMs = -1;
    qint64 longestGapMs = -1;
    QString stateWhileRunning, stateAfter;
    bool greyWhileRunning = false, offeredAfter = false;
    RunProgram([&](TMainForm& pWindow) {
        const QString files = pWindow.CurrentRoot()->FilesTable(true);
        QAction* configure = MainMenuItem(pWindow, "Scan", "Configure Scans...");
        ASSERT_TRUE(configure);
        WidgetTest::OnNextModal([&](QWidget* pModal) {
            auto* dialog = qobject_cast<TConfigScansDLG*>(pModal);
            ASSERT_TRUE(dialog);
            QTreeView* list = dialog->RootsList;
            QPushButton* button = CheckDataConsistencyButton(*dialog);
            ASSERT_TRUE(button);
            {
                TRowsHeld held(cs,
                               "UPDATE " + files + " SET PARENT_NSLEFT=PARENT_NSLEFT WHERE CURRENT_NAME=?",
                               {"b.txt"});
                // The beat of the window's thread from the click on.
                QElapsedTimer clock;
                qint64 last = 0, longest = 0;
                QTimer beat;
                beat.setInterval(10);
                QObject::connect(&beat, &QTimer::timeout, [&] {
                    longest = std::max(longest, clock.elapsed() - last);
                    last = clock.elapsed();
                });
                clock.start();
                beat.start();
                button->click();
                clickMs = clock.elapsed();
                WaitFor(
                    [&] {
                        return RootsListText(list, "State") == "Check Data Consistency..." &&
                               !button->isEnabled();
                    },
                    8000);
                stateWhileRunning = RootsListText(list, "State");
                greyWhileRunning = !button->isEnabled();
                longestGapMs = std::max(longest, clock.elapsed() - last);
                // The picture shows the grey button on its page and the
                // roots list's State column.
                for (QTabWidget* pages : dialog->findChildren<QTabWidget*>())
                    for (int i = 0; i < pages->count(); ++i)
                        if (pages->widget(i)->isAncestorOf(button))
                            pages->setCurrentIndex(i);
                QAbstractItemModel* rows = list->model();
                for (int column = 0; column < rows->columnCount(); ++column)
                    if (rows->headerData(column, Qt::Horizontal).toString() == "State")
                        list->scrollTo(rows->index(0, column));
                Idle();
                WidgetTest::SaveScreenShot(dialog, "check-data-consistency-running");
                held.Release();
            }
            offeredAfter =
                WaitFor([&] { return RootsListText(list, "State").isEmpty() && button->isEnabled(); }, 20000);
            stateAfter = RootsListText(list, "State");
            dialog->CloseButton->click();
        });
        configure->trigger();
    });
    EXPECT_GE(clickMs, 0);
    EXPECT_LT(clickMs, 1000);
    EXPECT_LT(longestGapMs, 1000);
    EXPECT_EQ(stateWhileRunning, "Check Data Consistency...");
    EXPECT_TRUE(greyWhileRunning);
    EXPECT_TRUE(offeredAfter);
    EXPECT_EQ(stateAfter, "");
    EXPECT_EQ(Value("SELECT STATUS FROM ROOTS").toString(), "");
}

// The window closed while Check Data Consistency waits on a row another
// program holds: the program ends within moments, not when that row is let
// go, and the root's status says the repair did not finish.
TEST_F(StartedCommands, ClosingTheWindowDuringAWaitingRepairEndsTheProgramAtOnce)
{
    WriteFile(folder + "/a.txt", 10);
    WriteFile(folder + "/sub/b.txt", 20);
    ScanWithBench(folder, cs);
    std::unique_ptr<TRowsHeld> held;
    bool running = false;
    QElapsedTimer closing;
    RunProgram([&](TMainForm& pWindow) {
        const QString files = pWindow.CurrentRoot()->FilesTable(true);
        QAction* configure = MainMenuItem(pWindow, "Scan", "Configure Scans...");
        ASSERT_TRUE(configure);
        WidgetTest::OnNextModal([&](QWidget* pModal) {
            auto* dialog = qobject_cast<TConfigScansDLG*>(pModal);
            ASSERT_TRUE(dialog);
            QTreeView* list = dialog->RootsList;
            QPushButton* button = CheckDataConsistencyButton(*dialog);
            ASSERT_TRUE(button);
            held = std::make_unique<TRowsHeld>(
                cs, "UPDATE " + files + " SET PARENT_NSLEFT=PARENT_NSLEFT WHERE CURRENT_NAME=?",
                QVariantList{"b.txt"});
            button->click();
            running = WaitFor([&] { return RootsListText(list, "State") == "Check Data Consistency..."; }, 8000);
            dialog->CloseButton->click();
        });
        configure->trigger();
        closing.start();
        pWindow.close();
    });
    const qint64 endedMs = closing.elapsed();
    held.reset();
    EXPECT_TRUE(running);
    // The row is held for ten seconds; the repair's statement waits on it.
    EXPECT_LT(endedMs, 4000);
    EXPECT_TRUE(Value("SELECT STATUS FROM ROOTS").toString().startsWith("Check Data Consistency: "))
        << Value("SELECT STATUS FROM ROOTS").toString().toStdString();
}

// "Copy List of Files" from the tree's menu on the root puts every file of
// the branch, with its size, on the system clipboard.
TEST_F(StartedCommands, CopyListOfFilesPutsTheBranchsFilesOnTheClipboard)
{
    WriteFile(folder + "/a.txt", 10);
    WriteFile(folder + "/sub/b.txt", 20);
    ScanWithBench(folder, cs);
    QGuiApplication::clipboard()->setText("before");
    RunProgram([&](TMainForm& pWindow) {
        QTreeView* tree = pWindow.DirectoryTree();
        WithPopup([&] { emit tree->customContextMenuRequested(tree->visualRect(RootRow(pWindow)).center()); },
                  [&](QMenu& pMenu) {
                      QAction* copy = Item(&pMenu, "Copy List of Files");
                      ASSERT_TRUE(copy);
                      EXPECT_TRUE(copy->isEnabled());
                      pMenu.close();
                      copy->trigger();
                  });
    });
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.contains(folder + "/a.txt\t10\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(folder + "/sub/b.txt\t20\r\n")) << text.toStdString();
}

// The tree's tool tip: each value starts where 30 blanks of the tip's font
// end, whatever its caption's letters.
TEST_F(StartedCommands, ToolTipValuesLineUpInTheTipsFont)
{
    WriteFile(folder + "/a.txt", 10);
    ScanWithBench(folder, cs);
    QString tip;
    RunProgram([&](TMainForm& pWindow) {
        QWidget* viewport = pWindow.DirectoryTree()->viewport();
        const QPoint at = pWindow.DirectoryTree()->visualRect(RootRow(pWindow)).center();
        QHelpEvent event(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        ASSERT_TRUE(WaitFor([] { return QToolTip::isVisible(); }, 5000));
        tip = QToolTip::text();
        QToolTip::hideText();
    });
    const QFontMetricsF metrics(QToolTip::font());
    const qreal column = metrics.horizontalAdvance(QString(30, u' '));
    const qreal blank = metrics.horizontalAdvance(u' ');
    static const QRegularExpression line(QStringLiteral("^(.*? :)( +)\\S"));
    int aligned = 0;
    for (const QString& text : tip.split("\r\n")) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch() || metrics.horizontalAdvance(match.captured(1)) >= column)
            continue;
        // At the column, short of one blank beyond it.
        const qreal start = metrics.horizontalAdvance(match.captured(1) + match.captured(2));
        EXPECT_TRUE(start >= column && start < column + blank) << text.toStdString();
        ++aligned;
    }
    EXPECT_GE(aligned, 3) << tip.toStdString();
}

// System colours are the palette's colours while the program runs.
TEST_F(StartedCommands, SystemColoursAreThePalettes)
{
    WriteFile(folder + "/a.txt", 10);
    ScanWithBench(folder, cs);
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Base, QColor(0x12, 0x34, 0x56));
    palette.setColor(QPalette::Button, QColor(0x65, 0x43, 0x21));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x0b, 0x0c));
    QApplication::setPalette(palette);
    QList<QColor> shown;
    RunProgram([&](TMainForm&) {
        shown << ToQColor(clWindow) << ToQColor(clBtnFace) << ToQColor(clHighlight);
    });
    QApplication::setPalette(saved);
    EXPECT_EQ(shown, (QList<QColor>{QColor(0x12, 0x34, 0x56), QColor(0x65, 0x43, 0x21), QColor(0x0a, 0x0b, 0x0c)}));
}

// A database error of the window's work is an entry of the event log.
TEST_F(StartedCommands, ADatabaseErrorIsAnEventLogEntry)
{
    WriteFile(folder + "/a.txt", 10);
    ScanWithBench(folder, cs);
    const QString probe = "probe " + QString::number(QDateTime::currentMSecsSinceEpoch());
    RunProgram([&](TMainForm&) { LogDatabaseError(probe, "SELECT 1", 1, 0); });
    int entries = 0;
    for (const TEventLogStoreRecord& record : TEventLogStore().ReadAll())
        entries += record.MessageText.startsWith("Database error:") && record.MessageText.contains(probe) ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

// On the Age of Files page, after "Limit to this Distribution" on a bar,
// the chart's menu offers "Show all Distribution intervals" on a bar and on
// empty plot space; it brings the tree back to all intervals.
TEST_F(StartedCommands, ShowAllDistributionIntervalsIsInTheChartsMenu)
{
    WriteFile(folder + "/new.txt", 1000);
    WriteFile(folder + "/old.txt", 5000);
    {
        QFile old(folder + "/old.txt");
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addYears(-3), QFileDevice::FileModificationTime));
    }
    ScanWithBench(folder, cs);
    RunProgram([&](TMainForm& pWindow) {
        const auto rootSize = [&] {
            return pWindow.DirectoryTree()->Model()->DataOf(RootRow(pWindow))->GetRealSize();
        };
        ASSERT_EQ(rootSize(), 6000);
        QAction* ages = MainMenuItem(pWindow, "View", "Age of Files");
        ASSERT_TRUE(ages);
        ages->trigger();
        TChartTabs& tabs = *pWindow.ChartTabs();
        ASSERT_TRUE(WaitFor([&] { return tabs.DistributionChart->GetValueCount() > 0; }));
        Idle(300);
        auto* view = static_cast<TKovChartView*>(tabs.DistributionChart->HostedControl());
        auto* bars = qobject_cast<QAbstractBarSeries*>(view->chart()->series().value(0));
        ASSERT_TRUE(bars);
        // The middle of the first class's bar that holds something.
        QPoint bar;
        for (int k = 0; k < bars->barSets().size() && bar.isNull(); ++k)
            if (const double value = bars->barSets().at(k)->at(k); value > 0)
                bar = view->mapFromScene(
                    view->chart()->mapToScene(view->chart()->mapToPosition(QPointF(k, value / 2), bars)));
        ASSERT_FALSE(bar.isNull());
        // The menu a right click opens; the item with the text, or null.
        const auto itemAt = [&](const QPoint& pAt, const QString& pText, const QString& pPicture = QString()) {
            QAction* found = nullptr;
            WithPopup([&] { QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, pAt); },
                      [&](QMenu& pMenu) {
                          found = Item(&pMenu, pText);
                          if (!pPicture.isEmpty())
                              WidgetTest::SaveScreenShot(&pWindow, pPicture);
                      });
            return found;
        };
        QAction* limit = itemAt(bar, "Limit to this Distribution");
        ASSERT_TRUE(limit);
        limit->trigger();
        ASSERT_TRUE(WaitFor([&] { return rootSize() > 0 && rootSize() < 6000; })) << rootSize();

        QAction* onBar = itemAt(bar, "Show all Distribution intervals");
        EXPECT_TRUE(onBar && onBar->isEnabled());
        QAction* onEmpty =
            itemAt(QPoint(3, 3), "Show all Distribution intervals", "distribution_menu_after_limit");
        ASSERT_TRUE(onEmpty);
        EXPECT_TRUE(onEmpty->isEnabled());
        onEmpty->trigger();
        EXPECT_TRUE(WaitFor([&] { return rootSize() == 6000; })) << rootSize();
    });
}

// The size unit chosen in the View menu is the unit of the tree's size
// value before each folder's name and of the overview's "Size" value.
TEST_F(StartedCommands, TheChosenSizeUnitIsTheTreesAndTheOverviewsUnit)
{
    WriteFile(folder + "/a.bin", 3000000);
    ScanWithBench(folder, cs);
    const struct {
        const char* Entry;
        const char* Unit;
    } cases[] = {{"Values in Bytes", "Bytes"}, {"Values in KB", "KB"},     {"Values in GB", "GB"},
                 {"Automatic Unit", "MB"},     {"Values in TB", "TB"},     {"Values in MB", "MB"}};
    RunProgram([&](TMainForm& pWindow) {
        const auto overview = [&] {
            QString text;
            for (const QLabel* label : pWindow.OverviewPanel()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
                text += label->text();
            return text;
        };
        for (const auto& c : cases) {
            QAction* entry = MainMenuItem(pWindow, "View", c.Entry);
            ASSERT_TRUE(entry) << c.Entry;
            entry->trigger();
            Idle(100);
            const QRegularExpression value(QStringLiteral("^ *[0-9.,]+ %1  ").arg(c.Unit));
            const QString caption = RootRow(pWindow).data(Qt::DisplayRole).toString();
            EXPECT_TRUE(value.match(caption).hasMatch()) << c.Entry << ": " << caption.toStdString();
            const QRegularExpression size(QStringLiteral("Size: [0-9.,]+ %1 ").arg(c.Unit));
            EXPECT_TRUE(WaitFor([&] { return size.match(overview()).hasMatch(); }, 3000))
                << c.Entry << ": " << overview().toStdString();
        }
    });
}

// A report saved with "Save Report As XML..." and loaded again with "Load
// XML Report..." leaves the tree with "Remove from Tree"; the scanned root
// stays with its folders, selected.
TEST_F(StartedCommands, RemoveFromTreeTakesALoadedReportOutOfTheTree)
{
    WriteFile(folder + "/a.txt", 10);
    WriteFile(folder + "/sub/b.txt", 20);
    ScanWithBench(folder, cs);
    const QString report = base + "/report.xml";
    RunProgram([&](TMainForm& pWindow) {
        TDirTreeModel* model = pWindow.DirectoryTree()->Model();
        TCustomRootData* scanned = pWindow.CurrentRoot();
        TFolderDataHM* top = scanned->GetRootFolder();
        const int topChildren = model->rowCount(RootRow(pWindow));
        ASSERT_GT(topChildren, 0);
        SaveLoadAndSelectTheReport(pWindow, report);
        ASSERT_FALSE(HasFatalFailure());

        QAction* remove = MainMenuItem(pWindow, "Branch", "Remove from Tree");
        ASSERT_TRUE(remove);
        ASSERT_TRUE(remove->isEnabled());
        remove->trigger();
        ASSERT_EQ(model->rowCount(QModelIndex()), 1);
        EXPECT_EQ(model->DataOf(RootRow(pWindow)), top);
        EXPECT_EQ(model->rowCount(RootRow(pWindow)), topChildren);
        // The selection follows a moment later, as after any click.
        EXPECT_TRUE(WaitFor([&] { return pWindow.CurrentRoot() == scanned; }));
    });
}

// A report loaded beside the root it was made of has the same path; its
// row in the tree says it is a report and names its file, the root's row
// does not.
TEST_F(StartedCommands, ALoadedReportsRowNamesItsFile)
{
    WriteFile(folder + "/a.txt", 10);
    ScanWithBench(folder, cs);
    const QString report = base + "/usr-report.xml";
    RunProgram([&](TMainForm& pWindow) {
        TDirTreeModel* model = pWindow.DirectoryTree()->Model();
        TFolderDataHM* top = pWindow.CurrentRoot()->GetRootFolder();
        SaveLoadAndSelectTheReport(pWindow, report);
        ASSERT_FALSE(HasFatalFailure());
        for (int row = 0; row < 2; ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (model->DataOf(index) == top)
                EXPECT_FALSE(text.contains("XML Import")) << text.toStdString();
            else
                EXPECT_TRUE(text.endsWith("[XML Import: usr-report.xml]")) << text.toStdString();
        }
    });
}

// A report loaded into the window is a root like the scanned one: its
// commands report its folders. Saved again as XML, the new report holds the
// same folders.
TEST_F(StartedCommands, ALoadedReportIsSavedAgainAsXML)
{
    WriteFile(folder + "/a.txt", 10);
    WriteFile(folder + "/sub/b.txt", 20);
    WriteFile(folder + "/sub/deeper/c.txt", 30);
    ScanWithBench(folder, cs);
    const QString report = base + "/report.xml";
    const QString again = base + "/again.xml";
    RunProgram([&](TMainForm& pWindow) {
        SaveLoadAndSelectTheReport(pWindow, report);
        ASSERT_FALSE(HasFatalFailure());

        QAction* save = MainMenuItem(pWindow, "File", "Save Report As XML...");
        ASSERT_TRUE(WaitFor([&] { return save->isEnabled(); }));
        WidgetTest::AnswerNextFileDialog(again);
        save->trigger();
    });
    ASSERT_TRUE(QFile::exists(again)) << "the loaded report was not saved";
    const auto folders = [](const QString& pFile) {
        QFile file(pFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList names;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Folder"))
                names << xml.attributes().value("fullpath").toString();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        return names;
    };
    const QStringList first = folders(report);
    EXPECT_GE(first.size(), 3);
    EXPECT_EQ(folders(again), first);
    // The loaded report has no file ages to give: the new one claims none.
    const auto ages = [](const QString& pFile) {
        QFile file(pFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count("<FileAgeDistribution") : -1;
    };
    EXPECT_GT(ages(report), 0);
    EXPECT_EQ(ages(again), 0);
}

} // namespace

// The main window on a database that already holds scanned roots, as a
// person meets it: the roots offered in the root combo from the start and the
// last one shown again, a root of the command line selected in the combo, the
// whole tree in a new unit or view type at once, sorting at once, the overview
// panel following the selection, "Scan Now" without a running scan service,
// the service panel's menu, a folder's menu, long names and the splitter.
#include "CancelledOptionsScope.h"
#include "GatewayFixture.h"
#include "GuiUnitsFixture.h"
#include "MainWindowGlobals.h"
#include "MainWindowTestState.h"
#include "PopupTexts.h"

#include "CustomRootData.h"
#include "ConnectionSchemaSteps.h"
#include "DBConnection.h"
#include "DataPump.h"
#include "DirTreeDelegate.h"
#include "DirTreeModel.h"
#include "FolderDataHM.h"
#include "MainForm.h"
#include "MainStatusBar.h"
#include "ProgramOptionsGuard.h"
#include "RegUtils.h"
#include "SharedConnections.h"
#include "StateDisplays.h"
#include "WidgetTestUtils.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMenu>
#include <QPaintEngine>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using WidgetTest::WaitFor;

void Settle(int pMilliseconds = 300)
{
    WaitFor([] { return false; }, pMilliseconds);
}

QStringList ComboTexts(const QComboBox* pCombo)
{
    QStringList texts;
    for (int i = 0; i < pCombo->count(); ++i)
        texts << pCombo->itemText(i);
    return texts;
}

// Keeps the texts a painter draws.
class TTextEngine : public QPaintEngine {
public:
    TTextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& pItem) override { Texts << pItem.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList Texts;
};

class TTextDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &Engine; }
    mutable TTextEngine Engine;

protected:
    int metric(PaintDeviceMetric pMetric) const override
    {
        switch (pMetric) {
        case PdmWidth:
            return 1000;
        case PdmHeight:
            return 100;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 1;
        }
    }
};

// A folder of alpha: names sort the folders one way, sizes and file counts
// another.
const QString LongName = QStringLiteral("kkk-a-folder-whose-name-is-much-longer-than-the-tree-pane-is-wide");

class MainWindowScanned : public ::testing::Test, protected TMainWindowTestState {
protected:
    void SetUp() override
    {
        SetUpWindowState("scanned-window");
        alpha = base + "/alpha";
        WriteFile(alpha + "/top.txt", 10);
        for (int i = 0; i < 2; ++i)
            WriteFile(alpha + QString("/aaa-small/%1.txt").arg(i), 100);
        for (int i = 0; i < 4; ++i)
            WriteFile(alpha + QString("/mmm-big/%1.bin").arg(i), 40000);
        for (int i = 0; i < 3; ++i)
            WriteFile(alpha + QString("/zzz-mid/%1.dat").arg(i), 9000);
        WriteFile(alpha + "/" + LongName + "/x.txt", 5);
        beta = base + "/beta";
        WriteFile(beta + "/one/b.txt", 2000);
        QString whyNot;
        cs = FreshTestDatabase(FIREBIRD, base, &whyNot);
        ASSERT_FALSE(cs.isEmpty()) << whyNot.toStdString();
        // Beta first: its copied row takes id 2 before alpha's scan takes 1.
        AddScannedRoot(beta, 2);
        ScanWithBench(alpha, cs);
        options().WriteConnectionString(cs, true);
    }
    // The folder scanned into a database of its own and copied into the
    // window's database, which holds no root yet, as the root with that id
    // and tables of its own.
    void AddScannedRoot(const QString& pFolder, int pId)
    {
        const QString own = TestEnv::makeTempDir("own-scan");
        QString whyNot;
        const QString ownCs = FreshTestDatabase(FIREBIRD, own, &whyNot);
        ScanWithBench(pFolder, ownCs);
        {
            const QString prefix = QString("B_%1").arg(pId);
            TRootsCopier copier(ownCs, cs);
            TConnectionSchemaSteps steps(copier.DestinationConnection(), TestEnv::binDir() + "/database");
            steps.CreateTable(tt_roots, QString());
            TDBRecordSetPtr row = copier.SourceConnection()->Query("SELECT * FROM ROOTS");
            ASSERT_TRUE(copier.CopyOneRootRow(*row)) << copier.LastError().toStdString();
            copier.DestinationConnection()->Execute(
                QString("UPDATE ROOTS SET ROOT_ID=%1, DATA_TABLE_PREFIX='%2'").arg(pId).arg(prefix));
            ASSERT_TRUE(steps.CreateDataTables(prefix));
            ASSERT_TRUE(copier.Copy("B_1", prefix, 1, {})) << copier.LastError().toStdString();
        }
        QDir(own).removeRecursively();
    }
    void TearDown() override { TearDownWindowState(); }
    // The window as the program opens it, connected.
    void Open(const QStringList& pArguments = {"Harrowmere"})
    {
        form = std::make_unique<TMainForm>(&options());
        form->ProcessCommandLine(pArguments);
        form->resize(1000, 700);
        form->show();
        // Connected by the window itself (asking Connected() would connect
        // before the window does): its roots are offered.
        const qsizetype drives = TMainForm::RootComboDrives().size();
        ASSERT_TRUE(WaitFor([&] { return form->RootCombo->count() > drives; }));
        Settle();
    }
    TDirTreeModel& model() { return *form->DirectoryTree()->Model(); }
    QModelIndex RootIndex() { return model().index(0, 0); }
    QModelIndex Child(const QString& pName)
    {
        for (int i = 0; i < model().rowCount(RootIndex()); ++i) {
            const QModelIndex index = model().index(i, 0, RootIndex());
            if (model().DataOf(index)->GetName() == pName)
                return index;
        }
        return QModelIndex();
    }
    QStringList FolderNames()
    {
        QStringList names;
        for (int i = 0; i < model().rowCount(RootIndex()); ++i)
            if (TBaseDataHM* element = model().DataOf(model().index(i, 0, RootIndex())); element->IsFolder())
                names << element->GetName();
        return names;
    }
    // Opens the window on alpha with its first level shown.
    void OpenAlpha()
    {
        Open({"Harrowmere", alpha});
        ASSERT_TRUE(WaitFor([&] { return form->CurrentRoot() && model().rowCount(RootIndex()) >= 4; }));
    }
    QStringList OverviewTexts()
    {
        QStringList texts;
        for (QLabel* label : form->OverViewPanel->findChildren<QLabel*>())
            texts << label->text().trimmed();
        return texts;
    }

    QString alpha, beta, cs;
};

TEST_F(MainWindowScanned, RootsAreOfferedAtStartAndTheLastShownOneComesBack)
{
    options().fLoadLastOpenedDirectories = true;
    Open();
    // Drives first, then the roots; nothing is shown yet.
    const QStringList drives = TMainForm::RootComboDrives();
    EXPECT_EQ(ComboTexts(form->RootCombo), drives + QStringList({alpha, beta}));
    EXPECT_EQ(form->CurrentRoot(), nullptr);

    emit form->RootCombo->activated(form->RootCombo->findText(beta));
    ASSERT_TRUE(WaitFor([&] { return form->CurrentRoot() && form->CurrentRoot()->FullPath() == beta; }));
    const int betaId = form->CurrentRoot()->RootID();
    form.reset();
    EXPECT_EQ(options().fLastOpenedRoots, QString::number(betaId));

    Open();
    ASSERT_TRUE(WaitFor([&] { return form->CurrentRoot() != nullptr; }));
    EXPECT_EQ(form->CurrentRoot()->FullPath(), beta);
    EXPECT_EQ(form->RootCombo->currentText(), beta);
    EXPECT_EQ(model().rowCount(), 1);

    // The list is read again whenever it opens: a root added meanwhile is there.
    const QString gamma = base + "/gamma";
    WriteFile(gamma + "/g.txt", 10);
    ASSERT_NE(form->Roots()->AddRootToDatabase(gamma, false), nullptr);
    form->RootCombo->showPopup();
    Settle();
    EXPECT_EQ(ComboTexts(form->RootCombo), drives + QStringList({alpha, beta, gamma}));
    if (!WidgetTest::ScreenshotDir().isEmpty()) {
        Settle(700);
        WidgetTest::SaveScreenShot(form.get(), "start-roots-in-combo");
    }
    form->RootCombo->hidePopup();
}

TEST_F(MainWindowScanned, ARootOnTheCommandLineSelectsItsComboEntry)
{
    OpenAlpha();
    EXPECT_EQ(form->RootCombo->currentText(), alpha);
    EXPECT_EQ(form->RootCombo->currentData().toInt(), form->CurrentRoot()->RootID());
}

TEST_F(MainWindowScanned, AUnitOrViewTypeRepaintsEveryRowAndASortReordersAtOnce)
{
    OpenAlpha();
    QAbstractItemView* view = form->DirectoryTree();
    struct TPaints : QObject {
        QRegion Painted;
        bool eventFilter(QObject*, QEvent* pEvent) override
        {
            if (pEvent->type() == QEvent::Paint)
                Painted += static_cast<QPaintEvent*>(pEvent)->region();
            return false;
        }
    } paints;
    view->viewport()->installEventFilter(&paints);
    Settle();
    for (QAction* action : {form->SizeUnitActions.at(suKilo), form->SizeTypeActions.at(4)}) {
        paints.Painted = QRegion();
        action->trigger();
        Settle(200);
        for (QModelIndex index = model().index(0, 0); index.isValid(); index = form->DirectoryTree()->indexBelow(index)) {
            const QRect row = view->visualRect(index).intersected(view->viewport()->rect());
            if (!row.isEmpty()) {
                EXPECT_TRUE(paints.Painted.contains(row))
                    << action->text().toStdString() << " left " << model().DataOf(index)->GetName().toStdString();
            }
        }
    }
    WidgetTest::SaveShot(form.get(), "tree-in-kb-then-files");

    // Files: most files first; by name; by value again.
    EXPECT_EQ(FolderNames(), QStringList({"mmm-big", "zzz-mid", "aaa-small", LongName}));
    form->AlphaBSortAction->trigger();
    EXPECT_EQ(FolderNames(), QStringList({"aaa-small", LongName, "mmm-big", "zzz-mid"}));
    form->NumericSortAction->trigger();
    EXPECT_EQ(FolderNames(), QStringList({"mmm-big", "zzz-mid", "aaa-small", LongName}));
}

TEST_F(MainWindowScanned, TheOverviewPanelNamesEverySelectedFolder)
{
    OpenAlpha();
    for (const QString name : {"mmm-big", "zzz-mid", "aaa-small"}) {
        form->DirectoryTree()->setCurrentIndex(Child(name));
        EXPECT_TRUE(WaitFor([&] { return OverviewTexts().contains(name); }))
            << name.toStdString() << ": " << OverviewTexts().join('|').toStdString();
        Settle(200);
        const QStringList texts = OverviewTexts();
        EXPECT_EQ(texts.count(name), 1) << texts.join('|').toStdString();
        for (const QString other : {"mmm-big", "zzz-mid", "aaa-small"})
            if (other != name) {
                EXPECT_FALSE(texts.contains(other)) << texts.join('|').toStdString();
            }
        if (name == "zzz-mid")
            WidgetTest::SaveShot(form.get(), "overview-second-folder");
    }
}

TEST_F(MainWindowScanned, ScanNowWithoutARunningServiceSaysSo)
{
    OpenAlpha();
    // The service stays stopped whatever is asked of it. (The copied root
    // names no drive of this machine: its scan goes ahead anyway.)
    presenter->answers << mrNo;
    form->ScanNowAction->trigger();
    Settle();
    QStringList asked;
    for (const TDialogRequest& request : presenter->requests)
        asked << TScriptedPresenter::Texts(request);
    EXPECT_TRUE(form->windowTitle().endsWith("\"" + TStateDisplays::NoScanServiceText + "\""))
        << form->windowTitle().toStdString() << "\n" << asked.join("\n").toStdString();
    EXPECT_EQ(form->MainStatusBar->Panel(5)->accessibleDescription(), "Agent stopped");
}

TEST_F(MainWindowScanned, ARightClickOnAnyFolderOpensItsMenu)
{
    OpenAlpha();
    QAbstractItemView* view = form->DirectoryTree();
    const QModelIndex folder = Child("zzz-mid");
    const QPoint at = view->visualRect(folder).center();
    const QStringList texts = PopupTexts([&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &event);
    });
    EXPECT_FALSE(texts.isEmpty());
    EXPECT_EQ(form->SelectedTreeNodeData()->GetName(), "zzz-mid");
}

TEST_F(MainWindowScanned, ALongNameEndsInAnEllipsis)
{
    OpenAlpha();
    TDirTree* view = form->DirectoryTree();
    const QModelIndex folder = Child(LongName);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.rect = QRect(0, 0, 260, 20);
    TTextDevice device;
    {
        QPainter painter(&device);
        view->itemDelegate()->paint(&painter, option, folder);
    }
    const QString drawn = device.Engine.Texts.value(device.Engine.Texts.size() - 1);
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << device.Engine.Texts.join('|').toStdString();
    EXPECT_TRUE(drawn.startsWith("kkk-")) << drawn.toStdString();
}

TEST(MainWindow, TheServicePanelsMenuOpensWhereThePanelIs)
{
    TProgramOptionsGuard guard;
    const TCancelledOptionsScope cancelledOptions;
    ServiceControlLayer::SetManager(std::make_shared<TFakeServiceManager>());
    TMainForm form(guard.Get());
    form.resize(1000, 600);
    form.show();
    Settle();
    TMainStatusBar* bar = form.MainStatusBar;
    for (int panel = 0; panel < TMainStatusBar::PanelCount; ++panel)
        EXPECT_EQ(bar->PanelAt(bar->Panel(panel)->geometry().center().x()), panel) << panel;
    const QPoint at = bar->Panel(5)->geometry().center();
    const QStringList texts = PopupTexts([&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        QCoreApplication::sendEvent(bar, &event);
    });
    ServiceControlLayer::SetManager(nullptr);
    // Stopped: it can be started, not paused or stopped.
    EXPECT_EQ(texts, QStringList({"Start Agent", "Pause Agent (off)", "Stop Agent (off)"}));
}

// The tree pane keeps its width when the window changes size (the pages
// take the change), and the splitter's place is kept across a restart.
TEST(MainWindow, TheTreePaneKeepsItsWidthAndTheSplitterItsPlace)
{
    // Within the offscreen screen's 800 pixels.
    TProgramOptionsGuard guard;
    const TCancelledOptionsScope cancelledOptions;
    auto form = std::make_unique<TMainForm>(guard.Get());
    form->show();
    Settle();
    form->resize(560, 500);
    Settle();
    const int left = form->LeftPanel->width();
    form->resize(780, 500);
    Settle();
    EXPECT_NEAR(form->LeftPanel->width(), left, 1);
    form->MainVerticalSplitter->setSizes({300, 400});
    Settle();
    const int placed = form->LeftPanel->width();
    form->close();
    form.reset();
    EXPECT_EQ(guard.Get()->fVerticalSplitterLeft, placed);
    form = std::make_unique<TMainForm>(guard.Get());
    form->show();
    Settle();
    EXPECT_EQ(form->LeftPanel->width(), placed);
}

} // namespace

// What the user sets in the window is there again after a restart: the
// printer, its orientation and the report margins (and the printed report
// comes out in that orientation on that printer within those margins), the recently used files
// in "File > Recent Files", the treemap's colour sets and the height of the
// similar folders' bottom panel, the Details columns (place, width, shown or
// hidden) and the rows and order of the tool bars.
#include "PrintServerEnvironment.h"
#include "ScannedWindowFixture.h"
#include "StartedProgramFixture.h"

#include "ChartTabs.h"
#include "CommonGlobalOptions.h"
#include "DiskSpaceManagementController.h"
#include "GlobalOptionsHM.h"
#include "OptionObjects.h"
#include "PrinterHelpers.h"
#include "SimilarFoldersTab.h"
#include "TreemapChart.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolBar>

#include <functional>

#include <gtest/gtest.h>

namespace {

class KeptWindowSettings : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        TKovPrinter::Reset();
        TKovPrinter::InstallPrinterServices();
        TScannedWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        folder = base + "/scanned";
        WriteFile(folder + "/alpha.txt", 10);
        WriteFile(folder + "/sub/beta.bin", 100);
        ScanWithBench(folder, cs);
        optionsFile = options().XMLFileName();
        Open(folder);
    }
    void TearDown() override
    {
        TScannedWindowFixture::TearDown();
        for (const QString& queue : queues)
            QProcess::execute("lpadmin", {"-x", queue});
        TKovPrinter::Reset();
        TKOVCommonGlobalOptions::Printers = TPrinterServices();
    }
    // The window closes and the program ends (its options written), then
    // starts again on the same options file and the same folder.
    void Restart()
    {
        form.reset();
        ASSERT_TRUE(options().WriteOptions());
        fOptions.reset();
        TKovPrinter::Reset();
        fOptions = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr, sbdNever, true, optionsFile, 0, true);
        Open(folder);
    }
    bool AddQueue(const QString& pName)
    {
        queues << pName;
        return PrintServer->Server->AddQueue(pName);
    }
    QAction* Action(const char* pName) const { return form->findChild<QAction*>(QString::fromLatin1(pName)); }
    // The first page of a PDF is wider than high.
    static bool Landscape(const QString& pPdf)
    {
        QProcess info;
        info.start("pdfinfo", {pPdf});
        if (!info.waitForFinished(30000))
            return false;
        const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)")
                                                 .match(QString::fromUtf8(info.readAllStandardOutput()));
        return size.hasMatch() && size.captured(1).toDouble() > size.captured(2).toDouble();
    }
    // The left edge of the text nearest to the page's left edge, in points.
    static double LeftmostText(const QString& pPdf)
    {
        QProcess words;
        words.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pPdf, "-"});
        if (!words.waitForFinished(30000))
            return -1;
        double leftmost = -1;
        const QString text = QString::fromUtf8(words.readAllStandardOutput());
        for (const QRegularExpressionMatch& word :
             QRegularExpression("<word xMin=\"([0-9.]+)\"").globalMatch(text)) {
            const double x = word.captured(1).toDouble();
            if (leftmost < 0 || x < leftmost)
                leftmost = x;
        }
        return leftmost;
    }

    QString folder;
    QString optionsFile;
    QStringList queues;
};

TEST_F(KeptWindowSettings, ThePrinterItsOrientationAndMarginsAreKeptAndThePrintedReportUsesThem)
{
    if (!PrintServer->Server)
        GTEST_SKIP() << PrintServer->Why.toStdString();
    // The queue added last is the system's default.
    ASSERT_TRUE(AddQueue("chosen"));
    ASSERT_TRUE(AddQueue("usual"));
    TKovPrinter::Reset();
    ASSERT_EQ(options().GetPrinterName(), "usual");
    form->UpdateExportActions();

    // File > Page Setup...: landscape, 25 mm on the left.
    bool shown = false;
    WidgetTest::OnNextModal([&](QWidget* pWidget) {
        auto* dialog = qobject_cast<QPageSetupDialog*>(pWidget);
        ASSERT_TRUE(dialog);
        shown = true;
        auto* landscape = dialog->findChild<QRadioButton*>("landscape");
        auto* units = dialog->findChild<QComboBox*>("unitCombo");
        auto* left = dialog->findChild<QDoubleSpinBox*>("leftMargin");
        ASSERT_TRUE(landscape && units && left);
        landscape->click();
        units->setCurrentIndex(units->findText("mm", Qt::MatchContains));
        left->setValue(25);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Action("PageSetupAction")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(options().GetPrinterOrientation(), poLandscape);
    EXPECT_NEAR(options().PrintMarginLeft, 2500, 1);

    // The printer is chosen in the print dialog of "Print Report...".
    shown = false;
    WidgetTest::OnNextModal([&](QWidget* pWidget) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(pWidget);
        ASSERT_TRUE(preview);
        QAction* print = nullptr;
        for (QAction* action : preview->findChildren<QAction*>())
            if (action->text().remove('&') == "Print")
                print = action;
        ASSERT_TRUE(print);
        WidgetTest::OnNextModal([&](QWidget* pDialog) {
            ASSERT_TRUE(qobject_cast<QPrintDialog*>(pDialog));
            auto* printers = pDialog->findChild<QComboBox*>("printers");
            ASSERT_TRUE(printers);
            ASSERT_GE(printers->findText("chosen"), 0);
            printers->setCurrentIndex(printers->findText("chosen"));
            shown = true;
            QMetaObject::invokeMethod(pDialog, "accept");
        });
        print->trigger();
    });
    Action("PrintAction")->trigger();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(PrintServer->Server->WaitForJob("chosen"));
    EXPECT_EQ(options().GetPrinterName(), "chosen");
    QFile::remove(PrintServer->Server->Output("chosen"));
    QFile::remove(PrintServer->Server->OutputTitle("chosen"));

    Restart();
    EXPECT_EQ(options().GetPrinterName(), "chosen");
    EXPECT_EQ(TKovPrinter::Printer().printerName(), "chosen");
    EXPECT_EQ(options().GetPrinterOrientation(), poLandscape);
    EXPECT_NEAR(options().PrintMarginLeft, 2500, 1);
    EXPECT_NEAR(TKovPrinter::ReportMargins().left(), 25, 0.02);

    // The report goes to the chosen printer, on landscape pages, 25 mm
    // from the left edge.
    form->UpdateExportActions();
    Action("DirectPrintAction")->trigger();
    ASSERT_TRUE(PrintServer->Server->WaitForJob("chosen"));
    EXPECT_FALSE(PrintServer->Server->WaitForJob("usual", 1000));
    const QString printed = PrintServer->Server->Output("chosen");
    EXPECT_TRUE(Landscape(printed));
    EXPECT_TRUE(PrivateCupsd::PdfText(printed).contains("sub"));
    constexpr double PointsPerMillimetre = 72 / 25.4;
    EXPECT_GE(LeftmostText(printed), 25 * PointsPerMillimetre - 0.5);
    EXPECT_LT(LeftmostText(printed), 35 * PointsPerMillimetre);
    // The report the window saves as PDF is turned the same way.
    const QString saved = base + "/turned.pdf";
    ASSERT_TRUE(form->SaveCurrentRootToPDF(top, saved));
    EXPECT_TRUE(Landscape(saved));

    // The system's default printer is not stored as a choice.
    options().SetPrinterName("usual");
    ASSERT_TRUE(options().WriteOptions());
    EXPECT_FALSE(TestEnv::readFile(optionsFile).contains("<PrinterName>"));
}

TEST_F(KeptWindowSettings, RecentFilesTreemapColoursAndThePanelHeightAreKept)
{
    const QString report = base + "/kept.xml";
    ASSERT_TRUE(form->SaveCurrentRootToXML(report));
    form->ChartTabs()->TreeMap->Colors2D().SetItem(0, 0x123456);
    form->ChartTabs()->TreeMap->Colors3D().SetItem(1, 0x654321);
    form->SetActivePage(TMainForm::SimilarFoldersTab);
    QSplitter* splitter = form->SimilarFolders()->Splitter;
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return splitter->isVisible() && splitter->height() > 200; }));
    const int room = splitter->height() - splitter->handleWidth();
    splitter->setSizes({room - 150, 150});
    WidgetTest::Idle(300);
    const int height = form->SimilarFolders()->SimilarFoldersBottomPanel->height();

    Restart();
    // The Similar Folders page was the one shown last.
    ASSERT_TRUE(WidgetTest::WaitFor([&] {
        return form->SimilarFolders()->SimilarFoldersBottomPanel->height() == height;
    })) << form->SimilarFolders()->SimilarFoldersBottomPanel->height() << " " << height;
    EXPECT_EQ(form->ChartTabs()->TreeMap->Colors2D().GetItem(0), 0x123456u);
    EXPECT_EQ(form->ChartTabs()->TreeMap->Colors3D().GetItem(1), 0x654321u);

    QMenu* recent = form->findChild<QMenu*>("RecentFilesMenu");
    ASSERT_TRUE(recent);
    EXPECT_TRUE(form->FileMenu->actions().contains(recent->menuAction()));
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions().first()->text(), report);
    // Choosing it loads the report again as a root.
    const int before = form->DirectoryTree()->Model()->rowCount(QModelIndex());
    recent->actions().first()->trigger();
    EXPECT_EQ(form->DirectoryTree()->Model()->rowCount(QModelIndex()), before + 1);
}

TEST_F(KeptWindowSettings, TheDetailsColumnsAndTheToolBarsRowsAreKept)
{
    TDetailsList* details = ShowDetails();
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return details->RowCount() > 0; }));
    QHeaderView* header = details->header();
    const auto column = [&](TViewType pType) { return form->DetailsList()->ColumnOfViewType(pType); };
    ASSERT_FALSE(header->isSectionHidden(column(vt_Owner)));
    // "Last Change" dragged to the front, "Size" made wider, "Owner" hidden
    // through the header's menu.
    header->moveSection(header->visualIndex(column(vt_LastChange)), 0);
    const int width = header->sectionSize(column(vt_Size)) + 57;
    header->resizeSection(column(vt_Size), width);
    details->Header()->ColumnMenu()->actions().at(column(vt_Owner))->trigger();
    ASSERT_TRUE(header->isSectionHidden(column(vt_Owner)));
    // The overview band dragged up before the scan bar, the data bar down to
    // a row of its own.
    form->removeToolBar(form->OverViewBand);
    form->insertToolBar(form->ScanToolBar, form->OverViewBand);
    form->removeToolBar(form->DataToolBar);
    form->addToolBarBreak();
    form->addToolBar(form->DataToolBar);
    form->OverViewBand->show();
    form->DataToolBar->show();
    const auto barsKept = [&] {
        return form->OverViewBand->y() == form->ScanToolBar->y() &&
               form->OverViewBand->x() < form->ScanToolBar->x() && form->DataToolBar->y() > form->ScanToolBar->y();
    };
    ASSERT_TRUE(WidgetTest::WaitFor(barsKept));
    form->close();

    Restart();
    ASSERT_FALSE(HasFatalFailure());
    details = ShowDetails();
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return details->RowCount() > 0; }));
    header = details->header();
    EXPECT_EQ(header->logicalIndex(0), column(vt_LastChange));
    EXPECT_EQ(header->sectionSize(column(vt_Size)), width);
    EXPECT_TRUE(header->isSectionHidden(column(vt_Owner)));
    EXPECT_FALSE(header->isSectionHidden(column(vt_Name)));
    // The options' column set says the same to the exports and reports.
    const TColumnInfo& lastChange = options().fColumns->Column(vt_LastChange).Media().GetItem(cmScreen);
    EXPECT_EQ(lastChange.Order, 0);
    EXPECT_FALSE(options().fColumns->Column(vt_Owner).Media().GetItem(cmScreen).Visible);
    EXPECT_TRUE(WidgetTest::WaitFor(barsKept));
    EXPECT_TRUE(form->toolBarBreak(form->DataToolBar));
    EXPECT_FALSE(form->toolBarBreak(form->ScanToolBar));
    WidgetTest::SaveScreenShot(form.get(), "kept-columns-and-bars");
}

// Each other list keeps its columns' places and widths through a restart,
// also once its page is shown and filled again.
TEST_F(KeptWindowSettings, TheOtherListsColumnsAreKeptOnTheirFilledPages)
{
    struct TList {
        int page; // -1: the list of scans, always shown
        std::function<QTreeView*()> list;
        int first = -1, width = 0; // after the change
    };
    std::vector<TList> lists{
        {TMainForm::ExtensionsSheet, [&] { return form->ExtensionsList; }},
        {TMainForm::UsersSheet, [&] { return form->UsersList; }},
        {TMainForm::TopFilesSheet, [&] { return form->TopFilesList; }},
        {TMainForm::DuplicatesSheet, [&] { return form->DuplicatesList; }},
        {TMainForm::SimilarFoldersTab, [&] { return form->SimilarFolders()->SimFoldersList; }},
        {-1, [&] { return form->findChild<QTreeView*>("ScansList"); }},
    };
    const auto show = [&](const TList& pList) {
        if (pList.page >= 0)
            form->SetActivePage(pList.page);
        WidgetTest::Idle(300);
        return pList.list();
    };
    for (TList& l : lists) {
        QTreeView* view = show(l);
        ASSERT_TRUE(view) << l.page;
        QHeaderView* header = view->header();
        ASSERT_GE(header->count(), 2) << l.page;
        header->moveSection(1, 0);
        l.first = header->logicalIndex(0);
        l.width = header->sectionSize(l.first) + 33;
        header->resizeSection(l.first, l.width);
    }
    Restart();
    ASSERT_FALSE(HasFatalFailure());
    for (const TList& l : lists) {
        QHeaderView* header = show(l)->header();
        EXPECT_EQ(header->logicalIndex(0), l.first) << l.page;
        EXPECT_EQ(header->sectionSize(l.first), l.width) << l.page;
    }
}

} // namespace

namespace {

// The program started four times, each time given more room after its
// window showed (as a window manager maximises it): the tree pane keeps
// the width it had, at every start.
class StartedWindowLayout : public TStartedProgramFixture {};

TEST_F(StartedWindowLayout, TheTreePaneKeepsItsWidthOverStarts)
{
    QList<int> widths;
    for (int start = 0; start < 4; ++start) {
        Run(
            [&](TMainForm& form) {
                widths << form.MainVerticalSplitter->sizes().value(0);
                form.resize(form.width() + 300, form.height());
                WidgetTest::Idle(100);
                widths << form.MainVerticalSplitter->sizes().value(0);
            },
            QSize());
    }
    ASSERT_EQ(widths.size(), 8);
    QStringList shown;
    for (int width : widths)
        shown << QString::number(width);
    EXPECT_EQ(widths.count(widths.front()), widths.size()) << shown.join(", ").toStdString();
}

} // namespace

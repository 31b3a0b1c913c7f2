// Growth and earlier sizes in the main window over a folder scanned on day 0
// and day 10 (the clock moved forward for the test and the scanning program):
// the tree's and the overview's growth equal the `du` difference and go when
// the history interval is emptied; the tree text prints the same growth;
// "Show Previous Scan Sizes" shows day 0 in the tree, the Details list and the
// overview, and "Deactivate Previous Sizes" today's sizes again; a click on
// the Details list's growth header computes every row and sorts by it.
#include "DuSizes.h"
#include "ScannedFolderFixture.h"

#include "DateUtils.h"
#include "DetailsList.h"
#include "OptionObjects.h"
#include "PrinterExport.h"
#include "SizeIncrease.h"
#include "TreeTextExport.h"

#include <QHeaderView>
#include <QLabel>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using WidgetTest::WaitFor;

class GrowthViews : public TScannedFolderFixture {
protected:
    void PlantAndScan() override
    {
        MoveClock(0);
        WriteFile(folder + "/one.bin", 1000);
        WriteFile(folder + "/sub/two.bin", 2000);
        WriteFile(folder + "/sub/gone.bin", 700);
        ScanWithBench(folder, cs);
        day0 = DuFiles(folder, true);
        sub0 = DuFiles(folder + "/sub", true);

        // Grown and deleted, seen ten days later.
        MoveClock(10);
        WriteFile(folder + "/one.bin", 3500);
        ASSERT_TRUE(QFile::remove(folder + "/sub/gone.bin"));
        ScanWithBench(folder, cs, true);
        day10 = DuFiles(folder, true);
        sub10 = DuFiles(folder + "/sub", true);

        // The growth column on screen (the overview) and in the tree text.
        TColumn& growth = fOptions->fColumns->Column(vt_SizeChange);
        growth.Media().GetItem(cmScreen).Visible = true;
        growth.Media().GetItem(cmText).Visible = true;
        // The report prints the name and the growth only (all fit the page).
        for (TColumn* column : fOptions->fColumns->AllColumns()) {
            TColumnInfo& printer = column->Media().GetItem(cmPrinter);
            printer.Visible = column->ViewType() == vt_Name || column->ViewType() == vt_SizeChange;
            printer.Order = column->ViewType() == vt_Name ? 0 : 1;
        }
        fOptions->fMedia->Settings(cmPrinter).fUseDetailsViewColumns = false;
        fOptions->fMedia->Settings(cmPrinter).fSizeUnit = suByte;
        fOptions->fColumns->InvalidateColumnOrder();
        fOptions->SetSizeUnit(suByte);
        Open(folder);
    }
    QString OverviewText()
    {
        form->ReloadOverViewPanel();
        QStringList texts;
        for (QLabel* label : form->OverViewPanel->findChildren<QLabel*>())
            texts << label->text().trimmed();
        return texts.join(u'|');
    }
    qint64 DetailsSize(const QString& pName)
    {
        form->ClearDetailsList();
        form->FillDetailsList();
        TDetailsList* list = form->DetailsList();
        for (int row = 0; row < list->RowCount(); ++row)
            if (list->CellText(row, 0) == pName)
                return list->ElementOf(list->Model()->Root()->Children[row].get())->GetRealSize();
        return -1;
    }

    qint64 day0 = 0, day10 = 0, sub0 = 0, sub10 = 0;
};

TEST_F(GrowthViews, TheTreeAndOverviewShowTheGrowthUntilTheIntervalIsCleared)
{
    TCustomRootData* root = form->CurrentRoot();
    form->SetShowCompareInTreeView(true);
    form->StartTreeNodeSizeChanges(top, true);
    TSizeIncrease* growth = top->GetSizeIncrease(vt_SizeChange);
    ASSERT_TRUE(WaitFor([&] { return growth->IsSet(); }));
    EXPECT_EQ(growth->Size(), day10 - day0);
    EXPECT_EQ(growth->Files(), -1);
    const QString shown = top->GetFormattedString(vt_SizeChange);
    EXPECT_TRUE(OverviewText().contains(shown)) << OverviewText().toStdString();
    // The root's own growth, for the overview's root line and the scans list.
    root->CalculateSizeGrowth(0, vt_SizeChange, false);
    EXPECT_EQ(root->GetSizeIncrease(vt_SizeChange).Size(), day10 - day0);

    // The tree text prints what the tree shows, computed first when needed.
    top->GetSizeIncrease(vt_SizeChange)->Reset();
    const QString line = TTreeTextExport::ElementExportLine(top, cmText, false);
    ASSERT_TRUE(growth->IsSet());
    EXPECT_EQ(growth->Size(), day10 - day0);
    const QString printed =
        top->GetFormattedString(vt_SizeChange, TTreeTextExport::MediaSettings(cmText).GetSizeFormat());
    EXPECT_TRUE(line.split(u'\t').contains(printed)) << line.toStdString();

    // So does the printed report, read back from its PDF.
    top->GetSizeIncrease(vt_SizeChange)->Reset();
    THRMPrinterExport::DropPrinterColumns();
    const QString pdf = base + "/tree.pdf";
    ASSERT_TRUE(THRMPrinterExport::SaveTreeReportAsPDF(top, root, pdf));
    ASSERT_TRUE(growth->IsSet());
    EXPECT_EQ(growth->Size(), day10 - day0);
    QProcess text;
    text.start("pdftotext", {"-raw", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString report = QString::fromUtf8(text.readAllStandardOutput());
    const QString reported =
        top->GetFormattedString(vt_SizeChange, fOptions->fMedia->Settings(cmPrinter).GetSizeFormat());
    EXPECT_TRUE(report.contains(reported)) << reported.toStdString() << "\n" << report.toStdString();

    // An empty interval: nothing to show, nothing computed again.
    root->SetHistoryInterval(root->LastScanTime(), root->LastScanTime());
    form->ResetNodeSizeChanges();
    EXPECT_FALSE(growth->IsSet());
    EXPECT_FALSE(growth->IsCalculating());
    EXPECT_FALSE(OverviewText().contains(shown));
}

TEST_F(GrowthViews, PreviousScanSizesShowDayZeroEverywhereUntilDeactivated)
{
    EXPECT_TRUE(form->ShowPreviousScanSizesEnabled());
    EXPECT_EQ(top->GetRealSize(), day10);
    EXPECT_EQ(DetailsSize("one.bin"), 3500);

    form->SetPreviousScanDay(std::floor(form->CurrentRoot()->FirstScanTime()));
    SelectTop();
    EXPECT_EQ(top->GetRealSize(), day0);
    EXPECT_EQ(DetailsSize("one.bin"), 1000);
    const QString earlier = top->GetFormattedString(vt_Size);
    EXPECT_TRUE(OverviewText().contains(earlier)) << OverviewText().toStdString();

    form->DeactivatePreviousSizes();
    SelectTop();
    EXPECT_EQ(top->GetRealSize(), day10);
    EXPECT_EQ(DetailsSize("one.bin"), 3500);
    EXPECT_TRUE(OverviewText().contains(top->GetFormattedString(vt_Size)));
}

TEST_F(GrowthViews, AGrowthHeaderClickComputesEveryRowAndSortsByIt)
{
    TDetailsList* list = ShowDetails();
    const int column = list->Columns().indexOf(vt_SizeChange);
    ASSERT_GE(column, 0);
    const QMap<QString, qint64> expected{{"one.bin", 3500 - 1000}, {"sub", sub10 - sub0}};
    ASSERT_EQ(list->RowCount(), expected.size());
    // Growth of each row in the list's order, all computed by then.
    const auto shown = [&] {
        QList<qint64> values;
        for (int row = 0; row < list->RowCount(); ++row) {
            const QString name = list->CellText(row, 0);
            const TSizeIncrease* growth =
                list->ElementOf(list->Model()->Root()->Children[row].get())->GetSizeIncrease(vt_SizeChange);
            EXPECT_TRUE(growth->IsSet()) << name.toStdString();
            EXPECT_EQ(growth->Size(), expected.value(name, -1)) << name.toStdString();
            values << growth->Size();
        }
        return values;
    };
    ClickHeader(list, column);
    const QList<qint64> first = shown();
    QList<qint64> ascending = first;
    std::sort(ascending.begin(), ascending.end());
    QList<qint64> descending(ascending.rbegin(), ascending.rend());
    EXPECT_EQ(first, list->header()->sortIndicatorOrder() == Qt::AscendingOrder ? ascending : descending);
    EXPECT_EQ(list->header()->sortIndicatorSection(), column);
    // Clicked again: the other way round.
    ClickHeader(list, column);
    QList<qint64> reversed(first.rbegin(), first.rend());
    EXPECT_EQ(shown(), reversed);
}

} // namespace

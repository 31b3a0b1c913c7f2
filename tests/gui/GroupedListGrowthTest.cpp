// The growth per extension and per owner in the Extensions and Users lists,
// on each engine, over a folder scanned on day 0 and day 10 (a file grown,
// one shrunk, one added, one of a new extension, one deleted): each row's
// growth is the difference of the disk's sums at the two scans, also under a
// window filter; its colour follows the sign; an empty history interval
// leaves the column "(not available)"; with the bar chart shown the rows
// carry their chart colours.
#include "ScannedFolderFixture.h"

#include "GroupedList.h"
#include "GroupedListDelegate.h"
#include "SearchOptions.h"
#include "SizeArrays.h"
#include "SizeChangeWorkItems.h"
#include "SizeDisplaySettings.h"
#include "SizeIncrease.h"
#include "TreeNodeHost.h"

#include <QBrush>
#include <QDirIterator>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <map>

namespace GroupedListGrowthTesting {

using WidgetTest::WaitFor;
using TSums = std::map<QString, qint64>;

class GroupedListGrowth : public TScannedFolderFixture, public ::testing::WithParamInterface<TDBType> {
protected:
    TDBType Engine() const override { return GetParam(); }
    void PlantAndScan() override
    {
        MoveClock(0);
        Plant({{"a.txt", 1000}, {"b.txt", 2000}, {"sub/c.bin", 5000}, {"sub/gone.log", 700}, {"noext", 100}});
        ScanWithBench(folder, cs);
        day0 = ExtensionSums();
        total0 = Total(day0);

        // Grown, shrunk, added, of a new extension, deleted.
        MoveClock(10);
        Plant({{"a.txt", 4000}, {"sub/c.bin", 2000}, {"sub/d.txt", 300}, {"new.dat", 900}});
        ASSERT_TRUE(QFile::remove(folder + "/sub/gone.log"));
        ScanWithBench(folder, cs, true);
        day10 = ExtensionSums();
        total10 = Total(day10);
        options().SetSizeUnit(suByte);
        Open(folder);
    }
    // Files of those names below the folder, of those sizes.
    void Plant(std::initializer_list<std::pair<const char*, qint64>> pFiles)
    {
        for (const auto& [name, size] : pFiles)
            WriteFile(folder + "/" + name, size);
    }
    // The disk's bytes per extension key below the folder.
    TSums ExtensionSums() const
    {
        TSums sums;
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            sums[TExtensionSizeArray::ExtensionKey(path)] += QFileInfo(path).size();
        }
        return sums;
    }
    static qint64 Total(const TSums& pSums)
    {
        qint64 total = 0;
        for (const auto& [key, size] : pSums)
            total += size;
        return total;
    }
    TGroupedList* Show(int pPage)
    {
        form->Options()->fGroupExtensionsByFileType = false;
        form->ClearStatisticsLists();
        // Shown anew, the page fills its list.
        form->MainPageControl->setCurrentIndex(TMainForm::DetailsSheet);
        form->MainPageControl->setCurrentIndex(pPage);
        QApplication::processEvents();
        return dynamic_cast<TGroupedList*>(pPage == TMainForm::ExtensionsSheet ? form->ExtensionsList
                                                                               : form->UsersList);
    }
    static const TVirtualNode* RowOf(TGroupedList* pList, const QString& pKey)
    {
        for (const TVirtualNode* node : pList->KeyRows())
            if (pList->KeyOf(node) == pKey)
                return node;
        return nullptr;
    }
    // Every key row's growth once computed, by key.
    static TSums Growth(TGroupedList* pList)
    {
        TSums growth;
        for (const TVirtualNode* node : pList->KeyRows()) {
            const TSizeIncrease* increase =
                TExtensionsUsersSizeChangesWorkItem::KeyGrowth(*pList->Statistics(), pList->KeyOf(node));
            EXPECT_TRUE(increase && increase->IsSet()) << pList->KeyOf(node).toStdString();
            if (increase && increase->IsSet())
                growth[pList->KeyOf(node)] = increase->Size();
        }
        return growth;
    }
    QVariant CellData(TGroupedList* pList, const QString& pKey, int pColumn, int pRole)
    {
        const TVirtualNode* node = RowOf(pList, pKey);
        return node ? pList->model()->data(pList->Model()->IndexOf(node, pColumn), pRole) : QVariant();
    }

    TSums day0, day10;
    qint64 total0 = 0, total10 = 0;
};

TEST_P(GroupedListGrowth, ExtensionRowsGrowByTheDisksDifferenceInTheirColours)
{
    TGroupedList* list = Show(TMainForm::ExtensionsSheet);
    ASSERT_NE(list, nullptr);
    const int column = list->ColumnOfViewType(vt_SizeChange);
    ASSERT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(), "Size Growth");
    // The header click computes every row, then sorts by the growth.
    ClickHeader(list, column);
    TSums expected;
    for (const auto& [key, size] : day10)
        expected[key] = size - (day0.count(key) ? day0.at(key) : 0);
    EXPECT_EQ(Growth(list), expected);
    EXPECT_EQ(expected.at(".txt"), 3300);
    EXPECT_EQ(list->header()->sortIndicatorSection(), column);
    const TSizeIncrease* txt = TExtensionsUsersSizeChangesWorkItem::KeyGrowth(*list->Statistics(), ".txt");
    EXPECT_EQ(list->CellText(RowOf(list, ".txt"), column), txt->GetFormattedString(vt_SizeChange, SizeDisplaySettings().SizeFormat));

    // Growth red, shrinking green, no change the text's colour.
    const auto colour = [&](const QString& pKey) {
        return CellData(list, pKey, column, Qt::ForegroundRole).value<QBrush>().color();
    };
    EXPECT_EQ(colour(".txt"), TreeNodeHost().ToColor(IncreaseColorGrowth));
    EXPECT_EQ(colour(".bin"), TreeNodeHost().ToColor(IncreaseColorShrink));
    EXPECT_EQ(colour("."), TreeNodeHost().ToColor(IncreaseColorWindowText));

    // Key rows carry their chart colour while the bar chart is shown.
    ASSERT_NE(form->ExtensionsChart, nullptr);
    form->ExtensionsChart->setVisible(true);
    QApplication::processEvents();
    const TChartColor chart = list->Statistics()->GetChartColor(".txt");
    ASSERT_NE(chart, ChartColorNone);
    EXPECT_EQ(CellData(list, ".txt", 0, TGroupedListDelegate::ChartColorRole).toUInt(), chart);
    EXPECT_EQ(CellData(list, ".txt", 0, TGroupedListDelegate::ColorBoxRole).toBool(),
              form->ExtensionsChart->height() >= TGroupedList::MinimumChartHeightForBoxes);
    // The picture shows the squares left of the names.
    list->horizontalScrollBar()->setValue(0);
    WidgetTest::SaveShot(form.get(), "extensions-growth-" + QString::fromStdString(EngineName({GetParam(), 0})));
    form->ExtensionsChart->setVisible(false);
    EXPECT_FALSE(CellData(list, ".txt", 0, TGroupedListDelegate::ChartColorRole).isValid());
}

TEST_P(GroupedListGrowth, OwnerRowsGrowOnThePoolAndTheFilterNarrowsTheGrowth)
{
    // The shown cell starts its query on the size-change pool.
    TGroupedList* users = Show(TMainForm::UsersSheet);
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->KeyRows().size(), 1);
    const int column = users->ColumnOfViewType(vt_SizeChange);
    const TVirtualNode* owner = users->KeyRows().first();
    users->CellText(owner, column);
    const TSizeIncrease* growth =
        TExtensionsUsersSizeChangesWorkItem::KeyGrowth(*users->Statistics(), users->KeyOf(owner));
    ASSERT_TRUE(WaitFor([&] { return growth->IsSet(); })) << users->CellText(owner, column).toStdString();
    EXPECT_EQ(growth->Size(), total10 - total0);

    // A window filter on names: only a.txt's growth counts for ".txt".
    options().SearchOptions()->Add(
        std::make_unique<TSearchOptionTStringsHM>(QStringList{"a*"}, false, soLike, vt_Name));
    TGroupedList* extensions = Show(TMainForm::ExtensionsSheet);
    ASSERT_NE(extensions, nullptr);
    form->QueryAllSizeChangesForViewType(extensions, vt_SizeChange, false);
    const TSums filtered = Growth(extensions);
    ASSERT_TRUE(filtered.count(".txt"));
    EXPECT_EQ(filtered.at(".txt"), 3000);
    options().SearchOptions()->Clear();
}

TEST_P(GroupedListGrowth, AnEmptyHistoryIntervalLeavesTheGrowthNotAvailable)
{
    TCustomRootData* root = form->CurrentRoot();
    root->SetHistoryInterval(root->LastScanTime(), root->LastScanTime());
    TGroupedList* list = Show(TMainForm::ExtensionsSheet);
    ASSERT_NE(list, nullptr);
    const int column = list->ColumnOfViewType(vt_SizeChange);
    form->QueryAllSizeChangesForViewType(list, vt_SizeChange, false);
    for (const TVirtualNode* node : list->KeyRows())
        EXPECT_EQ(list->CellText(node, column), "(not available)") << list->KeyOf(node).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, GroupedListGrowth, ::testing::Values(FIREBIRD, MY_SQL), EngineName);

} // namespace GroupedListGrowthTesting

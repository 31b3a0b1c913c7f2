/*
 * Checks how column settings travel between TColumns and the widgets that show them.
 * ApplyColumnSettings and AssignTo fill a widget from the settings; ExtractColumnSettings reads
 * the user's changes back into them, and only then can they be written to an options file. Each
 * output medium keeps its own width, order and visibility.
 */
#include "ColumnSettings.h"
#include "VirtualTree.h"

#include "OptionsReaderWriter.h"
#include "TestEnv.h"

#include <QHeaderView>
#include <QListWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(ColumnSettings, ListViewGetsTheScreenColumnsAndGivesBackWidths)
{
    TColumns columns;
    QTreeWidget list;
    TColumnSettings::ApplyColumnSettings(columns, &list);
    ASSERT_EQ(list.columnCount(), 10);
    // The list gets only the columns visible on the screen. The full path is left out, so "Size"
    // is column 1 here but section 2 in the tree, which holds all 44.
    EXPECT_EQ(list.headerItem()->text(1), ViewTypeCaption(vt_Size, false));
    EXPECT_EQ(list.headerItem()->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(list.columnWidth(0), 150);
    list.setColumnWidth(1, 77);
    TColumnSettings::ExtractColumnSettings(columns, &list);
    EXPECT_EQ(columns.Column(vt_Size).Media().GetItem(cmScreen).Width, 77);
}

TEST(ColumnSettings, AHeaderDragReachesTheOptionsFile)
{
    TColumns columns;
    TVirtualStringTreeEx tree;
    // Starts with a column of its own to show that applying the settings replaces what was there.
    tree.Model()->Columns = {"only"};
    TColumnSettings::ApplyColumnSettings(columns, &tree, true);
    QHeaderView* h = tree.header();
    ASSERT_EQ(h->count(), 44);
    EXPECT_EQ(tree.Model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              ViewTypeCaption(vt_Size, false)); // texts through the model's header data
    EXPECT_TRUE(h->isSectionHidden(1));         // the full path is not on the screen
    EXPECT_EQ(h->sectionSize(0), 150);

    // moveSection takes visual positions, hence the lookup for logical section 2. "Name" shifts
    // from position 0 to 1.
    h->moveSection(h->visualIndex(2), 0); // the user drags "Size" to the front
    TColumnSettings::ExtractColumnSettings(columns, &tree);
    EXPECT_EQ(columns.Column(vt_Size).Media().GetItem(cmScreen).Order, 0);
    EXPECT_EQ(columns.Column(vt_Name).Media().GetItem(cmScreen).Order, 1);

    TXMLOptionsReaderWriter file(TestEnv::makeTempDir("column-drag") + "/options.xml", "Options", false, true,
                                 0, true);
    columns.WriteProperties(file, "Columns");
    // A fresh object has the default order, so the positions checked below can only come from the
    // file.
    TColumns back;
    back.ReadProperties(file, "Columns");
    EXPECT_EQ(back.GetColumnPosition(cmScreen, 0), vt_Size);
    EXPECT_EQ(back.GetColumnPosition(cmScreen, 1), vt_Name);
}

TEST(ColumnSettings, ColumnChoiceLists)
{
    TColumns columns;
    QListWidget check;
    TColumnSettings::ApplyColumnSettings(columns, &check, cmScreen);
    ASSERT_EQ(check.count(), 44);
    EXPECT_EQ(check.item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(check.item(1)->checkState(), Qt::Unchecked); // full path
    // The user ticks the full path and moves it to the end.
    QListWidgetItem* path = check.takeItem(1);
    path->setCheckState(Qt::Checked);
    check.addItem(path);
    // Reads both the ticks and the order of the items: the row an item stands in becomes the
    // column's position.
    TColumnSettings::ExtractColumnSettings(columns, &check, cmScreen);
    EXPECT_TRUE(columns.Column(vt_FullPath).Media().GetItem(cmScreen).Visible);
    // The count is taken after the tick, so count - 1 is the last position with the full path
    // included.
    EXPECT_EQ(columns.GetColumnPosition(cmScreen, columns.GetColumnCount(cmScreen) - 1), vt_FullPath);

    QTreeWidget list;
    TColumnSettings::AssignTo(columns, &list, cmXML);
    // Nine of the 44 columns are not offered for XML.
    EXPECT_EQ(list.topLevelItemCount(), 44 - 9);
    EXPECT_EQ(list.topLevelItem(0)->data(0, TColumnSettings::StateImageRole).toInt(), 4); // name: always
    EXPECT_EQ(list.topLevelItem(0)->text(0), ViewTypeCaption(vt_Name, true));
    list.setEnabled(false);
    // Filling the same list again replaces its rows, so row 1 now stands for the text medium.
    TColumnSettings::AssignTo(columns, &list, cmText);
    EXPECT_EQ(list.topLevelItem(1)->data(0, TColumnSettings::StateImageRole).toInt(),
              4); // full path, text: shown
}

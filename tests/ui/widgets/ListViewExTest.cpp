/*
 * Checks a list view that sorts by what its texts mean, merges items by caption, keeps its column
 * settings and reports divider drags. The comparison functions are called directly with fixed
 * format settings, while sorting and resizing go through simulated mouse input on a shown list. A
 * header click picks the column and direction, and the rows are then read back in display order.
 */
#include "ListViewEx.h"

#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixed separators make the comparisons independent of the machine's locale. The dot separates
// both thousands and date parts, so the parser has to tell 1.234 from 02.01.2024 by the shape of
// the text.
TFormatSettings German()
{
    TFormatSettings s = TFormatSettings::Invariant();
    s.ThousandSeparator = '.';
    s.DecimalSeparator = ',';
    s.DateSeparator = '.';
    s.ShortDateFormat = "dd.mm.yyyy";
    return s;
}

QStringList Captions(const TListViewEx& list, int column = 0)
{
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out << list.topLevelItem(i)->text(column);
    return out;
}

// Mouse events for a header go to its viewport, and the section's position there allows for
// scrolling. The point lies 5 pixels inside the section.
void ClickHeader(TListViewEx& list, int column)
{
    QHeaderView* h = list.header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, 5));
}

} // namespace

TEST(ListViewEx, CompareTable)
{
    const TFormatSettings s = German();
    // Expected is the sign of a compared to b. "1.234,5" is 1234.5 and so above 999, and "5 MB" is
    // below "10 KB" because only 5 and 10 count. "10:30" against "9:15" gives 1 as times, where a
    // comparison by characters would put the 1 before the 9.
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.234,5", "999", 1},           // numbers with thousands and decimals
        {"12,-", "12", 0},               // a price written 12,-
        {"12 %", "12%", 0},              // a unit after the number
        {"5 MB", "10 KB", -1},           // the unit is dropped
        {"02.01.2024", "01.02.2023", 1}, // dates by time
        {"10:30", "9:15", 1},            // times
    };
    for (const auto& c : cases)
        EXPECT_EQ(TListViewEx::CompareTexts(c.a, c.b, s), c.expected) << c.a << " / " << c.b;

    double v = 0;
    // Only two digits follow the thousands separator before the comma, so this is not a
    // well-formed number, unlike "1.234.567" below.
    EXPECT_FALSE(
        TListViewEx::TryTextToNumber("1.23,4", v, s));       // the decimal separator is no fourth character
    EXPECT_FALSE(TListViewEx::TryTextToNumber("$12", v, s)); // the cut leaves nothing
    EXPECT_TRUE(TListViewEx::TryTextToNumber("1.234.567", v, s));
    EXPECT_EQ(v, 1234567);
    EXPECT_FALSE(TListViewEx::TryTextToDateTime("1.5", v, s)); // one separator: no date
    // $12 is text: by the locale comparison.
    EXPECT_EQ(TListViewEx::CompareTexts("$12", "$12", s), 0);
}

TEST(ListViewEx, ClicksSortUpDownUpAndMissingSubItemsAreEmpty)
{
    TListViewEx list;
    list.setColumnCount(2);
    list.setHeaderLabels({"Name", "Size"});
    for (const auto& [name, size] : {std::pair{"b", "20"}, {"a", "3"}, {"c", ""}})
        new QTreeWidgetItem(&list, QStringList{name, size});
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    ClickHeader(list, 1);
    EXPECT_EQ(list.SortColumn(), 1);
    EXPECT_EQ(list.SortDirection(), TSortDirection::sdAscending);
    EXPECT_EQ(Captions(list), QStringList({"c", "a", "b"})); // empty first, then 3 before 20
    EXPECT_TRUE(list.header()->isSortIndicatorShown());
    EXPECT_EQ(list.header()->sortIndicatorSection(), 1);
    ClickHeader(list, 1);
    EXPECT_EQ(list.SortDirection(), TSortDirection::sdDescending);
    EXPECT_EQ(Captions(list), QStringList({"b", "a", "c"}));
    // A third click goes back to ascending; there is no unsorted state in between.
    ClickHeader(list, 1);
    EXPECT_EQ(list.SortDirection(), TSortDirection::sdAscending);
    // The direction already stands at ascending, so a mere toggle would now give descending. A
    // newly clicked column starts ascending instead.
    ClickHeader(list, 0);
    EXPECT_EQ(Captions(list), QStringList({"a", "b", "c"}));
}

TEST(ListViewEx, AddMatchesTheWholeCaption)
{
    TListViewEx list;
    QTreeWidgetItem* txt = list.Add("*.txt", false);
    // A known caption gives back the existing item and applies the new check state to it, rather
    // than adding a row.
    EXPECT_EQ(list.Add("*.TXT", true), txt); // case ignored
    EXPECT_EQ(txt->checkState(0), Qt::Checked);
    QTreeWidgetItem* t = list.Add("*.t", false); // a prefix is another pattern
    EXPECT_NE(t, txt);
    EXPECT_EQ(list.topLevelItemCount(), 2);
    EXPECT_EQ(txt->checkState(0), Qt::Checked);
    list.CheckAll();
    EXPECT_EQ(t->checkState(0), Qt::Checked);
    list.UncheckAll();
    EXPECT_EQ(txt->checkState(0), Qt::Unchecked);
    // With duplicates allowed the same caption makes a new row, so the two items become three.
    list.AllowDuplicates = true;
    list.Add("*.txt", true);
    EXPECT_EQ(list.topLevelItemCount(), 3);
}

TEST(ListViewEx, SettingsComeBackAndAHiddenColumnReturnsAtItsWidth)
{
    {
        TListViewEx list;
        // The object name links the two lists: the second loads what the first saved under the
        // same name.
        list.setObjectName("lvPatterns");
        list.setHeaderLabels({"Pattern", "Kind", "Note"});
        list.setColumnWidth(0, 140);
        list.SetSortDirection(TSortDirection::sdDescending);
        list.SetSortColumn(1);
        list.SaveSettings();
    }
    TListViewEx back;
    back.setObjectName("lvPatterns");
    back.setHeaderLabels({"Pattern", "Kind", "Note"});
    back.LoadSettings();
    EXPECT_EQ(back.SortColumn(), 1);
    EXPECT_EQ(back.SortDirection(), TSortDirection::sdDescending);
    EXPECT_EQ(back.columnWidth(0), 140);

    // Through the header menu: the column hides and comes back at 140.
    QMenu* menu = back.ColumnMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    menu->actions()[0]->trigger();
    EXPECT_FALSE(back.IsColumnVisible(0));
    menu = back.ColumnMenu();
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    menu->actions()[0]->trigger();
    EXPECT_TRUE(back.IsColumnVisible(0));
    EXPECT_EQ(back.columnWidth(0), 140);

    // Hidden before any menu: back at its caption's width.
    TListViewEx fresh;
    fresh.setHeaderLabels({"Pattern", "Kind", "Note"});
    // A small minimum keeps the header from widening the section by itself, so the width checked
    // below comes from the caption.
    fresh.header()->setMinimumSectionSize(10);
    // Hidden through Qt directly, so the list has had no chance to remember a width and must fall
    // back on the caption's, with less than 40 pixels added.
    fresh.setColumnHidden(1, true);
    fresh.SetColumnVisible(1, true);
    EXPECT_GE(fresh.columnWidth(1), fresh.GetTextWidth("Kind"));
    EXPECT_LT(fresh.columnWidth(1), fresh.GetTextWidth("Kind") + 40);
}

TEST(ListViewEx, DraggingADividerReportsItsStartStepsAndEnd)
{
    TListViewEx list;
    list.setHeaderLabels({"Pattern", "Kind"});
    list.setColumnWidth(0, 120);
    list.resize(400, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The three callbacks write into one list, so their order can be checked as well as their
    // values.
    QStringList seen;
    list.OnBeginColumnResize = [&](int c, int w) { seen << QString("begin %1 %2").arg(c).arg(w); };
    list.OnColumnResize = [&](int c, int w) { seen << QString("step %1 %2").arg(c).arg(w); };
    list.OnEndColumnResize = [&](int c, int w) { seen << QString("end %1 %2").arg(c).arg(w); };
    QWidget* h = list.header()->viewport();
    // Column 0 is 120 wide, so x = 120 is its divider; moving to 150 widens it by 30.
    QTest::mousePress(h, Qt::LeftButton, {}, QPoint(120, 5));
    QTest::mouseMove(h, QPoint(150, 5));
    QTest::mouseRelease(h, Qt::LeftButton, {}, QPoint(150, 5));
    ASSERT_FALSE(seen.isEmpty());
    // The begin report carries the width before the drag. The others are only searched for, since
    // the number of steps in between is not fixed.
    EXPECT_EQ(seen.first(), "begin 0 120");
    EXPECT_TRUE(seen.contains("step 0 150")) << seen.join(", ").toStdString();
    EXPECT_TRUE(seen.contains("end 0 150")) << seen.join(", ").toStdString();
    EXPECT_EQ(list.columnWidth(0), 150);
}

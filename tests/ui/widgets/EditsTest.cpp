/*
 * Checks the number spin edit, the size edit that pairs a number with a unit, and some combo box
 * helpers. Limits are tested both by setting values and by sending keys, with the stored value
 * compared apart from the visible text, as the two can differ. Size values go in as bytes, are
 * read as number and unit, and must come back as the same bytes.
 */
#include "ComboBoxes.h"
#include "Int64Edit.h"
#include "SpinEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(SpinEdit, LimitsAndTheirErrors)
{
    TKOVSpinEdit spin;
    // A maximum of 0 stands for no limit of its own and reads back as the largest int.
    spin.SetMaxValue(0);
    EXPECT_EQ(spin.MaxValue(), 2147483647);
    spin.SetMaxValue(5);
    try {
        spin.SetMinValue(10);
        ADD_FAILURE();
    } catch (const EKOVSpinEditException& e) {
        EXPECT_EQ(e.Message(), "KOVSpinEdit MinValue (10) is higher than MaxValue (5)");
    }
    spin.SetMinValue(2);
    EXPECT_EQ(spin.Value(), 2);
    EXPECT_THROW(spin.SetMaxValue(1), EKOVSpinEditException);
    // The refused maximum of 1 left the old one in force, so 99 is held to 5.
    spin.SetValue(99);
    EXPECT_EQ(spin.Value(), 5);
}

TEST(SpinEdit, TypingAndStepping)
{
    // With divided set, the text counts increments: "3" at an increment of 5 stores 15. A number
    // that is too large is limited in the value only, and the text stays as typed.
    const struct {
        const char* typed;
        int increment;
        bool divided;
        qint64 value;
        const char* text;
    } cases[] = {
        {"3", 5, true, 15, "3"},
        {"99999999999", 1, false, 2147483647, "99999999999"},
        {"1a2", 1, false, 12, "12"},
        {"-4", 1, false, 4, "4"}, // no negative values allowed: "-" is not typed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TKOVSpinEdit spin;
        spin.SetIncrement(c.increment);
        spin.SetShowIncrementDividedValue(c.divided);
        // Without this the keys would be added to the number already shown.
        spin.Edit()->clear();
        QTest::keyClicks(&spin, c.typed);
        EXPECT_EQ(spin.Value(), c.value);
        EXPECT_EQ(spin.Edit()->text(), c.text);
    }
    TKOVSpinEdit spin;
    spin.SetIncrement(2);
    spin.SetValue(10);
    // Shift makes a step ten times as large: 10 + 10 * 2 = 30. The plain step after it takes off
    // 2.
    QTest::keyClick(&spin, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(spin.Value(), 30);
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(spin.Value(), 28);
    spin.SetValue(1);
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(spin.Value(), 0); // not below the minimum
    spin.SetShowCheckBox(true);
    EXPECT_FALSE(spin.Checked());
    // Stepping also ticks the check box.
    spin.stepBy(1);
    EXPECT_TRUE(spin.Checked());
    EXPECT_TRUE(spin.CheckBox()->isChecked());
}

TEST(SizeValueEdit, UnitsAndExactValues)
{
    TSizeValueEdit small;
    // 500 bytes do not reach 1 KB, so no larger unit is offered.
    small.SetMaxValue(500);
    EXPECT_EQ(small.ComboBox()->count(), 1);
    EXPECT_EQ(small.ComboBox()->itemText(0), "Bytes");

    const struct {
        qint64 value;
        const char* unit;
        qint64 shown;
    } cases[] = {{2048, "KB", 2},
                 {1536, "Bytes", 1536},
                 {0, "Bytes", 0},
                 {5LL * 1073741824, "GB", 5},
                 {3221225473LL, "Bytes", 3221225473LL}}; // above 2 GiB, not whole KB: kept exactly
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TSizeValueEdit edit;
        edit.SetValue(c.value);
        EXPECT_EQ(edit.ComboBox()->currentText(), c.unit);
        EXPECT_EQ(edit.SpinEdit()->Value(), c.shown);
        EXPECT_EQ(edit.GetValue(), c.value);
    }
    TSizeValueEdit limited;
    limited.SetMaxValue(10 * 1048576);
    limited.SetValue(20 * 1048576);
    EXPECT_EQ(limited.GetValue(), 10 * 1048576);
    limited.SetMinValue(4096);
    limited.SpinEdit()->SetValue(0); // a change of the number is held to the limits
    EXPECT_EQ(limited.GetValue(), 4096);
}

// A form keeps the edit at its preferred width; the number and the unit
// must both be readable there, not squeezed to nothing.
TEST(SizeValueEdit, ShowsNumberAndUnitInAFormRow)
{
    QWidget form;
    auto* grid = new QGridLayout(&form);
    grid->addWidget(new QLabel(QStringLiteral("Minimum size:")), 0, 0);
    auto* edit = new TSizeValueEdit;
    edit->SetValue(1048576);
    // The alignment keeps the edit at its size hint; without it the grid would stretch the edit
    // over the cell. The layout also makes it a child of the form, which deletes it.
    grid->addWidget(edit, 0, 1, Qt::AlignLeft);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_GE(edit->SpinEdit()->width(), edit->SpinEdit()->minimumSizeHint().width());
    EXPECT_GE(edit->ComboBox()->width(), edit->ComboBox()->minimumSizeHint().width());
    EXPECT_GT(edit->height(), 0);
}

TEST(ComboBoxes, DateFormatsAndTextLookup)
{
    TDateFormatComboBox dates;
    EXPECT_EQ(dates.count(), 3);
    dates.SetCurrentDateFormat(dfDateTimeLong);
    EXPECT_EQ(dates.currentIndex(), 2);
    QComboBox combo;
    EXPECT_EQ(ComboBoxIndexOfText(&combo, "abc"), -1);
    combo.addItems({"x", "ABC", "abc"});
    // Case is ignored and the first match wins, so "ABC" comes before the exact "abc".
    EXPECT_EQ(ComboBoxIndexOfText(&combo, "abc"), 1);
    TKovComboBoxEx ex;
    EXPECT_EQ(ex.DropDownCount(), 24);
}

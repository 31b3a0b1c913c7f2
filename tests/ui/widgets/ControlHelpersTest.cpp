/*
 * Tests small widget helpers: scaling of pixel sizes, text for modifier keys, sorting of the tab
 * order and careful setting of the focus. They share no state.
 */
#include "ControlHelpers.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ControlHelpers, ScalingRoundsHalvesToEven)
{
    EXPECT_EQ(ScaleByDpi(145, 96), 145);
    EXPECT_EQ(ScaleByDpi(145, 120), 181); // 181.25
    // 145 * 144 / 96 is 217.5 and goes up to the even 218, while 4.5 below goes down to 4.
    // Rounding halves up would give 5.
    EXPECT_EQ(ScaleByDpi(145, 144), 218); // 217.5
    EXPECT_EQ(ScaleByDpi(3, 144), 4);     // 4.5
}

TEST(ControlHelpers, ShiftStateText)
{
    // The text has a fixed order of Alt, Shift, Ctrl, whatever order the keys are given in.
    EXPECT_EQ(ShiftStateToText({TShiftStateValue::ssCtrl, TShiftStateValue::ssShift}), "Shift;Ctrl;");
    EXPECT_EQ(ShiftStateToText({TShiftStateValue::ssCtrl, TShiftStateValue::ssAlt, TShiftStateValue::ssShift}),
              "Alt;Shift;Ctrl;");
    EXPECT_EQ(ShiftStateToText({}), "");
}

TEST(ControlHelpers, TabOrderFollowsReadingOrder)
{
    QWidget form;
    // Created against the reading order on purpose, because Qt's focus chain follows creation
    // until it is sorted.
    auto* lowerRight = new QLineEdit(&form);
    auto* topRight = new QLineEdit(&form);
    auto* topLeft = new QLineEdit(&form);
    auto* box = new QWidget(&form);
    auto* inner2 = new QLineEdit(box);
    auto* inner1 = new QLineEdit(box);
    lowerRight->move(100, 50);
    topRight->move(100, 10);
    topLeft->move(10, 10);
    box->setGeometry(0, 80, 200, 60);
    inner2->move(0, 30);
    inner1->move(0, 0);
    SortTabOrderByPosition(&form);
    EXPECT_EQ(topLeft->nextInFocusChain(), topRight);
    EXPECT_EQ(topRight->nextInFocusChain(), lowerRight);
    // Children of a nested container are sorted among themselves, by their positions inside it.
    EXPECT_EQ(inner1->nextInFocusChain(), inner2);
}

TEST(ControlHelpers, FocusOnlyInTheActiveWindow)
{
    QWidget inactive;
    auto* edit = new QLineEdit(&inactive);
    inactive.show();
    QWidget active;
    active.show();
    active.activateWindow();
    // The edit belongs to the window that is not active, so the call must leave the focus alone.
    FocusControlIfPossible(edit);
    EXPECT_FALSE(edit->hasFocus());
}

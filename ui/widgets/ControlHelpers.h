#pragma once

#include "ShiftState.h"

#include <QString>

class QWidget;

// Gives the widget the focus when it can take it and its window is the
// active one; otherwise nothing.
void FocusControlIfPossible(QWidget* pControl);
// Tab order of the children, recursively, in reading order: top to bottom,
// left to right within a row of equal top.
void SortTabOrderByPosition(QWidget* pControl);
// The pixel value at the screen's resolution (96 dpi gives it unchanged),
// halves to the even neighbour. The control is not used.
int ScaleByScreenDpi(QWidget* pControl, int pValue);
int ScaleByDpi(int pValue, double pDotsPerInch);
// "Alt;", "Shift;", "Ctrl;" for the held keys, in this order.
QString ShiftStateToText(TShiftState pShift);

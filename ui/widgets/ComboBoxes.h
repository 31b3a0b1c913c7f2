#pragma once

#include "DateUtils.h"

#include <QComboBox>

// A combo box with images whose drop-down shows 24 lines and whose items
// are tall enough for their images and text.
class TKovComboBoxEx : public QComboBox {
    Q_OBJECT
public:
    explicit TKovComboBoxEx(QWidget* pParent = nullptr);
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int pValue) { setMaxVisibleItems(pValue); }
};

// The program's date display formats, each shown as now in that format.
class TDateFormatComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDateFormatComboBox(QWidget* pParent = nullptr);
    TDateFormats AvailableDateFormats() const { return fAvailableDateFormats; }
    // Empty: date, short date-time and long date-time.
    void SetAvailableDateFormats(TDateFormats pValue);
    TDateFormat CurrentDateFormat() const { return fCurrentDateFormat; }
    void SetCurrentDateFormat(TDateFormat pValue);

private:
    void Fill();
    TDateFormats fAvailableDateFormats;
    TDateFormat fCurrentDateFormat = dfDate;
};

// The first item equal to the text, letters A to Z compared without case; -1 for none.
int ComboBoxIndexOfText(const QComboBox* pComboBox, const QString& pText);

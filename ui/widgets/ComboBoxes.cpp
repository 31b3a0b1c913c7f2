/*
 * Sets up an image combo box and a date format box, and finds items by text. The format box keeps
 * each format's number as item data, and its index handler copies that number to
 * fCurrentDateFormat, so refilling the list also resets the current format to the first entry.
 */
#include "ComboBoxes.h"

#include "DateTime.h"

#include <QAbstractItemView>
#include <QFontMetrics>

TKovComboBoxEx::TKovComboBoxEx(QWidget* pParent) : QComboBox(pParent)
{
    setMaxVisibleItems(24);
    const int textHeight = qRound(QFontMetrics(font()).height() * 1.44);
    setIconSize(QSize(16, 16));
    view()->setStyleSheet(QString());
    // The tallest of three wins: with a font height of 20 the text asks for 29 pixels, more than
    // the 16 of the icon.
    setMinimumHeight(qMax(minimumSizeHint().height(), qMax(iconSize().height(), textHeight)));
}

TDateFormatComboBox::TDateFormatComboBox(QWidget* pParent) : QComboBox(pParent)
{
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Clearing the list reports index -1, which must not overwrite the format.
        if (index >= 0)
            fCurrentDateFormat = TDateFormat(itemData(index).toInt());
    });
    Fill();
}

void TDateFormatComboBox::SetAvailableDateFormats(TDateFormats pValue)
{
    fAvailableDateFormats = pValue;
    Fill();
}

void TDateFormatComboBox::Fill()
{
    if (fAvailableDateFormats.IsEmpty()) {
        fAvailableDateFormats = TDateFormats{dfDate, dfDateTimeShort, dfDateTimeLong};
    }
    clear();
    const TDateTime now = Now();
    for (int f = dfDate; f <= dfTimeShort; ++f)
        if (fAvailableDateFormats.Contains(TDateFormat(f)))
            addItem(DateTimeToFormatString(now, TDateFormat(f)), f);
    if (count() > 0)
        setCurrentIndex(0);
}

void TDateFormatComboBox::SetCurrentDateFormat(TDateFormat pValue)
{
    // Stored even when the list does not offer the format; the selection then stays as it was.
    fCurrentDateFormat = pValue;
    for (int i = 0; i < count(); ++i)
        if (itemData(i).toInt() == int(pValue))
            setCurrentIndex(i);
}

int ComboBoxIndexOfText(const QComboBox* pComboBox, const QString& pText)
{
    const auto fold = [](const QString& s) {
        QString r = s;
        // Letters outside a to z, such as umlauts, must match exactly.
        for (QChar& c : r)
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
        return r;
    };
    const QString wanted = fold(pText);
    for (int i = 0; i < pComboBox->count(); ++i)
        if (fold(pComboBox->itemText(i)) == wanted)
            return i;
    return -1;
}

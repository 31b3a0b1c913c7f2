#include "FormatSettings.h"

#include <QLocale>

#include <mutex>

TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings s;
    s.DecimalSeparator = '.';
    s.ThousandSeparator = ',';
    s.DateSeparator = '-';
    s.TimeSeparator = ':';
    s.ShortDateFormat = "yyyy-mm-dd";
    s.LongDateFormat = "dddd, d mmmm yyyy";
    s.ShortTimeFormat = "hh:nn";
    s.LongTimeFormat = "hh:nn:ss";
    return s;
}

// Turns a Qt date pattern into the system's date pattern ("M" month becomes
// "m", "m" minute becomes "n").
static QString fromQtPattern(const QString& qt)
{
    QString r;
    for (QChar c : qt) {
        if (c == 'M')
            r += 'm';
        else if (c == 'm')
            r += 'n';
        else if (c == 'H')
            r += 'h';
        else
            r += c;
    }
    return r;
}

static QChar firstSeparator(const QString& pattern, QChar fallback)
{
    for (QChar c : pattern)
        if (!c.isLetter())
            return c;
    return fallback;
}

TFormatSettings TFormatSettings::FromSystemLocale()
{
    const QLocale loc = QLocale::system();
    if (loc.language() == QLocale::C)
        return Invariant();
    TFormatSettings s;
    s.DecimalSeparator = loc.decimalPoint().isEmpty() ? QChar('.') : loc.decimalPoint().at(0);
    s.ThousandSeparator = loc.groupSeparator().isEmpty() ? QChar(',') : loc.groupSeparator().at(0);
    s.ShortDateFormat = fromQtPattern(loc.dateFormat(QLocale::ShortFormat));
    s.LongDateFormat = fromQtPattern(loc.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = fromQtPattern(loc.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = "hh:nn:ss";
    s.DateSeparator = firstSeparator(s.ShortDateFormat, '/');
    s.TimeSeparator = ':';
    s.TimeAMString = loc.amText();
    s.TimePMString = loc.pmText();
    s.CurrencyString = loc.currencySymbol();
    for (int i = 1; i <= 12; ++i) {
        s.ShortMonthNames[i - 1] = loc.monthName(i, QLocale::ShortFormat);
        s.LongMonthNames[i - 1] = loc.monthName(i, QLocale::LongFormat);
    }
    for (int i = 0; i < 7; ++i) {
        const int qtDay = i == 0 ? 7 : i; // Qt counts Monday as 1
        s.ShortDayNames[i] = loc.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[i] = loc.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

namespace {
std::once_flag gInitOnce;
TFormatSettings* gSettings = nullptr;

TFormatSettings& settingsRef()
{
    std::call_once(gInitOnce, [] { gSettings = new TFormatSettings(TFormatSettings::FromSystemLocale()); });
    return *gSettings;
}
} // namespace

const TFormatSettings& FormatSettings() { return settingsRef(); }

void SetFormatSettings(const TFormatSettings& settings) { settingsRef() = settings; }

/*
 * Builds sets of locale facts, either fixed or read from the system through QLocale, and holds the
 * one set the process shares. Qt's date and time patterns are rewritten into the pattern letters
 * used here, and the date and time separators are then read out of the rewritten short patterns.
 * The shared set is created from the system locale on first access, whether that access reads or
 * replaces it.
 */
#include "FormatSettings.h"

#include <QLocale>

#include <mutex>

// Fields not set here, such as the English month and day names and the currency, keep the defaults
// of the struct.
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

// Turns a Qt date/time pattern into the system's pattern: "M" month becomes
// "m", "m" minute becomes "n", "H" becomes "h", the AM/PM marker becomes
// "ampm" and the time-zone letter is dropped. Quoted text is kept as it is.
static QString fromQtPattern(const QString& qt)
{
    // One pass over the characters matters: replacing all "M" and then all "m" would turn months
    // into minutes. "HH:mm:ss t" becomes "hh:nn:ss", where the final trim removes the blank left
    // by the dropped "t".
    QString r;
    bool quoted = false;
    for (int i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        if (c == '\'') {
            quoted = !quoted;
            r += c;
            continue;
        }
        if (quoted) {
            r += c;
            continue;
        }
        if (c == 'M')
            r += 'm';
        else if (c == 'm')
            r += 'n';
        else if (c == 'H')
            r += 'h';
        else if (c == 'A' || c == 'a') {
            r += "ampm";
            // Takes the second letter of an "AP" or "ap" marker along, so that the pair gives a
            // single "ampm".
            if (i + 1 < qt.size() && (qt[i + 1] == 'P' || qt[i + 1] == 'p'))
                ++i;
        } else if (c == 't')
            continue;
        else
            r += c;
    }
    return r.trimmed();
}

// The first separator character of a pattern: not a letter, not a blank and
// not inside quotes (direction marks are skipped too).
static QChar firstSeparator(const QString& pattern, QChar fallback)
{
    // "dd.mm.yyyy" gives ".". A pattern with nothing but letters, blanks and quoted text gives the
    // fallback.
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace() && c.category() != QChar::Other_Format)
            return c;
    }
    return fallback;
}

TFormatSettings TFormatSettings::FromSystemLocale()
{
    const QLocale loc = QLocale::system();
    if (loc.language() == QLocale::C)
        return Invariant();
    TFormatSettings s;
    s.DecimalSeparator = loc.decimalPoint().isEmpty() ? QChar('.') : loc.decimalPoint().at(0);
    // Must follow the decimal separator, from which it is chosen.
    s.ListSeparator = s.DecimalSeparator == u',' ? QChar(';') : QChar(',');
    s.ThousandSeparator = loc.groupSeparator().isEmpty() ? QChar(',') : loc.groupSeparator().at(0);
    s.ShortDateFormat = fromQtPattern(loc.dateFormat(QLocale::ShortFormat));
    s.LongDateFormat = fromQtPattern(loc.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = fromQtPattern(loc.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = fromQtPattern(loc.timeFormat(QLocale::LongFormat));
    if (s.LongTimeFormat.isEmpty())
        s.LongTimeFormat = "hh:nn:ss";
    // Both separators are searched in the converted patterns, so these two lines must stay below
    // the ones that fill them.
    s.DateSeparator = firstSeparator(s.ShortDateFormat, '/');
    s.TimeSeparator = firstSeparator(s.ShortTimeFormat, ':');
    s.TimeAMString = loc.amText();
    s.TimePMString = loc.pmText();
    s.CurrencyString = loc.currencySymbol();
    for (int i = 1; i <= 12; ++i) {
        // Qt counts months from 1, the lists from 0. Assigning by index relies on the twelve
        // default names already being there.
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
    // call_once lets several threads ask first at the same time and still creates one object. It
    // is never deleted, so references to it stay valid until the process ends.
    std::call_once(gInitOnce, [] { gSettings = new TFormatSettings(TFormatSettings::FromSystemLocale()); });
    return *gSettings;
}
} // namespace

const TFormatSettings& FormatSettings()
{
    return settingsRef();
}

void SetFormatSettings(const TFormatSettings& settings)
{
    // Overwrites the shared object in place, so references obtained earlier from FormatSettings()
    // show the new values.
    settingsRef() = settings;
}

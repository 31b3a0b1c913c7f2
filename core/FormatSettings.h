#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Locale facts used to show and read numbers and dates. The process has one
// current set (taken from the system locale at start); tests set their own.
struct TFormatSettings {
    QChar DecimalSeparator = '.';
    QChar ThousandSeparator = ',';
    QChar DateSeparator = '/';
    QChar TimeSeparator = ':';
    // Locales here name no list separator: ";" where the decimal separator
    // is ",", else ",".
    QChar ListSeparator = ',';
    QString ShortDateFormat = "dd/mm/yyyy";
    QString LongDateFormat = "dddd, d mmmm yyyy";
    QString ShortTimeFormat = "hh:nn";
    QString LongTimeFormat = "hh:nn:ss";
    QString TimeAMString = "AM";
    QString TimePMString = "PM";
    QString CurrencyString = "$";
    int CurrencyDecimals = 2;
    // Two-digit years in parsed dates fall into the 100 years that start this
    // many years before the current one (0: always the current century).
    int TwoDigitYearCenturyWindow = 50;
    QStringList ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QStringList LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    QStringList ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

    // Fixed settings independent of the machine: "." decimal, "," thousands,
    // "yyyy-mm-dd" dates, 24-hour times.
    static TFormatSettings Invariant();
    // Settings derived from the system locale (the default of the process).
    static TFormatSettings FromSystemLocale();
};

// The process-wide current settings. Reading is thread-safe; changing them
// while other threads format is not (programs set them once at start).
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

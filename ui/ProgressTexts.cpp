/*
 * Formats counts and durations as text for display.
 */
#include "ProgressTexts.h"

#include "Format.h"
#include "FormatSettings.h"

QString ProgressTexts::Count(qint64 pValue)
{
    return FormatFixed(double(pValue), 0, TFormatSettings::FromSystemLocale(), true);
}

QString ProgressTexts::Duration(qint64 pMs, bool pHours)
{
    // Negative times count as 0 and part seconds are cut: 3725999 ms is 3725 s, giving "02:05", or
    // "01:02:05" with hours.
    const qint64 s = qMax<qint64>(0, pMs) / 1000;
    const QString mmss =
        QStringLiteral("%1:%2").arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return pHours ? QStringLiteral("%1:").arg(s / 3600 % 24, 2, 10, QLatin1Char('0')) + mmss : mmss;
}

#pragma once

#include <QString>

// The numbers and times the progress displays show.
namespace ProgressTexts {

// With the locale's thousands separators, no decimals.
QString Count(qint64 pValue);
// "nn:ss", or "hh:nn:ss" when hours are asked for (minutes and hours of the
// day, as a time of day would show them).
QString Duration(qint64 pMs, bool pHours);

} // namespace ProgressTexts

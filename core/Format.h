#pragma once

#include "FormatSettings.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

// The system's format function for message texts:
//   "%" [index ":"] ["-"] [width] ["." precision] type
// with the types d u e f g n m p s x (either case) and "%%" for a percent
// sign; width and precision may be "*" (taken from the argument list).
// An argument that does not fit its placeholder, or a missing argument,
// raises EConvertError naming the format text.
QString Format(const QString& format, const QVariantList& args);
QString Format(const QString& format, const QVariantList& args, const TFormatSettings& settings);

// Floating-point texts in the settings' separators, as the format types f/n
// produce them (digits after the separator; thousands grouped when asked).
QString FormatFixed(double value, int decimals, const TFormatSettings& settings, bool thousands = false);

// The file manager's size text: with the kilobyte flag "1,234 KB" (kilobytes
// rounded up), else "123 bytes", "1.20 KB", "12.3 MB" (three significant
// digits). Empty when the text holds "-1".
QString FormatShellSize(bool kilobytes, qint64 size);

// The decimal digits of the number as characters, the lowest first (no
// text of their own, for writers of long lists); the count of them.
int DecimalDigitsReversed(quint64 value, char (&digits)[20]);

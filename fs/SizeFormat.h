#pragma once

#include <QString>

// Units in which sizes are shown. suAuto picks the unit per value; suDefault
// stands in settings for "the default format" and never formats a value.
enum TSizeUnit { suByte, suKilo, suMega, suGiga, suTera, suAuto, suDefault };
constexpr int SizeUnitCount = suDefault + 1;

// When a unit text follows a formatted value.
enum TIncludeUnit { iuNoUnit, iuSizeValues, iuAlways, iuExtended };

// The unit suffix of a unit, with its leading blank (" Bytes", " KB", " MB",
// " GB", " TB"; suAuto " MB"; suDefault empty). Lists, charts and exports
// append these to scaled values. Raises EUnknownEnumException for an ordinal
// outside TSizeUnit.
const QString& SizeUnitSuffix(TSizeUnit unit);

// How sizes are displayed: the unit, the decimals and when the unit is shown.
struct TSizeFormat {
    TSizeUnit SizeUnit = suAuto;
    int Decimals = 0;
    TIncludeUnit IncludeUnit = iuSizeValues;

    constexpr TSizeFormat() = default;
    // A unit alone formats with 0 decimals and the unit after size values.
    constexpr TSizeFormat(TSizeUnit unit) : SizeUnit(unit) {}
    constexpr TSizeFormat(TSizeUnit unit, int decimals, TIncludeUnit includeUnit)
        : SizeUnit(unit), Decimals(decimals), IncludeUnit(includeUnit)
    {
    }
    static constexpr TSizeFormat Create(TSizeUnit unit, int decimals, TIncludeUnit includeUnit)
    {
        return TSizeFormat(unit, decimals, includeUnit);
    }

    // (suAuto, 0, iuSizeValues) and (suByte, 0, iuNoUnit).
    static const TSizeFormat Default;
    static const TSizeFormat Plain;

    // The size in the format's unit. suAuto divides by 1024^2 here (the fixed
    // form has no per-value choice). suDefault raises EInvalidArgumentValue.
    double FormatValue(qint64 size) const;
    // The same, except that suAuto divides by 1024 while the absolute value is
    // at least 1000 and the unit is below terabytes; unitUsed tells the unit.
    double FormatValue(qint64 size, TSizeUnit& unitUsed) const;
    // The size as text in the current format settings; -1 (no data) gives
    // empty text.
    QString Format(qint64 size) const;

    bool operator==(const TSizeFormat& other) const = default;
};

inline constexpr TSizeFormat TSizeFormat::Default{suAuto, 0, iuSizeValues};
inline constexpr TSizeFormat TSizeFormat::Plain{suByte, 0, iuNoUnit};

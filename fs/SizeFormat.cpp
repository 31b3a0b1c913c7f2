/*
 * Turns byte counts into scaled numbers and display text. Format produces the text: it takes the
 * number and the unit really used from the two-argument FormatValue, which hands fixed units to
 * the one-argument form and picks a unit itself for suAuto. Ordinals outside the enumeration and
 * suDefault end in exceptions instead of a number.
 */
#include "SizeFormat.h"

#include "Exceptions.h"
#include "Format.h"

#include <array>
#include <cmath>

namespace {

void CheckUnit(TSizeUnit unit)
{
    if (unit < suByte || unit > suDefault)
        throw EUnknownEnumException("TSizeUnit", static_cast<qint64>(unit));
}

[[noreturn]] void RaiseDefaultUnit()
{
    throw EInvalidArgumentValue(
        QStringLiteral("TSizeUnit.suDefault cannot be used to actually format a size value."));
}

} // namespace

const QString& SizeUnitSuffix(TSizeUnit unit)
{
    static const std::array<QString, SizeUnitCount> suffixes = {QStringLiteral(" Bytes"),
                                                                QStringLiteral(" KB"),
                                                                QStringLiteral(" MB"),
                                                                QStringLiteral(" GB"),
                                                                QStringLiteral(" TB"),
                                                                QStringLiteral(" MB"),
                                                                QString()};
    // The range check must come before the lookup, because the ordinal indexes the array directly.
    CheckUnit(unit);
    return suffixes[unit];
}

double TSizeFormat::FormatValue(qint64 size) const
{
    const double v = static_cast<double>(size);
    switch (SizeUnit) {
    case suByte:
        return v;
    case suKilo:
        return v / 1024.0;
    case suMega:
    case suAuto:
        return v / 1048576.0;
    case suGiga:
        return v / 1073741824.0;
    case suTera:
        return v / 1073741824.0 / 1024.0;
    case suDefault:
        RaiseDefaultUnit();
    }
    throw EUnknownEnumException("TSizeUnit", static_cast<qint64>(SizeUnit));
}

double TSizeFormat::FormatValue(qint64 size, TSizeUnit& unitUsed) const
{
    if (SizeUnit != suAuto) {
        // Runs before unitUsed is written, so a unit that raises leaves the caller's variable
        // unchanged.
        const double v = FormatValue(size);
        unitUsed = SizeUnit;
        return v;
    }
    double v = static_cast<double>(size);
    int unit = suByte;
    // The threshold is 1000 but the divisor 1024, which avoids four-digit numbers below terabytes:
    // 999 stays in bytes, while 1000 becomes about 0.98 in suKilo. The absolute value lets
    // negative sizes scale the same way.
    while (std::fabs(v) >= 1000.0 && unit < suTera) {
        v /= 1024.0;
        ++unit;
    }
    unitUsed = static_cast<TSizeUnit>(unit);
    return v;
}

QString TSizeFormat::Format(qint64 size) const
{
    if (size == -1)
        return QString();
    if (SizeUnit == suByte) {
        QString text = FormatFixed(double(size), 0, FormatSettings(), true);
        if (IncludeUnit != iuNoUnit)
            text += SizeUnitSuffix(suByte);
        return text;
    }
    TSizeUnit unitUsed = suDefault;
    const double value = FormatValue(size, unitUsed);
    // Bytes are whole numbers, so small values under suAuto show no decimals whatever the format
    // asks for.
    const int decimals = unitUsed == suByte ? 0 : Decimals;
    // What "%1.*n" gives, without parsing the pattern for every value.
    const QString text = FormatFixed(value, decimals, FormatSettings(), true);
    return IncludeUnit != iuNoUnit ? text + SizeUnitSuffix(unitUsed) : text;
}

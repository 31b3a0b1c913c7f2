/*
 * Turns values into text: messages built from a pattern and an argument list, fixed and grouped
 * numbers, and file sizes. Format walks its pattern once from left to right, keeps a position in
 * the argument list, and hands floating-point arguments to FormatFixed, formatScientific or
 * formatGeneral. Text that comes from QString::number carries ".", which is exchanged for the
 * separator of the settings afterwards. A bad pattern or an unfitting argument ends in
 * EConvertError, so no partial text is returned. FormatShellSize and the Format overload without
 * settings read the process-wide FormatSettings().
 */
#include "Format.h"

#include "Exceptions.h"

#include <QMetaType>

#include <cmath>

namespace {

// Since it never returns, callers can end a branch with it, as the default case in Format does,
// with no break or value after it.
[[noreturn]] void invalidFormat(const QString& format)
{
    throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
}

[[noreturn]] void noArgument(const QString& format)
{
    throw EConvertError("No argument for format '" + format + "'");
}

// Decides what d, u, x, p and "*" accept (p also takes a void pointer). Bool counts, so true
// prints as 1 under %d; a string of digits does not.
bool isIntegral(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isUnsigned(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::UInt || t == QMetaType::ULong || t == QMetaType::ULongLong ||
           t == QMetaType::UShort || t == QMetaType::UChar;
}

// Whole numbers pass too: %f with the integer 3 gives "3.00" when the decimal separator is ".".
bool isFloat(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Float || isIntegral(v);
}

// %s takes nothing but text, so callers must turn numbers into strings themselves.
bool isText(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::QString || t == QMetaType::QByteArray || t == QMetaType::QChar ||
           t == QMetaType::Char16;
}

QString groupThousands(const QString& digits, QChar sep)
{
    if (sep.isNull())
        return digits;
    QString r;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A separator goes in where the digits still to come are a multiple of three: "1234567"
        // gets one at i = 1 (6 left) and i = 4 (3 left), giving "1,234,567". The input must be
        // digits only, because a sign would be counted as one.
        if (i > 0 && (n - i) % 3 == 0)
            r += sep;
        r += digits[i];
    }
    return r;
}

// Scientific form as the system writes it: d.ddd E sign three-digit exponent.
QString formatScientific(double v, int precision, const TFormatSettings& fs)
{
    // An out-of-range count of significant digits falls back to 15. One digit stands before the
    // separator, hence precision - 1 decimals: -123400 with precision 5 becomes "-1.2340e+05" and
    // leaves as "-1.2340E+005".
    if (precision < 1 || precision > 18)
        precision = 15;
    QString s = QString::number(v, 'e', precision - 1); // e.g. -1.2340e+05
    const int ePos = s.indexOf('e');
    QString mant = s.left(ePos);
    QString exp = s.mid(ePos + 1);
    const QChar sign = exp[0];
    QString expDigits = exp.mid(1);
    while (expDigits.size() < 3)
        expDigits.prepend('0');
    mant.replace('.', fs.DecimalSeparator);
    return mant + "E" + sign + expDigits;
}

QString formatGeneral(double v, int precision, const TFormatSettings& fs)
{
    if (precision < 1 || precision > 18)
        precision = 15;
    // The logarithm of zero is minus infinity and would give no usable exponent below.
    if (v == 0)
        return "0";
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    // Fixed notation is kept from exponent -5 up to precision - 1. With precision 15, 0.0000025
    // has exponent -6 and comes out as "2.5E-6", while 12345 has exponent 4 and stays "12345".
    if (exponent >= precision || exponent < -5) {
        QString s = formatScientific(v, precision, fs);
        // Strip trailing zeros of the mantissa.
        const int ePos = s.indexOf('E');
        QString mant = s.left(ePos);
        QString rest = s.mid(ePos);
        if (mant.contains(fs.DecimalSeparator)) {
            while (mant.endsWith('0'))
                mant.chop(1);
            if (mant.endsWith(fs.DecimalSeparator))
                mant.chop(1);
        }
        // The general form drops leading zeros of the exponent.
        QChar sign = rest[1];
        QString digits = rest.mid(2);
        // The scientific form pads the exponent to three digits, so "006" shrinks to "6" here; the
        // size test keeps at least one digit.
        while (digits.size() > 1 && digits.startsWith('0'))
            digits.remove(0, 1);
        return mant + "E" + (sign == '-' ? QString("-") : QString("+")) + digits;
    }
    QString s = QString::number(v, 'f', std::max(0, precision - 1 - exponent));
    // Zeros may go only behind a decimal point. 1500 with precision 4 has no decimals, and without
    // this test it would shrink to "15". The settings' separator is put in after the stripping,
    // which looks for ".".
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    s.replace('.', fs.DecimalSeparator);
    return s;
}

} // namespace

// The do-while writes a "0" for zero as well. 1234 fills the buffer with '4', '3', '2', '1' and
// returns 4. The largest quint64 has 20 digits, exactly the size of the buffer, and no terminating
// null is written.
int DecimalDigitsReversed(quint64 value, char (&digits)[20])
{
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    return count;
}

QString FormatFixed(double value, int decimals, const TFormatSettings& settings, bool thousands)
{
    // A negative count means the default of two decimals. The upper limit keeps the index into
    // Powers inside its 19 entries.
    if (decimals < 0)
        decimals = 2;
    if (decimals > 18)
        decimals = 18;
    // Halves round away from zero, as the system's texts always have. The
    // powers are exact doubles; a table spares pow's slow path per value.
    static constexpr double Powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    // Whole numbers (sizes, counts) are written digit by digit: the same
    // text without the intermediate ones.
    if (decimals == 0 && std::fabs(value) < 9e15) {
        // Below 9e15 a double holds whole numbers exactly and the cast to qint64 cannot overflow;
        // a NaN fails the comparison and takes the longer path. -0.4 rounds to 0 here and so is
        // written without a sign.
        const qint64 whole = qint64(std::round(value));
        char digits[20];
        const int count = DecimalDigitsReversed(whole < 0 ? quint64(-whole) : quint64(whole), digits);
        const bool group = thousands && !settings.ThousandSeparator.isNull();
        QString r;
        r.reserve(count + count / 3 + 1);
        if (whole < 0)
            r += QLatin1Char('-');
        for (int i = count - 1; i >= 0; --i) {
            r += QLatin1Char(digits[i]);
            // The digits are stored lowest first, so i is also the number of digits still to
            // write. For 1234567 the separator follows the digits at i = 6 and i = 3, and i > 0
            // keeps one from trailing the text.
            if (group && i > 0 && i % 3 == 0)
                r += settings.ThousandSeparator;
        }
        return r;
    }
    const double scale = Powers[decimals];
    double rounded = value;
    // 0.125 with two decimals scales to 12.5, rounds to 13 and gives 0.13. From 9e15 on, the
    // scaled value is near the limit of a double's whole-number precision, so the value goes to
    // QString::number as it is.
    if (std::fabs(value) * scale < 9e15)
        rounded = std::round(value * scale) / scale;
    QString s = QString::number(rounded, 'f', decimals);
    // The sign comes off before grouping, since "-123" counted as four characters would turn into
    // "-,123".
    bool negative = s.startsWith('-');
    if (negative)
        s.remove(0, 1);
    QString intPart = s;
    QString frac;
    const int dot = s.indexOf('.');
    if (dot >= 0) {
        intPart = s.left(dot);
        frac = s.mid(dot + 1);
    }
    if (thousands)
        intPart = groupThousands(intPart, settings.ThousandSeparator);
    // "-0.00" is shown without its sign.
    if (negative) {
        // Looks at the rounded digits, not at the value: -0.001 with two decimals loses its sign,
        // -0.01 keeps it. Grouping separators in the text are passed over.
        bool allZero = true;
        for (QChar c : intPart + frac)
            if (c.isDigit() && c != '0')
                allZero = false;
        negative = !allZero;
    }
    QString r = (negative ? "-" : "") + intPart;
    if (!frac.isEmpty())
        r += settings.DecimalSeparator + frac;
    return r;
}

QString Format(const QString& format, const QVariantList& args)
{
    return Format(format, args, FormatSettings());
}

QString Format(const QString& format, const QVariantList& args, const TFormatSettings& fs)
{
    QString out;
    out.reserve(format.size() + 16);
    int argIndex = 0;
    const int n = format.size();
    int i = 0;

    // Each call moves argIndex on, so "*" and the placeholders share one running position in the
    // list.
    auto nextArg = [&]() -> const QVariant& {
        if (argIndex >= args.size())
            noArgument(format);
        return args[argIndex++];
    };
    // Reads a "*" or a run of digits at i and steps past it. When neither is there it returns
    // false and leaves both value and i untouched, so callers keep their -1 for "not given".
    auto readNumber = [&](int& value) -> bool {
        if (i < n && format[i] == '*') {
            const QVariant& v = nextArg();
            if (!isIntegral(v))
                invalidFormat(format);
            value = v.toInt();
            ++i;
            return true;
        }
        if (i < n && format[i].isDigit()) {
            value = 0;
            while (i < n && format[i].isDigit()) {
                value = value * 10 + format[i].digitValue();
                // Checked after each digit, so a long run of digits raises the error before the
                // int can overflow.
                if (value > 100000)
                    invalidFormat(format);
                ++i;
            }
            return true;
        }
        return false;
    };

    while (i < n) {
        const QChar c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            invalidFormat(format);
        if (format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Index, left alignment, width, precision.
        int number = -1;
        bool haveNumber = readNumber(number);
        // Only a following ":" shows that the number was an index rather than a width. The
        // position stays moved: after "%1:s" the next plain placeholder takes args[2].
        if (haveNumber && i < n && format[i] == ':') {
            argIndex = number;
            ++i;
            haveNumber = false;
            number = -1;
        }
        bool leftAlign = false;
        // A "-" counts only before the width. In "%-8s" no number has been read yet, so the flag
        // is set and 8 is read next as the width.
        if (!haveNumber && i < n && format[i] == '-') {
            leftAlign = true;
            ++i;
        }
        int width = -1;
        if (haveNumber)
            width = number;
        else
            readNumber(width);
        int precision = -1;
        if (i < n && format[i] == '.') {
            ++i;
            if (!readNumber(precision))
                precision = 0;
        }
        if (i >= n)
            invalidFormat(format);
        const QChar type = format[i].toLower();
        ++i;

        QString text;
        // Fetched after width and precision, so "%*.*f" takes width, precision and value from the
        // list in that order.
        const QVariant& arg = nextArg();
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!isIntegral(arg))
                invalidFormat(format);
            bool negative = false;
            QString digits;
            if (isUnsigned(arg)) {
                digits = QString::number(arg.toULongLong());
            } else {
                qint64 v = arg.toLongLong();
                if (type == 'u' && v < 0)
                    digits = QString::number(static_cast<quint32>(v)); // two's complement view
                else {
                    negative = v < 0;
                    digits = QString::number(v);
                    if (negative)
                        digits.remove(0, 1);
                }
            }
            // For whole numbers the precision is a minimum count of digits, without the sign:
            // "%.5d" with -42 gives "-00042".
            while (precision > 0 && digits.size() < precision)
                digits.prepend('0');
            text = (negative ? "-" : "") + digits;
            break;
        }
        case 'x': {
            if (!isIntegral(arg))
                invalidFormat(format);
            quint64 v = isUnsigned(arg) ? arg.toULongLong() : static_cast<quint64>(arg.toLongLong());
            const int t = arg.typeId();
            // Widening to 64 bits fills the upper half of a negative value with ones. For these
            // narrower types it is cut off, so an int of -1 shows as "FFFFFFFF", while a qint64 of
            // -1 keeps all 16 digits.
            if (arg.toLongLong() < 0 &&
                (t == QMetaType::Int || t == QMetaType::Short || t == QMetaType::Char))
                v &= 0xFFFFFFFFull;
            text = QString::number(v, 16).toUpper();
            while (precision > 0 && text.size() < precision)
                text.prepend('0');
            break;
        }
        case 'e':
            if (!isFloat(arg))
                invalidFormat(format);
            text = formatScientific(arg.toDouble(), precision < 0 ? 15 : precision, fs);
            break;
        case 'f':
            if (!isFloat(arg))
                invalidFormat(format);
            text = FormatFixed(arg.toDouble(), precision < 0 ? 2 : precision, fs, false);
            break;
        case 'n':
            if (!isFloat(arg))
                invalidFormat(format);
            text = FormatFixed(arg.toDouble(), precision < 0 ? 2 : precision, fs, true);
            break;
        case 'g':
            if (!isFloat(arg))
                invalidFormat(format);
            text = formatGeneral(arg.toDouble(), precision < 0 ? 15 : precision, fs);
            break;
        case 'm': {
            if (!isFloat(arg))
                invalidFormat(format);
            const double v = arg.toDouble();
            // The amount is formatted without its sign so that the minus can stand before the
            // currency symbol: with the default settings -1234.5 gives "-$1,234.50".
            const QString body =
                FormatFixed(std::fabs(v), precision < 0 ? fs.CurrencyDecimals : precision, fs, true);
            text = (v < 0 ? "-" : "") + fs.CurrencyString + body;
            break;
        }
        case 'p': {
            const int t = arg.typeId();
            if (t != QMetaType::VoidStar && !isIntegral(arg))
                invalidFormat(format);
            const quint64 v =
                t == QMetaType::VoidStar ? reinterpret_cast<quintptr>(arg.value<void*>()) : arg.toULongLong();
            text = QString::number(v, 16).toUpper().rightJustified(16, '0');
            break;
        }
        case 's': {
            if (!isText(arg))
                invalidFormat(format);
            text = arg.toString();
            // For text the precision is a maximum length: "%.3s" with "abcdef" gives "abc".
            if (precision >= 0 && text.size() > precision)
                text.truncate(precision);
            break;
        }
        default:
            invalidFormat(format);
        }
        // The width only pads and never cuts. An absent width is -1 and so has no effect.
        if (width > text.size())
            text = leftAlign ? text.leftJustified(width, ' ') : text.rightJustified(width, ' ');
        out += text;
    }
    return out;
}

QString FormatShellSize(bool kilobytes, qint64 size)
{
    QString text;
    if (kilobytes) {
        // Kilobytes rounded up, as the file manager's size column shows them.
        const qint64 kb =
            size >= 0 ? size / 1024 + (size % 1024 ? 1 : 0) : -((-size) / 1024 + ((-size) % 1024 ? 1 : 0));
        // The sign is kept apart so that only digits are grouped. 1234567 bytes are 1205 full
        // kilobytes and a rest, shown as 1,206 KB when the separator is ",".
        const QString digits =
            groupThousands(QString::number(kb < 0 ? -kb : kb), FormatSettings().ThousandSeparator);
        text = (kb < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral(" KB");
    } else if (size > -1024 && size < 1024) {
        text = QString::number(size) + QStringLiteral(" bytes");
    } else {
        static const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
        double v = double(size) / 1024.0;
        int unit = 0;
        // Moving on at 1000 rather than 1024 keeps the whole part to three digits: 1024000 bytes
        // are 1000 KB and become "0.97 MB". The limit of 5 is the index of the last unit.
        while (std::fabs(v) >= 1000.0 && unit < 5) {
            v /= 1024.0;
            ++unit;
        }
        // Three significant digits, cut rather than rounded.
        const int decimals = std::fabs(v) < 10.0 ? 2 : (std::fabs(v) < 100.0 ? 1 : 0);
        // 2047 bytes are 1.999 KB: scaled by 100 and cut to 199, they show as 1.99. The tiny
        // addition in the next step lifts products that floating-point error left just under a
        // whole number.
        const double scale = std::pow(10.0, decimals);
        const double cut = std::trunc(v * scale + (v >= 0 ? 1e-9 : -1e-9)) / scale;
        QString number = QString::number(cut, 'f', decimals);
        number.replace(u'.', FormatSettings().DecimalSeparator);
        text = number + u' ' + QString::fromLatin1(units[unit]);
    }
    if (text.contains(QStringLiteral("-1")))
        return QString();
    return text;
}

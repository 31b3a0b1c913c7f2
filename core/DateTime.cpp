/*
 * Turns day counts into calendar fields and back, writes them as text by a pattern, and parses
 * such text. Decoding goes through splitValue, which rounds to the millisecond and raises
 * EInvalidOp outside the calendar, then through civilFromDays; encoding takes the opposite way
 * through the Try functions and ends in ComposeDateTime. FormatDateTime decodes the value once and
 * lets PatternWriter walk the pattern, which may lead it on into the patterns of the settings.
 * TryStrToDateTime moves one Scanner over the text, first as a date and, if that fails, from the
 * start again as a time. The only state shared between calls is the atomic clock offset that Now()
 * adds.
 */
#include "DateTime.h"

#include "Format.h"

#include <QDateTime>

#include <atomic>

#include <cmath>
#include <ctime>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // Years are counted from March here, so January and February belong to the year before. The
    // leap day then comes last in its year and shifts no other month.
    y -= m <= 2;
    // An era is 400 years. Integer division rounds toward zero, so negative years are lowered by
    // 399 first to get the floor; yoe then stays within 0..399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Day of the March-based year, 0 for 1 March. The 153/5 term adds up the month lengths: for 1
    // May the month index is 2 and (306 + 2) / 5 = 61, the days of March and April.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 the days from 0000-03-01 to
    // 1970-01-01. That date has era 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same March-based years and 400-year eras.
void civilFromDays(qint64 z, int& year, int& month, int& day)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: for doe 146096 the sum is 146096 - 100 + 4 - 1 = 145999, which gives year 399,
    // where 146000 would give 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Undoes the month formula: day 61 gives (305 + 2) / 153 = 2, which is May, counted from March
    // as 0.
    const qint64 mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year that follows their March-based year.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

constexpr qint64 MinDay = -693593; // 0001-01-01
constexpr qint64 MaxDay = 2958465; // 9999-12-31

[[noreturn]] void invalidOp()
{
    throw EInvalidOp("Invalid floating point operation");
}

// Whole days and milliseconds of the day of a value, the milliseconds rounded.
void splitValue(TDateTime value, qint64& days, int& msOfDay)
{
    // NaN fails every comparison, so it has to be caught by isfinite. The limits are a day wide of
    // the calendar because the fraction comes on top of the day: -693593.25 is still 06:00 on the
    // first day. The exact check follows on the whole day.
    if (!std::isfinite(value) || value < MinDay - 1.0 || value > MaxDay + 1.0)
        invalidOp();
    // Truncation goes toward zero and the fraction loses its sign, so -1.25 splits into day -1 and
    // 21600000 ms, which is 06:00.
    double whole = std::trunc(value);
    double ms = std::round(std::fabs(value - whole) * MSecsPerDay);
    // A fraction just below a full day can round up to 86400000 ms. The result has to stay below
    // that, or DecodeDateTime would answer hour 24.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        whole += value < 0 ? -1 : 1;
    }
    // Checked again because the rounding may have moved the day past the end of the calendar.
    if (whole < MinDay || whole > MaxDay)
        invalidOp();
    days = static_cast<qint64>(whole);
    msOfDay = static_cast<int>(ms);
}

QString pad(int value, int width)
{
    return QString::number(value).rightJustified(width, '0');
}

// Appends the number with leading zeros to the width, without a text of its
// own (dates of long lists are formatted by the hundred thousand).
void appendPadded(QString& out, int value, int width)
{
    // Negative numbers go to pad, since the cast to quint64 below would turn them into huge ones.
    if (value < 0) {
        out += pad(value, width);
        return;
    }
    // Twenty characters hold the longest quint64. The digits come last one first, so they are
    // written from the end of the buffer.
    char digits[20];
    int n = DecimalDigitsReversed(quint64(value), digits);
    for (int i = n; i < width; ++i)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Answers 0 for a month outside 1..12, so that no day can fit into it.
int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Answers false and leaves the value untouched when a field is out of range. The month is checked
// before DaysInMonth is asked, and 29 February passes in leap years only.
bool TryEncodeDate(int year, int month, int day, TDateTime& value)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // daysFromCivil counts from 1970, TDateTime from 1899-12-30; adding 25569 joins the two, so
    // 1970-01-01 becomes 0 + 25569.
    value = static_cast<double>(daysFromCivil(year, month, day) + static_cast<qint64>(UnixDateDelta));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime v;
    if (!TryEncodeDate(year, month, day, v))
        throw EConvertError("Invalid argument to date encode");
    return v;
}

// The result is always below 1, as hour 24 and second 60 are refused: 06:00 gives 21600000 /
// 86400000 = 0.25, and 23:59:59.999 is the largest time. On failure the value stays untouched.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& value)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        return false;
    value = (((hour * 60 + minute) * 60 + second) * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime v;
    if (!TryEncodeTime(hour, minute, second, msec, v))
        throw EConvertError("Invalid argument to time encode");
    return v;
}

// Uses only the whole part of the first argument and only the size of the fraction of the second,
// so complete date-times may be passed for either. Day -1 with 0.25 gives -1.25, and so does day
// -1 with -0.25.
TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    date = std::trunc(date);
    time = std::fabs(time - std::trunc(time));
    return date < 0 ? date - time : date + time;
}

// All fields come from one rounded split, so the date and the time always belong together. For
// DayOfWeek the remainder is lifted by 7 and taken again because it can be negative before day 0:
// day -7 gives -1, then 6, and so 7, a Saturday.
TDateTimeFields DecodeDateTime(TDateTime value)
{
    qint64 days;
    int ms;
    splitValue(value, days, ms);
    TDateTimeFields f;
    civilFromDays(days - static_cast<qint64>(UnixDateDelta), f.Year, f.Month, f.Day);
    // For 45296789 ms the four steps give 12, 34, 56 and 789.
    f.Hour = ms / 3600000;
    f.Minute = ms / 60000 % 60;
    f.Second = ms / 1000 % 60;
    f.MSec = ms % 1000;
    // 1899-12-30 (day 0) was a Saturday.
    f.DayOfWeek = static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
    return f;
}

// Takes part in the rounding of DecodeDateTime: a positive value less than half a millisecond
// before midnight answers the next day, where std::trunc would still give the old one.
void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const TDateTimeFields f = DecodeDateTime(value);
    year = f.Year;
    month = f.Month;
    day = f.Day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    const TDateTimeFields f = DecodeDateTime(value);
    hour = f.Hour;
    minute = f.Minute;
    second = f.Second;
    msec = f.MSec;
}

// DayOfWeek is ignored, as the date alone decides it. Raises EConvertError when a date or time
// field is out of range.
TDateTime EncodeDateTime(const TDateTimeFields& f)
{
    return ComposeDateTime(EncodeDate(f.Year, f.Month, f.Day),
                           EncodeTime(f.Hour, f.Minute, f.Second, f.MSec));
}

int DayOfWeek(TDateTime value)
{
    return DecodeDateTime(value).DayOfWeek;
}

// Raises EInvalidOp outside the calendar. 25569.5, noon on 1970-01-01, gives 43200000.
qint64 DateTimeToUnixMSecs(TDateTime value)
{
    qint64 days;
    int ms;
    splitValue(value, days, ms);
    // Also before 1899-12-30 the fraction is the time of that day.
    return (days - static_cast<qint64>(UnixDateDelta)) * 86400000LL + ms;
}

// Does not check the calendar range; a value beyond it raises only when it is decoded later.
TDateTime UnixMSecsToDateTime(qint64 msecs)
{
    const qint64 dayMs = 86400000LL;
    qint64 days = msecs / dayMs;
    qint64 rest = msecs % dayMs;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest. -1 becomes
    // 86399999 ms of the day before, 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += dayMs;
        --days;
    }
    days += static_cast<qint64>(UnixDateDelta);
    return ComposeDateTime(static_cast<double>(days), rest / MSecsPerDay);
}

namespace {

double OffsetFromEnvironment()
{
    bool ok = false;
    const double days = qEnvironmentVariable("HARROWMERE_CLOCK_OFFSET_DAYS").toDouble(&ok);
    return ok && std::isfinite(days) ? days : 0;
}

// The environment is read once, at the first use of the offset; changing the variable afterwards
// has no effect. Being a local static, the offset is initialised only once even when several
// threads arrive together.
std::atomic<double>& ClockOffset()
{
    static std::atomic<double> offset{OffsetFromEnvironment()};
    return offset;
}

} // namespace

// Replaces the whole offset, including one from the environment. Infinite values and NaN become 0,
// as Now() could not round them to milliseconds.
void SetClockOffsetDays(double pDays)
{
    ClockOffset().store(std::isfinite(pDays) ? pDays : 0);
}

double ClockOffsetDays()
{
    return ClockOffset().load();
}

TDateTime Now()
{
    // Loaded once, so that the test and the sum below use the same offset even if another thread
    // changes it in between.
    const double offset = ClockOffset().load();
    // The date and the time are taken from this single reading; two readings around midnight could
    // pair the old day with the new time.
    QDateTime now = QDateTime::currentDateTime();
    if (offset != 0)
        now = now.addMSecs(static_cast<qint64>(std::llround(offset * MSecsPerDay)));
    const QDate d = now.date();
    const QTime t = now.time();
    return ComposeDateTime(EncodeDate(d.year(), d.month(), d.day()),
                           EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}

TDateTime Today()
{
    return std::trunc(Now());
}

// ---------------------------------------------------------------------------
// The pattern engine.

namespace {

// Writes one value by a pattern into out. The constructor decodes the value, so a date outside the
// calendar raises EInvalidOp whatever the pattern holds. The settings are kept by reference and
// must outlive the writer.
class PatternWriter {
public:
    PatternWriter(TDateTime value, const TFormatSettings& fs) : fs(fs), f(DecodeDateTime(value))
    {
        out.reserve(32);
    }

    // Calls itself for the letters that stand for a pattern of the settings, and all levels write
    // to the same out. Below the second nested level nothing is written.
    void append(const QString& pattern, int depth)
    {
        // Settings patterns may name other patterns ("c", "t"); two levels are
        // all a sensible pattern needs, and the limit stops loops.
        if (depth > 2)
            return;
        const int n = pattern.size();
        int i = 0;
        // The last letter token of this pattern. Separators and quoted text leave it alone, so in
        // "hh:mm" the m run still sees the hour before it.
        QChar lastToken;
        while (i < n) {
            const QChar c = pattern[i];
            const QChar u = c.toUpper();
            // Quoted text is copied without its quotes. If the closing quote is missing, the rest
            // of the pattern is literal.
            if (c == '"' || c == '\'') {
                int j = i + 1;
                while (j < n && pattern[j] != c)
                    ++j;
                out += QStringView(pattern).mid(i + 1, j - i - 1);
                i = j < n ? j + 1 : n;
                continue;
            }
            QChar token = u;
            if (u >= 'A' && u <= 'Z') {
                // The run is recorded as N, so only the first m run after an hour means minutes:
                // in "hh:mm mm" the second one is the month.
                if (u == 'M' && lastToken == 'H')
                    token = 'N';
                lastToken = token;
            }
            const int count = runLength(pattern, i);
            switch (token.unicode()) {
            // Takes one letter only, so "cc" writes the date twice.
            case 'C':
                append(fs.ShortDateFormat, depth + 1);
                if (f.Hour || f.Minute || f.Second || f.MSec) {
                    out += ' ';
                    append(fs.LongTimeFormat, depth + 1);
                }
                i += 1;
                break;
            // Runs longer than six count as six but are consumed whole. The name lists start with
            // Sunday at index 0, hence DayOfWeek - 1.
            case 'D': {
                const int k = std::min(count, 6);
                if (k <= 2)
                    appendPadded(out, f.Day, k);
                else if (k == 3)
                    out += fs.ShortDayNames.value(f.DayOfWeek - 1);
                else if (k == 4)
                    out += fs.LongDayNames.value(f.DayOfWeek - 1);
                else if (k == 5)
                    append(fs.ShortDateFormat, depth + 1);
                else
                    append(fs.LongDateFormat, depth + 1);
                i += count;
                break;
            }
            case 'M':
                if (count <= 2)
                    appendPadded(out, f.Month, count);
                else if (count == 3)
                    out += fs.ShortMonthNames.value(f.Month - 1);
                else
                    out += fs.LongMonthNames.value(f.Month - 1);
                i += count;
                break;
            // One or two letters give two digits, 2005 as "05"; three or more give the padded
            // four-digit year.
            case 'Y':
                if (count <= 2)
                    appendPadded(out, f.Year % 100, 2);
                else
                    appendPadded(out, f.Year, 4);
                i += count;
                break;
            case 'E':
                out += QString::number(f.Year);
                i += count;
                break;
            case 'G':
                i += count; // no eras in the Gregorian calendar
                break;
            case 'H': {
                int h = f.Hour;
                // Only the rest of this same pattern is searched, so a marker standing before the
                // hour leaves it on 24 hours. On the 12-hour clock 0 becomes 12, 12 stays 12 and
                // 13 becomes 1.
                if (hasHalfDayMarker(pattern, i + count)) {
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                appendPadded(out, h, std::min(count, 2));
                i += count;
                break;
            }
            case 'N':
                appendPadded(out, f.Minute, std::min(count, 2));
                i += count;
                break;
            case 'S':
                appendPadded(out, f.Second, std::min(count, 2));
                i += count;
                break;
            case 'Z':
                // With z or zz the 7th millisecond is "7", with zzz it is "007".
                appendPadded(out, f.MSec, count <= 2 ? 1 : 3);
                i += count;
                break;
            case 'T':
                append(count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, depth + 1);
                i += count;
                break;
            case 'A':
                i += appendHalfDay(pattern, i);
                break;
            // An unquoted slash or colon stands for the separator of the settings; a null
            // separator writes nothing.
            case '/':
                if (!fs.DateSeparator.isNull())
                    out += fs.DateSeparator;
                i += 1;
                break;
            case ':':
                if (!fs.TimeSeparator.isNull())
                    out += fs.TimeSeparator;
                i += 1;
                break;
            default:
                out += c;
                i += 1;
            }
        }
    }

    QString out;

private:
    static int runLength(const QString& p, int i)
    {
        const QChar u = p[i].toUpper();
        int j = i + 1;
        while (j < p.size() && p[j].toUpper() == u)
            ++j;
        return j - i;
    }

    static bool startsWithAt(const QString& p, int i, const char* text)
    {
        return QStringView(p).mid(i).startsWith(QLatin1String(text), Qt::CaseInsensitive);
    }

    // Skips quoted text, so a literal 'am/pm' does not switch the hour to the 12-hour clock.
    static bool hasHalfDayMarker(const QString& p, int from)
    {
        QChar quote;
        for (int i = from; i < p.size(); ++i) {
            const QChar c = p[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == '"' || c == '\'')
                quote = c;
            else if (startsWithAt(p, i, "am/pm") || startsWithAt(p, i, "a/p") || startsWithAt(p, i, "ampm"))
                return true;
        }
        return false;
    }

    // Writes the half-day marker at position i; answers the characters used.
    int appendHalfDay(const QString& p, int i)
    {
        const bool pm = f.Hour >= 12;
        if (startsWithAt(p, i, "am/pm")) {
            // The case of the pattern's letters is the case of the marker.
            const QString src = pm ? p.mid(i + 3, 2) : p.mid(i, 2);
            out += src[0].isLower() ? QString(pm ? "pm" : "am") : QString(pm ? "PM" : "AM");
            return 5;
        }
        if (startsWithAt(p, i, "a/p")) {
            const QChar src = pm ? p[i + 2] : p[i];
            out += src.isLower() ? QChar(pm ? 'p' : 'a') : QChar(pm ? 'P' : 'A');
            return 3;
        }
        if (startsWithAt(p, i, "ampm")) {
            out += pm ? fs.TimePMString : fs.TimeAMString;
            return 4;
        }
        // A lone a is plain text. Answering at least 1 keeps the loop in append moving.
        out += p[i];
        return 1;
    }

    const TFormatSettings& fs;
    TDateTimeFields f;
};

} // namespace

QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& settings)
{
    PatternWriter w(value, settings);
    w.append(pattern.isEmpty() ? QStringLiteral("c") : pattern, 0);
    return w.out;
}

QString FormatDateTime(const QString& pattern, TDateTime value)
{
    return FormatDateTime(pattern, value, FormatSettings());
}

// ---------------------------------------------------------------------------
// The parser.

namespace {

enum class DateOrder { DMY, MDY, YMD };

// The first d, m or y outside quotes decides: "yyyy-mm-dd" is YMD, "dd.mm.yyyy" is DMY. Without
// such a letter the order is DMY.
DateOrder dateOrder(const QString& shortDateFormat)
{
    bool quoted = false;
    for (QChar c : shortDateFormat) {
        if (c == '\'' || c == '"')
            quoted = !quoted;
        if (quoted)
            continue;
        const QChar u = c.toUpper();
        if (u == 'D')
            return DateOrder::DMY;
        if (u == 'M')
            return DateOrder::MDY;
        if (u == 'Y')
            return DateOrder::YMD;
    }
    return DateOrder::DMY;
}

// A read position on a text that must outlive it. Each reading method skips blanks first and may
// leave the position moved even when it fails, so a caller that wants to try another reading has
// to put pos back.
class Scanner {
public:
    Scanner(const QString& t) : text(t) {}

    void skipBlanks()
    {
        // Direction marks that some locales put around fields count as blanks.
        while (pos < text.size() && (text[pos].isSpace() || text[pos].category() == QChar::Other_Format))
            ++pos;
    }
    bool atEnd() const { return pos >= text.size(); }

    // Up to maxDigits ASCII digits; answers the digit count (0: none there).
    int number(int& value, int maxDigits = 4)
    {
        skipBlanks();
        int digits = 0;
        value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // A longer run of digits is refused, not cut: "20151" answers 0. The limit also keeps
            // the value from overflowing.
            if (++digits > maxDigits)
                return 0;
            value = value * 10 + (text[pos].unicode() - '0');
            ++pos;
        }
        return digits;
    }

    bool character(QChar c)
    {
        skipBlanks();
        if (c.isNull() || pos >= text.size() || text[pos] != c)
            return false;
        ++pos;
        return true;
    }

    bool word(const QString& w)
    {
        skipBlanks();
        // An empty word has to be refused, as every text starts with it and an empty AM setting
        // would match anywhere. Only the start is compared; a letter may follow the word.
        if (w.isEmpty() || !QStringView(text).mid(pos).startsWith(w, Qt::CaseInsensitive))
            return false;
        pos += w.size();
        return true;
    }

    const QString& text;
    int pos = 0;
};

// Years written with three or more digits stand as they are. In 2024 with a window of 50 the
// earliest year is 1974: 15 becomes 1915 and, being too early, 2015, while 80 becomes 1980. With a
// window of 0 the year stays in the current century.
int expandYear(int year, int digits, const TFormatSettings& fs)
{
    if (digits > 2)
        return year;
    const int current = QDate::currentDate().year();
    const int window = fs.TwoDigitYearCenturyWindow;
    int century = current - window;
    year += (century / 100) * 100;
    if (window > 0 && year < century)
        year += 100;
    return year;
}

bool scanDate(Scanner& s, TDateTime& date, const TFormatSettings& fs)
{
    int n1, n2, n3 = 0;
    const int d1 = s.number(n1);
    if (!d1 || !s.character(fs.DateSeparator))
        return false;
    const int d2 = s.number(n2);
    if (!d2)
        return false;
    int d3 = 0;
    // A failed look for the second separator may have skipped blanks, so the position goes back to
    // just after the second number.
    const int afterTwo = s.pos;
    if (s.character(fs.DateSeparator)) {
        d3 = s.number(n3);
        if (!d3)
            return false;
    } else {
        s.pos = afterTwo;
    }
    int y, m, d, yDigits;
    switch (dateOrder(fs.ShortDateFormat)) {
    case DateOrder::YMD:
        if (d3) {
            y = n1, yDigits = d1, m = n2, d = n3;
        } else {
            // Two numbers are month and day in this order. The current year is passed as four
            // digits so that expandYear leaves it alone.
            y = QDate::currentDate().year(), yDigits = 4, m = n1, d = n2;
        }
        break;
    case DateOrder::MDY:
        m = n1, d = n2;
        y = d3 ? n3 : QDate::currentDate().year();
        yDigits = d3 ? d3 : 4;
        break;
    default:
        d = n1, m = n2;
        y = d3 ? n3 : QDate::currentDate().year();
        yDigits = d3 ? d3 : 4;
    }
    y = expandYear(y, yDigits, fs);
    // A date separator may end the date ("31.12.2015.").
    const int end = s.pos;
    if (!s.character(fs.DateSeparator))
        s.pos = end;
    return TryEncodeDate(y, m, d, date);
}

// Answers 0 for none, 1 for AM, 2 for PM.
int scanHalfDay(Scanner& s, const TFormatSettings& fs)
{
    // The markers of the settings come first, but plain AM and PM are understood with any
    // settings.
    if (s.word(fs.TimeAMString) || s.word("AM"))
        return 1;
    if (s.word(fs.TimePMString) || s.word("PM"))
        return 2;
    return 0;
}

// The marker may stand before or after the time, "PM 3:15" or "3:15 PM". Once a separator is
// found, a number has to follow it.
bool scanTime(Scanner& s, TDateTime& time, const TFormatSettings& fs)
{
    int halfDay = scanHalfDay(s, fs);
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!s.number(h, 2))
        return false;
    bool minutes = false;
    if (s.character(fs.TimeSeparator)) {
        if (!s.number(m, 2))
            return false;
        minutes = true;
        if (s.character(fs.TimeSeparator)) {
            if (!s.number(sec, 2))
                return false;
            if (s.character(fs.DecimalSeparator)) {
                int digits = s.number(ms, 3);
                if (!digits)
                    return false;
                // Fills the fraction up to three places: ".5" is read as 5 with one digit and
                // becomes 500 ms.
                while (digits++ < 3)
                    ms *= 10;
            }
        }
    }
    if (!halfDay)
        halfDay = scanHalfDay(s, fs);
    // A bare number is no time: "7" fails, "7 PM" is accepted.
    if (!minutes && !halfDay)
        return false;
    if (halfDay) {
        if (h < 1 || h > 12)
            return false;
        // 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15.
        h = h % 12 + (halfDay == 2 ? 12 : 0);
    }
    return TryEncodeTime(h, m, sec, ms, time);
}

} // namespace

// The value is written only on success. A text with a time alone gives that time on day 0.
bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    Scanner s(text);
    TDateTime date = 0, time = 0;
    if (scanDate(s, date, settings)) {
        s.skipBlanks();
        // After a date the rest must be empty or a time; the text is not tried again as a time
        // alone.
        if (!s.atEnd() && !scanTime(s, time, settings))
            return false;
    } else {
        s.pos = 0;
        if (!scanTime(s, time, settings))
            return false;
        date = 0;
    }
    // Only blanks may follow, so trailing text makes the whole text fail.
    s.skipBlanks();
    if (!s.atEnd())
        return false;
    value = ComposeDateTime(date, time);
    return true;
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings)
{
    TDateTime v;
    if (!TryStrToDateTime(text, v, settings))
        throw EConvertError("'" + text + "' is not a valid date and time");
    return v;
}

TDateTime StrToDateTime(const QString& text)
{
    return StrToDateTime(text, FormatSettings());
}

/*
 * Provides text helpers for comparing, searching, trimming, replacing, splitting, regular
 * expressions and number or date parsing, and keeps stored secrets encrypted. Nearly all of them
 * work on their arguments alone; numeric and date parsing also depends on the current
 * FormatSettings, and the secrets on the installation's key. Two kinds of case-insensitivity occur
 * side by side: the local ascii helpers fold only a to z, while Qt's comparison folds other
 * letters too, so swapping one for the other changes results. Position functions count from 1 and
 * answer 0 for "not found". Patterns go through one compile step that turns a bad pattern into an
 * exception.
 */
#include "StringUtils.h"

#include "DateTime.h"
#include "Format.h"
#include "FormatSettings.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Upper and lower case ASCII letters lie 32 apart, so "a" (97) becomes "A" (65). Other characters,
// such as "é", come back unchanged.
QChar asciiUpper(QChar c)
{
    return (c >= 'a' && c <= 'z') ? QChar(c.unicode() - 32) : c;
}

bool asciiEqualIgnoreCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i]))
            return false;
    return true;
}

// Keeps the length, since each character maps to exactly one; PosIgnoreCase relies on this when it
// uses a position in the converted text for the original.
QString asciiUpperText(const QString& text)
{
    QString r = text;
    for (QChar& c : r)
        c = asciiUpper(c);
    return r;
}

// The size check comes first because right() needs a length that fits into the text.
bool endsWithAscii(const QString& text, const QString& suffix)
{
    if (suffix.size() > text.size())
        return false;
    return asciiEqualIgnoreCase(QStringView(text).right(suffix.size()), suffix);
}

bool startsIgnoringCase(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Qt reports a bad pattern only through isValid() and would then simply match nothing. Throwing
// here lets callers tell a faulty pattern from a text without a match.
QRegularExpression compile(const QString& pattern, QRegularExpression::PatternOptions options)
{
    QRegularExpression re(pattern, options);
    if (!re.isValid())
        throw ERegularExpressionError(re.errorString() + " at offset " +
                                      QString::number(re.patternErrorOffset()) + " of the pattern " +
                                      pattern);
    return re;
}

// Turns the number into a label that goes into both encryption and decryption, high byte first:
// 0x0102 appends the bytes 1 and 2. The wording and the byte order belong to the stored format, so
// changing either one changes what existing secrets are decrypted with.
QByteArray secretKind(quint16 key)
{
    QByteArray aad("stored secret ");
    aad.append(static_cast<char>(key >> 8));
    aad.append(static_cast<char>(key & 0xFF));
    return aad;
}

} // namespace

EInvalidEnumArgumentException::EInvalidEnumArgumentException(const QString& argumentName)
    : EInvalidArgumentValue(QStringLiteral("Invalid enum argument: %1").arg(argumentName))
{
}

// ---- Comparison and search ----

bool EqualStrings(const QString& a, const QString& b, bool ignoreCase)
{
    // Folds case for all letters, so "É" equals "é" here, unlike in the overload with flags.
    return QString::compare(a, b, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

bool EqualStrings(const QString& a, const QString& b, TEqualStringsFlag flags)
{
    QString x = a, y = b;
    // Quotes come off before the comparison, and from each side on its own, so a quoted text can
    // equal an unquoted one: "Ab" in quotes equals a bare ab when both flags are set.
    if (flags & esStripQuotes) {
        x = StripEnclosingChar(x, '"');
        y = StripEnclosingChar(y, '"');
    }
    return (flags & esIgnoreCase) ? asciiEqualIgnoreCase(x, y) : x == y;
}

// Walks both texts in step and compares runs of digits as numbers wherever both sides have one, so
// "file9" sorts before "file10". The first difference decides. Digit runs are never converted to
// an integer, so their length can't overflow anything.
int CompareTextLogical(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            // Compare by value: leading zeros skipped, then length, then digits.
            qsizetype ia = i, jb = j;
            // Stops one short of the end so that a run of zeros keeps one digit: "000" compares as
            // "0".
            while (ia < ie - 1 && a[ia] == u'0')
                ++ia;
            while (jb < je - 1 && b[jb] == u'0')
                ++jb;
            // Without leading zeros the longer run is the larger number: in "10" against "9" the
            // lengths 2 and 1 decide, and digits are compared only for equal lengths.
            const qsizetype la = ie - ia, lb = je - jb;
            if (la != lb)
                return la < lb ? -1 : 1;
            for (qsizetype k = 0; k < la; ++k) {
                if (a[ia + k] != b[jb + k])
                    return a[ia + k] < b[jb + k] ? -1 : 1;
            }
            // Equal values continue behind both runs, which may differ in length: "a007b" and
            // "a7b" compare as equal, so 0 doesn't mean that the texts are identical.
            i = ie;
            j = je;
            continue;
        }
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up without a difference, so the one with characters left sorts later.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool StartsWithText(const QString& text, const QString& prefix, bool caseSensitive)
{
    return text.startsWith(prefix, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

bool EndsWithText(const QString& text, const QString& suffix, bool caseSensitive)
{
    if (suffix.size() > text.size())
        return false;
    return caseSensitive ? text.endsWith(suffix) : endsWithAscii(text, suffix);
}

bool IsEnclosedBy(const QString& text, const QString& enclosing)
{
    // The start and the end may be the same characters, so a text consisting of a single "%"
    // counts as enclosed by "%".
    return startsIgnoringCase(text, enclosing) && endsWithAscii(text, enclosing);
}

bool TextContains(const QString& text, const QString& part, bool ignoreCase)
{
    return text.contains(part, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool ContainsChar(const QString& text, QChar c)
{
    return text.contains(c);
}

bool ContainsAnyOf(const QString& text, const QString& chars)
{
    for (QChar c : chars)
        if (text.contains(c))
            return true;
    return false;
}

bool HasWildcards(const QString& text)
{
    return text.contains('*') || text.contains('?');
}

bool IsWildcardChar(const QChar* c)
{
    return c && (*c == '*' || *c == '?');
}

// Finds the part at or after the 1-based start, ignoring the case of ASCII letters only. A start
// outside the text or an empty part gives 0. Qt's -1 for "not found" becomes 0 through the final +
// 1.
int PosIgnoreCase(const QString& text, const QString& part, int startOffset)
{
    if (startOffset < 1 || startOffset > text.size() || part.isEmpty())
        return 0;
    return static_cast<int>(asciiUpperText(text).indexOf(asciiUpperText(part), startOffset - 1)) + 1;
}

int LastPos(const QString& text, const QString& part)
{
    if (part.isEmpty())
        return 0;
    return static_cast<int>(text.lastIndexOf(part)) + 1;
}

int CountCharOccurrences(const QString& text, QChar c)
{
    return static_cast<int>(text.count(c));
}

int CountSubstringOccurrences(const QString& text, const QString& part)
{
    if (part.isEmpty())
        return 0;
    int count = 0;
    // Continues behind each hit, so hits don't overlap: "aa" occurs twice in "aaaa". The check for
    // an empty part above is needed because the search would otherwise never advance.
    for (qsizetype i = text.indexOf(part); i >= 0; i = text.indexOf(part, i + part.size()))
        ++count;
    return count;
}

// Checks single characters, not the form of a number: a sign or an exponent makes it false, while
// separators, when allowed, may stand anywhere and repeat.
bool IsNumericText(const QString& text, bool allowSeparators)
{
    if (text.isEmpty())
        return false;
    const TFormatSettings& fs = FormatSettings();
    for (QChar c : text) {
        if (c.isDigit())
            continue;
        if (allowSeparators && (c == fs.DecimalSeparator || c == fs.ThousandSeparator))
            continue;
        return false;
    }
    return true;
}

// ---- Building and trimming ----

QString EnsureLeadingChar(const QString& text, QChar c)
{
    // An empty text stays empty here and in EnsureTrailingChar, so an unset path or value doesn't
    // turn into a lone delimiter.
    if (text.isEmpty() || text.front() == c)
        return text;
    return c + text;
}

QString EnsureTrailingChar(const QString& text, QChar c)
{
    if (text.isEmpty() || text.back() == c)
        return text;
    return text + c;
}

QString EnsureEnclosingChar(const QString& text, QChar c)
{
    return EnsureTrailingChar(EnsureLeadingChar(text, c), c);
}

QString RemoveLeadingChar(const QString& text, QChar c)
{
    return !text.isEmpty() && text.front() == c ? text.mid(1) : text;
}

QString RemoveTrailingChar(const QString& text, QChar c)
{
    return !text.isEmpty() && text.back() == c ? text.left(text.size() - 1) : text;
}

// Removes one layer only, and only when both ends carry the character. A text that is just that
// character becomes empty, which needs its own case because one character serves as both ends.
QString StripEnclosingChar(const QString& text, QChar c)
{
    if (text.isEmpty() || text.front() != c || text.back() != c)
        return text;
    if (text.size() == 1)
        return QString();
    return text.mid(1, text.size() - 2);
}

QString EnsurePrefix(const QString& text, const QString& prefix)
{
    // The prefix test ignores case and the existing spelling is kept: with the prefix "HTTP:", the
    // text "http:x" is returned as it is.
    if (text.isEmpty() || startsIgnoringCase(text, prefix))
        return text;
    return prefix + text;
}

QString EnsureSuffix(const QString& text, const QString& suffix)
{
    if (text.isEmpty() || endsWithAscii(text, suffix))
        return text;
    return text + suffix;
}

QString RemovePrefix(const QString& text, const QString& prefix)
{
    return !prefix.isEmpty() && startsIgnoringCase(text, prefix) ? text.mid(prefix.size()) : text;
}

QString RemoveSuffix(const QString& text, const QString& suffix)
{
    return !suffix.isEmpty() && endsWithAscii(text, suffix) ? text.left(text.size() - suffix.size()) : text;
}

QString RemoveAllLeading(const QString& text, const QString& prefix)
{
    // An empty prefix matches everywhere without moving start, so the loop below would never end.
    if (prefix.isEmpty())
        return text;
    qsizetype start = 0;
    while (QStringView(text).mid(start).startsWith(prefix, Qt::CaseInsensitive))
        start += prefix.size();
    return text.mid(start);
}

QString RemoveAllTrailing(const QString& text, const QString& suffix)
{
    if (suffix.isEmpty())
        return text;
    qsizetype end = text.size();
    // Compares with regard to case, unlike RemoveAllLeading. Repeated suffixes go one by one:
    // "a\\\\" style runs of a delimiter shrink until another character ends the text.
    while (QStringView(text).left(end).endsWith(suffix))
        end -= suffix.size();
    return text.left(end);
}

QString JoinWithSeparator(const QString& first, const QString& second, const QString& separator)
{
    if (second.isEmpty())
        return first;
    if (first.isEmpty())
        return second;
    // A separator on either side is enough, so "a/" and "b" as well as "a" and "/b" give "a/b".
    // Separators on both sides are both kept.
    if (separator.isEmpty() || first.endsWith(separator, Qt::CaseInsensitive) ||
        second.startsWith(separator, Qt::CaseInsensitive))
        return first + second;
    return first + separator + second;
}

QString JoinQuoted(const QStringList& list, const QString& separator, const QString& quote)
{
    QString result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            result += separator;
        result += quote + list[i] + quote;
    }
    return result;
}

QString RepeatString(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    QString result;
    result.reserve(text.size() * count);
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

QString DoubleEachChar(const QString& text, QChar c)
{
    QString result = text;
    // The replacement goes on behind the inserted pair, so new characters aren't doubled again:
    // "it's" with an apostrophe gives "it''s".
    result.replace(c, QString(2, c));
    return result;
}

// Answers the text before the n-th occurrence: "a;b;c" with ";" and 2 gives "a;b". With fewer
// occurrences, or n below 1, the whole text comes back.
QString CopyBeforeNthChar(const QString& text, QChar c, int n)
{
    int seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == c && ++seen == n)
            return text.left(i);
    return text;
}

QString ExtractAfterLastDelimiter(const QString& text, const QString& delimiter)
{
    const qsizetype pos = delimiter.isEmpty() ? -1 : text.lastIndexOf(delimiter);
    return pos < 0 ? text : text.mid(pos + 1);
}

// Only CR LF ends a line here. A text without one gives an empty result, and DeleteFirstLine
// leaves such a text alone, so a loop over the two has to treat the unterminated rest itself.
QString GetFirstLine(const QString& text)
{
    const qsizetype pos = text.indexOf("\r\n");
    return pos < 0 ? QString() : text.left(pos);
}

void DeleteFirstLine(QString& text)
{
    const qsizetype pos = text.indexOf("\r\n");
    if (pos >= 0)
        text.remove(0, pos + 2);
}

QString CleanMenuCaption(const QString& caption)
{
    QString result = caption;
    result.remove('&');
    result.replace('_', ' ');
    // Repeats so that several groups of dots go as well; "&Save_as..." ends up as "Save as".
    while (result.endsWith("..."))
        result.chop(3);
    return result;
}

// ---- Replacing ----

QString ReplaceAllIgnoreCase(const QString& text, const QString& oldText, const QString& newText)
{
    // Qt would insert the new text between all characters when asked to replace an empty text.
    if (oldText.isEmpty())
        return text;
    QString result = text;
    result.replace(oldText, newText, Qt::CaseInsensitive);
    return result;
}

void ReplaceInPlace(QString& text, const QString& oldText, const QString& newText)
{
    text = ReplaceAllIgnoreCase(text, oldText, newText);
}

void ReplaceAllOfArray(QString& text, const QStringList& oldTexts, const QString& newText)
{
    // Replacements run one after the other on the changed text, so a later entry can also match
    // what an earlier one put in.
    for (const QString& old : oldTexts)
        if (!old.isEmpty())
            text.replace(old, newText);
}

void ReplaceAllOfArrays(QString& text, const QStringList& oldTexts, const QStringList& newTexts)
{
    // Checked before the first replacement, so text is unchanged when this throws.
    if (oldTexts.size() != newTexts.size())
        throw EInvalidArgumentValue("newTexts", QString::number(newTexts.size()),
                                    "Both arrays must have the same length");
    // Order matters because each pair works on the result of the one before: replacing "a" by "b"
    // and then "b" by "c" turns "a" into "c".
    for (qsizetype i = 0; i < oldTexts.size(); ++i)
        if (!oldTexts[i].isEmpty())
            text.replace(oldTexts[i], newTexts[i]);
}

QString StripChars(const QString& text, const QString& chars)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        if (!chars.contains(c))
            result += c;
    return result;
}

QString ReplaceLineBreaks(const QString& text, QChar c)
{
    const QString with = c.isNull() ? QString() : QString(c);
    QString result = text;
    // The pair has to go first; otherwise CR and LF would each be replaced and one Windows line
    // break would give two characters.
    result.replace("\r\n", with);
    result.replace('\r', with);
    result.replace('\n', with);
    // Joins two neighbouring replacement characters into one, so "a\n\nb" with a space gives "a
    // b". This is a single pass over the whole text: pairs that were there before shrink too, and
    // three in a row become two.
    if (!c.isNull())
        result.replace(QString(2, c), with);
    return result;
}

QString ReplaceNonCharacters(const QString& text, const QString& replacement)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Tests single UTF-16 units, so both halves of a surrogate pair are copied unchanged.
        if ((u >= 0xFDD0 && u <= 0xFDEF) || u == 0xFFFE || u == 0xFFFF)
            result += replacement;
        else
            result += c;
    }
    return result;
}

QString FormatWithEscapes(const QString& format, const QVariantList& args)
{
    QString text = format;
    text.replace("\\t", "\t", Qt::CaseInsensitive);
    text.replace("\\r", "\r", Qt::CaseInsensitive);
    text.replace("\\n", "\n", Qt::CaseInsensitive);
    text.replace("\\\\", "\\");
    // Formatting comes last so that backslashes inside the arguments, such as those of a Windows
    // path, aren't taken for escapes.
    return Format(text, args);
}

// ---- Lists ----

void SplitAndTrimToList(const QString& text, QStringList& list, const QString& separator)
{
    // An empty separator would be found at the same place forever, so the whole trimmed text
    // counts as one entry.
    if (separator.isEmpty()) {
        if (!text.trimmed().isEmpty())
            list.append(text.trimmed());
        return;
    }
    qsizetype start = 0;
    for (qsizetype pos = text.indexOf(separator); pos >= 0; pos = text.indexOf(separator, start)) {
        // Appends to what the list already holds. Empty entries between separators are kept, but
        // an empty last one is dropped: "a; ;b;" split at ";" adds "a", "" and "b".
        list.append(text.mid(start, pos - start).trimmed());
        start = pos + separator.size();
    }
    const QString last = text.mid(start).trimmed();
    if (!last.isEmpty())
        list.append(last);
}

namespace {

// Reads a quoted section starting at the opening quote; doubled quotes stand
// for one. Answers the content and leaves pos behind the closing quote.
QString readQuoted(const QString& text, qsizetype& pos, QChar quote)
{
    QString part;
    // Steps over the opening quote, which the caller has to have checked. Without a closing quote
    // the rest of the text is the content and pos ends at the text's size.
    ++pos;
    while (pos < text.size()) {
        if (text[pos] == quote) {
            if (pos + 1 < text.size() && text[pos + 1] == quote) {
                part += quote;
                pos += 2;
                continue;
            }
            ++pos;
            break;
        }
        part += text[pos++];
    }
    return part;
}

} // namespace

// Splits at delimiters outside quotes. Unlike SplitAndTrimToList it clears the list first and
// keeps an empty item after a final delimiter: "a," gives "a" and "", while an empty text gives no
// item.
void SplitDelimitedQuoted(const QString& text, QStringList& list, QChar delimiter, bool trim, bool keepQuotes,
                          QChar quote)
{
    list.clear();
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        QString item;
        if (text[i] == quote) {
            item = readQuoted(text, i, quote);
            if (keepQuotes)
                item = quote + item + quote;
            // Trims after the quotes were handled, so spaces inside the quotes go only when the
            // quotes themselves are not kept.
            if (trim)
                item = item.trimmed();
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != delimiter) {
                // Jumps over a quoted section in the middle of an item so that a delimiter inside
                // it doesn't end the item. The bounds checks let an unclosed quote run to the end
                // of the text.
                if (text[i] == quote) {
                    ++i;
                    while (i < n && text[i] != quote)
                        ++i;
                }
                if (i < n)
                    ++i;
            }
            item = text.mid(start, i - start);
            if (trim) {
                item = item.trimmed();
                // Reached when blanks stood before the opening quote, which sent the item down the
                // unquoted branch. The quotes are resolved after trimming, and text behind the
                // closing quote is attached to the content.
                if (!keepQuotes && item.startsWith(quote)) {
                    qsizetype pos = 0;
                    const QString content = readQuoted(item, pos, quote);
                    item = content + item.mid(pos);
                }
            }
        }
        list.append(item);
        if (i < n && text[i] == delimiter) {
            ++i;
            if (i == n)
                list.append(QString());
        }
    }
}

// ---- Regular expressions ----

bool HasRegExMatch(const QString& pattern, const QString& text)
{
    return compile(pattern, QRegularExpression::CaseInsensitiveOption).match(text).hasMatch();
}

QString GetRegExGroup(const QString& pattern, const QString& text, int groupIndex)
{
    const QRegularExpression re = compile(pattern, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    // Group 0 is the whole match. A missing match and a group number the pattern doesn't have both
    // give an empty text, as does a group that matched nothing.
    if (!m.hasMatch() || groupIndex < 0 || groupIndex > re.captureCount())
        return QString();
    return m.captured(groupIndex);
}

QString RegExReplace(const QString& text, const QString& pattern, const QString& replacement,
                     bool caseSensitive, bool singleLine)
{
    // With this option "^" and "$" match at each line, not just at the ends of the text;
    // singleLine separately lets "." match line breaks.
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (singleLine)
        options |= QRegularExpression::DotMatchesEverythingOption;
    const QRegularExpression re = compile(pattern, options);
    // Qt writes group references as "\n"; accept "$n" and "${n}" as well.
    QString after;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c == '$' && i + 1 < replacement.size()) {
            const bool braced = replacement[i + 1] == '{';
            qsizetype j = i + (braced ? 2 : 1);
            const qsizetype digits = j;
            while (j < replacement.size() && replacement[j].isDigit())
                ++j;
            // Rewrites only complete references: "$1" becomes "\1" and "${12}" becomes "\12". A
            // "$" without digits or with an unclosed brace is copied literally.
            if (j > digits && (!braced || (j < replacement.size() && replacement[j] == '}'))) {
                after += QChar('\\');
                after += replacement.mid(digits, j - digits);
                // Leaves i on the last character of the reference, the brace or the last digit,
                // because the loop adds 1.
                i = braced ? j : j - 1;
                continue;
            }
        }
        after += c;
    }
    QString result = text;
    result.replace(re, after);
    return result;
}

// ---- Numbers and dates ----

namespace {

bool parseFloat(const QString& text, QChar decimalSeparator, double& value)
{
    QString t = text.trimmed();
    if (decimalSeparator != '.') {
        // With another decimal separator a "." is refused rather than read as one: for ",", the
        // text "1,5" gives 1.5 but "1.5" fails.
        if (t.contains('.'))
            return false;
        t.replace(decimalSeparator, '.');
    }
    static const QRegularExpression number(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)");
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    value = t.toDouble(&ok);
    return ok && std::isfinite(value);
}

} // namespace

double StrToFloatWithSeparator(const QString& text, QChar decimalSeparator)
{
    QString t = text;
    const QChar thousands = FormatSettings().ThousandSeparator;
    // When the locale groups thousands with the very character asked for as
    // decimal separator, removing it would turn 1.5 into 15.
    if (!thousands.isNull() && thousands != decimalSeparator)
        t.remove(thousands);
    double value;
    // The message quotes the text as passed in, not the copy without thousands separators.
    if (!parseFloat(t, decimalSeparator, value))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return value;
}

// Doesn't remove thousands separators, unlike StrToFloatWithSeparator: "1,234.5" with "." as
// decimal separator gives the default value here.
double StrToFloatDefWithSeparator(const QString& text, QChar decimalSeparator, double defaultValue)
{
    double value;
    return parseFloat(text, decimalSeparator, value) ? value : defaultValue;
}

bool TryTextToDateTime(const QString& text, TDateTime& value)
{
    // Cleared first, so value is 0 after each failure; the parser writes to a local variable and
    // only a success is copied over.
    value = 0;
    const TFormatSettings& fs = FormatSettings();
    // A text without the date separator is refused before parsing, so a time alone or a plain
    // number doesn't count as a date.
    if (fs.DateSeparator.isNull() || !text.contains(fs.DateSeparator, Qt::CaseInsensitive))
        return false;
    if (fs.DateSeparator != '\\' && text.contains('\\'))
        return false;
    TDateTime parsed;
    if (!TryStrToDateTime(text, parsed, fs))
        return false;
    value = parsed;
    return true;
}

// ---- Stored secrets ----

QString ScrambleText(const QString& text, quint16 key)
{
    if (text.isEmpty())
        return QString();
    // The key argument isn't the encryption key, which comes from the installation; it only forms
    // the label. UnscrambleText has to be called with the same number. Empty texts are stored as
    // empty, without encryption.
    return TSecretCipher::Encrypt(text.toUtf8(), TSecretCipher::InstallationKey(), secretKind(key));
}

QString UnscrambleText(const QString& scrambled, quint16 key)
{
    if (scrambled.isEmpty())
        return QString();
    QByteArray plain = TSecretCipher::Decrypt(scrambled, TSecretCipher::InstallationKey(), secretKind(key));
    const QString text = QString::fromUtf8(plain);
    // Overwrites the decrypted bytes before the buffer is released. The text is a separate copy
    // made by fromUtf8, so it survives this, and it stays readable in memory for as long as the
    // caller keeps it.
    plain.fill('\0');
    return text;
}

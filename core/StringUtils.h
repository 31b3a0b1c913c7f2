#pragma once

#include "Exceptions.h"
#include "KovTypes.h"
#include "SecretCipher.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// Free text operations used for paths, patterns, SQL literals, captions,
// lists and command output. "Ignoring case" is Unicode case folding unless a
// comment says ASCII folding (only A-Z and a-z match across case).

// An enumeration argument outside its type's range.
class EInvalidEnumArgumentException : public EInvalidArgumentValue {
public:
    // The text "Invalid enum argument: %s" filled with the argument's name.
    explicit EInvalidEnumArgumentException(const QString& argumentName);
};

// A regular expression that does not compile.
class ERegularExpressionError : public Exception {
public:
    using Exception::Exception;
};

// ---- Comparison and search ----

// Flags of the second EqualStrings form.
enum TEqualStringsFlag : unsigned {
    esIgnoreCase = 1,  // ASCII folding
    esStripQuotes = 2, // first strip one enclosing pair of double quotation marks from both
};
bool EqualStrings(const QString& a, const QString& b, bool ignoreCase);
bool EqualStrings(const QString& a, const QString& b, TEqualStringsFlag flags);
inline TEqualStringsFlag operator|(TEqualStringsFlag a, TEqualStringsFlag b)
{
    return static_cast<TEqualStringsFlag>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// Natural order as the file manager sorts: runs of digits compare by value,
// other characters without regard to case. <0, 0 or >0.
int CompareTextLogical(const QString& a, const QString& b);

bool StartsWithText(const QString& text, const QString& prefix, bool caseSensitive);
// ASCII folding when not case-sensitive; a suffix longer than the text never matches.
bool EndsWithText(const QString& text, const QString& suffix, bool caseSensitive);
// Starts with the enclosing text (ignoring case) and ends with it (ASCII folding).
bool IsEnclosedBy(const QString& text, const QString& enclosing);
bool TextContains(const QString& text, const QString& part, bool ignoreCase);
bool ContainsChar(const QString& text, QChar c);
bool ContainsAnyOf(const QString& text, const QString& chars);
bool HasWildcards(const QString& text);
// False for none; true when the character there is "*" or "?".
bool IsWildcardChar(const QChar* c);
// 1-based position of part in text from the 1-based start offset, comparing
// ASCII letters without case; 0 when absent.
int PosIgnoreCase(const QString& text, const QString& part, int startOffset = 1);
// 1-based position of the last occurrence; 0 when absent.
int LastPos(const QString& text, const QString& part);
int CountCharOccurrences(const QString& text, QChar c);
// Non-overlapping occurrences; 0 for an empty part.
int CountSubstringOccurrences(const QString& text, const QString& part);
// True for a non-empty text of decimal digits (any script), and with
// allowSeparators also the locale's decimal and thousand separators.
bool IsNumericText(const QString& text, bool allowSeparators);

// ---- Building and trimming ----

QString EnsureLeadingChar(const QString& text, QChar c);
QString EnsureTrailingChar(const QString& text, QChar c);
QString EnsureEnclosingChar(const QString& text, QChar c);
QString RemoveLeadingChar(const QString& text, QChar c);
QString RemoveTrailingChar(const QString& text, QChar c);
QString StripEnclosingChar(const QString& text, QChar c);
// Prefixes compare ignoring case, suffixes with ASCII folding. An empty text stays empty.
QString EnsurePrefix(const QString& text, const QString& prefix);
QString EnsureSuffix(const QString& text, const QString& suffix);
QString RemovePrefix(const QString& text, const QString& prefix);
QString RemoveSuffix(const QString& text, const QString& suffix);
// Removes the prefix (ignoring case) as long as the text starts with it.
QString RemoveAllLeading(const QString& text, const QString& prefix);
// Removes the suffix (case-sensitive) as long as the text ends with it.
QString RemoveAllTrailing(const QString& text, const QString& suffix);
QString JoinWithSeparator(const QString& first, const QString& second, const QString& separator);
QString JoinQuoted(const QStringList& list, const QString& separator, const QString& quote);
QString RepeatString(const QString& text, int count);
QString DoubleEachChar(const QString& text, QChar c);
QString CopyBeforeNthChar(const QString& text, QChar c, int n);
QString ExtractAfterLastDelimiter(const QString& text, const QString& delimiter);
// The text before the first CR LF; empty when there is none.
QString GetFirstLine(const QString& text);
void DeleteFirstLine(QString& text);
QString CleanMenuCaption(const QString& caption);

// ---- Replacing ----

QString ReplaceAllIgnoreCase(const QString& text, const QString& oldText, const QString& newText);
void ReplaceInPlace(QString& text, const QString& oldText, const QString& newText);
void ReplaceAllOfArray(QString& text, const QStringList& oldTexts, const QString& newText);
void ReplaceAllOfArrays(QString& text, const QStringList& oldTexts, const QStringList& newTexts);
QString StripChars(const QString& text, const QString& chars);
// CR LF, CR and LF become the character (nothing for a null character);
// two adjacent such characters then become one.
QString ReplaceLineBreaks(const QString& text, QChar c);
// The 34 Unicode noncharacters of the basic plane (U+FDD0..U+FDEF, U+FFFE, U+FFFF).
QString ReplaceNonCharacters(const QString& text, const QString& replacement);
// "\t", "\r", "\n" and "\\" (any case) become TAB, CR, LF and a backslash,
// then the format is filled with the arguments.
QString FormatWithEscapes(const QString& format, const QVariantList& args);

// ---- Lists ----

void SplitAndTrimToList(const QString& text, QStringList& list, const QString& separator);
void SplitDelimitedQuoted(const QString& text, QStringList& list, QChar delimiter, bool trim, bool keepQuotes,
                          QChar quote = '"');

// ---- Regular expressions (raise ERegularExpressionError for a bad pattern) ----

bool HasRegExMatch(const QString& pattern, const QString& text);
QString GetRegExGroup(const QString& pattern, const QString& text, int groupIndex);
// "$n" and "\n" in the replacement stand for group n.
QString RegExReplace(const QString& text, const QString& pattern, const QString& replacement,
                     bool caseSensitive, bool singleLine);

// ---- Numbers and dates ----

// Raises EConvertError on bad text.
double StrToFloatWithSeparator(const QString& text, QChar decimalSeparator);
double StrToFloatDefWithSeparator(const QString& text, QChar decimalSeparator, double defaultValue);
bool TryTextToDateTime(const QString& text, TDateTime& value);

// ---- Stored secrets ----

// Encrypts a text for storage under the installation's key; the result is
// upper-case hexadecimal text. The key number separates the kinds of secret:
// a value stored with one number does not decrypt with another. An empty
// text stays empty.
QString ScrambleText(const QString& text, quint16 key);
// Decrypts a value made by ScrambleText with the same key number. Raises
// ESecretDecryptError when the value is damaged, altered or was made with
// another installation key or key number.
QString UnscrambleText(const QString& scrambled, quint16 key);

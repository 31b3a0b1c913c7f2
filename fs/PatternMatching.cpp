/*
 * Keeps lists of wildcard patterns, sorted and unique without regard to case, and matches names or
 * paths against them. Each change of the entries ends in Changed, which derives the match-all and
 * match-nothing flags again and drops the converted patterns. The next match that the flags do not
 * decide rebuilds those through EnsureConverted, which calls the subclass's
 * PrepareConvertedPatterns under a lock. TPatterns converts into one list; TPathPatterns sorts its
 * patterns into one list for names and one for full paths. Lookups are binary searches, so
 * whatever fills the list from text, an INI section or XML must pass through SortedUnique first.
 */
#include "PatternMatching.h"

#include "Exceptions.h"
#include "FilterMask.h"
#include "HierarchicalEnumerator.h"
#include "Path.h"
#include "StringUtils.h"
#include "SysErrors.h"
#include "SystemUtils.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>

namespace {

const QChar ListSeparator(';');

// ---- Wildcard matching ----------------------------------------------------

// "\" and "/" both stand for a path delimiter, so stored Windows-style
// patterns keep matching POSIX paths and the reverse.
QString MatchForm(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

// A pattern text that may hold several patterns separated by ";". "*."
// accepts texts without a "." besides what the shell's match accepts.
bool MatchSpec(const QString& text, const QString& spec)
{
    // The common single pattern is matched without splitting it: the walk
    // asks for every entry it meets.
    if (!spec.contains(ListSeparator) && !spec.isEmpty() && !spec.front().isSpace() && !spec.back().isSpace()) {
        if (spec == QLatin1String("*.") && !text.contains(QLatin1Char('.')))
            return true;
        return PathMatchSpec(text, spec);
    }
    // A list, an empty text or a pattern with a blank at either end comes here, so that
    // MaskListParts alone decides what counts as a mask.
    for (const QString& mask : MaskListParts(spec)) {
        if (mask == QLatin1String("*.") && !text.contains(QLatin1Char('.')))
            return true;
        if (PathMatchSpec(text, mask))
            return true;
    }
    return false;
}

// Only the text is brought to the "/" form here. The specs must already be in it, which is why
// both PrepareConvertedPatterns methods store their results through MatchForm. An empty list of
// specs matches nothing.
bool MatchAny(const QString& text, const QStringList& specs)
{
    const QString form = text.contains(QLatin1Char('\\')) ? MatchForm(text) : text;
    for (const QString& spec : specs)
        if (MatchSpec(form, spec))
            return true;
    return false;
}

// ---- Path patterns --------------------------------------------------------

bool HasDelimiter(const QString& text)
{
    return text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('/'));
}

// The delimiter to add to a pattern: the Windows one when the pattern already
// uses it, else the POSIX one.
QChar DelimiterFor(const QString& pattern)
{
    return pattern.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
}

QString PrefixPathPattern(const QString& pattern)
{
    if (pattern.size() >= 2 && pattern[0] == QLatin1Char('*') &&
        (pattern[1] == QLatin1Char('\\') || pattern[1] == QLatin1Char('/')))
        return pattern;
    // Must come before the test for a leading "\", since a rooted pattern has to stay anchored and
    // must not get a "*" in front.
    if (TPath::IsRooted(pattern))
        return pattern;
    const QChar delimiter = DelimiterFor(pattern);
    if (pattern.startsWith(QLatin1Char('\\')))
        return QLatin1Char('*') + pattern;
    if (pattern.startsWith(QLatin1Char('*')))
        return QLatin1Char('*') + delimiter + pattern.mid(1);
    return QLatin1Char('*') + delimiter + pattern;
}

// ---- Texts ----------------------------------------------------------------

bool IsBlankOrControl(QChar c)
{
    // Covers the blank, the tab and the other control characters up to U+0020. Unicode blanks
    // above that, such as the no-break space, count as text.
    return c.unicode() <= ' ';
}

QString TrimBlanks(const QString& text)
{
    // The kept part is [first, last). In a text of blanks only, first runs up to last and the
    // result is empty.
    qsizetype first = 0, last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

// Characters XML 1.0 does not allow become U+FFFD, so that a written list is
// always a well-formed document.
QString XmlSafe(const QString& text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        bool bad = (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF;
        // A high surrogate followed by a low one is a valid pair, and the extra step of i keeps
        // its second half from being taken for a lone one. A half without its partner is replaced.
        // The length of the text never changes.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < out.size() && QChar::isLowSurrogate(out[i + 1].unicode()))
                ++i;
            else
                bad = true;
        } else if (QChar::isLowSurrogate(c)) {
            bad = true;
        }
        if (bad)
            out[i] = QChar(0xFFFD);
    }
    return out;
}

// A digit, "-" or "." is accepted only after the first character, and ":" nowhere, so a list's
// name cannot bring in a namespace prefix.
bool IsXmlElementName(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name[0];
    if (!first.isLetter() && first != QLatin1Char('_'))
        return false;
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    return true;
}

// The one order shared by sorting, removing duplicates and the binary search. If one of them
// compared differently, FindSorted would miss entries that are in the list.
int CompareItems(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// Sorted without regard to case, the first of entries equal but for case kept.
QStringList SortedUnique(QStringList items)
{
    items.removeAll(QString());
    // The sort must be stable, because std::unique keeps the first of each run of equal entries.
    // "b", "A", "a" sorts to "A", "a", "b" and ends as "A", "b"; the spelling that came first
    // wins.
    std::stable_sort(items.begin(), items.end(),
                     [](const QString& a, const QString& b) { return CompareItems(a, b) < 0; });
    auto last = std::unique(items.begin(), items.end(),
                            [](const QString& a, const QString& b) { return CompareItems(a, b) == 0; });
    items.erase(last, items.end());
    return items;
}

} // namespace

// ===========================================================================
// TCustomPatterns

const QString TCustomPatterns::UncheckedPrefix = QStringLiteral("<||");

bool TCustomPatterns::PatternIsUnchecked(const QString& pPattern)
{
    return pPattern.startsWith(UncheckedPrefix, Qt::CaseInsensitive);
}

TCustomPatterns::TCustomPatterns(const QString& pName, bool pEmptyPatternsMatchAll) : FName(pName)
{
    FEmptyPatternsMatchAll = pEmptyPatternsMatchAll;
    // Calls DeriveFlags and not Changed: Changed would reach ClearConvertedPatterns, which is pure
    // virtual and has no implementation while the base class is being constructed.
    DeriveFlags();
}

TCustomPatterns::~TCustomPatterns() = default;

// Answers the index of the entry equal but for case or, with pFound false, the index where the
// text has to be inserted to keep the order. For a text that sorts after all entries that is
// Count().
int TCustomPatterns::FindSorted(const QString& pPattern, bool& pFound) const
{
    auto it = std::lower_bound(FItems.cbegin(), FItems.cend(), pPattern,
                               [](const QString& a, const QString& b) { return CompareItems(a, b) < 0; });
    pFound = it != FItems.cend() && CompareItems(*it, pPattern) == 0;
    return static_cast<int>(it - FItems.cbegin());
}

int TCustomPatterns::Add(const QString& pPattern)
{
    if (pPattern.isEmpty())
        return Count();
    bool found = false;
    const int index = FindSorted(pPattern, found);
    if (found)
        return index;
    // Inserting at the index FindSorted gave keeps the list sorted without sorting it again.
    FItems.insert(index, pPattern);
    Changed();
    return index;
}

void TCustomPatterns::AddStrings(const QStringList& pPatterns)
{
    // The present entries come first, so their spelling is kept when an added one differs only in
    // case.
    FItems = SortedUnique(FItems + pPatterns);
    Changed();
}

void TCustomPatterns::Delete(int pIndex)
{
    // Checked before anything is touched, so a bad index leaves the list and its converted
    // patterns unchanged.
    if (pIndex < 0 || pIndex >= Count())
        throw EInvalidArgumentValue(QStringLiteral("pIndex"), QString::number(pIndex),
                                    QStringLiteral("List index out of bounds"));
    FItems.removeAt(pIndex);
    Changed();
}

void TCustomPatterns::Clear()
{
    FItems.clear();
    Changed();
}

int TCustomPatterns::IndexOf(const QString& pPattern) const
{
    bool found = false;
    const int index = FindSorted(pPattern, found);
    return found ? index : -1;
}

void TCustomPatterns::SetEmptyPatternsMatchAll(bool pValue)
{
    // The converted patterns do not depend on this flag, so they stay valid and only the flags are
    // derived again.
    FEmptyPatternsMatchAll = pValue;
    // Derived for every list, not only an empty one: a list of disabled
    // entries depends on the flag just as much.
    DeriveFlags();
}

void TCustomPatterns::DeriveFlags()
{
    // std::all_of is true for an empty list, so an empty list counts as all disabled. With
    // "<||*.tmp" as the only entry, the list matches all when FEmptyPatternsMatchAll is set. When
    // it is not, neither flag is set, and a match runs over an empty converted list and answers
    // false.
    const bool allDisabled = std::all_of(FItems.cbegin(), FItems.cend(), PatternIsUnchecked);
    FMatchesAll =
        (FItems.size() == 1 && FItems[0] == QLatin1String("*")) || (allDisabled && FEmptyPatternsMatchAll);
    FMatchesNothing = FItems.isEmpty() && !FEmptyPatternsMatchAll;
}

void TCustomPatterns::Changed()
{
    DeriveFlags();
    InvalidateConverted();
}

void TCustomPatterns::InvalidateConverted()
{
    // The lock covers the converted patterns only. Entries and flags are changed without it, so a
    // list must not be edited while other threads match against it.
    QMutexLocker lock(&FConvertLock);
    ClearConvertedPatterns();
    FConverted.store(false, std::memory_order_release);
}

void TCustomPatterns::EnsureConverted() const
{
    // The fast path for every match after the first. The acquire pairs with the release store
    // below, so a thread that reads true also sees the finished converted lists.
    if (FConverted.load(std::memory_order_acquire))
        return;
    QMutexLocker lock(&FConvertLock);
    // Another thread may have built the patterns while this one waited for the lock. A relaxed
    // load is enough here, because the mutex already orders the two threads.
    if (FConverted.load(std::memory_order_relaxed))
        return;
    PrepareConvertedPatterns();
    // Set last, since a thread that sees true reads the lists without the lock. If the build
    // throws, the flag stays false and the next match builds anew.
    FConverted.store(true, std::memory_order_release);
}

void TCustomPatterns::Assign(const TCustomPatterns& pSource)
{
    if (&pSource == this)
        return;
    FName = pSource.FName;
    FEmptyPatternsMatchAll = pSource.FEmptyPatternsMatchAll;
    // The source already keeps the order and holds no duplicates, so its entries are taken over
    // without sorting.
    FItems = pSource.FItems;
    Changed();
}

void TCustomPatterns::Assign(const QStringList& pSource)
{
    // Plain strings may come in any order, hence the sorting. The name and the
    // EmptyPatternsMatchAll flag stay as they were.
    FItems = SortedUnique(pSource);
    Changed();
}

void TCustomPatterns::AssignWithoutUnchecked(const TCustomPatterns& pSource)
{
    // Handled apart, because the general way below clears FItems before it reads the source and
    // would lose every entry.
    if (&pSource == this) {
        FItems.removeIf(PatternIsUnchecked);
        Changed();
        return;
    }
    FName = pSource.FName;
    FEmptyPatternsMatchAll = pSource.FEmptyPatternsMatchAll;
    FItems.clear();
    // Leaving entries out of a sorted list keeps it sorted, so the rest can simply be appended in
    // order.
    for (const QString& pattern : pSource.FItems)
        if (!PatternIsUnchecked(pattern))
            FItems.append(pattern);
    Changed();
}

void TCustomPatterns::AssignFromString(const QString& pText)
{
    QString text = pText;
    text.replace(QLatin1Char(','), ListSeparator);
    text.replace(QLatin1String("#9"), QString(ListSeparator));
    text.replace(QLatin1Char('\t'), ListSeparator);
    // Blank-separated lists only when no other separator occurs, so that
    // "my file.txt;other" keeps its blank.
    if (!text.contains(ListSeparator))
        text.replace(QLatin1Char(' '), ListSeparator);
    // The closing separator ends the last entry like the others, so indexOf below finds an end
    // each time. Without it the end would be -1 and start would go back to 0.
    text = TrimBlanks(text) + ListSeparator;

    // Every entry is kept, however long the text: an earlier form cut the
    // remainder to 9999 characters and silently lost the end of long lists.
    QStringList items;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf(ListSeparator, start);
        const QString item = text.mid(start, end - start);
        if (!item.isEmpty())
            items.append(item);
        start = end + 1;
        // Drops blanks after a separator only: "a; b" gives "a" and "b", while in "a ;b" the first
        // entry keeps its blank.
        while (start < text.size() && IsBlankOrControl(text[start]))
            ++start;
    }
    FItems = SortedUnique(items);
    Changed();
}

// Neither list holds duplicates, so equal counts and every entry found in the other list mean the
// same set. The names are not compared.
bool TCustomPatterns::Equals(const TCustomPatterns* pOther) const
{
    if (!pOther)
        return false;
    if (Count() != pOther->Count() || FEmptyPatternsMatchAll != pOther->FEmptyPatternsMatchAll)
        return false;
    return std::all_of(FItems.cbegin(), FItems.cend(),
                       [pOther](const QString& pattern) { return pOther->IndexOf(pattern) >= 0; });
}

// Compares the stored text of each entry, not its converted form: no variables are expanded and no
// wildcards added. A TPathPatterns list with "tmp" matches the name "mytmp1" through "*tmp*", yet
// this answers an empty text for it.
QString TCustomPatterns::GetMatchingPattern(const QString& pText) const
{
    for (const QString& pattern : FItems)
        if (!PatternIsUnchecked(pattern) && TPathPatterns::MatchesGivenPattern(pText, pattern))
            return pattern;
    return QString();
}

QString TCustomPatterns::SpaceText() const
{
    QStringList parts;
    parts.reserve(FItems.size());
    for (const QString& pattern : FItems) {
        if (pattern.contains(QLatin1Char(' ')) || pattern.contains(QLatin1Char('"'))) {
            QString quoted = pattern;
            // Inner quotes are doubled before the outer ones are added, so that the outer ones
            // stay single: a "b" becomes "a ""b""".
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            parts.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
        } else {
            parts.append(pattern);
        }
    }
    return parts.join(QLatin1Char(' '));
}

QString TCustomPatterns::DelimitedTextNoUnchecked() const
{
    QStringList active;
    for (const QString& pattern : FItems)
        if (!PatternIsUnchecked(pattern))
            active.append(pattern);
    return active.join(ListSeparator);
}

// ---- INI files ------------------------------------------------------------

namespace {

// The name is trimmed, so "[ Main ]" is the section "Main", and "[]" is a header with an empty
// name. An entry written as "[x]=" ends in "=" and is therefore not taken for a header.
bool IsSectionHeader(const QString& trimmedLine, QString& name)
{
    if (trimmedLine.size() < 2 || !trimmedLine.startsWith(QLatin1Char('[')) ||
        !trimmedLine.endsWith(QLatin1Char(']')))
        return false;
    name = trimmedLine.mid(1, trimmedLine.size() - 2).trimmed();
    return true;
}

QStringList ReadLines(QFile& file)
{
    QString content = QString::fromUtf8(file.readAll());
    // A byte order mark left in place would keep a section header on the first line from being
    // recognized.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    QStringList lines = content.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // Text that ends in a line break splits into one empty part too many. Keeping it would add a
    // blank line to the file with each save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

void TCustomPatterns::LoadFromIniFile(const QString& pFileName, const QString& pSection)
{
    QStringList keys;
    QFile file(pFileName);
    if (file.open(QIODevice::ReadOnly)) {
        bool inSection = false;
        for (const QString& line : ReadLines(file)) {
            const QString trimmed = line.trimmed();
            QString section;
            if (IsSectionHeader(trimmed, section)) {
                // Decided anew at every header, so when a section occurs more than once the
                // entries of all its occurrences are collected.
                inSection = section.compare(pSection, Qt::CaseInsensitive) == 0;
                continue;
            }
            if (!inSection || trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
                continue;
            // The lines this list writes end in "=" with nothing after it, so
            // the key is everything before that last "=" (patterns may hold
            // "=" themselves); other lines are "key=value".
            const QString key = trimmed.endsWith(QLatin1Char('=')) ? trimmed.chopped(1)
                                                                   : trimmed.section(QLatin1Char('='), 0, 0);
            if (!key.trimmed().isEmpty())
                keys.append(key.trimmed());
        }
    }
    // Runs also when the file could not be opened, so the earlier entries do not survive a failed
    // load.
    FItems = SortedUnique(keys);
    Changed();
}

void TCustomPatterns::SaveToIniFile(const QString& pFileName, const QString& pSection) const
{
    QStringList lines;
    QFile existing(pFileName);
    // A file that exists but cannot be read stops the save before anything is written; going on
    // would replace its other sections with nothing.
    if (existing.exists()) {
        // Cleared first, so that a value left by some earlier call is not reported as the reason.
        // When the open sets none, access denied is reported.
        errno = 0;
        if (!existing.open(QIODevice::ReadOnly))
            throw EOSError::CreateWithPath(errno ? WinErrorFromErrno(errno) : WinError::ACCESS_DENIED,
                                           pFileName);
        lines = ReadLines(existing);
        existing.close();
    }

    QStringList section;
    for (const QString& pattern : FItems)
        if (!pattern.isEmpty())
            section.append(pattern + QLatin1Char('='));

    QStringList out;
    bool written = false, skipping = false;
    // The first section with this name is replaced where it stands, and later ones with the same
    // name are dropped. For "P", the sections A, P, B, p become A, the new P, B. With an empty
    // list the section disappears together with its header.
    for (const QString& line : lines) {
        QString name;
        if (IsSectionHeader(line.trimmed(), name)) {
            skipping = name.compare(pSection, Qt::CaseInsensitive) == 0;
            if (skipping && !written) {
                if (!section.isEmpty())
                    out << QLatin1Char('[') + pSection + QLatin1Char(']') << section;
                written = true;
            }
            if (skipping)
                continue;
        }
        if (!skipping)
            out << line;
    }
    // The file had no such section, so it goes to the end.
    if (!written && !section.isEmpty())
        out << QLatin1Char('[') + pSection + QLatin1Char(']') << section;

    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure on the way
    // leaves the old file as it was.
    QSaveFile file(pFileName);
    errno = 0;
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QByteArray bytes;
        // ReadLines removed the "\r" of each line, so the whole file is written with "\n" endings,
        // the kept sections included.
        for (const QString& line : out)
            bytes += line.toUtf8() + '\n';
        // commit runs only after a complete write; otherwise the temporary file is discarded.
        ok = file.write(bytes) == bytes.size() && file.commit();
    }
    if (!ok)
        throw EOSError::CreateWithPath(errno ? WinErrorFromErrno(errno) : WinError::ACCESS_DENIED, pFileName);
}

// ---- XML ------------------------------------------------------------------

void TCustomPatterns::WriteToXMLNode(QDomNode& pParent) const
{
    // Checked before any element is created, so a refused name leaves the parent unchanged.
    if (!IsXmlElementName(FName))
        throw EInvalidArgumentValue(
            QStringLiteral("Name"), FName,
            QStringLiteral("The pattern list's name is not a valid XML element name"));
    // New elements must come from the document they are inserted into; the parent may be that
    // document itself.
    QDomDocument doc = pParent.isDocument() ? pParent.toDocument() : pParent.ownerDocument();
    QDomElement list = doc.createElement(FName);
    for (const QString& pattern : FItems) {
        QDomElement item = doc.createElement(QStringLiteral("pattern"));
        item.appendChild(doc.createTextNode(XmlSafe(pattern)));
        list.appendChild(item);
    }
    // Appends and does not replace. ReadFromXMLNode takes the first element with this name, so
    // write a list only once below the same parent.
    pParent.appendChild(list);
}

void TCustomPatterns::WriteToXMLStream(QXmlStreamWriter& pWriter) const
{
    // Checked before the start tag, so a refused name leaves nothing half written in the stream.
    if (!IsXmlElementName(FName))
        throw EInvalidArgumentValue(
            QStringLiteral("Name"), FName,
            QStringLiteral("The pattern list's name is not a valid XML element name"));
    pWriter.writeStartElement(FName);
    for (const QString& pattern : FItems)
        pWriter.writeTextElement(QStringLiteral("pattern"), XmlSafe(pattern));
    pWriter.writeEndElement();
}

void TCustomPatterns::ReadFromXMLNode(const QDomNode& pParent)
{
    QStringList items;
    // When the element is absent this is a null element, whose children are null too, so the loop
    // does not run and the list ends empty.
    const QDomElement list = pParent.firstChildElement(FName);
    for (QDomElement item = list.firstChildElement(QStringLiteral("pattern")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("pattern")))
        items.append(item.text());
    FItems = SortedUnique(items);
    Changed();
}

// ===========================================================================
// TPatterns

TPatterns::TPatterns(const QString& pName, bool pEmptyPatternsMatchAll)
    : TCustomPatterns(pName, pEmptyPatternsMatchAll)
{
}

TPatterns::TPatterns(const TCustomPatterns& pSource, bool pExcludeUnchecked)
    : TCustomPatterns(QString(), false)
{
    // Both ways also copy the source's name and its EmptyPatternsMatchAll flag over the values
    // just given to the base class.
    if (pExcludeUnchecked)
        AssignWithoutUnchecked(pSource);
    else
        Assign(pSource);
}

TPatterns::TPatterns(const QStringList& pSource) : TCustomPatterns(QString(), false)
{
    Assign(pSource);
}

void TPatterns::SetAutoWildcard(bool pValue)
{
    if (pValue == FAutoWildcard)
        return;
    FAutoWildcard = pValue;
    // The flag decides which patterns PrepareConvertedPatterns adds, so the converted ones are
    // stale. The entries are the same, so the match-all flags need no update.
    InvalidateConverted();
}

void TPatterns::Assign(const TCustomPatterns& pSource)
{
    // Only another TPatterns has this flag; with any other source the list keeps its own.
    if (auto* patterns = dynamic_cast<const TPatterns*>(&pSource))
        FAutoWildcard = patterns->FAutoWildcard;
    TCustomPatterns::Assign(pSource);
}

void TPatterns::ClearConvertedPatterns()
{
    FConvertedPatterns.clear();
}

void TPatterns::PrepareConvertedPatterns() const
{
    FConvertedPatterns.clear();
    for (const QString& pattern : Items()) {
        // "<" and "|" are valid in POSIX names, so disabled entries are
        // skipped here rather than left to fail the match.
        if (PatternIsUnchecked(pattern))
            continue;
        const QString converted = TSystem::ExpandEnvironmentStrings(ExtendAllFilesMask(pattern));
        // MatchForm comes last, so that a "\" brought in by an expanded variable is turned into
        // "/" as well.
        FConvertedPatterns.append(MatchForm(converted));
        if (FAutoWildcard && !HasWildcards(converted)) {
            FConvertedPatterns.append(QStringLiteral("*/") + MatchForm(converted) + QStringLiteral("/*"));
            FConvertedPatterns.append(QStringLiteral("*/") + MatchForm(converted));
        }
    }
}

QStringList TPatterns::ConvertedPatterns() const
{
    EnsureConverted();
    return FConvertedPatterns;
}

bool TPatterns::Matches(const QString& pText) const
{
    // The flags decide first, so a list that matches all or nothing never builds its converted
    // patterns here.
    if (MatchesAll())
        return true;
    if (MatchesNothing())
        return false;
    EnsureConverted();
    return MatchAny(pText, FConvertedPatterns);
}

// ===========================================================================
// TPathPatterns

TPathPatterns::TPathPatterns(const QString& pName, bool pEmptyPatternsMatchAll)
    : TCustomPatterns(pName, pEmptyPatternsMatchAll)
{
}

void TPathPatterns::ClearConvertedPatterns()
{
    FConvertedPathPatterns.clear();
    FConvertedNamePatterns.clear();
}

void TPathPatterns::PrepareConvertedPatterns() const
{
    FConvertedPathPatterns.clear();
    FConvertedNamePatterns.clear();
    for (const QString& pattern : Items()) {
        if (PatternIsUnchecked(pattern))
            continue;
        // Variables are expanded before the pattern is classified, so one whose value holds a
        // delimiter makes its entry a path pattern. MakePatternUniversal sets fullPath, which
        // picks the list on the next statement, so the two must stay in this order.
        bool fullPath = false;
        const QString converted =
            ExtendAllFilesMask(MakePatternUniversal(TSystem::ExpandEnvironmentStrings(pattern), fullPath));
        (fullPath ? FConvertedPathPatterns : FConvertedNamePatterns).append(MatchForm(converted));
    }
}

QStringList TPathPatterns::ConvertedNamePatterns() const
{
    EnsureConverted();
    return FConvertedNamePatterns;
}

QStringList TPathPatterns::ConvertedPathPatterns() const
{
    EnsureConverted();
    return FConvertedPathPatterns;
}

bool TPathPatterns::Matches(const QString& pObjectName, const QString& pFullPath) const
{
    if (MatchesAll())
        return true;
    if (MatchesNothing())
        return false;
    return MatchesName(pObjectName) || MatchesPath(pFullPath);
}

bool TPathPatterns::Matches(IHierarchicalEnumerator& pEnumerator) const
{
    if (MatchesAll())
        return true;
    if (MatchesNothing())
        return false;
    // The entry's path is built only when a pattern compares it.
    EnsureConverted();
    // The tests for empty lists keep the enumerator from being asked for a name or path that no
    // pattern would compare.
    return (!FConvertedNamePatterns.isEmpty() && MatchesName(pEnumerator.GetObjectName())) ||
           (!FConvertedPathPatterns.isEmpty() && MatchesPath(pEnumerator.GetFullPath()));
}

// Looks at the name patterns only and ignores the flags: an empty list with EmptyPatternsMatchAll
// answers false here but true in Matches. MatchesPath works the same way.
bool TPathPatterns::MatchesName(const QString& pName) const
{
    EnsureConverted();
    return MatchAny(pName, FConvertedNamePatterns);
}

bool TPathPatterns::MatchesPath(const QString& pPath) const
{
    EnsureConverted();
    return MatchAny(pPath, FConvertedPathPatterns);
}

bool TPathPatterns::MatchesGivenPattern(const QString& pName, const QString& pPattern)
{
    // MatchSpec converts neither side, so both are brought to the "/" form here.
    return MatchSpec(MatchForm(pName), MatchForm(pPattern));
}

QStringList TPathPatterns::GivenPatternMasks(const QString& pPattern)
{
    return MaskListParts(MatchForm(pPattern));
}

QStringList TPathPatterns::PlainMasksOfMask(const QString& pMask, bool& pTextsWithoutDot)
{
    pTextsWithoutDot = pMask == QLatin1String("*.");
    return PlainMasks(pMask);
}

QString TPathPatterns::MakePatternUniversal(const QString& pPattern, bool& pCompareFullPath)
{
    pCompareFullPath = false;
    if (pPattern.isEmpty())
        return QString();
    // Quotes ask for the text as written, so no "*" is added at its end: a quoted "tmp" matches
    // just the name "tmp". The length test keeps a single quote character from counting as both
    // the opening and the closing one.
    if (pPattern.size() >= 2 && pPattern.startsWith(QLatin1Char('"')) &&
        pPattern.endsWith(QLatin1Char('"'))) {
        const QString inner = pPattern.mid(1, pPattern.size() - 2);
        if (HasDelimiter(inner)) {
            pCompareFullPath = true;
            return PrefixPathPattern(inner);
        }
        return inner;
    }
    if (HasDelimiter(pPattern)) {
        pCompareFullPath = true;
        QString pattern = pPattern;
        if (!HasWildcards(pattern.mid(1)))
            pattern += QLatin1Char('*');
        return PrefixPathPattern(pattern);
    }
    if (HasWildcards(pPattern))
        return pPattern;
    return QLatin1Char('*') + pPattern + QLatin1Char('*');
}

QString TPathPatterns::MakePatternsUniversal(const QString& pPatterns, TPatternTargets& pTargets)
{
    QStringList parts;
    if (pPatterns.contains(ListSeparator))
        SplitDelimitedQuoted(pPatterns, parts, ListSeparator, true, true);
    else
        parts << pPatterns;
    QStringList results;
    for (const QString& part : parts) {
        bool fullPath = false;
        results.append(MakePatternUniversal(part, fullPath));
        pTargets.Include(fullPath ? ptaFullPath : ptaObjectName);
    }
    return results.join(ListSeparator);
}

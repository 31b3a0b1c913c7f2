#pragma once

#include "PatternTargets.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>

class IHierarchicalEnumerator;
class QDomNode;
class QXmlStreamWriter;

// Pattern lists: the exclude patterns of scan roots, the include and exclude
// filters of filtered listings, the patterns of file-type groups, accepted
// extensions. A list is kept sorted without regard to case and never holds
// two entries that differ only in case.
//
// Matching follows the shell's wildcard rules: "*" is any run of characters,
// "?" one character, letters compare without regard to case (also on Linux,
// where names are case-sensitive: users type patterns, not exact names), and
// the whole text must match. "*.*" matches every name, "*." every name
// without a ".", and "\" and "/" in a pattern both stand for a path delimiter
// so that stored Windows-style patterns keep working on POSIX paths.
class TCustomPatterns {
public:
    // An entry starting with this text (any case) is disabled: it stays in
    // the list and is stored, but never matches.
    static const QString UncheckedPrefix;
    static bool PatternIsUnchecked(const QString& pPattern);

    TCustomPatterns(const TCustomPatterns&) = delete;
    TCustomPatterns& operator=(const TCustomPatterns&) = delete;
    virtual ~TCustomPatterns();

    // ---- The list ----
    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    const QString& operator[](int pIndex) const { return FItems.at(pIndex); }
    const QStringList& Items() const { return FItems; }
    QStringList::const_iterator begin() const { return FItems.cbegin(); }
    QStringList::const_iterator end() const { return FItems.cend(); }
    // Adds in sorted place; an entry already present (any case) is not added
    // again and its index is answered. An empty text is not stored: the
    // answer is then the current count.
    int Add(const QString& pPattern);
    void AddStrings(const QStringList& pPatterns);
    void Delete(int pIndex);
    void Clear();
    // Index of the entry (any case), -1 when absent.
    int IndexOf(const QString& pPattern) const;

    // ---- Name and derived flags ----
    const QString& Name() const { return FName; }
    void SetName(const QString& pName) { FName = pName; }
    bool MatchesAll() const { return FMatchesAll; }
    bool MatchesNothing() const { return FMatchesNothing; }
    bool EmptyPatternsMatchAll() const { return FEmptyPatternsMatchAll; }
    void SetEmptyPatternsMatchAll(bool pValue);

    // ---- Copying and parsing ----
    // From another pattern list also copies Name and EmptyPatternsMatchAll.
    virtual void Assign(const TCustomPatterns& pSource);
    void Assign(const QStringList& pSource);
    void AssignWithoutUnchecked(const TCustomPatterns& pSource);
    // Entries separated by ",", ";", a tab or the text "#9"; by blanks only
    // when none of these occurs. The whole text is kept, however long.
    void AssignFromString(const QString& pText);
    // Same flag and the same entries (any case); false for a null other.
    bool Equals(const TCustomPatterns* pOther) const;

    // The first active entry, in list order, that matches the text; empty
    // when none does.
    QString GetMatchingPattern(const QString& pText) const;

    // ---- Texts ----
    // The entries joined with blanks; an entry holding a blank or a double
    // quote is quoted, inner quotes doubled.
    QString SpaceText() const;
    // The active entries joined with ";".
    QString DelimitedTextNoUnchecked() const;

    // ---- Persistence ----
    // Reads the key names of the section (an unreadable file gives an empty list).
    void LoadFromIniFile(const QString& pFileName, const QString& pSection);
    // Replaces the section with one "pattern=" line per entry; other sections
    // are kept. Raises EOSError when the file cannot be written.
    void SaveToIniFile(const QString& pFileName, const QString& pSection) const;
    // Adds an element named Name with one "pattern" element per entry
    // (disabled ones included). Raises EInvalidArgumentValue when Name is not
    // an XML element name.
    void WriteToXMLNode(QDomNode& pParent) const;
    void WriteToXMLStream(QXmlStreamWriter& pWriter) const;
    // Reads the entries back from the element named Name below the parent;
    // an absent element gives an empty list.
    void ReadFromXMLNode(const QDomNode& pParent);

protected:
    TCustomPatterns(const QString& pName, bool pEmptyPatternsMatchAll);

    // Runs after every change of the entries: derives the flags and drops the
    // converted patterns.
    virtual void Changed();
    // The converted patterns are a cache built on the first match after a
    // change. Subclasses build and drop it; EnsureConverted guards the build
    // so that concurrent first matches on an unchanged list are safe.
    virtual void ClearConvertedPatterns() = 0;
    virtual void PrepareConvertedPatterns() const = 0;
    void EnsureConverted() const;
    void InvalidateConverted();

private:
    void DeriveFlags();
    int FindSorted(const QString& pPattern, bool& pFound) const;

    QStringList FItems;
    QString FName;
    bool FMatchesAll = false;
    bool FMatchesNothing = true;
    bool FEmptyPatternsMatchAll = false;
    mutable std::atomic<bool> FConverted{false};
    mutable QMutex FConvertLock;
};

// Matches names or paths against the list. With AutoWildcard a plain word
// (no "*" or "?") also matches full paths that end in it or pass through it.
class TPatterns : public TCustomPatterns {
public:
    explicit TPatterns(const QString& pName = QString(), bool pEmptyPatternsMatchAll = false);
    // An unnamed list (empty list matches nothing) copying the source,
    // without its disabled entries when asked.
    TPatterns(const TCustomPatterns& pSource, bool pExcludeUnchecked);
    explicit TPatterns(const QStringList& pSource);

    bool AutoWildcard() const { return FAutoWildcard; }
    void SetAutoWildcard(bool pValue);

    void Assign(const TCustomPatterns& pSource) override;
    using TCustomPatterns::Assign;

    bool Matches(const QString& pText) const;
    // The converted patterns in list order, in the form they are matched in
    // (delimiters written "/"); built on demand.
    QStringList ConvertedPatterns() const;

protected:
    void ClearConvertedPatterns() override;
    void PrepareConvertedPatterns() const override;

private:
    bool FAutoWildcard = true;
    mutable QStringList FConvertedPatterns;
};

// Matches an object by its name or by its full path, deciding per pattern
// which of the two it is meant for (see MakePatternUniversal).
class TPathPatterns : public TCustomPatterns {
public:
    explicit TPathPatterns(const QString& pName = QString(), bool pEmptyPatternsMatchAll = false);

    // MatchesAll / MatchesNothing first, then the name, then the full path.
    bool Matches(const QString& pObjectName, const QString& pFullPath) const;
    // The same for the current object of an enumerator; its full path is
    // asked for only when the name does not decide.
    bool Matches(IHierarchicalEnumerator& pEnumerator) const;
    bool MatchesName(const QString& pName) const;
    bool MatchesPath(const QString& pPath) const;

    // One pattern, or a ";"-separated list of them, against a text. "*."
    // matches texts without a ".".
    static bool MatchesGivenPattern(const QString& pName, const QString& pPattern);
    // What MatchesGivenPattern matches, told so that a database's LIKE can
    // match the same: the masks of the pattern, every "\" written "/" (the
    // text is compared in that form too); and for one mask the plain masks
    // (see PlainMasks) whose matches together are its matches, besides every
    // text without "." for the mask "*.".
    static QStringList GivenPatternMasks(const QString& pPattern);
    static QStringList PlainMasksOfMask(const QString& pMask, bool& pTextsWithoutDot);
    // The universal form of a pattern and whether it compares against the
    // full path (true) or the object name (false).
    static QString MakePatternUniversal(const QString& pPattern, bool& pCompareFullPath);
    // Every ";"-separated part made universal (double-quoted parts taken
    // whole), joined with ";"; the targets collect what the parts compare against.
    static QString MakePatternsUniversal(const QString& pPatterns, TPatternTargets& pTargets);

    QStringList ConvertedNamePatterns() const;
    QStringList ConvertedPathPatterns() const;

protected:
    void ClearConvertedPatterns() override;
    void PrepareConvertedPatterns() const override;

private:
    mutable QStringList FConvertedPathPatterns;
    mutable QStringList FConvertedNamePatterns;
};

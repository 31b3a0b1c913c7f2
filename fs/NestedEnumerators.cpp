/*
 * Lays wildcard filtering over an existing enumerator by wrapping it. The wrapper moves the inner
 * enumerator forward and passes property reads through to it, so after a successful Next the
 * getters describe the object that was just accepted. A filter's Next pulls from the inner level
 * and asks MatchesFilter about its current object, which for the file filter means choosing one
 * text by view type and testing it against the exclude and then the include list. The file filter
 * also hands its Create function to the enumerator factory during static initialization.
 */
#include "NestedEnumerators.h"

#include "Exceptions.h"
#include "HierarchicalEnumeratorFactory.h"

// ===========================================================================
// TBaseNestedHierarchicalEnumerator

TBaseNestedHierarchicalEnumerator::TBaseNestedHierarchicalEnumerator(
    IHierarchicalEnumeratorPtr pNestedEnumerator)
    : fNestedEnumerator(std::move(pNestedEnumerator))
{
    // Tests the member, because the parameter has already been moved from and is null here even
    // for a valid argument.
    if (!fNestedEnumerator)
        throw EArgumentNilException(QStringLiteral("pNestedEnumerator"));
}

IHierarchicalEnumeratorPtr
TBaseNestedHierarchicalEnumerator::Wrap(IHierarchicalEnumeratorPtr pNestedEnumerator)
{
    // Builds the base class whatever the dynamic type is, so a subclass that does not override
    // this gets children that merely forward.
    return std::make_shared<TBaseNestedHierarchicalEnumerator>(std::move(pNestedEnumerator));
}

IHierarchicalEnumeratorPtr TBaseNestedHierarchicalEnumerator::GetChildHierachicalEnumerator()
{
    IHierarchicalEnumeratorPtr child = fNestedEnumerator->GetChildHierachicalEnumerator();
    // A missing child must not reach Wrap, whose constructor call would throw for null.
    return child ? Wrap(std::move(child)) : nullptr;
}

TStringsHierarchicalObjectEnumeratorPtr TBaseNestedHierarchicalEnumerator::GetEnumerator()
{
    // Passes this wrapper rather than the inner enumerator, so that a subclass's Next decides what
    // is listed. shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the object.
    return std::make_shared<TStringsHierarchicalObjectEnumerator>(shared_from_this());
}

// ===========================================================================
// TBaseFilterEnumerator

bool TBaseFilterEnumerator::Next()
{
    // MatchesFilter runs only after the inner Next succeeded, so it has a current object to look
    // at. If only the third object passes, a single call advances three times.
    while (fNestedEnumerator->Next())
        if (MatchesFilter())
            return true;
    return false;
}

IHierarchicalEnumeratorPtr TBaseFilterEnumerator::GetChildHierachicalEnumerator()
{
    // Bypasses the inherited version, which would put another forwarding wrapper around the child.
    return fNestedEnumerator->GetChildHierachicalEnumerator();
}

// ===========================================================================
// TFileFilterEnumerator

namespace {

bool HasPathDelimiter(const QString& text)
{
    return text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('/'));
}

TViewType ViewTypeForPatterns(const QString& include, const QString& exclude)
{
    if (HasPathDelimiter(include) || HasPathDelimiter(exclude))
        return vt_FullPath;
    return vt_Name;
}

std::unique_ptr<TPatterns> PatternsFromText(const QString& name, bool emptyMatchesAll, const QString& text)
{
    auto patterns = std::make_unique<TPatterns>(name, emptyMatchesAll);
    patterns->AssignFromString(text);
    return patterns;
}

bool CanMatch(TViewType viewType)
{
    // Keep these cases in step with TextToMatch, which throws for a type it has no case for.
    switch (viewType) {
    case vt_Name:
    case vt_FullPath:
    case vt_Owner:
    case vt_Attributes:
    case vt_Extension:
    case vt_PathWithoutName:
        return true;
    default:
        return false;
    }
}

} // namespace

TFileFilterEnumerator::TFileFilterEnumerator(IHierarchicalEnumeratorPtr pNestedEnumerator,
                                             std::unique_ptr<TPatterns> pIncludeFilter,
                                             std::unique_ptr<TPatterns> pExcludeFilter,
                                             TViewType pViewTypeToMatch)
    : TBaseFilterEnumerator(std::move(pNestedEnumerator)), fIncludeFilter(std::move(pIncludeFilter)),
      fExcludeFilter(std::move(pExcludeFilter)), fViewTypeToMatch(pViewTypeToMatch)
{
}

TFileFilterEnumerator::TFileFilterEnumerator(IHierarchicalEnumeratorPtr pNestedEnumerator,
                                             const QString& pIncludePattern, const QString& pExcludePattern)
    : TFileFilterEnumerator(std::move(pNestedEnumerator),
                            PatternsFromText(QStringLiteral("IncludeFilter"), true, pIncludePattern),
                            PatternsFromText(QStringLiteral("ExcludeFilter"), false, pExcludePattern),
                            ViewTypeForPatterns(pIncludePattern, pExcludePattern))
{
}

IHierarchicalEnumeratorPtr TFileFilterEnumerator::Create(const IHierarchicalEnumeratorPtr& pNestedEnumerator,
                                                         const QString& pIncludePattern,
                                                         const QString& pExcludePattern)
{
    return std::make_shared<TFileFilterEnumerator>(pNestedEnumerator, pIncludePattern, pExcludePattern);
}

void TFileFilterEnumerator::RegisterWithFactory()
{
    // Called during static initialization, in no fixed order against other units, so the factory's
    // storage must be usable that early.
    THierarchicalEnumeratorFactory::SetFilterWrapper(&TFileFilterEnumerator::Create);
}

namespace {
// Paths ending in a wildcard part work as soon as this unit is linked in.
[[maybe_unused]] const bool registeredWithFactory = (TFileFilterEnumerator::RegisterWithFactory(), true);
} // namespace

bool TFileFilterEnumerator::Next()
{
    // Checked before advancing, so an unsupported type raises even on an empty level, where
    // MatchesFilter would not run.
    if (!CanMatch(fViewTypeToMatch))
        throw EUnknownEnumException(QStringLiteral("TViewType"), fViewTypeToMatch,
                                    ViewTypeName(fViewTypeToMatch));
    return TBaseFilterEnumerator::Next();
}

QString TFileFilterEnumerator::TextToMatch()
{
    switch (fViewTypeToMatch) {
    case vt_Name:
        return fNestedEnumerator->GetObjectName();
    case vt_FullPath:
        return fNestedEnumerator->GetFullPath();
    case vt_Owner:
        return fNestedEnumerator->GetOwner();
    case vt_Attributes:
        return FileAttributesToString(fNestedEnumerator->GetAttributes());
    case vt_Extension: {
        const QString name = fNestedEnumerator->GetObjectName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The dot is part of the text: "a.tar.gz" gives ".gz", ".profile" gives ".profile", and
        // "README" gives empty text.
        return dot >= 0 ? name.mid(dot) : QString();
    }
    case vt_PathWithoutName:
        return fNestedEnumerator->GetEnumeratedPath();
    default:
        throw EUnknownEnumException(QStringLiteral("TViewType"), fViewTypeToMatch,
                                    ViewTypeName(fViewTypeToMatch));
    }
}

bool TFileFilterEnumerator::MatchesFilter()
{
    const QString text = TextToMatch();
    // Exclusion wins when both lists match, and the include list is then not consulted.
    if (fExcludeFilter && fExcludeFilter->Matches(text))
        return false;
    return fIncludeFilter && fIncludeFilter->Matches(text);
}

#pragma once

#include "HierarchicalEnumerator.h"
#include "PatternMatching.h"
#include "ViewTypes.h"

#include <memory>

// Wraps an inner enumerator and forwards every operation to it; a subclass
// changes only what it must. Create wrappers with std::make_shared.
class TBaseNestedHierarchicalEnumerator
    : public IHierarchicalEnumerator,
      public IImageProvider,
      public std::enable_shared_from_this<TBaseNestedHierarchicalEnumerator> {
public:
    // Raises EArgumentNilException for a null inner enumerator.
    explicit TBaseNestedHierarchicalEnumerator(IHierarchicalEnumeratorPtr pNestedEnumerator);

    void CalculateObjectSize(ISizeData& pSizeData) override
    {
        fNestedEnumerator->CalculateObjectSize(pSizeData);
    }
    bool Next() override { return fNestedEnumerator->Next(); }
    void Reset() override { fNestedEnumerator->Reset(); }
    QString GetOwner() override { return fNestedEnumerator->GetOwner(); }
    TAttributes GetAttributes() override { return fNestedEnumerator->GetAttributes(); }
    // The inner enumerator's child wrapped in a new wrapper of the same class
    // (see Wrap); null stays null.
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;
    QString GetEnumeratedPath() override { return fNestedEnumerator->GetEnumeratedPath(); }
    qint64 GetSize() override { return fNestedEnumerator->GetSize(); }
    qint64 GetPlainSize() override { return fNestedEnumerator->GetPlainSize(); }
    QString GetObjectName() override { return fNestedEnumerator->GetObjectName(); }
    QString GetFullPath() override { return fNestedEnumerator->GetFullPath(); }
    QString GetDisplayName() override { return fNestedEnumerator->GetDisplayName(); }
    bool IsCompressed() override { return fNestedEnumerator->IsCompressed(); }
    bool IsFolder() override { return fNestedEnumerator->IsFolder(); }
    bool IsLink() override { return fNestedEnumerator->IsLink(); }
    bool IsHidden() override { return fNestedEnumerator->IsHidden(); }
    bool IsReadOnly() override { return fNestedEnumerator->IsReadOnly(); }
    TKovFileTime LastAccessDate() override { return fNestedEnumerator->LastAccessDate(); }
    TKovFileTime LastChangeDate() override { return fNestedEnumerator->LastChangeDate(); }
    TKovFileTime CreationDate() override { return fNestedEnumerator->CreationDate(); }
    // The inner enumerator's image; none when it has no images.
    int GetImage(TImageKind pImageKind, int pLongestEdge, int& pImageList) override
    {
        if (auto inner = std::dynamic_pointer_cast<IImageProvider>(fNestedEnumerator))
            return inner->GetImage(pImageKind, pLongestEdge, pImageList);
        pImageList = NoImageList;
        return -1;
    }

    // The full paths of this level, through this wrapper (which must be held
    // by a shared_ptr).
    TStringsHierarchicalObjectEnumeratorPtr GetEnumerator();
    const IHierarchicalEnumeratorPtr& NestedEnumerator() const { return fNestedEnumerator; }

protected:
    // A new wrapper of this class around another inner enumerator; the
    // children of a wrapped level are wrapped the same way. Subclasses with
    // state of their own override it.
    virtual IHierarchicalEnumeratorPtr Wrap(IHierarchicalEnumeratorPtr pNestedEnumerator);

    IHierarchicalEnumeratorPtr fNestedEnumerator;
};

// Skips the objects that MatchesFilter refuses. The filter applies to the one
// level it wraps: children are handed out unfiltered.
class TBaseFilterEnumerator : public TBaseNestedHierarchicalEnumerator {
public:
    using TBaseNestedHierarchicalEnumerator::TBaseNestedHierarchicalEnumerator;

    // Advances the inner enumerator until an object passes or the level ends;
    // any run of refused objects is skipped in a loop.
    bool Next() override;
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;

protected:
    // Answers for the inner enumerator's current object.
    virtual bool MatchesFilter() = 0;
};

// The filter with include and exclude pattern lists: an object passes when
// the exclude list does not match its text and the include list does.
class TFileFilterEnumerator : public TBaseFilterEnumerator {
public:
    // Takes both lists over. An absent list never matches: without an include
    // list nothing passes, without an exclude list nothing is refused.
    TFileFilterEnumerator(IHierarchicalEnumeratorPtr pNestedEnumerator,
                          std::unique_ptr<TPatterns> pIncludeFilter,
                          std::unique_ptr<TPatterns> pExcludeFilter, TViewType pViewTypeToMatch);
    // Lists parsed from texts: an empty include text lets everything pass, an
    // empty exclude text refuses nothing. The patterns match full paths when
    // the include text (or else the exclude text) holds a path delimiter, else
    // object names.
    TFileFilterEnumerator(IHierarchicalEnumeratorPtr pNestedEnumerator, const QString& pIncludePattern,
                          const QString& pExcludePattern);

    // The wrapper the enumerator factory puts around a path ending in a
    // wildcard part.
    static IHierarchicalEnumeratorPtr Create(const IHierarchicalEnumeratorPtr& pNestedEnumerator,
                                             const QString& pIncludePattern, const QString& pExcludePattern);
    // Makes the factory use Create for paths ending in a wildcard part.
    static void RegisterWithFactory();

    // Raises EUnknownEnumException at the first Next when the view type is
    // not one the filter can match against.
    bool Next() override;

    const TPatterns* IncludeFilter() const { return fIncludeFilter.get(); }
    const TPatterns* ExcludeFilter() const { return fExcludeFilter.get(); }
    TViewType ViewTypeToMatch() const { return fViewTypeToMatch; }

protected:
    bool MatchesFilter() override;
    // The text of the current object that the patterns are matched against.
    QString TextToMatch();

private:
    std::unique_ptr<TPatterns> fIncludeFilter;
    std::unique_ptr<TPatterns> fExcludeFilter;
    TViewType fViewTypeToMatch;
};

#pragma once

#include "AttributeWord.h"
#include "DateUtils.h"
#include "Generics.h"
#include "KovTypes.h"
#include "SizeData.h"

#include <QString>

#include <functional>
#include <memory>

// Options that travel with every enumerator, bit 0 first.
enum THierarchicalEnumeratorFlag {
    heoFollowLinks,
    heoTrackHardLinksAndADS,
    heoSizeOnStorage,
    heoNoCaching,
    heoIgnoreItemAttributes,
    heoUseBackupPrivilege,
    heoLegacy,
    heoNoRecursive,
};
using THierarchicalEnumeratorFlags = TEnumSet<THierarchicalEnumeratorFlag, 8>;

// The names of the set flags in bit order, each followed by ";".
QString EnumeratorFlagsToString(const THierarchicalEnumeratorFlags& flags);

// Copied by value into every enumerator and every child enumerator.
struct THierarchicalEnumeratorOptions {
    THierarchicalEnumeratorFlags Flags;
    // Bytes; 0: ask the volume.
    qint32 ClusterSize = 0;

    static THierarchicalEnumeratorOptions Create(const THierarchicalEnumeratorFlags& flags,
                                                 qint32 clusterSize)
    {
        return THierarchicalEnumeratorOptions{flags, clusterSize};
    }
    static THierarchicalEnumeratorOptions Empty() { return THierarchicalEnumeratorOptions{}; }
    bool operator==(const THierarchicalEnumeratorOptions& other) const
    {
        return Flags == other.Flags && ClusterSize == other.ClusterSize;
    }
};

// How the folder model classifies its nodes.
enum THierachicalObjectType { htFolder, htFile, htFileCollection };
using THierachicalObjectTypes = TEnumSet<THierachicalObjectType, 3>;

class IHierarchicalEnumerator;
using IHierarchicalEnumeratorPtr = std::shared_ptr<IHierarchicalEnumerator>;

// Lists the objects of ONE level of a tree source and hands out a new,
// independent enumerator for the level below a folder.
//
// A new enumerator stands before its first object; GetEnumeratedPath is valid
// at once, the per-object getters only after a Next that answered true. Next
// answers false at the end of the level and resets the enumerator, so a
// further Next starts again. Reset ends the listing at any time. One thread at
// a time uses an enumerator; parent and children may run on different threads.
class IHierarchicalEnumerator {
public:
    virtual ~IHierarchicalEnumerator() = default;
    // Fills the size data with the sizes of the current object.
    virtual void CalculateObjectSize(ISizeData& sizeData) = 0;
    virtual bool Next() = 0;
    virtual void Reset() = 0;
    virtual QString GetOwner() = 0;
    virtual TAttributes GetAttributes() = 0;
    // The enumerator of the level below the current object when it is a
    // folder that may be descended into; null otherwise.
    virtual IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() = 0;
    virtual QString GetEnumeratedPath() = 0;
    // The size as the options ask for it (length or size on storage).
    virtual qint64 GetSize() = 0;
    virtual qint64 GetPlainSize() = 0;
    virtual QString GetObjectName() = 0;
    virtual QString GetFullPath() = 0;
    virtual QString GetDisplayName() = 0;
    virtual bool IsCompressed() = 0;
    virtual bool IsFolder() = 0;
    virtual bool IsLink() = 0;
    virtual bool IsHidden() = 0;
    virtual bool IsReadOnly() = 0;
    virtual TKovFileTime LastAccessDate() = 0;
    virtual TKovFileTime LastChangeDate() = 0;
    virtual TKovFileTime CreationDate() = 0;
};

// Offered by enumerators whose objects can be compressed; ask for it with
// std::dynamic_pointer_cast.
class ICompressable {
public:
    virtual ~ICompressable() = default;
    virtual bool IsCompressable(bool decompress) = 0;
    virtual bool ChangeCompression(bool decompress) = 0;
};

// Loops over the full paths of one level: MoveNext is the enumerator's Next,
// the current item its GetFullPath.
class TStringsHierarchicalObjectEnumerator : public IEnumerator<QString> {
public:
    explicit TStringsHierarchicalObjectEnumerator(IHierarchicalEnumeratorPtr enumerator)
        : fEnumerator(std::move(enumerator))
    {
    }
    bool MoveNext() override { return fEnumerator && fEnumerator->Next(); }
    QString GetCurrent() const override { return fEnumerator->GetFullPath(); }
    void Reset()
    {
        if (fEnumerator)
            fEnumerator->Reset();
    }

private:
    IHierarchicalEnumeratorPtr fEnumerator;
};
using TStringsHierarchicalObjectEnumeratorPtr = std::shared_ptr<TStringsHierarchicalObjectEnumerator>;

// The base of every enumerator. Create descendants with std::make_shared.
//
// A descendant gives Next, Reset, GetChildHierachicalEnumerator,
// GetObjectName, GetFullPath, GetEnumeratedPath and GetAttributes, and a
// static CreateForPath(path, options) for the factory; it hides the static
// CreateFor when it takes URLs. Every other operation has a default here.
class TBaseHierarchicalEnumerator : public IHierarchicalEnumerator,
                                    public std::enable_shared_from_this<TBaseHierarchicalEnumerator> {
public:
    TBaseHierarchicalEnumerator() = default;
    explicit TBaseHierarchicalEnumerator(const THierarchicalEnumeratorOptions& options) : fOptions(options) {}

    // Resets the size data to 0.
    void CalculateObjectSize(ISizeData& sizeData) override { sizeData.Reset(0); }
    QString GetOwner() override { return QString(); }
    qint64 GetSize() override { return GetPlainSize(); }
    qint64 GetPlainSize() override { return 0; }
    QString GetDisplayName() override { return GetObjectName(); }
    bool IsCompressed() override { return (GetAttributes() & attrCompressed) != 0; }
    bool IsFolder() override { return (GetAttributes() & attrDirectory) != 0; }
    // The reparse bit without the not-a-link marker.
    bool IsLink() override
    {
        const TAttributes a = GetAttributes();
        return (a & attrReparsePoint) != 0 && (a & attrNotALink) == 0;
    }
    bool IsHidden() override { return (GetAttributes() & attrHidden) != 0; }
    bool IsReadOnly() override { return (GetAttributes() & attrReadOnly) != 0; }
    TKovFileTime LastAccessDate() override { return TKovFileTime(); }
    TKovFileTime LastChangeDate() override { return TKovFileTime(); }
    TKovFileTime CreationDate() override { return TKovFileTime(); }

    // The class takes no URLs.
    static IHierarchicalEnumeratorPtr CreateFor(const QString& sourceIdentifier,
                                                const THierarchicalEnumeratorOptions& options)
    {
        Q_UNUSED(sourceIdentifier);
        Q_UNUSED(options);
        return nullptr;
    }

    // The full paths of this level (the enumerator must be held by a shared_ptr).
    TStringsHierarchicalObjectEnumeratorPtr GetEnumerator();
    // Runs the enumerator to its end: false at the first folder that is not a
    // link, true otherwise (also for a level without folders).
    static bool AllSubFoldersAreLinks(const IHierarchicalEnumeratorPtr& enumerator);
    qint32 GetClusterSize() const { return fOptions.ClusterSize; }
    const THierarchicalEnumeratorOptions& Options() const { return fOptions; }

protected:
    THierarchicalEnumeratorOptions fOptions;
};

// The kinds of image an object can have.
enum TImageKind { ikNormal, ikSelected, ikState, ikOverlay };

// The image lists an enumerator can name: none, and the system's icon table
// (the indexes of shell/SystemImageList.h).
constexpr int NoImageList = 0;
constexpr int SystemImageList = 1;

// Offered by enumerators that can show an image for their current object;
// ask for it with std::dynamic_pointer_cast.
class IImageProvider {
public:
    virtual ~IImageProvider() = default;
    // The image of the kind with the longest edge in pixels: its index in
    // the list pImageList gets (-1: none).
    virtual int GetImage(TImageKind pImageKind, int pLongestEdge, int& pImageList) = 0;
};

// An enumerator with images: the normal and the selected image are
// GetImageIndex in GetImageList, the other kinds have none.
class TBaseVisualHierarchicalEnumerator : public TBaseHierarchicalEnumerator, public IImageProvider {
public:
    using TBaseHierarchicalEnumerator::TBaseHierarchicalEnumerator;
    virtual int GetImageIndex() { return -1; }
    virtual int GetImageList() = 0;
    int GetImage(TImageKind pImageKind, int pLongestEdge, int& pImageList) override;
};

// The icon table lives above this layer: the program that shows images
// gives the look-up of an index by path (pByName: from the name's extension
// alone, without touching the disk). Without one every index is -1.
using TSystemIconIndexLookup = std::function<int(const QString& pPath, bool pByName)>;
void SetSystemIconIndexLookup(TSystemIconIndexLookup pLookup);
int SystemIconIndex(const QString& pPath, bool pByName);

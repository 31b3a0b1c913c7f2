#pragma once

#include "PatternMatching.h"
#include "Serializer.h"
#include "SizeData.h"
#include "VirtualTreeInterface.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// What a file-type group carries while the extension and group views are
// filled: the group's size total and its node in a tree view (not owned).
// Descendants publish their settings as properties; those are what
// AssignGeneric copies and ReadOptions/WriteOptions store.
class TBasicFileTypeGroupData : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBasicFileTypeGroupData(QObject* pParent = nullptr) : QObject(pParent) {}

    void Reset()
    {
        SizeData.Reset(0);
        Node = nullptr;
        Tree = nullptr;
    }
    // Adds a top-level node carrying the user data, remembers it as Node (and
    // the tree as Tree) and marks it as having children (the view adds them
    // on expansion).
    void AddToTreeView(IVirtualTree& pTree, void* pUserData);
    // Whether the tree node stands for a file-type group. Only a descendant
    // that knows the view's node data can tell; this class knows none.
    virtual bool NodeIsFileTypeGroup(PVirtualNode pNode) const;
    // Copies every property both objects publish by name; with
    // pRaiseIfNoPropertyMatched, raises EInvalidArgumentValue when none did.
    void AssignGeneric(const QObject* pSource, bool pRaiseIfNoPropertyMatched);
    void ReadOptions(IOptionsReaderWriter& pReader, const QString& pPrefix);
    void WriteOptions(IOptionsReaderWriter& pWriter, const QString& pPrefix);

    TBasicSizeData SizeData;
    PVirtualNode Node = nullptr;
    // The tree Node belongs to (not owned).
    IVirtualTree* Tree = nullptr;
};

// Small icons of file types. A positive index names an icon of the
// process-wide icon list; 0 means "no icon".
class TFileTypeIcons {
public:
    // The icon index of files with the extension of the pattern ("*.wav");
    // 0 when the system knows no icon for it. Replaceable (the GUI may install
    // its own icon list, tests a table).
    static std::function<int(const QString& pPattern)> SmallIconIndex;
    // The icon of files of no known type.
    static std::function<int()> UnknownFileIconIndex;
    // The icon name behind an index of the default icon list; empty when none.
    static QString IconName(int pIndex);
    static void ResetToDefaults();
};

// A named pattern list with a description and an icon: one group of file
// types ("Audio Files"). The list name is the caption.
class TFileTypeGroupBase : public TPatterns {
public:
    TFileTypeGroupBase(const QString& pCaption, const QString& pExtensionForIcon, const QString& pDescription,
                       const QString& pPatterns);

    const QString& Caption() const { return Name(); }
    void SetCaption(const QString& pValue) { SetName(pValue); }
    const QString& Description() const { return fDescription; }
    void SetDescription(const QString& pValue) { fDescription = pValue; }
    const QString& ExtensionForIcon() const { return fExtensionForIcon; }
    // A different text clears the cached icon index.
    void SetExtensionForIcon(const QString& pValue);
    // Computed on first use and cached (see the .cpp).
    int SystemIconIndex();
    void UpdateSystemIconIndex();
    // "*" is one of the patterns: the group takes every file.
    bool IsFallBackGroup() const;

private:
    int ComputeSystemIconIndex() const;

    QString fDescription;
    QString fExtensionForIcon;
    int fSystemIconIndex = -1;
};

// A group with a data object of type T, created on first use and owned.
template <typename T> class TFileTypeGroup : public TFileTypeGroupBase {
public:
    using TFileTypeGroupBase::TFileTypeGroupBase;
    T& Data()
    {
        if (!fData)
            fData = std::make_unique<T>();
        return *fData;
    }
    bool HasData() const { return bool(fData); }

private:
    std::unique_ptr<T> fData;
};

// The owning list of groups; its last group is the fallback group. It stores
// itself in the options: one section "Group" + i per group with "Caption",
// "Description", "ExtensionForIcon" and a "Patterns" list.
class TFileTypeGroupList : public QObject, public IKOVSerializable {
    Q_OBJECT
public:
    explicit TFileTypeGroupList(QObject* pParent = nullptr) : QObject(pParent) {}
    ~TFileTypeGroupList() override;

    int Count() const { return int(fGroups.size()); }
    void Clear() { fGroups.clear(); }
    // A negative index counts as its absolute value. Raises
    // EInvalidArgumentValue for an index outside the list.
    TFileTypeGroupBase& GroupAt(int pIndex) const;
    // Appends (the list takes the group).
    void Add(TFileTypeGroupBase* pGroup);
    // Inserts before the last group, which keeps the fallback group last; on
    // an empty list it appends.
    void AddNewGroup(TFileTypeGroupBase* pGroup);
    // Replaces (and frees) the group at the index.
    void SetGroup(int pIndex, TFileTypeGroupBase* pGroup);
    // Clears and appends a new group per group of the other list with the
    // same caption, icon extension, description and patterns.
    void Assign(const TFileTypeGroupList& pOther);
    // The first group, in list order, one of whose active patterns matches
    // the file name; -1 when none does.
    int IndexOfFile(const QString& pFileName) const;

    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    // A store without "Group0" leaves the list unchanged.
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;

protected:
    // A new group of the list's group class.
    virtual TFileTypeGroupBase* NewGroup(const QString& pCaption, const QString& pExtensionForIcon,
                                         const QString& pDescription, const QString& pPatterns) const = 0;

private:
    int CheckedIndex(int pIndex) const;
    std::vector<std::unique_ptr<TFileTypeGroupBase>> fGroups;
};

template <typename T> class TFileTypeGroups : public TFileTypeGroupList {
public:
    using TFileTypeGroupList::TFileTypeGroupList;
    using TGroup = TFileTypeGroup<T>;

    TGroup& GetItem(int pIndex) const { return static_cast<TGroup&>(GroupAt(pIndex)); }
    void SetItem(int pIndex, TGroup* pGroup) { SetGroup(pIndex, pGroup); }
    static TGroup* CreateGroup(const QString& pCaption, const QString& pExtensionForIcon,
                               const QString& pDescription, const QString& pPatterns)
    {
        return new TGroup(pCaption, pExtensionForIcon, pDescription, pPatterns);
    }

protected:
    TFileTypeGroupBase* NewGroup(const QString& pCaption, const QString& pExtensionForIcon,
                                 const QString& pDescription, const QString& pPatterns) const override
    {
        return CreateGroup(pCaption, pExtensionForIcon, pDescription, pPatterns);
    }
};

#pragma once

#include "DateUtils.h"
#include "FileNames.h"
#include "HierarchicalEnumerator.h"
#include "SizeObject.h"
#include "TreeNodeHost.h"

#ifndef HARROWMERE_SERVICE
#include "HierarchicalElement.h"
#include "SizeArrays.h"
#include "SizeIncrease.h"
#endif

#include <QString>

#include <memory>

class TCustomRootData;
class TKovPathList;
struct TFormatSettings;

// The system's format settings with ":" as time separator, taken once: the
// roots format their "hh:mm:ss" durations with it.
const TFormatSettings& DurationFormatSettings();
class TXMLSAXAttributes;

// A named node of a scanned tree: it belongs to a scan root and knows its
// parent folder (neither is owned). In the GUI it also has its entry in the
// directory tree, growth values and per-extension and per-owner totals.
class TBaseDataHM : public TSizeObject
#ifndef HARROWMERE_SERVICE
    ,
                    public IHierarchicalElement
#endif
{
public:
    TBaseDataHM() = default;
    ~TBaseDataHM() override;

    // Sizes, image index, ID, name, owner, attributes, file times, parent folder and root.
    void Assign(const TBaseDataHM* other);
    using TSizeObject::Assign;

    // ---- Root, parent and paths ----
    virtual void SetRoot(TCustomRootData* root);
    virtual TCustomRootData* GetRoot() const;
    // Empty without parent; else the parent's full path with one trailing delimiter.
    virtual QString GetParentPath() const;
    virtual QString GetParentShortPath() const;
    virtual QString GetFullPath() const
#ifndef HARROWMERE_SERVICE
        override
#endif
        ;
    virtual QString GetShortPath() const;
    // The parent path in local form unless the options keep UNC paths.
    virtual QString GetLocalParentPath() const;
    virtual int GetPathLength() const;
    virtual bool Exists() const;
    virtual quint32 GetErrorCode() const;
    virtual void SetName(const QString& name);
    virtual QString GetName() const;
    // The name, or for 9 characters and more its first 6 followed by "~1".
    virtual QString GetShortName() const;
    // 0 without parent, else the parent's level + 1 (wrapping like a signed byte).
    virtual qint8 GetDirLevel() const;
    virtual int GetImageIndex() const;
    virtual int GetCustomImageIndex() const;
    virtual QString GetMD5Text() const;
    virtual QString GetSHA256Text() const;
    virtual void AssignAttributes(TAttributes attributes);
    virtual void SetAttributes(TAttributes attributes);
    virtual TAttributes GetAttributes() const
#ifndef HARROWMERE_SERVICE
        override
#endif
        ;
    TBaseDataHM* GetParentFolder() const
    {
        return fParentFolder;
    }
    // Stores the parent and takes its root.
    void SetParentFolder(TBaseDataHM* folder);
    virtual bool IsXMLImport() const;
    // Asks the file system again each time.
    virtual bool StillExisting() const;
    virtual bool IsRoot() const
#ifndef HARROWMERE_SERVICE
        override
#endif
        ;
    virtual THierachicalObjectType GetHierarchicalObjectType() const
#ifndef HARROWMERE_SERVICE
        override
#endif
        ;
    virtual bool HasSubfolders()
#ifndef HARROWMERE_SERVICE
        override
#endif
        ;
    // Subtracts the other's sizes, and with recursive from every ancestor too.
    virtual void SubSize(const TSizeObject& other, bool recursive);
    using TSizeObject::SubSize;

    // The path with the root's delimiter at its end (empty stays empty).
    QString IncludePathDelimiter(const QString& path) const;
    bool IsFolder() const
    {
        return GetHierarchicalObjectType() == htFolder;
    }
    bool IsSSHScan() const;
    bool IsWindowsScan() const;
    bool IsExchangeScan() const;

    TKovFileTime GetCreationDate() const
#ifndef HARROWMERE_SERVICE
        override
#endif
    {
        return fCreationTime;
    }
    TKovFileTime GetLastAccessDate() const
#ifndef HARROWMERE_SERVICE
        override
#endif
    {
        return fLastAccessTime;
    }
    TKovFileTime GetLastChangeDate() const
#ifndef HARROWMERE_SERVICE
        override
#endif
    {
        return fLastChangeTime;
    }
    void SetCreationDate(TKovFileTime value)
    {
        fCreationTime = value;
    }
    void SetLastAccessDate(TKovFileTime value)
    {
        fLastAccessTime = value;
    }
    void SetLastChangeDate(TKovFileTime value)
    {
        fLastChangeTime = value;
    }
    QString GetOwner() const
    {
        return fOwnerName;
    }
    void SetOwner(const QString& owner)
    {
        fOwnerName = owner;
    }
    qint32 GetElementID() const
    {
        return fElementID;
    }
    void SetElementID(qint32 id)
    {
        fElementID = id;
    }
    // The name for people: bytes that are not UTF-8 shown as "\xFF".
    QString DisplayName() const
    {
        return FileNames::ForDisplay(GetName());
    }
    bool ImageIndexKnown() const
    {
        return fImageIndex != -2;
    }

    // The three file times of the enumerator's current entry, none later than now.
    void SetFileDates(IHierarchicalEnumerator& enumerator);
    // Reads "LastAccessDate", "LastChangeDate" and "CreationDate"; false for other tags.
    bool XMLReadStartTag(const QString& tagName, const TXMLSAXAttributes* attributes);

#ifndef HARROWMERE_SERVICE
    // ---- Sizes, growth and percentages ----
    // The size-change view types; others raise EUnknownEnumException.
    TSizeIncrease* GetSizeIncrease(TViewType viewType) const override;
    virtual TSizeIncrease* GetSizeChange() const;
    virtual TSizeIncrease* GetSizeChangeLastWeek() const;
    virtual TSizeIncrease* GetSizeChangeLastMonth() const;
    // The parent folder's values; the own ones without parent.
    qint64 GetParentRealSize() const override;
    qint64 GetParentAllocatedSize() const override;
    qint64 GetParentCDSize() const override;
    qint32 GetParentFileCount() const override;

    // ---- Texts and comparison ----
    QString GetFormattedString(TViewType viewType, const TSizeFormat& sizeFormat,
                               qint64 parentSize = -1) const override;
    TSizeUnit GetFormattedValue(TViewType viewType, const TSizeFormat& sizeFormat,
                                double& value) const override;
    // In the program's size format.
    QString GetFormattedString(TViewType viewType) const override;
    double GetFormattedValue(TViewType viewType, const TSizeFormat& sizeFormat) const override;
    double GetFormattedValue(TViewType viewType) const;
    // 0 for vt_ADS (only files and folders have streams).
    qint64 GetPlainSizeValue(TViewType viewType) const override;
    // -1, 0 or 1; equal ranks come in reverse name order.
    int Compare(const TSizeObject* other, TViewType viewType) const override;
    // The order of a folder's children in the tree and in the reports:
    // names ascending without regard to case, or else the largest value of
    // the column first. Negative when the left one comes first.
    static int CompareSiblings(const TBaseDataHM& pLeft, const TBaseDataHM& pRight, bool pByName,
                               TViewType pViewType);
    // One line per column of the options; the tool tip and the long-hint column.
    virtual QString GetLongHintText() const;
    virtual int GetOverlayImageIndex() const;
    virtual void ApplyFormattingToFont(QFont& font, QColor& color, bool colorForTree) const;
    bool ShowFileBold() const;
    bool ShowGreyedOut() const;
    // Size prefix + name + suffix of the tree caption.
    QString GetCaption(bool includeSizeValue, bool includeSuffix) const;
    QString GetScanAddOn() const;

    // ---- Tree and lists ----
    virtual PVirtualNode AddToTree(INodeTree& tree, bool selectIfRoot);
    // Subtracts the sizes from the ancestors, then deletes the tree node.
    void RemoveFromStructure(INodeTree& tree);
    PVirtualNode GetVirtualNode() const
    {
        return fVirtualNode;
    }
    void SetVirtualNode(PVirtualNode node)
    {
        fVirtualNode = node;
    }
    TCheckType GetCheckType() const
    {
        return TCheckType::ctCheckBox;
    }
    virtual TCheckState GetCheckState() const;
    virtual void SetTreeCheckType(TCheckType checkType, INodeTree& tree);
    virtual TBaseDataHM* GetFirstChild() const;
    virtual TBaseDataHM* GetNextSibling() const;
    bool HasChildren() const;
    int GetChildCount() const;
    int NumberOfTreeNodes() const;
    // The tree node's number (INodeTree::NodeID: positive and even, never
    // reused); -2 without node or tree.
    qint64 GetNodeID() const;
    // The element of a node number (GetNodeID) in the roots' tree; none for
    // 0, negative numbers and numbers whose node has gone.
    static TBaseDataHM* TreeMapIDToBaseData(qint64 pID);
    virtual void Open();
    virtual void AddToSelectionList(TKovPathList& list) const;
    virtual void RemoveFromSelectionList(TKovPathList& list) const;

    // ---- Shell ----
    bool CanRename() const;
    bool Rename(const QString& newName);
    virtual bool InvokeContextMenuCommand(const QString& verb);
    virtual void ApplyCompression(bool decompress);

    // ---- Statistics ----
    TExtensionSizeArray* GetExtensionSizeArray() const;
    TUserSizeArray* GetUserSizeArray() const;
    void ClearExtensionSizeArray()
    {
        fExtensionSizeArray.reset();
    }
    // The root has data the statistics queries can read (scanned, not a report).
    bool StatisticsReadable() const;
    // The per-extension statistics are there (GetExtensionSizeArray reads
    // nothing more).
    bool ExtensionSizeArrayLoaded() const
    {
        return fExtensionSizeArray != nullptr;
    }
    // Takes per-extension statistics read elsewhere (a worker's own
    // connection), as GetExtensionSizeArray would have read them.
    void SetExtensionTotals(const TNodeTotals& pTotals);
    // The same for the per-owner statistics (GetUserSizeArray).
    void SetOwnerTotals(const TNodeTotals& pTotals);
    bool UserSizeArrayLoaded() const
    {
        return fUserSizeArray != nullptr;
    }
    void ClearUserSizeArray()
    {
        fUserSizeArray.reset();
    }
    void ResetExtensionSizeArraySizeGrowth();
    void ResetUserSizeArraySizeGrowth();
    TDateTime GetPreviousSizesTime() const;

    // ---- Element interface ----
    IHierarchicalEnumeratorPtr GetHierarchicalEnumerator(const THierarchicalEnumeratorFlags& flags) override;
    IHierarchicalElement* GetParentElement() const override
    {
        return fParentFolder;
    }
    IHierarchicalRoot* GetHierarchicalRoot() const override;
#endif

protected:
    // The order of a view type before the name tie-break.
    virtual int CompareByViewType(const TBaseDataHM& other, TViewType viewType) const;
    TNodeRootInfo RootInfo() const;

    qint32 fElementID = 0;
    QString fName;
    QString fOwnerName;
    TAttributes fAttributes = 0;
    TKovFileTime fCreationTime;
    TKovFileTime fLastAccessTime;
    TKovFileTime fLastChangeTime;
    mutable qint32 fImageIndex = -2;
    TBaseDataHM* fParentFolder = nullptr;
    TCustomRootData* fRootData = nullptr;
#ifndef HARROWMERE_SERVICE
    mutable std::unique_ptr<TSizeIncrease> fSizeIncreaseLastWeek;
    mutable std::unique_ptr<TSizeIncrease> fSizeIncreaseLastMonth;
    mutable std::unique_ptr<TExtensionSizeArray> fExtensionSizeArray;
    mutable std::unique_ptr<TUserSizeArray> fUserSizeArray;
    PVirtualNode fVirtualNode = nullptr;
#endif
};

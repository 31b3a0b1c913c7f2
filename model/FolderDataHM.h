#pragma once

#include "ElementDataHM.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class TFolderDataHM;
class TDeletedDataHM;
class TFileCollectionHM;
class TFileDictionary;
class TFileAgeDistribution;
class IKovProgressControl;

// The loading and scanning states of a folder, in this order; a 16-bit set.
enum TFolderState {
    fsIsRoot,
    fsExpanded,
    fsScanInProcess,
    fsScanComplete,
    fsCheckTypSet,
    fsExpanding,
    fsFillDetailsAfterExpanding,
    fsDetectedWhileScan,
    fsCDSizeIsSet,
    fsWastedSpaceIsSet
};
using TFolderStates = TEnumSet<TFolderState, 16>;

// Folders found in an update scan that the database does not hold yet; the
// list does not own them.
using TFolderList = std::vector<TFolderDataHM*>;

// A folder of a scanned root. In the service it carries what several scan
// jobs need to share one tree: the number of folders below it still being
// walked, a lock while the root scans with several threads, and the sizes of
// every file below it as they are found.
class TFolderDataHM : public TElementDataHM {
public:
    // Sizes "not known" (-1), no root.
    TFolderDataHM();
    // A copy of the other's values (without its derived data).
    explicit TFolderDataHM(const TFolderDataHM* pFolder);
    // The current row of a folder query below the parent (see Assign).
    TFolderDataHM(const IFieldRow& pRow, bool pUseCurrentData, TFolderDataHM* pParent);
    ~TFolderDataHM() override;

    std::unique_ptr<TFolderDataHM> Clone() const;
    // The root's top folder from its FOLDERS row; no row (or a row set at its
    // end) gives the reset root folder. Takes the root's error code.
    static std::unique_ptr<TFolderDataHM> CreateRootFolder(const IFieldRow* pRow, TCustomRootData* pRoot,
                                                           bool pUseCachedData);

    void Assign(const TFolderDataHM* pFolder);
    using TElementDataHM::Assign;
    // Reads the current row of a folder query by position; a null field keeps
    // the current value. The GUI reads its folder select list (FO_ID, NS_LEFT,
    // NS_RIGHT, name, three times, sizes when asked, owner, attributes, error
    // code, annotation, FLAGS); the service reads the writer's sub-folder query
    // (FO_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME, CREATION_TIME, C_FILE_COUNT,
    // C_OWNER). A root folder takes the root's path as its name.
    void Assign(const IFieldRow& pRow, bool pAssignSizeData);
    // The six size values from that field on.
    void AssignSizes(const IFieldRow& pRow, int pStartIndex);
    // Name = the root's local path; ID and numbers -1; sizes 0, folder count -1.
    void ResetRootFolder();
    // Back to the unloaded state: sizes unknown, derived states removed.
    void Reset();

    // ---- States ----
    TFolderStates GetFolderStates() const { return fFolderStates; }
    // Ordinals above 15 are ignored.
    void AddFolderState(int pState);
    void SubFolderState(int pState);
    bool HasFolderState(TFolderState pState) const { return fFolderStates.Contains(pState); }
    void SetScanInProcess(bool pValue);
    bool IsExpanded() const { return HasFolderState(fsExpanded); }
    bool IsExpanding() const { return HasFolderState(fsExpanding); }

    // ---- Nested sets ----
    qint32 GetNSRight() const { return fNSRight; }
    void SetNSRight(qint32 pValue) { fNSRight = pValue; }
    void InitNestSets(qint32 pValue);
    void MoveNestedSets(qint32 pIncrement);
    qint32 GetTotalSubFoldersByNesteSets() const { return fNSRight - fNSLeft; }

    // ---- Node behaviour ----
    bool IsRoot() const override;
    THierachicalObjectType GetHierarchicalObjectType() const override;
    QString GetName() const override;
    QString GetParentPath() const override;
    QString GetParentShortPath() const override;
    QString GetFullPath() const override;
    QString GetShortPath() const override;
    quint32 GetErrorCode() const override { return static_cast<quint32>(fErrorCode); }
    void SetErrorCode(qint32 pValue) { fErrorCode = pValue; }
    // The folder count when known; otherwise (GUI) one row tells, without
    // counting the whole range.
    bool HasSubfolders() override;
    // The folder had no sub-folders when it was scanned but holds files: its
    // node in the tree opens onto its files node alone. Told without a read.
    bool HoldsOnlyFiles() const;
    bool StillExisting() const override;
    bool Exists() const override;
    void ResetSizes() override;
    bool IsVirtualRootFolder() const;
    // The root is scanning.
    bool OnUpdateScan() const;

#ifndef HARROWMERE_SERVICE
    QString GetFileType() const override;
    qint64 GetADSSize() const override
    {
        return 0;
    }

    // ---- Display ----
    // Once per node: the root's icon for a root folder, none for Exchange,
    // the folder icon when icons go by type or the folder is gone, else the
    // icon of the path (indexes of the system image list).
    int GetImageIndex() const override;
    // The root's for a root folder; 103 for folders of Exchange roots.
    int GetCustomImageIndex() const override;
    // 61 for the root folder of a root with an error that was never scanned.
    int GetOverlayImageIndex() const override;
    // The scan state of a root not scanned yet, the target and free space
    // of a link or the free space of a root's drive, then the columns.
    QString GetLongHintText() const override;
    // A folder that holds compressed content takes the compressed colour
    // where nothing else coloured it.
    void ApplyFormattingToFont(QFont& pFont, QColor& pColor, bool pColorForTree) const override;
    // A root folder of an XML report takes the path as its name and learns
    // whether it still exists; other folders ignore it.
    void SetRootFolderPathFromXML(const QString& pPath);

    // ---- Loading ----
    // A folder of an XML report below the parent (none: the report's root
    // folder); the numbers only mark the depth and whether it has children.
    static std::unique_ptr<TFolderDataHM> CreateForXML(TFolderDataHM* pParent, TCustomRootData* pRoot);
    // Reads the folder's children, one level: the files node (when it has
    // files worth showing) and the sub-folders, added to the tree; the
    // folder owns them. A load already running only asks for the details
    // afterwards. A cancelled load, or one whose connection failed, drops
    // what it read and leaves the folder unexpanded; a database failure is
    // logged as a warning (after one reconnect attempt) and raised only with
    // pDoThrowException.
    // pOnlyFiles: a folder that holds only files loads its files node too
    // (the tree's own expansion; walks of a branch leave it out).
    void ExpandTreeNode(INodeTree& pTree, IKovProgressControl* pProgressDialog, bool pDoThrowException,
                        bool pResort, bool pOnlyFiles = false);
    bool FillDetailsAfterExpanding() const
    {
        return HasFolderState(fsFillDetailsAfterExpanding);
    }
    void SetFillDetailsAfterExpanding()
    {
        AddFolderState(fsFillDetailsAfterExpanding);
    }
    // Ends a load read elsewhere (an export's bulk reads) as ExpandTreeNode
    // ends its own: the children go into the tree and the folder is expanded.
    // A child the folder holds already (a load stopped half-way left it) is
    // dropped, here and in AdoptLoadedChild.
    void AdoptLoadedLevel(INodeTree& pTree, std::vector<std::unique_ptr<TBaseDataHM>> pChildren,
                          bool pResort);
    // The children the folder loaded, in tree order (files node first).
    const std::vector<std::unique_ptr<TBaseDataHM>>& LoadedChildren() const
    {
        return fChildren;
    }
    // Frees the loaded children (their tree nodes must be gone).
    void ClearLoadedChildren();
    // Takes a child made outside a database load (a report being read) as
    // the last of the loaded children.
    void AdoptChild(std::unique_ptr<TBaseDataHM> pChild);
    // Takes a child read elsewhere (a folder or the files node below this
    // folder) and adds it to the tree; the folder owns it from now on. Its
    // new node; none when the folder held that child already (dropped).
    PVirtualNode AdoptLoadedChild(std::unique_ptr<TBaseDataHM> pChild, INodeTree& pTree);
    // The folder holds that child already: its files node, or the folder of
    // that database ID.
    bool HoldsLoadedChild(const TBaseDataHM& pChild) const;
    PVirtualNode AddToTree(INodeTree& pTree, bool pSelectIfRoot) override;
    // Binds a root folder to an existing top-level node: selected, and
    // expanded when it has children and the root holds folders.
    void LinkRootFolderToRootNode(PVirtualNode pTreeNode, INodeTree& pTree);
    // The expander: for a merged root whether it has members, with nested
    // sets NS_LEFT < NS_RIGHT, else HasSubfolders; a folder that holds only
    // files has its files node as child.
    void UpdateHasChildren(INodeTree& pTree, bool pUseNestedSets);
    // With the option set: the folder takes the sum of its shown children's
    // sizes when it differs, and so on upwards; false when it differed.
    bool UpdateNodeSizeByChildSizes(INodeTree& pTree);
    // The real size a folder or files node must exceed to be shown when
    // empty folders are hidden.
    double GetMinSizeBorder() const;
    // Whether a child of these sizes is left out of the tree while empty
    // folders are hidden: at most pMinSize bytes, unless the files view
    // shows it holding files (and no minimum size is asked for).
    static bool HiddenAsEmpty(const TSizeData& pSizes, double pMinSize, bool pFilesView);
    // The same for a sub-folder; one whose listing failed (an error mark) is
    // not known to be empty and is always shown.
    static bool HiddenAsEmpty(const TFolderDataHM& pFolder, double pMinSize, bool pFilesView);
    // Whether one of these NS_LEFTs (sorted) lies below the folder, within
    // its nested-set range: with the lefts of the folders with an error
    // mark, a folder that holds one is not known to be empty either.
    bool RangeHoldsAnyOf(const std::vector<qint32>& pSortedLefts) const;
    // Children left out of the loaded level (empty, too small, another
    // owner's): the folder's totals still hold them, so the check against
    // the children's sizes counts them too. A whole level's load sets them,
    // hiding a loaded child adds it, and forgetting the level forgets them.
    void SetHiddenChildren(const TSizeData& pSizes);
    void AddHiddenChild(const TSizeData& pSizes);
    // This folder or the loaded one below whose range holds pNSLeft,
    // expanding on the way; none when no child holds it.
    TFolderDataHM* GetLeaveFolderByNSLeft(INodeTree& pTree, qint32 pNSLeft);
    // The name the tree shows: GetName, unless the folder exists and
    // deleted files are greyed out; then for a root folder shown in the tree
    // the shell's name of its path, for other folders the last part of
    // their full path (the last part of the name on an error).
    QString GetShellName() const;

    // ---- Counts the FOLDERS row does not hold ----
    qint32 GetFolderCount() const override;
    qint64 GetCDSize() const override;
    qint64 GetWastedSpace() const override;
    void QueryFolderCount(TDateTime pTimeStamp);
    void QueryCDSize(TDateTime pTimeStamp);
    void QueryWastedSpace(TDateTime pTimeStamp);
    void UpdateAnnotation(const QString& pAnnotation) override;

    // ---- Distributions ----
    // Totals per file-age class and per size class of the options' classes
    // (the defaults without options), made on first use; the gateway fills
    // them (FillDistribution). The column each one classifies by.
    TFileAgeDistribution* GetFileAgeDistribution();
    TFileAgeDistribution* GetSizeDistribution();
    // The distribution by age (or size) as it stands, made empty on first
    // use and never filled here: for a caller that fills it itself, so that
    // its classes are read once.
    TFileAgeDistribution* Distribution(bool pFileAges);
    // An empty distribution over the options' file-age (or size) classes.
    static std::unique_ptr<TFileAgeDistribution> NewDistribution(bool pFileAges);
    static TViewType DistributionColumn(bool pFileAges);
    void ClearFileAgesDataCollection();
    void ClearSizeDistributionDataCollection();

    // ---- Pseudo nodes ----
    TDeletedDataHM* AddDeletedNode();
    TDeletedDataHM* AddDeletedNodeToTree(INodeTree& pTree);
    void RemoveDeletedNode(INodeTree& pTree);
    TDeletedDataHM* GetDeletedNode() const
    {
        return fDeletedNode.get();
    }
    void QueryDeletedSubFolderNestedSetValues(QList<int>& pNSLeftValues, QList<int>& pNSRightValues);
    // The files node of the folder's own files for enumerations: the loaded
    // one, else one made on demand and kept.
    TFileCollectionHM* FilesNode();
    // Every file below the folder (current state, the options' filter) into
    // the dictionary; database errors reach the caller.
    void AddAllFilesToFileDictionary(TFileDictionary& pFiles);
    // The files node among the loaded children; none without.
    TFileCollectionHM* LoadedFilesNode() const;
#else
    // ---- Scan records ----
    // A folder entry below the parent, in state fsScanInProcess, sizes 0,
    // numbered after the parent's NS_RIGHT; with pQueryOwner the owner from
    // the entry. Takes a lock when the root scans with several threads.
    TFolderDataHM(IHierarchicalEnumerator& pEnumerator, TFolderDataHM* pParent, bool pQueryOwner);
    // The same without a parent object: the parent path is kept.
    TFolderDataHM(IHierarchicalEnumerator& pEnumerator, const QString& pParentPath);
    // The root's folder record for a scan, handed to the root, which owns it.
    // Named by the root's path (its local form unless the root scans with a
    // user name of its own); owner of the path for Windows roots, else the
    // enumerator's.
    static TFolderDataHM* CreateRootFolder(TCustomRootData* pRoot, IHierarchicalEnumerator* pEnumerator);

    // Field 0 ID; for an existing folder also 1 NS_LEFT, 2 NS_RIGHT, 3 file count.
    void AssignRoot(const IFieldRow& pRow, TCustomRootData* pRoot, bool pFolderIsNew);
    // The system attribute of the parent.
    void PrepareForScan(TAttributes pParentAttributes);

    // Counts folders below this one whose walk has not completed, here and in
    // every ancestor up to the root folder (each under its own lock).
    void IncSubFoldersInScan(int pCount);
    // One fewer, never below 0, here and in every ancestor.
    void DecSubFoldersInScan();
    int GetSubFoldersInScan() const;
    // Adds the element's sizes and last-access and last-change times; with
    // pNotifyParent also to every ancestor.
    void Add(const TElementDataHM& pElement, bool pNotifyParent);

    // Marks the folder new, appends it to the list (made when absent), keeps
    // the entry's child enumerator and reads the owner from the entry when
    // the folder has none.
    void AddToFolderList(std::unique_ptr<TFolderList>& pList, IHierarchicalEnumerator& pEnumerator);
    IHierarchicalEnumeratorPtr ChildEnumerator() const
    {
        return fChildEnumerator;
    }
    void ReleaseChildEnumerator()
    {
        fChildEnumerator.reset();
    }
    bool IsNew() const
    {
        return fIsNew;
    }
    void SetIsNew(bool pValue)
    {
        fIsNew = pValue;
    }

    // Frees the ancestors above this folder that are neither the root folder
    // nor being walked nor waiting for folders below them, the highest
    // first. Run under the root's scan lock when a folder's walk completes.
    void FreeParentsIfNotRootFolder();
    // The owner of the full path as the root reads it.
    void QueryOwner();
    // An empty owner becomes "<Access Denied>".
    void AssignOwner(const QString& pOwner);
    // Here and in every ancestor: the owner is read again at completion.
    void MarkForOwnerReRead();
    bool OwnerReReadNeeded() const
    {
        return fReReadOwner;
    }
    bool FilesAreReparsePointFiles() const
    {
        return fFilesAreReparsePointFiles;
    }
    // The full path in local form with a trailing delimiter.
    QString GetFullLocalPath() const;
    // The file reference number of the path, asked once.
    qint64 GetFRN();
    bool HasLock() const
    {
        return fLock != nullptr;
    }
    // Gives the folder its lock when its root scans with several threads.
    // Run before any job of the scan can reach the folder.
    void CreateLockIfMultiThreaded();
#endif

private:
    void ResetFields();
#ifdef HARROWMERE_SERVICE
    void InitForScan(IHierarchicalEnumerator& pEnumerator);
    // Locks the folder's own lock when it has one.
    std::unique_lock<std::recursive_mutex> LockFolder() const;
#endif

    qint32 fNSRight = 0;
    qint32 fErrorCode = 0;
    TFolderStates fFolderStates;
#ifndef HARROWMERE_SERVICE
    std::vector<std::unique_ptr<TBaseDataHM>> fChildren;
    // The sizes of the children left out of the loaded level.
    TSizeData fHiddenChildren{qint64(0)};
    std::unique_ptr<TDeletedDataHM> fDeletedNode;
    std::unique_ptr<TFileCollectionHM> fFilesNode;
    std::unique_ptr<TFileAgeDistribution> fFileAgeDistribution;
    std::unique_ptr<TFileAgeDistribution> fSizeDistribution;
    // Whether a live sub-folder exists, asked once: -1 not asked.
    qint8 fHasLiveSubFolder = -1;
#endif
#ifdef HARROWMERE_SERVICE
    qint64 fFRN = -1;
    bool fIsNew = false;
    int fSubFoldersInScan = 0;
    std::unique_ptr<std::recursive_mutex> fLock;
    IHierarchicalEnumeratorPtr fChildEnumerator;
    bool fReReadOwner = false;
    bool fFilesAreReparsePointFiles = false;
#endif
};

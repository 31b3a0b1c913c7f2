#pragma once

#include "DateUtils.h"
#include "SearchOptions.h"
#include "ViewTypes.h"
#include "WorkItem.h"

#include <QString>

#include <functional>
#include <memory>

class TAssocSizeArray;
class TBaseDataHM;
class TCustomRootData;
class TFileDataHM;
class TFolderDataHM;
class TGUIDataBase;
class TSizeIncrease;
class TDBConnection;
class IHierarchicalElement;

// Totals of one size query: real size, allocated size and file count.
struct TSizeAtTimeTotals {
    qint64 RealSize = 0;
    qint64 AllocSize = 0;
    qint32 Files = 0;
};

// The size of a folder, of its own files, of its deleted sub-folders' files
// or of a single file at a point in time, read from the current and the
// version tables through a clone of the window's gateway (never the main
// thread's connection: the worker opens its own).
class TCustomSizeWorkItem : public TBasicWorkItem {
public:
    // The element is a folder, a file, a files node or a deleted-items node
    // (the last two query their folder with the matching flag). The gateway
    // and the filter are copied.
    TCustomSizeWorkItem(TBaseDataHM* pElement, const TGUIDataBase* pDBAccess,
                        const TSearchOptionCollectionHM* pSearchOptions, TDateTime pLastScanTime,
                        TDateTime pFirstScanTime);
    ~TCustomSizeWorkItem() override;

    TFolderDataHM* Folder() const { return fFolder; }
    TFileDataHM* SingleFile() const { return fFile; }
    bool CalcFilesNode() const { return fCalcFilesNode; }
    bool CalcDeletedNode() const { return fCalcDeletedNode; }
    bool QuerySuccessfull() const { return fQuerySuccessfull; }
    const TSearchOptionCollectionHM* SearchOptions() const
    {
        return fHasSearchOptions ? &fSearchOptions : nullptr;
    }

protected:
    // Adds the size at pTimeStamp of the element (or of pFolder, with the
    // item's flags) to pTotals; false when a part failed or the item stopped.
    // The totals start at zero. A database error escaping is logged with the
    // path and passes on.
    bool QuerySize(TDateTime pTimeStamp, TSizeAtTimeTotals& pTotals, TFolderDataHM* pFolder = nullptr,
                   TDateTime pLastScanTime = -1);
    // Waits while paused; true when the item was told to stop.
    bool StopRequested() { return Terminated(); }

    TDateTime fLastScanTime;
    TDateTime fFirstScanTime;
    bool fCalcFilesNode = false;
    bool fCalcDeletedNode = false;
    bool fQuerySuccessfull = false;

private:
    enum class TPartResult { Failed, Empty, Added };
    TPartResult RunPart(const QString& pSQL, bool pCountsFiles, TSizeAtTimeTotals& pTotals);
    bool QueryParts(TFolderDataHM* pFolder, TDateTime pTimeStamp, TDateTime pLastScanTime,
                    TSizeAtTimeTotals& pTotals);

    TFolderDataHM* fFolder = nullptr;
    TFileDataHM* fFile = nullptr;
    std::unique_ptr<TGUIDataBase> fDBAccess;
    TSearchOptionCollectionHM fSearchOptions;
    bool fHasSearchOptions = false;
};

// One point of an element's history: its size at a time stamp, added to the
// history cache on the main thread. A container's root folder sums its
// members' sizes and gives a point only when every member's query succeeded.
class THistoryValueWorkItem : public TCustomSizeWorkItem {
public:
    // pRedraw runs after the completion (also after a failure), as the
    // chart's presenter applies its settings.
    THistoryValueWorkItem(std::function<void()> pRedraw, const IHierarchicalElement* pData,
                          TBaseDataHM* pElement, TDateTime pTimeStamp, TCustomRootData* pRoot,
                          const TGUIDataBase* pDBAccess, const TSearchOptionCollectionHM* pSearchOptions);

    void DoWork() override;
    const TSizeAtTimeTotals& Totals() const { return fTotals; }

private:
    void Complete();

    const IHierarchicalElement* fData;
    std::function<void()> fRedraw;
    TCustomRootData* fRoot;
    TDateTime fTimeStamp;
    TSizeAtTimeTotals fTotals;
};

// The growth of an element between two points in time, stored into a growth
// object on the main thread (which repaints the row that shows it).
class TCustomSizeChangesWorkItem : public TCustomSizeWorkItem {
public:
    TCustomSizeChangesWorkItem(TBaseDataHM* pElement, TSizeIncrease* pSizeIncrease, TDateTime pBeginTimeStamp,
                               TDateTime pEndTimeStamp, TDateTime pLastScanTime, TDateTime pFirstScanTime,
                               const TGUIDataBase* pDBAccess, const TSearchOptionCollectionHM* pSearchOptions);

    void DoWork() override;

    qint64 BeginRealSize() const { return fBeginRealSize; }
    qint64 EndRealSize() const { return fEndRealSize; }
    qint32 BeginNumberOfFiles() const { return fBeginNumberOfFiles; }
    qint32 EndNumberOfFiles() const { return fEndNumberOfFiles; }
    TSizeIncrease* SizeIncrease() const { return fSizeIncrease; }

    // Runs after a successful store on the main thread (repaint, sort,
    // container sums); none: nothing.
    void SetAfterStore(std::function<void(TCustomSizeChangesWorkItem&)> pHandler)
    {
        fAfterStore = std::move(pHandler);
    }
    // Runs after every completion that was not terminated (the list's new
    // sort); none: nothing.
    void SetAfterComplete(std::function<void(TCustomSizeChangesWorkItem&)> pHandler)
    {
        fAfterComplete = std::move(pHandler);
    }

    // Computes one element's growth of a size-change view type at once in
    // the calling thread, for exports. Nothing happens without an interval
    // for the type, or when the growth is set already. Elements of another
    // kind raise EUnknownValueException.
    static void QuerySizeChangesForExport(TBaseDataHM* pTreeData, TViewType pSizeChangeType,
                                          const TGUIDataBase* pDBAccess,
                                          const TSearchOptionCollectionHM* pSearchOptions,
                                          TCustomRootData* pShownRoot = nullptr);

    // The interval of a size-change view type for a root: false when it has
    // none; other view types raise EUnknownEnumException.
    static bool GetSizeChangeInterval(TCustomRootData& pRoot, TViewType pViewType, TDateTime& pBegin,
                                      TDateTime& pEnd);

    // Completion: stores the result unless the item was stopped.
    void Complete();

protected:
    TDateTime fBeginTimeStamp;
    TDateTime fEndTimeStamp;
    qint64 fBeginRealSize = -1;
    qint64 fEndRealSize = -1;
    qint32 fBeginNumberOfFiles = -1;
    qint32 fEndNumberOfFiles = -1;
    TSizeIncrease* fSizeIncrease;
    std::function<void(TCustomSizeChangesWorkItem&)> fAfterStore;
    std::function<void(TCustomSizeChangesWorkItem&)> fAfterComplete;
};

// A root's growth for the overview panel and the list of scans: computed on
// the root's shown folder and added to the root's container.
class TRootSizeChangesWorkItem : public TCustomSizeChangesWorkItem {
public:
    TRootSizeChangesWorkItem(TCustomRootData* pRoot, TFolderDataHM* pFolder, TSizeIncrease* pSizeIncrease,
                             TViewType pIncreaseType, TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp,
                             const TGUIDataBase* pDBAccess);

    // The container sum is added when the container is found through
    // pFindRoot (ROOT_ID to root).
    static void AddToContainer(TCustomRootData& pRoot, TViewType pIncreaseType, const TSizeIncrease& pGrowth,
                               const std::function<TCustomRootData*(int)>& pFindRoot);

    TCustomRootData* Root() const { return fRoot; }
    TViewType IncreaseType() const { return fIncreaseType; }

private:
    TCustomRootData* fRoot;
    TViewType fIncreaseType;
};

// The growth of one extension or one owner below an element (a folder with
// its sub-folders, or a files node), stored into that key's entry of the
// element's statistics: the size query with the window's filter narrowed to
// the key's files.
class TExtensionsUsersSizeChangesWorkItem : public TCustomSizeChangesWorkItem {
public:
    // pKeyType: vt_FileType (pStatistics holds extensions) or vt_Owner
    // (owners); other types raise EUnknownEnumException. The key's growth
    // object is marked calculating. The statistics must outlive the item
    // (the window terminates the items before they go).
    TExtensionsUsersSizeChangesWorkItem(TBaseDataHM* pElement, TAssocSizeArray& pStatistics, const QString& pKey,
                                        TViewType pKeyType, TDateTime pBeginTimeStamp, TDateTime pEndTimeStamp,
                                        TDateTime pLastScanTime, TDateTime pFirstScanTime,
                                        const TGUIDataBase* pDBAccess,
                                        const TSearchOptionCollectionHM* pSearchOptions);

    const QString& Key() const { return fKey; }
    TViewType KeyType() const { return fKeyType; }

    // The growth object of a key's entry; null for a key the statistics lack.
    static TSizeIncrease* KeyGrowth(TAssocSizeArray& pStatistics, const QString& pKey);
    // The filter of a key: the given filter (none: all files) and the key's
    // criterion, both to hold. A key without a pattern (files without an
    // extension, files without an owner) asks for an empty column.
    static TSearchOptionCollectionHM KeyFilter(const TSearchOptionCollectionHM* pSearchOptions,
                                               const TAssocSizeArray& pStatistics, const QString& pKey,
                                               TViewType pKeyType);

private:
    QString fKey;
    TViewType fKeyType;
};

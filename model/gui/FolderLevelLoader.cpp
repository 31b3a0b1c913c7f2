/*
 * Loads one level of a folder's children from the database and hands it to the tree. A loader is
 * opened, read out with ReadLevel or with TakeFiles and NextFolder, then closed; children too
 * small or of another owner are left out and their sizes summed in fHidden. The static steps frame
 * that reading: BeginLoad decides whether a level has to be read and marks the folder as
 * expanding, and EndLoad or EndFailedLoad takes the mark away again. BindToThisThread moves files
 * nodes to the calling thread's connection before the level is used there.
 */
#include "FolderLevelLoader.h"

#include "DBExceptions.h"
#include "FileCollectionHM.h"
#include "FolderCollectionHM.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "NodeQueryTexts.h"
#include "NodeReads.h"
#include "TreeNodeHost.h"

#include <QCoreApplication>

// The options, size border, time and search filter are read once here, so a whole level is judged
// by the same settings even if the user changes them meanwhile. Without an options object empty
// folders are shown and no owner is filtered out.
TFolderLevelLoader::TFolderLevelLoader(TFolderDataHM& pFolder, INodeReads* pReads, TReconnect pReconnect)
    : fFolder(pFolder), fReads(pReads), fReconnect(std::move(pReconnect))
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    fShowEmpty = !options || options->ShowEmptyFolders();
    fFilesView = options && options->ViewType() == vt_Files;
    fOnlyOwner = options ? options->property("OnlyFoldersOfThisOwner").toString() : QString();
    fMinSize = pFolder.GetMinSizeBorder();
    fTime = pFolder.GetPreviousSizesTime();
    fFilter = TreeNodeHost().SearchFilter();
}

TFolderLevelLoader::~TFolderLevelLoader() = default;

// Builds both collections on one connection. When that fails with an EOleException, the reconnect
// callback gets one chance to supply other reads; a second failure, or a callback that supplies
// none, passes the exception on to the caller.
void TFolderLevelLoader::Open()
{
    for (int attempt = 0;; ++attempt) {
        // Names the collection being built, so that the warning below tells which of the two
        // failed.
        const char* what = "TFileCollectionHM";
        try {
            if (!fReads)
                throw EBaseDBException(
                    QCoreApplication::translate("TFolderDataHM", "The root has no database."));
            const TDBConnectionPtr connection = fReads->NodeConnection();
            if (!connection)
                throw EBaseDBException(
                    QCoreApplication::translate("TFolderDataHM", "No connection to the database."));
            fFiles = std::make_unique<TFileCollectionHM>(connection, &fFolder, fTime, true, false, fFilter);
            what = "TFolderCollection";
            fFolders = std::make_unique<TFolderCollectionHM>(connection, &fFolder, fTime,
                                                             FilterShowsReparsePoints(fFilter), !FilterIsSet(fFilter));
            break;
        } catch (const EOleException& e) {
            // The files node may already exist on the failed connection; it is dropped so that the
            // next attempt builds both collections on the new one.
            fFiles.reset();
            LogNodeWarning(QStringLiteral("Error while creating ") + what + ": " + ExceptionMessage(e));
            // Only attempt 0 reconnects. On attempt 1 this is null and the exception is rethrown,
            // which is what ends the loop.
            INodeReads* again = attempt == 0 && fReconnect ? fReconnect() : nullptr;
            if (!again)
                throw;
            fReads = again;
        }
    }
    // A folder without files of its own gets no files node. One hidden as too small is dropped as
    // well, but its sizes go into fHidden first, while the record still exists.
    if (fFiles->GetFileCount() <= 0) {
        fFiles.reset();
    } else if (!fShowEmpty && TFolderDataHM::HiddenAsEmpty(fFiles->SizeRecord(), fMinSize, fFilesView)) {
        fHidden.Add(fFiles->SizeRecord());
        fFiles.reset();
    }
}

int TFolderLevelLoader::FolderCount() const
{
    return fFolders ? fFolders->Count() : 0;
}

// Hands over ownership: a second call, or one after Close, returns null.
std::unique_ptr<TFileCollectionHM> TFolderLevelLoader::TakeFiles()
{
    return std::move(fFiles);
}

// Returns hidden folders too, with pShown false, so that the caller can count progress or stop
// between them. Only a null result means the end of the level.
std::unique_ptr<TFolderDataHM> TFolderLevelLoader::NextFolder(bool& pShown)
{
    pShown = false;
    std::unique_ptr<TFolderDataHM> folder = fFolders ? fFolders->GetNextFolder() : nullptr;
    if (!folder)
        return nullptr;
    // A negative file count marks totals not read yet. They have to be filled in before the tests
    // below, which judge the folder by its sizes, and before its size record is added to fHidden.
    if (folder->GetFileCount() < 0 && fReads)
        fReads->GetTotalFolderInfo(folder.get(), fTime, fFilter, TQueryColumns());
    // A folder above one the scan could not list or enter is not known to
    // be empty either; a folder without sub-folders needs no read for it.
    const bool tooSmall =
        !fShowEmpty && TFolderDataHM::HiddenAsEmpty(*folder, fMinSize, fFilesView) &&
        !(folder->GetNSRight() > folder->GetNSLeft() && folder->RangeHoldsAnyOf(MarkedLefts()));
    // The owner is compared without regard to case; an empty option lets every owner pass.
    const bool otherOwner =
        !fOnlyOwner.isEmpty() && fOnlyOwner.compare(folder->GetOwner(), Qt::CaseInsensitive) != 0;
    pShown = !tooSmall && !otherOwner;
    if (!pShown)
        fHidden.Add(folder->SizeRecord());
    return folder;
}

// The query runs at most once per loader, and only when NextFolder meets a folder with sub-folders
// that would otherwise be hidden as empty.
const std::vector<qint32>& TFolderLevelLoader::MarkedLefts()
{
    if (!fMarkedLefts)
        fMarkedLefts = MarkedFolderLefts(fFolder, fReads, fTime, fFilter);
    return *fMarkedLefts;
}

// Without a connection, or for the virtual root folder, the list is empty, and then no folder is
// kept visible on account of a mark.
std::vector<qint32> TFolderLevelLoader::MarkedFolderLefts(const TFolderDataHM& pTop, INodeReads* pReads,
                                                          TDateTime pTime,
                                                          const TSearchOptionCollectionHM* pFilter)
{
    std::vector<qint32> lefts;
    const TDBConnectionPtr connection = pReads ? pReads->NodeConnection() : TDBConnectionPtr();
    if (!connection || pTop.IsVirtualRootFolder())
        return lefts;
    const QString sql = TFolderQueryTexts(NodeQueryScope(pTop))
                            .GetRangeMarkedFolderLeftsQuery(pTime, FilterShowsReparsePoints(pFilter));
    for (TDBRecordSetPtr rows = connection->Query(sql, {}); !rows->Eof(); rows->MoveNext())
        lefts.push_back(rows->Field(0).toInt());
    return lefts;
}

// Puts the files node first and the shown folders after it in the order read. pGoOn is asked after
// each folder, hidden ones included; when it answers false, the result is false and pLevel holds
// only part of the level.
bool TFolderLevelLoader::ReadLevel(std::vector<std::unique_ptr<TBaseDataHM>>& pLevel,
                                   const std::function<bool()>& pGoOn)
{
    if (std::unique_ptr<TFileCollectionHM> files = TakeFiles())
        pLevel.push_back(std::move(files));
    bool shown = false;
    while (std::unique_ptr<TFolderDataHM> folder = NextFolder(shown)) {
        if (shown)
            pLevel.push_back(std::move(folder));
        if (pGoOn && !pGoOn())
            return false;
    }
    return true;
}

// The collected hidden sizes are not touched here.
void TFolderLevelLoader::Close()
{
    fFiles.reset();
    fFolders.reset();
}

// Makes a second files node for the same folder on another connection and fills it by Assign from
// the first. A node without a folder gets 0 as its comparison time.
std::unique_ptr<TFileCollectionHM> TFolderLevelLoader::FilesNodeOn(const TFileCollectionHM& pFiles,
                                                                   const TDBConnectionPtr& pConnection)
{
    TFolderDataHM* folder = pFiles.Folder();
    auto files = std::make_unique<TFileCollectionHM>(pConnection, folder,
                                                     folder ? folder->GetPreviousSizesTime() : 0, false,
                                                     pFiles.IncludeSubFolders(), TreeNodeHost().SearchFilter());
    files->Assign(&pFiles);
    return files;
}

// Replaces each files node in the level by a copy on the calling thread's connection; folders stay
// as they are. The connection is fetched at the first files node, so a level without one asks for
// none.
void TFolderLevelLoader::BindToThisThread(std::vector<std::unique_ptr<TBaseDataHM>>& pLevel, TFolderDataHM& pFolder)
{
    INodeReads* reads = NodeReadsOf(pFolder.GetRoot());
    TDBConnectionPtr connection;
    for (auto& child : pLevel) {
        if (child->GetHierarchicalObjectType() != htFileCollection)
            continue;
        if (!connection && reads)
            connection = reads->NodeConnection();
        // The copy is complete before the assignment frees the node it was made from.
        child = FilesNodeOn(static_cast<const TFileCollectionHM&>(*child), connection);
    }
}

// True means that the caller must now read the level and finish with EndLoad or EndFailedLoad;
// otherwise fsExpanding stays set and later calls are turned away. False means there is nothing to
// read: already expanded, no children to load, a load under way, or a virtual root, which is
// finished here.
bool TFolderLevelLoader::BeginLoad(TFolderDataHM& pFolder, INodeTree& pTree, bool pResort, bool pOnlyFiles)
{
    if (pFolder.IsExpanded() || !(pFolder.HasSubfolders() || (pOnlyFiles && pFolder.HoldsOnlyFiles())))
        return false;
    if (pFolder.IsExpanding()) {
        // The load already running is told to fill in the details when it ends, instead of
        // starting a second one.
        pFolder.SetFillDetailsAfterExpanding();
        return false;
    }
    pFolder.AddFolderState(fsExpanding);
    if (TreeNodeHost().ShowCompareInTreeView())
        pFolder.AddDeletedNodeToTree(pTree);
    else
        pFolder.RemoveDeletedNode(pTree);
    if (pFolder.IsVirtualRootFolder()) {
        pFolder.AddFolderState(fsExpanded);
        pFolder.SubFolderState(fsExpanding);
        if (pResort)
            pTree.SortTree();
        return false;
    }
    return true;
}

// Takes over the children in pLevel. The hidden sizes are set before the level is adopted, so they
// are in place when the folder takes in its children.
void TFolderLevelLoader::EndLoad(TFolderDataHM& pFolder, INodeTree& pTree,
                                 std::vector<std::unique_ptr<TBaseDataHM>> pLevel, const TSizeData& pHidden,
                                 bool pResort)
{
    pFolder.SubFolderState(fsExpanding);
    pFolder.SetHiddenChildren(pHidden);
    pFolder.AdoptLoadedLevel(pTree, std::move(pLevel), pResort);
}

// Leaves the folder unexpanded so that it can be loaded again. An empty failure text ends the load
// silently, with no warning and no sorting; pTree may be null.
void TFolderLevelLoader::EndFailedLoad(TFolderDataHM& pFolder, INodeTree* pTree, const QString& pFailure,
                                       bool pResort)
{
    pFolder.SubFolderState(fsExpanding);
    if (pFailure.isEmpty())
        return;
    LogNodeWarning(QCoreApplication::translate("TFolderDataHM", "The folder \"%1\" was not expanded: %2")
                       .arg(pFolder.GetFullPath(), pFailure));
    if (pTree && pResort)
        pTree->SortTree();
}

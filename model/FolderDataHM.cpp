/*
 * Keeps the record of one folder: its place in the tree, its nested-set borders, its states and
 * its sizes. Equal borders mean that a folder has no sub-folders, which saves many look-ups, while
 * a merged root is tested for separately because its borders carry no range. In the build without
 * HARROWMERE_SERVICE the folder loads its children level by level into the tree, and it reads
 * counts, distributions and wasted space from the database when they are first needed. In the
 * service build folders are made from enumerator entries, sum up what is found below them and free
 * parents that are finished; where the scan uses several threads, a lock for each folder guards
 * these sums. Root and parent have to be attached before values are assigned that depend on them.
 */
#include "FolderDataHM.h"

#include "CustomRootData.h"
#include "DirectoryHelpers.h"
#include "FileHelpers.h"
#include "Path.h"
#include "RecordPaths.h"

#include <QCoreApplication>
#ifndef HARROWMERE_SERVICE
#include "DBExceptions.h"
#include "DBSchema.h"
#include "DeletedDataHM.h"
#include "FileAge.h"
#include "FileCollectionHM.h"
#include "FolderCollectionHM.h"
#include "FolderLevelLoader.h"
#include "Fernwicket.h"
#include "GlobalOptionsHM.h"
#include "HierarchicalObjectData.h"
#include "NodeReads.h"
#include "ProgressControl.h"
#include "SystemImageList.h"
#endif

#include <algorithm>

namespace {

// The cast relies on IsFolder() being true for TFolderDataHM objects alone. A null node gives
// null, so loops can climb parent by parent until this ends them.
TFolderDataHM* AsFolder(TBaseDataHM* pNode)
{
    return pNode && pNode->IsFolder() ? static_cast<TFolderDataHM*>(pNode) : nullptr;
}

// The root's path without its URL prefix.
QString PlainRootPath(const TCustomRootData* pRoot)
{
    const QString prefix = pRoot->GetUrlPrefix();
    const QString path = pRoot->FullPath();
    if (!prefix.isEmpty() && path.startsWith(prefix, Qt::CaseInsensitive))
        return path.mid(prefix.size());
    return path;
}

} // namespace

TFolderDataHM::TFolderDataHM()
{
    ResetFields();
}

TFolderDataHM::TFolderDataHM(const TFolderDataHM* pFolder) : TFolderDataHM()
{
    Assign(pFolder);
}

TFolderDataHM::TFolderDataHM(const IFieldRow& pRow, bool pUseCurrentData, TFolderDataHM* pParent)
    : TFolderDataHM()
{
    SetParentFolder(pParent);
    Assign(pRow, pUseCurrentData);
}

TFolderDataHM::~TFolderDataHM() = default;

// Clears all states, fsIsRoot included, and the root itself, so both have to be set after this has
// run.
void TFolderDataHM::ResetFields()
{
    fRootData = nullptr;
    fSizeRecord.Reset(-1);
    fNSRight = 0;
    fErrorCode = 0;
    fFolderStates = TFolderStates();
}

std::unique_ptr<TFolderDataHM> TFolderDataHM::Clone() const
{
    return std::make_unique<TFolderDataHM>(this);
}

std::unique_ptr<TFolderDataHM> TFolderDataHM::CreateRootFolder(const IFieldRow* pRow, TCustomRootData* pRoot,
                                                               bool pUseCachedData)
{
    auto folder = std::make_unique<TFolderDataHM>();
    // Root and fsIsRoot come before Assign(), which names a root folder by the root's local path
    // and not by the row.
    folder->SetRoot(pRoot);
    folder->AddFolderState(fsIsRoot);
    if (!pRow || !pRow->HasRecord()) {
        folder->ResetRootFolder();
    } else {
        folder->Assign(*pRow, pUseCachedData);
        // The root's own error code replaces the one read from the row.
        if (pRoot)
            folder->fErrorCode = pRoot->ErrorCode();
    }
    // This has to be settled here: Exists() never looks up a folder without a parent and would
    // record it as gone.
    folder->fExistence = TreeNodeHost().GreyOutDeletedFiles() && !folder->StillExisting() ? 2 : 1;
    if (pRoot && pRoot->IsVirtualRoot()) {
        // A merged root has no rows of its own: no range condition applies.
        folder->fNSLeft = -2;
        // Equal borders would otherwise read as "no sub-folders", so the tests on them ask
        // IsVirtualRootFolder() too.
        folder->fNSRight = -2;
    }
    return folder;
}

void TFolderDataHM::Assign(const TFolderDataHM* pFolder)
{
    TElementDataHM::Assign(pFolder);
    if (!pFolder)
        return;
    // The root pointer is copied directly, so a copy finds its root without a parent folder.
    // States such as fsIsRoot and fsExpanded come along as well, but this method copies no
    // children.
    fNSRight = pFolder->fNSRight;
    fErrorCode = pFolder->fErrorCode;
    fRootData = pFolder->fRootData;
    fFolderStates = pFolder->fFolderStates;
}

void TFolderDataHM::Assign(const IFieldRow& pRow, bool pAssignSizeData)
{
    if (!pRow.HasRecord())
        return;
    auto has = [&pRow](int index) { return !pRow.Field(index).isNull(); };
    auto time = [&pRow](int index) { return TKovFileTime::FromDateTime(pRow.Field(index).toDouble()); };
    if (has(0))
        fElementID = pRow.Field(0).toInt();
    if (has(1))
        fNSLeft = pRow.Field(1).toInt();
    if (has(2))
        fNSRight = pRow.Field(2).toInt();
    // The row's name is passed over for a root folder; its name has to be the whole local path,
    // because the paths of the folders below are built on it.
    if (IsRoot() && GetRoot())
        SetName(GetRoot()->GetLocalPath());
    else if (has(3))
        SetName(pRow.Field(3).toString());
    if (has(4))
        fCreationTime = time(4);
#ifdef HARROWMERE_SERVICE
    // In this build fields 5 and 6 are the file count and the owner, not the two times read in the
    // other branch.
    if (pAssignSizeData && has(5))
        fSizeRecord.Files = pRow.Field(5).toInt();
    if (has(6))
        SetOwner(pRow.Field(6).toString());
#else
    if (has(5))
        fLastAccessTime = time(5);
    if (has(6))
        fLastChangeTime = time(6);
    // The size columns shift what follows them. Without sizes the owner is field 7, the attributes
    // 8, the error code 9, the annotation 10 and the scan flags 11; with sizes they are fields 13
    // to 17.
    int r = 7;
    if (pAssignSizeData) {
        AssignSizes(pRow, 7);
        r = 13;
    }
    // Rows of the shorter select lists end before the owner; a field past the
    // end of the row reads as null.
    if (has(r))
        SetOwner(pRow.Field(r).toString());
    if (has(r + 1))
        AssignAttributes(static_cast<TAttributes>(pRow.Field(r + 1).toLongLong()));
    if (has(r + 2))
        fErrorCode = pRow.Field(r + 2).toInt();
    if (has(r + 3))
        fAnnotation = pRow.Field(r + 3).toString();
    // Only the bit of value 2 counts: 3 sets the state, 1 does not. A row without the bit leaves
    // the state as it was.
    if (has(r + 4) && (pRow.Field(r + 4).toInt() & 2) != 0)
        fFolderStates.Include(fsScanComplete);
#endif
    // New row values make these two results out of date; without the flags QueryCDSize() and
    // QueryWastedSpace() read them again.
    fFolderStates.Exclude(fsCDSizeIsSet);
    fFolderStates.Exclude(fsWastedSpaceIsSet);
#ifndef HARROWMERE_SERVICE
    // -1 means not looked up yet, so HasSubfolders() asks again.
    fHasLiveSubFolder = -1;
#endif
}

void TFolderDataHM::AssignSizes(const IFieldRow& pRow, int pStartIndex)
{
    fSizeRecord.Assign(&pRow, pStartIndex);
}

void TFolderDataHM::ResetRootFolder()
{
    if (GetRoot())
        SetName(GetRoot()->GetLocalPath());
    fElementID = -1;
    // Equal borders let QueryFolderCount() settle an open count at 0 without the database, as long
    // as the root is not a merged one.
    fNSLeft = -1;
    fNSRight = -1;
    fErrorCode = GetRoot() ? GetRoot()->ErrorCode() : 0;
    fSizeRecord.Reset(0);
    // A negative count means "not counted yet", unlike the sizes, which start at 0 here.
    fSizeRecord.Folders = -1;
}

// Drops what was measured or loaded on demand but keeps what identifies the folder: name, ID,
// borders and the states not listed below, fsIsRoot among them.
void TFolderDataHM::Reset()
{
    fSizeRecord.Reset(-1);
#ifndef HARROWMERE_SERVICE
    ResetIncrease();
    if (fSizeIncreaseLastWeek)
        fSizeIncreaseLastWeek->Reset();
    if (fSizeIncreaseLastMonth)
        fSizeIncreaseLastMonth->Reset();
    ClearExtensionSizeArray();
    ClearUserSizeArray();
#endif
    for (TFolderState state : {fsExpanded, fsExpanding, fsScanInProcess, fsFillDetailsAfterExpanding,
                               fsCDSizeIsSet, fsWastedSpaceIsSet})
        fFolderStates.Exclude(state);
#ifndef HARROWMERE_SERVICE
    fHasLiveSubFolder = -1;
    fDeletedNode.reset();
    fFileAgeDistribution.reset();
    fSizeDistribution.reset();
#endif
}

// ---- States ----------------------------------------------------------------------

void TFolderDataHM::AddFolderState(int pState)
{
    // Ordinals outside 0 to 15 are ignored rather than brought into range.
    if (pState < 0 || pState > 15)
        return;
    fFolderStates.Include(static_cast<TFolderState>(pState));
}

void TFolderDataHM::SubFolderState(int pState)
{
    if (pState < 0 || pState > 15)
        return;
    fFolderStates.Exclude(static_cast<TFolderState>(pState));
}

void TFolderDataHM::SetScanInProcess(bool pValue)
{
    if (pValue)
        AddFolderState(fsScanInProcess);
    else
        SubFolderState(fsScanInProcess);
}

// ---- Nested sets -------------------------------------------------------------------

void TFolderDataHM::InitNestSets(qint32 pValue)
{
    // Equal borders make this a folder without sub-folders until the right one is raised.
    fNSLeft = pValue;
    fNSRight = pValue;
}

// Shifts both borders alike, so the width stays the same: 5 to 9 moved by 3 becomes 8 to 12.
// Folders below are not touched and have to be moved by the same amount to stay inside the range.
void TFolderDataHM::MoveNestedSets(qint32 pIncrement)
{
    fNSLeft += pIncrement;
    fNSRight += pIncrement;
}

// ---- Node behaviour ----------------------------------------------------------------

bool TFolderDataHM::IsRoot() const
{
    return fFolderStates.Contains(fsIsRoot);
}

THierachicalObjectType TFolderDataHM::GetHierarchicalObjectType() const
{
    return htFolder;
}

QString TFolderDataHM::GetName() const
{
    // A root folder read from a row carries the root's local path; one
    // without a name stands for the root's path.
    if (IsRoot() && fName.isEmpty() && GetRoot())
        return PlainRootPath(GetRoot());
    return fName;
}

QString TFolderDataHM::GetParentPath() const
{
    if (IsRoot())
        return GetName();
#ifdef HARROWMERE_SERVICE
    // Read from the parent once and then kept, so the folder can still name its path after
    // FreeParentsIfNotRootFolder() has cut it off. A later change of the parent's name does not
    // reach the kept path.
    if (fParentPathCache.isEmpty() && fParentFolder)
        fParentPathCache = IncludeRecordDelimiter(GetRoot(), fParentFolder->GetFullPath());
    return fParentPathCache;
#else
    return TElementDataHM::GetParentPath();
#endif
}

QString TFolderDataHM::GetParentShortPath() const
{
    if (IsRoot())
        return GetName();
    return TElementDataHM::GetParentShortPath();
}

QString TFolderDataHM::GetFullPath() const
{
    // Here the climb ends: each folder puts its name behind its parent's full path, and a root's
    // name is a full path already.
    if (IsRoot())
        return GetName();
#ifdef HARROWMERE_SERVICE
    return IncludeRecordDelimiter(GetRoot(), GetParentPath()) + GetName();
#else
    return IncludePathDelimiter(GetParentPath()) + GetName();
#endif
}

QString TFolderDataHM::GetShortPath() const
{
    if (IsRoot())
        return GetParentShortPath();
#ifdef HARROWMERE_SERVICE
    return IncludeRecordDelimiter(GetRoot(), GetParentShortPath()) + GetShortName();
#else
    return IncludePathDelimiter(GetParentShortPath()) + GetShortName();
#endif
}

bool TFolderDataHM::HasSubfolders()
{
#ifndef HARROWMERE_SERVICE
    // Counting reads every folder row of the range; whether there is one
    // at all is a look-up by the parent's index. The count stays for when
    // it is shown.
    if (fSizeRecord.Folders < 0 && !IsVirtualRootFolder() && !IsXMLImport()) {
        // Equal borders answer the question without any query.
        if (fNSLeft == fNSRight)
            return false;
        // The answer is kept as 0 or 1. Without a database it stays at -1, and the folder count
        // below decides.
        if (fHasLiveSubFolder < 0)
            if (INodeReads* reads = NodeReadsOf(GetRoot()))
                fHasLiveSubFolder = reads->HasLiveSubFolder(this) ? 1 : 0;
        if (fHasLiveSubFolder >= 0)
            return fHasLiveSubFolder == 1;
    }
#endif
    return GetFolderCount() > 0;
}

// Such a folder has nothing that its borders or its folder count would show, yet it can be opened
// to list its files; UpdateHasChildren() relies on this test for it.
bool TFolderDataHM::HoldsOnlyFiles() const
{
    return fNSLeft == fNSRight && fSizeRecord.Files > 0 && !IsVirtualRootFolder() && !IsXMLImport();
}

bool TFolderDataHM::StillExisting() const
{
    const TCustomRootData* root = GetRoot();
    if (root && (root->IsSSHScan() || root->IsExchangeScan())) {
        fExistsResult = false;
        return false;
    }
    // Looked up anew on each call; Exists() keeps its first answer until fExistence is set back to
    // 0.
    fExistsResult = IODirectoryExists(GetFullPath());
    return fExistsResult;
}

bool TFolderDataHM::Exists() const
{
    if (fExistence != 0)
        return fExistence == 1;
    const TCustomRootData* root = GetRoot();
    bool exists = false;
    if (!(root && (root->IsSSHScan() || root->IsExchangeScan()))) {
        const TFolderDataHM* parent = AsFolder(fParentFolder);
        // The parent is asked first, so everything below a missing folder counts as gone without
        // further look-ups. The top folder of a merged root has no directory of its own and must
        // not hold back the folders of its members.
        if (parent && (parent->Exists() || parent->IsVirtualRootFolder()))
            exists = StillExisting();
    }
    fExistence = exists ? 1 : 2;
    return exists;
}

void TFolderDataHM::ResetSizes()
{
    TElementDataHM::ResetSizes();
    // Below 0 the count is open again, and the next GetFolderCount() reads it anew.
    fSizeRecord.Folders = -1;
}

bool TFolderDataHM::IsVirtualRootFolder() const
{
    return IsRoot() && GetRoot() && GetRoot()->IsVirtualRoot();
}

bool TFolderDataHM::OnUpdateScan() const
{
    return GetRoot() && GetRoot()->InScanProgress();
}

#ifndef HARROWMERE_SERVICE

QString TFolderDataHM::GetFileType() const
{
    return QCoreApplication::translate("TFolderDataHM", "Folder");
}

// ---- Display -----------------------------------------------------------------------

int TFolderDataHM::GetImageIndex() const
{
    TCustomRootData* root = GetRoot();
    // The root decides on its own icon, which may still be on its way.
    if (IsRoot() && root)
        return root->GetImageIndex();
    // Exchange folders have no path to take an icon from; GetCustomImageIndex() gives their image
    // instead.
    if (root && root->IsExchangeScan())
        return -1;
    // -2 marks an icon that was not looked up yet. The general folder icon serves when icons go by
    // extension or the folder is gone, as both cases must not touch the path.
    if (fImageIndex == -2)
        fImageIndex = TreeNodeHost().DetermineIconsOnFileExt() || !Exists()
                          ? TKovSystemImageList::GetFolderIconNumber()
                          : TKovSystemImageList::GetIndexFromPath(GetFullPath());
    return fImageIndex;
}

int TFolderDataHM::GetCustomImageIndex() const
{
    const TCustomRootData* root = GetRoot();
    if (IsRoot() && root)
        return root->GetCustomImageIndex();
    return root && root->IsExchangeScan() ? 103 : -1;
}

int TFolderDataHM::GetOverlayImageIndex() const
{
    if (IsRoot() && GetRoot()) {
        const TNodeRootInfo info = RootInfo();
        // Only a root that failed without ever having a result gets this overlay; with earlier
        // results to show, the error leaves the choice to the base class.
        if (!info.ErrorText.isEmpty() && !info.HasBeenScanned)
            return 61;
    }
    return TElementDataHM::GetOverlayImageIndex();
}

QString TFolderDataHM::GetLongHintText() const
{
    const auto tr = [](const char* text) { return QCoreApplication::translate("TFolderDataHM", text); };
    QString text;
    if (GetRoot() && !RootInfo().HasBeenScanned)
        text += GetScanAddOn().toUpper() + QStringLiteral("\r\n");
    const TSizeFormat format = TreeNodeHost().ScreenSizeFormat();
    if (IsReparsePoint()) {
        QString target;
        IOGetLinkTarget(GetFullPath(), false, target);
        text += TBaseHierarchicalObjectData::FormatHintLine(tr("Link Target").toUpper(), target);
        qint64 capacity = -1;
        // The negative start value tells a volume that reports no free bytes from one that is
        // full: 0 is shown, -1 is not.
        qint64 freeBytes = -1;
        if (GetVolumeSpace(GetFullPath(), capacity, freeBytes) && freeBytes >= 0)
            text += TBaseHierarchicalObjectData::FormatHintLine(
                tr("Free space"), TSizeFormat(format.SizeUnit, format.Decimals, iuAlways).Format(freeBytes));
    } else if (IsRoot() && GetRoot()) {
        text += TBaseHierarchicalObjectData::FormatHintLine(
            tr("Free space"), GetRoot()->GetFormattedString(rt_Free, format, false));
    }
    return text + TElementDataHM::GetLongHintText();
}

void TFolderDataHM::ApplyFormattingToFont(QFont& pFont, QColor& pColor, bool pColorForTree) const
{
    TElementDataHM::ApplyFormattingToFont(pFont, pColor, pColorForTree);
    ITreeNodeHost& host = TreeNodeHost();
    // A colour that the base class has already chosen wins; compression colours only text that
    // still has the window's own colour.
    if (pColor != host.WindowTextColor() || !host.ColorForCompressed())
        return;
    if (GetFormattedValue(vt_CompressionRate) > 0) {
        // The rate shows compressed content the flags did not record.
        const_cast<TFolderDataHM*>(this)->fSizeRecord.Compression |= 2;
        pColor = host.ToColor(0xA00000);
    }
}

void TFolderDataHM::SetRootFolderPathFromXML(const QString& pPath)
{
    if (!IsRoot())
        return;
    SetName(pPath);
    // Has to follow SetName(), because the path looked up for a root folder is its name.
    fExistence = StillExisting() ? 1 : 2;
}

// ---- Loading -----------------------------------------------------------------------

std::unique_ptr<TFolderDataHM> TFolderDataHM::CreateForXML(TFolderDataHM* pParent, TCustomRootData* pRoot)
{
    auto folder = std::make_unique<TFolderDataHM>();
    folder->SetParentFolder(pParent);
    folder->SetRoot(pRoot);
    if (pParent) {
        // These borders only say whether there are sub-folders; they give no position among
        // siblings, which all get the same values. A root at 1 to 1 becomes 1 to 2 with its first
        // child at 2 to 2; a grandchild at 3 to 3 widens that child to 2 to 3.
        pParent->fNSRight = pParent->fNSLeft + 1;
        folder->fNSLeft = pParent->fNSRight;
    } else {
        folder->AddFolderState(fsIsRoot);
        folder->fNSLeft = 1;
    }
    folder->fNSRight = folder->fNSLeft;
    // The same state that AdoptLoadedLevel() sets once a level is in place.
    folder->AddFolderState(fsExpanded);
    return folder;
}

void TFolderDataHM::ClearLoadedChildren()
{
    // Destroys the children, so pointers to them end here. The hidden sum belongs to the same
    // level and goes with them; tree nodes and fsExpanded are left for the caller to deal with.
    fChildren.clear();
    fHiddenChildren = TSizeData(qint64(0));
}

bool TFolderDataHM::HiddenAsEmpty(const TSizeData& pSizes, double pMinSize, bool pFilesView)
{
    // A size equal to the border still counts as too small: with a border of 1048576 bytes, a
    // folder of exactly that size is hidden.
    if (double(pSizes.Size) > pMinSize)
        return false;
    // With no border set, a folder of size 0 stays visible in the files view if it holds files,
    // which are then all empty.
    return !(pFilesView && pMinSize <= 0 && pSizes.Files > 0);
}

bool TFolderDataHM::HiddenAsEmpty(const TFolderDataHM& pFolder, double pMinSize, bool pFilesView)
{
    // A folder with an error is shown whatever its size, so the error can be seen.
    return pFolder.GetErrorCode() == 0 && HiddenAsEmpty(pFolder.SizeRecord(), pMinSize, pFilesView);
}

// Tells whether one of the values lies below this folder. The list has to be in ascending order
// for the binary search. The folder's own left value does not count, its right border does: for 3
// to 8, the list 3, 9 gives false and 3, 5 gives true.
bool TFolderDataHM::RangeHoldsAnyOf(const std::vector<qint32>& pSortedLefts) const
{
    if (fNSRight <= fNSLeft)
        return false;
    const auto first = std::upper_bound(pSortedLefts.begin(), pSortedLefts.end(), fNSLeft);
    return first != pSortedLefts.end() && *first <= fNSRight;
}

void TFolderDataHM::SetHiddenChildren(const TSizeData& pSizes)
{
    fHiddenChildren = TSizeData(qint64(0));
    AddHiddenChild(pSizes);
}

void TFolderDataHM::AddHiddenChild(const TSizeData& pSizes)
{
    fHiddenChildren.Size += pSizes.Size;
    fHiddenChildren.Allocated += pSizes.Allocated;
    fHiddenChildren.Files += pSizes.Files;
    // Wasted space, sectors and folder counts may be negative for "not known"; taken as they are,
    // they would reduce the sum, so they count as 0.
    fHiddenChildren.Wasted += qMax<qint64>(pSizes.Wasted, 0);
    fHiddenChildren.CDSectors += qMax(pSizes.CDSectors, 0);
    fHiddenChildren.Folders += qMax(pSizes.Folders, 0);
    fHiddenChildren.Compression |= pSizes.Compression;
}

void TFolderDataHM::AdoptChild(std::unique_ptr<TBaseDataHM> pChild)
{
    fChildren.push_back(std::move(pChild));
}

bool TFolderDataHM::HoldsLoadedChild(const TBaseDataHM& pChild) const
{
    // A folder has one node for its files at most, so any files collection matches the one already
    // loaded.
    if (pChild.GetHierarchicalObjectType() == htFileCollection)
        return LoadedFilesNode() != nullptr;
    // Nodes that are neither folders nor files collections are never taken for duplicates.
    if (!pChild.IsFolder())
        return false;
    for (const auto& child : fChildren)
        if (child->IsFolder() && child->GetElementID() == pChild.GetElementID() &&
            child->GetName() == pChild.GetName())
            return true;
    return false;
}

PVirtualNode TFolderDataHM::AdoptLoadedChild(std::unique_ptr<TBaseDataHM> pChild, INodeTree& pTree)
{
    // A child that is already held is destroyed on return, since ownership was passed in; null
    // tells the caller that no node was made.
    if (!pChild || HoldsLoadedChild(*pChild))
        return nullptr;
    // The cast picks the folder's own AddToTree(), which also decides whether the node can be
    // expanded.
    const PVirtualNode node = pChild->IsFolder() ? static_cast<TFolderDataHM*>(pChild.get())->AddToTree(pTree, true)
                                                 : pChild->AddToTree(pTree, true);
    AdoptChild(std::move(pChild));
    return node;
}

double TFolderDataHM::GetMinSizeBorder() const
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    if (!options || !GetRoot())
        return 0;
    // The option is either a percentage of the root's size or a number of units of 1048576 bytes.
    // A value of 5 means 100 bytes for a root of 2000 bytes in percent mode, and 5242880 bytes
    // otherwise.
    const double value = options->property("FilterFolderValue").toInt();
    if (options->property("PercentFilterFolderMode").toBool())
        return double(RootInfo().RealSize) * value / 100;
    return value * 1048576;
}

TFileCollectionHM* TFolderDataHM::LoadedFilesNode() const
{
    for (const auto& child : fChildren)
        if (child->GetHierarchicalObjectType() == htFileCollection)
            return static_cast<TFileCollectionHM*>(child.get());
    return nullptr;
}

std::unique_ptr<TFileAgeDistribution> TFolderDataHM::NewDistribution(bool pFileAges)
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    if (pFileAges) {
        // The distribution gets a classes object of its own, filled from the options when they
        // hold one; without it the classes stay as the constructor made them.
        auto classes = std::make_shared<TFileAges>(true, nullptr);
        if (options)
            if (auto* own = options->property("FileAges").value<TFileAges*>())
                classes->Assign(*own);
        return std::make_unique<TFileAgeDistribution>(classes);
    }
    auto classes = std::make_shared<TSizeDistribution>(true, nullptr);
    if (options)
        if (auto* own = options->property("SizeDist").value<TSizeDistribution*>())
            classes->Assign(*own);
    return std::make_unique<TFileAgeDistribution>(classes);
}

TFileAgeDistribution* TFolderDataHM::GetFileAgeDistribution()
{
    // The database is read only when the distribution is first made here. One that
    // ClearFileAgesDataCollection() has emptied still exists and is not filled again by this call;
    // after Reset() it is made and read anew.
    if (!fFileAgeDistribution) {
        Distribution(true);
        // The files below the folder by age, as its database holds them now.
        if (INodeReads* reads = NodeReadsOf(GetRoot()))
            reads->FillDistribution(this, fFileAgeDistribution.get(), true, true, 0);
    }
    return fFileAgeDistribution.get();
}

// Hands out the distribution without filling it, unlike the one for file ages.
TFileAgeDistribution* TFolderDataHM::GetSizeDistribution()
{
    return Distribution(false);
}

TFileAgeDistribution* TFolderDataHM::Distribution(bool pFileAges)
{
    // A reference to the member, so that the new object is kept and the returned pointer stays
    // good until Reset() or the folder's end.
    std::unique_ptr<TFileAgeDistribution>& kept = pFileAges ? fFileAgeDistribution : fSizeDistribution;
    if (!kept)
        kept = NewDistribution(pFileAges);
    return kept.get();
}

TViewType TFolderDataHM::DistributionColumn(bool pFileAges)
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    if (pFileAges)
        return options ? options->FileAgesDateType() : vt_LastChange;
    return options ? options->SizeDistributionSizeType() : vt_Size;
}

void TFolderDataHM::ClearFileAgesDataCollection()
{
    if (fFileAgeDistribution)
        fFileAgeDistribution->Reset();
}

void TFolderDataHM::ClearSizeDistributionDataCollection()
{
    if (fSizeDistribution)
        fSizeDistribution->Reset();
}

void TFolderDataHM::AddAllFilesToFileDictionary(TFileDictionary& pFiles)
{
    INodeReads* reads = NodeReadsOf(GetRoot());
    // Lives for this call alone and is neither added to the children nor kept as fFilesNode.
    TFileCollectionHM files(reads ? reads->NodeConnection() : TDBConnectionPtr(), this, 0, false, true,
                            TreeNodeHost().SearchFilter());
    files.AddAllFilesToFileDictionary(pFiles);
}

TFileCollectionHM* TFolderDataHM::FilesNode()
{
    // The node in the tree comes first, even when an earlier call made one outside it; that one is
    // kept for folders whose level is not loaded.
    if (TFileCollectionHM* loaded = LoadedFilesNode())
        return loaded;
    if (!fFilesNode) {
        INodeReads* reads = NodeReadsOf(GetRoot());
        fFilesNode = std::make_unique<TFileCollectionHM>(reads ? reads->NodeConnection() : TDBConnectionPtr(),
                                                         this, GetPreviousSizesTime(), true, false,
                                                         TreeNodeHost().SearchFilter());
    }
    return fFilesNode.get();
}

// Loads one level of the folder in three steps: BeginLoad() decides whether there is anything to
// do, the loader reads the children into a local list, and EndLoad() hands the complete list over.
// After each successful BeginLoad() either EndLoad() or EndFailedLoad() has to follow, so every
// way out below calls one of them.
void TFolderDataHM::ExpandTreeNode(INodeTree& pTree, IKovProgressControl* pProgressDialog,
                                   bool pDoThrowException, bool pResort, bool pOnlyFiles)
{
    if (!TFolderLevelLoader::BeginLoad(*this, pTree, pResort, pOnlyFiles))
        return;
    ITreeNodeHost& host = TreeNodeHost();
    INodeReads* reads = NodeReadsOf(GetRoot());
    // After a lost connection the loader gets the same reads object back if the host could
    // reconnect, and null if not.
    TFolderLevelLoader loader(*this, reads, [&host, reads] { return host.TryReConnect() ? reads : nullptr; });

    // Everything read goes into the tree only as a whole: a load that stops
    // early leaves no partial level behind (the size check would take the
    // partial sum for the folder's size).
    std::vector<std::unique_ptr<TBaseDataHM>> read;
    bool cancelled = false;
    try {
        // Has to come before FolderCount(), which gives the progress dialog its range.
        loader.Open();
        if (pProgressDialog) {
            pProgressDialog->SetMax(loader.FolderCount());
            pProgressDialog->SetCaption(QCoreApplication::translate("TFolderDataHM", "Expanding Folders"));
            pProgressDialog->Show();
        }
        // The callback stops the reading by returning false, and ReadLevel() passes that on as its
        // own result. Without a dialog there is nothing to cancel with, so it lets the reading go
        // on.
        cancelled = !loader.ReadLevel(read, [pProgressDialog] {
            if (!pProgressDialog)
                return true;
            if (pProgressDialog->IsCancelled())
                return false;
            pProgressDialog->StepIt(1, QCoreApplication::translate("TFolderDataHM", "Folders done:"),
                                    QCoreApplication::translate("TFolderDataHM", "Folders left:"));
            return true;
        });
    } catch (const EOleException& e) {
        if (pProgressDialog)
            pProgressDialog->Close();
        TFolderLevelLoader::EndFailedLoad(*this, &pTree, ExceptionMessage(e), pResort);
        // While the application is closing the error is swallowed even if the caller asked for it.
        if (pDoThrowException && !QCoreApplication::closingDown())
            throw;
        return;
    } catch (...) {
        TFolderLevelLoader::EndFailedLoad(*this, &pTree, QString(), pResort);
        if (pDoThrowException && !QCoreApplication::closingDown())
            throw;
        return;
    }
    if (pProgressDialog)
        pProgressDialog->Close();
    if (cancelled) {
        TFolderLevelLoader::EndFailedLoad(*this, &pTree, QString(), pResort);
        return;
    }
    TFolderLevelLoader::EndLoad(*this, pTree, std::move(read), loader.Hidden(), pResort);
}

void TFolderDataHM::AdoptLoadedLevel(INodeTree& pTree, std::vector<std::unique_ptr<TBaseDataHM>> pChildren,
                                     bool pResort)
{
    pTree.BeginUpdate();
    for (auto& child : pChildren) {
        // Children that are already there stay as they are; the second copy is destroyed together
        // with the list.
        if (HoldsLoadedChild(*child))
            continue;
        if (child->IsFolder())
            static_cast<TFolderDataHM*>(child.get())->AddToTree(pTree, true);
        else
            child->AddToTree(pTree, true);
        fChildren.push_back(std::move(child));
    }
    pTree.EndUpdate();
    // Set after the last child is in place, so an exception on the way does not leave the level
    // marked as loaded.
    AddFolderState(fsExpanded);
    if (pResort)
        pTree.SortTree();
}

PVirtualNode TFolderDataHM::AddToTree(INodeTree& pTree, bool pSelectIfRoot)
{
    const PVirtualNode node = TBaseDataHM::AddToTree(pTree, pSelectIfRoot);
    // Below the root the borders decide, which needs no query for each new node. A root goes
    // through HasSubfolders(), which may ask the database.
    UpdateHasChildren(pTree, !IsRoot());
    return node;
}

void TFolderDataHM::LinkRootFolderToRootNode(PVirtualNode pTreeNode, INodeTree& pTree)
{
    // Has to be set first: UpdateHasChildren() does nothing for a folder without a node.
    fVirtualNode = pTreeNode;
    UpdateHasChildren(pTree, false);
    pTree.Select(pTreeNode);
    const TNodeRootInfo info = RootInfo();
    if (pTree.HasChildren(pTreeNode) && (pTree.ChildCount(pTreeNode) > 0 || info.HasBeenScanned))
        pTree.Expand(pTreeNode);
}

void TFolderDataHM::UpdateHasChildren(INodeTree& pTree, bool pUseNestedSets)
{
    if (!fVirtualNode)
        return;
    bool hasChildren;
    // The order matters. A merged root has borders without meaning, so it is handled first; a
    // folder with files alone would fail the border test, though it can be opened; then the
    // borders decide, with 4 to 6 giving true and 4 to 4 false.
    if (IsVirtualRootFolder())
        hasChildren = fChildren.size() > 0 || GetFolderCount() > 0;
    else if (HoldsOnlyFiles())
        hasChildren = true;
    else if (pUseNestedSets)
        hasChildren = fNSLeft < fNSRight;
    else
        hasChildren = HasSubfolders();
    pTree.SetHasChildren(fVirtualNode, hasChildren);
}

// Sets the folder's sizes to the sum of its child nodes and the hidden children. True means that
// nothing was changed, false that the sizes were corrected. Call it only for a folder whose whole
// level is in the tree: with no children there and none hidden, the sum would be 0 and replace the
// real size.
bool TFolderDataHM::UpdateNodeSizeByChildSizes(INodeTree& pTree)
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    if (!options || !options->DoCheckFolderSizeByChildSizes() || !fVirtualNode)
        return true;
    // What the tree leaves out is still part of the folder.
    TSizeData sum(qint64(0));
    sum.Size = fHiddenChildren.Size;
    sum.Allocated = fHiddenChildren.Allocated;
    sum.Files = fHiddenChildren.Files;
    sum.Compression = fSizeRecord.Compression | fHiddenChildren.Compression;
    for (PVirtualNode node = pTree.FirstChild(fVirtualNode); node; node = pTree.NextSibling(node)) {
        // The node for deleted content does not belong to the current size and is left out.
        const TBaseDataHM* child = pTree.NodeData(node);
        if (!child || dynamic_cast<const TDeletedDataHM*>(child))
            continue;
        const TSizeData& r = child->SizeRecord();
        sum.Size += r.Size;
        sum.Allocated += r.Allocated;
        sum.Files += r.Files;
        sum.Wasted += qMax<qint64>(r.Wasted, 0);
        sum.CDSectors += qMax(r.CDSectors, 0);
        sum.Folders += qMax(r.Folders, 0);
        sum.Compression |= r.Compression;
    }
    if (sum.Size == fSizeRecord.Size && sum.Allocated == fSizeRecord.Allocated &&
        sum.Files == fSizeRecord.Files)
        return true;
    fSizeRecord.Size = sum.Size;
    fSizeRecord.Allocated = sum.Allocated;
    fSizeRecord.Files = sum.Files;
    fSizeRecord.Compression = sum.Compression;
    // A corrected size changes the sum one level up, so the correction climbs until a parent
    // already agrees or there is none left.
    if (auto* parent = AsFolder(fParentFolder))
        parent->UpdateNodeSizeByChildSizes(pTree);
    return false;
}

TFolderDataHM* TFolderDataHM::GetLeaveFolderByNSLeft(INodeTree& pTree, qint32 pNSLeft)
{
    if (fNSLeft == pNSLeft)
        return this;
    // Each level on the way is loaded as it is reached, and a failed load raises to the caller of
    // the search.
    ExpandTreeNode(pTree, nullptr, true, true);
    for (const auto& child : fChildren) {
        TFolderDataHM* folder = AsFolder(child.get());
        // Ranges of siblings do not overlap, so the first match is the one to follow. Looking for
        // 6 among children 2 to 4 and 5 to 8 goes into the second. If no loaded folder covers the
        // value, the result is null.
        if (folder && folder->fNSLeft <= pNSLeft && pNSLeft <= folder->fNSRight)
            return folder->GetLeaveFolderByNSLeft(pTree, pNSLeft);
    }
    return nullptr;
}

namespace {

// The last part of a path in either style, trailing delimiters left out; a
// path of delimiters alone stays as it is.
QString LastPathPart(QString pPath)
{
    while (pPath.size() > 1 && (pPath.endsWith(u'/') || pPath.endsWith(u'\\')))
        pPath.chop(1);
    const qsizetype delimiter = std::max(pPath.lastIndexOf(u'/'), pPath.lastIndexOf(u'\\'));
    return delimiter >= 0 && pPath.size() > 1 ? pPath.mid(delimiter + 1) : pPath;
}

} // namespace

QString TFolderDataHM::GetShellName() const
{
    const QString name = GetName();
    // With the option off or the folder gone, the stored name is returned without touching the
    // file system.
    if (!TreeNodeHost().GreyOutDeletedFiles() || !Exists())
        return name;
    try {
        if (IsRoot() && fVirtualNode) {
            // A root on a local file system is named by its whole path, as
            // the file system resolves it; a share or another namespace root
            // by the shell's own name of it, its path where it has none.
            if (TPath::IsLocalPath(name))
                return ResolveShellPath(name);
            QString shellName;
            // A failed name look-up ends here, so the path can still be used; the outer handler
            // would cut the name to its last part.
            try {
                shellName = TFernwicket(name).GetShellObjectName(true);
            } catch (const std::exception&) {
            }
            return shellName.isEmpty() ? ResolveShellPath(name) : shellName;
        }
        const QString shellName = LastPathPart(ResolveShellPath(GetFullPath()));
        return shellName.isEmpty() ? LastPathPart(name) : shellName;
    } catch (const std::exception&) {
        return LastPathPart(name);
    }
}

// ---- Counts ------------------------------------------------------------------------

qint32 TFolderDataHM::GetFolderCount() const
{
    // The count is filled on demand, hence the cast. The result is still negative when it could
    // not be read, and the sums over children treat that as 0.
    const_cast<TFolderDataHM*>(this)->QueryFolderCount(0);
    return fSizeRecord.Folders;
}

qint64 TFolderDataHM::GetCDSize() const
{
    const_cast<TFolderDataHM*>(this)->QueryCDSize(0);
    return TElementDataHM::GetCDSize();
}

qint64 TFolderDataHM::GetWastedSpace() const
{
    const_cast<TFolderDataHM*>(this)->QueryWastedSpace(0);
    return TElementDataHM::GetWastedSpace();
}

void TFolderDataHM::QueryFolderCount(TDateTime pTimeStamp)
{
    if (fSizeRecord.Folders >= 0 || IsXMLImport())
        return;
    if (fNSLeft == fNSRight && !IsVirtualRootFolder()) {
        fSizeRecord.Folders = 0;
        return;
    }
    // Nothing is stored by this method itself in this case; while the count stays negative, each
    // call asks again.
    if (INodeReads* reads = NodeReadsOf(GetRoot()))
        reads->QueryFolderCount(this, pTimeStamp);
}

void TFolderDataHM::QueryCDSize(TDateTime pTimeStamp)
{
    if (HasFolderState(fsCDSizeIsSet) || IsXMLImport() || !GetRoot() || !RootInfo().HasBeenScanned)
        return;
    INodeReads* reads = NodeReadsOf(GetRoot());
    if (!reads)
        return;
    QueryFolderCount(0);
    reads->QueryFolderCDSize(this, pTimeStamp);
    // Set only after the query has returned, so one that raised is tried again on the next call.
    AddFolderState(fsCDSizeIsSet);
}

void TFolderDataHM::QueryWastedSpace(TDateTime pTimeStamp)
{
    // Before a root has been scanned there is nothing to read, and the state stays unset so that
    // the value is read once there is.
    if (HasFolderState(fsWastedSpaceIsSet) || IsXMLImport() || !GetRoot() || !RootInfo().HasBeenScanned)
        return;
    INodeReads* reads = NodeReadsOf(GetRoot());
    if (!reads)
        return;
    reads->QueryFolderWastedSpace(this, pTimeStamp);
    AddFolderState(fsWastedSpaceIsSet);
}

void TFolderDataHM::UpdateAnnotation(const QString& pAnnotation)
{
    fAnnotation = pAnnotation;
    TCustomRootData* root = GetRoot();
    // As with files, the folder shows the new text even if no database takes it.
    if (INodeReads* reads = NodeReadsOf(root))
        reads->SetFolderAnnotation(fElementID, pAnnotation, RootFullDataTablePrefix(root));
}

// ---- Pseudo nodes ------------------------------------------------------------------

TDeletedDataHM* TFolderDataHM::AddDeletedNode()
{
    // A merged root gets no such node, so callers have to expect null. The folder owns the node
    // and keeps it until Reset().
    if (!fDeletedNode && !IsVirtualRootFolder())
        fDeletedNode = std::make_unique<TDeletedDataHM>(this);
    return fDeletedNode.get();
}

TDeletedDataHM* TFolderDataHM::AddDeletedNodeToTree(INodeTree& pTree)
{
    if (!HasSubfolders())
        return nullptr;
    TDeletedDataHM* node = AddDeletedNode();
    // Added to the tree once, and only when this folder has a node there to hang it on.
    if (node && !node->GetVirtualNode() && fVirtualNode)
        node->AddToTree(pTree, false);
    return node;
}

void TFolderDataHM::RemoveDeletedNode(INodeTree& pTree)
{
    // Takes the node out of the tree but keeps the object, so AddDeletedNode() returns the same
    // one later.
    if (fDeletedNode)
        fDeletedNode->RemoveFromTree(pTree);
}

void TFolderDataHM::QueryDeletedSubFolderNestedSetValues(QList<int>& pNSLeftValues,
                                                         QList<int>& pNSRightValues)
{
    TCustomRootData* root = GetRoot();
    // Without a database both lists stay as the caller passed them in.
    if (INodeReads* reads = NodeReadsOf(root))
        reads->QueryDeletedSubFolderNestedSetValues(
            fElementID, FoldersTableName(RootFullDataTablePrefix(root)), pNSLeftValues, pNSRightValues);
}

#else

// ---- Scan records ------------------------------------------------------------------

TFolderDataHM::TFolderDataHM(IHierarchicalEnumerator& pEnumerator, TFolderDataHM* pParent, bool pQueryOwner)
    : TFolderDataHM()
{
    // Comes first because it replaces all states and sizes.
    InitForScan(pEnumerator);
    SetParentFolder(pParent);
    // The new folder starts right after the parent's range: a parent at 4 to 4 gives 5 to 5. The
    // parent's own right border is not widened here.
    if (pParent)
        InitNestSets(pParent->fNSRight + 1);
    if (pQueryOwner)
        AssignOwner(pEnumerator.GetOwner());
    if (pParent)
        PrepareForScan(pParent->GetAttributes());
    // Needs the parent set above, as the root that decides on locks is reached through it.
    CreateLockIfMultiThreaded();
    // Passed on from folder to folder: once one is a reparse point, the files of everything below
    // it get the attribute, which TFileDataHM takes over in its own PrepareForScan().
    fFilesAreReparsePointFiles = IsReparsePoint() || (pParent && pParent->fFilesAreReparsePointFiles);
}

TFolderDataHM::TFolderDataHM(IHierarchicalEnumerator& pEnumerator, const QString& pParentPath)
    : TFolderDataHM()
{
    InitForScan(pEnumerator);
    fParentPathCache = IncludeRecordDelimiter(nullptr, pParentPath);
    fFilesAreReparsePointFiles = IsReparsePoint();
}

void TFolderDataHM::InitForScan(IHierarchicalEnumerator& pEnumerator)
{
    // Replaces all states at once; a state such as fsIsRoot would have to be added after this.
    fFolderStates = TFolderStates{fsScanInProcess};
    SetName(pEnumerator.GetObjectName());
    fSizeRecord.Reset(0);
    SetAttributes(pEnumerator.GetAttributes());
    SetFileDates(pEnumerator);
}

TFolderDataHM* TFolderDataHM::CreateRootFolder(TCustomRootData* pRoot, IHierarchicalEnumerator* pEnumerator)
{
    auto folder = std::make_unique<TFolderDataHM>();
    folder->SetRoot(pRoot);
    folder->AddFolderState(fsIsRoot);
    folder->fExistence = 1;
    if (pRoot) {
        QString name = pRoot->FullPath();
        if (pRoot->GetUserName().isEmpty()) {
            name = TPath::ToLocal(name);
            // A bare drive names the drive's top folder only with its delimiter.
            if (name.size() == 2 && name[1] == u':')
                name += u'\\';
        }
        folder->SetName(name);
        // A Windows scan reads the owner by the root's path, even when an enumerator was passed.
        if (pRoot->IsWindowsScan())
            folder->SetOwner(IOGetFileOwner(pRoot->FullPath()));
        else if (pEnumerator)
            folder->SetOwner(pEnumerator->GetOwner());
    } else if (pEnumerator) {
        folder->SetOwner(pEnumerator->GetOwner());
    }
    folder->CreateLockIfMultiThreaded();
    // Taken before the move, which leaves the smart pointer empty.
    TFolderDataHM* result = folder.get();
    if (pRoot)
        pRoot->SetRootFolder(std::move(folder));
    else
        folder.release(); // the caller owns a root folder without root
    return result;
}

void TFolderDataHM::AssignRoot(const IFieldRow& pRow, TCustomRootData* pRoot, bool pFolderIsNew)
{
    if (pRoot)
        SetRoot(pRoot);
    if (!pRow.HasRecord())
        return;
    if (!pRow.Field(0).isNull())
        fElementID = pRow.Field(0).toInt();
    fIsNew = pFolderIsNew;
    // A new folder takes over its ID alone; its borders and file count are not to come from the
    // row.
    if (pFolderIsNew)
        return;
    if (!pRow.Field(1).isNull())
        fNSLeft = pRow.Field(1).toInt();
    if (!pRow.Field(2).isNull())
        fNSRight = pRow.Field(2).toInt();
    if (!pRow.Field(3).isNull())
        fSizeRecord.Files = pRow.Field(3).toInt();
}

void TFolderDataHM::PrepareForScan(TAttributes pParentAttributes)
{
    // The constructor passes the parent's attributes after they were extended in the same way, so
    // the system attribute reaches the whole branch below.
    if (pParentAttributes & attrSystem)
        SetAttributes(fAttributes | attrSystem);
}

void TFolderDataHM::CreateLockIfMultiThreaded()
{
    if (GetRoot() && GetRoot()->ScanMultiThreaded() && !fLock)
        fLock = std::make_unique<std::recursive_mutex>();
}

std::unique_lock<std::recursive_mutex> TFolderDataHM::LockFolder() const
{
    // In a scan with one thread there is no mutex, and the empty lock holds nothing. Callers can
    // therefore write the same code for both cases. The mutex is recursive, so a thread that holds
    // it may lock the folder again.
    if (!fLock)
        return std::unique_lock<std::recursive_mutex>();
    return std::unique_lock<std::recursive_mutex>(*fLock);
}

void TFolderDataHM::IncSubFoldersInScan(int pCount)
{
    // Counts at this folder and at each one above it. The lock is released before the next level
    // is locked, so no two are held at once. A count of 3 needs three calls of
    // DecSubFoldersInScan() to come back to 0.
    for (TFolderDataHM* folder = this; folder; folder = AsFolder(folder->fParentFolder)) {
        const auto lock = folder->LockFolder();
        folder->fSubFoldersInScan += pCount;
    }
}

void TFolderDataHM::DecSubFoldersInScan()
{
    for (TFolderDataHM* folder = this; folder; folder = AsFolder(folder->fParentFolder)) {
        const auto lock = folder->LockFolder();
        // The count stops at 0 even when there are more calls than were announced.
        if (folder->fSubFoldersInScan != 0)
            --folder->fSubFoldersInScan;
    }
}

int TFolderDataHM::GetSubFoldersInScan() const
{
    const auto lock = LockFolder();
    return fSubFoldersInScan;
}

// Adds an element's sizes to this folder and, when asked, to all folders above it, and moves their
// dates forward to the newest ones found below.
void TFolderDataHM::Add(const TElementDataHM& pElement, bool pNotifyParent)
{
    const TKovFileTime access = pElement.GetLastAccessDate();
    const TKovFileTime change = pElement.GetLastChangeDate();
    for (TFolderDataHM* folder = this; folder;
         folder = pNotifyParent ? AsFolder(folder->fParentFolder) : nullptr) {
        const auto lock = folder->LockFolder();
        // The file count tells whether the dates already come from content, so they are settled
        // before AddSize(). The first element replaces the folder's own dates, even with older
        // ones; later elements can only move them forward.
        if (folder->GetFileCount() > 0) {
            if (access.Date() > folder->fLastAccessTime.Date())
                folder->fLastAccessTime = access;
            if (change.Date() > folder->fLastChangeTime.Date())
                folder->fLastChangeTime = change;
            // Content that was changed after its last recorded access would leave the access date
            // behind, so it is raised to the change date.
            if (folder->fLastAccessTime.Date() < folder->fLastChangeTime.Date())
                folder->fLastAccessTime = folder->fLastChangeTime;
        } else {
            folder->fLastAccessTime = access;
            folder->fLastChangeTime = change;
        }
        folder->AddSize(pElement);
    }
}

void TFolderDataHM::AddToFolderList(std::unique_ptr<TFolderList>& pList, IHierarchicalEnumerator& pEnumerator)
{
    if (!pList)
        pList = std::make_unique<TFolderList>();
    fIsNew = true;
    pList->push_back(this);
    // Taken now, while pEnumerator still stands on the entry of this folder.
    fChildEnumerator = pEnumerator.GetChildHierachicalEnumerator();
    if (fOwnerName.isEmpty())
        AssignOwner(pEnumerator.GetOwner());
}

// Deletes the finished folders above this one, up to the first that is the root, is still being
// scanned or has sub-folders in scan. They must have been made with new and belong to no other
// owner by then.
void TFolderDataHM::FreeParentsIfNotRootFolder()
{
    std::vector<TFolderDataHM*> done;
    for (TFolderDataHM* folder = AsFolder(fParentFolder); folder; folder = AsFolder(folder->fParentFolder)) {
        if (folder->IsRoot() || folder->HasFolderState(fsScanInProcess) || folder->GetSubFoldersInScan() != 0)
            break;
        done.push_back(folder);
    }
    if (done.empty())
        return;
    // Nothing below may point at a freed folder: this one keeps its path.
    GetParentPath();
    fParentFolder = nullptr;
    // The list runs from the nearest parent upwards, so going through it backwards frees the
    // topmost folder first.
    for (auto it = done.rbegin(); it != done.rend(); ++it)
        delete *it;
}

void TFolderDataHM::QueryOwner()
{
    AssignOwner(GetRoot() ? GetRoot()->GetOwnerByPath(GetFullPath()) : QString());
}

void TFolderDataHM::AssignOwner(const QString& pOwner)
{
    // An owner that could not be read gets a visible text. As the name is no longer empty,
    // AddToFolderList() does not ask for it a second time.
    if (pOwner.isEmpty())
        SetOwner("<" + QCoreApplication::translate("TFolderDataHM", "Access Denied") + ">");
    else
        SetOwner(pOwner);
}

void TFolderDataHM::MarkForOwnerReRead()
{
    // The folders above are marked too, up to the root.
    for (TFolderDataHM* folder = this; folder; folder = AsFolder(folder->fParentFolder))
        folder->fReReadOwner = true;
}

QString TFolderDataHM::GetFullLocalPath() const
{
    // The result ends with a delimiter, unlike that of GetFullPath() for a folder below the root.
    return IncludeRecordDelimiter(GetRoot(), TPath::ToLocal(GetFullPath()));
}

qint64 TFolderDataHM::GetFRN()
{
    // -1 marks a number that was not read yet; it is read once and then kept.
    if (fFRN == -1)
        fFRN = static_cast<qint64>(IOGetFileReferenceNumber(GetFullPath()));
    return fFRN;
}

#endif

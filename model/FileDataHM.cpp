/*
 * Makes the record of one file from an enumerator entry, a database row or another record, and
 * answers questions about its path, existence, links and annotation. A build with
 * HARROWMERE_SERVICE defined keeps the parent path from the scan and adds scan flags and the text
 * of the UPDATE statement; the other build reads list rows and looks folder paths up in the
 * database when they are needed. The root and the parent folder shape much of the rest: the root
 * prepares the display name and gives the table prefix, so the code attaches them before it fills
 * in the row's values. Paths run through fParentPathCache, which once filled spares further
 * look-ups, and existence answers are kept in fExistence.
 */
#include "FileDataHM.h"

#include "CustomRootData.h"
#include "DateTime.h"
#include "FileHelpers.h"
#include "FolderDataHM.h"
#include "Path.h"
#include "RecordPaths.h"
#ifndef HARROWMERE_SERVICE
#include "CopyDeleteLauncher.h"
#include "Exceptions.h"
#include "DateUtils.h"
#include "FileOperationWorkItems.h"
#include "Format.h"
#include "GlobalOptionsHM.h"
#include "NodeReads.h"
#include "RootList.h"
#include "SystemImageList.h"
#include "SystemUtils.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#endif

#include "SearchOptions.h"
#ifdef HARROWMERE_SERVICE
#include "DBSchema.h"
#include "Format.h"
#endif

// A negative fParentID or fElementID stands for "not set"; QueryPath() and QueryParentPaths() skip
// files whose parent ID is below 0. The file count of 1 lets a file be summed like a folder that
// holds one file.
TFileDataHM::TFileDataHM()
{
    fNSLeft = -1;
    fElementID = -1;
    fSizeRecord.Files = 1;
    fParentPathCache.clear();
}

TFileDataHM::TFileDataHM(const TFileDataHM* pFile) : TFileDataHM()
{
    Assign(pFile);
}

TFileDataHM::TFileDataHM(IHierarchicalEnumerator& pEnumerator, const QString& pParentPath, bool pQueryOwner)
    : TFileDataHM()
{
    // The record has no root yet, so SetName() takes the enumerator's name as it stands.
    SetName(pEnumerator.GetObjectName());
    pEnumerator.CalculateObjectSize(fSizeRecord);
    SetAttributes(pEnumerator.GetAttributes());
    SetFileDates(pEnumerator);
    if (pQueryOwner)
        SetOwner(pEnumerator.GetOwner());
#ifdef HARROWMERE_SERVICE
    // No root is known in this constructor, hence the null; the constructor with a parent folder
    // overwrites this value with one made for its root.
    fParentPathCache = IncludeRecordDelimiter(nullptr, pParentPath);
#else
    Q_UNUSED(pParentPath);
#endif
}

TFileDataHM::TFileDataHM(IHierarchicalEnumerator& pEnumerator, TFolderDataHM* pParent, bool pQueryOwner)
    : TFileDataHM(pEnumerator, pParent ? pParent->GetFullPath() : QString(),
#ifdef HARROWMERE_SERVICE
                  pQueryOwner
#else
                  false
#endif
      )
{
#ifndef HARROWMERE_SERVICE
    // In this build the owner is not read at all: the delegated call above passes false whatever
    // the caller asked for.
    Q_UNUSED(pQueryOwner);
    SetParentFolder(pParent);
#else
    // Without a parent the file keeps the empty parent path set by the delegated constructor, and
    // has no root, parent ID or nested-set position.
    if (!pParent)
        return;
    SetRoot(pParent->GetRoot());
    // Built again because the delegated constructor had no root to pass; the root has to be set on
    // the line before for GetRoot() to find it.
    fParentPathCache = IncludeRecordDelimiter(GetRoot(), pParent->GetFullPath());
    PrepareForScan(pParent->GetAttributes(), pParent->FilesAreReparsePointFiles());
    fParentID = pParent->GetElementID();
    fNSLeft = pParent->GetNSLeft();
#endif
}

void TFileDataHM::Assign(const TFileDataHM* pFile)
{
    TElementDataHM::Assign(pFile);
    if (!pFile)
        return;
    // The extension is copied as it stands rather than cut again from the name, so no root is
    // needed to make a copy.
    fExtension = pFile->fExtension;
    fParentID = pFile->fParentID;
    // A copy outlives its list more often than not: it keeps its full path.
    fParentPathCache = pFile->fParentPathCache;
}

void TFileDataHM::SetName(const QString& pName)
{
    // The root, when there is one, turns the raw name into the display name. Set the root or the
    // parent folder before the name, or the raw name is kept. The extension is then cut from
    // fName, the name as stored, not from pName.
    TCustomRootData* root = GetRoot();
    TElementDataHM::SetName(root ? root->PrepareDisplayName(pName) : pName);
    fExtension = TPath::ExtractFileExtension(fName, FileTypeMaxLength);
}

QString TFileDataHM::GetFullPath() const
{
#ifdef HARROWMERE_SERVICE
    return IncludeRecordDelimiter(GetRoot(), GetParentPath()) + GetName();
#else
    // A parent path read from the database ends with the root's own
    // delimiter already.
    const QString parent = GetParentPath();
    if (parent.endsWith(u'/') || parent.endsWith(u'\\'))
        return parent + GetName();
    return IncludePathDelimiter(parent) + GetName();
#endif
}

QString TFileDataHM::GetShortPath() const
{
#ifdef HARROWMERE_SERVICE
    return IncludeRecordDelimiter(GetRoot(), GetParentShortPath()) + GetShortName();
#else
    return IncludePathDelimiter(GetParentShortPath()) + GetShortName();
#endif
}

// Goes back to the whole size before it divides by the new count, so the count can change more
// than once. With Allocated at 8192 and one link, a count of 2 gives 4096; a later count of 4
// first restores 4096 * 2 = 8192 and then stores 2048.
void TFileDataHM::SetHardLinks(qint32 pValue)
{
    const qint32 links = pValue < 1 ? 1 : pValue;
    const qint32 old = fSizeRecord.Hardlinks;
    if (links == old)
        return;
    // A count of 1 or less means that the values were not divided yet, so there is nothing to
    // undo.
    if (old > 1) {
        fSizeRecord.Allocated *= old;
        fSizeRecord.Wasted *= old;
    }
    fSizeRecord.Hardlinks = links;
    fSizeRecord.Allocated /= links;
    fSizeRecord.Wasted /= links;
}

// Asks the file system on each call and notes the answer in fExistsResult; Exists() is the variant
// that remembers. Files of SSH and Exchange scans have no path to look up here and give false.
bool TFileDataHM::StillExisting() const
{
    const TCustomRootData* root = GetRoot();
    if (root && (root->IsSSHScan() || root->IsExchangeScan())) {
        fExistsResult = false;
        return false;
    }
    fExistsResult = IOFileExists(GetFullPath());
    return fExistsResult;
}

bool TFileDataHM::Exists() const
{
    // In fExistence 1 means there and 2 means gone; with other values the question is still open.
    if (fExistence == 1 || fExistence == 2)
        return fExistence == 1;
    // The parent is asked first: one missing folder settles its files without a look-up for each
    // of them.
    if (fParentFolder && !fParentFolder->Exists()) {
        fExistence = 2;
        return false;
    }
    const TCustomRootData* root = GetRoot();
    if (root && (root->IsSSHScan() || root->IsExchangeScan())) {
        fExistence = 1;
        return true;
    }
    // The file system is asked only when deleted files are to be greyed out. Otherwise the answer
    // below is true but not stored, so the check still takes place if the option is turned on
    // later.
    if (TreeNodeHost().GreyOutDeletedFiles()) {
        fExistence = StillExisting() ? 1 : 2;
        return fExistence == 1;
    }
    return true;
}

#ifndef HARROWMERE_SERVICE

int TFileDataHM::GetImageIndex() const
{
    // -2 marks an index that was not looked up yet. A file that is gone has no content to judge,
    // so its extension decides.
    if (fImageIndex == -2)
        fImageIndex = TreeNodeHost().DetermineIconsOnFileExt() || !Exists()
                          ? TKovSystemImageList::GetIndexFromPathByExt(GetFullPath())
                          : TKovSystemImageList::GetIndexFromPath(GetFullPath());
    return fImageIndex;
}

QString TFileDataHM::GetFileType() const
{
    // The type's name, as the Extensions page describes the extension: not
    // the extension itself ("13" of "libx.so.13" names no type). Empty for
    // an extension no type claims.
    return TKovSystemImageList::GetFileType(fExtension);
}

qint64 TFileDataHM::GetADSSize() const
{
    // This also keeps files of SSH and Exchange scans away from the stream look-up, since
    // StillExisting() is false for them.
    if (!StillExisting())
        return 0;
    return IOGetAlternateDataStreamsSize(GetFullPath());
}

QString TFileDataHM::GetMD5Text() const
{
    return GetMetaDataText(vt_MD5);
}

QString TFileDataHM::GetSHA256Text() const
{
    return GetMetaDataText(vt_SHA256);
}

TFileDataHM::TFileDataHM(const IFieldRow& pRow, TFolderDataHM* pParent) : TFileDataHM()
{
    // The parent has to come before the row: Assign() reaches the root through it, both to find
    // the member of a merged root and to prepare the name.
    if (pParent)
        SetParentFolder(pParent);
    Assign(pRow);
}

TFileDataHM::TFileDataHM(const IFieldRow& pRow, TCustomRootData* pRoot) : TFileDataHM()
{
    // The root first: it prepares the display name.
    if (pRoot)
        SetRoot(pRoot);
    Assign(pRow);
}

namespace {

// The member of a merged root with that ROOT_ID; none for other roots.
TCustomRootData* MemberRootOf(TCustomRootData* pRoot, int pRootID)
{
    const TCustomRootDataList* members = pRoot ? pRoot->MemberRoots() : nullptr;
    if (!members)
        return nullptr;
    for (TCustomRootData* member : *members)
        if (member->RootID() == pRootID)
            return member;
    return nullptr;
}

} // namespace

void TFileDataHM::Assign(const IFieldRow& pRow)
{
    if (!pRow.HasRecord())
        return;
    auto has = [&pRow](int index) { return !pRow.Field(index).isNull(); };
    auto time = [&pRow](int index) { return TKovFileTime::FromDateTime(pRow.Field(index).toDouble()); };
    // A merged root's row ends with its member's ROOT_ID: the file belongs
    // to that member, whose tables hold its folder and take its edits.
    if (pRow.FieldCount() > 16 && has(16))
        if (TCustomRootData* member = MemberRootOf(GetRoot(), pRow.Field(16).toInt()))
            SetRoot(member);
    // The name follows the choice of the member root above, because SetName() has it prepared by
    // whichever root GetRoot() returns at that moment.
    if (has(0))
        SetName(pRow.Field(0).toString());
    // The size record reads its own columns, starting at index 1; the fields handled here go on at
    // 7.
    fSizeRecord.Assign(&pRow, 1);
    if (has(7))
        fLastAccessTime = time(7);
    if (has(8))
        fLastChangeTime = time(8);
    if (has(9))
        SetOwner(pRow.Field(9).toString());
    if (has(10))
        fCreationTime = time(10);
    if (has(11))
        fElementID = pRow.Field(11).toInt();
    if (has(12))
        AssignAttributes(static_cast<TAttributes>(pRow.Field(12).toLongLong()));
    if (has(13))
        fNSLeft = pRow.Field(13).toInt();
    if (has(14))
        fParentID = pRow.Field(14).toInt();
    if (has(15))
        fAnnotation = pRow.Field(15).toString();
}

TCustomRootData* TFileDataHM::GetRoot() const
{
    // The file's own root wins over the parent folder's. That is how a row of a merged root, shown
    // below the merged top folder, still leads to its member's tables.
    if (fRootData)
        return fRootData;
    return fParentFolder ? fParentFolder->GetRoot() : nullptr;
}

QString TFileDataHM::GetParentPath() const
{
    // The top folder of a merged root stands for its members' folders: the
    // file's own folder comes from its member's tables.
    const bool mergedTop = fParentFolder && fParentFolder->IsRoot() && fParentFolder->GetRoot() &&
                           fParentFolder->GetRoot()->IsVirtualRoot();
    // An ordinary parent folder can give its path from memory, so the database is asked only for
    // files without one or directly below a merged top folder.
    if (fParentPathCache.isEmpty() && (!fParentFolder || mergedTop))
        QueryPath();
    return TElementDataHM::GetParentPath();
}

void TFileDataHM::QueryPath() const
{
    // Calling this again costs nothing once the path is known. When it could not be read the cache
    // stays empty, and the next call tries again.
    if (!fParentPathCache.isEmpty() || fParentID < 0)
        return;
    TCustomRootData* root = GetRoot();
    INodeReads* reads = NodeReadsOf(root);
    if (!reads)
        return;
    fParentPathCache =
        IncludeRecordDelimiter(root, reads->QueryFolderPath(fParentID, RootFullDataTablePrefix(root)));
}

// Picks the files for which GetParentPath() would run a query of its own and fills their caches in
// one go, so the conditions here have to match the ones there. Call it before walking a long list;
// files that already have a path, or an ordinary parent folder, are passed over.
void TFileDataHM::QueryParentPaths(const std::vector<TFileDataHM*>& pFiles, bool pRaise)
{
    // The files by root: each root's folders are read together.
    struct TRootFiles {
        TCustomRootData* Root = nullptr;
        QList<int> FolderIDs;
        std::vector<TFileDataHM*> Files;
    };
    std::vector<TRootFiles> roots;
    for (TFileDataHM* file : pFiles) {
        if (!file || !file->fParentPathCache.isEmpty() || file->fParentID < 0)
            continue;
        const bool mergedTop = file->fParentFolder && file->fParentFolder->IsRoot() &&
                               file->fParentFolder->GetRoot() && file->fParentFolder->GetRoot()->IsVirtualRoot();
        if (file->fParentFolder && !mergedTop)
            continue;
        TCustomRootData* root = file->GetRoot();
        auto it = std::find_if(roots.begin(), roots.end(), [root](const TRootFiles& r) { return r.Root == root; });
        if (it == roots.end())
            it = roots.insert(roots.end(), TRootFiles{root, {}, {}});
        // IDs may repeat: two files of folder 7 and one of folder 9 give 7, 7, 9 for a single call
        // of QueryFolderPaths(), and each file later finds its path by its own parent ID.
        it->FolderIDs << file->fParentID;
        it->Files.push_back(file);
    }
    for (const TRootFiles& r : roots) {
        INodeReads* reads = NodeReadsOf(r.Root);
        if (!reads) {
            if (pRaise)
                throw EKovException(
                    Format("The folder of \"%s\" cannot be read: its root has no database.",
                           {r.Files.front()->GetName()}));
            continue;
        }
        QHash<int, QString> paths;
        try {
            paths = reads->QueryFolderPaths(r.FolderIDs, RootFullDataTablePrefix(r.Root));
        } catch (const std::exception& e) {
            // When this raises, files of roots handled earlier in the loop keep the paths they
            // were given.
            if (pRaise)
                throw EKovException(Format("The folder of \"%s\" cannot be read:", {r.Files.front()->GetName()}) +
                                    "\r\n" + ExceptionMessage(e));
            LogNodeWarning(ExceptionMessage(e));
            continue;
        }
        for (TFileDataHM* file : r.Files) {
            // A folder without a row is missing from the hash, and value() then gives an empty
            // string.
            const QString path = paths.value(file->fParentID);
            if (!path.isEmpty())
                file->fParentPathCache = IncludeRecordDelimiter(r.Root, path);
            else if (pRaise)
                throw EKovException(Format("The folder of \"%s\" (ID %d) is not in the database.",
                                           {file->GetName(), file->fParentID}));
        }
    }
}

bool TFileDataHM::PathIsSubPathOf(const QString& pSuperPath) const
{
    const auto below = [](QString path, QString super) {
        // Whole segments: the super path's last segment must end where a
        // delimiter (or the path) ends.
        while (super.size() > 1 && (super.endsWith(u'/') || super.endsWith(u'\\')))
            super.chop(1);
        while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
            path.chop(1);
        // An empty super path holds nothing; without this test each path would start with it.
        if (super.isEmpty())
            return false;
        if (path == super)
            return true;
        // "/" kept its one character above, so the delimiter test below would look at the "d" of
        // "/data" and fail.
        if (super == u"/")
            return path.startsWith(u'/');
        // The path is longer than the super path here, since it starts with it and is not equal to
        // it, so at() stays in range. For "/data/ab" and "/data/a" the character at index 7 is
        // "b", no delimiter, and the result is false.
        return path.startsWith(super) && (path.at(super.size()) == u'/' || path.at(super.size()) == u'\\');
    };
    const QString parent = GetParentPath();
    if (below(parent, pSuperPath))
        return true;
    // With UNC paths in use throughout, the comparison above is final; otherwise two spellings of
    // one place can still meet in their local form.
    if (TreeNodeHost().UseAlwaysUNC())
        return false;
    const QString localParent = TPath::ToLocal(parent);
    const QString localSuper = TPath::ToLocal(pSuperPath);
    return !localParent.isEmpty() && !localSuper.isEmpty() && below(localParent, localSuper);
}

void TFileDataHM::UpdateAnnotation(const QString& pAnnotation)
{
    fAnnotation = pAnnotation;
    TCustomRootData* root = GetRoot();
    // The field above changes even when the root has no database to write to.
    if (INodeReads* reads = NodeReadsOf(root))
        reads->SetFileAnnotation(fElementID, pAnnotation, RootFullDataTablePrefix(root));
}

PVirtualNode TFileDataHM::AddToList(INodeTree& pList, PVirtualNode pParentNode, bool pCheckSupport)
{
    if (TreeNodeHost().IsTopFilesList(&pList)) {
        const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        // The option is tested before GetParentPath(), which may have to query the database.
        if (options && options->property("TopFilesExcludeSystemFiles").toBool()) {
            const QString parent = GetParentPath();
            if (TPath::IsSystemVolumeInformationFolder(parent) || TPath::IsRecycleBinFolder(parent))
                return nullptr;
        }
    }
    PVirtualNode node = TElementDataHM::AddToList(pList, pParentNode, pCheckSupport);
    pList.InvalidateNode(node);
    return node;
}

QString TFileDataHM::ShortCutDescription(const QString& pMovePath)
{
    // The account is read once: it does not change while the program runs.
    static const QString user = TSystem::GetUserName();
    return Format(
        "This file was moved using %s to \"%s\" by user \"%s\" on %s",
        {QCoreApplication::applicationName(), pMovePath, user, TDateUtils::DateTimeToString(Now(), false)});
}

bool TFileDataHM::CreateShortCut(const QString& pTarget) const
{
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    const QString movePath = options ? options->property("MovePath").toString() : QString();
    return IOCreateShortcut(GetFullPath(), pTarget.isEmpty() ? MoveTarget() : pTarget, QString(), QString(), ShortCutDescription(movePath),
                            1) == 0;
}

QString TFileDataHM::MoveTarget() const
{
    TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    if (!options)
        return QString();
    const QString movePath = options->property("MovePath").toString();
    QString base = movePath.endsWith(u'/') ? movePath : movePath + u'/';
    if (!options->property("MovePreserveDirStructure").toBool())
        return base + GetName();
    // The leading slashes go so that the old path can be appended to the base. With "/mnt/arch" as
    // move path, "/data/a/b.txt" becomes "/mnt/arch/data/a/b.txt", or "/mnt/arch/b.txt" when the
    // structure is not preserved.
    QString full = GetFullPath();
    while (full.startsWith(u'/'))
        full.remove(0, 1);
    return base + full;
}

bool TFileDataHM::CreateLink(const QString& pTarget) const
{
    return IOCreateSymbolicLink(GetFullPath(), pTarget.isEmpty() ? MoveTarget() : pTarget) == 0;
}

bool TFileDataHM::CreateCopyDeleteShortCut(const QString& pMovedPath) const
{
    return !CreateCopyDeleteStub(GetFullPath(), pMovedPath).isEmpty();
}

quint32 TFileDataHM::ReplaceByHardLink(const QString& pTargetPath, bool pForce,
                                       TKOVFileOperationProperties* pProperties,
                                       TKOVFileOperationLogFileStream* pStream,
                                       const IKovProgressControlPtr& pProgress) const
{
    return TKOVSingleFileOperationWorkItem::ReplaceFileByHardLink(GetFullPath(), pTargetPath, pProperties, pStream,
                                                                 pProgress, pForce);
}

#else

namespace {

bool HasField(const IFieldRow& pRow, int pIndex)
{
    return !pRow.Field(pIndex).isNull();
}

TKovFileTime RowTime(const IFieldRow& pRow, int pIndex)
{
    return TKovFileTime::FromDateTime(pRow.Field(pIndex).toDouble());
}

} // namespace

std::unique_ptr<TFileDataHM> TFileDataHM::CreateForScan(const IFieldRow& pRow)
{
    auto file = std::make_unique<TFileDataHM>();
    // A row without a record still gives a file with the default values, never a null pointer.
    if (!pRow.HasRecord())
        return file;
    // The element part: ID, name, creation and last-change time.
    if (HasField(pRow, 0))
        file->fElementID = pRow.Field(0).toInt();
    if (HasField(pRow, 1))
        file->SetName(pRow.Field(1).toString());
    if (HasField(pRow, 2))
        file->fCreationTime = RowTime(pRow, 2);
    if (HasField(pRow, 3))
        file->fLastChangeTime = RowTime(pRow, 3);
    if (HasField(pRow, 4))
        file->fLastAccessTime = RowTime(pRow, 4);
    // The link count first: the stored allocated size is already per link.
    if (HasField(pRow, 5))
        file->SetHardLinks(pRow.Field(5).toInt());
    if (HasField(pRow, 6))
        file->SetOwner(pRow.Field(6).toString());
    if (HasField(pRow, 7))
        file->fSizeRecord.Allocated = pRow.Field(7).toLongLong();
    if (HasField(pRow, 8))
        file->fSizeRecord.Size = pRow.Field(8).toLongLong();
    if (HasField(pRow, 9))
        file->AssignAttributes(static_cast<TAttributes>(pRow.Field(9).toLongLong()));
    return file;
}

void TFileDataHM::PrepareForScan(TAttributes pParentAttributes, bool pReparsePointFiles)
{
    // Both steps only add bits; attributes that the file brought along itself stay set.
    if (pParentAttributes & attrSystem)
        SetAttributes(fAttributes | attrSystem);
    if (pReparsePointFiles)
        SetAttributes(fAttributes | attrReparsePoint);
}

void TFileDataHM::AddScanFlag(TScanFlag pFlag)
{
    AddScanFlag(static_cast<int>(pFlag));
}

void TFileDataHM::AddScanFlag(int pOrdinal)
{
    // The flags share eight bits, one for each ordinal: ordinal 3 sets the value 8. The overload
    // for TScanFlag passes through this check as well.
    if (pOrdinal < 0 || pOrdinal > 7)
        return;
    fScanFlags |= static_cast<quint8>(1u << pOrdinal);
}

bool TFileDataHM::HasScanFlag(TScanFlag pFlag) const
{
    return (fScanFlags & (1u << static_cast<int>(pFlag))) != 0;
}

QString TFileDataHM::GetUpdateCommandText(const QString& pTablePrefix) const
{
    // The order of the parts is the binding order. There are 4 markers without sizes, 8 with them
    // and 9 with the hard links, FI_ID last in each case. sfUpdateHardlinks has an effect only
    // together with sfUpdateSizes, and sfResetMD5 adds no marker.
    const bool sizes = HasScanFlag(TScanFlag::sfUpdateSizes);
    QString set = QStringLiteral("C_ATTRIBUTES=?");
    if (sizes) {
        set += QStringLiteral(", C_FILETYP=?, C_OWNER=?, C_REAL_SIZE=?, C_ALLOCATED_SIZE=?");
        if (HasScanFlag(TScanFlag::sfUpdateHardlinks))
            set += QStringLiteral(", C_HARDLINKS=?");
    }
    set += QStringLiteral(", C_LASTACCESS_TIME=?, C_LASTWRITE_TIME=?");
    if (HasScanFlag(TScanFlag::sfResetMD5))
        set += QStringLiteral(", MD5_CHECKSUM_LOW = null, MD5_CHECKSUM_HIGH = null");
    return Format("UPDATE %s SET %s WHERE FI_ID=?", {FilesTableName(pTablePrefix), set});
}

#endif

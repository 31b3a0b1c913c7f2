#include "FileDataHM.h"

#include "CustomRootData.h"
#include "DateTime.h"
#include "FileHelpers.h"
#include "FolderDataHM.h"
#include "Path.h"
#include "RecordPaths.h"

#ifdef HARROWMERE_SERVICE
#include "DBSchema.h"
#include "Format.h"
#endif

namespace {

// The extension column holds at most this many characters; a longer one is
// no extension in the reports' sense.
constexpr int MaxExtensionLength = 10;

} // namespace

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
    SetName(pEnumerator.GetObjectName());
    pEnumerator.CalculateObjectSize(fSizeRecord);
    SetAttributes(pEnumerator.GetAttributes());
    SetFileDates(pEnumerator);
    if (pQueryOwner)
        SetOwner(pEnumerator.GetOwner());
#ifdef HARROWMERE_SERVICE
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
    Q_UNUSED(pQueryOwner);
    SetParentFolder(pParent);
#else
    if (!pParent)
        return;
    SetRoot(pParent->GetRoot());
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
    fExtension = pFile->fExtension;
    fParentID = pFile->fParentID;
    // A copy outlives its list more often than not: it keeps its full path.
    fParentPathCache = pFile->fParentPathCache;
}

void TFileDataHM::SetName(const QString& pName)
{
    TCustomRootData* root = GetRoot();
    TElementDataHM::SetName(root ? root->PrepareDisplayName(pName) : pName);
    fExtension = TPath::ExtractFileExtension(fName, MaxExtensionLength);
}

QString TFileDataHM::GetFullPath() const
{
#ifdef HARROWMERE_SERVICE
    return IncludeRecordDelimiter(GetRoot(), GetParentPath()) + GetName();
#else
    return IncludePathDelimiter(GetParentPath()) + GetName();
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

void TFileDataHM::SetHardLinks(qint32 pValue)
{
    const qint32 links = pValue < 1 ? 1 : pValue;
    const qint32 old = fSizeRecord.Hardlinks;
    if (links == old)
        return;
    if (old > 1) {
        fSizeRecord.Allocated *= old;
        fSizeRecord.Wasted *= old;
    }
    fSizeRecord.Hardlinks = links;
    fSizeRecord.Allocated /= links;
    fSizeRecord.Wasted /= links;
}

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
    if (fExistence == 1 || fExistence == 2)
        return fExistence == 1;
    if (fParentFolder && !fParentFolder->Exists()) {
        fExistence = 2;
        return false;
    }
    const TCustomRootData* root = GetRoot();
    if (root && (root->IsSSHScan() || root->IsExchangeScan())) {
        fExistence = 1;
        return true;
    }
    if (TreeNodeHost().GreyOutDeletedFiles()) {
        fExistence = StillExisting() ? 1 : 2;
        return fExistence == 1;
    }
    return true;
}

#ifndef HARROWMERE_SERVICE

QString TFileDataHM::GetFileType() const
{
    // The shell's type names come with the list views; until then the
    // extension stands for the type.
    return fExtension;
}

qint64 TFileDataHM::GetADSSize() const
{
    if (!StillExisting())
        return 0;
    return IOGetAlternateDataStreamsSize(GetFullPath());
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

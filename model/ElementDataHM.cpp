/*
 * Gives scanned files and folders their sort order, display text and metadata; with
 * HARROWMERE_SERVICE defined only copying, the parent path, the attributes and the base comparison
 * remain. Several text columns are sorted by what GetFormattedString returns, so the order follows
 * the shown text. Metadata columns share one path: GetMetaDataText asks the node's own cache,
 * which is made on first use and calls back into ProvideMetaData. MetaDataAsync decides per lookup
 * whether the answer may come later, and a live TSyncMetaDataScope on the calling thread rules
 * that out.
 */
#include "ElementDataHM.h"

#include "StringUtils.h"

#ifndef HARROWMERE_SERVICE
#include "DateTime.h"
#include "DiskSpaceGlobalOptions.h"
#include "FormatSettings.h"
#include "MainThread.h"
#include "UserAccounts.h"
#endif

void TElementDataHM::Assign(const TElementDataHM* other)
{
    TBaseDataHM::Assign(other);
    if (!other)
        return;
    fAnnotation = other->fAnnotation;
#ifndef HARROWMERE_SERVICE
    // Only a source that has a cache causes one to be made here, so copying a node that never
    // looked up metadata stays cheap. MetaDataCache() first builds this node's own cache, with its
    // callback bound to this node and not to the source.
    if (other->fMetaDataCache)
        MetaDataCache().Assign(*other->fMetaDataCache);
#endif
    fNSLeft = other->fNSLeft;
    fExistsResult = other->fExistsResult;
}

QString TElementDataHM::GetParentPath() const
{
    // Empty stands for not computed yet, so a parent path that really is empty is asked from the
    // base class again on each call.
    if (fParentPathCache.isEmpty())
        fParentPathCache = TBaseDataHM::GetParentPath();
    return fParentPathCache;
}

void TElementDataHM::SetAttributes(TAttributes attributes)
{
    TBaseDataHM::SetAttributes(attributes);
    // The bits accumulate and are not cleared here: starting from 0, a compressed value gives 2
    // and a later uncompressed one turns that into 3.
    fSizeRecord.Compression |= (attributes & attrCompressed) ? 2 : 1;
}

int TElementDataHM::CompareByViewType(const TBaseDataHM& other, TViewType viewType) const
{
#ifdef HARROWMERE_SERVICE
    return TBaseDataHM::CompareByViewType(other, viewType);
#else
    const auto* element = dynamic_cast<const TElementDataHM*>(&other);
    if (!element)
        return TBaseDataHM::CompareByViewType(other, viewType);
    const TElementDataHM& o = *element;
    ITreeNodeHost& host = TreeNodeHost();
    auto compareText = [](const QString& a, const QString& b) {
        return CompareValue(QString::compare(a, b, Qt::CaseInsensitive), 0);
    };
    switch (viewType) {
    case vt_FullPath:
        if (host.ShowDetailsPlain()) {
            // A virtual root can show elements of several roots, and nested-set positions are
            // comparable only within one root. The roots are therefore ordered first, and fNSLeft
            // decides only between elements whose roots compare equal.
            if (host.CurrentRootIsVirtual()) {
                const int r = host.CompareRootPaths(GetRoot(), o.GetRoot());
                if (r != 0)
                    return r;
            }
            return CompareValue(fNSLeft, o.fNSLeft);
        }
        return CompareValue(CompareTextLogical(GetFullPath(), o.GetFullPath()), 0);
    case vt_PathWithoutName:
        if (host.ShowDetailsPlain())
            return CompareValue(fNSLeft, o.fNSLeft);
        return CompareValue(CompareTextLogical(GetParentPath(), o.GetParentPath()), 0);
    case vt_Attributes:
    case vt_FileType:
    case vt_Extension:
    case vt_Permissions:
    case vt_Version:
    case vt_Annotation:
    case vt_InheritPermissions:
    case vt_OwnPermissions:
    case vt_LinkTarget:
        // The name is appended to break ties: two files that both show "A" compare as "Aa.txt" and
        // "Ab.txt", so equal values come out in name order.
        return compareText(GetFormattedString(viewType) + GetName(),
                           o.GetFormattedString(viewType) + o.GetName());
    case vt_ADS: {
        // Folders count as -1 to keep them apart from files whose size is 0: a folder, an empty
        // value and 120 bytes compare as -1, 0 and 120.
        const qint64 a = IsFolder() ? -1 : GetADSSize();
        const qint64 b = o.IsFolder() ? -1 : o.GetADSSize();
        return CompareValue(a, b);
    }
    case vt_OfficeAuthor:
        return compareText(GetFormattedString(viewType), o.GetFormattedString(viewType));
    case vt_OfficeLastSaveDate:
        return CompareValue(GetOfficeLastSaveDate(), o.GetOfficeLastSaveDate());
    default:
        return TBaseDataHM::CompareByViewType(other, viewType);
    }
#endif
}

#ifndef HARROWMERE_SERVICE

PVirtualNode TElementDataHM::AddToList(INodeTree& list, PVirtualNode parentNode, bool checkSupport)
{
    PVirtualNode node = list.AddChild(parentNode, this);
    if (checkSupport) {
        list.SetCheckType(node, GetCheckType());
        list.SetCheckState(node, GetCheckState());
    }
    return node;
}

void TElementDataHM::UpdateAnnotation(const QString& annotation)
{
    fAnnotation = annotation;
}

namespace {
// A depth instead of a flag lets scopes nest: two scopes give 2, the end of the inner one leaves 1
// and lookups stay synchronous until the outer one ends. Being thread-local, it needs each scope
// to end on the thread that began it.
thread_local int gSyncMetaDataDepth = 0;
} // namespace

TSyncMetaDataScope::TSyncMetaDataScope()
{
    ++gSyncMetaDataDepth;
}

TSyncMetaDataScope::~TSyncMetaDataScope()
{
    --gSyncMetaDataDepth;
}

bool TSyncMetaDataScope::Active()
{
    return gSyncMetaDataDepth > 0;
}

bool TElementDataHM::MetaDataAsync()
{
    // These tests come before the host is touched, so a worker thread or a running scope gets its
    // answer without asking the host anything.
    if (TSyncMetaDataScope::Active() || !MainThread::IsMainThread() ||
        !TKOVDiskSpaceGlobalOptions::AsyncAllowed())
        return false;
    ITreeNodeHost& host = TreeNodeHost();
    return host.HasOptions() && !host.IsAutomationServer() && !host.ForceSyncCalculationOfMetaData();
}

TCustomMetaDataCache& TElementDataHM::MetaDataCache() const
{
    if (!fMetaDataCache) {
        std::unique_ptr<TCustomMetaDataCache> cache = TreeNodeHost().CreateMetaDataCache(GetRoot());
        // A host without a special cache for this root returns none, and the plain cache takes its
        // place; the reference returned below therefore always has an object behind it.
        if (!cache)
            cache = std::make_unique<TMetaDataCache>();
        // The cache lives inside the node: the node outlives every call.
        cache->OnGetMetaData = [this](TCustomMetaDataCache&, TViewType viewType, bool& handled,
                                      QString& value) { ProvideMetaData(viewType, value, handled); };
        fMetaDataCache = std::move(cache);
    }
    return *fMetaDataCache;
}

void TElementDataHM::ProvideMetaData(TViewType viewType, QString& value, bool& handled) const
{
    if (IsSSHScan() || IsExchangeScan()) {
        // An empty value marked as handled is a final answer: the column stays blank for these
        // roots.
        value.clear();
        handled = true;
        return;
    }
    if (viewType == vt_MD5) {
        value = TreeNodeHost().StoredMD5CheckSum(this);
        // Without a stored checksum the request stays unhandled, which leaves the cache to find
        // the value itself.
        handled = !value.isEmpty();
    }
}

QString TElementDataHM::GetMetaDataText(TViewType viewType) const
{
    return MetaDataCache().GetMetaData(GetFullPath(), viewType, MetaDataAsync(), true);
}

TDateTime TElementDataHM::GetOfficeLastSaveDate() const
{
    if (!Exists())
        return 0;
    TDateTime value = 0;
    // The date travels as text through the cache, so it must parse with FormatSettings(). Text
    // that is no date, such as an empty answer, gives 0.
    if (!TryStrToDateTime(GetMetaDataText(vt_OfficeLastSaveDate), value, FormatSettings()))
        return 0;
    return value;
}

QString TElementDataHM::GetFormattedString(TViewType viewType, const TSizeFormat& sizeFormat,
                                           qint64 parentSize) const
{
    switch (viewType) {
    case vt_FullPath:
        return GetFullPath();
    case vt_FileType:
        return GetFileType();
    case vt_Permissions:
    case vt_Version:
    case vt_OfficeAuthor:
    case vt_InheritPermissions:
    case vt_OwnPermissions:
    case vt_LinkTarget:
        return GetMetaDataText(viewType);
    case vt_DirLevel:
        return QString::number(GetDirLevel());
    case vt_Annotation:
        return fAnnotation;
    case vt_ADS:
        // An element that is gone shows a blank instead of a size, and the user lookups below
        // follow the same rule.
        return StillExisting() ? sizeFormat.Format(GetADSSize()) : QString();
    case vt_UserFullName:
        return StillExisting() ? TUser::GetUserFullName(fOwnerName) : QString();
    case vt_UserComment:
        return StillExisting() ? TUser::GetUserComment(fOwnerName) : QString();
    case vt_OfficeLastSaveDate:
        return TDateUtils::DateTimeToString(GetOfficeLastSaveDate(), TreeNodeHost().DateTimeFormat(), true);
    default:
        return TBaseDataHM::GetFormattedString(viewType, sizeFormat, parentSize);
    }
}

TSizeUnit TElementDataHM::GetFormattedValue(TViewType viewType, const TSizeFormat& sizeFormat,
                                            double& value) const
{
    switch (viewType) {
    case vt_ADS: {
        // The unit goes into FormatValue as a variable and is returned afterwards, so a unit
        // chosen there reaches the caller together with the number.
        TSizeUnit unit = sizeFormat.SizeUnit;
        value = sizeFormat.FormatValue(GetADSSize(), unit);
        return unit;
    }
    case vt_OfficeLastSaveDate:
        value = GetOfficeLastSaveDate();
        return sizeFormat.SizeUnit;
    default:
        return TBaseDataHM::GetFormattedValue(viewType, sizeFormat, value);
    }
}

qint64 TElementDataHM::GetPlainSizeValue(TViewType viewType) const
{
    if (viewType == vt_ADS)
        return GetADSSize();
    return TBaseDataHM::GetPlainSizeValue(viewType);
}

#endif

/*
 * Computes what a view shows for one file in one column, first as a typed value and then as
 * display text, and caches the texts per object. A lookup tries the cache, then the owner's event,
 * then the file itself, with slow columns sent to the global worker pool. A work item computes its
 * text on a pool thread and stores it through a shared link that the cache sets to null when it
 * dies, so late results find no target. Storing such a result triggers a repaint, and that repaint
 * finds the text in the cache.
 */
#include "FileMetaData.h"

#include "AccessControl.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "Exceptions.h"
#include "FileHelpers.h"
#include "FileNames.h"
#include "GlobalOptions.h"
#include "Hashes.h"
#include "HierarchicalEnumerator.h"
#include "MimeTypeNames.h"
#include "OfficeMetadata.h"
#include "OlePropertySet.h"
#include "Path.h"
#include "PatternMatching.h"
#include "RTTIUtils.h"
#include "Sid.h"
#include "UserAccounts.h"
#include "Version.h"
#include "VersionResource.h"
#include "WorkerThreadPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>

#include <cmath>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

const QString StorageSet = QStringLiteral("{B725F130-47EF-101A-A5F1-02608C9EEBAC}");
const QString OwnerSet = QStringLiteral("{9B174B34-40FF-11D2-A27E-00C04FC30871}");

// Files whose Office columns are read (others give empty text untouched).
const QString OfficePatterns = QStringLiteral(
    "*.123;*.book;*.dic;*.doc;*.docx;*.dot;*.dot?;*.fm;*.frx;*.lex;*.lwp;*.mde;*.mdt;*.mpp;*.mwp;"
    "*.nk2;*.odp;*.odt;*.odm;*.one*;*.pdf;*.pip;*.pot;*.potx;*.pps;*.ppt;*.ppt?;*.pwi;*.pub;*.rtf;"
    "*.sam;*.thmx;*.vdx;*.vsd;*.vss;*.wk?;*.xla;*.xlam;*.xlk;*.xls;*.xls?;*.xlt;*.xlt?");

// Both the conversion to local time and the date formatting depend on this list. A date column
// left out of it would keep its UTC value and be formatted like a plain number.
bool IsDateColumn(TViewType pViewType)
{
    switch (pViewType) {
    case vt_LastChange:
    case vt_LastAccess:
    case vt_CreationDate:
    case vt_CurrentDate:
    case vt_OfficeLastSaveDate:
        return true;
    default:
        return false;
    }
}

// A UTC file time as a UTC date-time; no value for 0.
QVariant UtcDate(const TKovFileTime& pTime)
{
    // Zero stands for "no time recorded". Converted, it would show as a date in 1601, so it
    // becomes an invalid value instead.
    if (pTime.Date() == 0)
        return QVariant();
    // File times count 100-nanosecond steps from 1601, so dividing by 10000 gives milliseconds and
    // the constant moves the start to 1970. For example 116444736010000000 becomes 11644473601000,
    // then 1000, one second after the Unix epoch. Fractions of a millisecond are dropped.
    const qint64 ms = qint64(pTime.Date() / 10000) - 11644473600000LL;
    return UnixMSecsToDateTime(ms);
}

bool IsOfficeFile(const QString& pPath)
{
    return TPathPatterns::MatchesGivenPattern(TPath::ExtractFileName(pPath), OfficePatterns);
}

qint64 FileSize(const QString& pPath)
{
    return IOGetFileSize(pPath);
}

// The shell's own columns: file facts from the file system, type names from
// the MIME database, Office properties from the documents.
QVariant ShellColumn(const QString& pPath, TViewType pViewType)
{
    // The result is not used, but the call matters: it throws EInvalidArgumentValue for a view
    // type without a shell column, before the file is touched. QueryFileMetaData sends all its
    // unhandled types here and depends on that.
    const TShellColumnID column = ViewTypeToColumnID(pViewType);
    Q_UNUSED(column);
    TFileInformation info;
    switch (pViewType) {
    case vt_Name:
        return TPath::ExtractFileName(pPath);
    case vt_Size:
        return FileSize(pPath);
    case vt_Alloc: {
        struct stat st {};
        // lstat measures a symbolic link itself and not its target. st_blocks counts units of 512
        // bytes whatever the file system's own block size is, so 8 blocks give 4096. A sparse file
        // can therefore occupy less than its size.
        if (::lstat(FileNames::Encode(pPath).constData(), &st) != 0)
            return QVariant();
        return qint64(st.st_blocks) * 512;
    }
    case vt_LastChange:
    case vt_LastAccess:
    case vt_CreationDate:
        if (!IOGetFileInformation(pPath, info))
            return QVariant();
        return UtcDate(pViewType == vt_LastChange   ? info.LastWriteTime
                       : pViewType == vt_LastAccess ? info.LastAccessTime
                                                    : info.CreationTime);
    case vt_Attributes:
        if (!IOGetFileInformation(pPath, info))
            return QVariant();
        return QVariant::fromValue(TAttributes(info.Attributes));
    case vt_Owner:
        return IOGetFileOwner(pPath);
    case vt_FileType: {
        const QFileInfo fileInfo(pPath);
        // isDir follows symbolic links, so a link to a folder gets the folder's type name.
        // Anything else is typed by its bare name, without its contents being passed on.
        if (fileInfo.isDir())
            return QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
        return MimeTypeOfFileName(fileInfo.fileName()).comment();
    }
    case vt_OfficeAuthor: {
        const QString author =
            ReadOfficeProperty(pPath, QLatin1String(OlePropertySet::SummaryInformation), 4);
        // An empty author becomes an invalid value, so callers can treat it like any other missing
        // property.
        return author.isEmpty() ? QVariant() : QVariant(author);
    }
    case vt_OfficeLastSaveDate:
        return UtcDate(ReadOfficeLastSaveTime(pPath));
    default:
        return QVariant();
    }
}

QString ExtendedAttribute(const QString& pPath, const char* pName)
{
    char buffer[4096];
    // The value comes without a terminating zero, so the returned length sets the end of the text.
    // The call fails with -1 when the attribute is missing or longer than the buffer, and both
    // cases give empty text, as does an attribute of length 0.
    const ssize_t n = ::lgetxattr(FileNames::Encode(pPath).constData(), pName, buffer, sizeof buffer);
    return n > 0 ? QString::fromUtf8(buffer, n) : QString();
}

// Tries the sources in turn and stops at the first text found: the user's comment attribute, the
// Office property, the version resource and finally a file name that is itself a SID. The Office
// step is limited to matching names, so other files are not opened for it.
QVariant Description(const QString& pPath)
{
    QString text = ExtendedAttribute(pPath, "user.xdg.comment");
    if (text.isEmpty() && IsOfficeFile(pPath))
        text = ReadOfficeProperty(pPath, QLatin1String(OlePropertySet::SummaryInformation), 2);
    if (text.isEmpty()) {
        TVersionResource resource;
        // A resource can hold several translations, some without a description. The first one that
        // has text wins, in the order the resource lists them.
        if (VersionResource::ReadFromFile(pPath, resource))
            for (const auto& t : resource.Translations) {
                text = resource.Text(t.Language, t.CodePage, QStringLiteral("FileDescription"));
                if (!text.isEmpty())
                    break;
            }
    }
    if (!text.isEmpty())
        return text;
    const QString name = TPath::ExtractFileName(pPath);
    TSid sid;
    // The prefix test avoids parsing ordinary names. A name that starts with S-1 but does not
    // parse as a SID still ends with no value.
    if (name.startsWith(QLatin1String("S-1")) && TSid::FromString(name, sid))
        return QStringLiteral("%1: %2").arg(QStringLiteral("Translated SID"), SidToUserName(sid));
    return QVariant();
}

} // namespace

TViewTypes& SlowMetaDataColumns()
{
    // Built on the first call and handed out by reference, so a caller's change to the set applies
    // to each later GetMetaData call in the process.
    static TViewTypes columns{vt_Version, vt_ADS, vt_MD5, vt_SHA256};
    return columns;
}

QString CalculatingText()
{
    return QStringLiteral("calculating...");
}

// ---------------------------------------------------------------------------

TShellColumnID ViewTypeToColumnID(TViewType pViewType)
{
    const QString summary = QLatin1String(OlePropertySet::SummaryInformation);
    switch (pViewType) {
    case vt_Name:
        return {StorageSet, 10};
    case vt_Size:
        return {StorageSet, 12};
    case vt_Alloc:
        return {StorageSet, 18};
    case vt_LastChange:
        return {StorageSet, 14};
    case vt_LastAccess:
        return {StorageSet, 16};
    case vt_CreationDate:
        return {StorageSet, 15};
    case vt_Owner:
        return {OwnerSet, 4};
    case vt_Attributes:
        return {StorageSet, 13};
    case vt_FileType:
        return {StorageSet, 4};
    case vt_OfficeAuthor:
        return {summary, 4};
    case vt_OfficeLastSaveDate:
        return {summary, 13};
    default:
        // ShellColumn calls this function just for this exception, so returning an empty ID here
        // instead would turn unsupported columns into silent blanks.
        throw EInvalidArgumentValue(QStringLiteral("pViewType"), ViewTypeName(pViewType),
                                    QStringLiteral("ViewTypeToColumnID(): There is no matching PID for the "
                                                   "passed TViewType"));
    }
}

// Handles the columns that need their own calculation and passes the rest to ShellColumn, which
// throws for types it has no column for. Cases that find nothing leave the value invalid, which
// the text version shows as empty.
QVariant QueryFileMetaData(const QString& pPath, TViewType pViewType)
{
    QVariant value;
    switch (pViewType) {
    case vt_Name:
        value = TPath::ExtractFileName(pPath);
        break;
    case vt_FullPath:
        value = QDir::isRelativePath(pPath) ? QFileInfo(pPath).absoluteFilePath() : pPath;
        break;
    case vt_CDSize: {
        const qint64 size = FileSize(pPath);
        // Rounds up to whole blocks of 2048 bytes: 1 and 2048 both give 2048, while 2049 gives
        // (2049 + 2047) / 2048 = 2 blocks, so 4096. Zero and negative sizes give 0.
        value = size <= 0 ? qint64(0) : (size + 2047) / 2048 * 2048;
        break;
    }
    case vt_Files:
        value = 1;
        break;
    case vt_Owner:
        value = IOGetFileOwner(pPath);
        break;
    case vt_Extension: {
        const QString extension = TPath::ExtractFileExtension(TPath::ExtractFileName(pPath));
        value = extension.isEmpty() ? QString() : QStringLiteral(".") + extension;
        break;
    }
    case vt_PathWithoutName: {
        QString folder = TPath::ExtractFilePath(pPath);
        // The folder ends in a slash, so a name can be appended directly. An empty folder stays
        // empty, because a lone slash would mean the root.
        if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        value = folder;
        break;
    }
    case vt_CompressionRate: {
        // An empty file has no rate: 0, not a division by zero.
        const qint64 compressed = IOGetCompressedFileSize(pPath, false);
        const qint64 size = FileSize(pPath);
        // The rate is the share saved, in percent: 250 compressed bytes of 1000 give 75. A
        // compressed size above the original gives a negative rate, so 1200 of 1000 gives -20.
        value = compressed > 0 && size > 0
                    ? int(std::nearbyint(100.0 - double(compressed) / double(size) * 100.0))
                    : 0;
        break;
    }
    case vt_Permissions:
        value = TFileSecurity::GetPermissions(pPath, aiAll);
        break;
    case vt_InheritPermissions:
        value = TFileSecurity::GetPermissions(pPath, aiInheritedOnly);
        break;
    case vt_OwnPermissions:
        value = TFileSecurity::GetPermissions(pPath, aiNonInheritedOnly);
        break;
    case vt_DirLevel:
        value = TPath::GetDepth(pPath);
        break;
    case vt_AverageFileSize:
        value = FileSize(pPath);
        break;
    case vt_Version:
        value = TVersion::GetFileInfo(fiProductVersion, pPath, true);
        break;
    case vt_Hardlinks: {
        const int links = IOGetNumberOfLinks(pPath, -1);
        // The -1 passed in as the fallback marks a count that could not be read. It leaves the
        // value invalid instead of showing up as a number.
        if (links >= 0)
            value = links;
        break;
    }
    case vt_ADS:
        value = IOGetAlternateDataStreamsSize(pPath);
        break;
    case vt_MD5:
        value = TMD5::Calculate(pPath, true);
        break;
    case vt_SHA256:
        value = TSHA256::Calculate(pPath, true);
        break;
    case vt_UserFullName:
        value = TUser::GetUserFullName(IOGetFileOwner(pPath));
        break;
    case vt_UserComment:
        value = TUser::GetUserComment(IOGetFileOwner(pPath));
        break;
    case vt_OfficeAuthor:
    case vt_OfficeLastSaveDate:
        // The pattern test comes first because reading a property means opening the document,
        // which would be wasted on files of other kinds.
        if (IsOfficeFile(pPath))
            value = ShellColumn(pPath, pViewType);
        break;
    case vt_PathLength:
        value = int(pPath.size());
        break;
    case vt_LinkTarget: {
        QString target;
        if (IOGetLinkTarget(pPath, true, target))
            value = target;
        break;
    }
    case vt_FRN:
        value = quint64(IOGetFileReferenceNumber(pPath, false));
        break;
    case vt_Description:
        value = Description(pPath);
        break;
    default:
        value = ShellColumn(pPath, pViewType);
        break;
    }
    // The date sources deliver UTC, so the shift to local time happens once, here. The validity
    // check is needed because an invalid value would read as 0.0 and turn into a real date.
    if (IsDateColumn(pViewType) && value.isValid())
        value = TDateUtils::UTCToLocal(value.toDouble());
    return value;
}

QString QueryFileMetaDataText(const QString& pPath, TViewType pViewType)
{
    const QVariant value = QueryFileMetaData(pPath, pViewType);
    if (!value.isValid() || value.isNull())
        return QString();
    // A date is stored as a plain double, so the value's type alone cannot tell it from a number.
    // The column decides, and this test has to come before the general conversion.
    if (IsDateColumn(pViewType))
        return TDateUtils::DateTimeToString(value.toDouble(), true);
    if (value.typeId() == QMetaType::QStringList) {
        QStringList parts = value.toStringList();
        // Empty entries are removed first so that they leave no stray separators: "a", "" and "b"
        // become "a, b".
        parts.removeAll(QString());
        return parts.join(QStringLiteral(", "));
    }
    return TRTTI::GetStringFromValue(value);
}

// ---------------------------------------------------------------------------

TCustomMetaDataCache::TCustomMetaDataCache() : fLink(std::make_shared<TCustomMetaDataCache*>(this)) {}

TCustomMetaDataCache::~TCustomMetaDataCache()
{
    *fLink = nullptr;
    // The link is cleared before the items are ended, so an item that has already finished its
    // work finds null in WorkDone. Link and cache are used there without a lock, so a cache with
    // pending work must be destroyed on the main thread.
    GlobalWorkerThreadPool().TerminateWorkItems(qintptr(this), 0,
                                                TWorkItemClass::Of<TQueryShellInformationWorkItem>());
}

TThreadSafeCache<TViewType, QString>& TCustomMetaDataCache::Values()
{
    // The store is created on the first write, so objects whose columns are never asked for carry
    // just a null pointer. Reads go through TryGetCached, which does not create it.
    if (!fValues)
        fValues = std::make_unique<TThreadSafeCache<TViewType, QString>>();
    return *fValues;
}

void TCustomMetaDataCache::AddToCache(TViewType pViewType, const QString& pValue)
{
    Values().AddToCache(pViewType, pValue);
}

void TCustomMetaDataCache::SetMetaData(const QString& pValue, TViewType pViewType)
{
    // The text has to be stored before the repaint is requested, because the repaint asks for the
    // column again and must find it.
    AddToCache(pViewType, pValue);
    if (TKovGlobalOptions::UpdateStatusAction)
        TKovGlobalOptions::UpdateStatusAction(ualRepaint);
}

void TCustomMetaDataCache::Invalidate()
{
    fValues.reset();
}

bool TCustomMetaDataCache::TryGetCached(TViewType pViewType, QString& pValue)
{
    return fValues && fValues->TryGetValue(pViewType, pValue);
}

void TCustomMetaDataCache::Assign(TCustomMetaDataCache& pMetaDataCache)
{
    // Copies the texts the source holds and leaves other columns as they are, so this merges and
    // does not replace. Call Invalidate first for an exact copy.
    for (int i = 0; i < ViewTypeCount; ++i) {
        QString value;
        if (pMetaDataCache.TryGetCached(TViewType(i), value))
            AddToCache(TViewType(i), value);
    }
}

// ---------------------------------------------------------------------------

QString TMetaDataCache::GetMetaData(const QString& pFullPath, TViewType pViewType,
                                    bool pAllowAsyncCalculation, bool pQueryDataIfNotCached)
{
    QString value;
    if (TryGetCached(pViewType, value))
        return value;
    // This empty answer is not cached, so a later call that allows querying still computes the
    // column.
    if (!pQueryDataIfNotCached)
        return QString();
    if (OnGetMetaData) {
        bool handled = false;
        OnGetMetaData(*this, pViewType, handled, value);
        if (handled) {
            // A handled answer is cached even when it is empty, so the owner is asked once per
            // column until Invalidate.
            AddToCache(pViewType, value);
            return value;
        }
    }
    if (pAllowAsyncCalculation && SlowMetaDataColumns().Contains(pViewType)) {
        TWorkerThreadPool& pool = GlobalWorkerThreadPool();
        const auto itemClass = TWorkItemClass::Of<TQueryShellInformationWorkItem>();
        // A worker takes an item off the queue at once, so the queue alone
        // does not tell that the column is being computed.
        const auto queued = fQueued.constFind(pViewType);
        const bool outstanding = queued != fQueued.cend() && !queued->expired();
        if (!outstanding && !pool.ContainsWorkItem(qintptr(this), qintptr(pViewType), itemClass)) {
            auto item = TQueryShellInformationWorkItem::Create(pFullPath, PresenterLink(), pViewType, qintptr(this));
            // The entry is a weak pointer, so it expires by itself when the last holder lets go of
            // the item. No clean-up is needed, and a column whose item was terminated can be
            // queued again.
            fQueued.insert(pViewType, item);
            pool.AddWorkItem(item);
        }
        // The placeholder is not cached. Otherwise a column whose item was terminated would show
        // it until the cache is invalidated.
        return CalculatingText();
    }
    // Slow columns come here too when the caller does not allow background work, and then block
    // the calling thread.
    value = QueryFileMetaDataText(pFullPath, pViewType);
    AddToCache(pViewType, value);
    return value;
}

// ---------------------------------------------------------------------------

TQueryShellInformationWorkItem::TQueryShellInformationWorkItem(
    const QString& pFilePath, TCustomMetaDataCache::TPresenterLink pPresenter, TViewType pViewType,
    qintptr pTag)
    : fFilePath(pFilePath), fViewType(pViewType), fShellInformationPresenter(std::move(pPresenter))
{
    // The cache's address and the column together identify the work. GetMetaData searches the pool
    // for this pair, and the cache's destructor ends items by the same address, so the tags must
    // match on all sides.
    SetTag(pTag);
    SetGroupTag(qintptr(pViewType));
}

void TQueryShellInformationWorkItem::DoWork()
{
    // Runs on a pool thread and touches just the item's own fields. The cache is left to WorkDone
    // on the main thread.
    fShellInformation = QueryFileMetaDataText(fFilePath, fViewType);
}

std::shared_ptr<TQueryShellInformationWorkItem>
TQueryShellInformationWorkItem::Create(const QString& pFilePath,
                                       TCustomMetaDataCache::TPresenterLink pPresenter, TViewType pViewType,
                                       qintptr pTag)
{
    auto item =
        std::make_shared<TQueryShellInformationWorkItem>(pFilePath, std::move(pPresenter), pViewType, pTag);
    // A weak pointer, since an item that owned itself would never be freed. An item built without
    // Create has it empty, and its work-done step then does nothing.
    item->fSelf = item;
    return item;
}

std::function<void()> TQueryShellInformationWorkItem::GetOnWorkDone()
{
    // The strong reference is taken now and not when the callback runs, so the item outlives its
    // removal from the pool until its text is handed over.
    return [self = fSelf.lock()] {
        if (self)
            self->WorkDone(self);
    };
}

void TQueryShellInformationWorkItem::WorkDone(const std::shared_ptr<TQueryShellInformationWorkItem>& pSelf)
{
    if (TerminateRequested())
        return;
    if (Paused()) {
        // Waiting here would freeze the main thread: look again later (the
        // timer's copy keeps the item alive until then).
        if (auto* app = QCoreApplication::instance())
            QTimer::singleShot(100, app, [pSelf] { pSelf->WorkDone(pSelf); });
        return;
    }
    TCustomMetaDataCache::TPresenterLink presenter;
    {
        std::lock_guard<std::mutex> lock(fPresenterLock);
        // The link is copied under the lock because Terminate may clear it from another thread.
        // The lock is released before SetMetaData runs, so the repaint does not happen while it is
        // held.
        presenter = fShellInformationPresenter;
    }
    // Two separate cases end here: the link itself is null after Terminate, and the pointer inside
    // it is null once the cache has been destroyed.
    if (presenter && *presenter)
        (*presenter)->SetMetaData(fShellInformation, fViewType);
}

void TQueryShellInformationWorkItem::Terminate()
{
    TBasicWorkItem::Terminate();
    std::lock_guard<std::mutex> lock(fPresenterLock);
    // Dropping the link also covers a WorkDone that has already passed its termination check but
    // not yet copied the link.
    fShellInformationPresenter.reset();
}

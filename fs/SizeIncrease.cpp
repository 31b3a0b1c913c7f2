#include "ProductTypes.h"

#include "DBConnection.h"
#include "Format.h"
#include "UserAccounts.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <mutex>

TEventLogData PostScanColumnToEventLogData(int column)
{
    switch (column) {
    case 0:
        return el_eventtime;
    case 1:
        return el_eventid;
    case 2:
        return el_describtion;
    case 4:
        return el_originalpath;
    case 5:
        return el_destinationpath;
    default:
        return el_none;
    }
}

QString EventIdToName(int eventId)
{
    return eventId == 16 ? QStringLiteral("Move Files After Scan") : QString();
}

static int IntOf(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
}
static QString TextOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

TEventLogEntry::TEventLogEntry(const TDBRecordSet& r)
    : fId(IntOf(r.Field(0))), fEventTime(r.Field(1).isNull() ? 0 : r.Field(1).toDouble()),
      fEventId(IntOf(r.Field(2))), fRootId(IntOf(r.Field(3))), fDiscribtion(TextOf(r.Field(4))),
      fOriginalFullPath(TextOf(r.Field(5))), fDestinationFullPath(TextOf(r.Field(6)))
{
}

static QString FolderPart(const QString& path)
{
    const int i = qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.left(i + 1);
}

QString TEventLogEntry::OriginalPath() const
{
    return FolderPart(fOriginalFullPath);
}
QString TEventLogEntry::DestinationPath() const
{
    return FolderPart(fDestinationFullPath);
}

template <typename T> static int Order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int TEventLogEntry::Compare(const TEventLogEntry& o, TEventLogData column) const
{
    auto text = [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    switch (column) {
    case el_id:
        return Order(fId, o.fId);
    case el_rootid:
        return Order(fRootId, o.fRootId);
    case el_eventtime:
        return Order(fEventTime, o.fEventTime);
    case el_eventid:
        return text(EventIdToName(fEventId), EventIdToName(o.fEventId));
    case el_describtion:
        return text(fDiscribtion, o.fDiscribtion);
    case el_originalpath:
        return text(fOriginalFullPath, o.fOriginalFullPath);
    case el_destinationpath:
        return text(fDestinationFullPath, o.fDestinationFullPath);
    case el_none:
        break;
    }
    return 0;
}

QString TEventLogEntry::GetText(TEventLogData column) const
{
    switch (column) {
    case el_id:
        return QString::number(fId);
    case el_rootid:
        return QString::number(fRootId);
    case el_eventtime:
        return QString::number(fEventTime, 'f', 8);
    case el_eventid:
        return EventIdToName(fEventId);
    case el_describtion:
        return fDiscribtion;
    case el_originalpath:
        return fOriginalFullPath;
    case el_destinationpath:
        return fDestinationFullPath;
    case el_none:
        break;
    }
    return QString();
}

bool TEventLogEntry::DestinationExists() const
{
    return !fDestinationFullPath.isEmpty() && QFileInfo(fDestinationFullPath).isFile();
}

bool TEventLogEntry::RestoreFile() const
{
    if (fEventId != 16 || !DestinationExists() || fOriginalFullPath.isEmpty())
        return false;
    const QString link = fOriginalFullPath + ".LNK";
    if (QFileInfo::exists(link) || QFileInfo(link).isSymLink())
        QFile::remove(link);
    // Copy first and delete the moved file only when the copy is complete, so
    // that a failure never loses the file.
    if (!QFile::copy(fDestinationFullPath, fOriginalFullPath))
        return false;
    return QFile::remove(fDestinationFullPath);
}

void TSizeIncrease::Add(const TSizeIncrease& o)
{
    fSize += o.fSize;
    fRelatedSize += o.fRelatedSize;
    fFlags.Include(sif_IsSet).Exclude(sif_IsCalculating);
}

void TSizeIncrease::Sub(const TSizeIncrease& o)
{
    fSize -= o.fSize;
    fRelatedSize -= o.fRelatedSize;
}

void TSizeIncrease::SetValues(qint64 sizeChange, int fileChange)
{
    fSize = sizeChange;
    fFiles = fileChange;
    fFlags.Include(sif_IsSet).Exclude(sif_IsCalculating);
}

void TSizeIncrease::SetIsCalculating(bool v)
{
    v ? fFlags.Include(sif_IsCalculating) : fFlags.Exclude(sif_IsCalculating);
}

void TSizeIncrease::SetCalculationFailed(bool v)
{
    if (v)
        fFlags.Include(sif_CalculationFailed).Exclude(sif_IsCalculating);
    else
        fFlags.Exclude(sif_CalculationFailed);
}

double TSizeIncrease::Percent() const
{
    const qint64 earlier = fRelatedSize - fSize;
    if (earlier <= 0)
        return 0;
    return 100.0 / static_cast<double>(earlier) * static_cast<double>(fRelatedSize) - 100.0;
}

QString TSizeIncrease::StatusText() const
{
    if (IsCalculating())
        return QStringLiteral("(calculating...)");
    if (CalculationFailed())
        return QStringLiteral("(calculation failed)");
    return QStringLiteral("(not available)");
}

int TSizeIncrease::CompareSizeChange(const TSizeIncrease& o) const
{
    if (!IsSet() || !o.IsSet())
        return IsSet() ? 1 : -1;
    const int c = Order(fSize, o.fSize);
    return c != 0 ? c : Order(fRelatedSize, o.fRelatedSize);
}

int TSizeIncrease::ComparePercent(const TSizeIncrease& o) const
{
    if (!IsSet() || !o.IsSet())
        return IsSet() ? 1 : -1;
    const int c = Order(Percent(), o.Percent());
    return c != 0 ? c : Order(fSize, o.fSize);
}

quint32 TSizeIncrease::FlagBits() const
{
    quint32 bits = 0;
    if (IsSet())
        bits |= 2;
    if (IsCalculating())
        bits |= 4;
    if (CalculationFailed())
        bits |= 8;
    return bits;
}

qint64 TSizeIncrease::GetPlainSizeValue(TViewType viewType) const
{
    switch (viewType) {
    case vt_Size:
        return fRelatedSize;
    case vt_SizeChange:
    case vt_SizeChangePercent:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth:
        return fSize;
    case vt_FilesChange:
        return fFiles;
    default:
        return -1;
    }
}

int TSizeIncrease::Compare(const TSizeIncrease& other, TViewType viewType) const
{
    switch (viewType) {
    case vt_Size:
        return Order(fRelatedSize, other.fRelatedSize);
    case vt_SizeChange:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth:
        return CompareSizeChange(other);
    case vt_SizeChangePercent:
        return ComparePercent(other);
    default:
        return 0;
    }
}

namespace {
std::mutex gSettingsMutex;
TSizeDisplaySettings gSettings;
} // namespace

TSizeDisplaySettings SizeDisplaySettings()
{
    std::lock_guard lock(gSettingsMutex);
    return gSettings;
}

void SetSizeDisplaySettings(const TSizeDisplaySettings& settings)
{
    std::lock_guard lock(gSettingsMutex);
    gSettings = settings;
}

bool IsSizeGrowthViewType(TViewType viewType)
{
    return viewType == vt_SizeChange || viewType == vt_SizeChangePercent ||
           viewType == vt_SizeChangeLastWeek || viewType == vt_SizeChangeLastMonth;
}

double TSizeIncrease::GetFormattedValue(TViewType viewType) const
{
    double value = 0;
    GetFormattedValue(viewType, SizeDisplaySettings().SizeFormat, value);
    return value;
}

TSizeUnit TSizeIncrease::GetFormattedValue(TViewType viewType, const TSizeFormat& format, double& value) const
{
    switch (viewType) {
    case vt_SizeChangePercent:
        value = Percent();
        return format.SizeUnit;
    case vt_Size:
    case vt_SizeChange:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth: {
        TSizeUnit unit = suDefault;
        value = format.FormatValue(GetPlainSizeValue(viewType), unit);
        return unit;
    }
    case vt_FilesChange:
        value = fFiles;
        return suDefault;
    default:
        value = -1;
        return suDefault;
    }
}

QString TSizeIncrease::GetFormattedString(TViewType viewType, const TSizeFormat& format) const
{
    if (!IsSet())
        return StatusText();
    switch (viewType) {
    case vt_SizeChange:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth:
        return format.Format(fSize);
    case vt_SizeChangePercent:
        return TSizeData::FormatPercent(Percent(), SizeDisplaySettings().SizeFormat.Decimals,
                                        format.IncludeUnit);
    case vt_FilesChange:
        return Format(QStringLiteral("%.0n"), {fFiles});
    default:
        return QString();
    }
}

TChartColor TSizeIncrease::GetIncreaseColor(TViewType viewType) const
{
    const qint64 change = viewType == vt_FilesChange ? fFiles : fSize;
    if (change == 0)
        return IncreaseColorWindowText;
    return change > 0 ? IncreaseColorGrowth : IncreaseColorShrink;
}

// ---------------------------------------------------------------------------

TSizeDataWithIncrease::TSizeDataWithIncrease(const TSizeDataWithIncrease& other) : TBasicSizeData(other)
{
    if (other.fSizeIncrease)
        fSizeIncrease = std::make_unique<TSizeIncrease>(*other.fSizeIncrease);
}

TSizeDataWithIncrease& TSizeDataWithIncrease::operator=(const TSizeDataWithIncrease& other)
{
    if (this != &other) {
        TBasicSizeData::operator=(other);
        fSizeIncrease = other.fSizeIncrease ? std::make_unique<TSizeIncrease>(*other.fSizeIncrease) : nullptr;
    }
    return *this;
}

const TSizeIncrease& TSizeDataWithIncrease::Increase() const
{
    if (!fSizeIncrease)
        fSizeIncrease = std::make_unique<TSizeIncrease>(Size);
    return *fSizeIncrease;
}

TSizeIncrease& TSizeDataWithIncrease::GetSizeIncrease()
{
    Increase();
    return *fSizeIncrease;
}

qint64 TSizeDataWithIncrease::GetPlainValue(TViewType viewType) const
{
    if (IsSizeGrowthViewType(viewType))
        return Increase().GetPlainSizeValue(viewType);
    return TBasicSizeData::GetPlainValue(viewType);
}

QString TSizeDataWithIncrease::GetFormattedString(TViewType viewType, const TSizeFormat& format,
                                                  double relativeValue,
                                                  TViewType defaultPercentViewType) const
{
    if (IsSizeGrowthViewType(viewType))
        return Increase().GetFormattedString(viewType, format);
    return TBasicSizeData::GetFormattedString(viewType, format, relativeValue, defaultPercentViewType);
}

void TSizeDataWithIncrease::Add(const TSizeDataWithIncrease& other)
{
    TBasicSizeData::Add(other);
    GetSizeIncrease().Add(other.Increase());
}

void TSizeDataWithIncrease::Sub(const TSizeDataWithIncrease& other)
{
    TBasicSizeData::Sub(other);
    GetSizeIncrease().Sub(other.Increase());
}

// ---------------------------------------------------------------------------

std::unique_ptr<TBasicSizeData> TAssocSizeArray::CreateNewValue(const QString& /*key*/) const
{
    return std::make_unique<TSizeDataWithIncrease>(qint64(0));
}

QString TAssocSizeArray::GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format,
                                            TViewType defaultPercentViewType,
                                            const TCustomAssocSizeArray* baseSizeArray)
{
    if (IsSizeGrowthViewType(viewType))
        return Items(key).GetFormattedString(viewType, format, -1, defaultPercentViewType);
    try {
        return TCustomAssocSizeArray::GetFormattedString(key, viewType, format, defaultPercentViewType,
                                                         baseSizeArray);
    } catch (const EUnknownEnumException&) {
        return QString();
    }
}

QString TAssocSizeArray::GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format)
{
    return GetFormattedString(key, viewType, format, SizeDisplaySettings().PercentViewType, nullptr);
}

double TAssocSizeArray::GetFormattedValue(const QString& key, TViewType viewType, const TSizeFormat& format)
{
    try {
        return TCustomAssocSizeArray::GetFormattedValue(key, viewType, format,
                                                        SizeDisplaySettings().PercentViewType, nullptr);
    } catch (const EUnknownEnumException&) {
        return 0;
    } catch (const EArgumentNilException&) {
        // A growth percentage needs the earlier totals, which this form lacks.
        return 0;
    }
}

void TAssocSizeArray::ResetAllSizeGrowth()
{
    for (const QString& key : Keys())
        if (auto* entry = dynamic_cast<TSizeDataWithIncrease*>(&Items(key)))
            entry->GetSizeIncrease().Reset();
}

// ---------------------------------------------------------------------------

QString TExtensionSizeArray::ExtensionKey(const QString& filePath)
{
    const qsizetype nameStart = qMax(filePath.lastIndexOf('/'), filePath.lastIndexOf('\\')) + 1;
    const qsizetype dot = filePath.lastIndexOf('.');
    if (dot < nameStart)
        return QStringLiteral(".");
    return filePath.mid(dot).toLower();
}

void TExtensionSizeArray::AddByFilename(const QString& filePath, const TBasicSizeData& size)
{
    Items(ExtensionKey(filePath)).TBasicSizeData::Add(size);
}

QString TExtensionSizeArray::GetPattern(const QString& key) const
{
    return key.startsWith('.') ? key.mid(1) : key;
}

QString TExtensionSizeArray::GetFormattedString(const QString& key, TViewType viewType,
                                                const TSizeFormat& format, TViewType defaultPercentViewType,
                                                const TCustomAssocSizeArray* baseSizeArray)
{
    switch (viewType) {
    case vt_Name:
        return key.isEmpty() || key == QLatin1String(".") ? QStringLiteral("(none)") : key;
    case vt_FileType: {
        if (key.isEmpty() || key == QLatin1String("."))
            return QString();
        static QMimeDatabase mimeDatabase;
        const QMimeType type = mimeDatabase.mimeTypeForFile("file" + key, QMimeDatabase::MatchExtension);
        return type.isDefault() ? QString() : type.comment();
    }
    default:
        return TAssocSizeArray::GetFormattedString(key, viewType, format, defaultPercentViewType,
                                                   baseSizeArray);
    }
}

// ---------------------------------------------------------------------------

namespace {

std::mutex gLookupMutex;
TUserSizeArray::TOwnerLookup gOwnerLookup;
TUserSizeArray::TAccountInfoLookup gAccountInfoLookup;

QString DefaultOwner(const QString& filePath)
{
    return QFileInfo(filePath).owner();
}

void DefaultAccountInfo(const QString& account, QString& fullName, QString& comment)
{
    fullName = TUser::GetUserFullName(account);
    comment = TUser::GetUserComment(account);
}

} // namespace

void TUserSizeArray::SetOwnerLookup(TOwnerLookup lookup)
{
    std::lock_guard lock(gLookupMutex);
    gOwnerLookup = std::move(lookup);
}

void TUserSizeArray::SetAccountInfoLookup(TAccountInfoLookup lookup)
{
    std::lock_guard lock(gLookupMutex);
    gAccountInfoLookup = std::move(lookup);
}

void TUserSizeArray::AddByFilename(const QString& filePath, const TBasicSizeData& size)
{
    TOwnerLookup lookup;
    {
        std::lock_guard lock(gLookupMutex);
        lookup = gOwnerLookup;
    }
    QString owner = lookup ? lookup(filePath) : DefaultOwner(filePath);
    if (owner.isEmpty())
        owner = QStringLiteral("(None)");
    Items(owner).TBasicSizeData::Add(size);
}

QString TUserSizeArray::GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format,
                                           TViewType defaultPercentViewType,
                                           const TCustomAssocSizeArray* baseSizeArray)
{
    switch (viewType) {
    case vt_Owner:
        return key;
    case vt_UserFullName:
    case vt_UserComment: {
        TAccountInfoLookup lookup;
        {
            std::lock_guard lock(gLookupMutex);
            lookup = gAccountInfoLookup;
        }
        QString fullName, comment;
        lookup ? lookup(key, fullName, comment) : DefaultAccountInfo(key, fullName, comment);
        return viewType == vt_UserFullName ? fullName : comment;
    }
    default:
        return TAssocSizeArray::GetFormattedString(key, viewType, format, defaultPercentViewType,
                                                   baseSizeArray);
    }
}

/*
 * Collects size totals under text keys, by file extension or by owner, and formats them for list
 * columns. AddByFilename derives the key from a path and adds the sizes to that key's record.
 * Formatting goes from the special cases of the derived class through TAssocSizeArray, which
 * handles growth columns and missing rules, to the base class. Owner and account lookups are
 * process-wide and replaceable under one mutex.
 */
#include "SizeArrays.h"

#include "Exceptions.h"
#include "MimeTypeNames.h"
#include "SizeDisplaySettings.h"
#include "SizeIncrease.h"
#include "UserAccounts.h"

#include <QFileInfo>

#include <mutex>

// Records must be of this type to hold growth: ResetAllSizeGrowth finds them by a cast to it.
std::unique_ptr<TBasicSizeData> TAssocSizeArray::CreateNewValue(const QString& /*key*/) const
{
    return std::make_unique<TSizeDataWithIncrease>(qint64(0));
}

QString TAssocSizeArray::GetFormattedString(const QString& key, TViewType viewType, const TSizeFormat& format,
                                            TViewType defaultPercentViewType,
                                            const TCustomAssocSizeArray* baseSizeArray)
{
    // Growth is read from the key's own record, with -1 in place of a total to relate it to;
    // baseSizeArray is not used on this path.
    if (IsSizeGrowthViewType(viewType))
        return Items(key).GetFormattedString(viewType, format, -1, defaultPercentViewType);
    // The size classes raise this exception for a view type they have no rule for; catching it
    // leaves one cell blank instead of ending the caller's work.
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
    // The cast passes over records without growth data.
    for (const QString& key : Keys())
        if (auto* entry = dynamic_cast<TSizeDataWithIncrease*>(&Items(key)))
            entry->GetSizeIncrease().Reset();
}

// ---------------------------------------------------------------------------

QString TExtensionSizeArray::ExtensionKey(const QString& filePath)
{
    // Accepts both kinds of separator; with neither present the search gives -1 and the name
    // starts at 0.
    const qsizetype nameStart = qMax(filePath.lastIndexOf('/'), filePath.lastIndexOf('\\')) + 1;
    const qsizetype dot = filePath.lastIndexOf('.');
    // A dot before the name belongs to a folder: in "/a.b/readme" the name starts at 5 and the dot
    // is at 2, so the key is ".". "x.tar.GZ" gives ".gz", ".profile" is its own key, and "name."
    // shares the key of files without an extension.
    if (dot < nameStart)
        return QStringLiteral(".");
    return filePath.mid(dot).toLower();
}

void TExtensionSizeArray::AddByFilename(const QString& filePath, const TBasicSizeData& size)
{
    // The qualified call adds Size, Allocated and Files only; the other fields of the record stay
    // as they are.
    Items(ExtensionKey(filePath)).TBasicSizeData::Add(size);
}

QString TExtensionSizeArray::GetPattern(const QString& key) const
{
    return key.startsWith('.') ? key.mid(1) : key;
}

std::function<int(const QString&)> TExtensionSizeArray::ExtensionImageIndex;

int TExtensionSizeArray::GetImageIndex(const QString& key) const
{
    // Calling an empty std::function would throw, so a missing icon table is answered first.
    if (!ExtensionImageIndex)
        return -1;
    return ExtensionImageIndex(key == QLatin1String(".") ? QString() : GetPattern(key));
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
        // The description is looked up by file name, so one is made up from the key: ".txt"
        // becomes "file.txt".
        return FileTypeDescriptionOfName(QStringLiteral("file") + key);
    }
    default:
        return TAssocSizeArray::GetFormattedString(key, viewType, format, defaultPercentViewType,
                                                   baseSizeArray);
    }
}

// ---------------------------------------------------------------------------

namespace {

// Guards both lookups below, which can be replaced while other threads read them.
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
    // Setting an empty function brings the default back, since the callers test the lookup before
    // using it.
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
        // Copies the lookup under the lock and calls it after release, so a slow lookup does not
        // block other threads and one that calls a setter does not deadlock.
        std::lock_guard lock(gLookupMutex);
        lookup = gOwnerLookup;
    }
    QString owner = lookup ? lookup(filePath) : DefaultOwner(filePath);
    // Files without a known owner still count, under a key of their own, so their sizes are not
    // lost from the totals.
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
            // Copied under the lock and called outside it, as in AddByFilename.
            lookup = gAccountInfoLookup;
        }
        QString fullName, comment;
        // Either way both texts are fetched, though the column shows just one of them.
        lookup ? lookup(key, fullName, comment) : DefaultAccountInfo(key, fullName, comment);
        return viewType == vt_UserFullName ? fullName : comment;
    }
    default:
        return TAssocSizeArray::GetFormattedString(key, viewType, format, defaultPercentViewType,
                                                   baseSizeArray);
    }
}

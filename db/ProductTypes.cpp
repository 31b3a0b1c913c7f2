/*
 * Gives behaviour to two value types: a row of the post-scan event log, and the growth of a size
 * over a period. A log entry copies its fields from the record set once, and display, sorting and
 * moving a file back then work on those copies. The growth type takes its numbers through setters
 * that also keep state flags, and comparisons of changes look at the flags before the numbers.
 * Both types compare by a chosen column or view and answer -1, 0 or 1.
 */
#include "ProductTypes.h"

#include "DBConnection.h"

#include <QFile>
#include <QFileInfo>

// Column 3 and any number outside the list give el_none, which compares equal and has empty text.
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

// Cuts after the last delimiter of either kind: "C:\a\b.txt" has it at index 4, so five
// characters, "C:\a\", remain. Without a delimiter the index is -1 and the result is empty.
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
        // Only event 16 has a name, so all other events compare equal here and sort before it.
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
        // Eight decimals of a day number resolve less than a millisecond.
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
    // The suffix is added to the whole name: "a.txt" has its shortcut at "a.txt.LNK".
    const QString link = fOriginalFullPath + ".LNK";
    // exists() follows a link and is false when its target is gone; isSymLink() still finds such a
    // dangling link.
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

// Leaves the flags alone, unlike Add, so subtracting from an unset value does not make it set.
void TSizeIncrease::Sub(const TSizeIncrease& o)
{
    fSize -= o.fSize;
    fRelatedSize -= o.fRelatedSize;
}

// The related size stays as it was; Percent needs it, so it has to come from the constructor or
// SetRelatedSize.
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

// A related size of 150 with a change of 50 means 100 earlier, hence 50 percent; 80 with a change
// of -20 gives -20. The guard also keeps a zero earlier size out of the division.
double TSizeIncrease::Percent() const
{
    const qint64 earlier = fRelatedSize - fSize;
    if (earlier <= 0)
        return 0;
    return 100.0 / static_cast<double>(earlier) * static_cast<double>(fRelatedSize) - 100.0;
}

QString TSizeIncrease::StatusText() const
{
    // Calculating is tested first, so a new calculation hides an earlier failure that is still
    // marked.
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

// Each bit is 1 shifted by the flag's position in TSizeIncreaseFlag, so reordering that enum would
// not change these stored values.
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

// The percent view also gets the absolute change here; the percentage itself comes from Percent.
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
        // Needs no set flag, because the related size can be given without marking the change as
        // set.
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

#include "EventLogEntry.h"

#include "CompareValue.h"
#include "DBConnection.h"

#include <QFile>
#include <QFileInfo>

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

int TEventLogEntry::Compare(const TEventLogEntry& o, TEventLogData column) const
{
    auto text = [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    switch (column) {
    case el_id:
        return CompareValue(fId, o.fId);
    case el_rootid:
        return CompareValue(fRootId, o.fRootId);
    case el_eventtime:
        return CompareValue(fEventTime, o.fEventTime);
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

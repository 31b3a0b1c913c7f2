/*
 * Holds one row of the event log, offers its fields for display and sorting, and can move a file
 * recorded there back to its original place. Entries are filled from a record set by field
 * position and are not changed afterwards. RestoreFile checks the entry, the moved file and the
 * original place first, then sets a stub aside, moves the file and finally deletes the stub. The
 * helpers before it decide what counts as such a stub and do the renaming.
 */
#include "EventLogEntry.h"

#include "CompareValue.h"
#include "CopyDeleteLauncher.h"
#include "DBConnection.h"
#include "Exceptions.h"
#include "FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Column 3 has no case and gives el_none like any unknown number; Compare then treats entries as
// equal and GetText returns an empty text.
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

// Fields are read by position, so the query must deliver ID, time, event ID, root ID, description,
// original path and destination path in this order. NULL becomes 0 or an empty text.
TEventLogEntry::TEventLogEntry(const TDBRecordSet& r)
    : fId(IntOf(r.Field(0))), fEventTime(r.Field(1).isNull() ? 0 : r.Field(1).toDouble()),
      fEventId(IntOf(r.Field(2))), fRootId(IntOf(r.Field(3))), fDiscribtion(TextOf(r.Field(4))),
      fOriginalFullPath(TextOf(r.Field(5))), fDestinationFullPath(TextOf(r.Field(6)))
{
}

// Accepts both separators and keeps the last one: "C:\a\b.txt" gives "C:\a\". Without a separator
// the index is -1, so left(0) returns an empty text.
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
    // Reduces the result to -1, 0 or 1, since QString::compare promises no more than the sign.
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
        // Sorts by the name shown, not by number, so events without a name compare as equal.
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
        // Gives the stored number with eight decimals, not a formatted date.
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
    if (fDestinationFullPath.isEmpty())
        return false;
    const QFileInfo info(fDestinationFullPath);
    // isFile follows links, so a link to a file would pass without the second test.
    return info.isFile() && !info.isSymLink();
}

namespace {

// The stub the move action left at pOriginal for pMoved, empty for none:
// only a link to the moved file or our own launcher counts, never a file of
// the user's.
QString OwnStub(const QString& pOriginal, const QString& pMoved)
{
    const QFileInfo original(pOriginal);
    // Both paths are cleaned before comparing, so "a/./b" equals "a/b". A link that points
    // elsewhere ends the search with no stub, without looking for a launcher.
    if (original.isSymLink())
        return QDir::cleanPath(original.symLinkTarget()) == QDir::cleanPath(pMoved) ? pOriginal : QString();
    const QString launcher = CopyDeleteLauncherPath(pOriginal);
    const QFileInfo launcherInfo(launcher);
    if (launcherInfo.isFile() && !launcherInfo.isSymLink() && IsCopyDeleteLauncher(launcher))
        return launcher;
    return QString();
}

// Renames without replacing anything; false when it did not happen.
bool RenameNoReplace(const QString& pFrom, const QString& pTo)
{
    try {
        IOMoveFile(pFrom, pTo, 0);
        return true;
    } catch (const EOSError&) {
        return false;
    }
}

// Returns false so that a check can set the reason and leave in one statement; a null pReason is
// allowed.
bool Fail(QString* pReason, const QString& pText)
{
    if (pReason)
        *pReason = pText;
    return false;
}

} // namespace

bool TEventLogEntry::RestoreFile(QString* pReason) const
{
    if (fEventId != 16 || fOriginalFullPath.isEmpty())
        return Fail(pReason, QStringLiteral("The entry records no moved file."));
    if (!DestinationExists())
        return Fail(pReason, QStringLiteral("The moved file no longer exists."));
    const QString stub = OwnStub(fOriginalFullPath, fDestinationFullPath);
    const QFileInfo original(fOriginalFullPath);
    // The one thing allowed at the original path is the link OwnStub recognised. exists() follows
    // links and is false for a dangling one, hence the extra isSymLink test.
    if (stub != fOriginalFullPath && (original.exists() || original.isSymLink()))
        return Fail(pReason, QStringLiteral("Another file is at the original place."));
    // The stub steps aside under a free name so that it can come back when
    // the move fails; it is removed only once the file is back.
    QString parked;
    if (!stub.isEmpty()) {
        // Tries the endings ".restore0" to ".restore99" and takes the first rename that succeeds;
        // a name already in use makes the rename fail and the next number follows.
        for (int n = 0; n < 100 && parked.isEmpty(); ++n) {
            const QString name = stub + ".restore" + QString::number(n);
            if (RenameNoReplace(stub, name))
                parked = name;
        }
        if (parked.isEmpty())
            return Fail(pReason, QStringLiteral("The stub at the original place could not be removed."));
    }
    try {
        // No replacing and copying only across file systems, with owner,
        // mode and times.
        IOMoveFile(fDestinationFullPath, fOriginalFullPath, 0);
    } catch (const EOSError& e) {
        // Puts the stub back under its old name. The result is not looked at, because the reason
        // to report is that of the failed move.
        if (!parked.isEmpty())
            RenameNoReplace(parked, stub);
        return Fail(pReason, e.Message());
    }
    // The file is back by now, so a stub that cannot be deleted does not turn the result into a
    // failure.
    if (!parked.isEmpty())
        QFile::remove(parked);
    return true;
}

/*
 * Supplies the columns of the views from two tables, one for ordinary folders and one for the
 * Computer folder, in which a column's number is its position. Lookups turn a number into a column
 * id, and the three-argument GetColumnText turns the id into a typed value and then into text.
 * Callers that need the value itself, such as GetLastChangeDate, take the QVariant and ignore the
 * text. Column 256, the free percentage, is in neither table, so the number, title and width
 * lookups each treat it separately.
 */
#include "Fernwicket.h"
#include "FileNames.h"

#include "DateTime.h"
#include "MountTable.h"
#include "Path.h"
#include "SystemImageList.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <sys/stat.h>

// The columns of the views, read from the object's file-system facts.

namespace {

// One column of a table. Characters is a width in characters that GetColumnInfo multiplies by 8,
// and State combines one value type with the show-by-default flag.
struct ColumnDef {
    SHCOLUMNID Id;
    const char* Title;
    int Characters;
    TShellColumnAlignment Alignment;
    quint32 State;
};

// The order fixes the column numbers seen by callers, so inserting an entry in the middle
// renumbers all those after it.
QList<ColumnDef> fileColumns()
{
    return {
        {TShellColumns::Name(), "Name", 30, TShellColumnAlignment::Left,
         SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT},
        {TShellColumns::Size(), "Size", 12, TShellColumnAlignment::Right,
         SHCOLSTATE_TYPE_INT | SHCOLSTATE_ONBYDEFAULT},
        {TShellColumns::ElementType(), "Type", 20, TShellColumnAlignment::Left,
         SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT},
        {TShellColumns::WriteTime(), "Date modified", 18, TShellColumnAlignment::Left,
         SHCOLSTATE_TYPE_DATE | SHCOLSTATE_ONBYDEFAULT},
        {TShellColumns::CreateTime(), "Date created", 18, TShellColumnAlignment::Left, SHCOLSTATE_TYPE_DATE},
        {TShellColumns::AccessTime(), "Date accessed", 18, TShellColumnAlignment::Left, SHCOLSTATE_TYPE_DATE},
        {TShellColumns::Attributes(), "Attributes", 10, TShellColumnAlignment::Left, SHCOLSTATE_TYPE_STR},
        {TShellColumns::Owner(), "Owner", 16, TShellColumnAlignment::Left, SHCOLSTATE_TYPE_STR},
    };
}

// Numbered independently of the file columns: 1 is the type here, but the size in an ordinary
// folder.
QList<ColumnDef> computerColumns()
{
    return {
        {TShellColumns::Name(), "Name", 30, TShellColumnAlignment::Left,
         SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT},
        {TShellColumns::ElementType(), "Type", 20, TShellColumnAlignment::Left,
         SHCOLSTATE_TYPE_STR | SHCOLSTATE_ONBYDEFAULT},
        {TShellColumns::FullCapacity(), "Total Size", 14, TShellColumnAlignment::Right,
         SHCOLSTATE_TYPE_INT | SHCOLSTATE_ONBYDEFAULT},
        {TShellColumns::FreeSize(), "Free Space", 14, TShellColumnAlignment::Right,
         SHCOLSTATE_TYPE_INT | SHCOLSTATE_ONBYDEFAULT},
        {TShellColumns::FileSystem(), "File System", 12, TShellColumnAlignment::Left, SHCOLSTATE_TYPE_STR},
    };
}

// True only for the Computer folder itself, at depth 1. A folder opened inside a drive lies deeper
// and gets the file columns.
bool inComputer(const IItemIdList& folder)
{
    return folder && folder->Depth() == 1 && folder->RootClass() == VirtualRoot::Computer;
}

// The Windows-style attribute word of a file-system object.
qint64 attributeWord(const QString& path)
{
    // Failure is reported as -1 because the word itself is never negative; the caller then leaves
    // the column empty. As an example, a write-protected dot file gives 0x20 + 0x2 + 0x1 = 0x23.
    struct stat lst;
    if (::lstat(FileNames::Encode(path).constData(), &lst) != 0)
        return -1;
    qint64 a = 0;
    // Starts as a copy of the link's own data, so st is filled even if the target of a link is
    // missing and the second stat fails.
    struct stat st = lst;
    if (S_ISLNK(lst.st_mode)) {
        a |= 0x400;
        ::stat(FileNames::Encode(path).constData(), &st);
    }
    if (S_ISDIR(st.st_mode))
        a |= 0x10;
    else
        a |= 0x20;
    if (QFileInfo(path).fileName().startsWith(u'.'))
        a |= 0x2;
    // Set only when owner, group and others all lack write permission. It looks at the mode bits,
    // not at whether the current user may write.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        a |= 0x1;
    TMountEntry mount;
    // Mount points other than "/" get the same bit as symbolic links.
    if (TMountTable::FindMountPoint(path, mount) && path != u"/")
        a |= 0x400;
    return a;
}

} // namespace

// Keeps the table order, which both lookups below rely on when they treat an index as a column
// number.
QList<SHCOLUMNID> TFernwicket::columns() const
{
    QList<SHCOLUMNID> ids;
    for (const ColumnDef& c : inComputer(FFolderIdList) ? computerColumns() : fileColumns())
        ids << c.Id;
    return ids;
}

SHCOLUMNID TFernwicket::GetShColumnIdFromColumnNumber(int columnNumber) const
{
    if (!HasShellFolder2())
        return TShellColumns::Invalid();
    if (columnNumber == 256)
        return TShellColumns::KovDriveListFreePercentage();
    const QList<SHCOLUMNID> ids = columns();
    return columnNumber >= 0 && columnNumber < ids.size() ? ids[columnNumber] : TShellColumns::Invalid();
}

// The reverse lookup depends on the current folder: the size column is 1 in an ordinary folder but
// -1 in Computer, whose table does not have it.
int TFernwicket::GetIndexOfShColumnId(const SHCOLUMNID& columnId) const
{
    if (columnId == TShellColumns::Invalid())
        return -1;
    if (columnId == TShellColumns::KovDriveListFreePercentage())
        return 256;
    return int(columns().indexOf(columnId));
}

QString TFernwicket::GetColumnText(int columnIndex, bool header) const
{
    // The name is answered before the folder check and without a column lookup, as it comes
    // straight from the object.
    if (columnIndex == 0 && !header)
        return GetShellObjectName(true);
    if (columnIndex < 0 || !HasShellFolder2())
        return QString();
    const SHCOLUMNID id = GetShColumnIdFromColumnNumber(columnIndex);
    if (id == TShellColumns::Invalid())
        return QString();
    return GetColumnText(id, header);
}

QString TFernwicket::GetColumnText(const SHCOLUMNID& columnId, bool header) const
{
    QVariant value;
    return GetColumnText(columnId, header, value);
}

QString TFernwicket::GetColumnText(const SHCOLUMNID& columnId, bool header, QVariant& value) const
{
    if (!HasShellFolder2())
        return QString();
    if (header) {
        if (columnId == TShellColumns::KovDriveListFreePercentage())
            return QStringLiteral("% ") + GetColumnText(TShellColumns::FreeSize(), true);
        // Titles are searched in both tables, so a header can be had for a column that the current
        // folder does not show.
        for (const ColumnDef& c : fileColumns() + computerColumns())
            if (c.Id == columnId)
                return QString::fromLatin1(c.Title);
        return QString();
    }
    const IItemIdList absolute = AbsoluteItemIdList();
    // Without this check AbsoluteItemIdList would supply the folder, and the columns would
    // describe the folder instead of an object.
    if (!absolute || FItemIDList == nullptr || FItemIDList->IsInvalid())
        return QString();
    const QString path = absolute->Path();
    const bool isDrive = inComputer(FFolderIdList);
    // Clears what the caller passed in, so a branch that finds nothing leaves an invalid value,
    // not an old one.
    value = QVariant();
    if (columnId == TShellColumns::Name()) {
        value = GetShellObjectName(true);
    } else if (columnId == TShellColumns::ElementType()) {
        if (isDrive) {
            TMountEntry mount;
            value = TMountTable::FindMountPoint(path, mount) && mount.IsRemote()
                        ? QStringLiteral("Network Drive")
                        : QStringLiteral("Local Disk");
        } else if (IsFolder()) {
            value = QStringLiteral("Folder");
        } else {
            value = QMimeDatabase().mimeTypeForFile(path).comment();
        }
        // Returns ahead of the path test below, so objects without a file-system path still get a
        // type. Of the other columns, only the name works for them.
        return value.toString();
    } else if (!path.startsWith(u'/')) {
        return QString();
    } else if (columnId == TShellColumns::Size()) {
        const QFileInfo info(path);
        if (info.isFile())
            value = info.size();
    } else if (columnId == TShellColumns::WriteTime() || columnId == TShellColumns::CreateTime() ||
               columnId == TShellColumns::AccessTime()) {
        const QFileInfo info(path);
        if (info.exists()) {
            const QFileDevice::FileTime kind =
                columnId == TShellColumns::WriteTime()    ? QFileDevice::FileModificationTime
                : columnId == TShellColumns::CreateTime() ? QFileDevice::FileBirthTime
                                                          : QFileDevice::FileAccessTime;
            const QDateTime time = info.fileTime(kind);
            // A file system that records no birth time gives an invalid time, and the column stays
            // empty.
            if (time.isValid())
                value = time.toLocalTime();
        }
    } else if (columnId == TShellColumns::Attributes()) {
        const qint64 a = attributeWord(path);
        if (a >= 0)
            value = a;
    } else if (columnId == TShellColumns::Owner()) {
        const QFileInfo info(path);
        if (info.exists())
            value = info.owner();
    } else if (columnId == TShellColumns::FullCapacity() || columnId == TShellColumns::FreeSize() ||
               columnId == TShellColumns::KovDriveListFreePercentage()) {
        qint64 total = -1, free = -1;
        if (GetVolumeSpace(path, total, free)) {
            if (columnId == TShellColumns::FullCapacity())
                value = total;
            else if (columnId == TShellColumns::FreeSize())
                value = free;
            else if (total > 0)
                value =
                    QString::number(qRound64(double(free) * 100.0 / double(total))) + QStringLiteral(" %");
        }
    } else if (columnId == TShellColumns::FileSystem()) {
        TMountEntry mount;
        if (TMountTable::FindMountFor(path, mount))
            value = mount.FileSystemType;
    }
    return VariantToString(value, columnId);
}

TShellColumnAlignment TFernwicket::GetColumnInfo(int column, int& width) const
{
    width = 120;
    if (!HasShellFolder2())
        return TShellColumnAlignment::Left;
    const QList<ColumnDef> defs = inComputer(FFolderIdList) ? computerColumns() : fileColumns();
    if (column == 256) {
        width = 8 * 8;
        return TShellColumnAlignment::Right;
    }
    if (column < 0 || column >= defs.size()) {
        width = 0;
        return TShellColumnAlignment::Left;
    }
    const ColumnDef& c = defs[column];
    // The name column gets 100 extra: 30 * 8 + 100 = 340, against 12 * 8 = 96 for the size.
    width = c.Characters * 8 + (column == 0 ? 100 : 0);
    // A width of 0 marks a column that is not shown at first; its alignment is still returned for
    // when it is switched on.
    if (!(c.State & SHCOLSTATE_ONBYDEFAULT) || (c.State & SHCOLSTATE_HIDDEN))
        width = 0;
    return c.Alignment;
}

quint32 TFernwicket::GetDefaultColumnState(int column) const
{
    if (!HasShellFolder2())
        return 0;
    const QList<ColumnDef> defs = inComputer(FFolderIdList) ? computerColumns() : fileColumns();
    // Column 256 lies outside both tables and so gets 0, like any unknown number.
    return column >= 0 && column < defs.size() ? defs[column].State : 0;
}

double TFernwicket::GetLastChangeDate() const
{
    QVariant value;
    GetColumnText(TShellColumns::WriteTime(), false, value);
    if (!value.isValid())
        return 0;
    const QDateTime local = value.toDateTime();
    // Milliseconds since the epoch count in UTC, so the zone offset is added to make the result
    // read as local clock time; at UTC+2 that adds 7,200,000 ms.
    return UnixMSecsToDateTime(local.toMSecsSinceEpoch() + qint64(local.offsetFromUtc()) * 1000);
}

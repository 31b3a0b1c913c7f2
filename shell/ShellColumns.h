#pragma once

#include <QUuid>
#include <QVariant>

// A column of the shell views: a property set and a property number.
struct SHCOLUMNID {
    QUuid fmtid;
    quint32 pid = 0;
    bool operator==(const SHCOLUMNID& other) const { return fmtid == other.fmtid && pid == other.pid; }
};

// The well-known column identifiers.
class TShellColumns {
public:
    static SHCOLUMNID Name();
    static SHCOLUMNID Size();
    static SHCOLUMNID ElementType();
    static SHCOLUMNID WriteTime();
    static SHCOLUMNID CreateTime();
    static SHCOLUMNID AccessTime();
    static SHCOLUMNID Attributes();
    static SHCOLUMNID FileDescription();
    static SHCOLUMNID Owner();
    static SHCOLUMNID Author();
    static SHCOLUMNID Comment();
    static SHCOLUMNID Title();
    static SHCOLUMNID ParentFolder();
    static SHCOLUMNID FullCapacity();
    static SHCOLUMNID FreeSize();
    static SHCOLUMNID FileSystem();
    static SHCOLUMNID KovDriveListFreePercentage();
    static SHCOLUMNID Invalid();
    static SHCOLUMNID CreateCustomId(quint32 pid);
    static bool IsCustomColumnId(const SHCOLUMNID& id);
    static bool IsEqualShellColumnId(const SHCOLUMNID& a, const SHCOLUMNID& b) { return a == b; }
};

// Text of a column value: sizes as the file manager shows them, attribute
// letters, type names, dates in local time, arrays joined with "; ".
QString VariantToString(const QVariant& value, const SHCOLUMNID& id);
// "R" read-only, "H" hidden, "S" system, "D" directory, "A" archive,
// "C" compressed, "L" reparse point, "O" offline, "I" not indexed; -1 gives "".
QString AttributesToString(qint64 attributes);

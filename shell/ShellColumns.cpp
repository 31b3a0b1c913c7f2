/*
 * Builds the identifiers of the shell columns and turns column values into display text. An
 * identifier is a property set plus a number, built anew on each call, so ids are compared by
 * value. VariantToString picks the text form by column id, hands the attribute column to
 * AttributesToString and falls back to the value's own string. The sets are namespace-scope
 * objects built at program start, so static initialisers in other source files must not call these
 * functions.
 */
#include "ShellColumns.h"

#include "Format.h"
#include "SystemImageList.h"

#include <QDateTime>
#include <QLocale>

namespace {
const QUuid Storage(QStringLiteral("{B725F130-47EF-101A-A5F1-02608C9EEBAC}"));
const QUuid ShellDetails(QStringLiteral("{28636AA6-953D-11D2-B5D6-00C04FD918D0}"));
const QUuid VersionInformation(QStringLiteral("{0CEF7D53-FA64-11D1-A203-0000F81FEDEE}"));
const QUuid OwnerSet(QStringLiteral("{9B174B34-40FF-11D2-A27E-00C04FC30871}"));
const QUuid SummaryInformation(QStringLiteral("{F29F85E0-4FF9-1068-AB91-08002B27B3D9}"));
const QUuid FolderPathSet(QStringLiteral("{E3E0584C-B788-4A5A-BB20-7F5A44C9ACDD}"));
const QUuid Volume(QStringLiteral("{9B174B35-40FF-11D2-A27E-00C04FC30871}"));
const QUuid CustomSet(QStringLiteral("{4D91EDC5-E746-417F-8005-102A96A266C2}"));
const QUuid FreePercentageSet(QStringLiteral("{F00DFA49-BAE7-47EA-8A4A-722D0E703962}"));
} // namespace

SHCOLUMNID TShellColumns::Name()
{
    return {Storage, 10};
}
SHCOLUMNID TShellColumns::Size()
{
    return {Storage, 12};
}
SHCOLUMNID TShellColumns::ElementType()
{
    return {ShellDetails, 11};
}
SHCOLUMNID TShellColumns::WriteTime()
{
    return {Storage, 14};
}
SHCOLUMNID TShellColumns::CreateTime()
{
    return {Storage, 15};
}
SHCOLUMNID TShellColumns::AccessTime()
{
    return {Storage, 16};
}
SHCOLUMNID TShellColumns::Attributes()
{
    return {Storage, 13};
}
SHCOLUMNID TShellColumns::FileDescription()
{
    return {VersionInformation, 3};
}
SHCOLUMNID TShellColumns::Owner()
{
    return {OwnerSet, 4};
}
SHCOLUMNID TShellColumns::Author()
{
    return {SummaryInformation, 4};
}
SHCOLUMNID TShellColumns::Comment()
{
    return {SummaryInformation, 6};
}
SHCOLUMNID TShellColumns::Title()
{
    return {SummaryInformation, 2};
}
SHCOLUMNID TShellColumns::ParentFolder()
{
    return {FolderPathSet, 6};
}
SHCOLUMNID TShellColumns::FullCapacity()
{
    return {Volume, 3};
}
SHCOLUMNID TShellColumns::FreeSize()
{
    return {Volume, 2};
}
SHCOLUMNID TShellColumns::FileSystem()
{
    return {Volume, 4};
}
SHCOLUMNID TShellColumns::KovDriveListFreePercentage()
{
    return {FreePercentageSet, 2};
}
// The null set matches none of the sets above, so this id equals no real column and no custom one.
SHCOLUMNID TShellColumns::Invalid()
{
    return {QUuid(), 0};
}
SHCOLUMNID TShellColumns::CreateCustomId(quint32 pid)
{
    return {CustomSet, pid};
}
// Looks at the set alone: any number passed to CreateCustomId counts as custom, even 0.
bool TShellColumns::IsCustomColumnId(const SHCOLUMNID& id)
{
    return id.fmtid == CustomSet;
}

QString AttributesToString(qint64 attributes)
{
    // -1 has every bit set, so without this test it would give all nine letters.
    if (attributes == -1)
        return QString();
    static const struct {
        quint32 bit;
        char letter;
    } letters[] = {{0x1, 'R'},   {0x2, 'H'},   {0x4, 'S'},    {0x10, 'D'},  {0x20, 'A'},
                   {0x800, 'C'}, {0x400, 'L'}, {0x1000, 'O'}, {0x2000, 'I'}};
    QString text;
    // Letters come out in table order and bits without an entry are skipped: 0x21 gives "RA", and
    // 0xC00 gives "CL" although 0x400 is the lower bit.
    for (const auto& l : letters)
        if (attributes & l.bit)
            text += QLatin1Char(l.letter);
    return text;
}

QString VariantToString(const QVariant& value, const SHCOLUMNID& id)
{
    // Stops here so that a missing size is not converted to 0 and shown as one.
    if (!value.isValid() || value.isNull())
        return QString();
    // Lists are taken apart before the column is looked at; each element is then formatted by the
    // same column's rule.
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& v : value.toList())
            parts << VariantToString(v, id);
        return parts.join(QStringLiteral("; "));
    }
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral("; "));
    if (id == TShellColumns::Size())
        return FormatShellSize(true, value.toLongLong());
    if (id == TShellColumns::FreeSize() || id == TShellColumns::FullCapacity())
        return FormatShellSize(false, value.toLongLong());
    if (id == TShellColumns::Attributes())
        return AttributesToString(value.toLongLong());
    if (id == TShellColumns::ElementType())
        return TKovSystemImageList::GetFileType(value.toString());
    // The text depends on the default locale and the local time zone, so it is for display and not
    // for sorting.
    if (id == TShellColumns::WriteTime() || id == TShellColumns::CreateTime() ||
        id == TShellColumns::AccessTime())
        return QLocale().toString(value.toDateTime().toLocalTime(), QLocale::ShortFormat);
    return value.toString();
}

#include "FolderFullPath.h"

#include "DBConnection.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace FolderFullPath {

QVariant StoredValue(const QString& pPath)
{
    if (pPath.size() > ColumnLength)
        return QVariant(QMetaType::fromType<QString>());
    return pPath;
}

bool IsWhole(const QVariant& pStored)
{
    return !pStored.isNull() && pStored.toString().size() < ColumnLength - 1;
}

QString Join(const QString& pPath, const QStringList& pNames)
{
    if (pNames.isEmpty())
        return pPath;
    const QChar delimiter = pPath.contains(u'\\') && !pPath.contains(u'/') ? u'\\' : u'/';
    QString path = pPath;
    for (const QString& name : pNames) {
        if (!path.endsWith(delimiter))
            path += delimiter;
        path += name;
    }
    return path;
}

QString Read(TDBConnection& pConnection, const QString& pFoldersTable, int pFolderID)
{
    const QString sql = "SELECT PARENT_ID, CURRENT_NAME, FULL_PATH FROM " + pFoldersTable + " WHERE FO_ID=?";
    // The names from the folder up, until a row holds its whole path.
    QStringList names;
    QSet<int> seen;
    int id = pFolderID;
    for (;;) {
        TDBRecordSetPtr row = pConnection.Query(sql, {id});
        // No row, or a chain that comes back to itself: no path to give.
        if (row->Eof() || seen.contains(id))
            return QString();
        seen.insert(id);
        const QVariant stored = row->Field(2);
        if (IsWhole(stored)) {
            std::reverse(names.begin(), names.end());
            return Join(stored.toString(), names);
        }
        const QVariant parent = row->Field(0);
        if (parent.isNull()) {
            // The top row's name is the root's path.
            std::reverse(names.begin(), names.end());
            return Join(stored.isNull() ? row->Field(1).toString() : stored.toString(), names);
        }
        names.append(row->Field(1).toString());
        id = parent.toInt();
    }
}

} // namespace FolderFullPath

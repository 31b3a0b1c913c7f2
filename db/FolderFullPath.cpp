#include "FolderFullPath.h"

#include "DBConnection.h"
#include "DBExceptions.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace FolderFullPath {

namespace {

// LONG_FULL_PATH of the row; empty when it is NULL or the table is from
// before the column (the path is then built from the chain). Read on its
// own: the column is a text blob on Firebird, which the client-library
// reader leaves to Qt's driver, and a path holds no leading U+FEFF.
QString LongPath(TDBConnection& pConnection, const QString& pFoldersTable, int pFolderID)
{
    try {
        TDBRecordSetPtr row = pConnection.Query(
            "SELECT " + QString::fromLatin1(LongColumn) + " FROM " + pFoldersTable + " WHERE FO_ID=?",
            {pFolderID});
        return row->Eof() ? QString() : row->Field(0).toString();
    } catch (const EDBError&) {
        return QString();
    }
}

} // namespace

bool Fits(const QString& pPath)
{
    return pPath.size() <= ColumnLength;
}

QVariant StoredValue(const QString& pPath)
{
    if (!Fits(pPath))
        return QVariant(QMetaType::fromType<QString>());
    return pPath;
}

QVariant LongValue(const QString& pPath)
{
    if (Fits(pPath))
        return QVariant(QMetaType::fromType<QString>());
    return pPath;
}

QString AddLongColumnSQL(const QString& pFoldersTable, TDBType pDialect)
{
    // Unbounded text in each dialect; byte-exact comparison on MySQL, as
    // FULL_PATH has it.
    QString type;
    switch (pDialect) {
    case MS_SQL_SERVER:
        type = QStringLiteral("nvarchar(max)");
        break;
    case MS_ACCESS:
        type = QStringLiteral("LONGTEXT");
        break;
    case IBM_DB2:
        type = QStringLiteral("CLOB(2M)");
        break;
    case ORACLE:
        type = QStringLiteral("CLOB");
        break;
    case MY_SQL:
        type = QStringLiteral("LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");
        break;
    default:
        type = QStringLiteral("BLOB SUB_TYPE TEXT");
        break;
    }
    return "ALTER TABLE " + pFoldersTable + (pDialect == MS_ACCESS ? " ADD COLUMN " : " ADD ") + LongColumn +
           ' ' + type;
}

bool IsWhole(const QVariant& pStored)
{
    return !pStored.isNull() && pStored.toString().size() < ColumnLength - 1;
}

QHash<int, QString> ReadMany(TDBConnection& pConnection, const QString& pFoldersTable, const QList<int>& pFolderIDs)
{
    QHash<int, QString> paths;
    QList<int> ids = pFolderIDs;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QList<int> partial;
    for (qsizetype from = 0; from < ids.size(); from += MaxKeysPerRead) {
        QStringList keys;
        for (qsizetype i = from; i < std::min<qsizetype>(ids.size(), from + MaxKeysPerRead); ++i)
            keys << QString::number(ids.at(i));
        for (TDBRecordSetPtr rows = pConnection.Query("SELECT FO_ID, FULL_PATH FROM " + pFoldersTable +
                                                      " WHERE FO_ID IN (" + keys.join(u',') + ')');
             !rows->Eof(); rows->MoveNext()) {
            const QVariant stored = rows->Field(1);
            if (IsWhole(stored))
                paths.insert(rows->Field(0).toInt(), stored.toString());
            else
                partial << rows->Field(0).toInt();
        }
    }
    // A long path, or one stored cut by an earlier version: built as a
    // single read builds it.
    for (int id : partial)
        paths.insert(id, Read(pConnection, pFoldersTable, id));
    return paths;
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

void FillLongColumn(TDBConnection& pConnection, const QString& pFoldersTable)
{
    // A cut path is as long as the column less one: it has at least that
    // many characters, whatever the dialect's length function is called.
    const QString cut = "'" + QString(ColumnLength - 1, u'_') + "%'";
    QList<int> ids;
    for (TDBRecordSetPtr rows = pConnection.Query("SELECT FO_ID FROM " + pFoldersTable +
                                                  " WHERE FULL_PATH IS NULL OR FULL_PATH LIKE " + cut);
         !rows->Eof(); rows->MoveNext())
        ids << rows->Field(0).toInt();
    for (int id : ids) {
        const QString path = Read(pConnection, pFoldersTable, id);
        pConnection.Execute("UPDATE " + pFoldersTable + " SET FULL_PATH=?, " + LongColumn + "=? WHERE FO_ID=?",
                            {StoredValue(path), LongValue(path), id});
    }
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
        const QString whole = stored.isNull() ? LongPath(pConnection, pFoldersTable, id) : QString();
        if (!whole.isEmpty()) {
            std::reverse(names.begin(), names.end());
            return Join(whole, names);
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

#pragma once

#include <QString>
#include <QVariant>

class TDBConnection;

// A folder row keeps its full path in FULL_PATH where the path fits the
// column. A longer path is stored as NULL, never cut; versions before this
// one stored it cut to one character less than the column. Whoever needs a
// folder's path reads it through Read, which gives the whole path in every
// case: a missing or possibly cut value is built from the names of the
// folder's chain of parent rows.
namespace FolderFullPath {

// The length of the FULL_PATH column in characters.
constexpr int ColumnLength = 500;

// The value to store for the path: the path itself, or NULL when it does
// not fit the column.
QVariant StoredValue(const QString& pPath);

// Whether a value read from FULL_PATH is the whole path: neither NULL nor
// as long as a cut value (a path of that length is built again, which gives
// the same text).
bool IsWhole(const QVariant& pStored);

// The folder's whole path from the folders table: FULL_PATH when it is
// whole, else the path of the nearest parent row whose FULL_PATH is whole
// (or of the top row, whose name is the root's path) followed by the names
// below it. Empty when the folder has no row. Database errors reach the
// caller.
QString Read(TDBConnection& pConnection, const QString& pFoldersTable, int pFolderID);

// The path below a stored one: the names joined with the path's own
// delimiter ("\" for a path written in that style, "/" otherwise).
QString Join(const QString& pPath, const QStringList& pNames);

} // namespace FolderFullPath

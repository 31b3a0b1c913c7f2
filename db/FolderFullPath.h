#pragma once

#include "DBType.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class TDBConnection;

// A folder row keeps its full path in FULL_PATH where the path fits the
// column. A longer path is stored there as NULL, never cut, and whole in
// LONG_FULL_PATH (unbounded text, NULL where FULL_PATH holds the path), so
// that a condition on folder paths finds every folder in SQL; versions
// before this one stored it cut to one character less than the column, or
// as NULL without the long column. Whoever needs a folder's path reads it
// through Read, which gives the whole path in every case: a missing or
// possibly cut value is built from the names of the folder's chain of
// parent rows.
namespace FolderFullPath {

// The length of the FULL_PATH column in characters.
constexpr int ColumnLength = 500;

// The column that holds a path too long for FULL_PATH.
inline constexpr char LongColumn[] = "LONG_FULL_PATH";

// Whether the path fits FULL_PATH.
bool Fits(const QString& pPath);

// The value to store for the path: the path itself, or NULL when it does
// not fit the column.
QVariant StoredValue(const QString& pPath);

// The value to store in LONG_FULL_PATH: the path when it does not fit
// FULL_PATH, else NULL.
QVariant LongValue(const QString& pPath);

// The statement that gives a folders table made before LONG_FULL_PATH
// existed the column (the caller tests that it is missing).
QString AddLongColumnSQL(const QString& pFoldersTable, TDBType pDialect);

// Whether a value read from FULL_PATH is the whole path: neither NULL nor
// as long as a cut value (a path of that length is built again, which gives
// the same text).
bool IsWhole(const QVariant& pStored);

// Gives the rows of a folders table that earlier versions wrote without
// LONG_FULL_PATH (a long path as NULL, or cut to one character less than
// FULL_PATH) their whole path in that column, FULL_PATH then NULL. Database
// errors reach the caller.
void FillLongColumn(TDBConnection& pConnection, const QString& pFoldersTable);

// The folder's whole path from the folders table: FULL_PATH when it is
// whole, else LONG_FULL_PATH when the table has it and it is set, else the
// path of the nearest parent row whose FULL_PATH is whole
// (or of the top row, whose name is the root's path) followed by the names
// below it. Empty when the folder has no row. Database errors reach the
// caller.
QString Read(TDBConnection& pConnection, const QString& pFoldersTable, int pFolderID);

// The whole paths of the folders, keyed by FO_ID, read together: one
// statement per MaxKeysPerRead folders, and Read only for a folder whose
// FULL_PATH is not whole. A folder without a row is missing from the
// answer. Database errors reach the caller.
QHash<int, QString> ReadMany(TDBConnection& pConnection, const QString& pFoldersTable, const QList<int>& pFolderIDs);

// The most keys one IN list of ReadMany carries (Firebird refuses longer
// lists).
constexpr int MaxKeysPerRead = 1500;

// The path below a stored one: the names joined with the path's own
// delimiter ("\" for a path written in that style, "/" otherwise).
QString Join(const QString& pPath, const QStringList& pNames);

} // namespace FolderFullPath

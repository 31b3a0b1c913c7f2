#pragma once

#include "DBConnection.h"
#include "DBType.h"

#include <QString>
#include <QVariantList>

// The key that an INSERT into a table with a generated key gave its row,
// taken from the insert itself on the inserting connection, never guessed
// from the table's highest key: two programs inserting at the same moment
// must each get their own row's key.

// The insert as it returns its key, where the dialect can say so in the
// statement itself: Firebird " RETURNING key", SQL Server with the key read
// by SCOPE_IDENTITY() in the same batch. Empty where the key is read by a
// second statement (LastInsertedKeyQuery).
QString InsertReturningKeyQuery(TDBType dialect, const QString& insert, const QString& keyColumn);
// The statement that reads the key of the connection's last insert into
// the table: LAST_INSERT_ID() on MySQL, @@IDENTITY on Access, the table's
// sequence CURRVAL on Oracle, IDENTITY_VAL_LOCAL() on DB2. Empty where the
// insert returns its key itself.
QString LastInsertedKeyQuery(TDBType dialect, const QString& table, const QString& keyColumn);

// Runs the insert (positional parameters) on the connection and returns its
// row's key; raises EOleException when the insert fails and
// EBaseDBException when the database gives no key.
qint64 ExecuteInsertReturningKey(TDBConnection& connection, const QString& insert, const QVariantList& params,
                                 const QString& table, const QString& keyColumn);

/*
 * Runs an INSERT and obtains the generated key of its row by one of two routes chosen by dialect.
 * ExecuteInsertReturningKey first asks InsertReturningKeyQuery for a combined statement; an empty
 * answer makes it run the plain insert and then the statement from LastInsertedKeyQuery. Both
 * routes end in the same check of the key.
 */
#include "InsertedKey.h"

#include "DBExceptions.h"
#include "DBSchema.h"

QString InsertReturningKeyQuery(TDBType dialect, const QString& insert, const QString& keyColumn)
{
    switch (dialect) {
    case FIREBIRD:
        return insert + QStringLiteral(" RETURNING ") + keyColumn;
    case MS_SQL_SERVER:
        // NOCOUNT keeps the insert's row count from coming back as a first result ahead of the
        // SELECT that carries the key.
        return QStringLiteral("SET NOCOUNT ON; ") + insert + QStringLiteral("; SELECT SCOPE_IDENTITY()");
    default:
        return QString();
    }
}

QString LastInsertedKeyQuery(TDBType dialect, const QString& table, const QString& keyColumn)
{
    Q_UNUSED(keyColumn);
    switch (dialect) {
    case MY_SQL:
        return QStringLiteral("SELECT LAST_INSERT_ID()");
    case MS_ACCESS:
        return QStringLiteral("SELECT @@IDENTITY");
    case ORACLE: {
        // The sequence is named after the unqualified table.
        const QString bare = table.section('.', -1);
        return QStringLiteral("SELECT %1.CURRVAL FROM DUAL").arg(SequenceName(bare, dialect));
    }
    case IBM_DB2:
        return QStringLiteral("SELECT IDENTITY_VAL_LOCAL() FROM SYSIBM.SYSDUMMY1");
    default:
        return QString();
    }
}

qint64 ExecuteInsertReturningKey(TDBConnection& connection, const QString& insert, const QVariantList& params,
                                 const QString& table, const QString& keyColumn)
{
    const TDBType dialect = connection.DBType();
    QVariant key;
    const QString returning = InsertReturningKeyQuery(dialect, insert, keyColumn);
    if (!returning.isEmpty()) {
        auto rows = connection.Query(returning, params);
        if (!rows->Eof())
            key = rows->Field(0);
        rows->Close();
    } else {
        connection.Execute(insert, params);
        // Must directly follow the insert on this connection: a further insert in between would
        // change the key these statements report.
        auto rows = connection.Query(LastInsertedKeyQuery(dialect, table, keyColumn));
        if (!rows->Eof())
            key = rows->Field(0);
        rows->Close();
    }
    bool ok = false;
    const qint64 value = key.toLongLong(&ok);
    // Only a positive number passes; NULL, text that is no number, 0 and negative values all
    // raise.
    if (key.isNull() || !ok || value <= 0)
        throw EBaseDBException("The database gave no key for the new row of " + table + ".");
    return value;
}

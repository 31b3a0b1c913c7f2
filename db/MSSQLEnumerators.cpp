/*
 * Walks a SQL Server as a tree of databases, tables, and a table's columns and constraints, with
 * sizes, dates and attributes from the server's catalog. CreateFor makes the top level;
 * GetChildHierachicalEnumerator builds the next level for the current row and hands down that
 * row's path, attributes and dates. CollectionQuery lists a level's rows, while many of the
 * figures are read on first demand for the whole level in one statement and kept in maps keyed by
 * id or name, with a flag marking the reading as done.
 */
#include "MSSQLEnumerators.h"

#include "HierarchicalEnumeratorFactory.h"

#include <mutex>

#include "ConnectionString.h"
#include "Exceptions.h"
#include "HierarchicalEnumeratorFactory.h"

#include <QSet>

namespace {

// The comparison is exact, so "Master" would not count as a system database.
bool IsSystemDatabase(const QString& pName)
{
    return pName == QLatin1String("master") || pName == QLatin1String("model") ||
           pName == QLatin1String("msdb") || pName == QLatin1String("tempdb");
}

// Starts from a default-constructed time, which is also the answer when the list is empty or holds
// nothing later.
TKovFileTime Latest(std::initializer_list<TKovFileTime> pTimes)
{
    TKovFileTime latest;
    for (const TKovFileTime& t : pTimes)
        if (t > latest)
            latest = t;
    return latest;
}

// "1024 KB" as bytes; other text raises EConvertError.
qint64 KiloBytes(const QVariant& pValue)
{
    QString text = pValue.toString();
    text.remove(QLatin1String("KB"));
    bool ok = false;
    // The blank left before the removed unit has to be trimmed first: "1024 KB" becomes "1024 ",
    // then 1024, and returns as 1048576 bytes.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("\"%1\" is not a valid integer value").arg(pValue.toString()));
    return value * 1024;
}

} // namespace

// ---- databases ----------------------------------------------------------------------------------

TKOVHierarchicalMSSQLDBEnumerator::TKOVHierarchicalMSSQLDBEnumerator(const TKOVDBConnectData& pConnectData)
    : TKOVCustomHierarchicalMSSQLEnumerator(pConnectData, NewConnection(DBType), TKOVParentData())
{
}

// A null result means that the identifier is not meant for this enumerator. The prefix is matched
// in any letter case, so "SQL:" works too.
IHierarchicalEnumeratorPtr
TKOVHierarchicalMSSQLDBEnumerator::CreateFor(const QString& pSourceIdentifier,
                                             const THierarchicalEnumeratorOptions& pOptions)
{
    Q_UNUSED(pOptions);
    static const QString prefix = QStringLiteral("sql:");
    if (!pSourceIdentifier.startsWith(prefix, Qt::CaseInsensitive))
        return nullptr;
    TKOVDBConnectData data;
    data.AssignFrom(THierarchicalEnumeratorFactory::ExtractPath(prefix, pSourceIdentifier));
    return std::make_shared<TKOVHierarchicalMSSQLDBEnumerator>(data);
}

QString TKOVHierarchicalMSSQLDBEnumerator::CollectionQuery()
{
    // OwnAttributes and the id lookups read these columns by name, so a renamed column or alias
    // must be changed there as well.
    return QStringLiteral("select create_date, name, database_id, is_read_only, is_auto_shrink_on, state, "
                          "is_encrypted, suser_sname(owner_sid) as myowner from sys.databases");
}

TAttributes TKOVHierarchicalMSSQLDBEnumerator::OwnAttributes(TAttributes pInherited)
{
    // Bits are only added here; whatever was inherited stays set.
    TAttributes a = pInherited;
    const QString name = GetObjectName();
    if (Field(QStringLiteral("is_read_only")).toInt() != 0)
        a |= attrReadOnly;
    if (Field(QStringLiteral("is_auto_shrink_on")).toInt() != 0)
        a |= attrCompressed;
    if (Field(QStringLiteral("is_encrypted")).toInt() != 0)
        a |= attrEncrypted;
    // In sys.databases, state 6 is a database taken offline; the other states set no bit.
    if (Field(QStringLiteral("state")).toInt() == 6)
        a |= attrOffline;
    if (IsSystemDatabase(name))
        a |= attrSystem;
    // This comes on top of the system bit, since tempdb is in that list too.
    if (name == QLatin1String("tempdb"))
        a |= attrTemporary;
    return a;
}

// The first call reads the files of all databases and later calls only look up the current id. In
// each pair, first is the total of all files and second the data files alone. A database without
// an entry gives 0.
qint64 TKOVHierarchicalMSSQLDBEnumerator::GetSize()
{
    if (!fSizesRead) {
        // Each database's own files, in 8 KB pages.
        for (const QVariantHash& row :
             Rows(QStringLiteral("select database_id, type, sum(cast(size as bigint)) as sumsize from "
                                 "sys.master_files group by database_id, type"))) {
            auto& sizes = fSizes[row.value(QStringLiteral("database_id")).toLongLong()];
            // The server counts file sizes in pages: 128 pages are 128 * 8192 = 1048576 bytes.
            const qint64 bytes = row.value(QStringLiteral("sumsize")).toLongLong() * 8192;
            sizes.first += bytes;
            // Type 0 is a data file. With 1000 data pages and 200 log pages, first becomes 9830400
            // bytes and second 8192000.
            if (row.value(QStringLiteral("type")).toInt() == 0)
                sizes.second += bytes;
        }
        fSizesRead = true;
    }
    return fSizes.value(DatabaseId()).first;
}

qint64 TKOVHierarchicalMSSQLDBEnumerator::GetPlainSize()
{
    // Called only to fill fSizes; its result is not needed here.
    GetSize();
    return fSizes.value(DatabaseId()).second;
}

// The newest login among the sessions now open in the database, read once for all databases. A
// database without such a session gets a default-constructed time.
TKovFileTime TKOVHierarchicalMSSQLDBEnumerator::LastAccessDate()
{
    if (!fLoginsRead) {
        // This program's own connections do not count.
        const QString filter =
            fConnectData.Application.isEmpty()
                ? QString()
                : QStringLiteral(" where program_name <> ") + UnicodeLiteral(fConnectData.Application);
        for (const QVariantHash& row : Rows(QStringLiteral("select max(login_time) as login_time, dbid from "
                                                           "sys.sysprocesses") +
                                            filter + QStringLiteral(" group by dbid")))
            fLastLogin.insert(row.value(QStringLiteral("dbid")).toLongLong(),
                              FileTimeOf(row.value(QStringLiteral("login_time"))));
        fLoginsRead = true;
    }
    return fLastLogin.value(DatabaseId());
}

// The later of two times: the last recorded use of an index in the database, reads included, and
// the newest change to a table's definition. The server empties its usage figures on a restart,
// after which the table dates still give an answer.
TKovFileTime TKOVHierarchicalMSSQLDBEnumerator::LastChangeDate()
{
    if (!fUseRead) {
        for (const QVariantHash& row : Rows(QStringLiteral(
                 "select max(last_user_seek) as last_user_seek, max(last_user_scan) as "
                 "last_user_scan, max(last_user_lookup) as last_user_lookup, max(last_user_update) "
                 "as last_user_update, database_id from sys.dm_db_index_usage_stats group by "
                 "database_id")))
            fLastUse.insert(row.value(QStringLiteral("database_id")).toLongLong(),
                            Latest({FileTimeOf(row.value(QStringLiteral("last_user_seek"))),
                                    FileTimeOf(row.value(QStringLiteral("last_user_scan"))),
                                    FileTimeOf(row.value(QStringLiteral("last_user_lookup"))),
                                    FileTimeOf(row.value(QStringLiteral("last_user_update")))}));
        fUseRead = true;
    }
    // The database's own tables.
    TKovFileTime tables;
    // Unlike the usage figures, this runs on each call, because sys.tables exists per database and
    // must be addressed through the database's name.
    const QList<QVariantHash> rows = Rows(QStringLiteral("select max(modify_date) as modify_date from ") +
                                          Bracketed(GetObjectName()) + QStringLiteral(".sys.tables"));
    if (!rows.isEmpty())
        tables = FileTimeOf(rows.first().value(QStringLiteral("modify_date")));
    return Latest({fLastUse.value(DatabaseId()), tables});
}

IHierarchicalEnumeratorPtr TKOVHierarchicalMSSQLDBEnumerator::GetChildHierachicalEnumerator()
{
    TKOVDBConnectData data = fConnectData;
    // The table level needs its own connection, opened on this database, because its queries name
    // no database and so run in the one connected to. The copy leaves fConnectData of this level
    // unchanged.
    data.Database = GetObjectName();
    const TKOVParentData parent = TKOVParentData::Create(GetFullPath(), GetObjectName(), GetAttributes(),
                                                         CreationDate(), LastAccessDate(), LastChangeDate());
    return std::make_shared<TKOVHierarchicalMSSQLTableEnumerator>(data, NewConnection(DBType), parent);
}

// ---- tables -------------------------------------------------------------------------------------

QString TKOVHierarchicalMSSQLTableEnumerator::CollectionQuery()
{
    return QStringLiteral(
        "select name, create_date, modify_date, object_id, SCHEMA_NAME(schema_id) as SCHEMA_NAME "
        "from sys.tables");
}

// One compressed partition is enough to mark the table, as the set holds each object id that has
// any.
TAttributes TKOVHierarchicalMSSQLTableEnumerator::OwnAttributes(TAttributes pInherited)
{
    if (!fCompressedRead) {
        for (const QVariantHash& row :
             Rows(QStringLiteral("select object_id from sys.partitions where data_compression > 0")))
            fCompressed.insert(row.value(QStringLiteral("object_id")).toLongLong());
        fCompressedRead = true;
    }
    // A compressed bit in pInherited says nothing about this table; on a database it stands for
    // auto-shrink. It is cleared and set again only from the table's own partitions.
    pInherited &= ~attrCompressed;
    return fCompressed.contains(ObjectId()) ? TAttributes(pInherited | attrCompressed) : pInherited;
}

// Fills both size caches for the current table with one procedure call, so GetSize and
// GetPlainSize can be asked in either order.
void TKOVHierarchicalMSSQLTableEnumerator::ReadSpaceUsed()
{
    // The name as one two-part literal: schema and table bracketed.
    const QString name = Bracketed(GetOwner()) + QLatin1Char('.') + Bracketed(GetObjectName());
    // The schema is part of the name because two schemas may hold tables of the same name: dbo and
    // Orders are passed as [dbo].[Orders].
    const QList<QVariantHash> rows = Rows(QStringLiteral("exec sp_spaceused ") + UnicodeLiteral(name));
    // Zero replaces the negative mark for "not read", so a table that gives no row is not asked
    // for again.
    fPlainSizeCache = fSizeCache = 0;
    if (rows.isEmpty())
        return;
    const QVariantHash& row = rows.first();
    // With data "800 KB", index_size "150 KB" and unused "50 KB", the plain size is 950 * 1024 =
    // 972800 bytes and the full size 1000 * 1024 = 1024000.
    fPlainSizeCache =
        KiloBytes(row.value(QStringLiteral("data"))) + KiloBytes(row.value(QStringLiteral("index_size")));
    fSizeCache = fPlainSizeCache + KiloBytes(row.value(QStringLiteral("unused")));
}

qint64 TKOVHierarchicalMSSQLTableEnumerator::GetSize()
{
    // Only a negative cache is read; 0 is a valid size of an empty table.
    if (fSizeCache < 0)
        ReadSpaceUsed();
    return fSizeCache;
}

qint64 TKOVHierarchicalMSSQLTableEnumerator::GetPlainSize()
{
    if (fPlainSizeCache < 0)
        ReadSpaceUsed();
    return fPlainSizeCache;
}

TKovFileTime TKOVHierarchicalMSSQLTableEnumerator::LastAccessDate()
{
    // The usage view covers the whole server and object ids repeat between databases, so without
    // the db_id condition another database's table could lend its times to this one.
    if (!fUseRead) {
        for (const QVariantHash& row :
             Rows(QStringLiteral(
                      "select object_id, max(last_user_update) as LastUpdate, max(last_user_seek) as "
                      "LastSeek, max(last_user_scan) as LastScan, max(last_user_lookup) as LastLookup "
                      "from sys.dm_db_index_usage_stats where database_id = db_id(") +
                  UnicodeLiteral(fConnectData.Database) + QStringLiteral(") group by object_id")))
            fLastUse.insert(row.value(QStringLiteral("object_id")).toLongLong(),
                            Latest({FileTimeOf(row.value(QStringLiteral("LastLookup"))),
                                    FileTimeOf(row.value(QStringLiteral("LastScan"))),
                                    FileTimeOf(row.value(QStringLiteral("LastSeek"))),
                                    FileTimeOf(row.value(QStringLiteral("LastUpdate")))}));
        fUseRead = true;
    }
    // A table with no recorded use has no entry and gets a default-constructed time.
    return fLastUse.value(ObjectId());
}

IHierarchicalEnumeratorPtr TKOVHierarchicalMSSQLTableEnumerator::GetChildHierachicalEnumerator()
{
    TKOVParentData parent = TKOVParentData::Create(GetFullPath(), GetObjectName(), GetAttributes(),
                                                   CreationDate(), LastAccessDate(), LastChangeDate());
    // The column and constraint queries select by schema and table name, the index sizes by object
    // id, so both must be handed down.
    parent.FSchema = GetOwner();
    parent.FObjectId = ObjectId();
    // Columns and constraints live in the same database as their table, so this level's connection
    // is shared instead of opening another.
    return std::make_shared<TKOVHierarchicalMSSQLColumnIndexEnumerator>(fConnectData, fConnection, parent);
}

// ---- columns and indexes ------------------------------------------------------------------------

QString TKOVHierarchicalMSSQLColumnEnumerator::CollectionQuery()
{
    // Both conditions are needed, as the table name alone could match a table in another schema
    // and mix in its columns.
    return QStringLiteral(
               "select COLUMN_NAME, TABLE_SCHEMA from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = ") +
           UnicodeLiteral(fParentData.FObjectName) + QStringLiteral(" and TABLE_SCHEMA = ") +
           UnicodeLiteral(fParentData.FSchema) + QStringLiteral(" order by ORDINAL_POSITION");
}

// Sums the stored bytes of each column over all rows. The server has to read the table for this,
// so one statement covers all columns and the result is kept by column name.
qint64 TKOVHierarchicalMSSQLColumnEnumerator::GetPlainSize()
{
    if (!fSizesRead) {
        // One statement for every column of the table: the bytes of its values.
        QStringList sums;
        QStringList names;
        for (const QVariantHash& row : AllRows()) {
            const QString column = row.value(QStringLiteral("COLUMN_NAME")).toString();
            // The alias is the column's position, which stays valid whatever the column is called:
            // a third column Name gives sum(cast(datalength([Name]) as bigint)) as c2. The cast
            // comes before the sum, which could otherwise exceed the int range.
            sums << QStringLiteral("sum(cast(datalength(%1) as bigint)) as c%2")
                        .arg(Bracketed(column))
                        .arg(names.size());
            // Added only after names.size() has served as the alias number, so that number equals
            // the index used when reading back.
            names << column;
        }
        // Without columns the statement would have an empty select list and fail.
        if (!names.isEmpty()) {
            const QList<QVariantHash> rows =
                Rows(QStringLiteral("select ") + sums.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                     Bracketed(fParentData.FSchema) + QLatin1Char('.') + Bracketed(fParentData.FObjectName));
            // A sum over no rows or only NULL values is NULL, which reads as 0.
            for (qsizetype i = 0; i < names.size(); ++i)
                fSizes.insert(names.at(i),
                              rows.isEmpty() ? 0
                                             : rows.first().value(QStringLiteral("c%1").arg(i)).toLongLong());
        }
        fSizesRead = true;
    }
    return fSizes.value(GetObjectName());
}

// The rows are the table's constraints, such as primary keys, not its indexes; GetPlainSize finds
// an index through the name it shares with its constraint.
QString TKOVHierarchicalMSSQLIndexEnumerator::CollectionQuery()
{
    return QStringLiteral(
               "select CONSTRAINT_NAME, CONSTRAINT_SCHEMA from INFORMATION_SCHEMA.TABLE_CONSTRAINTS "
               "where TABLE_NAME = ") +
           UnicodeLiteral(fParentData.FObjectName) + QStringLiteral(" and TABLE_SCHEMA = ") +
           UnicodeLiteral(fParentData.FSchema);
}

// Reads all indexes of the table at once, in bytes: 10 used pages give 8 * 1024 * 10 = 81920. An
// index that backs no constraint is read too, but no row of this level asks for it.
qint64 TKOVHierarchicalMSSQLIndexEnumerator::GetPlainSize()
{
    if (!fSizesRead) {
        for (const QVariantHash& row :
             Rows(QStringLiteral(
                      "select i.name as IndexName, 8 * 1024 * sum(a.used_pages) as IndexSize from "
                      "sys.indexes i join sys.partitions p on p.object_id = i.object_id and p.index_id = "
                      "i.index_id join sys.allocation_units a on a.container_id = p.partition_id where "
                      "i.object_id = %1 group by i.object_id, i.index_id, i.name order by i.index_id")
                      .arg(fParentData.FObjectId)))
            fSizes.insert(row.value(QStringLiteral("IndexName")).toString(),
                          row.value(QStringLiteral("IndexSize")).toLongLong());
        fSizesRead = true;
    }
    // A constraint without an index of its name (a foreign key) has none.
    return fSizes.value(GetObjectName());
}

// Joins two enumerators over the same table and connection into one sequence. fCurrent is a plain
// pointer into fColumns and owns nothing; members are initialized in the order of their
// declaration, so it has to be declared after fColumns.
TKOVHierarchicalMSSQLColumnIndexEnumerator::TKOVHierarchicalMSSQLColumnIndexEnumerator(
    const TKOVDBConnectData& pConnectData, IKOVCustomDBConnectionPtr pConnection,
    const TKOVParentData& pParentData)
    : fColumns(
          std::make_shared<TKOVHierarchicalMSSQLColumnEnumerator>(pConnectData, pConnection, pParentData)),
      fIndexes(
          std::make_shared<TKOVHierarchicalMSSQLIndexEnumerator>(pConnectData, pConnection, pParentData)),
      fCurrent(fColumns.get())
{
}

// Gives the columns first, then the constraints, then false once. With two columns and one
// constraint it answers true three times and then false; as the end rewinds both parts, a further
// call starts again at the first column.
bool TKOVHierarchicalMSSQLColumnIndexEnumerator::Next()
{
    if (fCurrent == fColumns.get()) {
        if (fColumns->Next())
            return true;
        // The same call goes on to the constraints, so the caller sees no false between the two
        // parts.
        fCurrent = fIndexes.get();
    }
    if (fIndexes->Next())
        return true;
    Reset();
    return false;
}

// Both parts are rewound whichever is current, since the columns are already used up while the
// constraints are being read.
void TKOVHierarchicalMSSQLColumnIndexEnumerator::Reset()
{
    fColumns->Reset();
    fIndexes->Reset();
    fCurrent = fColumns.get();
}

void RegisterMSSQLEnumerator()
{
    static std::mutex lock;
    // The test for the name and the registration are two steps; the lock keeps two threads from
    // both finding the name absent and registering it twice.
    const std::lock_guard guard(lock);
    const QString name = QStringLiteral("TKOVHierarchicalMSSQLDBEnumerator");
    // A registry a test put back may have lost it: registered unless there.
    if (!THierarchicalEnumeratorFactory::RegisteredClassNames().contains(name))
        THierarchicalEnumeratorFactory::RegisterEnumerator<TKOVHierarchicalMSSQLDBEnumerator>(name, false);
}

QString TSQLMetaDataCache::GetMetaData(const QString&, TViewType, bool, bool)
{
    return QString();
}

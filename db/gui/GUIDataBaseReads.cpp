// Reads of folder paths, checksums and deleted sub-folders that need no
// node query texts.
#include "GUIDataBase.h"

#include "CustomRootData.h"
#include "DBExceptions.h"
#include "FolderFullPath.h"
#include "RecordSetFieldRow.h"
#include "SchemaSQL.h"

#include <QtEndian>

namespace {

// Prefers the driver's own text, which an EDBError carries apart from its message; other
// exceptions give their general message.
QString ReadDriverMessage(const std::exception& e)
{
    if (const auto* db = dynamic_cast<const EDBError*>(&e))
        return db->DriverText();
    return ExceptionMessage(e);
}

} // namespace

// A read that raises EOleException is logged and gives an empty path. QueryFolderPaths has no such
// handler: there the exception reaches the caller.
QString TGUIDataBase::QueryFolderPath(int folderId, const QString& tablePrefix)
{
    const QString table = Table(tt_folders, tablePrefix);
    std::lock_guard lock(fLock);
    try {
        TDBConnectionPtr connection = GetDBConnection();
        if (!connection)
            throw EConnectionFailedException("No database connection for the folder path of " + table);
        return FolderFullPath::Read(*connection, table, folderId);
    } catch (const EOleException& e) {
        LogErrorToEventLog(ReadDriverMessage(e) + "\r\nFolder path of " + QString::number(folderId) + " in " +
                               table,
                           2, true);
        return QString();
    }
}

QHash<int, QString> TGUIDataBase::QueryFolderPaths(const QList<int>& folderIds, const QString& tablePrefix)
{
    // An empty list is answered before the lock and the connection are taken.
    if (folderIds.isEmpty())
        return {};
    const QString table = Table(tt_folders, tablePrefix);
    std::lock_guard lock(fLock);
    TDBConnectionPtr connection = GetDBConnection();
    if (!connection)
        throw EConnectionFailedException("No database connection for the folder paths of " + table);
    return FolderFullPath::ReadMany(*connection, table, folderIds);
}

// Counts the rows that are not deleted and have neither half of a checksum. A result of 0 means
// that nothing waits; -1 means that the count could not be read.
int TGUIDataBase::NumberOfMD5CheckSumsToCalculate(const QString& filesTableName)
{
    // A file that could not be hashed (0 as the high half) is not waiting.
    const QString sql = "SELECT count(FI_ID) FROM " + filesTableName +
                        " WHERE MD5_CHECKSUM_LOW is null and MD5_CHECKSUM_HIGH is null and DELETION_TIME" +
                        NullTestSQL(GetCurrentDB(), false, false);
    std::lock_guard lock(fLock);
    try {
        ExecuteQuery(sql, {}, true, false, 2);
        const int count = RecordSetEmptyOrNull() ? -1 : GetIntReturnValue(0);
        CloseRecordSet();
        return count;
    } catch (const EOleException&) {
        return -1;
    }
}

// Gives 32 lowercase hex digits. With high = 1 and low = 2 the text is "0100000000000000" followed
// by "0200000000000000": each half starts with its lowest byte, and the high half stands first
// although it is the second parameter.
QString TGUIDataBase::MD5CheckSumText(qint64 low, qint64 high)
{
    // The digest: the high half's bytes, then the low half's, each
    // little-endian; all zero bytes mean no checksum.
    if (low == 0 && high == 0)
        return QString();
    QByteArray digest(16, '\0');
    qToLittleEndian<qint64>(high, digest.data());
    qToLittleEndian<qint64>(low, digest.data() + 8);
    return QString::fromLatin1(digest.toHex());
}

// Empty when the file has no row, its low half is null, the query raises EOleException, or both
// halves are 0 (see MD5CheckSumText). The select list has the low half first, matching that
// method's parameter order.
QString TGUIDataBase::QueryMD5CheckSum(int fileId, const QString& filesTableName)
{
    const QString sql = "SELECT MD5_CHECKSUM_LOW, MD5_CHECKSUM_HIGH FROM " + filesTableName +
                        " WHERE FI_ID = " + QString::number(fileId) + " and MD5_CHECKSUM_LOW is not null";
    std::lock_guard lock(fLock);
    try {
        ExecuteQuery(sql, {}, true, false, 2);
        QString text;
        if (!RecordSetEmptyOrNull())
            text = MD5CheckSumText(GetInt64ReturnValue(0), GetInt64ReturnValue(1));
        CloseRecordSet();
        return text;
    } catch (const EOleException&) {
        return QString();
    }
}

// Reads the deleted folders directly below folderId. The two lists run in parallel: the same index
// in both belongs to the same folder, so neither may be sorted or filtered alone. An exception
// from the query reaches the caller, with both lists already cleared.
void TGUIDataBase::QueryDeletedSubFolderNestedSetValues(int folderId, const QString& foldersTable,
                                                        QList<int>& nsLeftValues, QList<int>& nsRightValues)
{
    nsLeftValues.clear();
    nsRightValues.clear();
    std::lock_guard lock(fLock);
    ExecuteQuery("SELECT fo.NS_LEFT, fo.NS_RIGHT FROM " + foldersTable + " fo WHERE " +
                     DeletedCondition(GetCurrentDB(), QStringLiteral("fo")) + " and " +
                     ParentIDCondition(folderId, QStringLiteral("fo")),
                 {}, true, false, 2);
    // RecordSetEmpty is tested before each read and so also ends the loop once MoveNext has passed
    // the last row.
    for (; !RecordSetEmpty(); fRecordSet->MoveNext()) {
        nsLeftValues.append(GetIntReturnValue(0));
        nsRightValues.append(GetIntReturnValue(1));
    }
    CloseRecordSet();
}

// Takes no lock itself: the caller holds fLock from here until it has read and closed the record
// set, as QuerySizeDataByRoot does.
bool TGUIDataBase::OpenRootFolderRecordSet(TCustomRootData* root, const QString& rootFolderQuery,
                                           bool showDBErrors, bool checkTableExists)
{
    // The table lookup runs last, and only on request, so a null or virtual root costs no query.
    if (!root || root->IsVirtualRoot() ||
        (checkTableExists && !TableExists(DatabaseNamePrefix() + FoldersTableName(root->GetDataTablePrefix())))) {
        // Dropping the old record set keeps a caller from reading rows of an earlier query as this
        // root's sizes.
        CloseRecordSet();
        fRecordSet.reset();
        return false;
    }
    return OpenRootFolderQuery(rootFolderQuery, showDBErrors);
}

// An empty query and an EOleException both give false. showDBErrors decides whether the exception
// goes to ReportDatabaseError or just to the event log.
bool TGUIDataBase::OpenRootFolderQuery(const QString& rootFolderQuery, bool showDBErrors)
{
    CloseRecordSet();
    fRecordSet.reset();
    if (rootFolderQuery.isEmpty())
        return false;
    try {
        return ExecuteQuery(rootFolderQuery, {}, true, false, 2);
    } catch (const EOleException& e) {
        if (showDBErrors)
            ReportDatabaseError(ReadDriverMessage(e), rootFolderQuery, true);
        else
            LogErrorToEventLog(ReadDriverMessage(e) + "\r\n" + rootFolderQuery, 2, true);
        return false;
    }
}

// The result is true even when no row was read. sizeData then keeps what the caller put into it,
// so a caller that must tell the cases apart has to look there.
bool TGUIDataBase::QuerySizeDataByRoot(TCustomRootData* root, const QString& rootFolderQuery,
                                       bool showDBErrors, bool useCachedSizes, bool checkTableExists,
                                       TSizeData& sizeData)
{
    std::lock_guard lock(fLock);
    if (OpenRootFolderRecordSet(root, rootFolderQuery, showDBErrors, checkTableExists) && !RecordSetEmpty())
        TakeRootFolderSizes(useCachedSizes, sizeData);
    CloseRecordSet();
    return true;
}

// Does the same as QuerySizeDataByRoot for a caller that has no root object: neither the virtual
// root test nor the table lookup is made.
bool TGUIDataBase::QueryRootFolderSizes(const QString& rootFolderQuery, bool showDBErrors, bool useCachedSizes,
                                        TSizeData& sizeData)
{
    std::lock_guard lock(fLock);
    if (OpenRootFolderQuery(rootFolderQuery, showDBErrors) && !RecordSetEmpty())
        TakeRootFolderSizes(useCachedSizes, sizeData);
    CloseRecordSet();
    return true;
}

// Needs an open record set standing on the root folder's row. Without cached sizes the row is not
// read, and the sizes are reset to -1 instead.
void TGUIDataBase::TakeRootFolderSizes(bool useCachedSizes, TSizeData& sizeData)
{
    if (useCachedSizes) {
        // The row works on the gateway's record set through a plain pointer, so it must be done
        // with before that record set is closed or replaced.
        const TRecordSetFieldRow row(fRecordSet.get());
        sizeData.Assign(&row, 7);
    } else {
        sizeData.Reset(-1);
    }
}

int TGUIDataBase::QueryFolderCount(const QString& countQuery, int nsLeft, int nsRight)
{
    std::lock_guard lock(fLock);
    // The fallback when the query fails or gives no value comes from the nested set numbers:
    // nsLeft = 10 and nsRight = 25 give 15.
    int count = nsRight - nsLeft;
    try {
        ExecuteQuery(countQuery, {}, true, false, 2);
        if (!RecordSetEmptyOrNull())
            count = GetIntReturnValue(0);
    } catch (const EOleException& e) {
        LogErrorToEventLog(ReadDriverMessage(e) + "\r\n" + countQuery, 2, true);
    }
    CloseRecordSet();
    return count;
}

// Adds the folder count, the queried sum and 1. With folderCount = 3 and a sum of 100 the result
// is 104; a null sum counts as 0 and gives 4. A query that raises EOleException leaves the current
// value.
int TGUIDataBase::QueryFolderCDSize(const QString& cdSizeQuery, int folderCount, int current)
{
    std::lock_guard lock(fLock);
    int sectors = current;
    try {
        ExecuteQuery(cdSizeQuery, {}, true, false, 2);
        sectors = folderCount + (RecordSetEmptyOrNull() ? 0 : GetIntReturnValue(0)) + 1;
    } catch (const EOleException& e) {
        LogErrorToEventLog(ReadDriverMessage(e) + "\r\n" + cdSizeQuery, 2, true);
    }
    CloseRecordSet();
    return sectors;
}

// A null sum means 0, while a query that raises EOleException keeps the current value, so a
// passing database error does not wipe out a known figure.
qint64 TGUIDataBase::QueryFolderWastedSpace(const QString& wastedQuery, qint64 current)
{
    std::lock_guard lock(fLock);
    qint64 wasted = current;
    try {
        ExecuteQuery(wastedQuery, {}, true, false, 2);
        wasted = RecordSetEmptyOrNull() ? 0 : GetInt64ReturnValue(0);
    } catch (const EOleException& e) {
        LogErrorToEventLog(ReadDriverMessage(e) + "\r\n" + wastedQuery, 2, true);
    }
    CloseRecordSet();
    return wasted;
}

bool TGUIDataBase::FillDistributionSizeData(const QString& distributionQuery, TBasicSizeData& entry)
{
    std::lock_guard lock(fLock);
    // A failed query and an empty result are treated alike: the entry is reset to 0, so no figures
    // of an earlier use remain in it, and the caller gets false.
    if (!ExecuteQuery(distributionQuery, {}, true, true, 2) || RecordSetEmpty()) {
        CloseRecordSet();
        entry.Reset(0);
        return false;
    }
    entry.SetSize(GetSize());
    entry.SetAllocated(GetAllocated());
    entry.SetFiles(GetFiles());
    CloseRecordSet();
    return true;
}

// Folder and file rows while a scan, a change-journal pass or an MD5 run
// works on a root: reads below a folder, look-ups by FRN and name, inserts,
// updates of changed files and folder totals, and the MD5 selection.
#include "ServiceDataBase.h"

#include "DBExceptions.h"
#include "FileErrors.h"
#include "FirebirdRowFetch.h"
#include "FolderFullPath.h"
#include "Format.h"
#include "RowFields.h"
#include "SchemaSQL.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

// Reads and writes the folder and file rows of a root's tables and queues the MD5 results. Many
// calls take the statement lock and pass a closure to the database thread, where a prepared
// command or assembled SQL runs; results in the shared fRecordSet are copied out and it is closed
// before the next statement. Folders carry nested NS_LEFT and NS_RIGHT numbers, so a folder and
// its ancestors are found by one range test, for paths as for totals. On Firebird, blocks handle
// several rows in one round trip, and the texts for folder rows are kept in fMultiRowInsertTexts.
// For checksums, CalculateNextMD5CheckSum hands out files by folder, and the results come back
// through a queue that one closure empties.
QVariant FieldByName(const TDBRecordSetPtr& rows, const char* name)
{
    // A column the select does not have gives an invalid QVariant, which reads as 0 or an empty
    // text. This lets FileRowFromRecord serve selects with different columns.
    const int i = rows->FieldIndex(QLatin1String(name));
    return i < 0 ? QVariant() : rows->Field(i);
}

QString FolderNotFound(qint64 frn)
{
    return "Could not detect folder (FRN: " + QString::number(frn) + ").";
}

QString FileNotFound(const QString& name, qint64 parentFRN)
{
    return "Could not detect file (Name: " + name + "; Parent-FRN :" + QString::number(parentFRN);
}

// The names of a folder and its ancestors, the root folder first, as a path.
QString JoinFolderNames(const QStringList& names, bool& isSystemFolder)
{
    // Without this, first() below would be called on an empty list when no folder matched.
    if (names.isEmpty())
        return QString();
    // The root folder's row holds the root path; its form tells the delimiter.
    const QString& root = names.first();
    // A root such as "C:\" gives a backslash; "/data" gives a slash, and so does a root with both
    // characters or neither.
    const QChar delimiter = root.contains('\\') && !root.contains('/') ? QChar('\\') : QChar('/');
    QString path;
    for (const QString& name : names) {
        // The flag is set here but never reset, so the caller has to start it at false.
        if (name.compare(QLatin1String("System Volume Information"), Qt::CaseInsensitive) == 0)
            isSystemFolder = true;
        path += name;
        // A root that already ends in the delimiter gets no second one: "C:\", "Data", "Old" grow
        // to "C:\", "C:\Data\", "C:\Data\Old\", and the last delimiter is cut off below.
        if (!path.endsWith(delimiter))
            path += delimiter;
    }
    // The file-system root itself keeps its one delimiter.
    if (path.size() > 1)
        path.chop(1);
    return path;
}

} // namespace

// ---------------------------------------------------------------- helpers

bool TServiceDataBase::DataConnectionOpen() const
{
    // While fOffline is set, the answer is yes without any connection.
    return fOffline || (fConnection && fConnection->Connected());
}

QVariant TServiceDataBase::FRNValue(qint64 frn) const
{
    // Access keeps the number as text; elsewhere it stays a whole 64-bit number.
    return fDBType == MS_ACCESS ? QVariant(QString::number(frn)) : QVariant(qlonglong(frn));
}

TFileRow TServiceDataBase::FileRowFromRecord(const TDBRecordSetPtr& rows, int parentId) const
{
    // Fields are found by name, so the order of the select's columns does not matter here, and a
    // missing column leaves 0 or an empty text in its field.
    TFileRow f;
    f.ID = FieldByName(rows, "FI_ID").toInt();
    f.Name = FieldByName(rows, "CURRENT_NAME").toString();
    f.CreationTime = FieldByName(rows, "CREATION_TIME").toDouble();
    f.LastWriteTime = FieldByName(rows, "C_LASTWRITE_TIME").toDouble();
    f.LastAccessTime = FieldByName(rows, "C_LASTACCESS_TIME").toDouble();
    f.HardLinks = FieldByName(rows, "C_HARDLINKS").toInt();
    f.Owner = FieldByName(rows, "C_OWNER").toString();
    f.AllocatedSize = FieldByName(rows, "C_ALLOCATED_SIZE").toLongLong();
    f.RealSize = FieldByName(rows, "C_REAL_SIZE").toLongLong();
    // Attributes are written as a signed 32-bit number, so a value with the top bit set comes back
    // negative. The cast restores it: -2147483648 becomes 0x80000000 again.
    f.Attributes = static_cast<quint32>(FieldByName(rows, "C_ATTRIBUTES").toLongLong());
    const QVariant parent = FieldByName(rows, "PARENT_ID");
    // The parentId given by the caller counts when the select has no PARENT_ID column or the row
    // holds NULL there.
    f.ParentID = parent.isValid() && !parent.isNull() ? parent.toInt() : parentId;
    f.ParentNSLeft = FieldByName(rows, "PARENT_NSLEFT").toInt();
    return f;
}

// ---------------------------------------------------------------- reading

namespace {

// Lets equal texts read one after another share one copy.
class TSharedTexts {
public:
    // Replaces text by an equal one seen before. QString shares its data on assignment, so the
    // row's own copy is released and both point to one buffer.
    void Share(QString& text)
    {
        for (const QString& known : fKnown)
            if (known == text) {
                text = known;
                return;
            }
        // The oldest text makes room when the list is full. A hit does not move a text back to the
        // front, so a frequent owner can drop out and is then simply added again.
        if (fKnown.size() == Kept)
            fKnown.removeFirst();
        fKnown << text;
    }

private:
    // Each call compares with up to this many texts, so a larger number costs time on every row
    // read.
    static constexpr int Kept = 8;
    QList<QString> fKnown;
};

// A sub-folder row of the columns FO_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME,
// CREATION_TIME, C_FILE_COUNT, C_OWNER, PARENT_ID, C_REAL_SIZE,
// C_ALLOCATED_SIZE, C_ATTRIBUTES, FRN, C_LASTACCESS_TIME, C_LASTWRITE_TIME
// (in this order).
TFolderRow StoredSubFolder(const IRowFields& row, int parentId)
{
    // Columns are read by position: a select that feeds this function must keep the order given
    // above, and a column put in between shifts the fields after it.
    TFolderRow f;
    f.ID = int(row.Whole(0));
    f.NSLeft = int(row.Whole(1));
    f.NSRight = int(row.Whole(2));
    f.Name = row.Text(3);
    f.CreationTime = row.Number(4);
    f.FileCount = int(row.Whole(5));
    f.Owner = row.Text(6);
    // Column 7 holds the parent too, but callers already know it and pass it in.
    f.ParentID = parentId;
    // What the folder's size update writes, so that an unchanged folder
    // needs none.
    f.RealSize = row.Whole(8);
    f.AllocatedSize = row.Whole(9);
    f.Attributes = static_cast<quint32>(row.Whole(10));
    f.FRN = row.Whole(11);
    f.LastAccessTime = row.Number(12);
    f.LastWriteTime = row.Number(13);
    return f;
}

// Fields of one of the records a packed row holds (see PackedSelect).
class TPackedFields : public IRowFields {
public:
    // Shifts the column numbers of one record to its place in the packed row. With records of 10
    // columns behind the leading count, record 2 starts at column 21, so its column 3 is column 24
    // of the row.
    TPackedFields(const IRowFields& pRow, int pFirst) : fRow(pRow), fFirst(pFirst) {}
    bool IsNull(int pColumn) const override { return fRow.IsNull(fFirst + pColumn); }
    qint64 Whole(int pColumn) const override { return fRow.Whole(fFirst + pColumn); }
    double Number(int pColumn) const override { return fRow.Number(fFirst + pColumn); }
    QString Text(int pColumn) const override { return fRow.Text(fFirst + pColumn); }

private:
    // A reference to the row being visited, so an object of this class must not outlive the
    // visitor call.
    const IRowFields& fRow;
    int fFirst;
};

// Records fetched one by one cost the client library's round through the
// engine each; on Firebird a block inside the engine hands them out this
// many to a row instead, in the select's order.
constexpr int RecordsPerPackedRow = 8;

// The Firebird block that runs "SELECT columns FROM table condition" (the
// condition's markers are whole numbers) and gives rows of a count and
// RecordsPerPackedRow records of the columns, each typed as its column: the
// cursor fetches each record straight into its place in the row.
QString PackedSelect(const QStringList& columns, const QString& table, QString condition, int markers)
{
    QStringList inputs, outputs, fetches;
    for (int i = 0; i < markers; ++i) {
        inputs << QString("K%1 INTEGER = ?").arg(i);
        // The first remaining '?' is replaced in each turn, so the markers become :K0, :K1 from
        // left to right and the values bind in the order the plain statement would take them.
        condition.replace(condition.indexOf('?'), 1, QString(":K%1").arg(i));
    }
    // N tells how many of the row's records are filled. A short last row can still hold values of
    // the row before in its other places, so a reader must stop after N records.
    outputs << "N INTEGER";
    for (int r = 0; r < RecordsPerPackedRow; ++r) {
        QStringList into;
        for (int c = 0; c < columns.size(); ++c) {
            // TYPE OF COLUMN makes each output follow the table's own definition, so no type or
            // length has to be kept in step here.
            outputs << QString("R%1_%2 TYPE OF COLUMN %3.%4").arg(r).arg(c).arg(table, columns[c]);
            into << QString(":R%1_%2").arg(r).arg(c);
        }
        // A short last row is handed out as it is.
        fetches << QString("FETCH C INTO %1; IF (ROW_COUNT = 0) THEN BEGIN IF (N > 0) THEN SUSPEND; LEAVE; "
                           "END N = %2;")
                       .arg(into.join(", "))
                       .arg(r + 1);
    }
    // N starts at 0 for each row and the fetches raise it. With 19 records the rows carry 8, 8 and
    // 3. With 16 the third pass finds nothing while N is still 0, so LEAVE ends the loop without
    // handing out an empty row.
    return "EXECUTE BLOCK " + (inputs.isEmpty() ? QString() : "(" + inputs.join(", ") + ") ") + "RETURNS (" +
           outputs.join(", ") + ") AS DECLARE C CURSOR FOR (SELECT " + columns.join(", ") + " FROM " + table +
           condition + "); BEGIN OPEN C; WHILE (1 = 1) DO BEGIN N = 0; " + fetches.join(' ') +
           " SUSPEND; END CLOSE C; END";
}

} // namespace

int TServiceDataBase::GetFilesOfAFolder(int folderId, TFileRows& files)
{
    // Rows are appended to the caller's list, which is not cleared first; the result counts the
    // rows added by this call.
    TStatementLock lock(*this);
    return fThread->Invoke([&] {
        TDBCommand& c = Command(pc_GetFilesOfAFolder);
        c.SetValue(0, folderId);
        ExecuteCommand(c, true, true);
        int n = 0;
        while (!RecordSetEmpty()) {
            files << FileRowFromRecord(fRecordSet, folderId);
            ++n;
            fRecordSet->MoveNext();
        }
        CloseRecordSet();
        return n;
    });
}

int TServiceDataBase::GetSubFoldersOfAFolder(int folderId, TFolderRows& folders)
{
    TStatementLock lock(*this);
    return fThread->Invoke([&] {
        TDBCommand& c = Command(pc_GetSubFoldersOfAFolder);
        c.SetValue(0, folderId);
        ExecuteCommand(c, true, true);
        int n = 0;
        while (!RecordSetEmpty()) {
            // The prepared statement has to deliver its columns in the order StoredSubFolder reads
            // them.
            folders << StoredSubFolder(TRecordSetFields(*fRecordSet), folderId);
            ++n;
            fRecordSet->MoveNext();
        }
        CloseRecordSet();
        return n;
    });
}

void TServiceDataBase::GetRowsOfFolderRange(int fromNSLeft, int toNSLeft, TStoredFolderRange& range)
{
    // The folders of the range by their numbering, then their rows by the
    // parent keys: each step along an index.
    const QString folders = FoldersTableName(FullDataTablePreFix());
    const QString notDeleted = NotDeletedCondition(fDBType);
    QList<int> keys;
    {
        // The lock ends with this block because GetRowsOfFolders takes its own. Statements of
        // other callers can therefore run between the reading of the keys and the reading of their
        // rows.
        TStatementLock lock(*this);
        fThread->Invoke([&] {
            CloseRecordSet();
            // Both bounds belong to the range. The result stays in a local record set, not in
            // fRecordSet.
            TDBRecordSetPtr rows = Send(false,
                                        "SELECT FO_ID FROM " + folders +
                                            " WHERE NS_LEFT >= ? AND NS_LEFT <= ? AND " + notDeleted,
                                        {fromNSLeft, toNSLeft}, true);
            for (; rows && !rows->Eof(); rows->MoveNext())
                keys << rows->Field(0).toInt();
        });
    }
    GetRowsOfFolders(keys, range);
}

QList<int> TServiceDataBase::GetLiveFolderKeysInNumberOrder()
{
    QList<int> keys;
    // In a nested numbering a folder's NS_LEFT is lower than those of its descendants, so this
    // order gives a parent before its children and keeps the folders of one branch together.
    const QString sql = "SELECT FO_ID FROM " + FoldersTableName(FullDataTablePreFix()) + " WHERE " +
                        NotDeletedCondition(fDBType) + " ORDER BY NS_LEFT";
    TStatementLock lock(*this);
    fThread->Invoke([&] {
        CloseRecordSet();
        TDBRecordSetPtr rows = Send(false, sql, {}, true);
        for (; rows && !rows->Eof(); rows->MoveNext())
            keys << rows->Field(0).toInt();
    });
    return keys;
}

void TServiceDataBase::GetRowsOfFolders(QList<int> keys, TStoredFolderRange& range)
{
    const QString full = FullDataTablePreFix();
    // The lock is held until the rows of all keys are read. Results are added to what range
    // already holds.
    TStatementLock lock(*this);
    fThread->Invoke([&] {
        CloseRecordSet();
        // A writer that records its statements sends them as any other.
        const TRowQuery query =
            !fOffline && fConnection
                ? ConnectionRowQuery(fConnection)
                : TRowQuery([this](const QString& sql, const QVariantList& values, const TRowVisitor& each) {
                      TDBRecordSetPtr rows = Send(false, sql, values, true);
                      for (; rows && !rows->Eof(); rows->MoveNext())
                          each(TRecordSetFields(*rows));
                  });
        ReadRowsOfFolders(query, fDBType, full, std::move(keys), range);
    });
}

TServiceDataBase::TRowQuery TServiceDataBase::ConnectionRowQuery(const TDBConnectionPtr& connection)
{
    // The returned function keeps the connection pointer itself and uses neither fRecordSet nor
    // the service's commands, so it works with whichever connection it was made for.
    return [connection](const QString& sql, const QVariantList& values, const TRowVisitor& each) {
        if (connection->DBType() != FIREBIRD) {
            const TDBRecordSetPtr rows = connection->Execute(sql, values, true, nullptr);
            for (; rows && !rows->Eof(); rows->MoveNext())
                each(TRecordSetFields(*rows));
            return;
        }
        // Firebird rows go through TFirebirdRowFetch. The guard below calls finish() also when a
        // visitor throws in the middle of the fetch.
        const std::shared_ptr<QSqlQuery> query = connection->ExecuteSelect(sql, values);
        // The query is finished on this thread however the fetch ends.
        const std::unique_ptr<QSqlQuery, void (*)(QSqlQuery*)> finish(query.get(),
                                                                      [](QSqlQuery* q) { q->finish(); });
        TFirebirdRowFetch(*query).FetchEach(each);
    };
}

void TServiceDataBase::ReadRowsOfFolders(const TRowQuery& query, TDBType dbType, const QString& fullPrefix,
                                         QList<int> keys, TStoredFolderRange& range)
{
    constexpr int KeysPerStatement = 200;
    const QString folders = FoldersTableName(fullPrefix);
    const QString files = FilesTableName(fullPrefix);
    const QString notDeleted = NotDeletedCondition(dbType);
    // Every requested key is entered, also one without children. A key in Folders that has no
    // entry in Files or SubFolders was thus read and found empty, which differs from a folder that
    // was not read.
    for (int key : std::as_const(keys))
        range.Folders.insert(key);
    // A tree has few owners: rows of one owner share its text instead of
    // holding a copy each.
    TSharedTexts owners;
    // Keys of one block were mostly given in one run: a range of keys
    // then walks one stretch of the index; scattered keys go as lists.
    std::sort(keys.begin(), keys.end());
    QList<QPair<QString, QVariantList>> conditions;
    // A range is used when the keys fill more than about half of it. Fifty keys from 100 to 149
    // span 49, less than 100, so they go as a range; 1, 500 and 900 span 899, not less than 6, and
    // go as a list. The 64-bit subtraction cannot overflow for int keys.
    if (!keys.isEmpty() && qint64(keys.last()) - keys.first() < 2 * qint64(keys.size())) {
        conditions << qMakePair(" WHERE PARENT_ID >= ? AND PARENT_ID <= ? AND " + notDeleted,
                                QVariantList{keys.first(), keys.last()});
    } else {
        // 450 scattered keys give lists of 200, 200 and 50. With no keys at all there is no
        // condition, and no statement is sent.
        for (qsizetype i = 0; i < keys.size(); i += KeysPerStatement) {
            QStringList list;
            for (int key : keys.mid(i, KeysPerStatement))
                list << QString::number(key);
            conditions << qMakePair(" WHERE PARENT_ID IN (" + list.join(',') + ") AND " + notDeleted,
                                    QVariantList());
        }
    }
    // The same condition and values serve two selects, first the sub-folders and then the files,
    // as both tables have a PARENT_ID column.
    for (const auto& [parents, values] : std::as_const(conditions)) {
        // StoredSubFolder and the visitor below read these columns by position; the parent is
        // column 7.
        query("SELECT FO_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME, CREATION_TIME, C_FILE_COUNT, C_OWNER, "
              "PARENT_ID, C_REAL_SIZE, C_ALLOCATED_SIZE, C_ATTRIBUTES, FRN, C_LASTACCESS_TIME, "
              "C_LASTWRITE_TIME FROM " +
                  folders + parents,
              values, [&range, &owners](const IRowFields& row) {
                  // A range of keys also covers parents nobody asked for. With keys 1, 2 and 4 the
                  // range 1 to 4 brings the children of 3 as well, and this test drops them.
                  const int parent = int(row.Whole(7));
                  if (range.Folders.contains(parent)) {
                      TFolderRow f = StoredSubFolder(row, parent);
                      owners.Share(f.Owner);
                      range.SubFolders[parent] << std::move(f);
                  }
              });
        // Only what the walk compares (and the owner it keeps for a changed
        // file): the creation time is never compared.
        const QStringList columns = {"FI_ID",        "CURRENT_NAME", "C_LASTWRITE_TIME", "C_LASTACCESS_TIME",
                                     "C_HARDLINKS",  "C_OWNER",      "C_ALLOCATED_SIZE", "C_REAL_SIZE",
                                     "C_ATTRIBUTES", "PARENT_ID"};
        // The positions follow the list of columns above, so a change there needs the same change
        // here. One visitor serves both the plain select and the records of a packed row.
        const auto file = [&range, &owners](const IRowFields& row) {
            TFileRow f;
            f.ID = int(row.Whole(0));
            f.Name = row.Text(1);
            f.LastWriteTime = row.Number(2);
            f.LastAccessTime = row.Number(3);
            f.HardLinks = int(row.Whole(4));
            f.Owner = row.Text(5);
            owners.Share(f.Owner);
            f.AllocatedSize = row.Whole(6);
            f.RealSize = row.Whole(7);
            f.Attributes = static_cast<quint32>(row.Whole(8));
            f.ParentID = int(row.Whole(9));
            // The same filter as for sub-folders: rows of parents that merely lie inside the range
            // are left out.
            if (range.Folders.contains(f.ParentID))
                range.Files[f.ParentID] << std::move(f);
        };
        if (dbType == FIREBIRD) {
            const int width = int(columns.size());
            // The number of values is the number of markers in the condition: two for a range,
            // none for a list.
            query(PackedSelect(columns, files, parents, int(values.size())), values,
                  [&file, width](const IRowFields& row) {
                      // Column 0 is the count of filled records; record r starts at 1 + r * width.
                      // Places after the first n are not read, as they may hold old values.
                      const int n = int(row.Whole(0));
                      for (int r = 0; r < n; ++r)
                          file(TPackedFields(row, 1 + r * width));
                  });
        } else {
            query("SELECT " + columns.join(", ") + " FROM " + files + parents, values, file);
        }
    }
    // Rows are kept until the walk comes, so the lists keep no room to grow.
    for (TFileRows& rows : range.Files)
        rows.squeeze();
    for (TFolderRows& rows : range.SubFolders)
        rows.squeeze();
}

void TServiceDataBase::GetNSLeftAndIDByFolderFRN(qint64 frn, int& id, int& nsLeft)
{
    // Takes no statement lock, so methods that already hold it can call this. Some of them do so
    // from inside a closure, which means Invoke has to work when it is called on the database
    // thread itself.
    fThread->Invoke([&] {
        TDBCommand& c = Command(pc_GetNSLeftAndIDByFolderFRN);
        c.SetValue(0, FRNValue(frn));
        ExecuteCommand(c, true, true);
        if (NoRowFound()) {
            // The record set is closed before the throw too, so the next statement does not find
            // it open.
            CloseRecordSet();
            throw EFileNotFoundException(FolderNotFound(frn));
        }
        id = fRecordSet->Field(0).toInt();
        nsLeft = fRecordSet->Field(1).toInt();
        CloseRecordSet();
    });
}

int TServiceDataBase::GetFolderIDByFRN(qint64 frn)
{
    // The -1 is just a start value: for an unknown FRN the call below throws, so -1 does not come
    // back as "not found".
    int id = -1, nsLeft = -1;
    GetNSLeftAndIDByFolderFRN(frn, id, nsLeft);
    return id;
}

int TServiceDataBase::GetFolderNSLeftByFRN(qint64 frn)
{
    int id = -1, nsLeft = -1;
    GetNSLeftAndIDByFolderFRN(frn, id, nsLeft);
    return nsLeft;
}

QString TServiceDataBase::GetFolderPathByFRN(qint64 frn, int& folderNSLeft, bool& isSystemFolder)
{
    // One lock spans both reads. If it were released in between, the folder could be renumbered
    // and the path would belong to another one. GetFolderPathByNsLeft is therefore told not to
    // lock.
    TStatementLock lock(*this);
    folderNSLeft = GetFolderNSLeftByFRN(frn);
    return GetFolderPathByNsLeft(folderNSLeft, isSystemFolder, QString(), false);
}

QString TServiceDataBase::GetFolderPathByNsLeft(int nsLeft, bool& isSystemFolder, const QString& tablePrefix,
                                                bool lock)
{
    // Reset here because JoinFolderNames can only turn the flag on.
    isSystemFolder = false;
    TLockIf held(*this, lock);
    QStringList names = fThread->Invoke([&] {
        // Without a prefix the prepared command runs on the current tables; with one the text is
        // built for the tables of that prefix.
        if (tablePrefix.isEmpty()) {
            TDBCommand& c = Command(pc_FolderPathByNsLeft);
            // The number goes in twice, once for each bound, as in the text of the other branch.
            c.SetValue(0, nsLeft);
            c.SetValue(1, nsLeft);
            ExecuteCommand(c, true, true);
        } else {
            const QString n = QString::number(nsLeft);
            // Sorting by NS_LEFT-NS_RIGHT puts the widest folder first. For number 3 in a tree
            // with the root 1 to 10, a folder 2 to 7 and a folder 3 to 4, the keys are -9, -5 and
            // -1, so the names come from the root downwards, as JoinFolderNames needs them.
            OpenQuery(false,
                      "SELECT CURRENT_NAME FROM " + FoldersTableName(tablePrefix) + " WHERE NS_LEFT<=" + n +
                          " and NS_RIGHT>=" + n + "  ORDER BY (NS_LEFT-NS_RIGHT)",
                      true, false, 2);
        }
        QStringList list;
        while (!RecordSetEmpty()) {
            list << fRecordSet->Field(0).toString();
            fRecordSet->MoveNext();
        }
        CloseRecordSet();
        return list;
    });
    return JoinFolderNames(names, isSystemFolder);
}

QHash<int, QString> TServiceDataBase::GetFolderPaths(const QString& tablePrefix)
{
    TLockIf held(*this, true);
    // One read of the folders' parent links; the paths are put together here.
    const QHash<int, QPair<int, QString>> rows = fThread->Invoke([&] {
        QHash<int, QPair<int, QString>> list;
        // There is no condition on deletion, so folders marked as deleted get a path as well.
        OpenQuery(false, "SELECT FO_ID, PARENT_ID, CURRENT_NAME FROM " + FoldersTableName(tablePrefix), true,
                  false, 2);
        while (!RecordSetEmpty()) {
            const QVariant parent = fRecordSet->Field(1);
            // A NULL parent is kept as -1, for which the map normally has no row, so the climb
            // ends there.
            list.insert(fRecordSet->Field(0).toInt(),
                        {parent.isNull() ? -1 : parent.toInt(), fRecordSet->Field(2).toString()});
            fRecordSet->MoveNext();
        }
        CloseRecordSet();
        return list;
    });
    QHash<int, QString> paths;
    paths.reserve(rows.size());
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        QStringList names;
        QSet<int> seen;
        // Climbs from the folder to the root and prepends each name: with 5 below 2 below 1, the
        // list ends as the names of 1, 2, 5. The set of seen keys stops the loop if parent links
        // form a circle; a missing parent ends it early, and the path then starts at the last
        // folder found.
        for (int id = it.key(); rows.contains(id) && !seen.contains(id); id = rows.value(id).first) {
            seen.insert(id);
            names.prepend(rows.value(id).second);
        }
        bool isSystemFolder = false;
        paths.insert(it.key(), JoinFolderNames(names, isSystemFolder));
    }
    return paths;
}

QString TServiceDataBase::GetFolderPathByNsLeft(int nsLeft, const QString& tablePrefix, bool lock)
{
    bool isSystemFolder = false;
    return GetFolderPathByNsLeft(nsLeft, isSystemFolder, tablePrefix, lock);
}

int TServiceDataBase::LookUpID(TPreparedCommand which, const QString& name, int parentId,
                               TDateTime* lastWriteTime)
{
    // Runs inside the closure of a caller that holds the lock. Gives -1 when no row matches and
    // leaves the error to the caller.
    TDBCommand& c = Command(which);
    // Names are cut to the same 255 characters as when a folder is inserted, so that a longer name
    // still matches its stored form.
    c.SetValue(0, FitText(name, 255));
    c.SetValue(1, parentId);
    ExecuteCommand(c, true, true);
    int id = -1;
    if (!NoRowFound()) {
        id = fRecordSet->Field(0).toInt();
        // A caller that passes a pointer must choose a command whose second column is the last
        // write time.
        if (lastWriteTime)
            *lastWriteTime = fRecordSet->Field(1).toDouble();
    }
    CloseRecordSet();
    return id;
}

int TServiceDataBase::GetFolderIDByNameAndParentFRN(const QString& name, qint64 parentFRN)
{
    TStatementLock lock(*this);
    return fThread->Invoke([&] {
        // The parent's key is looked up before LookUpID fills its own command, and that look-up
        // has closed its record set by then. An unknown parent raises the folder message, an
        // unknown name the one below.
        const int id = LookUpID(pc_GetFolderIDByNameAndParentID, name, GetFolderIDByFRN(parentFRN), nullptr);
        if (id == -1)
            throw EFileNotFoundException(FileNotFound(name, parentFRN));
        return id;
    });
}

int TServiceDataBase::GetFileIDAndLastWriteTimeByNameAndParentFRN(const QString& name, qint64 parentFRN,
                                                                  TDateTime& lastWriteTime)
{
    TStatementLock lock(*this);
    return fThread->Invoke([&] {
        // When the name is not found, lastWriteTime keeps the caller's value and the exception
        // tells the difference.
        const int id = LookUpID(pc_GetFileIDAndLastWriteTimeByNameAndParentFRN, name,
                                GetFolderIDByFRN(parentFRN), &lastWriteTime);
        if (id == -1)
            throw EFileNotFoundException(FileNotFound(name, parentFRN));
        return id;
    });
}

int TServiceDataBase::GetFileIDByNameAndParentFRN(const QString& name, qint64 parentFRN)
{
    TDateTime ignored = 0;
    return GetFileIDAndLastWriteTimeByNameAndParentFRN(name, parentFRN, ignored);
}

bool TServiceDataBase::FRNExistsInDataBase(qint64 frn, const QString& folderName)
{
    TStatementLock lock(*this);
    return fThread->Invoke([&] {
        TDBCommand& c = Command(pc_FRNExistsInDataBase);
        c.SetValue(0, folderName);
        c.SetValue(1, FRNValue(frn));
        ExecuteCommand(c, true, true);
        const bool found = !NoRowFound();
        CloseRecordSet();
        return found;
    });
}

std::optional<TFileRow> TServiceDataBase::GetFileRowByID(int fileId)
{
    return fThread->Invoke([&]() -> std::optional<TFileRow> {
        // The constant columns have no meaning here, since FileRowFromRecord picks the fields by
        // name. An unknown key gives an empty optional, not an exception.
        OpenQuery(false,
                  "SELECT CURRENT_NAME, C_REAL_SIZE, C_ALLOCATED_SIZE, 1, 0, 0, C_HARDLINKS, "
                  "C_LASTACCESS_TIME, C_LASTWRITE_TIME, C_OWNER, CREATION_TIME, FI_ID, C_ATTRIBUTES, "
                  "PARENT_NSLEFT, PARENT_ID  FROM " +
                      FilesTableName(FullDataTablePreFix()) + " WHERE FI_ID=" + QString::number(fileId),
                  true, false, 2);
        std::optional<TFileRow> row;
        if (!NoRowFound())
            row = FileRowFromRecord(fRecordSet, -1);
        CloseRecordSet();
        return row;
    });
}

int TServiceDataBase::GetLastInsertedID(TDBTableType tableType)
{
    const QString table = PrefixedTableName(tableType, FullDataTablePreFix());
    const QString sql = GetCurrentIdentityQuery(table, PrimaryKeyColumn(tableType), fDBType);
    try {
        return fThread->Invoke([&] {
            OpenQuery(false, sql, false, false, 0);
            // No row and a NULL key both give -1.
            const int id = RecordSetEmptyOrNull() ? -1 : fRecordSet->Field(0).toInt();
            CloseRecordSet();
            return id;
        });
    } catch (const EBaseDBException&) {
        // If the query failed because the table does not exist, the answer is -1; for any other
        // cause the original exception goes on to the caller.
        if (!TableExists(table))
            return -1;
        throw;
    }
}

// ---------------------------------------------------------------- writing

void TServiceDataBase::InsertFolderOnInitialScan(TFolderRow& folder)
{
    TStatementLock lock(*this);
    fThread->Invoke([&] { InsertNumberedFolder(folder, -1); });
}

void TServiceDataBase::InsertFoldersOnInitialScan(TFolderRows& folders, const QList<int>& parentInList)
{
    TStatementLock lock(*this);
    fThread->Invoke([&] {
        // parentInList gives the position of a folder's parent in the same list. A negative entry,
        // or a list that is too short, means the parent was stored before and ParentID already
        // holds its key. A parent must stand before its children, as its ID is read only after its
        // own insert.
        auto parentOf = [&](qsizetype i) {
            return parentInList.value(i, -1) >= 0 ? folders[parentInList[i]].ID : folders[i].ParentID;
        };
        if (fDBType != FIREBIRD) {
            // Each insert fills in the folder's ID, which the next turns may need as a parent key.
            for (qsizetype i = 0; i < folders.size(); ++i) {
                folders[i].ParentID = parentOf(i);
                InsertNumberedFolder(folders[i], -1);
            }
            return;
        }
        // Blocks of procedure calls in one round trip each; a parent inserted
        // earlier in the same block is named by its place there, its key
        // being known inside the block only.
        constexpr int BlockRows = 20;
        const QString procedure = Command(pc_InsertFolder).CommandText();
        for (qsizetype first = 0; first < folders.size(); first += BlockRows) {
            // 45 folders make blocks of 20, 20 and 5.
            const int rows = int(std::min<qsizetype>(BlockRows, folders.size() - first));
            // The text depends on the number of rows and the procedure alone, so full blocks share
            // one text and it is built once.
            const QString key = QString("folder inserts %1 %2").arg(rows).arg(procedure);
            auto text = fMultiRowInsertTexts.find(key);
            if (text == fMultiRowInsertTexts.end()) {
                // Nine inputs for each row: name, parent key, left number, owner, attributes, FRN,
                // full path, creation time and the parent's place in the block. The order must
                // agree with the values appended further down.
                const QStringList types{"VARCHAR(255)", "INTEGER",          "INTEGER",
                                        "VARCHAR(255)", "INTEGER",          "BIGINT",
                                        "VARCHAR(500)", "DOUBLE PRECISION", "INTEGER"};
                QStringList declarations, keys, calls;
                for (int r = 0; r < rows; ++r) {
                    auto a = [r](int k) { return QStringLiteral(":A%1_%2").arg(r).arg(k); };
                    // mid(1) drops the colon: a variable is declared as A0_1 but used as :A0_1.
                    for (int k = 0; k < types.size(); ++k)
                        declarations << a(k).mid(1) + " " + types[k] + " = ?";
                    keys << QStringLiteral("K%1 INTEGER").arg(r);
                    QString parent = a(1);
                    if (r > 0) {
                        // Row 2 gets "CASE :A2_8 WHEN 0 THEN :K0 WHEN 1 THEN :K1 ELSE :A2_1 END":
                        // the key made by an earlier call when the parent is in this block,
                        // otherwise the key sent along. Row 0 has nothing before it and takes the
                        // sent key directly.
                        parent = "CASE " + a(8);
                        for (int q = 0; q < r; ++q)
                            parent += QStringLiteral(" WHEN %1 THEN :K%1").arg(q);
                        parent += " ELSE " + a(1) + " END";
                    }
                    calls << "EXECUTE PROCEDURE " + procedure + "(" + a(0) + ", " + parent + ", " + a(2) +
                                 ", " + a(3) + ", " + a(4) + ", " + a(5) + ", " + a(6) + ", " + a(7) +
                                 QStringLiteral(") RETURNING_VALUES :K%1;").arg(r);
                }
                text = fMultiRowInsertTexts.insert(key, "EXECUTE BLOCK (" + declarations.join(", ") +
                                                            ") RETURNS (" + keys.join(", ") + ") AS BEGIN " +
                                                            calls.join(' ') + " SUSPEND; END");
            }
            QVariantList values;
            for (qsizetype i = first; i < first + rows; ++i) {
                const TFolderRow& f = folders[i];
                // With first at 20, a parent at position 23 has place 3 in the block. One at
                // position 7 was written by an earlier block, so the place is -1 and its known key
                // is sent. For a parent inside the block the key sent is -1, which the CASE never
                // uses.
                const int inBlock = parentInList.value(i, -1) >= first ? int(parentInList[i] - first) : -1;
                values << FitText(f.Name, 255) << (inBlock >= 0 ? -1 : parentOf(i)) << f.NSLeft
                       << FitText(f.Owner, 255) << static_cast<qint32>(f.Attributes) << qlonglong(f.FRN)
                       << FolderFullPath::StoredValue(f.FullPath) << f.CreationTime << inBlock;
            }
            TDBRecordSetPtr answer;
            try {
                answer = Send(false, *text, values, true, true);
            } catch (const EOleException& e) {
                // Inside a transaction a lost connection raises here: the
                // whole batch is written again, never half of it.
                if (!ReconnectForRetry(true, ExceptionMessage(e)))
                    throw EBaseDBException(ExceptionMessage(e), e.ErrorCode());
                // There is just one repeat; an exception from it goes to the caller.
                answer = Send(false, *text, values, true, true);
            }
            // The block answers with one row of keys. Without it the IDs would stay unset and the
            // children in later blocks would get wrong parents.
            if (!answer || answer->Eof())
                throw EBaseDBException("The database gave no keys for the folder \"" +
                                           folders[first].FullPath + "\" and those after it.",
                                       -1);
            for (int r = 0; r < rows; ++r) {
                // Going upwards matters: a parent in the same block has received its ID in an
                // earlier turn, so parentOf now finds the real key.
                folders[first + r].ParentID = parentOf(first + r);
                // A NULL key becomes -1, which StoreLongFolderPath takes as a sign to do nothing.
                folders[first + r].ID = answer->IsNull(r) ? -1 : answer->Field(r).toInt();
            }
            // A separate loop, because storing a long path sends a statement of its own; the
            // answer has been read completely by now.
            for (qsizetype i = first; i < first + rows; ++i)
                StoreLongFolderPath(folders[i]);
        }
    });
}

void TServiceDataBase::InsertFile(const TFileRow& file)
{
    TStatementLock lock(*this);
    ExecuteInsertFileQuery(file, true);
}

void TServiceDataBase::AddSingleFile(TFileRow& file, qint64 parentFRN, bool updateParentFolderSizes)
{
    TStatementLock lock(*this);
    fThread->Invoke([&] {
        // Fills the file's ParentID and ParentNSLeft from the parent's row. The insert and the
        // update of the totals both depend on them, and an unknown parent throws before anything
        // is written.
        GetNSLeftAndIDByFolderFRN(parentFRN, file.ParentID, file.ParentNSLeft);
        ExecuteInsertFileQuery(file, true);
        // The parent and the folders above it gain one file and its sizes.
        if (updateParentFolderSizes)
            UpdateAncestorFolders(
                {file.RealSize, file.AllocatedSize, 1, file.LastAccessTime, file.LastWriteTime},
                file.ParentNSLeft, true, true);
    });
}

void TServiceDataBase::UpdateFile(const TFileRow& file, bool useLock)
{
    // UpdateFiles passes false since it already holds the lock for its whole list.
    TLockIf held(*this, useLock && StatementLockNeeded());
    fThread->Invoke([&] {
        // The version has to be written first: the update after it overwrites the values the row
        // holds now.
        InsertFileVersionForCurrentFileData(file);
        UpdateCurrentFileRow(file);
    });
}

void TServiceDataBase::UpdateFiles(const TFileRows& files)
{
    TStatementLock lock(*this);
    fThread->Invoke([&] {
        // These databases take the whole list at once, versions first and then the rows. The
        // others go file by file through UpdateFile, which keeps the same order.
        if (fDBType == IBM_DB2 || fDBType == ORACLE ||
            (fDBType == MS_SQL_SERVER && IsSQLServer2008orHigher())) {
            ExecuteInsertFilesVersionQuery(files, true);
            UpdateFileRowsBatch(files);
            return;
        }
        for (const TFileRow& f : files)
            UpdateFile(f, false);
    });
}

namespace {

TServiceDataBase::TPreparedCommand FileUpdateCommand(const TScanFlags& flags)
{
    using DB = TServiceDataBase;
    const bool md5 = flags.Contains(TScanFlag::sfResetMD5);
    const bool sizes = flags.Contains(TScanFlag::sfUpdateSizes);
    const bool links = flags.Contains(TScanFlag::sfUpdateHardlinks);
    // Without sfUpdateSizes the hard-link flag has no effect. FileUpdateValues follows the same
    // rule; if the two differed, the values would no longer fit the markers.
    if (!sizes)
        return md5 ? DB::pc_UpdateCurrentFileInfoNoSizesWithMD5 : DB::pc_UpdateCurrentFileInfoNoSizes;
    if (md5)
        return links ? DB::pc_UpdateCurrentFileInfoWithMD5AndHardlinks : DB::pc_UpdateCurrentFileInfoWithMD5;
    return links ? DB::pc_UpdateCurrentFileInfoWithHardlinks : DB::pc_UpdateCurrentFileInfo;
}

// The values of a file's update in the order of its statement.
QVariantList FileUpdateValues(const TFileRow& f)
{
    // Gives 4 values without sizes, 8 with them and 9 when the hard links are added. The MD5 flag
    // changes the statement but adds no value.
    QVariantList v{static_cast<qint32>(f.Attributes)};
    if (f.ScanFlags.Contains(TScanFlag::sfUpdateSizes)) {
        v << TServiceDataBase::FitText(f.FileType.toLower(), -1) << TServiceDataBase::FitText(f.Owner, 255)
          << qlonglong(f.RealSize) << qlonglong(f.AllocatedSize);
        if (f.ScanFlags.Contains(TScanFlag::sfUpdateHardlinks))
            v << f.HardLinks;
    }
    v << f.LastAccessTime << f.LastWriteTime << f.ID;
    return v;
}

} // namespace

void TServiceDataBase::UpdateCurrentFileRow(const TFileRow& file)
{
    const TPreparedCommand which = FileUpdateCommand(file.ScanFlags);
    TDBCommand& c = Command(which);
    // The command is kept and used again, so what is attached here is detached on success and on
    // failure alike.
    AttachTrailing(which);
    try {
        const QVariantList values = FileUpdateValues(file);
        for (int i = 0; i < values.size(); ++i)
            c.SetValue(i, values[i]);
        ExecuteCommand(c, false, true);
    } catch (...) {
        DetachTrailing(which);
        throw;
    }
    DetachTrailing(which);
}

void TServiceDataBase::UpdateFileRowsBatch(const TFileRows& files)
{
    if (files.isEmpty())
        return;
    TDBCommand& c = Command(pc_UpdateCurrentFilesInfo);
    // Parameters are built anew for each list, as their number and names depend on the files in
    // it.
    c.Clear();
    QString text;
    // Joins one update per file into a single text. The parameter names end in the file's key,
    // such as C_OWNER17, so a file may occur only once in the list or two parameters would have
    // the same name.
    for (const TFileRow& f : files) {
        text += Command(FileUpdateCommand(f.ScanFlags)).CommandText() + ";";
        const QString id = QString::number(f.ID);
        const QVariantList values = FileUpdateValues(f);
        // The names must stay in step with FileUpdateValues, because the value of each is taken by
        // its position.
        QList<QPair<const char*, TDBParamType>> names{{"C_ATTRIBUTES", pt_Integer}};
        if (f.ScanFlags.Contains(TScanFlag::sfUpdateSizes)) {
            names << qMakePair("C_FILETYP", pt_WideText) << qMakePair("C_OWNER", pt_WideText)
                  << qMakePair("C_REAL_SIZE", pt_BigInt) << qMakePair("C_ALLOCATED_SIZE", pt_BigInt);
            if (f.ScanFlags.Contains(TScanFlag::sfUpdateHardlinks))
                names << qMakePair("C_HARDLINKS", pt_Integer);
        }
        names << qMakePair("C_LASTACCESS_TIME", pt_Double) << qMakePair("C_LASTWRITE_TIME", pt_Double)
              << qMakePair("FI_ID", pt_Integer);
        for (int i = 0; i < names.size(); ++i)
            c.Append(TDBParameter{QLatin1String(names[i].first) + id, names[i].second,
                                  names[i].second == pt_WideText ? 255 : 8, pd_Input, values[i]});
    }
    c.SetCommandText(text);
    try {
        if (!text.isEmpty())
            ExecuteCommand(c, false, true);
    } catch (...) {
        // Emptied after a failure too, so that no parameters of this list are left in the command.
        c.Clear();
        throw;
    }
    c.Clear();
}

void TServiceDataBase::WriteCachedFolderSizes(const TFolderRow& folder, bool updateNSRight)
{
    // No silent skip when the connection is gone: the statement reconnects
    // or raises, so sizes are never reported as written when they were not.
    const TPreparedCommand which =
        updateNSRight ? pc_UpdateCachedFolderSizesOnInitialScan : pc_UpdateCachedFolderSizes;
    TDBCommand& c = Command(which);
    AttachTrailing(which);
    try {
        // NS_RIGHT is optional, so the places are counted: the FRN goes to place 6 with it and to
        // place 5 without it.
        int p = 0;
        c.SetValue(p++, qlonglong(folder.RealSize));
        c.SetValue(p++, qlonglong(folder.AllocatedSize));
        c.SetValue(p++, folder.FileCount);
        c.SetValue(p++, static_cast<qint32>(folder.Attributes));
        c.SetValue(p++, FitText(folder.Owner, 255));
        if (updateNSRight)
            c.SetValue(p++, folder.NSRight);
        c.SetValue(p++, FRNValue(folder.FRN));
        c.SetValue(p++, folder.LastAccessTime);
        c.SetValue(p++, folder.LastWriteTime);
        c.SetValue(p++, folder.ID);
        ExecuteCommand(c, false, true);
    } catch (...) {
        DetachTrailing(which);
        throw;
    }
    DetachTrailing(which);
}

void TServiceDataBase::WriteCachedFolderSizes(const TFolderRows& folders, bool updateNSRight)
{
    // Firebird takes a block of updates in one round trip, kept prepared as
    // the file inserts are; elsewhere the prepared update runs per folder.
    constexpr int BlockRows = 20;
    if (fDBType != FIREBIRD) {
        for (const TFolderRow& f : folders)
            WriteCachedFolderSizes(f, updateNSRight);
        return;
    }
    const QString table = FoldersTableName(FullDataTablePreFix());
    for (qsizetype first = 0; first < folders.size(); first += BlockRows) {
        const int rows = int(std::min<qsizetype>(BlockRows, folders.size() - first));
        // Everything that changes the text is part of the key: the number of rows, whether
        // NS_RIGHT is set, and the table.
        const QString key = QString("folder sizes %1 %2 %3").arg(rows).arg(updateNSRight).arg(table);
        auto text = fMultiRowInsertTexts.find(key);
        if (text == fMultiRowInsertTexts.end()) {
            QStringList declarations, updates;
            for (int r = 0; r < rows; ++r) {
                auto p = [r](int k) { return QStringLiteral("P%1_%2").arg(r).arg(k); };
                const QStringList types{"BIGINT",           "BIGINT",  "INTEGER", "INTEGER",
                                        "VARCHAR(255)",     "INTEGER", "BIGINT",  "DOUBLE PRECISION",
                                        "DOUBLE PRECISION", "INTEGER"};
                // Input 5 is NS_RIGHT and is left out when it is not updated. The other inputs
                // keep their numbers, so P0_6 is the FRN in both forms; the values bind by order,
                // not by number.
                for (int k = 0; k < types.size(); ++k)
                    if (k != 5 || updateNSRight)
                        declarations << p(k) + " " + types[k] + " = ?";
                updates << "UPDATE " + table + " SET C_REAL_SIZE=:" + p(0) + ", C_ALLOCATED_SIZE=:" + p(1) +
                               ", C_FILE_COUNT=:" + p(2) + ", C_ATTRIBUTES=:" + p(3) + ", C_OWNER=:" + p(4) +
                               (updateNSRight ? ", NS_RIGHT=:" + p(5) : QString()) + ", FRN=:" + p(6) +
                               ", C_LASTACCESS_TIME=:" + p(7) + ", C_LASTWRITE_TIME=:" + p(8) +
                               " WHERE FO_ID=:" + p(9) + ";";
            }
            text = fMultiRowInsertTexts.insert(key, "EXECUTE BLOCK (" + declarations.join(", ") +
                                                        ") AS BEGIN " + updates.join(' ') + " END");
        }
        QVariantList values;
        for (qsizetype i = first; i < first + rows; ++i) {
            const TFolderRow& f = folders[i];
            // The same order as the declarations, with NS_RIGHT inserted under the same condition.
            values << qlonglong(f.RealSize) << qlonglong(f.AllocatedSize) << f.FileCount
                   << static_cast<qint32>(f.Attributes) << FitText(f.Owner, 255);
            if (updateNSRight)
                values << f.NSRight;
            values << FRNValue(f.FRN) << f.LastAccessTime << f.LastWriteTime << f.ID;
        }
        try {
            Send(false, *text, values, false, true);
        } catch (const EOleException& e) {
            const QString message = ExceptionMessage(e);
            // Inside a transaction a lost connection raises here: the whole
            // batch is written again, never half of it.
            if (!ReconnectForRetry(true, message))
                throw EBaseDBException(message, e.ErrorCode());
            // The updates set whole values instead of adding to the stored ones, so running them
            // again gives the same rows. A second failure is raised.
            Send(false, *text, values, false, true);
        }
    }
}

void TServiceDataBase::UpdateCachedFolderSizes(const TFolderRow& folder, bool updateNSRight, bool useLock)
{
    TLockIf held(*this, useLock && StatementLockNeeded());
    fThread->Invoke([&] { WriteCachedFolderSizes(folder, updateNSRight); });
}

void TServiceDataBase::UpdateCachedFolderSizes(const TFolderRows& folders, bool updateNSRight)
{
    // Unlike the call for a single folder, this one takes no statement lock and offers no choice;
    // a caller that needs it has to hold it.
    fThread->Invoke([&] { WriteCachedFolderSizes(folders, updateNSRight); });
}

void TServiceDataBase::UpdateFolderByChangeJournal(const TFolderRow& folder)
{
    TStatementLock lock(*this);
    fThread->Invoke([&] {
        // Sends attributes, owner and FRN, with the folder's key last; sizes and times are not
        // passed.
        TDBCommand& c = Command(pc_UpdateFolderByChangeJournal);
        c.SetValue(0, static_cast<qint32>(folder.Attributes));
        c.SetValue(1, FitText(folder.Owner, 255));
        c.SetValue(2, FRNValue(folder.FRN));
        c.SetValue(3, folder.ID);
        ExecuteCommand(c, false, true);
    });
}

bool TServiceDataBase::UpdateParentFolderInfo(const TFolderRow& folder, int parentNSLeft)
{
    TStatementLock lock(*this);
    // The folder's totals are added in full, as for a new element, so a second call for the same
    // folder would count them twice.
    UpdateAncestorFolders({folder.RealSize, folder.AllocatedSize, folder.FileCount, folder.LastAccessTime,
                           folder.LastWriteTime},
                          parentNSLeft, true, true);
    return true;
}

bool TServiceDataBase::UpdateParentFolderInfo(const TFileRow& file, int parentNSLeft)
{
    TStatementLock lock(*this);
    // The difference is taken against the stored row, so this has to run before the file's own
    // update. Afterwards both would be equal and the ancestors would keep their old totals.
    const std::optional<TFileRow> stored = GetFileRowByID(file.ID);
    if (!stored)
        throw EFileNotFoundException("Could not detect file (Name: " + file.Name + "; ID: " +
                                     QString::number(file.ID) + "; Parent-FRN :" + QString::number(-1));
    const bool changed = stored->RealSize != file.RealSize || stored->AllocatedSize != file.AllocatedSize;
    // The ancestors get the difference only.
    UpdateAncestorFolders({file.RealSize - stored->RealSize, file.AllocatedSize - stored->AllocatedSize, 0,
                           file.LastAccessTime, file.LastWriteTime},
                          parentNSLeft, false, changed);
    return changed;
}

QString TServiceDataBase::UpdateAncestorFoldersQuery(const QString& foldersTable, const TElementTotals& e,
                                                     int nsLeft, bool newElement, bool totalsChanged)
{
    // The times are set, not compared, so the ancestors take over the element's times even if
    // theirs are later.
    QString sql = Format("UPDATE %s SET C_LASTACCESS_TIME=%s, C_LASTWRITE_TIME=%s",
                         {foldersTable, TimeToSQLText(e.LastAccessTime), TimeToSQLText(e.LastWriteTime)});
    // A positive number needs its plus sign to form an expression: 30 gives "C_REAL_SIZE + 30". A
    // negative one brings its own minus.
    auto sign = [](qint64 v) { return v > 0 ? QStringLiteral("+") : QString(); };
    if (totalsChanged) {
        // The file count moves for new elements only; a part that is 0 is left out of the
        // statement.
        if (newElement && e.FileCount != 0)
            sql += Format(", C_FILE_COUNT = C_FILE_COUNT %s %d", {sign(e.FileCount), e.FileCount});
        if (e.RealSize != 0)
            sql += Format(", C_REAL_SIZE = C_REAL_SIZE %s %d", {sign(e.RealSize), e.RealSize});
        if (e.AllocatedSize != 0)
            sql += Format(", C_ALLOCATED_SIZE = C_ALLOCATED_SIZE %s %d",
                          {sign(e.AllocatedSize), e.AllocatedSize});
    }
    const QString n = QString::number(nsLeft);
    // Hits the folder whose left number is nsLeft and its ancestors in one statement. With nsLeft
    // 3, the folders 1 to 10, 2 to 7 and 3 to 4 match, while 8 to 9 does not.
    return sql + " WHERE NS_LEFT<=" + n + " and NS_RIGHT>=" + n + " ";
}

void TServiceDataBase::UpdateAncestorFolders(const TElementTotals& element, int nsLeft, bool newElement,
                                             bool totalsChanged)
{
    ExecuteStatement(UpdateAncestorFoldersQuery(FoldersTableName(FullDataTablePreFix()), element, nsLeft,
                                                newElement, totalsChanged),
                     false, true, false, 2);
}

void TServiceDataBase::SetFolderErrorCode(int folderId, int errorCode)
{
    TStatementLock lock(*this);
    ExecuteStatement("UPDATE " + FoldersTableName(FullDataTablePreFix()) + " SET ERROR_CODE=" +
                         QString::number(errorCode) + " WHERE FO_ID=" + QString::number(folderId),
                     false, true, false, 2);
}

void TServiceDataBase::StoreLongFolderPath(const TFolderRow& folder)
{
    // A path that fits was stored by the insert itself. A negative ID means that no key came back,
    // so there is no row to address.
    if (folder.ID >= 0 && !FolderFullPath::Fits(folder.FullPath))
        UpdateFoldersFullPath(folder.ID, folder.FullPath, FullDataTablePreFix());
}

void TServiceDataBase::UpdateFoldersFullPath(int folderId, const QString& fullPath,
                                             const QString& tablePrefix)
{
    // The path travels as a value: no quoting rules of any dialect apply.
    const QString sql = "UPDATE " + FoldersTableName(tablePrefix) + " SET FULL_PATH=?, " +
                        FolderFullPath::LongColumn + "=? WHERE FO_ID=" + QString::number(folderId);
    // A failure is logged and not raised, so a scan goes on although this path is missing from the
    // row.
    try {
        ExecuteParamStatement(sql, {FolderFullPath::StoredValue(fullPath), FolderFullPath::LongValue(fullPath)},
                              false, true, false, 0);
    } catch (const EOleException& e) {
        LogEvent(e.Message() + "\r\n" + sql, 1);
    }
}

void TServiceDataBase::SetMD5CheckSumOfFile(qint64 low, qint64 high, int parentId, int fileId,
                                            const QString& filesTable)
{
    ExecuteStatement("UPDATE " + filesTable + " SET MD5_CHECKSUM_LOW=" + Int64ToSQLText(fDBType, low) +
                         ", MD5_CHECKSUM_HIGH=" + Int64ToSQLText(fDBType, high) + " WHERE PARENT_ID=" +
                         QString::number(parentId) + " and FI_ID=" + QString::number(fileId),
                     false, true, false, 2);
}

QString TServiceDataBase::BuildMD5Update(TDBType dialect, const QString& filesTable, int rows)
{
    // Both forms take low half, high half, parent key and file key for each row, in this order, so
    // WriteMD5Rows can fill them with the same code. Two rows in a block give L0, H0, P0, F0, L1,
    // H1, P1, F1.
    if (dialect != FIREBIRD || rows <= 1)
        return "UPDATE " + filesTable +
               " SET MD5_CHECKSUM_LOW=?, MD5_CHECKSUM_HIGH=? WHERE PARENT_ID=? and FI_ID=?";
    QStringList declarations, updates;
    for (int r = 0; r < rows; ++r) {
        const QString n = QString::number(r);
        declarations << "L" + n + " BIGINT = ?"
                     << "H" + n + " BIGINT = ?"
                     << "P" + n + " INTEGER = ?"
                     << "F" + n + " INTEGER = ?";
        updates << "UPDATE " + filesTable + " SET MD5_CHECKSUM_LOW=:L" + n + ", MD5_CHECKSUM_HIGH=:H" + n +
                       " WHERE PARENT_ID=:P" + n + " and FI_ID=:F" + n + ";";
    }
    return "EXECUTE BLOCK (" + declarations.join(", ") + ") AS BEGIN " + updates.join(' ') + " END";
}

int TServiceDataBase::MD5UpdateChunk(TDBType dialect)
{
    // As the inserts' blocks: larger ones cost more per row again.
    return dialect == FIREBIRD ? 20 : 1;
}

void TServiceDataBase::WriteMD5Rows(TDBConnection& connection, const QString& table,
                                    const QList<TStoredMD5>& files)
{
    const int chunk = MD5UpdateChunk(fDBType);
    // The 0 in the high half matters: CalculateNextMD5CheckSum selects files in which both halves
    // are null, so a failed file is not picked again.
    auto add = [](QVariantList& params, const TStoredMD5& f) {
        // The failed marker: no low half, 0 as the high half.
        params << (f.Failed ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(f.Low))
               << (f.Failed ? qint64(0) : f.High) << f.ParentID << f.FileID;
    };
    qsizetype i = 0;
    if (chunk > 1) {
        const QString block = BuildMD5Update(fDBType, table, chunk);
        // Blocks are used for full chunks only, so one text serves them all. On Firebird 45 files
        // make two blocks of 20, and i stands at 40 for the loop below.
        for (; i + chunk <= files.size(); i += chunk) {
            QVariantList params;
            for (qsizetype k = i; k < i + chunk; ++k)
                add(params, files[k]);
            connection.ExecuteKept(block, params, false, nullptr);
        }
    }
    const QString single = BuildMD5Update(fDBType, table, 1);
    // Goes on where the blocks stopped and writes the rest singly; with a chunk of 1 it writes all
    // files.
    for (; i < files.size(); ++i) {
        QVariantList params;
        add(params, files[i]);
        connection.ExecuteKept(single, params, false, nullptr);
    }
}

void TServiceDataBase::WriteMD5Stores(const QList<std::shared_ptr<TMD5Store>>& stores)
{
    TDBConnectionPtr connection;
    try {
        connection = GetDBConnection();
    } catch (...) {
        // Without a connection nothing can be written, so each store receives the exception and
        // its caller learns of it from there.
        for (const auto& store : stores)
            store->Error = std::current_exception();
        return;
    }
    // Writes the stores from first up to, but not including, last in one transaction: either all
    // of them are kept or none.
    auto write = [&](qsizetype first, qsizetype last) {
        connection->BeginTrans();
        try {
            // The files of stores into one table go together, so that the
            // blocks fill also when each folder has only a few files.
            for (qsizetype i = first; i < last;) {
                QList<TStoredMD5> files = stores[i]->Files;
                qsizetype next = i + 1;
                // Only neighbours with the same table are joined. Stores for the tables A, A, B, A
                // are written in three runs.
                for (; next < last && stores[next]->Table == stores[i]->Table; ++next)
                    files += stores[next]->Files;
                WriteMD5Rows(*connection, stores[i]->Table, files);
                i = next;
            }
            connection->CommitTrans();
        } catch (...) {
            // A failing rollback is swallowed so that the exception that caused it is the one
            // passed on.
            try {
                connection->RollbackTrans();
            } catch (...) {
            }
            throw;
        }
    };
    if (stores.size() > 1) {
        try {
            write(0, stores.size());
            return;
        } catch (...) {
            // Each caller's files alone below: one folder's failure must not
            // cost the others theirs.
        }
    }
    // Reached with a single store or after the common transaction failed. Each store now has its
    // own transaction, and an error stays with the store it belongs to.
    for (qsizetype i = 0; i < stores.size(); ++i) {
        try {
            write(i, i + 1);
        } catch (...) {
            stores[i]->Error = std::current_exception();
        }
    }
}

void TServiceDataBase::WriteWaitingMD5Stores()
{
    QList<std::shared_ptr<TMD5Store>> stores;
    {
        // The mutex is held for the swap alone, so other threads can queue stores while the
        // database is writing.
        const std::lock_guard<std::mutex> guard(fMD5StoresLock);
        stores.swap(fMD5Stores);
    }
    // Normal when an earlier closure has already taken the stores this one was sent for.
    if (stores.isEmpty())
        return;
    // Pausing counts as no error: callbacks get a null exception and a waiting SetMD5CheckSums
    // returns normally. The checksum columns are not touched, so a later selection finds these
    // files again.
    if (fPaused) {
        // A scan needs the database: the files stay without checksum.
        for (const auto& store : std::as_const(stores))
            if (store->Done)
                store->Done(nullptr);
        return;
    }
    WriteMD5Stores(stores);
    for (const auto& store : std::as_const(stores)) {
        if (!store->Done)
            continue;
        try {
            // Runs on the database thread after the writes, with a null pointer on success.
            store->Done(store->Error);
        } catch (...) {
            // A report that fails must not stop the writer's thread.
        }
    }
}

void TServiceDataBase::SetMD5CheckSums(const QList<TStoredMD5>& files, const QString& filesTable)
{
    auto store = std::make_shared<TMD5Store>();
    store->Files = files;
    store->Table = filesTable;
    {
        // The store is queued before the statement lock is requested. While this caller waits for
        // the lock, a closure of another one may already write its files along with the rest.
        const std::lock_guard<std::mutex> guard(fMD5StoresLock);
        fMD5Stores.append(store);
    }
    TStatementLock lock(*this);
    // Closures run one at a time in the order handed over: when this one
    // runs, the store is either still waiting (and taken now, with every
    // other waiting one) or was written by an earlier closure.
    fThread->Invoke([this] { WriteWaitingMD5Stores(); });
    // Set on the database thread by whichever closure wrote the store; Invoke has returned, so the
    // result is final and is raised in the caller's thread.
    if (store->Error)
        std::rethrow_exception(store->Error);
}

void TServiceDataBase::SetMD5CheckSumsLater(const QList<TStoredMD5>& files, const QString& filesTable,
                                            TMD5StoreDone done)
{
    auto store = std::make_shared<TMD5Store>();
    store->Files = files;
    store->Table = filesTable;
    store->Done = std::move(done);
    {
        const std::lock_guard<std::mutex> guard(fMD5StoresLock);
        fMD5Stores.append(store);
    }
    // Post does not wait and no statement lock is taken. The outcome, including an exception,
    // reaches the caller through done.
    fThread->Post([this] { WriteWaitingMD5Stores(); });
}

bool TServiceDataBase::CalculateNextMD5CheckSum(int maximum, const QString& filesTablePrefix,
                                                const TMD5GroupHandler& handOver)
{
    TStatementLock lock(*this, true);
    // The text starts after SELECT because TopNSelect puts the limit in. PARENT_ID and
    // PARENT_NSLEFT are read below as columns 10 and 11, and the order by parent is what makes the
    // grouping work.
    QString rest = "FI_ID, CURRENT_NAME, CREATION_TIME, C_LASTWRITE_TIME, C_LASTACCESS_TIME, C_HARDLINKS, "
                   "C_OWNER, C_ALLOCATED_SIZE, C_REAL_SIZE, C_ATTRIBUTES, PARENT_ID, PARENT_NSLEFT FROM " +
                   FilesTableName(filesTablePrefix) +
                   " WHERE MD5_CHECKSUM_LOW is null and MD5_CHECKSUM_HIGH is null and DELETION_TIME" +
                   NullTestSQL(fDBType, false, false) + " ORDER BY PARENT_ID";
    // Access hands out rows that tie at the limit in addition to the number asked for. The unique
    // file key as second sort column leaves no ties.
    if (fDBType == MS_ACCESS)
        rest += ",FI_ID";
    const QString sql = TopNSelect(maximum, fDBType, rest);
    // While paused no query runs. The answer true means that work may be left, not that files were
    // found.
    if (fPaused)
        return true;
    return fThread->Invoke([&] {
        try {
            OpenQuery(false, sql, false, false, 0);
        } catch (const EBaseDBException& e) {
            ReportDatabaseError(e.Message(), sql, 2);
            // A failed query is reported and then looks to the caller like a selection without
            // files.
            return false;
        }
        // Taken before the loop, which moves the record set to its end.
        const bool found = !RecordSetEmpty();
        TFileRows group;
        int current = 0;
        auto give = [&] {
            if (ReportToEventLog())
                LogEvent("Calculate MD5 check sums for the next " + QString::number(group.size()) +
                             " files of the folder wiht ID \"" + QString::number(current),
                         4);
            // Called on the database thread while the record set is still open, so the handler
            // must not start another query on it. The list is moved away and then set to a defined
            // empty state.
            handOver(std::move(group));
            group = TFileRows();
        };
        while (!RecordSetEmpty()) {
            const int parent = fRecordSet->Field(10).toInt();
            // Rows come sorted by parent, so a new parent means the previous folder is complete.
            // Parents 4, 4, 9 give a group of two and a group of one. The limit can split a large
            // folder; its remaining files come with a later call.
            if (parent != current) {
                if (!group.isEmpty())
                    give();
                current = parent;
            }
            TFileRow f = FileRowFromRecord(fRecordSet, parent);
            f.ParentNSLeft = fRecordSet->Field(11).toInt();
            group << f;
            fRecordSet->MoveNext();
        }
        CloseRecordSet();
        // The last group has no following row to trigger it. If a pause began meanwhile it is
        // dropped; its files still have no checksum and are selected again later.
        if (!group.isEmpty() && !fPaused)
            give();
        return found;
    });
}

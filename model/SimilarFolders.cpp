/*
 * Reads stored pairs of similar folders from the database and loads the folders and files needed
 * to compare two subtrees. Folders are addressed by nested-set numbers, so a subtree is the range
 * from its root's left number to its right number. LoadSimilarFolders fills the pair list, and
 * FilterChildFolderPairs hands out plain pointers into it, which last until the next load. For a
 * comparison, LoadFolders has to create the entries and LoadDuplicates the shared checksums before
 * LoadFiles, which attaches files to an entry and marks them by those checksums.
 */
#include "SimilarFolders.h"

#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "CustomRootData.h"
#include "DBSchema.h"
#include "EnumNames.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "FolderFullPath.h"
#include "Path.h"
#include "SchemaSQL.h"
#include "SimilarFolderSearch.h"
#include "SizeData.h"
#include "StringUtils.h"

#include <algorithm>

namespace {

// Declared noreturn so that the switches below can end in a default branch that calls it, without
// a return value after it.
[[noreturn]] void RaiseUnknownColumn(TViewType pViewType)
{
    throw EUnknownEnumException(QStringLiteral("TViewType"), int(pViewType));
}

// Takes the full 64-bit difference and reduces it before it becomes an int. Narrowing first would
// lose the upper bits: a difference of 4294967296 would turn into 0 and two different sizes would
// compare as equal.
int Sign(qint64 pValue)
{
    return pValue < 0 ? -1 : (pValue > 0 ? 1 : 0);
}

QString CountText(qint32 pCount, const TSizeFormat& pSizeFormat)
{
    // The caption is added for these two settings; under other settings the number is formatted
    // with an empty unit.
    const bool unit = pSizeFormat.IncludeUnit == iuAlways || pSizeFormat.IncludeUnit == iuExtended;
    return TSizeData::FormatNumber(pCount, unit ? ViewTypeCaption(vt_Files, false) : QString());
}

// The folder's path and the name with one delimiter between them, in the
// path's own style.
QString JoinPath(const QString& pFolder, const QString& pName)
{
    // A backslash is chosen only if the path has one and has no slash: "C:\Data" and "a.txt" give
    // "C:\Data\a.txt". A path with neither or with both gets a slash.
    const QChar delimiter = pFolder.contains(u'\\') && !pFolder.contains(u'/') ? u'\\' : u'/';
    // An empty folder yields the bare name, not a name with a leading delimiter, and a root such
    // as "C:\" does not get a second one.
    if (pFolder.isEmpty() || pFolder.endsWith(delimiter))
        return pFolder + pName;
    return pFolder + delimiter + pName;
}

// Takes the column indexes high first, while Int64ToMD5Hash takes the low half first.
// LoadDuplicates and LoadFiles both build their hashes here, which keeps the halves in the same
// order; otherwise the lookup in fDuplicateFiles would not match.
TMD5Hash HashOf(const TDBRecordSet& pRow, int pHighField, int pLowField)
{
    return TMD5::Int64ToMD5Hash(pRow.Field(pLowField).toLongLong(), pRow.Field(pHighField).toLongLong());
}

} // namespace

// ---------------------------------------------------------------------------
// TSimFolderPair

TSimFolderPair::TSimFolderPair(qint32 pTree1NSLeft, qint32 pTree2NSLeft, qint32 pTree1NSRight,
                               qint32 pTree2NSRight, const QString& pTree1Path, const QString& pTree2Path,
                               double pSimScore, qint64 pFolder1Size, qint64 pFolder2Size,
                               qint32 pFolder1FileCount, qint32 pFolder2FileCount)
    : Folder1NSLeft(pTree1NSLeft), Folder2NSLeft(pTree2NSLeft), Folder1NSRight(pTree1NSRight),
      Folder2NSRight(pTree2NSRight), Folder1Path(pTree1Path), Folder2Path(pTree2Path),
      Folder1Size(pFolder1Size), Folder2Size(pFolder2Size), Folder1FileCount(pFolder1FileCount),
      Folder2FileCount(pFolder2FileCount), SimScore(pSimScore)
{
}

// The pair list borrows general view types as its columns: the two path types give the names of
// folder 1 and folder 2, size and allocated their sizes, files and folders their file counts.
// GetPlainSize and Compare depend on the same mapping, so a change here has to be made there too.
QString TSimFolderPair::GetFormattedString(TViewType pViewType, const TSizeFormat& pSizeFormat) const
{
    switch (pViewType) {
    case vt_FullPath:
        return TPath::ExtractFileName(Folder1Path);
    case vt_PathWithoutName:
        return TPath::ExtractFileName(Folder2Path);
    case vt_Size:
        return pSizeFormat.Format(Folder1Size);
    case vt_Alloc:
        return pSizeFormat.Format(Folder2Size);
    case vt_Files:
        return CountText(Folder1FileCount, pSizeFormat);
    case vt_Folders:
        return CountText(Folder2FileCount, pSizeFormat);
    case vt_Percent:
        // A score outside 0 to 100 is no percentage, so -1, for instance, is shown as "N/A".
        if (SimScore < 0 || SimScore > 100)
            return QStringLiteral("N/A");
        return TSizeData::FormatPercent(SimScore, pSizeFormat.Decimals, pSizeFormat.IncludeUnit);
    default:
        RaiseUnknownColumn(pViewType);
    }
}

// Serves the whole-number columns only. The names and the score raise here, which is why Compare
// handles them in branches of their own.
qint64 TSimFolderPair::GetPlainSize(TViewType pViewType) const
{
    switch (pViewType) {
    case vt_Size:
        return Folder1Size;
    case vt_Alloc:
        return Folder2Size;
    case vt_Files:
        return Folder1FileCount;
    case vt_Folders:
        return Folder2FileCount;
    default:
        RaiseUnknownColumn(pViewType);
    }
}

int TSimFolderPair::Compare(const TSimFolderPair& pFolderPair, TViewType pCompareType) const
{
    switch (pCompareType) {
    case vt_FullPath:
    case vt_PathWithoutName:
        // Sorts by the text the column displays, not by the full stored path, so the order matches
        // what is seen.
        return Sign(GetFormattedString(pCompareType, TSizeFormat::Default)
                        .compare(pFolderPair.GetFormattedString(pCompareType, TSizeFormat::Default),
                                 Qt::CaseInsensitive));
    case vt_Size:
    case vt_Alloc:
    case vt_Files:
    case vt_Folders:
        return Sign(GetPlainSize(pCompareType) - pFolderPair.GetPlainSize(pCompareType));
    // The scores are compared directly because Sign takes an integer: 87.5 against 87.2 would be
    // cut from 0.3 to 0 and count as equal.
    case vt_Percent:
        return SimScore < pFolderPair.SimScore ? -1 : (SimScore > pFolderPair.SimScore ? 1 : 0);
    default:
        RaiseUnknownColumn(pCompareType);
    }
}

// ---------------------------------------------------------------------------
// TSimFolderBaseData

std::unique_ptr<TSimFolderBaseData> TSimFolderBaseData::CreateStubFile(const QString& pName, qint64 pSize,
                                                                       const TMD5Hash& pMD5Hash,
                                                                       const QString& pFullPath,
                                                                       bool pIsDuplicate)
{
    auto stub = std::make_unique<TSimFolderBaseData>();
    // IsStub and IsFile recognise a placeholder file by the ID -1. Its NSRight is -2 where a real
    // file has -1; both are negative, so Compare sorts the two kinds of file together.
    stub->ID = -1;
    stub->NSRight = -2;
    stub->Name = pName;
    stub->Size = pSize;
    stub->MD5Hash = pMD5Hash;
    stub->FullPath = pFullPath;
    stub->IsDuplicate = pIsDuplicate;
    return stub;
}

std::unique_ptr<TSimFolderBaseData>
TSimFolderBaseData::CreateStubFolder(qint32 pNSRight, const QString& pName, qint64 pSize,
                                     const TMD5Hash& pMD5Hash, const QString& pFullPath, bool pIsDuplicate)
{
    // Starts from a file placeholder and then overwrites the two members that tell the kinds
    // apart. The NSRight passed in has to be 0 or more, or Compare would sort the entry among the
    // files.
    auto stub = CreateStubFile(pName, pSize, pMD5Hash, pFullPath, pIsDuplicate);
    stub->ID = -2;
    stub->NSRight = pNSRight;
    return stub;
}

int TSimFolderBaseData::Compare(const TSimFolderBaseData& pFolder) const
{
    // The sign of NSRight alone decides between folder and file, so placeholders mix with real
    // entries of their kind.
    const bool folder = NSRight >= 0;
    const bool otherFolder = pFolder.NSRight >= 0;
    if (folder != otherFolder)
        return folder ? -1 : 1;
    const int byName = Sign(Name.compare(pFolder.Name, Qt::CaseInsensitive));
    if (byName != 0)
        return byName;
    // The operands are swapped to put the larger first: for sizes 10 and 30 the result is Sign(20)
    // = 1, so the entry with 10 comes second.
    return Sign(pFolder.Size - Size);
}

// ---------------------------------------------------------------------------
// TSimilarFolders

TSimilarFolders::TSimilarFolders(const QString& pConnectionString, TDBType pDBType,
                                 const QString& pTablePrefix)
    : fDBType(pDBType), fTablePrefix(TSimilarFolderSQL::CheckedTablePrefix(pTablePrefix)),
      fFilesTableName(FilesTableName(fTablePrefix)), fFoldersTableName(FoldersTableName(fTablePrefix)),
      fSimScoresTableName(PrefixedTableName(tt_DirTreeSim, fTablePrefix))
{
    // Members are initialised in the order of their declaration, so fTablePrefix has been through
    // CheckedTablePrefix before the three table names are built from it. Those names are joined
    // into the statements as plain text, so the order in the class has to stay.
    fSQLConn = TDBConnection::Create(pConnectionString);
    fSQLConn->Open();
}

namespace {

TCustomDataBase& DataBaseOf(TCustomRootData* pRoot)
{
    TCustomDataBase* db = pRoot ? pRoot->GetDataBase() : nullptr;
    if (!db)
        throw EInvalidArgumentValue(QStringLiteral("The root has no database."));
    return *db;
}

} // namespace

// Takes only the connection string, the database type and the prefix from the root and keeps no
// pointer to it; the other constructor then opens a separate connection.
TSimilarFolders::TSimilarFolders(TCustomRootData* pRoot)
    : TSimilarFolders(DataBaseOf(pRoot).GetConnectionString(), DataBaseOf(pRoot).GetCurrentDB(),
                      pRoot->GetDataTablePrefix())
{
}

// Both folders must start inside the range, ends included: for 10 to 20 the pair (12, 18) is read
// and the pair (12, 25) is not.
QString TSimilarFolders::PairsQuery(const QString& pSimScoresTable, qint32 pNSLeft, qint32 pNSRight)
{
    const QString l = QString::number(pNSLeft);
    const QString r = QString::number(pNSRight);
    return "SELECT * FROM " + pSimScoresTable + " WHERE (FOLDER1 BETWEEN " + l + " and " + r +
           ") and (FOLDER2 BETWEEN " + l + " and " + r + ")";
}

// The range on NS_LEFT selects the root and its descendants at any depth. LoadFolders reads the
// columns by position, so their order is fixed.
QString TSimilarFolders::FoldersQuery(TDBType pDialect, const QString& pFoldersTable, qint32 pNSLeft,
                                      qint32 pNSRight)
{
    return "SELECT NS_LEFT, NS_RIGHT, CURRENT_NAME, FULL_PATH, C_REAL_SIZE FROM " + pFoldersTable +
           " WHERE (NS_LEFT BETWEEN " + QString::number(pNSLeft) + " AND " + QString::number(pNSRight) +
           ") AND " + NotDeletedCondition(pDialect);
}

QString TSimilarFolders::DuplicatesQuery(TDBType pDialect, const QString& pFilesTable, qint32 pFolder1Root,
                                         qint32 pFolder1RootNSRight, qint32 pFolder2Root,
                                         qint32 pFolder2RootNSRight)
{
    // Oracle does not accept AS before the alias of a subquery in FROM.
    const QString as = pDialect == ORACLE ? QStringLiteral(") ") : QStringLiteral(") AS ");
    // Each side is reduced to distinct checksums before the join. Without that, a checksum held by
    // 100 files on one side and 50 on the other would produce 5000 joined rows.
    auto side = [&](qint32 left, qint32 right, const QString& alias) {
        return " (SELECT MD5_CHECKSUM_HIGH, MD5_CHECKSUM_LOW FROM " + pFilesTable +
               " WHERE (PARENT_NSLEFT >= " + QString::number(left) +
               " AND PARENT_NSLEFT <= " + QString::number(right) + ") AND (MD5_CHECKSUM_LOW " +
               NullTestSQL(pDialect, true, true) + ") AND " + NotDeletedCondition(pDialect) +
               " GROUP BY MD5_CHECKSUM_HIGH, MD5_CHECKSUM_LOW" + as + alias + " ";
    };
    return "SELECT DISTINCT f1.MD5_CHECKSUM_HIGH, f1.MD5_CHECKSUM_LOW FROM" +
           side(pFolder1Root, pFolder1RootNSRight, "f1") + " INNER JOIN" +
           side(pFolder2Root, pFolder2RootNSRight, "f2") +
           " ON f1.MD5_CHECKSUM_HIGH=f2.MD5_CHECKSUM_HIGH and f1.MD5_CHECKSUM_LOW=f2.MD5_CHECKSUM_LOW";
}

// Matches the parent exactly, so files of subfolders are not included. The low half of the
// checksum precedes the high half here, the reverse of DuplicatesQuery, and LoadFiles passes its
// column indexes accordingly.
QString TSimilarFolders::FilesQuery(TDBType pDialect, const QString& pFilesTable, qint32 pFolderNsLeft)
{
    return "SELECT FI_ID, CURRENT_NAME, C_REAL_SIZE, MD5_CHECKSUM_LOW, MD5_CHECKSUM_HIGH FROM " +
           pFilesTable + " WHERE (PARENT_NSLEFT = " + QString::number(pFolderNsLeft) + ") AND " +
           NotDeletedCondition(pDialect) + " AND (MD5_CHECKSUM_LOW " + NullTestSQL(pDialect, true, true) +
           ")";
}

bool TSimilarFolders::TableExists(const QString& pTable)
{
    // Other databases on the server may hold a table of the same name.
    const QString schema =
        fDBType == MY_SQL ? GetConnectionStringDatabase(fSQLConn->ConnectionString()) : QString();
    return !fSQLConn->Query(TableExistsQuery(fDBType, pTable, schema))->Eof();
}

namespace {

// The whole path of the live folder at the nested-set position, where the
// stored one is missing or may be cut (a path longer than its column).
QString WholeFolderPath(TDBConnection& pConnection, TDBType pDialect, const QString& pFoldersTable,
                        qint32 pNSLeft, const QVariant& pStored)
{
    // A path that is known to be whole costs no further query. Otherwise the extra queries run on
    // the same connection while the caller is still stepping through its own rows.
    if (FolderFullPath::IsWhole(pStored))
        return pStored.toString();
    TDBRecordSetPtr row = pConnection.Query("SELECT FO_ID FROM " + pFoldersTable + " WHERE NS_LEFT = ? AND " +
                                                NotDeletedCondition(pDialect),
                                            {pNSLeft});
    // Without a live folder at that position the stored text is the best available; a null value
    // becomes an empty string.
    return row->Eof() ? pStored.toString()
                      : FolderFullPath::Read(pConnection, pFoldersTable, row->Field(0).toInt());
}

} // namespace

bool TSimilarFolders::LoadSimilarFolders(const TFolderDataHM* pFolder)
{
    // A null folder returns false before the other overload is reached, so pairs loaded earlier
    // stay in place.
    return pFolder && LoadSimilarFolders(pFolder->GetNSLeft(), pFolder->GetNSRight());
}

bool TSimilarFolders::LoadSimilarFolders(qint32 pNSLeft, qint32 pNSRight)
{
    // Frees the old pairs, and with them the targets of pointers that FilterChildFolderPairs gave
    // out. Doing it before the table test means that a root without results does not keep showing
    // earlier ones.
    fSimFolderData.clear();
    if (!TableExists(fSimScoresTableName))
        return false;
    TDBRecordSetPtr rows = fSQLConn->Query(PairsQuery(fSimScoresTableName, pNSLeft, pNSRight));
    // Collected apart from the member, so a read error halfway leaves the list empty, not partly
    // filled.
    std::vector<std::unique_ptr<TSimFolderPair>> pairs;
    for (; !rows->Eof(); rows->MoveNext())
        pairs.push_back(std::make_unique<TSimFolderPair>(
            rows->Field("FOLDER1").toInt(), rows->Field("FOLDER2").toInt(),
            rows->Field("FOLDER1_NSRight").toInt(), rows->Field("FOLDER2_NSRight").toInt(),
            WholeFolderPath(*fSQLConn, fDBType, fFoldersTableName, rows->Field("FOLDER1").toInt(),
                            rows->Field("FOLDER1_FULL_PATH")),
            WholeFolderPath(*fSQLConn, fDBType, fFoldersTableName, rows->Field("FOLDER2").toInt(),
                            rows->Field("FOLDER2_FULL_PATH")),
            double(rows->Field("SIM_SCORE").toFloat()), rows->Field("FOLDER1_SIZE").toLongLong(),
            rows->Field("FOLDER2_SIZE").toLongLong(), rows->Field("FOLDER1_FILECOUNT").toInt(),
            rows->Field("FOLDER2_FILECOUNT").toInt()));
    fSimFolderData = std::move(pairs);
    return true;
}

void TSimilarFolders::FilterChildFolderPairs(QList<const TSimFolderPair*>& pFolderPairs) const
{
    // Filtering comes before the nesting test, so a pair that fails a filter cannot hide the pairs
    // inside it. With a limit of 80, an outer pair scoring 70 is dropped and an inner one scoring
    // 95 is still listed.
    QList<const TSimFolderPair*> shown;
    for (const auto& pair : fSimFolderData)
        if (pair->Folder1Size >= SizeFilterValue && pair->Folder2Size >= SizeFilterValue &&
            pair->SimScore >= SimFilterValue)
            shown.append(pair.get());
    // In this order an enclosing pair precedes the pairs inside it, so the loop below needs to
    // look only at later elements.
    std::stable_sort(shown.begin(), shown.end(), [](const TSimFolderPair* a, const TSimFolderPair* b) {
        return a->Folder1NSLeft != b->Folder1NSLeft ? a->Folder1NSLeft < b->Folder1NSLeft
                                                    : a->Folder2NSLeft < b->Folder2NSLeft;
    });
    QList<bool> marked(shown.size(), false);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const TSimFolderPair* p = shown[i];
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const TSimFolderPair* q = shown[j];
            // The list ascends by Folder1NSLeft, so once one pair starts behind p's first folder,
            // the remaining ones do as well.
            if (q->Folder1NSLeft > p->Folder1NSRight)
                break;
            // Both folders must lie inside their counterparts. With p covering 10 to 20 and 40 to
            // 50, a pair starting at (12, 43) is marked, but (12, 60) stays because its second
            // folder lies elsewhere.
            if (p->Folder1NSLeft <= q->Folder1NSLeft && q->Folder1NSLeft <= p->Folder1NSRight &&
                p->Folder2NSLeft <= q->Folder2NSLeft && q->Folder2NSLeft <= p->Folder2NSRight)
                marked[j] = true;
        }
    }
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (!marked[i])
            pFolderPairs.append(shown[i]);
}

void TSimilarFolders::LoadFolders(qint32 pFolderNsLeft, qint32 pFolderNsRight,
                                  TSimFolderTreeData& pSimFolderTreeData)
{
    for (TDBRecordSetPtr rows =
             fSQLConn->Query(FoldersQuery(fDBType, fFoldersTableName, pFolderNsLeft, pFolderNsRight));
         !rows->Eof(); rows->MoveNext()) {
        const qint32 key = rows->Field(0).toInt();
        // QMap::insert would silently replace an entry, so a folder met again, as when two loaded
        // ranges overlap, raises instead. Entries inserted before that remain in the map.
        if (pSimFolderTreeData.contains(key))
            throw EInvalidArgumentValue(QStringLiteral("The folder %1 is listed already.").arg(key));
        auto folder = std::make_shared<TSimFolderBaseData>();
        folder->ID = key;
        folder->NSRight = rows->Field(1).toInt();
        folder->Name = rows->Field(2).toString();
        folder->FullPath = WholeFolderPath(*fSQLConn, fDBType, fFoldersTableName, key, rows->Field(3));
        folder->Size = rows->Field(4).toLongLong();
        // Holds until LoadFiles works out the real value from the folder's files.
        folder->IsDuplicate = true;
        pSimFolderTreeData.insert(key, folder);
    }
}

void TSimilarFolders::LoadDuplicates(qint32 pFolder1Root, qint32 pFolder1RootNSRight, qint32 pFolder2Root,
                                     qint32 pFolder2RootNSRight)
{
    // Each comparison has its own duplicates: another pair's checksums would
    // mark files that only one folder of this pair holds.
    fDuplicateFiles.clear();
    // The set is filled from columns 0 and 1, high half first as in DuplicatesQuery. If no row
    // comes back, LoadFiles will mark each file as not duplicated.
    for (TDBRecordSetPtr rows = fSQLConn->Query(DuplicatesQuery(
             fDBType, fFilesTableName, pFolder1Root, pFolder1RootNSRight, pFolder2Root, pFolder2RootNSRight));
         !rows->Eof(); rows->MoveNext())
        fDuplicateFiles.insert(HashOf(*rows, 0, 1));
}

void TSimilarFolders::LoadFiles(qint32 pFolderNsLeft, TSimFolderTreeData& pSimFolderTreeData)
{
    // Only a folder that LoadFolders has put into the map can receive files.
    auto it = pSimFolderTreeData.find(pFolderNsLeft);
    if (it == pSimFolderTreeData.end())
        return;
    TSimFolderBaseData& folder = **it;
    // Starts as true and is cleared by the first file whose checksum the set lacks. A folder for
    // which no file is read therefore stays a duplicate, and the state of subfolders plays no
    // part.
    folder.IsDuplicate = true;
    std::vector<std::unique_ptr<TSimFolderBaseData>> files;
    for (TDBRecordSetPtr rows = fSQLConn->Query(FilesQuery(fDBType, fFilesTableName, pFolderNsLeft));
         !rows->Eof(); rows->MoveNext()) {
        auto file = std::make_unique<TSimFolderBaseData>();
        file->ID = rows->Field(0).toInt();
        file->Name = rows->Field(1).toString();
        file->Size = rows->Field(2).toLongLong();
        file->MD5Hash = HashOf(*rows, 4, 3);
        file->FullPath = JoinPath(folder.FullPath, file->Name);
        // Marks the entry as a file for IsFile and Compare; the default of 0 would make it a
        // folder.
        file->NSRight = -1;
        // Correct only if LoadDuplicates has run for the pair now being compared.
        file->IsDuplicate = fDuplicateFiles.contains(file->MD5Hash);
        if (!file->IsDuplicate)
            folder.IsDuplicate = false;
        files.push_back(std::move(file));
    }
    // Replaces the earlier files as a whole, so loading a folder twice does not list them twice.
    folder.SetFiles(std::move(files));
}

#pragma once

#include "DBType.h"
#include "DateUtils.h"
#include "KovTypes.h"
#include "ViewTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

class TSearchOptionCollectionHM;
class TFolderDataHM;
class TFileDataHM;
class TCustomRootData;

// The size columns an aggregate or a file read asks for; empty asks for the
// full size record.
enum TQueryColumn { c_size, c_alloc, c_files };
using TQueryColumns = TEnumSet<TQueryColumn, 8>;

// The wide text columns of a file row; a read that leaves one out gives NULL
// in its place (the row keeps its shape).
enum TFileTextColumn { fc_owner, fc_annotation };
using TFileTextColumns = TEnumSet<TFileTextColumn, 8>;

// Everything the texts of a folder's (or file's) reads depend on: the node's
// numbers, its root's tables and dialect and the options that shape the
// duplicates search. A node fills it from itself and its root
// (TFolderDataHM::QueryScope); tests fill it by hand.
struct TNodeQueryScope {
    TDBType Dialect = UNDEF;
    // The root's full data-table prefix with its "_" (on MySQL with the
    // database qualifier of a root kept in another database).
    QString Prefix;
    qint64 ClusterSize = 0;
    // The root is being scanned: file rows are joined with their folder row.
    bool OnUpdateScan = false;
    // The top folder of a merged root: no rows of its own, no range.
    bool VirtualRootFolder = false;
    // The tables are a merged root's views: keys repeat across members, so
    // rows join on their member's ROOT_ID too and file rows end with it.
    bool MergedRoot = false;
    // False while the program runs without options: no existence conditions.
    bool HasGlobalOptions = true;
    // Texts compare upper-cased on both sides when set (search criteria).
    bool CaseSensitive = true;
    // FO_ID (a file's FI_ID for file texts), NS_LEFT, NS_RIGHT.
    int Id = -1;
    int NSLeft = 0;
    int NSRight = 0;
    // NS_LEFT and NS_RIGHT of the deleted direct sub-folders.
    QList<int> DeletedLefts;
    QList<int> DeletedRights;
    // Duplicates: criteria bits (1 name, 4 size, $200 last write, $800 MD5)
    // and the options' exclusions.
    int DuplicatesCriteria = 517;
    bool DuplicatesExcludeSystemFiles = false;
    bool DuplicatesExcludeHardLinks = false;
    qint64 DuplicatesMinValue = 0;
    QString DuplicatesExcludePattern;

    // No sub-folders: NS_LEFT = NS_RIGHT, and not a merged root's top folder.
    bool IsLeaf() const { return NSLeft == NSRight && !VirtualRootFolder; }
};

// The element existed at the time: created at or before it and not deleted,
// or deleted after it (only the first part for time 0). Empty without options.
QString ExistingAtTimeStampCondition(const TNodeQueryScope& scope, const QString& alias, TDateTime time);
// Of a file's version rows ("fv") the one that holds its values at the time.
// A version row keeps the values a file had before a change, its old write
// time included: the state at t is the newest row written at or before t,
// and only files changed after t ("fi" current row) have one that applies.
QString FileVersionAtTimeStampCondition(const TNodeQueryScope& scope, TDateTime time);

// The statements a folder node runs, built from its scope. The column order
// of every result is the contract with the readers of nodes and sizes.
class TFolderQueryTexts {
public:
    explicit TFolderQueryTexts(TNodeQueryScope scope) : fScope(std::move(scope)) {}
    const TNodeQueryScope& Scope() const { return fScope; }

    QString GetChildFolderQuery(TDateTime pCreationTimeMin, bool pFollowReparsePoints,
                                bool pUseCurrentData) const;
    QString GetFilesQuery(TDateTime pLastChangeDate, bool pIncludeSubFolders,
                          const TSearchOptionCollectionHM* pSearchOptions) const;
    QString GetTopFilesQuery(int pFileCount, TDateTime pLastChangeDate, bool pIncludeSubFolders,
                             const TSearchOptionCollectionHM* pSearchOptions) const;
    QString GetCheckedFilesQuery(quint32 pCheckFlag) const;
    QString GetFileTypesQuery(TDateTime pLastChangeDate, bool pIncludeSubFolders,
                              const TSearchOptionCollectionHM* pSearchOptions) const;
    QString GetUsersQuery(TDateTime pLastChangeDate, bool pIncludeSubFolders,
                          const TSearchOptionCollectionHM* pSearchOptions) const;
    // The duplicate groups; with pOrdered in the order of their criteria
    // columns.
    QString GetDuplicateFilesQuery(bool pIncludeSubFolders, const TSearchOptionCollectionHM* pSearchOptions,
                                   bool pOrdered = false) const;
    // The files of every duplicate group in one statement, in the order of
    // the ordered groups: a group's files follow each other, as many as the
    // group counts.
    QString GetAllDuplicateGroupFilesQuery(bool pIncludeSubFolders,
                                           const TSearchOptionCollectionHM* pSearchOptions) const;
    // The files of one duplicate group: the group's name travels as the one
    // "?" when the criteria include the name.
    QString GetDuplicateGroupFilesQuery(qint64 pFileSize, qint64 pMD5Low, qint64 pMD5High,
                                        bool pIncludeSubFolders,
                                        const TSearchOptionCollectionHM* pSearchOptions) const;

    // Parts of history totals: a FILES part and a version part of the same
    // shape; the version part gives the earlier values minus the current.
    QString GetFolderCurrentInformationQuery(const TSearchOptionCollectionHM* pSearchOptions,
                                             TQueryColumns pColumns) const;
    QString GetFolderFormerInformationQueryFILESPart(TDateTime pLastChangeDate,
                                                     const TSearchOptionCollectionHM* pSearchOptions,
                                                     bool pLimitFolders, TQueryColumns pColumns) const;
    QString GetFileFormerInformationQueryFILESPart(TDateTime pLastChangeDate,
                                                   const TSearchOptionCollectionHM* pSearchOptions,
                                                   bool pIncludeSubFolders, TQueryColumns pColumns) const;
    QString GetFolderFormerInformationQueryFileVersionPart(TDateTime pLastChangeDate,
                                                           const TSearchOptionCollectionHM* pSearchOptions,
                                                           TQueryColumns pColumns) const;
    QString GetFileFormerInformationQueryFileVersionPart(TDateTime pLastChangeDate,
                                                         const TSearchOptionCollectionHM* pSearchOptions,
                                                         TQueryColumns pColumns) const;
    QString
    GetDeletedSubFolderFileFormerInformationQueryFILESPart(TDateTime pLastChangeDate,
                                                           const TSearchOptionCollectionHM* pSearchOptions,
                                                           TQueryColumns pColumns) const;
    QString GetDeletedSubFolderFileFormerInformationQueryFileVersionPart(
        TDateTime pLastChangeDate, const TSearchOptionCollectionHM* pSearchOptions,
        TQueryColumns pColumns) const;

    // Counts the FOLDERS row does not hold.
    QString GetFolderCountQuery(TDateTime pLastChangeDate, bool pFollowReparsePoints) const;
    // One sub-folder's ID (not deleted), when there is one.
    QString GetFirstSubFolderQuery(bool pFollowReparsePoints) const;
    QString GetFolderCDSizeQuery(TDateTime pLastChangeDate, bool pFollowReparsePoints,
                                 const TSearchOptionCollectionHM* pSearchOptions) const;
    QString GetFolderWastedSpaceQuery(TDateTime pLastChangeDate, bool pFollowReparsePoints,
                                      const TSearchOptionCollectionHM* pSearchOptions) const;
    // The same for every folder of the range at once: the NS_LEFT of each
    // folder the count counts, and per parent folder its files' CD blocks
    // and wasted space (PARENT_NSLEFT, blocks, wasted).
    QString GetRangeFolderLeftsQuery(TDateTime pLastChangeDate, bool pFollowReparsePoints) const;
    // The NS_LEFT of every folder of the range with an error mark (one the
    // scan could not list or enter), in order: a folder that holds one is
    // not known to be empty.
    QString GetRangeMarkedFolderLeftsQuery(TDateTime pLastChangeDate, bool pFollowReparsePoints) const;
    QString GetRangeFileTotalsByParentQuery(TDateTime pLastChangeDate, bool pFollowReparsePoints,
                                            const TSearchOptionCollectionHM* pSearchOptions) const;
    // An export's bulk reads of the branch below the folder, each the rows
    // the per-folder reads give, in one statement: every sub-folder row
    // (current data, PARENT_ID appended; unordered, the reader sorts them
    // by parent and key); the files-node
    // totals of every folder (PARENT_ID first, then the files-node columns,
    // then the least and greatest PARENT_NSLEFT, the wasted space and the
    // count of files with an annotation) by parent; the file rows of a batch of folders by their index, with
    // the wide text columns asked for (the others NULL).
    QString GetRangeChildFoldersQuery() const;
    QString GetRangeFilesNodeTotalsQuery() const;
    QString GetFilesOfFoldersQuery(const QList<int>& pFolderIDs,
                                   TFileTextColumns pTexts = {fc_owner, fc_annotation}) const;
    // The same with a "?" marker for each folder's index, to be prepared
    // once and run with batch after batch.
    QString GetFilesOfFoldersStatement(int pMarkers,
                                       TFileTextColumns pTexts = {fc_owner, fc_annotation}) const;
    // The grouped statistics of every folder of the range at once, each
    // row as GetFileTypesQuery (or GetUsersQuery) of the folder's own files
    // gives it, with PARENT_ID and PARENT_NSLEFT appended; grouped by the
    // key first, so that the rows of one folder come in the order its own
    // statement gives them.
    QString GetRangeGroupedTotalsQuery(bool pOwners) const;
    // The classes of a distribution for every folder of the range at once:
    // PARENT_ID, PARENT_NSLEFT, then for each class condition the sums of
    // size and allocated size and the count of files.
    QString GetRangeDistributionQuery(const QStringList& pIntervalConditions) const;
    // Every file of the range, unsorted, with what the statements above
    // group and sum: PARENT_ID, PARENT_NSLEFT, extension, owner, the
    // number of the first class condition the file meets (NULL for none),
    // size and allocated size. Where the engine's grouping is a sort of
    // wide texts, one read grouped by the caller costs a fraction of them.
    QString GetRangeFileStatisticsQuery(const QStringList& pIntervalConditions) const;
    // Totals of one class of a distribution; pIntervalCondition is the
    // class's condition on its column (the distribution builds it).
    QString GetDistributionQuery(const QString& pIntervalCondition, bool pIncludeSubFolders,
                                 TDateTime pLastChangeDate,
                                 const TSearchOptionCollectionHM* pSearchOptions) const;
    QString GetFollowReparsePointsClause(bool pFollowReparsePoints, const QString& pTableAlias) const;

private:
    enum TAggregateKind { akFolders, akFiles, akVersion };
    enum TGroupKind { gkFileType, gkOwner, gkDuplicates };
    // The duplicate groups' conditions beyond the folder and the time.
    QString DuplicatesExtra(const TSearchOptionCollectionHM* pSearchOptions) const;

    QString FO() const;
    QString FI() const;
    QString FilesOfFolders(const QStringList& ids, TFileTextColumns pTexts) const;
    QString FOV() const;
    QString FIV() const;
    QString T() const;
    QString W() const;
    QString S(const TSearchOptionCollectionHM* options, bool current) const;
    QString F(bool sub, bool deleted) const;
    QString Agg(TAggregateKind kind, TQueryColumns columns, bool details) const;
    QString E(const QString& alias, TDateTime t) const
    {
        return ExistingAtTimeStampCondition(fScope, alias, t);
    }
    QString V(TDateTime t) const { return FileVersionAtTimeStampCondition(fScope, t); }
    QString FilesPart(TDateTime t, const TSearchOptionCollectionHM* search, TQueryColumns columns, bool limit,
                      bool sub, bool details) const;
    QString VersionPart(TDateTime t, const TSearchOptionCollectionHM* search, TQueryColumns columns,
                        bool details, const QString& where, bool sub, bool deleted) const;
    QString Grouped(TGroupKind kind, bool sub, const QString& extra, TDateTime t) const;
    QString CountBody(TDateTime t, bool follow, const TSearchOptionCollectionHM* search) const;

    TNodeQueryScope fScope;
};

// The statements of a file node (Id is its FI_ID).
class TFileQueryTexts {
public:
    explicit TFileQueryTexts(TNodeQueryScope scope) : fScope(std::move(scope)) {}
    QString GetFileFormerInformationQueryFILESPart(TDateTime pLastWriteTime,
                                                   const TSearchOptionCollectionHM* pSearchOptions,
                                                   TQueryColumns pColumns) const;
    QString GetFileFormerInformationQueryFileVersionPart(TDateTime pLastWriteTime,
                                                         const TSearchOptionCollectionHM* pSearchOptions,
                                                         TQueryColumns pColumns) const;

private:
    QString Cols(TQueryColumns columns, bool current) const;
    TNodeQueryScope fScope;
};

// A text made to fit a database column: on MySQL replacement characters
// (U+FFFD) go first; then it is cut to the length (-1: no cut) and, for a
// database without Unicode, reduced to what Latin-1 holds.
QString FitTextForDatabase(const QString& text, int maxLength, TDBType dialect, bool unicodeDatabase = true);
// The same with every backslash doubled first on MySQL when asked (for texts
// that end up inside a literal).
QString FitTextForDatabaseEscaped(const QString& text, bool escapeBackslashes, int maxLength, TDBType dialect,
                                  bool unicodeDatabase = true);

// The scope of a folder or file node: its numbers, its root's tables,
// dialect and cluster size and the options' duplicates settings.
TNodeQueryScope NodeQueryScope(const TFolderDataHM& folder);
TNodeQueryScope NodeQueryScope(const TFileDataHM& file);
// The root's data-table prefix with "_", qualified on MySQL by the database
// of a root kept in another one.
QString RootFullDataTablePrefix(TCustomRootData* root);
// The process-wide case sensitivity the search criteria render with.
bool SearchIsCaseSensitive();
// A filter with criteria is set.
bool FilterIsSet(const TSearchOptionCollectionHM* filter);
// True unless the filter excludes reparse points.
bool FilterShowsReparsePoints(const TSearchOptionCollectionHM* filter);

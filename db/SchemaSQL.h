#pragma once

#include "DBSchema.h"
#include "DBType.h"
#include "KovTypes.h"
#include "ViewTypes.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The SQL texts that read and maintain a root's data tables, per dialect.
// "prefix" is the root's data-table prefix with its "_" (and, on MySQL, the
// database qualifier in front); FO and FI below are its folders and files
// tables. The builders only return text.

// A statement with the values of its "?" markers, in order.
struct TBoundQuery {
    QString SQL;
    QVariantList Values;
};

// --- columns and select lists ------------------------------------------------

QString ViewTypeToColumnName(TViewType viewType, bool current);
QString QualifiedColumnName(TViewType viewType, bool current, bool withAlias);
// Name (bit 1), size (bit 4), last write ($200) and the two MD5 halves ($800).
QString DuplicatesCriteriaColumnList(int criteria, bool current);
// The columns in the order the tree nodes read folder and file rows.
QString SelectColumnList(TDBTableType tableType, bool current, TDBType dialect, bool withoutSizes,
                         qint64 clusterSize);

// Identifiers of files (or folders) for IN lists.
class TFileIDs : public QList<int> {
public:
    using QList<int>::QList;
    QString ToSQLString() const;
};

// --- values -------------------------------------------------------------------

bool DBFieldToBoolean(const QVariant& value, TDBType dialect);
QString BooleanToSQLText(bool value);
QString Int64ToSQLText(TDBType dialect, qint64 value);
// Cuts to maximum - 1 characters when shortening is asked and the text is
// longer than the maximum; "ANSI" keeps what Latin-1 can hold and turns every
// other character into "?".
QString PrepareTextForColumn(const QString& text, bool asAnsi, bool shorten, int maxLength);
QString NullTestSQL(TDBType dialect, bool negate, bool textColumn);
bool TextsEqual(const QString& a, const QString& b);
// A statement that every dialect answers with the current date.
QString CurrentDateQuery(TDBType dialect);
// The SQL literal of a time: the day number, "." as decimal separator.
QString TimeToSQLText(TDateTime time);

// --- conditions ---------------------------------------------------------------

QString TableAlias(const QString& table, const QString& alias, TDBType dialect);
QString DeletionTimeCondition(TDBType dialect, bool deleted, const QString& alias = QString());
QString NotDeletedCondition(TDBType dialect, const QString& alias = QString());
QString DeletedCondition(TDBType dialect, const QString& alias = QString());
QString DeletedAfterCondition(TDBType dialect, const QString& alias, TDateTime time);
// negate: not detected in the last scan.
QString DetectedWhileScanSQL(TDBType dialect, TDBTableType tableType, bool negate,
                             const QString& alias = QString());
QString BitTestSQL(const QString& expression, qint64 bit, bool clear, TDBType dialect);
QString AttributeNotSetSQL(qint64 bit, bool current, TDBType dialect, const QString& versionAlias,
                           const QString& currentAlias);
QString ParentIDCondition(int id, const QString& alias = QString());
// A bound of -2 is left out.
QString NestedSetRangeCondition(int left, int right, bool folders);
QString NestedSetRangesCondition(const QList<int>& lefts, const QList<int>& rights, bool folders);
QString FolderJoinClause(TDBType dialect, const QString& prefix);

// --- expressions --------------------------------------------------------------

QString LengthExpression(const QString& expression, TDBType dialect);
// The number of 2048-byte blocks the size needs; a started block counts.
QString CDBlockCountExpression(TDBType dialect, const QString& alias, bool current);
// The unused part of the file's last cluster ("0" without a cluster size).
QString WastedSpaceExpression(TDBType dialect, qint64 clusterSize, const QString& alias, bool current);
QString TopNSelect(int n, TDBType dialect, const QString& rest);

// --- queries ------------------------------------------------------------------

QString FolderFullPathQuery(int id, const QString& prefix);
QString GetOwnersQuery(const QString& prefix);
// A text as the body of a LIKE pattern in which only "*" (and "?" when
// asked) are wildcards: the dialect's own wildcards and escape character
// stand for themselves ("|" escapes them, named by LikeEscapeClause; SQL
// Server and Access take brackets).
QString WildcardsToLikeText(const QString& pattern, bool questionMarkIsWildcard, TDBType dialect);
// " ESCAPE '|'"; none on Access, which knows no escape clause.
QString LikeEscapeClause(TDBType dialect);
// The event-log rows of a root (id above 0) whose original path is like the
// pattern ("*" for any text, every other character itself); the pattern
// travels as a bound value.
TBoundQuery EventLogSelectQuery(int rootId, const QString& pathPattern, TDBType dialect);
QString GetSetFoldersDeletionTimeQuery(const QString& prefix, const QList<int>& ids, TDateTime time);
// Folders or files only; other table types raise EUnknownEnumException.
QString GetMarkUndetectedDeletedQuery(TDBType dialect, TDBTableType tableType, const QString& prefix,
                                      int left, int right, TDateTime time);
QString GetMarkUndetectedFoldersDeletedQuery(TDBType dialect, const QString& prefix, int left, int right,
                                             TDateTime time);
QString GetMarkUndetectedFilesDeletedQuery(TDBType dialect, const QString& prefix, int left, int right,
                                           TDateTime time);
QString GetClearDetectedFlagOfDeletedFoldersQuery(TDBType dialect, const QString& prefix);
QString GetLiveFoldersUnderDeletedQuery(TDBType dialect, const QString& prefix);
QString GetMaxOverflowingChildNSRightQuery(TDBType dialect, const QString& prefix);

// Repairs of the nested-set data after a scan.
QString GetRefreshFilesParentNSLeftQuery(TDBType dialect, const QString& prefix);
// The same for the rows that need it only: those without a number, and
// those from checkFrom on whose number differs from their folder's (INT_MIN:
// every row is compared, INT_MAX: only rows without a number). On Firebird
// the form for a checkFrom below INT_MAX takes the rows of the folders from
// checkFrom on only: the form for INT_MAX then takes the rest.
QString GetRefreshStaleFilesParentNSLeftQuery(TDBType dialect, const QString& prefix, int checkFrom);
QString GetPropagateNSRightQuery(int nsRight, TDBType dialect, const QString& prefix);
QString GetResetUndetectedFilesQuery(TDBType dialect, const QString& prefix);
// The same, writing only the rows whose flag is still set.
QString GetResetChangedUndetectedFilesQuery(TDBType dialect, const QString& prefix);
QString GetClearDetectedFlagOfChildrenQuery(TDBType dialect, const QString& prefix);

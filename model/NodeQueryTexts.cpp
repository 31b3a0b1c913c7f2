/*
 * Builds the SQL texts with which folder and file nodes read their rows, totals and groups; it
 * returns strings and runs nothing itself. A statement is put together as a select list, its
 * tables, a WHERE or the join from W, and a chain of conditions that A links and T closes, so a
 * condition that does not apply is simply an empty string. The scope supplies dialect, table
 * prefix, node ID and nested set range. Time 0 stands for the current data; for a past time, sizes
 * come from a files part plus a version part holding differences. Readers take columns by
 * position, so the order in the select lists must stay.
 */
#include "NodeQueryTexts.h"

#include "DBSchema.h"
#include "SchemaSQL.h"
#include "SearchOptions.h"
#include "StringUtils.h"

namespace {

// The blanks on both sides matter: A compares the end of a text with exactly this string to avoid
// a doubled link.
const QString And = QStringLiteral(" and ");
// The reparse-point attribute.
constexpr qint64 ReparsePointBit = 0x400;

// s + " and " unless empty or already so ending.
QString A(const QString& s)
{
    return EnsureSuffix(s, And);
}

QString D(TDateTime t)
{
    return TDateUtils::ToSQLString(t);
}

QString Dotted(const QString& alias, const QString& column)
{
    return alias.isEmpty() ? column : alias + '.' + column;
}

// Closes a chain of " and "s.
QString TrueCondition(TDBType dialect)
{
    // A chain in which every condition was empty still reads as a complete WHERE 1 or WHERE (1=1).
    // The bare number goes to MySQL and the undefined dialect only; the others get a comparison.
    return dialect == MY_SQL || dialect == UNDEF ? QStringLiteral("1") : QStringLiteral("(1=1)");
}

TSearchSQLContext SearchContext(const TNodeQueryScope& scope)
{
    // Dialect and case sensitivity come from the scope, not from the program's current context, so
    // a text fits the database of the scope's root.
    TSearchSQLContext context;
    context.Dialect = scope.Dialect;
    context.CaseSensitive = scope.CaseSensitive;
    return context;
}

// The criteria's text, empty without criteria.
QString SearchText(const TNodeQueryScope& scope, const TSearchOptionCollectionHM* options, bool current)
{
    if (!options || options->IsEmpty())
        return QString();
    return options->ToString(current, scope.Prefix, SearchContext(scope));
}

} // namespace

// Selects rows that existed at the given time: created at or before it and not deleted by then. A
// row created at 5 and deleted at 9 is found for 7, but neither for 4 nor for 9. Time 0 asks only
// that the row is not deleted now.
QString ExistingAtTimeStampCondition(const TNodeQueryScope& scope, const QString& alias, TDateTime time)
{
    // Without options the condition is empty, and A drops it from the chain: rows are then not
    // filtered by creation or deletion at all.
    if (!scope.HasGlobalOptions)
        return QString();
    const QString notDeleted = NotDeletedCondition(scope.Dialect, alias);
    if (time == 0)
        return notDeleted;
    return "((" + notDeleted + " or " + Dotted(alias, "DELETION_TIME > ") + D(time) + ") and (" +
           Dotted(alias, "CREATION_TIME <= ") + D(time) + ")) ";
}

namespace {

// The files select list; a merged root's rows end with their member.
QString FileColumns(const TNodeQueryScope& scope, bool current)
{
    const QString columns = SelectColumnList(tt_files, current, scope.Dialect, false, scope.ClusterSize);
    return scope.MergedRoot ? columns + QStringLiteral(",fi.ROOT_ID ") : columns;
}

// 1 for a file row with an annotation, else 0; an empty text counts where
// the dialect cannot tell its length, so the count never misses one.
QString AnnotatedCondition(TDBType dialect)
{
    if (dialect == FIREBIRD || dialect == MY_SQL)
        return QStringLiteral("CASE WHEN CHAR_LENGTH(fi.ANNOTATION) > 0 THEN 1 ELSE 0 END");
    return QStringLiteral("CASE WHEN fi.ANNOTATION IS NULL THEN 0 ELSE 1 END");
}

// A file row with its version rows: in a merged root's views only within
// one member.
QString VersionJoin(const TNodeQueryScope& scope)
{
    return scope.MergedRoot ? QStringLiteral(" (fi.FI_ID = fv.FI_ID) and (fi.ROOT_ID = fv.ROOT_ID) and ")
                            : QStringLiteral(" (fi.FI_ID = fv.FI_ID) and ");
}

} // namespace

// Picks for each file the version row that held at the time: the one with the highest ID among
// those written at or before it. The file itself must have been written later, otherwise its
// current row already tells the state. With versions ID 3 written at 10 and ID 5 written at 20,
// and a current row written at 30, time 15 gives ID 3 and time 25 gives ID 5, while time 35 gives
// no row.
QString FileVersionAtTimeStampCondition(const TNodeQueryScope& scope, TDateTime time)
{
    const QString t = D(time);
    // The member test is needed in the subselect too: in a merged root the same FI_ID may occur in
    // several members, and the highest ID could otherwise come from another member's file.
    return " fv.ID = (SELECT max(fv2.ID) FROM " + PrefixedTableName(tt_fileversion, scope.Prefix) + " fv2" +
           " WHERE fv2.FI_ID = fv.FI_ID and " + (scope.MergedRoot ? "fv2.ROOT_ID = fv.ROOT_ID and " : "") +
           "fv2.LASTWRITE_TIME <= " + t + ") and fi.C_LASTWRITE_TIME > " + t + ' ';
}

// ---- building blocks --------------------------------------------------------------

QString TFolderQueryTexts::FO() const
{
    // The prefix can carry a quoted database name in front, as RootFullDataTablePrefix builds it
    // for MySQL. Table names in statements should therefore come from these helpers and not be
    // joined by hand.
    return FoldersTableName(fScope.Prefix);
}

QString TFolderQueryTexts::FI() const
{
    return FilesTableName(fScope.Prefix);
}

QString TFolderQueryTexts::FOV() const
{
    return FolderVersionTableName(fScope.Prefix);
}

QString TFolderQueryTexts::FIV() const
{
    return FileVersionTableName(fScope.Prefix);
}

QString TFolderQueryTexts::T() const
{
    return TrueCondition(fScope.Dialect);
}

QString TFolderQueryTexts::W() const
{
    // While an update scan runs, the range condition from F is built for a join with the folders,
    // so this clause brings that join in and takes the place of the plain WHERE. The virtual root
    // folder has no range condition and needs no join. A statement that uses F with subfolders has
    // to use W as well.
    if (fScope.OnUpdateScan && !fScope.VirtualRootFolder)
        return FolderJoinClause(fScope.Dialect, fScope.Prefix);
    return QStringLiteral(" WHERE ");
}

QString TFolderQueryTexts::S(const TSearchOptionCollectionHM* options, bool current) const
{
    return SearchText(fScope, options, current);
}

QString TFolderQueryTexts::F(bool sub, bool deleted) const
{
    // Without subfolders only the files directly in the folder count, and the deleted flag has no
    // effect.
    if (!sub)
        return ParentIDCondition(fScope.Id, QStringLiteral("fi"));
    // The virtual root folder covers the whole table, so an empty condition stands for all files.
    if (fScope.VirtualRootFolder)
        return QString();
    // Takes the ranges of several deleted folders at once. NodeQueryScope does not fill
    // DeletedLefts and DeletedRights; whoever wants this form must set them in the scope first.
    if (deleted)
        return NestedSetRangesCondition(fScope.DeletedLefts, fScope.DeletedRights, fScope.OnUpdateScan);
    return NestedSetRangeCondition(fScope.NSLeft, fScope.NSRight, fScope.OnUpdateScan);
}

QString TFolderQueryTexts::Agg(TAggregateKind kind, TQueryColumns columns, bool details) const
{
    // The first index is the aggregate kind, the second the query column, so both enumerations
    // must keep the order of this table.
    static const char* const Items[3][3] = {
        {"C_REAL_SIZE", "C_ALLOCATED_SIZE", "C_FILE_COUNT"},
        {"sum(fi.C_REAL_SIZE)", "sum(fi.C_ALLOCATED_SIZE)", "count(fi.FI_ID)"},
        {"sum(fv.REAL_SIZE-fi.C_REAL_SIZE)", "sum(fv.ALLOCATED_SIZE-fi.C_ALLOCATED_SIZE)", "count(fv.ID)"}};
    // A given set of columns replaces the full list, and details is then ignored. The loop fixes
    // the order whatever the set looks like: size and file count for akFiles give
    // sum(fi.C_REAL_SIZE), count(fi.FI_ID).
    if (!columns.IsEmpty()) {
        QStringList items;
        for (TQueryColumn c : {c_size, c_alloc, c_files})
            if (columns.Contains(c))
                items << QString::fromLatin1(Items[kind][c]);
        return "SELECT " + items.join(QStringLiteral(", "));
    }
    // The full lists of the three kinds share their first six positions, with constants where a
    // kind has nothing to add up, so one reader can take them all. The details follow from the
    // seventh position on.
    switch (kind) {
    case akFolders:
        return QStringLiteral("SELECT C_REAL_SIZE, C_ALLOCATED_SIZE, C_FILE_COUNT, 0, 0, 1");
    case akFiles:
        // Where the largest and the smallest owner or attributes in the details are equal, the
        // files that have a value all share it.
        return "SELECT sum(fi.C_REAL_SIZE), sum(fi.C_ALLOCATED_SIZE), count(fi.FI_ID), 0, sum(" +
               CDBlockCountExpression(fScope.Dialect, QStringLiteral("fi"), true) + "), 1" +
               (details ? QStringLiteral(", max(fi.C_LASTACCESS_TIME), max(fi.C_LASTWRITE_TIME), "
                                         "max(fi.CREATION_TIME), max(fi.C_OWNER), min(fi.C_OWNER), "
                                         "max(fi.C_ATTRIBUTES), min(fi.C_ATTRIBUTES)")
                        : QString());
    case akVersion:
        // The version part holds differences to the current row, to be added to the files part of
        // the same time. A file of 150 bytes now that had 100 then gives 150 in the files part and
        // 100 - 150 = -50 here, together 100.
        return QStringLiteral(
                   "SELECT sum(fv.REAL_SIZE-fi.C_REAL_SIZE), sum(fv.ALLOCATED_SIZE-fi.C_ALLOCATED_SIZE), "
                   "count(fv.ID), 0, 0, 1") +
               (details ? QStringLiteral(", max(fv.LASTACCESS_TIME), max(fv.LASTWRITE_TIME), "
                                         "max(fi.CREATION_TIME), max(fv.OWNER), min(fv.OWNER), "
                                         "max(fv.ATTRIBUTES), min(fv.ATTRIBUTES)")
                        : QString());
    }
    return QString();
}

QString TFolderQueryTexts::GetFollowReparsePointsClause(bool pFollowReparsePoints,
                                                        const QString& pTableAlias) const
{
    // An empty clause means no filter: reparse points stay in the result, and A leaves no trace of
    // it in the chain.
    if (pFollowReparsePoints)
        return QString();
    return AttributeNotSetSQL(ReparsePointBit, true, fScope.Dialect, QStringLiteral("fv"), pTableAlias);
}

// ---- rows -------------------------------------------------------------------------

QString TFolderQueryTexts::GetChildFolderQuery(TDateTime pCreationTimeMin, bool pFollowReparsePoints,
                                               bool pUseCurrentData) const
{
    const TDateTime t = pCreationTimeMin;
    QString sql = "SELECT " +
                  SelectColumnList(tt_folders, pUseCurrentData, fScope.Dialect, false, fScope.ClusterSize) +
                  " FROM " + FO() + " fo " + (pUseCurrentData ? QString() : ", " + FOV() + " fv ") +
                  " WHERE " + A(E(QStringLiteral("fo"), t)) + "fo.PARENT_ID =" + QString::number(fScope.Id);
    if (!pUseCurrentData) {
        if (t != 0)
            sql += " and fo.CREATION_TIME <= " + D(t);
        // The version table is joined by a comma, so this condition ties its rows to their folder.
        // Without it every child would be paired with the version rows of all folders.
        sql += QStringLiteral(" and fo.FO_ID = fv.FO_ID");
        if (!pFollowReparsePoints)
            sql += And + AttributeNotSetSQL(ReparsePointBit, false, fScope.Dialect, QStringLiteral("fv"),
                                            QString());
    }
    return sql;
}

QString TFolderQueryTexts::GetFilesQuery(TDateTime pLastChangeDate, bool pIncludeSubFolders,
                                         const TSearchOptionCollectionHM* pSearchOptions) const
{
    const TDateTime t = pLastChangeDate;
    // The current data needs the files table alone; a past time adds the version table and reads
    // its columns, which is why the flag for columns and search changes along with the tables.
    if (t == 0)
        return "SELECT " + FileColumns(fScope, true) + " FROM " + FI() + " fi" + W() +
               A(F(pIncludeSubFolders, false)) + A(E(QStringLiteral("fi"), 0)) + A(S(pSearchOptions, true)) +
               T();
    // VersionJoin already ends in its own link and is never empty, so it goes in without A.
    return "SELECT " + FileColumns(fScope, false) + " FROM " + FIV() + " fv, " + FI() + " fi" + W() +
           VersionJoin(fScope) + A(V(t)) + A(F(pIncludeSubFolders, false)) + A(E(QStringLiteral("fi"), t)) +
           A(S(pSearchOptions, false)) + T();
}

QString TFolderQueryTexts::GetTopFilesQuery(int pFileCount, TDateTime pLastChangeDate,
                                            bool pIncludeSubFolders,
                                            const TSearchOptionCollectionHM* pSearchOptions) const
{
    // TopNSelect gets the text without its leading word, because the row limit has to be worked in
    // there. The 7 is the length of "SELECT " with its blank, so GetFilesQuery must keep starting
    // exactly so.
    QString body = GetFilesQuery(pLastChangeDate, pIncludeSubFolders, pSearchOptions).mid(7);
    // The blank put in after the alias changes only the spacing of the statement, not the rows it
    // finds.
    if (pLastChangeDate == 0) {
        const QString from = " FROM " + FI() + " fi";
        const qsizetype at = body.indexOf(from);
        if (at >= 0)
            body.insert(at + from.size(), u' ');
    }
    body += QStringLiteral(" ORDER BY ") +
            (pLastChangeDate == 0 ? QStringLiteral("fi.C_REAL_SIZE") : QStringLiteral("fv.REAL_SIZE")) +
            QStringLiteral(" DESC");
    // Twice the wanted number is fetched: for 100 files the database returns up to 200 rows. A
    // caller that needs the exact number must stop reading by itself.
    return TopNSelect(2 * pFileCount, fScope.Dialect, body);
}

QString TFolderQueryTexts::GetCheckedFilesQuery(quint32 pCheckFlag) const
{
    // Neither the folder's ID nor its range appears here, so the checked files of the whole table
    // come back, whichever folder is asked.
    return "SELECT " + FileColumns(fScope, true) + " FROM " + FI() + " fi WHERE " +
           BitTestSQL(QStringLiteral("CHECK_STATE"), pCheckFlag, false, fScope.Dialect);
}

// ---- grouped statistics ----------------------------------------------------------

QString TFolderQueryTexts::Grouped(TGroupKind kind, bool sub, const QString& extra, TDateTime t) const
{
    // The pieces of the statement: k is the leading key column, z, d and m are the size, date and
    // checksum columns that only duplicates have, n is an extra condition, c the GROUP BY list and
    // h the HAVING clause. Pieces that stay empty drop out.
    QString k, z, d, m, n, c, h;
    if (kind == gkFileType || kind == gkOwner) {
        k = c = QualifiedColumnName(kind == gkFileType ? vt_FileType : vt_Owner, true, true);
    } else {
        const int b = fScope.DuplicatesCriteria;
        const bool current = t == 0;
        k = QualifiedColumnName(vt_Name, current, true);
        // A column that is not a criterion is not grouped by, so it has to be an aggregate. MAX
        // shows one name for the group. Size and date below follow the same rule: with criteria
        // 0x5 the name and the size are plain columns and the date is a MAX.
        if (!(b & 0x1))
            k = "MAX(" + k + ")";
        const QString size = QualifiedColumnName(vt_Size, current, true);
        z = (b & 0x4) ? " ," + size : " ,MAX(" + size + ")";
        const QString write = QualifiedColumnName(vt_LastChange, current, true);
        d = (b & 0x200) ? " ," + write : " ,MAX(" + write + ")";
        // Files whose low checksum half is 0 or null are left out; files with a stored 0 would
        // otherwise fall together into one group without sharing any content.
        if (b & 0x800) {
            m = QStringLiteral(", MAX(MD5_CHECKSUM_LOW), MAX(MD5_CHECKSUM_HIGH)");
            n = "(MD5_CHECKSUM_LOW<>" + Int64ToSQLText(fScope.Dialect, 0) + ")";
        }
        c = DuplicatesCriteriaColumnList(b, current);
        // A duplicate needs at least two files, so groups of one are dropped after counting.
        h = QStringLiteral(" HAVING count(fi.FI_ID)>1 ");
    }
    return "SELECT " + k + ", sum(fi.C_REAL_SIZE), sum(fi.C_ALLOCATED_SIZE), count(fi.FI_ID), 0, 0, 1" + z +
           d + m + " FROM " + FI() + " fi " + W() + A(F(sub, false)) + A(E(QStringLiteral("fi"), t)) +
           A(extra) + A(n) + T() + " GROUP BY " + c + h;
}

QString TFolderQueryTexts::GetFileTypesQuery(TDateTime pLastChangeDate, bool pIncludeSubFolders,
                                             const TSearchOptionCollectionHM* pSearchOptions) const
{
    return Grouped(gkFileType, pIncludeSubFolders, S(pSearchOptions, pLastChangeDate == 0), pLastChangeDate);
}

QString TFolderQueryTexts::GetUsersQuery(TDateTime pLastChangeDate, bool pIncludeSubFolders,
                                         const TSearchOptionCollectionHM* pSearchOptions) const
{
    return Grouped(gkOwner, pIncludeSubFolders, S(pSearchOptions, pLastChangeDate == 0), pLastChangeDate);
}

QString TFolderQueryTexts::GetDuplicateFilesQuery(bool pIncludeSubFolders,
                                                  const TSearchOptionCollectionHM* pSearchOptions,
                                                  bool pOrdered) const
{
    // Time 0 makes the keys current columns, which fits the files table being the only one in the
    // grouped statement.
    const QString groups = Grouped(gkDuplicates, pIncludeSubFolders, DuplicatesExtra(pSearchOptions), 0);
    if (!pOrdered)
        return groups;
    // The groups then run in the order of their criteria and can be read alongside
    // GetAllDuplicateGroupFilesQuery, provided this list and the keys there name the criteria in
    // the same order.
    return groups + " ORDER BY " + DuplicatesCriteriaColumnList(fScope.DuplicatesCriteria, true);
}

QString
TFolderQueryTexts::GetAllDuplicateGroupFilesQuery(bool pIncludeSubFolders,
                                                  const TSearchOptionCollectionHM* pSearchOptions) const
{
    // Reads the files of all groups in one statement instead of one per group. At least one of the
    // four bits tested below must be set, since an empty key list leaves GROUP BY and ORDER BY
    // without a column.
    const int b = fScope.DuplicatesCriteria;
    QStringList keys;
    if (b & 0x1)
        keys << QualifiedColumnName(vt_Name, true, true);
    if (b & 0x4)
        keys << QualifiedColumnName(vt_Size, true, true);
    if (b & 0x200)
        keys << QualifiedColumnName(vt_LastChange, true, true);
    if (b & 0x800)
        keys << QStringLiteral("fi.MD5_CHECKSUM_LOW") << QStringLiteral("fi.MD5_CHECKSUM_HIGH");
    // Each key gets a numbered alias in the inner statement and a matching comparison in the join.
    // Criteria 0x804 give size as K0 and the two checksum halves as K1 and K2. Because the join
    // compares with =, a group with a null key matches no file.
    QStringList aliased, joined;
    for (int i = 0; i < keys.size(); ++i) {
        aliased << keys[i] + " AS K" + QString::number(i);
        joined << "(" + keys[i] + " = g.K" + QString::number(i) + ")";
    }
    // The rows the groups count: the group statement's conditions.
    QString where = W() + A(F(pIncludeSubFolders, false)) + A(E(QStringLiteral("fi"), 0)) +
                    A(DuplicatesExtra(pSearchOptions));
    // Must stay the same as the checksum condition in Grouped, or the files listed here would not
    // match the groups counted there.
    if (b & 0x800)
        where += A("(fi.MD5_CHECKSUM_LOW<>" + Int64ToSQLText(fScope.Dialect, 0) + ")");
    where += T();
    const QString groups = "SELECT " + aliased.join(',') + " FROM " + FI() + " fi " + where + " GROUP BY " +
                           keys.join(',') + " HAVING count(fi.FI_ID)>1";
    // The conditions stand both inside the groups and outside. Without the outer ones the join
    // would also bring in files that share the keys but lie outside the folder or are excluded.
    return "SELECT " + FileColumns(fScope, true) + " FROM " + FI() + " fi INNER JOIN (" + groups + ") g ON " +
           joined.join(And) + " " + where + " ORDER BY " + keys.join(',');
}

// Collects the conditions that belong to duplicate searches on top of the caller's criteria. The
// result has no link at its end and may be empty, so callers pass it through A.
QString TFolderQueryTexts::DuplicatesExtra(const TSearchOptionCollectionHM* pSearchOptions) const
{
    QString extra = S(pSearchOptions, true);
    TSearchOptionCollectionHM exclusions;
    if (fScope.DuplicatesExcludeSystemFiles)
        exclusions.Add(
            std::make_unique<TSearchOptionAttributesHM>(QList<int>{2}, true, soBitWiseAnd, vt_Attributes));
    // A minimum of 0 or less sets no limit; a file of exactly the minimum size still counts.
    if (fScope.DuplicatesMinValue > 0)
        exclusions.Add(
            std::make_unique<TSearchOptionIntHM>(fScope.DuplicatesMinValue, soHigherEqual, vt_Size));
    if (!fScope.DuplicatesExcludePattern.isEmpty())
        exclusions.Add(std::make_unique<TSearchOptionTStringsHM>(fScope.DuplicatesExcludePattern, u':', false,
                                                                 soNotLike, vt_Name));
    // The exclusions go through the same text builder as the user's criteria, so dialect and case
    // rules apply to both. An empty collection gives an empty text.
    const QString excluded = S(&exclusions, true);
    if (!excluded.isEmpty())
        extra = A(extra) + excluded;
    // The null test is needed because a comparison with null is not true in SQL: files without a
    // stored link count would vanish from the duplicates.
    if (fScope.DuplicatesExcludeHardLinks)
        extra = A(extra) + "(fi.C_HARDLINKS is null or fi.C_HARDLINKS<2)";
    return extra;
}

// Lists the files of a single group, whose size and checksum the caller takes from the group's
// row. Only values of criteria that are set enter the statement; the others are ignored.
QString TFolderQueryTexts::GetDuplicateGroupFilesQuery(qint64 pFileSize, qint64 pMD5Low, qint64 pMD5High,
                                                       bool pIncludeSubFolders,
                                                       const TSearchOptionCollectionHM* pSearchOptions) const
{
    const int b = fScope.DuplicatesCriteria;
    QStringList criteria;
    // The name is a marker and not part of the text, so quotes in it need no escaping. The caller
    // has to bind it exactly when the name is a criterion.
    if (b & 0x1)
        criteria << QStringLiteral("(fi.CURRENT_NAME = ?)");
    if (b & 0x4)
        criteria << "(fi.C_REAL_SIZE = " + QString::number(pFileSize) + ")";
    if (b & 0x800)
        criteria << "(fi.MD5_CHECKSUM_LOW = " + Int64ToSQLText(fScope.Dialect, pMD5Low) +
                        ") and (fi.MD5_CHECKSUM_HIGH = " + Int64ToSQLText(fScope.Dialect, pMD5High) + ")";
    // The minimum is tested only where size is not a criterion. Otherwise the condition above
    // already fixes the size, and the group's own statement applied the minimum.
    const QString m = !(b & 0x4) && fScope.DuplicatesMinValue > 0
                          ? "(fi.C_REAL_SIZE >= " + QString::number(fScope.DuplicatesMinValue) + ")"
                          : QString();
    const QString y =
        fScope.DuplicatesExcludeSystemFiles
            ? AttributeNotSetSQL(4, true, fScope.Dialect, QStringLiteral("fv"), QStringLiteral("fi"))
            : QString();
    const QString l = fScope.DuplicatesExcludeHardLinks
                          ? QStringLiteral("((fi.C_HARDLINKS is null) or (fi.C_HARDLINKS < 2))")
                          : QString();
    // The name pattern is applied again as in DuplicatesExtra, so files that were not counted in
    // the group do not turn up in its list.
    TSearchOptionCollectionHM exclusions;
    if (!fScope.DuplicatesExcludePattern.isEmpty())
        exclusions.Add(std::make_unique<TSearchOptionTStringsHM>(fScope.DuplicatesExcludePattern, u':', false,
                                                                 soNotLike, vt_Name));
    if (fScope.DuplicatesMinValue > 0 && !(b & 0x4) && !(b & 0x800))
        exclusions.Add(
            std::make_unique<TSearchOptionIntHM>(fScope.DuplicatesMinValue, soHigherEqual, vt_Size));
    return "SELECT " + FileColumns(fScope, true) + " FROM " + FI() + " fi " + W() + A(criteria.join(And)) +
           A(F(pIncludeSubFolders, false)) + A(m) + A(y) + A(l) + A(E(QStringLiteral("fi"), 0)) +
           A(S(pSearchOptions, true)) + A(S(&exclusions, true)) + T();
}

// ---- history totals ----------------------------------------------------------------

QString TFolderQueryTexts::FilesPart(TDateTime t, const TSearchOptionCollectionHM* search,
                                     TQueryColumns columns, bool limit, bool sub, bool details) const
{
    // The join from W is needed only when F gives a range, that is with subfolders and the folder
    // limit. A test on the parent ID or no folder condition at all works on the files table alone.
    const QString where = sub && limit ? W() : QStringLiteral(" WHERE ");
    // The search always tests current columns, also for a past time, because this statement has no
    // version table. Without the limit the totals cover the whole table.
    return Agg(akFiles, columns, details) + " FROM " + FI() + " fi" + where +
           A(limit ? F(sub, false) : QString()) + A(E(QStringLiteral("fi"), t)) + A(S(search, true)) + T();
}

QString TFolderQueryTexts::VersionPart(TDateTime t, const TSearchOptionCollectionHM* search,
                                       TQueryColumns columns, bool details, const QString& where, bool sub,
                                       bool deleted) const
{
    // The caller chooses the clause and has to match it to sub: W() with subfolders, a plain WHERE
    // without. The search reads version columns here, unlike in FilesPart.
    return Agg(akVersion, columns, details) + " FROM " + FIV() + " fv, " + FI() + " fi" + where +
           VersionJoin(fScope) + A(V(t)) + A(F(sub, deleted)) + A(E(QStringLiteral("fi"), t)) +
           A(S(search, false)) + T();
}

QString TFolderQueryTexts::GetFolderCurrentInformationQuery(const TSearchOptionCollectionHM* pSearchOptions,
                                                            TQueryColumns pColumns) const
{
    // A leaf is read by parent ID and any other folder by its range, so a leaf needs no join
    // during an update scan.
    return FilesPart(0, pSearchOptions, pColumns, true, !fScope.IsLeaf(), false);
}

QString
TFolderQueryTexts::GetFolderFormerInformationQueryFILESPart(TDateTime pLastChangeDate,
                                                            const TSearchOptionCollectionHM* pSearchOptions,
                                                            bool pLimitFolders, TQueryColumns pColumns) const
{
    return FilesPart(pLastChangeDate, pSearchOptions, pColumns, pLimitFolders, !fScope.IsLeaf(), false);
}

QString TFolderQueryTexts::GetFileFormerInformationQueryFILESPart(
    TDateTime pLastChangeDate, const TSearchOptionCollectionHM* pSearchOptions, bool pIncludeSubFolders,
    TQueryColumns pColumns) const
{
    // Asks for the details, so with an empty column set the row also carries dates, owners and
    // attributes.
    return FilesPart(pLastChangeDate, pSearchOptions, pColumns, true, pIncludeSubFolders, true);
}

QString TFolderQueryTexts::GetFolderFormerInformationQueryFileVersionPart(
    TDateTime pLastChangeDate, const TSearchOptionCollectionHM* pSearchOptions, TQueryColumns pColumns) const
{
    const bool leaf = fScope.IsLeaf();
    return VersionPart(pLastChangeDate, pSearchOptions, pColumns, false,
                       leaf ? QStringLiteral(" WHERE ") : W(), !leaf, false);
}

QString TFolderQueryTexts::GetFileFormerInformationQueryFileVersionPart(
    TDateTime pLastChangeDate, const TSearchOptionCollectionHM* pSearchOptions, TQueryColumns pColumns) const
{
    // Covers only the files directly in the folder, whatever lies below it, and so can do with the
    // plain WHERE.
    return VersionPart(pLastChangeDate, pSearchOptions, pColumns, true, QStringLiteral(" WHERE "), false,
                       false);
}

QString TFolderQueryTexts::GetDeletedSubFolderFileFormerInformationQueryFILESPart(
    TDateTime pLastChangeDate, const TSearchOptionCollectionHM* pSearchOptions, TQueryColumns pColumns) const
{
    // F is asked for the ranges of deleted folders here; for the virtual root folder it gives no
    // condition, and the totals then cover the whole table.
    return Agg(akFiles, pColumns, false) + " FROM " + FI() + " fi" + W() + A(F(true, true)) +
           A(E(QStringLiteral("fi"), pLastChangeDate)) + A(S(pSearchOptions, true)) + T();
}

QString TFolderQueryTexts::GetDeletedSubFolderFileFormerInformationQueryFileVersionPart(
    TDateTime pLastChangeDate, const TSearchOptionCollectionHM* pSearchOptions, TQueryColumns pColumns) const
{
    return VersionPart(pLastChangeDate, pSearchOptions, pColumns, false, W(), true, true);
}

// ---- counts ----------------------------------------------------------------------------

QString TFolderQueryTexts::GetFolderCountQuery(TDateTime pLastChangeDate, bool pFollowReparsePoints) const
{
    // The range includes the folder itself, which the -1 takes off again: a folder with three
    // folders below it counts 4 and gives 3. This relies on the folder passing the other
    // conditions too.
    return "SELECT count(FO_ID)-1  FROM " + FO() + " fo WHERE " +
           A(E(QStringLiteral("fo"), pLastChangeDate)) +
           A(NestedSetRangeCondition(fScope.NSLeft, fScope.NSRight, true)) +
           A(GetFollowReparsePointsClause(pFollowReparsePoints, QStringLiteral("fo"))) + T();
}

QString TFolderQueryTexts::GetFirstSubFolderQuery(bool pFollowReparsePoints) const
{
    // Tells whether there is a subfolder at all. One row is enough, and without an order the
    // database decides which subfolder it returns.
    return TopNSelect(1, fScope.Dialect,
                      "fo.FO_ID FROM " + FO() + " fo WHERE " + A(E(QStringLiteral("fo"), 0)) +
                          A(ParentIDCondition(fScope.Id, QStringLiteral("fo"))) +
                          A(GetFollowReparsePointsClause(pFollowReparsePoints, QStringLiteral("fo"))) + T());
}

QString TFolderQueryTexts::CountBody(TDateTime t, bool follow, const TSearchOptionCollectionHM* search) const
{
    // The range is tested on the files table's own column, so there is no join here even while an
    // update scan runs. The statements that use this body must name the files table fi.
    return " WHERE " + A(E(QStringLiteral("fi"), t)) +
           A(NestedSetRangeCondition(fScope.NSLeft, fScope.NSRight, false)) +
           A(GetFollowReparsePointsClause(follow, QStringLiteral("fi"))) + A(S(search, t == 0)) + T();
}

QString TFolderQueryTexts::GetFolderCDSizeQuery(TDateTime pLastChangeDate, bool pFollowReparsePoints,
                                                const TSearchOptionCollectionHM* pSearchOptions) const
{
    // SUM over no rows gives null and not 0, so the reader has to expect null for a folder without
    // matching files.
    return "SELECT SUM(" + CDBlockCountExpression(fScope.Dialect, QStringLiteral("fi"), true) + ") FROM " +
           FI() + " fi " + CountBody(pLastChangeDate, pFollowReparsePoints, pSearchOptions);
}

QString TFolderQueryTexts::GetFolderWastedSpaceQuery(TDateTime pLastChangeDate, bool pFollowReparsePoints,
                                                     const TSearchOptionCollectionHM* pSearchOptions) const
{
    return "SELECT SUM(" +
           WastedSpaceExpression(fScope.Dialect, fScope.ClusterSize, QStringLiteral("fi"), true) + ") FROM " +
           FI() + " fi" + CountBody(pLastChangeDate, pFollowReparsePoints, pSearchOptions);
}

QString TFolderQueryTexts::GetRangeFolderLeftsQuery(TDateTime pLastChangeDate,
                                                    bool pFollowReparsePoints) const
{
    // The order matches that of GetRangeFileTotalsByParentQuery, so both results can be merged in
    // one pass. Lefts 10, 11 and 14 with totals for 10 and 14 mean that folder 11 has no matching
    // files. The folder's own left is part of the list.
    return "SELECT fo.NS_LEFT FROM " + FO() + " fo WHERE " + A(E(QStringLiteral("fo"), pLastChangeDate)) +
           A(NestedSetRangeCondition(fScope.NSLeft, fScope.NSRight, true)) +
           A(GetFollowReparsePointsClause(pFollowReparsePoints, QStringLiteral("fo"))) + T() +
           " ORDER BY fo.NS_LEFT";
}

QString TFolderQueryTexts::GetRangeMarkedFolderLeftsQuery(TDateTime pLastChangeDate,
                                                          bool pFollowReparsePoints) const
{
    // The test on the error code comes last and closes the chain, so no T is needed. It is false
    // for 0 and not true for null.
    return "SELECT fo.NS_LEFT FROM " + FO() + " fo WHERE " + A(E(QStringLiteral("fo"), pLastChangeDate)) +
           A(NestedSetRangeCondition(fScope.NSLeft, fScope.NSRight, true)) +
           A(GetFollowReparsePointsClause(pFollowReparsePoints, QStringLiteral("fo"))) +
           "fo.ERROR_CODE <> 0 ORDER BY fo.NS_LEFT";
}

QString
TFolderQueryTexts::GetRangeFileTotalsByParentQuery(TDateTime pLastChangeDate, bool pFollowReparsePoints,
                                                   const TSearchOptionCollectionHM* pSearchOptions) const
{
    // Gives one row for each folder that has matching files; folders without any are missing from
    // the result instead of showing zeros.
    return "SELECT fi.PARENT_NSLEFT, SUM(" +
           CDBlockCountExpression(fScope.Dialect, QStringLiteral("fi"), true) + "), SUM(" +
           WastedSpaceExpression(fScope.Dialect, fScope.ClusterSize, QStringLiteral("fi"), true) + ") FROM " +
           FI() + " fi" + CountBody(pLastChangeDate, pFollowReparsePoints, pSearchOptions) +
           " GROUP BY fi.PARENT_NSLEFT ORDER BY fi.PARENT_NSLEFT";
}

QString TFolderQueryTexts::GetRangeChildFoldersQuery() const
{
    // Finds the folders of every level below this one, not just the direct children, and adds the
    // parent ID last so that the reader can put the tree together. The left bound is open and the
    // right one closed: for the range 10 to 20 the folder itself at 10 stays out, 11 to 20 are in.
    return "SELECT " + SelectColumnList(tt_folders, true, fScope.Dialect, false, fScope.ClusterSize) +
           ",fo.PARENT_ID FROM " + FO() + " fo WHERE " + A(E(QStringLiteral("fo"), 0)) + "(fo.NS_LEFT > " +
           QString::number(fScope.NSLeft) + " and fo.NS_LEFT <= " + QString::number(fScope.NSRight) + ")";
}

QString TFolderQueryTexts::GetRangeFilesNodeTotalsQuery() const
{
    // The leading "SELECT " of 7 characters is cut off so that the parent ID can come first, which
    // moves each position of the detailed list by one. MIN and MAX of PARENT_NSLEFT differ only
    // when files of one folder do not agree on its left value.
    return "SELECT fi.PARENT_ID, " + Agg(akFiles, TQueryColumns(), true).mid(7) +
           ", MIN(fi.PARENT_NSLEFT), MAX(fi.PARENT_NSLEFT), SUM(" +
           WastedSpaceExpression(fScope.Dialect, fScope.ClusterSize, QStringLiteral("fi"), true) + "), SUM(" +
           AnnotatedCondition(fScope.Dialect) + ") FROM " + FI() + " fi WHERE " +
           A(NestedSetRangeCondition(fScope.NSLeft, fScope.NSRight, false)) + A(E(QStringLiteral("fi"), 0)) +
           T() + " GROUP BY fi.PARENT_ID";
}

QString TFolderQueryTexts::GetFilesOfFoldersQuery(const QList<int>& pFolderIDs, TFileTextColumns pTexts) const
{
    // The list must hold at least one ID; an empty one would leave the brackets of the IN
    // condition empty.
    QStringList ids;
    for (int id : pFolderIDs)
        ids << QString::number(id);
    return FilesOfFolders(ids, pTexts);
}

QString TFolderQueryTexts::GetFilesOfFoldersStatement(int pMarkers, TFileTextColumns pTexts) const
{
    // Three markers give "?,?,?", and the caller binds as many IDs. The text depends only on the
    // number of markers and the chosen columns, so one prepared statement can serve many sets of
    // folders.
    return FilesOfFolders(QStringList(qsizetype(pMarkers), QStringLiteral("?")), pTexts);
}

QString TFolderQueryTexts::FilesOfFolders(const QStringList& ids, TFileTextColumns pTexts) const
{
    // The engine hands over each text column at its declared width: columns
    // nobody reads are not fetched.
    QString columns = FileColumns(fScope, true);
    // NULL takes the column's place so that all later positions stay the same. The search strings
    // include the comma and blank around the column, so they must follow the spelling of
    // SelectColumnList; if it changes, nothing is replaced and the column is fetched after all.
    if (!pTexts.Contains(fc_owner))
        columns.replace(QStringLiteral(",fi.C_OWNER,"), QStringLiteral(",NULL,"));
    if (!pTexts.Contains(fc_annotation))
        columns.replace(QStringLiteral(",fi.ANNOTATION "), QStringLiteral(",NULL "));
    return "SELECT " + columns + " FROM " + FI() + " fi WHERE fi.PARENT_ID in (" + ids.join(u',') + ") and " +
           A(E(QStringLiteral("fi"), 0)) + T();
}

QString TFolderQueryTexts::GetRangeGroupedTotalsQuery(bool pOwners) const
{
    const QString key = QualifiedColumnName(pOwners ? vt_Owner : vt_FileType, true, true);
    // The first seven columns are laid out as in Grouped, followed by the folder. A type found in
    // two folders gives two rows, which the reader adds up for the folders above them.
    return "SELECT " + key +
           ", sum(fi.C_REAL_SIZE), sum(fi.C_ALLOCATED_SIZE), count(fi.FI_ID), 0, 0, 1, fi.PARENT_ID, "
           "fi.PARENT_NSLEFT FROM " +
           FI() + " fi " + W() + A(F(true, false)) + A(E(QStringLiteral("fi"), 0)) + T() + " GROUP BY " +
           key + ", fi.PARENT_ID, fi.PARENT_NSLEFT";
}

namespace {

// A distribution class's condition as its statements test it: an empty one
// holds every file.
QString ClassCondition(const QString& pGiven)
{
    return pGiven.trimmed().isEmpty() ? QStringLiteral("1=1") : pGiven;
}

} // namespace

QString TFolderQueryTexts::GetRangeDistributionQuery(const QStringList& pIntervalConditions) const
{
    // Each class adds three sums in the order size, allocated size, count; summing 1 counts the
    // files. After the two folder columns, class i starts at position 2 + 3 * i counted from 0, so
    // class 1 takes positions 5 to 7. A file that meets the conditions of two classes counts in
    // both.
    QString sums;
    for (const QString& given : pIntervalConditions) {
        const QString condition = ClassCondition(given);
        for (const char* value : {"fi.C_REAL_SIZE", "fi.C_ALLOCATED_SIZE", "1"})
            sums += ", sum(CASE WHEN " + condition + " THEN " + QLatin1String(value) + " ELSE 0 END)";
    }
    return "SELECT fi.PARENT_ID, fi.PARENT_NSLEFT" + sums + " FROM " + FI() + " fi " + W() +
           A(E(QStringLiteral("fi"), 0)) + A(F(true, false)) + T() +
           " GROUP BY fi.PARENT_ID, fi.PARENT_NSLEFT";
}

QString TFolderQueryTexts::GetRangeFileStatisticsQuery(const QStringList& pIntervalConditions) const
{
    // Gives each file the number of the first class it meets, so overlapping classes count it
    // once, unlike in GetRangeDistributionQuery. A file that meets none gets null, since there is
    // no ELSE.
    QString classes = QStringLiteral("CASE");
    for (int i = 0; i < pIntervalConditions.size(); ++i)
        classes += " WHEN " + ClassCondition(pIntervalConditions[i]) + " THEN " + QString::number(i);
    // A CASE without any WHEN is not valid SQL. The condition that never holds keeps the column in
    // its place, with null in every row.
    classes +=
        pIntervalConditions.isEmpty() ? QStringLiteral(" WHEN 1=0 THEN 0 END") : QStringLiteral(" END");
    // There is no GROUP BY: each file gives one row, and the reader does the adding up by type,
    // owner and class from a single pass.
    return "SELECT fi.PARENT_ID, fi.PARENT_NSLEFT, " + QualifiedColumnName(vt_FileType, true, true) + ", " +
           QualifiedColumnName(vt_Owner, true, true) + ", " + classes +
           ", fi.C_REAL_SIZE, fi.C_ALLOCATED_SIZE FROM " + FI() + " fi " + W() + A(F(true, false)) +
           A(E(QStringLiteral("fi"), 0)) + T();
}

QString TFolderQueryTexts::GetDistributionQuery(const QString& pIntervalCondition, bool pIncludeSubFolders,
                                                TDateTime pLastChangeDate,
                                                const TSearchOptionCollectionHM* pSearchOptions) const
{
    // An empty interval condition drops out of the chain, so the class then covers all files of
    // the folder, as it does in the range statements.
    return "SELECT sum(fi.C_REAL_SIZE), sum(fi.C_ALLOCATED_SIZE), count(fi.FI_ID)  FROM " + FI() + " fi " +
           W() + A(E(QStringLiteral("fi"), pLastChangeDate)) + A(F(pIncludeSubFolders, false)) +
           A(pIntervalCondition) + A(S(pSearchOptions, pLastChangeDate == 0)) + T();
}

// ---- file nodes ------------------------------------------------------------------------

QString TFileQueryTexts::Cols(TQueryColumns columns, bool current) const
{
    // An empty set stands for the full column list. A set must otherwise hold size or allocated
    // size: the file count means nothing for a single file and is not looked at, so it would leave
    // the select list empty.
    if (columns.IsEmpty())
        return SelectColumnList(tt_files, current, fScope.Dialect, false, fScope.ClusterSize);
    QStringList items;
    if (columns.Contains(c_size))
        items << (current ? QStringLiteral("fi.C_REAL_SIZE") : QStringLiteral("fv.REAL_SIZE"));
    if (columns.Contains(c_alloc))
        items << (current ? QStringLiteral("fi.C_ALLOCATED_SIZE") : QStringLiteral("fv.ALLOCATED_SIZE"));
    return items.join(QStringLiteral(", "));
}

QString TFileQueryTexts::GetFileFormerInformationQueryFILESPart(
    TDateTime pLastWriteTime, const TSearchOptionCollectionHM* pSearchOptions, TQueryColumns pColumns) const
{
    const TDateTime t = pLastWriteTime;
    const QString search = SearchText(fScope, pSearchOptions, t == 0);
    // The ID alone picks the file. Time 0 adds no condition on existence, so the row is also found
    // when the file is marked as deleted.
    return "SELECT " + Cols(pColumns, true) + " FROM " + FilesTableName(fScope.Prefix) +
           " fi WHERE  (fi.FI_ID = " + QString::number(fScope.Id) + ") and " +
           A(t != 0 ? ExistingAtTimeStampCondition(fScope, QStringLiteral("fi"), t) : QString()) + A(search) +
           TrueCondition(fScope.Dialect);
}

QString TFileQueryTexts::GetFileFormerInformationQueryFileVersionPart(
    TDateTime pLastWriteTime, const TSearchOptionCollectionHM* pSearchOptions, TQueryColumns pColumns) const
{
    const TDateTime t = pLastWriteTime;
    const QString search = SearchText(fScope, pSearchOptions, t == 0);
    // Gives the file's version at the time. There is no row when the file has not been written
    // since then; the files part then has the right values already.
    return "SELECT " + Cols(pColumns, false) + " FROM " + FileVersionTableName(fScope.Prefix) + " fv, " +
           FilesTableName(fScope.Prefix) + " fi WHERE " + VersionJoin(fScope) +
           A(FileVersionAtTimeStampCondition(fScope, t)) + " (fi.FI_ID = " + QString::number(fScope.Id) +
           ") and " + A(ExistingAtTimeStampCondition(fScope, QStringLiteral("fi"), t)) + A(search) +
           TrueCondition(fScope.Dialect);
}

// ---- text fitting --------------------------------------------------------------------

QString FitTextForDatabase(const QString& text, int maxLength, TDBType dialect, bool unicodeDatabase)
{
    QString result = text;
    // A replacement character is kept where the column holds Unicode: it is
    // what the file system gave us, and a read must give it back.
    if (dialect == MY_SQL && !unicodeDatabase)
        result.remove(QChar(0xFFFD));
    // A length of -1 switches the limit off, so the text is passed on at its full length.
    return PrepareTextForColumn(result, !unicodeDatabase, maxLength != -1, maxLength);
}

QString FitTextForDatabaseEscaped(const QString& text, bool escapeBackslashes, int maxLength, TDBType dialect,
                                  bool unicodeDatabase)
{
    // The backslashes are doubled before the text is fitted, so the limit applies to the longer
    // text: a\b counts as four characters, not three.
    const QString escaped = dialect == MY_SQL && escapeBackslashes ? DoubleEachChar(text, u'\\') : text;
    return FitTextForDatabase(escaped, maxLength, dialect, unicodeDatabase);
}

bool SearchIsCaseSensitive()
{
    // Scopes copy this value when they are filled, so texts built from an older scope keep the
    // setting of that moment.
    return TSearchSQLContext::Current().CaseSensitive;
}

bool FilterIsSet(const TSearchOptionCollectionHM* filter)
{
    return filter && !filter->IsEmpty();
}

bool FilterShowsReparsePoints(const TSearchOptionCollectionHM* filter)
{
    // Without a filter nothing is excluded, so reparse points are shown.
    return !filter || !filter->ExcludeReparsePoints();
}

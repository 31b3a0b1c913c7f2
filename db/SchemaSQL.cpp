/*
 * Builds the SQL text for the folders, files and event log tables, with one variant per database
 * dialect, and runs none of it. Small helpers make the parts that differ between engines (null
 * tests, bit tests, table aliases, limits), and the query functions further down join those parts
 * into whole statements. No state is kept between calls, so a text depends on its arguments alone.
 * Many fragments name the aliases fo, fi or fv outright, so the statement around them has to
 * declare the same ones. Fragments mostly bring their own surrounding spaces, and several texts
 * end where a caller has to continue them.
 */
#include "SchemaSQL.h"

#include "Exceptions.h"

#include <QMetaType>

#include <limits>

namespace {

// "fo" becomes "fo."; an empty alias stays empty instead of becoming a lone dot, so the same
// fragment serves statements without aliases.
QString Dotted(const QString& alias)
{
    return alias.isEmpty() ? QString() : alias + '.';
}

QString Num(qint64 n)
{
    return QString::number(n);
}

// Tells the integer types and Bool from text, floating point and the rest. DBFieldToBoolean relies
// on it to refuse such values outside Oracle and Firebird.
bool IsOrdinal(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

QString FO(const QString& prefix)
{
    return FoldersTableName(prefix);
}

QString FI(const QString& prefix)
{
    return FilesTableName(prefix);
}

} // namespace

// --- columns and select lists ---------------------------------------------------

QString ViewTypeToColumnName(TViewType viewType, bool current)
{
    // The flag selects the C_ column for the current state or the plain one for a stored version.
    // Columns that exist under one name ignore it. An unlisted view type gives an empty text,
    // which callers have to expect.
    switch (viewType) {
    case vt_Name:
        return QStringLiteral("CURRENT_NAME");
    case vt_FullPath:
        return QStringLiteral("FULL_PATH");
    case vt_Size:
        return current ? QStringLiteral("C_REAL_SIZE") : QStringLiteral("REAL_SIZE");
    case vt_Alloc:
        return current ? QStringLiteral("C_ALLOCATED_SIZE") : QStringLiteral("ALLOCATED_SIZE");
    case vt_Files:
        return QStringLiteral("C_FILE_COUNT");
    case vt_LastChange:
        return current ? QStringLiteral("C_LASTWRITE_TIME") : QStringLiteral("LASTWRITE_TIME");
    case vt_LastAccess:
        return current ? QStringLiteral("C_LASTACCESS_TIME") : QStringLiteral("LASTACCESS_TIME");
    case vt_CreationDate:
        return QStringLiteral("CREATION_TIME");
    case vt_Owner:
        return current ? QStringLiteral("C_OWNER") : QStringLiteral("OWNER");
    case vt_Attributes:
        return current ? QStringLiteral("C_ATTRIBUTES") : QStringLiteral("ATTRIBUTES");
    case vt_FileType:
        return QStringLiteral("C_FILETYP");
    case vt_Annotation:
        return QStringLiteral("ANNOTATION");
    default:
        return QString();
    }
}

QString QualifiedColumnName(TViewType viewType, bool current, bool withAlias)
{
    const QString column = ViewTypeToColumnName(viewType, current);
    // An unknown column has to leave before an alias is put in front, or the result would be a
    // bare "fv." inside the statement.
    if (!withAlias || column.isEmpty())
        return column;
    // The file count is tested before the flag because it belongs to the folders table whatever
    // state is asked for. Of the others, current size gives fi.C_REAL_SIZE and version size
    // fv.REAL_SIZE, while the creation time comes from fi in both cases.
    if (viewType == vt_Files)
        return QStringLiteral("fo.") + column;
    if (current || viewType == vt_CreationDate || viewType == vt_FileType || viewType == vt_Annotation)
        return QStringLiteral("fi.") + column;
    return QStringLiteral("fv.") + column;
}

QString DuplicatesCriteriaColumnList(int criteria, bool current)
{
    // The criteria are independent bits, and the columns follow in this fixed order. For example
    // 0x5 with current set gives "fi.CURRENT_NAME,fi.C_REAL_SIZE". No known bit set gives an empty
    // list, which cannot stand in a GROUP BY or a select list by itself.
    QStringList parts;
    if (criteria & 0x1)
        parts << QualifiedColumnName(vt_Name, current, true);
    if (criteria & 0x4)
        parts << QualifiedColumnName(vt_Size, current, true);
    if (criteria & 0x200)
        parts << QualifiedColumnName(vt_LastChange, current, true);
    // The checksum is stored in two columns, so both go in together; one half alone could match
    // for different contents. They carry no alias, so no other table of the statement may have
    // columns of these names.
    if (criteria & 0x800)
        parts << QStringLiteral("MD5_CHECKSUM_LOW") + ',' + QStringLiteral("MD5_CHECKSUM_HIGH");
    return parts.join(',');
}

QString SelectColumnList(TDBTableType tableType, bool current, TDBType dialect, bool withoutSizes,
                         qint64 clusterSize)
{
    // Rows are likely to be read by position, so the order matters more than the names. The two
    // file lists have the same 16 places, whether the values come from fi or fv; a column added to
    // one has to go to the same place in the other.
    switch (tableType) {
    case tt_folders:
        if (!current)
            return QStringLiteral(
                " fo.FO_ID,fo.NS_LEFT,fo.NS_RIGHT,fv.NAME,fo.CREATION_TIME,fo.C_LASTACCESS_TIME,"
                "fo.C_LASTWRITE_TIME,fv.OWNER,fv.ATTRIBUTES,fo.ERROR_CODE,fo.ANNOTATION,fo.FLAGS");
        // This flag counts for current folders alone. The short list has 12 columns and the one
        // with sizes 18, so the owner is the 8th column here and the 14th there.
        if (withoutSizes)
            return QStringLiteral(
                " fo.FO_ID,fo.NS_LEFT,fo.NS_RIGHT,fo.CURRENT_NAME,fo.CREATION_TIME,"
                "fo.C_LASTACCESS_TIME,fo.C_LASTWRITE_TIME,fo.C_OWNER,fo.C_ATTRIBUTES,fo.ERROR_CODE,"
                "fo.ANNOTATION,fo.FLAGS ");
        // The constants 0,0,1 hold places for which the folders table gives no column here.
        // Dropping them would shift the owner and everything after it.
        return QStringLiteral(
            " fo.FO_ID,fo.NS_LEFT,fo.NS_RIGHT,fo.CURRENT_NAME,fo.CREATION_TIME,fo.C_LASTACCESS_TIME,"
            "fo.C_LASTWRITE_TIME,fo.C_REAL_SIZE,fo.C_ALLOCATED_SIZE,fo.C_FILE_COUNT,0,0,1,"
            "fo.C_OWNER,fo.C_ATTRIBUTES,fo.ERROR_CODE,fo.ANNOTATION,fo.FLAGS ");
    case tt_files:
        if (current)
            return QStringLiteral(" fi.CURRENT_NAME,fi.C_REAL_SIZE,fi.C_ALLOCATED_SIZE,1,") +
                   WastedSpaceExpression(dialect, clusterSize, QStringLiteral("fi"), true) + ',' +
                   CDBlockCountExpression(dialect, QStringLiteral("fi"), true) +
                   QStringLiteral(",fi.C_HARDLINKS,fi.C_LASTACCESS_TIME,fi.C_LASTWRITE_TIME,fi.C_OWNER,"
                                  "fi.CREATION_TIME,fi.FI_ID,fi.C_ATTRIBUTES,fi.PARENT_NSLEFT,fi.PARENT_ID,"
                                  "fi.ANNOTATION ");
        return QStringLiteral(" fi.CURRENT_NAME,fv.REAL_SIZE,fv.ALLOCATED_SIZE,1,") +
               WastedSpaceExpression(dialect, clusterSize, QStringLiteral("fv"), false) + ',' +
               CDBlockCountExpression(dialect, QStringLiteral("fv"), false) +
               QStringLiteral(
                   ",fi.C_HARDLINKS,fv.LASTACCESS_TIME,fv.LASTWRITE_TIME,fv.OWNER,fi.CREATION_TIME,"
                   "fi.FI_ID,fv.ATTRIBUTES,fi.PARENT_NSLEFT,fi.PARENT_ID,fi.ANNOTATION ");
    default:
        return TableColumnList(tableType, false);
    }
}

// The ids 3 and 7 give "3,7". An empty list gives an empty text, which makes no valid IN list, so
// callers need at least one id.
QString TFileIDs::ToSQLString() const
{
    QStringList parts;
    parts.reserve(size());
    for (int id : *this)
        parts << QString::number(id);
    return parts.join(',');
}

// --- values -------------------------------------------------------------------------

bool DBFieldToBoolean(const QVariant& value, TDBType dialect)
{
    if (!value.isValid() || value.isNull())
        return false;
    // Oracle and Firebird values are accepted in whatever type the driver delivers, because they
    // are read as numbers below. For the other dialects a value that is no integer or Bool is
    // false at once.
    const bool numericDialect = dialect == ORACLE || dialect == FIREBIRD;
    if (!numericDialect && !IsOrdinal(value))
        return false;
    if (numericDialect || dialect == IBM_DB2) {
        bool ok = false;
        const double n = value.toDouble(&ok);
        // Text that is no number leaves ok false and so counts as false. The fraction is cut
        // before the test: 2 is true, 0.5 becomes 0 and is false.
        return ok && static_cast<qint64>(n) != 0;
    }
    // Integers of every width give their decimal text (a one-byte integer is
    // not a character here).
    const QString text = value.metaType().id() == QMetaType::Bool
                             ? (value.toBool() ? QStringLiteral("True") : QStringLiteral("False"))
                             : QString::number(value.toLongLong());
    // Only a Bool can have produced the text "True". An integer 1 is therefore true on MySQL
    // through the next test, but false on SQL Server and Access.
    if (text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    return dialect == MY_SQL && text == QLatin1String("1");
}

QString BooleanToSQLText(bool value)
{
    return value ? QStringLiteral(" 1 ") : QStringLiteral(" 0 ");
}

QString Int64ToSQLText(TDBType dialect, qint64 value)
{
    const QString text = QString::number(value);
    // Access gets the number between quotes, as '5000000000'; the other dialects get the bare
    // digits.
    return dialect == MS_ACCESS ? '\'' + text + '\'' : text;
}

QString PrepareTextForColumn(const QString& text, bool asAnsi, bool shorten, int maxLength)
{
    QString result = text;
    // A text that fits exactly is left alone, but one that is too long is cut to one less than the
    // limit: with a limit of 10, ten characters stay and twelve become nine. The std::max keeps a
    // limit of 0 from giving a negative length. Without the shorten flag no length is checked.
    if (shorten && result.size() > maxLength) {
        result.truncate(std::max(0, maxLength - 1));
        // Half a character is no text: the engines refuse it or store junk.
        if (!result.isEmpty() && result.back().isHighSurrogate())
            result.chop(1);
    }
    // The round trip through Latin-1 drops what that character set cannot hold, usually leaving
    // question marks, so the result already shows what a one-byte column can keep.
    if (asAnsi)
        result = QString::fromLatin1(result.toLatin1());
    return result;
}

QString NullTestSQL(TDBType dialect, bool negate, bool textColumn)
{
    // Gives only what follows the column name. On Access a missing value is taken to be an empty
    // text or 0 instead of null, so code that writes such columns has to agree with this test. The
    // closing space matters to callers that append directly.
    if (dialect == MS_ACCESS)
        return (negate ? QStringLiteral("<>") : QStringLiteral("=")) +
               (textColumn ? QStringLiteral("''") : QStringLiteral("0 "));
    return QStringLiteral(" is ") + (negate ? QStringLiteral(" not ") : QString()) + QStringLiteral(" null ");
}

bool TextsEqual(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString CurrentDateQuery(TDBType dialect)
{
    // UNDEF is a known value and gives an empty query, while a number outside the enumeration
    // falls through the switch and throws. SQL Server, DB2 and Oracle return the time of day too;
    // Access, MySQL and Firebird return the date alone.
    switch (dialect) {
    case UNDEF:
        return QString();
    case MS_SQL_SERVER:
        return QStringLiteral("SELECT getDate()");
    case MS_ACCESS:
        return QStringLiteral("SELECT Date()");
    case IBM_DB2:
        return QStringLiteral("SELECT CURRENT_TIMESTAMP FROM sysibm.sysdummy1");
    case ORACLE:
        return QStringLiteral("SELECT SYSDATE FROM dual");
    case MY_SQL:
        return QStringLiteral("SELECT CURDATE()");
    case FIREBIRD:
        return QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE");
    }
    throw ENotImplemented(QStringLiteral("CurrentDateQuery: unknown database type ") +
                          QString::number(dialect));
}

// Fifteen significant digits are kept, so 45000.25 is written as it is, but the last bits of a
// double can be rounded away. Comparing a stored time for equality with the value in memory may
// therefore fail.
QString TimeToSQLText(TDateTime time)
{
    // QString::number never uses the locale: "." whatever the settings.
    return QString::number(time, 'g', 15);
}

// --- conditions -----------------------------------------------------------------

QString TableAlias(const QString& table, const QString& alias, TDBType dialect)
{
    // Oracle refuses the word AS before a table alias. The table may also be a subquery in
    // brackets, which the MERGE statements below make use of.
    if (dialect == ORACLE)
        return ' ' + table + ' ' + alias + ' ';
    return ' ' + table + QStringLiteral(" AS ") + alias + ' ';
}

QString DeletionTimeCondition(TDBType dialect, bool deleted, const QString& alias)
{
    // A deleted row is one whose deletion time is set, so "deleted" goes in as the negation of the
    // null test. With alias fo and deleted false this reads as fo.DELETION_TIME is null, or =0 on
    // Access.
    return QStringLiteral(" (") + Dotted(alias) + QStringLiteral("DELETION_TIME") + ' ' +
           NullTestSQL(dialect, deleted, false) + QStringLiteral(") ");
}

QString NotDeletedCondition(TDBType dialect, const QString& alias)
{
    return DeletionTimeCondition(dialect, false, alias);
}

QString DeletedCondition(TDBType dialect, const QString& alias)
{
    return DeletionTimeCondition(dialect, true, alias);
}

QString DeletedAfterCondition(TDBType dialect, const QString& alias, TDateTime time)
{
    QString sql = DeletedCondition(dialect, alias);
    // A time of 0 means no limit: every deleted row matches. Otherwise the row has to have existed
    // at that time and been deleted later. With time 100, a row created at 90 and deleted at 120
    // matches, one created at 110 does not, nor does one deleted at exactly 100. The parts are
    // joined by AND without outer brackets.
    if (time != 0) {
        const QString t = TimeToSQLText(time);
        sql += QStringLiteral(" AND (") + Dotted(alias) + QStringLiteral("DELETION_TIME > ") + t +
               QStringLiteral(") ") + QStringLiteral(" AND (") + Dotted(alias) +
               QStringLiteral("CREATION_TIME <= ") + t + QStringLiteral(") ");
    }
    return sql;
}

QString DetectedWhileScanSQL(TDBType dialect, TDBTableType tableType, bool negate, const QString& alias)
{
    // Folders keep the mark as bit 1 of FLAGS, files in a column of their own. With negate set the
    // condition finds rows that do not have it. Other tables get an empty text, after which an
    // appended " and " would be invalid.
    if (tableType == tt_folders)
        return BitTestSQL(Dotted(alias) + QStringLiteral("FLAGS"), 1, negate, dialect);
    if (tableType == tt_files)
        return Dotted(alias) + QStringLiteral("DETECTEDWHILESCAN ") +
               (negate ? QStringLiteral("=") : QStringLiteral("<>")) + QStringLiteral(" 0");
    return QString();
}

QString BitTestSQL(const QString& expression, qint64 bit, bool clear, TDBType dialect)
{
    // The bit has to be a single power of two. The dividing forms would test the wrong thing for a
    // mask of several bits, and 0 would divide by zero.
    const QString b = Num(bit);
    switch (dialect) {
    case MS_ACCESS:
        // Dividing by the bit moves it to the lowest place, and the remainder by 2 reads it. For
        // bit 4, the value 20 gives 5, remainder 1, so it is set; 16 gives 4, remainder 0, so it
        // is clear.
        return QStringLiteral(" (Int(") + expression + '/' + b + QStringLiteral(") mod 2=") +
               (clear ? QStringLiteral("0") : QStringLiteral("1")) + QStringLiteral(") ");
    case IBM_DB2:
        return QStringLiteral(" (MOD (Int(") + expression + '/' + b + QStringLiteral("), 2)=") +
               (clear ? QStringLiteral("0") : QStringLiteral("1")) + QStringLiteral(") ");
    case ORACLE:
    case FIREBIRD: {
        const QString f = dialect == ORACLE ? QStringLiteral(" bitand ") : QStringLiteral(" BIN_AND ");
        return QStringLiteral(" ((") + f + '(' + expression + QStringLiteral(", ") + b +
               QStringLiteral(") ") + ')' + (clear ? QStringLiteral("<") : QStringLiteral("=")) + b +
               QStringLiteral(") ");
    }
    default:
        // Masking leaves either 0 or the bit itself, so "less than the bit" means clear and
        // "equal" means set: 20 & 4 is 4, 16 & 4 is 0. The Oracle and Firebird form compares the
        // same way, only with a function in place of the operator.
        return QStringLiteral(" ((") + ' ' + expression + QStringLiteral(" & ") + b + ' ' + ')' +
               (clear ? QStringLiteral("<") : QStringLiteral("=")) + b + QStringLiteral(") ");
    }
}

QString AttributeNotSetSQL(qint64 bit, bool current, TDBType dialect, const QString& versionAlias,
                           const QString& currentAlias)
{
    // The alias for the current state may be empty, but the version alias may not: it is joined
    // with its dot unconditionally.
    const QString column = current ? Dotted(currentAlias) + QStringLiteral("C_ATTRIBUTES")
                                   : versionAlias + QStringLiteral(".ATTRIBUTES");
    return BitTestSQL(column, bit, true, dialect);
}

QString ParentIDCondition(int id, const QString& alias)
{
    const QString start = alias.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" %1.").arg(alias);
    // The id -1 stands for a folder without a parent. It needs its own form because a comparison
    // with "= NULL" is never true in SQL.
    if (id == -1)
        return start + QStringLiteral("PARENT_ID is NULL ");
    return start + QStringLiteral("PARENT_ID = %1 ").arg(id);
}

QString NestedSetRangeCondition(int left, int right, bool folders)
{
    const QString column = folders ? QStringLiteral("fo.NS_LEFT") : QStringLiteral("fi.PARENT_NSLEFT");
    QStringList parts;
    // Here -2 marks an open end, and two open ends give an empty condition. For folders, 4 and 9
    // give (fo.NS_LEFT >= 4 and fo.NS_LEFT <= 9). Files are tested through the copy of their
    // folder's left number, so the same range finds the files inside the same folders.
    if (left != -2)
        parts << column + QStringLiteral(" >= ") + Num(left);
    if (right != -2)
        parts << column + QStringLiteral(" <= ") + Num(right);
    if (parts.isEmpty())
        return QString();
    return '(' + parts.join(QStringLiteral(" and ")) + ')';
}

QString NestedSetRangesCondition(const QList<int>& lefts, const QList<int>& rights, bool folders)
{
    QStringList parts;
    // Ranges are paired by index, and a surplus in the longer list is ignored.
    const qsizetype n = std::min(lefts.size(), rights.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString c = NestedSetRangeCondition(lefts.at(i), rights.at(i), folders);
        if (!c.isEmpty())
            parts << c;
    }
    if (parts.isEmpty())
        return QString();
    // The outer brackets keep the "or" from splitting conditions that a caller joins on with
    // "and".
    return '(' + parts.join(QStringLiteral(" or ")) + ')';
}

QString FolderJoinClause(TDBType dialect, const QString& prefix)
{
    // Both forms stop where a condition is expected, so the caller has to append one. They also
    // continue a FROM that already names the files table as fi. Access gets a comma join, which
    // moves the join condition into the WHERE part.
    if (dialect == MS_ACCESS)
        return QStringLiteral(", ") + FO(prefix) + QStringLiteral(" fo WHERE (fo.FO_ID = fi.PARENT_ID) and ");
    return QStringLiteral(" INNER JOIN ") + FO(prefix) +
           QStringLiteral(" fo ON (fo.FO_ID = fi.PARENT_ID) WHERE ");
}

// --- expressions ----------------------------------------------------------------------

QString LengthExpression(const QString& expression, TDBType dialect)
{
    const QString f = (dialect == MS_SQL_SERVER || dialect == MS_ACCESS) ? QStringLiteral("LEN")
                      : dialect == FIREBIRD                              ? QStringLiteral("CHAR_LENGTH")
                                                                         : QStringLiteral("LENGTH");
    // Both texts are filled in by one arg call, so a "%1" inside the expression is not replaced by
    // mistake.
    return QStringLiteral(" %1(%2) ").arg(f, expression);
}

QString CDBlockCountExpression(TDBType dialect, const QString& alias, bool current)
{
    const QString s =
        Dotted(alias) + (current ? QStringLiteral("C_REAL_SIZE ") : QStringLiteral("REAL_SIZE "));
    QString q;
    switch (dialect) {
    // SQL Server also divides integers without remainder, hence the cast here: a size of 5000
    // would give 2 instead of 2.44, and the rounding up to 3 blocks would have nothing left to
    // round.
    case MS_SQL_SERVER:
        q = QStringLiteral("CAST(") + s + QStringLiteral(" AS FLOAT") + QStringLiteral(")/2048");
        break;
    case FIREBIRD:
        q = QStringLiteral("CAST(") + s + QStringLiteral(" AS FLOAT(25)") + QStringLiteral(")/2048");
        break;
    // DB2 divides integers without remainder: a started block would be lost.
    case IBM_DB2:
        q = QStringLiteral("CAST(") + s + QStringLiteral(" AS DOUBLE") + QStringLiteral(")/2048");
        break;
    default:
        q = s + QStringLiteral("/2048");
        break;
    }
    // Access has no function for rounding up, but INT rounds down, so the value is negated,
    // rounded and negated back. For 5000 bytes, INT(-2.44) is -3, times the sign 1, times -1 gives
    // 3. A size of 0 stays 0.
    if (dialect == MS_ACCESS)
        return QStringLiteral(" INT(ABS(") + q + QStringLiteral(")*-1)*SGN(") + q + QStringLiteral(")*-1");
    if (dialect == ORACLE || dialect == MY_SQL)
        return QStringLiteral(" CEIL(") + q + QStringLiteral(") ");
    return QStringLiteral(" CEILING(") + q + QStringLiteral(") ");
}

QString WastedSpaceExpression(TDBType dialect, qint64 clusterSize, const QString& alias, bool current)
{
    const QString r = Dotted(alias) + (current ? QStringLiteral("C_REAL_SIZE") : QStringLiteral("REAL_SIZE"));
    const QString a =
        Dotted(alias) + (current ? QStringLiteral("C_ALLOCATED_SIZE") : QStringLiteral("ALLOCATED_SIZE"));
    // Access takes the difference between allocated and real size, and the IIf turns a negative
    // one into 0. The other dialects leave the allocated size alone and work from the cluster
    // size.
    if (dialect == MS_ACCESS)
        return QStringLiteral(" IIf(") + '(' + a + '-' + r + QStringLiteral(")>0") + ',' + a + '-' + r + ',' +
               QStringLiteral("0") + QStringLiteral(") ");
    // Without a known cluster size the remainder would divide by zero.
    if (clusterSize <= 0)
        return QStringLiteral(" 0 ");
    const QString c = Num(clusterSize);
    const QString m = (dialect == IBM_DB2 || dialect == ORACLE || dialect == FIREBIRD)
                          ? QStringLiteral(" MOD(") + r + QStringLiteral(", ") + c + QStringLiteral(") ")
                          : ' ' + r + QStringLiteral(" % ") + c + ' ';
    // The waste is what remains free in the last cluster. With clusters of 4096, a size of 10000
    // leaves a remainder of 1808 and so wastes 2288. The CASE is needed for exact multiples and
    // empty files: their remainder is 0, and the subtraction alone would report a whole cluster.
    return QStringLiteral(" CASE WHEN ") + '(' + m + QStringLiteral(")>0") + QStringLiteral(" THEN ") + c +
           QStringLiteral("-(") + m + ')' + QStringLiteral(" ELSE ") + QStringLiteral("0") +
           QStringLiteral(" END ");
}

QString TopNSelect(int n, TDBType dialect, const QString& rest)
{
    const QString count = Num(n);
    // The rest is everything that follows the word SELECT, including any ORDER BY. DB2 and MySQL
    // put the limit at the very end, so the rest may not bring a closing clause of that kind
    // itself. An undefined dialect gets no limit at all.
    switch (dialect) {
    case MS_SQL_SERVER:
    case MS_ACCESS:
        return QStringLiteral("SELECT TOP ") + count + ' ' + rest;
    case ORACLE:
        // Oracle numbers rows before it sorts them. The inner query therefore sorts first and the
        // outer one counts, or the result would be any n rows, put in order afterwards.
        return QStringLiteral("SELECT * FROM (SELECT ") + rest + QStringLiteral(") WHERE ROWNUM<=") + count;
    case FIREBIRD:
        return QStringLiteral("SELECT FIRST ") + count + ' ' + rest;
    case IBM_DB2:
        return QStringLiteral("SELECT ") + rest + QStringLiteral(" fetch first ") + count +
               QStringLiteral(" rows only");
    case MY_SQL:
        return QStringLiteral("SELECT ") + rest + QStringLiteral(" LIMIT ") + count;
    default:
        return QStringLiteral("SELECT ") + rest;
    }
}

// --- queries ----------------------------------------------------------------------------

QString FolderFullPathQuery(int id, const QString& prefix)
{
    return QStringLiteral("SELECT FULL_PATH FROM ") + FO(prefix) + QStringLiteral(" WHERE FO_ID=") + Num(id);
}

QString GetOwnersQuery(const QString& prefix)
{
    // Grouping returns each owner once, however many files he has.
    return QStringLiteral("SELECT C_OWNER FROM ") + FI(prefix) + QStringLiteral(" GROUP BY C_OWNER");
}

QString WildcardsToLikeText(const QString& pattern, bool questionMarkIsWildcard, TDBType dialect)
{
    // The result belongs in a LIKE whose statement also carries LikeEscapeClause for the same
    // dialect. "a_b*" becomes "a|_b%" on Oracle, DB2, MySQL and Firebird, and "a[_]b%" on SQL
    // Server and Access. A "?" that is not a wildcard goes through as an ordinary character.
    QString text;
    text.reserve(pattern.size() * 2);
    for (const QChar ch : pattern) {
        if (ch == '*') {
            text += '%';
        } else if (ch == '?' && questionMarkIsWildcard) {
            text += '_';
        } else if (dialect != MS_ACCESS && dialect != MS_SQL_SERVER) {
            // The escape character has to be escaped too, or a "|" in the pattern would swallow
            // the meaning of the character after it.
            if (ch == '|' || ch == '%' || ch == '_')
                text += '|';
            text += ch;
        } else {
            // Brackets on SQL Server and Access; "|" is doubled where the
            // statement names it as the escape character.
            if (ch == '[')
                text += QStringLiteral("[[]");
            else if (ch == ']')
                text += QStringLiteral("[]]");
            else if (ch == '%')
                text += QStringLiteral("[%]");
            else if (ch == '_')
                text += QStringLiteral("[_]");
            else if (ch == '|' && dialect != MS_ACCESS)
                text += QStringLiteral("||");
            else
                text += ch;
        }
    }
    return text;
}

QString LikeEscapeClause(TDBType dialect)
{
    // Has to stay in step with WildcardsToLikeText: Access gets no clause, and for that reason its
    // "|" is not doubled there.
    return dialect == MS_ACCESS ? QString() : QStringLiteral(" ESCAPE '|'");
}

TBoundQuery EventLogSelectQuery(int rootId, const QString& pathPattern, TDBType dialect)
{
    TBoundQuery q;
    q.SQL = QStringLiteral("SELECT ") + TableColumnList(tt_eventlog) + QStringLiteral(" FROM ") +
            EventLogTableName();
    // A root id of 0 or less selects the events of all roots. The same test decides below whether
    // the path condition starts with WHERE or continues with "and".
    if (rootId > 0)
        q.SQL += QStringLiteral(" WHERE ROOT_ID=") + Num(rootId);
    if (!pathPattern.isEmpty()) {
        // With its own escape character MySQL's LIKE no longer takes the
        // backslash as one: every character but "*" stands for itself.
        q.SQL += (rootId > 0 ? QStringLiteral(" and ") : QStringLiteral(" WHERE ")) +
                 QStringLiteral(" ORIGINALPATH like (?)") + LikeEscapeClause(dialect);
        // The pattern travels as a bound value, so quotes in a path cannot break the statement. It
        // is the only placeholder and the only entry in Values; both are added in this branch so
        // that their numbers agree.
        q.Values << WildcardsToLikeText(pathPattern, false, dialect);
    }
    return q;
}

QString GetSetFoldersDeletionTimeQuery(const QString& prefix, const QList<int>& ids, TDateTime time)
{
    // The ids may not be empty, since "in ()" is no valid SQL. Except on Access, a time of 0 would
    // still make the folders count as deleted, because the condition there looks for null.
    return QStringLiteral("UPDATE ") + FO(prefix) + QStringLiteral(" SET DELETION_TIME = ") +
           TimeToSQLText(time) + QStringLiteral(" WHERE FO_ID in (") +
           TFileIDs(ids.begin(), ids.end()).ToSQLString() + ')';
}

QString GetMarkUndetectedDeletedQuery(TDBType dialect, TDBTableType tableType, const QString& prefix,
                                      int left, int right, TDateTime time)
{
    QString table, l, r;
    if (tableType == tt_folders) {
        table = FO(prefix);
        l = QStringLiteral("NS_LEFT");
        r = QStringLiteral("NS_RIGHT");
    } else if (tableType == tt_files) {
        table = FI(prefix);
        // Files have no interval of their own, only their folder's left number, so both ends of
        // the range are tested on that one column. A folder has to lie inside the range with its
        // left and right numbers.
        l = r = QStringLiteral("PARENT_NSLEFT");
    } else {
        throw EUnknownEnumException(QStringLiteral("TDBTableType"), tableType);
    }
    // Only rows without a deletion time are touched. Otherwise each further scan would overwrite
    // the time at which a missing file or folder was first noticed.
    QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET DELETION_TIME = ") +
                  TimeToSQLText(time) + QStringLiteral(" WHERE ") +
                  DetectedWhileScanSQL(dialect, tableType, true) + QStringLiteral(" and DELETION_TIME ") +
                  NullTestSQL(dialect, false, false);
    // Both ends at -1 mean the whole table. This differs from NestedSetRangeCondition, where -2
    // marks an open end.
    if (!(left == -1 && right == -1))
        sql += QStringLiteral(" and ") + l + QStringLiteral(">=") + Num(left) + QStringLiteral(" and ") + r +
               QStringLiteral("<=") + Num(right);
    return sql;
}

QString GetMarkUndetectedFoldersDeletedQuery(TDBType dialect, const QString& prefix, int left, int right,
                                             TDateTime time)
{
    return GetMarkUndetectedDeletedQuery(dialect, tt_folders, prefix, left, right, time);
}

QString GetMarkUndetectedFilesDeletedQuery(TDBType dialect, const QString& prefix, int left, int right,
                                           TDateTime time)
{
    return GetMarkUndetectedDeletedQuery(dialect, tt_files, prefix, left, right, time);
}

QString GetClearDetectedFlagOfDeletedFoldersQuery(TDBType dialect, const QString& prefix)
{
    // Subtracting 1 clears the lowest bit only because the condition guarantees that it is set: 5
    // becomes 4. On a row without the mark, 4 would become 3 and spoil the other flags.
    return QStringLiteral("UPDATE ") + FO(prefix) + QStringLiteral(" SET FLAGS=FLAGS-1 WHERE ") +
           DetectedWhileScanSQL(dialect, tt_folders, false) + QStringLiteral(" and ") +
           DeletedCondition(dialect);
}

QString GetLiveFoldersUnderDeletedQuery(TDBType dialect, const QString& prefix)
{
    // Finds only direct children of deleted folders. A live folder deeper down shows up once its
    // own parent has been marked deleted, so a whole subtree takes repeated rounds.
    return QStringLiteral("SELECT FO_ID FROM ") + TableAlias(FO(prefix), QStringLiteral("sf"), dialect) +
           QStringLiteral(" WHERE ") + NotDeletedCondition(dialect, QStringLiteral("sf")) +
           QStringLiteral(" and sf.PARENT_ID in (SELECT FO_ID FROM ") +
           TableAlias(FO(prefix), QStringLiteral("pf"), dialect) + QStringLiteral(" WHERE ") +
           DeletedCondition(dialect, QStringLiteral("pf")) + ')';
}

QString GetMaxOverflowingChildNSRightQuery(TDBType dialect, const QString& prefix)
{
    // In a nested set a parent's right number may not be below that of its child. With a parent at
    // 20 and a child at 25 this gives 25, a number GetPropagateNSRightQuery can take. When nothing
    // overflows, MAX still returns one row, holding null.
    return QStringLiteral("SELECT MAX(cf.NS_RIGHT) FROM ") +
           TableAlias(FO(prefix), QStringLiteral("pf"), dialect) + QStringLiteral(" INNER JOIN ") +
           TableAlias(FO(prefix), QStringLiteral("cf"), dialect) +
           QStringLiteral(" ON (pf.FO_ID=cf.PARENT_ID)") + QStringLiteral(" WHERE pf.NS_RIGHT<cf.NS_RIGHT");
}

QString GetRefreshFilesParentNSLeftQuery(TDBType dialect, const QString& prefix)
{
    const QString fi = TableAlias(FI(prefix), QStringLiteral("fi"), dialect);
    const QString fo = TableAlias(FO(prefix), QStringLiteral("fo"), dialect);
    const QString on = QStringLiteral(" (fi.PARENT_ID = fo.FO_ID) ");
    switch (dialect) {
    case MS_ACCESS:
    case MY_SQL:
        // Access and MySQL update through a comma join, so a file whose folder is missing keeps
        // its old number.
        return QStringLiteral("UPDATE ") + fi + QStringLiteral(", ") + fo +
               QStringLiteral(" SET fi.PARENT_NSLEFT = fo.NS_LEFT ") + QStringLiteral(" WHERE ") + on;
    case IBM_DB2:
    case FIREBIRD:
        // Without a join the number is fetched by a subquery for each row. There is no outer
        // WHERE, so every file row is written, and one without a folder gets null.
        return QStringLiteral("UPDATE ") + fi + QStringLiteral(" SET fi.PARENT_NSLEFT = ") +
               QStringLiteral(" (SELECT fo.NS_LEFT ") + QStringLiteral(" FROM ") + fo +
               QStringLiteral(" WHERE ") + on + ')';
    case ORACLE:
        // Oracle does not take a join in UPDATE, so MERGE stands in for it. ON needs brackets
        // there, which the condition already brings along.
        return QStringLiteral("MERGE INTO ") + fi + QStringLiteral(" USING ") +
               TableAlias(QStringLiteral("(SELECT FO_ID, NS_LEFT FROM ") + FO(prefix) + ')',
                          QStringLiteral("fo"), dialect) +
               QStringLiteral(" ON ") + on + QStringLiteral(" WHEN MATCHED THEN UPDATE ") +
               QStringLiteral(" SET fi.PARENT_NSLEFT = fo.NS_LEFT ");
    default:
        return QStringLiteral("UPDATE fi  SET fi.PARENT_NSLEFT = fo.NS_LEFT  FROM ") + fi +
               QStringLiteral(" INNER JOIN ") + fo + QStringLiteral(" ON ") + on;
    }
}

QString GetRefreshStaleFilesParentNSLeftQuery(TDBType dialect, const QString& prefix, int checkFrom)
{
    const QString fi = TableAlias(FI(prefix), QStringLiteral("fi"), dialect);
    const QString fo = TableAlias(FO(prefix), QStringLiteral("fo"), dialect);
    const QString on = QStringLiteral(" (fi.PARENT_ID = fo.FO_ID) ");
    // Firebird and DB2 have no joined form here, so the folder's number is spelled as a subquery
    // wherever the others can name fo.NS_LEFT.
    const bool joined = dialect != FIREBIRD && dialect != IBM_DB2;
    const QString folderLeft =
        joined ? QStringLiteral("fo.NS_LEFT")
               : QStringLiteral("(SELECT fo.NS_LEFT FROM ") + fo + QStringLiteral(" WHERE ") + on + ')';
    // Only rows that lost their number, or whose number may have moved, are
    // compared; only rows that differ are written.
    QString stale = QStringLiteral("(fi.PARENT_NSLEFT") + NullTestSQL(dialect, false, false);
    // The largest int means that only rows without a number are repaired, and the smallest that
    // every row is compared. With 50, rows without a number are taken, and those at 50 or above if
    // they differ from their folder. On Access "without a number" means 0.
    if (checkFrom != std::numeric_limits<int>::max()) {
        stale += QStringLiteral(" or (");
        if (checkFrom != std::numeric_limits<int>::min())
            stale += QStringLiteral("fi.PARENT_NSLEFT>=") + Num(checkFrom) + QStringLiteral(" and ");
        stale += QStringLiteral("fi.PARENT_NSLEFT<>") + folderLeft + ')';
    }
    stale += ')';
    if (dialect == FIREBIRD && checkFrom != std::numeric_limits<int>::max()) {
        // Driven by the folders that may have moved, through the key index
        // of PARENT_ID, instead of a look-up per file row; the rows without
        // a number below them are the other form's.
        QString moved = QStringLiteral("(SELECT FO_ID, NS_LEFT FROM ") + FO(prefix);
        if (checkFrom != std::numeric_limits<int>::min())
            moved += QStringLiteral(" WHERE NS_LEFT>=") + Num(checkFrom);
        // The bound applies to the folder's present number here, while the other dialects apply it
        // to the number stored in the file row. The condition after MATCHED keeps rows that are
        // already right from being written.
        return QStringLiteral("MERGE INTO ") + fi + QStringLiteral(" USING ") +
               TableAlias(moved + ')', QStringLiteral("fo"), dialect) + QStringLiteral(" ON ") + on +
               QStringLiteral(" WHEN MATCHED AND (fi.PARENT_NSLEFT is null or fi.PARENT_NSLEFT<>fo.NS_LEFT) "
                              "THEN UPDATE SET PARENT_NSLEFT = fo.NS_LEFT");
    }
    switch (dialect) {
    case MS_ACCESS:
    case MY_SQL:
        return QStringLiteral("UPDATE ") + fi + QStringLiteral(", ") + fo +
               QStringLiteral(" SET fi.PARENT_NSLEFT = fo.NS_LEFT WHERE ") + on + QStringLiteral(" and ") +
               stale;
    case IBM_DB2:
    case FIREBIRD:
        // Firebird comes here only when checkFrom is the largest int, so its condition is just the
        // null test; the other cases have returned above.
        return QStringLiteral("UPDATE ") + fi + QStringLiteral(" SET fi.PARENT_NSLEFT = ") + folderLeft +
               QStringLiteral(" WHERE ") + stale;
    case ORACLE:
        // The filter follows the UPDATE part instead of going into ON, which keeps the join itself
        // down to the key.
        return QStringLiteral("MERGE INTO ") + fi + QStringLiteral(" USING ") +
               TableAlias(QStringLiteral("(SELECT FO_ID, NS_LEFT FROM ") + FO(prefix) + ')',
                          QStringLiteral("fo"), dialect) +
               QStringLiteral(" ON ") + on +
               QStringLiteral(" WHEN MATCHED THEN UPDATE SET fi.PARENT_NSLEFT = fo.NS_LEFT WHERE ") + stale;
    default:
        return QStringLiteral("UPDATE fi SET fi.PARENT_NSLEFT = fo.NS_LEFT FROM ") + fi +
               QStringLiteral(" INNER JOIN ") + fo + QStringLiteral(" ON ") + on + QStringLiteral(" WHERE ") +
               stale;
    }
}

// Lifts the right number of each parent that has a child ending at nsRight. The parent's old
// number is not compared, so the value should be one known to exceed it. A parent at 20 with a
// child at 25 becomes 25 and may then overflow its own parent, which needs another run.
QString GetPropagateNSRightQuery(int nsRight, TDBType dialect, const QString& prefix)
{
    const QString n = Num(nsRight);
    const QString pf = TableAlias(FO(prefix), QStringLiteral("pf"), dialect);
    const QString cf = TableAlias(FO(prefix), QStringLiteral("cf"), dialect);
    const QString on = QStringLiteral(" (pf.FO_ID=cf.PARENT_ID) ");
    switch (dialect) {
    case MS_ACCESS:
    case MY_SQL:
        return QStringLiteral("UPDATE ") + pf + QStringLiteral(", ") + cf +
               QStringLiteral(" SET pf.NS_RIGHT=cf.NS_RIGHT ") + QStringLiteral(" WHERE ") + on +
               QStringLiteral(" and (cf.NS_RIGHT=") + n + ')';
    case ORACLE:
        return QStringLiteral("MERGE INTO ") + pf + QStringLiteral(" USING ") +
               TableAlias(QStringLiteral("(SELECT NS_RIGHT, PARENT_ID FROM ") + FO(prefix) + ')',
                          QStringLiteral("cf"), dialect) +
               QStringLiteral(" ON (") + on + QStringLiteral(" and (cf.NS_RIGHT=") + n +
               QStringLiteral("))") + QStringLiteral(" WHEN MATCHED THEN UPDATE ") +
               QStringLiteral(" SET pf.NS_RIGHT=cf.NS_RIGHT ");
    case IBM_DB2:
    case FIREBIRD: {
        const QString child = QStringLiteral(" FROM ") + cf + QStringLiteral(" WHERE ") + on +
                              QStringLiteral(" and (cf.NS_RIGHT=") + n + ')';
        // MAX keeps the subquery to one value even if several children match. EXISTS limits the
        // update to parents with such a child; without it all the others would have their right
        // number set to null.
        return QStringLiteral("UPDATE ") + pf + QStringLiteral(" SET pf.NS_RIGHT=") +
               QStringLiteral(" (SELECT MAX(cf.NS_RIGHT) ") + child + ')' +
               QStringLiteral(" WHERE EXISTS (SELECT 1 ") + child + ')';
    }
    default:
        return QStringLiteral("UPDATE pf  SET pf.NS_RIGHT=cf.NS_RIGHT  FROM ") + pf +
               QStringLiteral(" INNER JOIN ") + cf + QStringLiteral(" ON ") + on +
               QStringLiteral(" WHERE cf.NS_RIGHT=") + n;
    }
}

QString GetResetUndetectedFilesQuery(TDBType dialect, const QString& prefix)
{
    const QString fi = TableAlias(FI(prefix), QStringLiteral("fi"), dialect);
    const QString fo = TableAlias(FO(prefix), QStringLiteral("fo"), dialect);
    const QString notDetected = DetectedWhileScanSQL(dialect, tt_folders, true, QStringLiteral("fo"));
    // Files in a folder that was not detected cannot count as detected themselves. The mark is
    // tested on the folder, so fo has to supply FLAGS wherever this condition is used.
    const QString c = QStringLiteral(" (fi.PARENT_ID = fo.FO_ID and ") + notDetected + QStringLiteral(") ");
    switch (dialect) {
    case MS_ACCESS:
    case MY_SQL:
        return QStringLiteral("UPDATE ") + fi + QStringLiteral(", ") + fo +
               QStringLiteral(" SET fi.DETECTEDWHILESCAN=0 ") + QStringLiteral(" WHERE ") + c;
    case IBM_DB2:
    case FIREBIRD:
        // The bracket opened inside the TableAlias argument is closed only at the end of the
        // statement, so the alias lands inside the subquery, where the condition on fo needs it.
        return QStringLiteral("UPDATE ") + fi + QStringLiteral(" SET fi.DETECTEDWHILESCAN=0 ") +
               QStringLiteral(" WHERE fi.PARENT_ID in ") +
               TableAlias(QStringLiteral(" (SELECT FO_ID FROM ") + FO(prefix), QStringLiteral("fo"),
                          dialect) +
               QStringLiteral(" WHERE ") + notDetected + ')';
    case ORACLE:
        // FLAGS has to be in the inner select although it is not copied, because the ON condition
        // reads it.
        return QStringLiteral("MERGE INTO ") + fi + QStringLiteral(" USING ") +
               TableAlias(QStringLiteral("(SELECT FO_ID, FLAGS FROM ") + FO(prefix) + ')',
                          QStringLiteral("fo"), dialect) +
               QStringLiteral(" ON ") + c + QStringLiteral(" WHEN MATCHED THEN UPDATE ") +
               QStringLiteral(" SET fi.DETECTEDWHILESCAN=0 ");
    default:
        return QStringLiteral("UPDATE fi  SET fi.DETECTEDWHILESCAN=0  FROM ") + fi +
               QStringLiteral(" INNER JOIN ") + fo + QStringLiteral(" ON ") + c;
    }
}

QString GetResetChangedUndetectedFilesQuery(TDBType dialect, const QString& prefix)
{
    const QString notDetected = DetectedWhileScanSQL(dialect, tt_folders, true, QStringLiteral("fo"));
    // Adds that the file still carries the mark, so rows already at 0 are not written again.
    const QString stillDetected = DetectedWhileScanSQL(dialect, tt_files, false, QStringLiteral("fi"));
    switch (dialect) {
    case FIREBIRD:
        // Driven by the few undetected folders through the key index of
        // PARENT_ID, instead of a look-up per file row.
        return QStringLiteral("MERGE INTO ") + TableAlias(FI(prefix), QStringLiteral("fi"), dialect) +
               QStringLiteral(" USING ") +
               TableAlias(QStringLiteral("(SELECT FO_ID FROM ") + FO(prefix) + QStringLiteral(" fo WHERE ") +
                              notDetected + ')',
                          QStringLiteral("fo"), dialect) +
               QStringLiteral(" ON (fi.PARENT_ID = fo.FO_ID) WHEN MATCHED AND ") + stillDetected +
               QStringLiteral(" THEN UPDATE SET DETECTEDWHILESCAN=0");
    case MS_ACCESS:
    case MY_SQL:
    case IBM_DB2:
        // These forms of the base statement already end in a WHERE part, so the extra condition
        // continues it. A change to how GetResetUndetectedFilesQuery ends has to be followed here.
        return GetResetUndetectedFilesQuery(dialect, prefix) + QStringLiteral(" and ") + stillDetected;
    default:
        // For Oracle and SQL Server the base statement ends without a WHERE, after the SET part or
        // the join, so one is opened here.
        return GetResetUndetectedFilesQuery(dialect, prefix) + QStringLiteral(" WHERE ") + stillDetected;
    }
}

QString GetClearDetectedFlagOfChildrenQuery(TDBType dialect, const QString& prefix)
{
    // On Oracle the mask -1 -1 is -2, every bit but the lowest, so 5 becomes 4 and 4 stays 4. The
    // other dialects subtract, which is right only because the condition admits just folders that
    // have the bit set.
    const QString s = dialect == ORACLE ? QStringLiteral(" SET sf.FLAGS=bitand(sf.FLAGS, (-1 -1)) ")
                                        : QStringLiteral(" SET sf.FLAGS=sf.FLAGS-1 ");
    const QString sfDetected = DetectedWhileScanSQL(dialect, tt_folders, false, QStringLiteral("sf"));
    const QString pfNotDetected = DetectedWhileScanSQL(dialect, tt_folders, true, QStringLiteral("pf"));
    // Takes marked folders whose parent is unmarked. Once cleared, they are unmarked parents
    // themselves, so reaching the levels below may take further runs until no row changes.
    const QString c = QStringLiteral("((sf.PARENT_ID=pf.FO_ID) and ") + sfDetected + QStringLiteral(" and ") +
                      pfNotDetected + ')';
    const QString sf = TableAlias(FO(prefix), QStringLiteral("sf"), dialect);
    const QString pf = TableAlias(FO(prefix), QStringLiteral("pf"), dialect);
    switch (dialect) {
    case MS_ACCESS:
    case MY_SQL:
        return QStringLiteral("UPDATE ") + sf + QStringLiteral(", ") + pf + s + QStringLiteral(" WHERE ") + c;
    case IBM_DB2:
    case ORACLE:
    case FIREBIRD:
        // The parent is looked up by a subquery here, so the joined condition cannot be used. The
        // test of the folder's own mark has to be repeated outside, or the subtraction would also
        // hit unmarked rows.
        return QStringLiteral("UPDATE ") + sf + s + QStringLiteral(" WHERE ") + sfDetected +
               QStringLiteral(" AND ") + QStringLiteral("sf") + QStringLiteral(".PARENT_ID in ") +
               QStringLiteral(" (SELECT FO_ID FROM ") + pf + QStringLiteral(" WHERE ") + pfNotDetected + ')';
    default:
        return QStringLiteral("UPDATE sf ") + s + QStringLiteral(" FROM ") + sf +
               QStringLiteral(" INNER JOIN ") + pf + QStringLiteral(" ON ") + c;
    }
}

/*
 * Turns search criteria for files into SQL conditions, into readable or HTML labels, and into XML
 * and back. Each option holds a column, an operator and a value and writes one condition; a
 * collection joins them with "and" or "or", and a saved search pairs such a collection with a
 * name. The conditions refer to the aliases fi (files) and fv (file versions), so the query around
 * them has to provide these. Dialect and case sensitivity come in through a TSearchSQLContext, of
 * which one process-wide copy is kept under a lock. Texts from the criteria are marked for
 * binding, while numbers and dates are written into the SQL.
 */
#include "SearchOptions.h"

#include "BoundTexts.h"
#include "DBSchema.h"
#include "DBUtils.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "Exceptions.h"
#include "FolderFullPath.h"
#include "FormatSettings.h"
#include "HierarchicalEnumerator.h"
#include "PatternMatching.h"
#include "SchemaSQL.h"

#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>

namespace {

// Guards gContext. Current and SetCurrent copy the whole context under this lock, so a caller
// works with a consistent snapshot that a later SetCurrent doesn't change.
QMutex gContextLock;
TSearchSQLContext gContext;

// Bit 10 of the attributes (1 << 10 = 1024). ExcludeReparsePoints compares an option's whole bit
// value with it.
constexpr qint64 ReparsePointAttribute = 0x400;

// For fixed texts of this code, such as the backslash in MatchFormExpression, which goes through
// the dialect's own quoting. Texts from the criteria take Bound instead.
QString Literal(const QString& text, TDBType dialect)
{
    return TDbUtils::SqlTextLiteral(text, dialect);
}

// A value of the criteria (outside text): bound when the statement runs.
QString Bound(const QString& text, TDBType dialect)
{
    return BoundTexts::Mark(text, dialect);
}

QString DateLabel(TDateTime t)
{
    const TFormatSettings settings = TFormatSettings::FromSystemLocale();
    return FormatDateTime(settings.ShortDateFormat, t, settings);
}

// The column side of a comparison that ignores case. The value side has to be upper-cased under
// the same CaseSensitive flag, otherwise UPPER(name) would be compared with a mixed-case text and
// miss it.
QString WrapUpper(const QString& expression, const TSearchSQLContext& c)
{
    if (!c.CaseSensitive)
        return expression;
    return (c.Dialect == MS_ACCESS ? QStringLiteral("UCASE(") : QStringLiteral("UPPER(")) + expression + ')';
}

// Joins two SQL expressions, not two values. Both go in through one arg call, which fills the
// places in a single pass, so a "%2" inside the first expression isn't mistaken for a marker.
QString PathExpression(const QString& folderPart, const QString& namePart, TDBType dialect)
{
    switch (dialect) {
    case MS_SQL_SERVER:
    case MS_ACCESS:
        return QStringLiteral(" %1 + %2 ").arg(folderPart, namePart);
    case FIREBIRD:
        return QStringLiteral(" %1 || %2 ").arg(folderPart, namePart);
    default:
        return QStringLiteral(" CONCAT(%1, %2) ").arg(folderPart, namePart);
    }
}

// A text column as patterns are matched against it: every "\" written "/",
// upper-cased on a case-sensitive database when asked.
QString MatchFormExpression(const QString& column, const TSearchSQLContext& c, bool upperCase)
{
    // With upper-casing on a case-sensitive database, c:\Temp is compared as C:/TEMP; without it
    // as c:/Temp. Patterns must therefore use "/" as well.
    return "REPLACE(" + (upperCase ? WrapUpper(column, c) : column) + ", " +
           Literal(QStringLiteral("\\"), c.Dialect) + ", '/')";
}

// A folder's path (in match form) with its delimiter: stored paths end in
// none, but a root's path may ("/").
QString FolderWithDelimiter(const QString& path, TDBType dialect)
{
    // A stored path "C:/Data" becomes "C:/Data/", while "/" stays "/" instead of turning into
    // "//". The choice is made in the database for each row, with IIF on Access and CASE
    // elsewhere.
    const QString withDelimiter = PathExpression(path, QStringLiteral("'/'"), dialect);
    const QString endsInDelimiter = path + " like '%/'" + LikeEscapeClause(dialect);
    if (dialect == MS_ACCESS)
        return "IIF(" + endsInDelimiter + ", " + path + ", " + withDelimiter + ")";
    return "(CASE WHEN " + endsInDelimiter + " THEN " + path + " ELSE " + withDelimiter + " END)";
}

// A condition on a folder's path, made by pTest from the column that holds
// it: FULL_PATH where the path fits, LONG_FULL_PATH where it does not (the
// path is then NULL in FULL_PATH). Each side is false, never unknown, for
// the rows of the other, so the condition can also be negated.
QString FolderPathTest(const std::function<QString(const QString&)>& pTest)
{
    // The test is built twice, once for each column, so every bound value inside it is marked
    // twice too. The callback must give the same condition both times apart from the column name.
    return "((fo.FULL_PATH is not null and " + pTest(QStringLiteral("fo.FULL_PATH")) +
           ") or (fo.FULL_PATH is null and " + pTest(QStringLiteral("fo.") + FolderFullPath::LongColumn) + "))";
}

// The condition that a text expression in match form matches one mask of a
// pattern (see TPathPatterns::GivenPatternMasks): each LIKE carries its own
// escape clause, so the masks of a list can stand in any order.
QString PatternCondition(const QString& text, const QString& mask, const TSearchSQLContext& c)
{
    // Set by PlainMasksOfMask when the mask also stands for names without a dot; that adds one
    // more alternative to the "or" list below.
    bool withoutDot = false;
    QStringList parts;
    for (const QString& plain : TPathPatterns::PlainMasksOfMask(mask, withoutDot)) {
        QString like = PatternToLikeText(plain, false, soLike, c.Dialect);
        // The text side is already upper-cased by MatchFormExpression under the same flag, so the
        // pattern has to follow.
        if (c.CaseSensitive)
            like = like.toUpper();
        parts << text + " like " + Bound(like, c.Dialect) + LikeEscapeClause(c.Dialect);
    }
    if (withoutDot)
        parts << text + " not like '%.%'" + LikeEscapeClause(c.Dialect);
    // A mask that yields no alternative matches nothing. Both results are enclosed in parentheses,
    // which lets the caller put "not " in front and negate the whole condition.
    if (parts.isEmpty())
        return QStringLiteral("(1=0)");
    return "(" + parts.join(QStringLiteral(" or ")) + ")";
}

} // namespace

TSearchSQLContext TSearchSQLContext::Current()
{
    QMutexLocker lock(&gContextLock);
    return gContext;
}

void TSearchSQLContext::SetCurrent(const TSearchSQLContext& context)
{
    QMutexLocker lock(&gContextLock);
    gContext = context;
}

// Decides whether "empty" is tested as a text or as a number, both in the SQL and in the labels.
bool IsTextColumn(TViewType column)
{
    return column == vt_Name || column == vt_FullPath || column == vt_Owner || column == vt_FileType ||
           column == vt_Annotation;
}

// Most results are infix texts to be set between column and value. The two emptiness operators are
// different: they give a complete test, so the callers append no value after them.
QString SearchOperatorSQLText(TSearchOperator op, TViewType column, TDBType dialect)
{
    switch (op) {
    case soEqual:
        return QStringLiteral("=");
    case soLowerEqual:
        return QStringLiteral("<=");
    case soHigherEqual:
        return QStringLiteral(">=");
    case soLower:
        return QStringLiteral("<");
    case soHigher:
        return QStringLiteral(">");
    case soNotEqual:
        return QStringLiteral("<>");
    case soIn:
        return QStringLiteral(" in ");
    case soIsEmpty:
        return NullTestSQL(dialect, false, IsTextColumn(column));
    case soIsNotEmpty:
        return NullTestSQL(dialect, true, IsTextColumn(column));
    case soLike:
        return QStringLiteral(" like ");
    // TSearchOptionAttributesHM doesn't use this text; it builds its condition with BitTestSQL.
    case soBitWiseAnd:
        switch (dialect) {
        case MS_SQL_SERVER:
        case MY_SQL:
            return QStringLiteral(" & ");
        case ORACLE:
            return QStringLiteral(" bitand ");
        case FIREBIRD:
            return QStringLiteral(" BIN_AND ");
        default:
            return QStringLiteral(" mod ");
        }
    case soBetween:
        return QStringLiteral(" between ");
    case soNotBetween:
        return QStringLiteral(" not between ");
    case soNotLike:
        return QStringLiteral(" not like ");
    case soNotIn:
        return QStringLiteral(" not in ");
    default:
        return QString();
    }
}

QString SearchOperatorLabel(TSearchOperator op, TViewType column)
{
    switch (op) {
    case soIn:
    case soBitWiseAnd:
        return QStringLiteral("in");
    case soIsEmpty:
        return IsTextColumn(column) ? QStringLiteral("= ''") : QStringLiteral("= 0");
    case soIsNotEmpty:
        return IsTextColumn(column) ? QStringLiteral("<> ''") : QStringLiteral("<> 0");
    case soLike:
        return QStringLiteral("like");
    case soBetween:
        return QStringLiteral("between");
    case soNotBetween:
        return QStringLiteral("not between");
    case soNotLike:
        return QStringLiteral("not like");
    case soNotIn:
        return QStringLiteral("not in");
    case soNone:
        return QString();
    default:
        // What is left here are the plain comparisons, whose text is the same in every dialect, so
        // UNDEF is enough.
        return SearchOperatorSQLText(op, column, UNDEF);
    }
}

// Only the operators containing "<" or ">" need escaping for HTML; the others take their normal
// label.
QString SearchOperatorHTML(TSearchOperator op, TViewType column)
{
    switch (op) {
    case soLowerEqual:
        return QStringLiteral("&lt;=");
    case soHigherEqual:
        return QStringLiteral("&gt;=");
    case soLower:
        return QStringLiteral("&lt;");
    case soHigher:
        return QStringLiteral("&gt;");
    case soNotEqual:
        return QStringLiteral("&lt;&gt;");
    case soIsNotEmpty:
        return IsTextColumn(column) ? QStringLiteral("&lt;&gt; '' ") : QStringLiteral("&lt;&gt; 0 ");
    default:
        return SearchOperatorLabel(op, column);
    }
}

// The operators form pairs of exact complements ("<=" and ">", ">=" and "<"), so negating twice
// returns the first one. An operator without a partner, such as soBitWiseAnd, gives soNone.
TSearchOperator NegateSearchOperator(TSearchOperator op)
{
    switch (op) {
    case soEqual:
        return soNotEqual;
    case soNotEqual:
        return soEqual;
    case soLowerEqual:
        return soHigher;
    case soHigher:
        return soLowerEqual;
    case soHigherEqual:
        return soLower;
    case soLower:
        return soHigherEqual;
    case soIsEmpty:
        return soIsNotEmpty;
    case soIsNotEmpty:
        return soIsEmpty;
    case soLike:
        return soNotLike;
    case soNotLike:
        return soLike;
    case soBetween:
        return soNotBetween;
    case soNotBetween:
        return soBetween;
    case soIn:
        return soNotIn;
    case soNotIn:
        return soIn;
    default:
        return soNone;
    }
}

QString FilePropertyLabelStr(TFilePropertyHM property)
{
    switch (property) {
    case fpName:
        return QStringLiteral("Name");
    case fpFileType:
        return QStringLiteral("File Type");
    case fpRealSize:
        return QStringLiteral("Size");
    case fpAllocatedSize:
        return QStringLiteral("Allocated");
    case fpLastAccessTime:
        return QStringLiteral("Last Accessed");
    case fpLastWriteTime:
        return QStringLiteral("Last Modified");
    case fpCreationTime:
        return QStringLiteral("Creation Date");
    case fpAttributes:
        return QStringLiteral("Attributes");
    case fpOwner:
        return QStringLiteral("Owner");
    case fpAnnotation:
        return QStringLiteral("Annotation");
    case fpHardlinks:
        return QStringLiteral("Hardlinks");
    case fpFullPath:
        return QStringLiteral("Full Path");
    default:
        // Reached by fpNone too, so a view type that ViewTypeToFileProperty can't translate raises
        // here when its label is asked for.
        throw EUnknownEnumException("TFilePropertyHM", static_cast<int>(property));
    }
}

// Not reversible for every value: fpAttributes, fpCompressed and fpTemporary all become
// vt_Attributes, which ViewTypeToFileProperty turns back into fpAttributes. Unknown properties
// fall back to the name column.
TViewType FilePropertyToViewType(TFilePropertyHM property)
{
    switch (property) {
    case fpName:
        return vt_Name;
    case fpFileType:
        return vt_FileType;
    case fpRealSize:
        return vt_Size;
    case fpAllocatedSize:
        return vt_Alloc;
    case fpLastAccessTime:
        return vt_LastAccess;
    case fpLastWriteTime:
        return vt_LastChange;
    case fpCreationTime:
        return vt_CreationDate;
    case fpAttributes:
    case fpCompressed:
    case fpTemporary:
        return vt_Attributes;
    case fpOwner:
        return vt_Owner;
    case fpAnnotation:
        return vt_Annotation;
    case fpHardlinks:
        return vt_Hardlinks;
    case fpFullPath:
        return vt_FullPath;
    default:
        return vt_Name;
    }
}

TFilePropertyHM ViewTypeToFileProperty(TViewType viewType)
{
    switch (viewType) {
    case vt_Name:
        return fpName;
    case vt_FileType:
        return fpFileType;
    case vt_Size:
        return fpRealSize;
    case vt_Alloc:
        return fpAllocatedSize;
    case vt_LastAccess:
        return fpLastAccessTime;
    case vt_LastChange:
        return fpLastWriteTime;
    case vt_CreationDate:
        return fpCreationTime;
    case vt_Attributes:
        return fpAttributes;
    case vt_Owner:
        return fpOwner;
    case vt_Annotation:
        return fpAnnotation;
    case vt_Hardlinks:
        return fpHardlinks;
    case vt_FullPath:
        return fpFullPath;
    default:
        return fpNone;
    }
}

QString PatternToLikeText(const QString& pattern, bool strip, TSearchOperator op, TDBType dialect)
{
    // For any other operator the text is a plain value, in which "*" and "?" must stay as they
    // are.
    if (op != soLike && op != soNotLike)
        return pattern;
    QString text = WildcardsToLikeText(pattern, true, dialect);
    if (strip && (text.startsWith(QStringLiteral("%/")) || text.startsWith(QStringLiteral("%\\"))))
        text.remove(0, 2);
    return text;
}

// Gives the extension when a pattern means exactly one file type: "*.TXT" gives "txt", while
// "*.tar.gz", "*.c?" and "*." give an empty result. An empty result tells the caller that the
// pattern can't be replaced by a comparison of the file type.
QString ExactFileTypeOfPattern(const QString& pattern)
{
    if (!pattern.startsWith(QStringLiteral("*.")))
        return QString();
    const QString extension = pattern.mid(2);
    // An extension longer than FileTypeMaxLength can't be decided by the file type, so it is left
    // to the pattern.
    if (extension.isEmpty() || extension.size() > FileTypeMaxLength)
        return QString();
    // Where the scan's extension ends: at a ".", a delimiter or a ":".
    for (const QChar ch : extension)
        if (ch == '*' || ch == '?' || ch == '.' || ch == '/' || ch == '\\' || ch == ':')
            return QString();
    return extension.toLower();
}

// ---------------------------------------------------------------- criteria

QString TSearchOptionHM::ColumnReference(bool useCurrentData, const TSearchSQLContext& context,
                                         bool textComparison) const
{
    // These four columns are read from the files table even when the search runs on versions;
    // every other column comes from fv unless current data is asked for.
    const bool always = ViewType == vt_Name || ViewType == vt_CreationDate || ViewType == vt_FileType ||
                        ViewType == vt_Annotation;
    const QString alias = always || useCurrentData ? QStringLiteral("fi") : QStringLiteral("fv");
    const QString reference = alias + '.' + ViewTypeToColumnName(ViewType, useCurrentData);
    // Upper-casing is only wanted where a text value is compared. Emptiness tests, numbers and
    // dates ask for the bare column, and so does code that adds MatchFormExpression itself.
    return textComparison ? WrapUpper(reference, context) : reference;
}

QString TSearchOptionHM::ToString(bool, const QString&, const TSearchSQLContext&) const
{
    return QString();
}

QString TSearchOptionHM::LabelString() const
{
    return FilePropertyLabelStr(FileProperty()) + ' ' + OperatorLabelStr() + ' ' + OperationValueLabelStr();
}

QString TSearchOptionHM::HTMLString(bool bold) const
{
    QString property = FilePropertyLabelStr(FileProperty());
    QString op = SearchOperatorHTML(SearchOperator, ViewType);
    if (bold) {
        property = "<b>" + property + "</b>";
        op = "<b>" + op + "</b>";
    }
    return property + ' ' + op + ' ' + OperationValueLabelStr();
}

QString TSearchOptionStringHM::ToString(bool useCurrentData, const QString&, const TSearchSQLContext& c) const
{
    const QString op = SearchOperatorSQLText(SearchOperator, ViewType, c.Dialect);
    // An emptiness test has no value, and letter case doesn't matter to it.
    if (SearchOperator == soIsEmpty || SearchOperator == soIsNotEmpty)
        return ColumnReference(useCurrentData, c, false) + op;
    QString value = OperationValue;
    if (c.CaseSensitive)
        value = value.toUpper();
    return ColumnReference(useCurrentData, c, true) + op + Bound(value, c.Dialect);
}

// Chooses the display unit: the largest one whose factor still fits into the value. The factor is
// 1 shifted by ten times the unit's number, so 20971520 passes over 1073741824 and stops at
// 1048576, shown as 20 of that unit. Values that reach no factor, zero and negative ones included,
// keep suByte.
TSearchOptionIntHM::TSearchOptionIntHM(qint64 value, TSearchOperator op, TViewType viewType)
    : TSearchOptionHM(viewType, op), OperationValue(value)
{
    SizeType = suByte;
    for (TSizeUnit unit : {suTera, suGiga, suMega, suKilo}) {
        const qint64 factor = qint64(1) << (10 * static_cast<int>(unit));
        if (factor <= value) {
            SizeType = unit;
            break;
        }
    }
}

QString TSearchOptionIntHM::ToString(bool useCurrentData, const QString&, const TSearchSQLContext& c) const
{
    const QString op = SearchOperatorSQLText(SearchOperator, ViewType, c.Dialect);
    if (SearchOperator == soIsEmpty || SearchOperator == soIsNotEmpty)
        return ColumnReference(useCurrentData, c, false) + op;
    // A number can be written straight into the statement; it is the full byte value, whatever
    // SizeType says.
    return ColumnReference(useCurrentData, c, false) + op + QString::number(OperationValue);
}

QString TSearchOptionIntHM::OperationValueLabelStr() const
{
    // SizeType decides the unit, whereas decimals and the unit text follow the program-wide
    // default format.
    return TSizeFormat::Create(SizeType, TSizeFormat::Default.Decimals, TSizeFormat::Default.IncludeUnit)
        .Format(OperationValue);
}

QString TSearchOptionDateHM::ToString(bool useCurrentData, const QString&, const TSearchSQLContext& c) const
{
    return ColumnReference(useCurrentData, c, false) +
           SearchOperatorSQLText(SearchOperator, ViewType, c.Dialect) +
           TDateUtils::ToSQLString(OperationValue);
}

QString TSearchOptionDateHM::OperationValueLabelStr() const
{
    return DateLabel(OperationValue);
}

// Cuts the time of day off and goes back by whole days: with Now() at 45000.75 and a value of 365
// the start is 44635, a midnight. It is worked out anew at each call, so a kept search moves along
// with the calendar.
TDateTime TSearchOptionSinceDateHM::StartDay() const
{
    return std::floor(Now()) - OperationValue;
}

QString TSearchOptionSinceDateHM::ToString(bool useCurrentData, const QString&,
                                           const TSearchSQLContext& c) const
{
    return ColumnReference(useCurrentData, c, false) +
           SearchOperatorSQLText(SearchOperator, ViewType, c.Dialect) + TDateUtils::ToSQLString(StartDay());
}

QString TSearchOptionSinceDateHM::OperationValueLabelStr() const
{
    return DateLabel(StartDay());
}

QString TSearchOptionTwoDatesHM::ToString(bool useCurrentData, const QString&,
                                          const TSearchSQLContext& c) const
{
    // Two dates make sense only for the between operators; any other operator gives no condition.
    if (SearchOperator != soBetween && SearchOperator != soNotBetween)
        return QString();
    const QString column = ColumnReference(useCurrentData, c, false);
    const QString first = TDateUtils::ToSQLString(OperationValue1);
    const QString second = TDateUtils::ToSQLString(OperationValue2);
    // Access gets the range spelled out with comparisons. Both bounds belong to the range, as with
    // "between", so the negated form uses the strict "<" and ">". The parentheses keep its "or"
    // together when further conditions follow.
    if (c.Dialect == MS_ACCESS) {
        if (SearchOperator == soBetween)
            return "(" + column + " >= " + first + " and " + column + " <= " + second + ")";
        return "(" + column + " < " + first + " or " + column + " > " + second + ")";
    }
    return column + ' ' + SearchOperatorSQLText(SearchOperator, ViewType, c.Dialect) + ' ' + first + " and " +
           second;
}

QString TSearchOptionTwoDatesHM::OperationValueLabelStr() const
{
    return DateLabel(OperationValue1) + " and " + DateLabel(OperationValue2);
}

TSearchOptionTStringsHM::TSearchOptionTStringsHM(const QString& text, QChar separator, bool includeFolders,
                                                 TSearchOperator op, TViewType viewType)
    : TSearchOptionHM(viewType, op), IncludeFolders(includeFolders)
{
    // Splitting an empty text would give one empty entry; leaving the list empty avoids searching
    // for an empty name.
    if (!text.isEmpty())
        OperationValue = text.split(separator);
}

// Has four ways out: a value list for the "in" operators, a folder subquery when the folders alone
// decide, a subquery joining files and folders for masks on paths, and a direct test of the column
// for everything else.
QString TSearchOptionTStringsHM::ToString(bool useCurrentData, const QString& tablePrefix,
                                          const TSearchSQLContext& c) const
{
    const TDBType d = c.Dialect;
    const QString op = SearchOperatorSQLText(SearchOperator, ViewType, d);
    // Applies the flag that ColumnReference uses for its side of the comparison, so both sides
    // have the same case.
    auto upper = [&](const QString& s) { return c.CaseSensitive ? s.toUpper() : s; };
    if (SearchOperator == soIn || SearchOperator == soNotIn) {
        QStringList values;
        for (const QString& v : OperationValue)
            values << Bound(upper(v), d);
        return ColumnReference(useCurrentData, c, true) + op + " (" + values.join(", ") + ")";
    }
    if (SearchOperator != soLike && SearchOperator != soNotLike)
        return QString();
    // Every entry matches what the pattern lists match; "not like" keeps
    // what none of the entries matches.
    const bool like = SearchOperator == soLike;
    // A file is excluded only if it misses every mask, so the negated tests are joined with "and":
    // not A and not B.
    const QString join = like ? QStringLiteral(" or ") : QStringLiteral(" and ");
    auto joined = [&](const QStringList& parts) {
        // With no masks, "like" finds nothing and "not like" excludes nothing.
        if (parts.isEmpty())
            return like ? QStringLiteral("(1=0)") : QStringLiteral("(1=1)");
        return "(" + parts.join(join) + ")";
    };
    auto test = [&](const QString& text, const QString& mask) {
        const QString condition = PatternCondition(text, mask, c);
        return like ? condition : "not " + condition;
    };
    // One entry can hold several masks, so the entries are flattened first and each mask is tested
    // on its own.
    QStringList masks;
    for (const QString& v : OperationValue)
        masks << TPathPatterns::GivenPatternMasks(v);
    if (IncludeFolders && ViewType == vt_Name) {
        // A mask with a delimiter is meant for the file's path, any other
        // one for its name.
        bool wholeFolders = !masks.isEmpty();
        for (const QString& mask : masks) {
            bool withoutDot = false;
            for (const QString& plain : TPathPatterns::PlainMasksOfMask(mask, withoutDot))
                wholeFolders = wholeFolders && plain.endsWith(QStringLiteral("/*"));
            // A mask that also means names without a dot depends on the file name, so the folder
            // alone can't answer it.
            wholeFolders = wholeFolders && !withoutDot;
        }
        auto folder = [&](const QString& column) {
            return FolderWithDelimiter(MatchFormExpression(column, c, true), d);
        };
        QStringList parts;
        if (wholeFolders) {
            // Such a mask matches a file's path exactly when it matches its
            // folder's path with the delimiter: the folders decide.
            for (const QString& mask : masks)
                parts << FolderPathTest([&](const QString& column) { return test(folder(column), mask); });
            // This subquery reads the folders table only and needs no join with the files; the
            // outer row is linked through its PARENT_ID.
            return " fi.PARENT_ID in (SELECT FO_ID FROM " + FoldersTableName(tablePrefix) + " fo WHERE " +
                   joined(parts) + ") ";
        }
        // Masks are tested against the current name, whether the search runs on current data or on
        // versions.
        const QString name = MatchFormExpression(QStringLiteral("fi.CURRENT_NAME"), c, true);
        for (const QString& mask : masks)
            parts << (mask.contains('/') ? FolderPathTest([&](const QString& column) {
                return test(PathExpression(folder(column), name, d), mask);
            })
                                         : test(name, mask));
        // Inside the subquery fi is a second use of the files table that hides the outer fi; the
        // two are linked only by FI_ID.
        return " fi.FI_ID in (SELECT fi.FI_ID FROM " + FilesTableName(tablePrefix) + " fi, " +
               FoldersTableName(tablePrefix) + " fo WHERE fi.PARENT_ID=fo.FO_ID and " + joined(parts) + ") ";
    }
    // The column is asked for without upper-casing because MatchFormExpression adds it; otherwise
    // it would be applied twice.
    const QString column = MatchFormExpression(ColumnReference(useCurrentData, c, false), c, true);
    QStringList parts;
    for (QString mask : masks) {
        // A path pattern on a name means its last part.
        if (mask.startsWith(QStringLiteral("*/")))
            mask.remove(0, 2);
        parts << test(column, mask);
    }
    return joined(parts);
}

QString TSearchOptionTStringsHM::OperationValueLabelStr() const
{
    QStringList values;
    for (const QString& v : OperationValue)
        values << "'" + v + "'";
    return "(" + values.join(", ") + ")";
}

// Combines the bit numbers into one mask: {8} gives 256, {0, 1} gives 3, an empty list gives 0.
// Numbers outside 0 to 31 are ignored. The 64-bit type keeps bit 31 positive (2147483648).
qint64 TSearchOptionAttributesHM::BitValue() const
{
    qint64 value = 0;
    for (int bit : OperationValue)
        if (bit >= 0 && bit < 32)
            value |= qint64(1) << bit;
    return value;
}

QString TSearchOptionAttributesHM::ToString(bool useCurrentData, const QString&,
                                            const TSearchSQLContext& c) const
{
    const QString column = ColumnReference(useCurrentData, c, false);
    const TDBType d = c.Dialect;
    // These dialects test the combined mask in one expression; the others get one test for each
    // bit, joined with "and".
    if (d == MS_SQL_SERVER || d == ORACLE || d == MY_SQL || d == FIREBIRD)
        return BitTestSQL(column, BitValue(), Negate, d);
    QStringList tests;
    for (int bit : OperationValue)
        tests << BitTestSQL(column, qint64(1) << bit, Negate, d);
    return " ( " + tests.join(" AND ") + ")";
}

QString TSearchOptionAttributesHM::OperatorLabelStr() const
{
    return SearchOperatorLabel(Negate ? NegateSearchOperator(SearchOperator) : SearchOperator, ViewType);
}

QString TSearchOptionAttributesHM::OperationValueLabelStr() const
{
    QStringList captions;
    for (int bit : OperationValue)
        captions << FileAttributeToCaption(TAttributes(1) << bit);
    return "(" + captions.join(", ") + ")";
}

// Compares the length of folder path, delimiter and file name. "C:/Data" with "a.txt" counts 7 + 1
// + 5 = 13 characters, and "/" with "a.txt" counts 6, because the root already ends in its
// delimiter.
QString TSearchOptionFullPathHM::ToString(bool, const QString& tablePrefix, const TSearchSQLContext& c) const
{
    const QString length = FolderPathTest([&](const QString& column) {
        // No upper-casing here: only the length is of interest.
        const QString folder = FolderWithDelimiter(MatchFormExpression(column, c, false), c.Dialect);
        const QString path = PathExpression(folder, QStringLiteral("fi.CURRENT_NAME"), c.Dialect);
        return "(" + LengthExpression(path, c.Dialect) +
               SearchOperatorSQLText(SearchOperator, vt_FullPath, c.Dialect) + QString::number(OperationValue) +
               ")";
    });
    // Path and name are in two tables, hence the join inside the subquery; the outer query needs
    // only its fi alias.
    return " fi.FI_ID in (SELECT fi.FI_ID FROM " + FilesTableName(tablePrefix) + " fi, " +
           FoldersTableName(tablePrefix) + " fo WHERE fi.PARENT_ID=fo.FO_ID and " + length + ")";
}

// ---------------------------------------------------------------- collection

void TSearchOptionCollectionHM::Assign(const TSearchOptionCollectionHM& other)
{
    // Without this test, assigning a collection to itself would clear the items before they could
    // be copied.
    if (&other == this)
        return;
    fItems.clear();
    KonjunktiveJoin = other.KonjunktiveJoin;
    // Items are cloned, so later changes to one collection don't show in the other.
    for (const auto& item : other.fItems)
        fItems.push_back(item->Clone());
}

// Takes ownership. The returned pointer stays valid while the option is in the collection, even if
// more are added, because only the owning pointers are moved around. Assign and
// RemoveSearchOptions end its life.
TSearchOptionHM* TSearchOptionCollectionHM::Add(std::unique_ptr<TSearchOptionHM> option)
{
    fItems.push_back(std::move(option));
    return fItems.back().get();
}

TSearchOptionCollectionHM TSearchOptionCollectionHM::Predefined(TPredefinedSearches search)
{
    // The temporary files are the one search joined with "or": a file qualifies by its name or by
    // its attribute.
    TSearchOptionCollectionHM c(search != psTempFiles);
    switch (search) {
    case psOldestFiles:
        // Last changed before the midnight 365 days ago.
        c.Add(std::make_unique<TSearchOptionSinceDateHM>(365, soLower, vt_LastChange));
        break;
    case psBiggestFiles:
        // More than 20971520 bytes; a file of exactly that size isn't found.
        c.Add(std::make_unique<TSearchOptionIntHM>(20 * 1048576LL, soHigher, vt_Size));
        break;
    case psTempFiles:
        c.Add(std::make_unique<TSearchOptionTStringsHM>(
            QStringList{"*/TEMP/*", "*.TMP", "*~.*", "*.~*", "*.??~", "*.OLD", "FILE*.CHK", "CHKDSK.CHK",
                        "*.$$$", "*.---", "~*", "*/$NTUNINSTALL*$/*"},
            true, soLike, vt_Name));
        // Bit 8 is the value 256, the temporary attribute of Windows.
        c.Add(std::make_unique<TSearchOptionAttributesHM>(QList<int>{8}, false, soBitWiseAnd, vt_Attributes));
        break;
    case psLongPathFiles:
        // Finds paths of 255 characters and more, the limit included.
        c.Add(std::make_unique<TSearchOptionFullPathHM>(255, soHigherEqual));
        break;
    default:
        break;
    }
    return c;
}

QString TSearchOptionCollectionHM::ToString(bool useCurrentData, const QString& tablePrefix,
                                            const TSearchSQLContext& context) const
{
    // No options means no condition at all, so the caller has to cope with an empty text.
    if (fItems.empty())
        return QString();
    QStringList parts;
    for (const auto& item : fItems)
        parts << item->ToString(useCurrentData, tablePrefix, context);
    // An "or" list needs parentheses, otherwise an "and" that the surrounding query adds would
    // bind to a single alternative.
    QString sql = KonjunktiveJoin ? QString() : QStringLiteral("( ");
    sql += parts.join(KonjunktiveJoin ? QStringLiteral("  and  ") : QStringLiteral("  or  "));
    if (ExcludeReparsePoints())
        sql += " and " + AttributeNotSetSQL(ReparsePointAttribute, useCurrentData, context.Dialect,
                                            QStringLiteral("fv"), QStringLiteral("fi"));
    if (!KonjunktiveJoin)
        sql += QStringLiteral(" )");
    return sql;
}

QString TSearchOptionCollectionHM::ToLabelString() const
{
    QStringList parts;
    for (const auto& item : fItems)
        parts << item->LabelString();
    return parts.join(KonjunktiveJoin ? QStringLiteral("  and  ") : QStringLiteral("  or  "));
}

QString TSearchOptionCollectionHM::ToHTMLString(const QString& separator, bool bold) const
{
    QStringList parts;
    for (const auto& item : fItems)
        parts << item->HTMLString(bold);
    return parts.join(separator);
}

// Compares the SQL that both sides produce under one snapshot of the context, ignoring letter
// case. The order of the options therefore counts, and a missing collection equals an empty one.
bool TSearchOptionCollectionHM::Equals(const TSearchOptionCollectionHM* other) const
{
    if (!other)
        return IsEmpty();
    const TSearchSQLContext c = TSearchSQLContext::Current();
    return ToString(false, QString(), c).compare(other->ToString(false, QString(), c), Qt::CaseInsensitive) ==
           0;
}

bool TSearchOptionCollectionHM::IncludeFolders() const
{
    for (const auto& item : fItems)
        if (const auto* s = dynamic_cast<const TSearchOptionTStringsHM*>(item.get()); s && s->IncludeFolders)
            return true;
    return false;
}

// Only an option that negates exactly this one bit counts; one that combines it with other bits
// gives a different BitValue and isn't recognised.
bool TSearchOptionCollectionHM::ExcludeReparsePoints() const
{
    for (const auto& item : fItems)
        if (const auto* a = dynamic_cast<const TSearchOptionAttributesHM*>(item.get());
            a && a->Negate && a->BitValue() == ReparsePointAttribute)
            return true;
    return false;
}

// Without values, any text list on the column is enough; with values, the lists must agree in
// content and order.
bool TSearchOptionCollectionHM::StringsOptionExists(TViewType column, const QStringList* values) const
{
    for (auto it = fItems.rbegin(); it != fItems.rend(); ++it)
        if (const auto* s = dynamic_cast<const TSearchOptionTStringsHM*>(it->get());
            s && s->ViewType == column && (!values || s->OperationValue == *values))
            return true;
    return false;
}

// Returns the first match, with soNone accepting every operator. The collection keeps ownership of
// the result, which is null when nothing fits.
TSearchOptionHM* TSearchOptionCollectionHM::GetSearchOption(TViewType column, TSearchOperator op) const
{
    for (const auto& item : fItems)
        if (item->ViewType == column && (op == soNone || item->SearchOperator == op))
            return item.get();
    return nullptr;
}

// Like GetSearchOption, but the Negate flag has to match too, so set and unset attributes can be
// looked up separately.
TSearchOptionAttributesHM* TSearchOptionCollectionHM::GetAttributesSearchOptions(bool negate,
                                                                                 TSearchOperator op) const
{
    for (const auto& item : fItems)
        if (auto* a = dynamic_cast<TSearchOptionAttributesHM*>(item.get());
            a && a->ViewType == vt_Attributes && a->Negate == negate &&
            (op == soNone || a->SearchOperator == op))
            return a;
    return nullptr;
}

bool TSearchOptionCollectionHM::RemoveSearchOptions(TViewType column)
{
    bool removed = false;
    // Runs backwards, because erasing an item shifts only those behind it, which have been visited
    // already.
    for (int i = Count() - 1; i >= 0; --i)
        if (fItems[i]->ViewType == column) {
            fItems.erase(fItems.begin() + i);
            removed = true;
        }
    return removed;
}

// ---------------------------------------------------------------- XML form

namespace {

// Characters XML 1.0 does not allow become the replacement character.
QString XmlSafe(const QString& text)
{
    // One unit is replaced by one unit, so the length stays the same. Tab, line feed and carriage
    // return are kept. The replaced characters can't be restored when the XML is read back.
    QString safe = text;
    for (QChar& ch : safe) {
        const char16_t c = ch.unicode();
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
            ch = QChar(0xFFFD);
    }
    return safe;
}

QString Number(double value)
{
    // 17 significant digits are enough to read back exactly the same double, so dates survive
    // saving and loading.
    return QString::number(value, 'g', 17);
}

} // namespace

// The enums are stored as numbers, so renumbering TViewType or TSearchOperator would change the
// meaning of searches already saved. The derived classes call this first and then add their own
// attributes.
void TSearchOptionHM::WriteValues(QXmlStreamWriter& writer) const
{
    writer.writeAttribute(QStringLiteral("ViewType"), QString::number(static_cast<int>(ViewType)));
    writer.writeAttribute(QStringLiteral("SearchOperator"),
                          QString::number(static_cast<int>(SearchOperator)));
}

// The second parameter carries the texts of the child elements; only TSearchOptionTStringsHM makes
// use of it.
void TSearchOptionHM::ReadValues(const QXmlStreamAttributes& a, const QStringList&)
{
    ViewType = static_cast<TViewType>(a.value(QStringLiteral("ViewType")).toInt());
    const int op = a.value(QStringLiteral("SearchOperator")).toInt();
    // A number outside the enum becomes soNone, so no invalid operator gets into the switches
    // above.
    SearchOperator = op >= soEqual && op <= soNone ? static_cast<TSearchOperator>(op) : soNone;
}

void TSearchOptionStringHM::WriteValues(QXmlStreamWriter& w) const
{
    TSearchOptionHM::WriteValues(w);
    w.writeAttribute(QStringLiteral("OperationValue"), XmlSafe(OperationValue));
}

void TSearchOptionStringHM::ReadValues(const QXmlStreamAttributes& a, const QStringList& v)
{
    TSearchOptionHM::ReadValues(a, v);
    OperationValue = a.value(QStringLiteral("OperationValue")).toString();
}

void TSearchOptionIntHM::WriteValues(QXmlStreamWriter& w) const
{
    TSearchOptionHM::WriteValues(w);
    w.writeAttribute(QStringLiteral("OperationValue"), QString::number(OperationValue));
    w.writeAttribute(QStringLiteral("SizeType"), QString::number(static_cast<int>(SizeType)));
}

void TSearchOptionIntHM::ReadValues(const QXmlStreamAttributes& a, const QStringList& v)
{
    TSearchOptionHM::ReadValues(a, v);
    OperationValue = a.value(QStringLiteral("OperationValue")).toLongLong();
    const int unit = a.value(QStringLiteral("SizeType")).toInt();
    // The unit is range-checked because it comes from the file; an unknown one falls back to
    // bytes, which affects the display only.
    SizeType = unit >= suByte && unit <= suTera ? static_cast<TSizeUnit>(unit) : suByte;
}

void TSearchOptionDateHM::WriteValues(QXmlStreamWriter& w) const
{
    TSearchOptionHM::WriteValues(w);
    w.writeAttribute(QStringLiteral("OperationValue"), Number(OperationValue));
}

void TSearchOptionDateHM::ReadValues(const QXmlStreamAttributes& a, const QStringList& v)
{
    TSearchOptionHM::ReadValues(a, v);
    OperationValue = a.value(QStringLiteral("OperationValue")).toDouble();
}

// Stores the number of days and not the resulting date, so a loaded search counts back from the
// day it is used.
void TSearchOptionSinceDateHM::WriteValues(QXmlStreamWriter& w) const
{
    TSearchOptionHM::WriteValues(w);
    w.writeAttribute(QStringLiteral("OperationValue"), QString::number(OperationValue));
}

void TSearchOptionSinceDateHM::ReadValues(const QXmlStreamAttributes& a, const QStringList& v)
{
    TSearchOptionHM::ReadValues(a, v);
    OperationValue = a.value(QStringLiteral("OperationValue")).toInt();
}

void TSearchOptionTwoDatesHM::WriteValues(QXmlStreamWriter& w) const
{
    TSearchOptionHM::WriteValues(w);
    w.writeAttribute(QStringLiteral("OperationValue1"), Number(OperationValue1));
    w.writeAttribute(QStringLiteral("OperationValue2"), Number(OperationValue2));
}

void TSearchOptionTwoDatesHM::ReadValues(const QXmlStreamAttributes& a, const QStringList& v)
{
    TSearchOptionHM::ReadValues(a, v);
    OperationValue1 = a.value(QStringLiteral("OperationValue1")).toDouble();
    OperationValue2 = a.value(QStringLiteral("OperationValue2")).toDouble();
}

void TSearchOptionTStringsHM::WriteValues(QXmlStreamWriter& w) const
{
    TSearchOptionHM::WriteValues(w);
    w.writeAttribute(QStringLiteral("IncludeFolders"),
                     IncludeFolders ? QStringLiteral("1") : QStringLiteral("0"));
    // Each entry gets an element of its own, so it may contain any separator. The attributes have
    // to be written before this loop, since the writer accepts them only directly after the start
    // element.
    for (const QString& value : OperationValue)
        w.writeTextElement(QStringLiteral("OperationValue"), XmlSafe(value));
}

void TSearchOptionTStringsHM::ReadValues(const QXmlStreamAttributes& a, const QStringList& v)
{
    TSearchOptionHM::ReadValues(a, v);
    IncludeFolders = a.value(QStringLiteral("IncludeFolders")) == u"1";
    // The texts FromXMLString collected from the child elements, in their stored order.
    OperationValue = v;
}

// The bits go into one attribute as a comma-separated list: {8, 10} is written as "8,10".
void TSearchOptionAttributesHM::WriteValues(QXmlStreamWriter& w) const
{
    TSearchOptionHM::WriteValues(w);
    w.writeAttribute(QStringLiteral("Negate"), Negate ? QStringLiteral("1") : QStringLiteral("0"));
    QStringList bits;
    for (int bit : OperationValue)
        bits << QString::number(bit);
    w.writeAttribute(QStringLiteral("OperationValue"), bits.join(','));
}

void TSearchOptionAttributesHM::ReadValues(const QXmlStreamAttributes& a, const QStringList& v)
{
    TSearchOptionHM::ReadValues(a, v);
    Negate = a.value(QStringLiteral("Negate")) == u"1";
    OperationValue.clear();
    for (const QString& bit :
         a.value(QStringLiteral("OperationValue")).toString().split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int b = bit.toInt(&ok);
        // Entries that are no number or no bit from 0 to 31 are dropped, so "8,x,40" gives {8}.
        // This keeps the later shifts by these numbers within range.
        if (ok && b >= 0 && b < 32)
            OperationValue << b;
    }
}

void TSearchOptionFullPathHM::WriteValues(QXmlStreamWriter& w) const
{
    TSearchOptionHM::WriteValues(w);
    w.writeAttribute(QStringLiteral("OperationValue"), QString::number(OperationValue));
}

void TSearchOptionFullPathHM::ReadValues(const QXmlStreamAttributes& a, const QStringList& v)
{
    TSearchOptionHM::ReadValues(a, v);
    OperationValue = a.value(QStringLiteral("OperationValue")).toUInt();
    // Set last, so a different column stored in the XML has no effect; this option always works on
    // the full path.
    ViewType = vt_FullPath;
}

// The names must agree with what ClassName returns, since ToXMLString writes that. A new option
// class has to be added here, or its items are silently left out on loading; a renamed one no
// longer finds its saved items.
std::unique_ptr<TSearchOptionHM> TSearchOptionHM::CreateByClassName(const QString& name)
{
    if (name == u"TSearchOptionStringHM")
        return std::make_unique<TSearchOptionStringHM>();
    if (name == u"TSearchOptionIntHM")
        return std::make_unique<TSearchOptionIntHM>();
    if (name == u"TSearchOptionDateHM")
        return std::make_unique<TSearchOptionDateHM>();
    if (name == u"TSearchOptionSinceDateHM")
        return std::make_unique<TSearchOptionSinceDateHM>();
    if (name == u"TSearchOptionTwoDatesHM")
        return std::make_unique<TSearchOptionTwoDatesHM>();
    if (name == u"TSearchOptionTStringsHM")
        return std::make_unique<TSearchOptionTStringsHM>();
    if (name == u"TSearchOptionAttributesHM")
        return std::make_unique<TSearchOptionAttributesHM>();
    if (name == u"TSearchOptionFullPathHM")
        return std::make_unique<TSearchOptionFullPathHM>();
    if (name == u"TSearchOptionHM")
        return std::make_unique<TSearchOptionHM>();
    return nullptr;
}

QString TSearchOptionCollectionHM::ToXMLString() const
{
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("TSearchOptionCollectionHM"));
    w.writeAttribute(QStringLiteral("KonjunktiveJoin"),
                     KonjunktiveJoin ? QStringLiteral("1") : QStringLiteral("0"));
    for (const auto& item : fItems) {
        w.writeStartElement(QStringLiteral("CollectionItem"));
        w.writeAttribute(QStringLiteral("ClassName"), item->ClassName());
        // Must follow the ClassName attribute directly: WriteValues adds further attributes to the
        // same start element and possibly child elements after them.
        item->WriteValues(w);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

// Reads into a separate collection and takes it over only at the end, so broken XML leaves the
// present options as they were.
bool TSearchOptionCollectionHM::FromXMLString(const QString& xml)
{
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || r.name() != u"TSearchOptionCollectionHM")
        return false;
    // Anything but "0", a missing attribute included, means that the options are joined with
    // "and".
    TSearchOptionCollectionHM read(r.attributes().value(QStringLiteral("KonjunktiveJoin")) != u"0");
    while (r.readNextStartElement()) {
        if (r.name() != u"CollectionItem") {
            r.skipCurrentElement();
            continue;
        }
        // Copied before the child elements are read, because the reader then moves on and its
        // attributes are those of another element.
        const QXmlStreamAttributes attributes = r.attributes();
        QStringList values;
        while (r.readNextStartElement()) {
            if (r.name() == u"OperationValue")
                values << r.readElementText();
            else
                r.skipCurrentElement();
        }
        // An unknown class name gives null and the item is skipped, while the rest of the
        // collection is still loaded.
        if (auto item = TSearchOptionHM::CreateByClassName(
                attributes.value(QStringLiteral("ClassName")).toString())) {
            item->ReadValues(attributes, values);
            read.Add(std::move(item));
        }
    }
    // The loops end in the same way at the end of the document and at an error, so only this test
    // tells the two apart.
    if (r.hasError())
        return false;
    Assign(read);
    return true;
}

void TSearchOptionCollectionHM::SaveToXML(const QString& fileName) const
{
    const QByteArray bytes = ToXMLString().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target in commit. If opening, writing
    // or committing fails, the conditions after it aren't run, an existing file keeps its content
    // and the error is thrown.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception("Cannot write \"" + fileName + "\": " + file.errorString());
}

// Unlike SaveToXML this raises nothing here: a missing file, an unreadable one and invalid XML all
// return false, with the options unchanged.
bool TSearchOptionCollectionHM::ApplyFromXML(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    return FromXMLString(QString::fromUtf8(file.readAll()));
}

// ---------------------------------------------------------------- saved searches

TSearchQueryHM::TSearchQueryHM(QObject* pParent)
    : TKovCollectionItem(pParent), SearchOptions(std::make_shared<TSearchOptionCollectionHM>())
{
}

QString TSearchQueryHM::SearchOptionsXML() const
{
    return SearchOptions ? SearchOptions->ToXMLString() : QString();
}

// Puts a new collection in place instead of changing the old one, so others who share the old one
// aren't affected. Empty or unreadable XML leaves an empty collection, not null.
void TSearchQueryHM::SetSearchOptionsXML(const QString& pXML)
{
    auto options = std::make_shared<TSearchOptionCollectionHM>();
    if (!pXML.isEmpty() && !options->FromXMLString(pXML))
        options = std::make_shared<TSearchOptionCollectionHM>();
    SearchOptions = std::move(options);
}

TSearchQueryCollectionHM::TSearchQueryCollectionHM(QObject* pParent)
    : TKovCollection(&TSearchQueryHM::staticMetaObject, pParent)
{
}

TSearchQueryCollectionHM::TSearchQueryCollectionHM(const TSearchQueryCollectionHM& pOther, QObject* pParent)
    : TSearchQueryCollectionHM(pParent)
{
    // The options are shared and not cloned: a change made to a collection through one list shows
    // in the other as well.
    for (int i = 0; i < pOther.Count(); ++i)
        Add(pOther.GetItem(i)->Name, pOther.GetItem(i)->SearchOptions);
}

std::unique_ptr<TSearchQueryCollectionHM> TSearchQueryCollectionHM::WithPredefined()
{
    auto list = std::make_unique<TSearchQueryCollectionHM>();
    // Every entry gets a collection of its own, so changing one list of predefined searches
    // doesn't touch the next list made here.
    for (TPredefinedSearches search : {psOldestFiles, psBiggestFiles, psTempFiles, psLongPathFiles})
        list->Add(PredefinedSearchName(search),
                  std::make_shared<TSearchOptionCollectionHM>(TSearchOptionCollectionHM::Predefined(search)));
    return list;
}

QString TSearchQueryCollectionHM::PredefinedSearchName(TPredefinedSearches search)
{
    switch (search) {
    case psOldestFiles:
        return QStringLiteral("Oldest Files");
    case psBiggestFiles:
        return QStringLiteral("Biggest Files");
    case psTempFiles:
        return QStringLiteral("Temporary Files");
    case psLongPathFiles:
        return QStringLiteral("Files With Long Paths");
    default:
        return QString();
    }
}

// Without options the entry keeps the empty collection its constructor made.
void TSearchQueryCollectionHM::Add(const QString& name, std::shared_ptr<TSearchOptionCollectionHM> options)
{
    // The cast relies on the base collection creating items of the class whose meta object was
    // given to it in the constructor.
    auto* item = static_cast<TSearchQueryHM*>(TKovCollection::Add());
    item->Name = name;
    if (options)
        item->SearchOptions = std::move(options);
}

// Finds the first entry whose name agrees regardless of case, either as given or without a leading
// "&". "&biggest files" thus finds "Biggest Files", and an entry that really begins with "&" is
// found too.
int TSearchQueryCollectionHM::IndexOf(const QString& name) const
{
    const QString bare = name.startsWith('&') ? name.mid(1) : name;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name.compare(name, Qt::CaseInsensitive) == 0 ||
            GetItem(i)->Name.compare(bare, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TSearchQueryCollectionHM::Delete(const QString& name)
{
    const int i = IndexOf(name);
    if (i < 0)
        return false;
    // Names aren't forced to be unique; if two entries share one, only the first is removed.
    TKovCollection::Delete(i);
    return true;
}

std::shared_ptr<TSearchOptionCollectionHM>
TSearchQueryCollectionHM::GetSearchOptionsByName(const QString& name) const
{
    const int i = IndexOf(name);
    // Hands out the entry's own collection, so changes to it change the saved search. The shared
    // pointer keeps it alive even if the entry is deleted meanwhile.
    return i < 0 ? nullptr : GetItem(i)->SearchOptions;
}

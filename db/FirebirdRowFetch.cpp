/*
 * Reads the rows of an executed Firebird select through the client library, on the statement
 * handle that Qt's driver already holds. The constructor copies the handle, describes the columns
 * and lays out one row buffer; each fetch then overwrites that buffer, and the column descriptors
 * point into it. From there a row goes out as typed values, as variants, as a view onto the
 * buffer, or as packed bytes that are decoded later. All the fetching methods advance the same
 * cursor, so a row read by one is not seen by another. Failed client library calls in the
 * constructor and the fetches become exceptions carrying the engine's text and the SQL.
 */
#include "FirebirdRowFetch.h"

#include "DBExceptions.h"
#include "DBText.h"
#include "FirebirdEmbedded.h"
#include "Format.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// An XSQLDA of room for the given number of columns, freed with it.
struct TSqlda {
    explicit TSqlda(int pColumns) { Resize(pColumns); }
    ~TSqlda() { std::free(Area); }
    TSqlda(const TSqlda&) = delete;
    TSqlda& operator=(const TSqlda&) = delete;

    // Replaces the area with an empty one, so whatever was described into it is lost and the
    // statement must be described again.
    void Resize(int pColumns)
    {
        // XSQLDA_LENGTH counts from the one column entry the structure itself contains, so the
        // room is never for fewer than one.
        const int n = pColumns < 1 ? 1 : pColumns;
        std::free(Area);
        Area = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
        if (!Area)
            throw std::bad_alloc();
        Area->version = SQLDA_VERSION1;
        Area->sqln = short(n);
    }
    XSQLDA* Area = nullptr;
};

[[noreturn]] void RaiseStatus(const ISC_STATUS* pStatus, const QString& pSql)
{
    const QString text = FirebirdStatusText(pStatus);
    throw EDBError(EDBError::StatementMessage(text, pSql, 0), isc_sqlcode(pStatus), text, pSql, 0);
}

// The statement handle of an executed Firebird select; 0 when there is none.
isc_stmt_handle StatementOf(const QSqlQuery& pQuery)
{
    if (!pQuery.isActive() || !pQuery.isSelect() || !pQuery.driver() || !pQuery.result())
        return 0;
    // Qt's Firebird driver gives the handle as its plain value type.
    const QVariant handle = pQuery.result()->handle();
    // The cast below is only valid when the variant really holds this type, so another driver, or
    // a handle of another type, counts as no handle.
    if (pQuery.driver()->dbmsType() != QSqlDriver::Interbase ||
        handle.metaType() != QMetaType::fromType<isc_stmt_handle>())
        return 0;
    return *static_cast<const isc_stmt_handle*>(handle.constData());
}

double Scaled(qint64 pValue, short pScale)
{
    // Scale is zero or negative here: 12345 with scale -2 gives 12345 / 100 = 123.45. Dividing by
    // the whole power of ten avoids the extra rounding that multiplying by 0.01 would bring.
    return double(pValue) / std::pow(10.0, -pScale);
}

// A whole-number field's value: scaled numerics as floating-point numbers.
template <typename TStored, typename TWhole> TFetchedValue WholeValue(const char* pData, short pScale)
{
    // Copied rather than cast: in a packed raw row a field follows a one-byte flag and may start
    // at any address.
    TStored v;
    std::memcpy(&v, pData, sizeof v);
    return pScale < 0 ? TFetchedValue(Scaled(v, pScale)) : TFetchedValue(TWhole(v));
}

// A field's value from its bytes as the client library lays them out (a
// varying text starts with its length).
TFetchedValue DecodeValue(short pType, short pScale, short pLength, const char* pData)
{
    switch (pType) {
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, pData, sizeof length);
        return DBTextFromUtf8(pData + 2, length);
    }
    case SQL_TEXT:
        // A fixed-length text has no length of its own in the data; the described length, padding
        // included, is what gets decoded.
        return DBTextFromUtf8(pData, pLength);
    case SQL_SHORT:
        return WholeValue<ISC_SHORT, qint32>(pData, pScale);
    case SQL_LONG:
        return WholeValue<ISC_LONG, qint32>(pData, pScale);
    case SQL_INT64:
        return WholeValue<ISC_INT64, qint64>(pData, pScale);
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, pData, sizeof v);
        return double(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, pData, sizeof v);
        return v;
    }
    default:
        // Reached for SQL_NULL, the one other type that LayOutColumns lets through.
        return std::monostate();
    }
}

// The bytes a field's value takes in a raw row.
qsizetype RawLength(short pType, short pLength, const char* pData)
{
    // FetchRaw copies by these lengths, and Field and Row step over fields by them. A type whose
    // length here differed from what was stored would shift every later field of the row. A
    // varying text takes its two length bytes plus its current length, not its declared one.
    switch (pType) {
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, pData, sizeof length);
        return 2 + length;
    }
    case SQL_TEXT:
        return pLength;
    case SQL_SHORT:
        return sizeof(ISC_SHORT);
    case SQL_LONG:
    case SQL_FLOAT:
        return 4;
    case SQL_INT64:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return 8;
    default:
        return 0;
    }
}

// A field's value as Fetch gives it.
TFetchedValue ColumnValue(const XSQLVAR& pColumn)
{
    // The low bit of sqltype says the column may be NULL; only then does a negative indicator mean
    // that it is. The bit is masked off before the type is compared.
    if ((pColumn.sqltype & 1) && *pColumn.sqlind < 0)
        return std::monostate();
    return DecodeValue(short(pColumn.sqltype & ~1), pColumn.sqlscale, pColumn.sqllen, pColumn.sqldata);
}

} // namespace

QVariant FetchedValueVariant(const TFetchedValue& pValue, QMetaType pType)
{
    // The cases are positions in TFetchedValue: 1 is qint32, 2 qint64, 3 double, 4 QString.
    // Reordering that variant's alternatives means renumbering here. Position 0, NULL, falls to
    // the default.
    switch (pValue.index()) {
    case 1:
        return QVariant(int(std::get<qint32>(pValue)));
    case 2:
        return QVariant(qlonglong(std::get<qint64>(pValue)));
    case 3:
        return QVariant(std::get<double>(pValue));
    case 4:
        return QVariant(std::get<QString>(pValue));
    default:
        return pType.isValid() ? QVariant(pType) : QVariant();
    }
}

// Holds copies of the SQL and the handle, so fetching needs nothing from the query object itself,
// though the query must keep the statement open.
struct TFirebirdRowFetch::TState {
    explicit TState(const QSqlQuery& pQuery) : Sql(pQuery.lastQuery()), Out(16) {}

    // Works in two passes: the first settles each column's type and offset, the second sets the
    // pointers once the buffer has its final size. Needs a complete description in Out, and runs
    // once, since it appends to Types.
    void LayOutColumns()
    {
        XSQLDA* out = Out.Area;
        size_t size = 0;
        std::vector<size_t> offsets;
        for (int i = 0; i < out->sqld; ++i) {
            XSQLVAR& column = out->sqlvar[i];
            switch (column.sqltype & ~1) {
            case SQL_VARYING:
            case SQL_TEXT:
                Types.push_back(QMetaType::fromType<QString>());
                break;
            case SQL_SHORT:
            case SQL_LONG:
                Types.push_back(column.sqlscale < 0 ? QMetaType::fromType<double>()
                                                    : QMetaType::fromType<int>());
                break;
            case SQL_INT64:
                Types.push_back(column.sqlscale < 0 ? QMetaType::fromType<double>()
                                                    : QMetaType::fromType<qlonglong>());
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                Types.push_back(QMetaType::fromType<double>());
                break;
            case SQL_NULL:
                Types.emplace_back();
                break;
            default:
                throw EBaseDBException(
                    Format("Column %d of the statement has a type (%d) that cannot be read "
                           "here.\r\nSQL: %s",
                           {i + 1, int(column.sqltype & ~1), Sql}));
            }
            offsets.push_back(size);
            // sqllen leaves out the two length bytes of a varying text. Each field is rounded up
            // to 8 bytes so that the next one starts aligned: a varying text of 10 needs 12 bytes
            // and takes 16.
            const size_t length = size_t(column.sqllen) + ((column.sqltype & ~1) == SQL_VARYING ? 2 : 0);
            size += (length + 7) / 8 * 8;
        }
        // The extra element keeps both vectors non-empty, so the pointers are usable even when the
        // columns take no bytes.
        Buffer.assign(size / 8 + 1, 0);
        Indicators.assign(size_t(out->sqld) + 1, 0);
        char* base = reinterpret_cast<char*>(Buffer.data());
        for (int i = 0; i < out->sqld; ++i) {
            out->sqlvar[i].sqldata = base + offsets[size_t(i)];
            out->sqlvar[i].sqlind = &Indicators[size_t(i)];
        }
    }

    // Fetches every row not yet read into the buffer, handing each to
    // pRow; raises the engine's message when a fetch fails.
    template <typename F> void FetchAll(F&& pRow)
    {
        ISC_STATUS_ARRAY status = {};
        ISC_STATUS fetched;
        while ((fetched = isc_dsql_fetch(status, &Statement, SQLDA_VERSION1, Out.Area)) == 0)
            pRow(*Out.Area);
        // The fetch returns 0 for a row and 100 after the last one; anything else is an error
        // described in the status vector.
        if (fetched != 100)
            RaiseStatus(status, Sql);
    }

    QString Sql;
    // A copy of the query's handle; the query still owns the statement, so nothing here frees it.
    isc_stmt_handle Statement = 0;
    TSqlda Out;
    // Out's columns point into Buffer and Indicators, so neither may be resized after
    // LayOutColumns. The 64-bit elements give the row its 8-byte alignment.
    std::vector<quint64> Buffer;
    std::vector<short> Indicators;
    std::vector<QMetaType> Types;
};

namespace {

// The current row in the fetch's buffer. Integers, double-precision numbers
// and variable texts are read in place; NULLs and other columns through their
// value as Fetch gives it, converted as the driver's variant converts (a
// NULL number reads as the text "0", as there).
class TBufferFields : public IRowFields {
public:
    TBufferFields(const XSQLDA& pOut, const std::vector<QMetaType>& pTypes) : fOut(pOut), fTypes(pTypes) {}

    bool IsNull(int pColumn) const override
    {
        const XSQLVAR& c = Column(pColumn);
        return (c.sqltype & 1) && *c.sqlind < 0;
    }
    qint64 Whole(int pColumn) const override
    {
        const XSQLVAR& c = Column(pColumn);
        // Only unscaled fields can be read in place: a stored 12345 with scale -2 stands for
        // 123.45 and has to go through Variant. SQL_SHORT takes that way too.
        if (!IsNull(pColumn) && c.sqlscale == 0 && (c.sqltype & ~1) == SQL_LONG)
            return Read<ISC_LONG>(c);
        if (!IsNull(pColumn) && c.sqlscale == 0 && (c.sqltype & ~1) == SQL_INT64)
            return Read<ISC_INT64>(c);
        return Variant(pColumn).toLongLong();
    }
    double Number(int pColumn) const override
    {
        const XSQLVAR& c = Column(pColumn);
        if (!IsNull(pColumn) && (c.sqltype & ~1) == SQL_DOUBLE)
            return Read<double>(c);
        return Variant(pColumn).toDouble();
    }
    QString Text(int pColumn) const override
    {
        const XSQLVAR& c = Column(pColumn);
        // The text starts after its two-byte length, which Read takes from the front of the same
        // data.
        if (!IsNull(pColumn) && (c.sqltype & ~1) == SQL_VARYING)
            return DBTextFromUtf8(c.sqldata + 2, Read<short>(c));
        return Variant(pColumn).toString();
    }

private:
    const XSQLVAR& Column(int pColumn) const
    {
        // The message counts columns from 1, so asking for index 5 of a five-column row names
        // column 6.
        if (pColumn < 0 || pColumn >= fOut.sqld)
            throw EBaseDBException(Format("The statement has no column %d.", {pColumn + 1}));
        return fOut.sqlvar[pColumn];
    }
    template <typename T> static T Read(const XSQLVAR& pColumn)
    {
        T v;
        std::memcpy(&v, pColumn.sqldata, sizeof v);
        return v;
    }
    QVariant Variant(int pColumn) const;

    // References into the fetch's state: the object must not outlive it, and shows whichever row
    // was fetched last.
    const XSQLDA& fOut;
    const std::vector<QMetaType>& fTypes;
};

} // namespace

bool TFirebirdRowFetch::Serves(const QSqlQuery& pQuery)
{
    return StatementOf(pQuery) != 0;
}

QString TFirebirdRowFetch::Plan(const QSqlQuery& pQuery)
{
    isc_stmt_handle statement = StatementOf(pQuery);
    if (!statement)
        return QString();
    ISC_STATUS_ARRAY status = {};
    char item = isc_info_sql_get_plan;
    std::vector<char> answer(32000);
    // The answer is the item byte, a two-byte length with the low byte first, then the text from
    // byte 3. Any other first byte means the plan was not delivered, and the result is empty as
    // for a failed call.
    if (isc_dsql_sql_info(status, &statement, 1, &item, short(answer.size()), answer.data()) ||
        answer[0] != item)
        return QString();
    const int length = int(isc_vax_integer(answer.data() + 1, 2));
    // The length is capped at the 31997 bytes that follow the header, so the read stays within the
    // answer.
    return QString::fromUtf8(answer.data() + 3, std::min<int>(length, int(answer.size()) - 3)).trimmed();
}

bool TFirebirdRowFetch::ServesCursor(const QSqlQuery& pQuery)
{
    isc_stmt_handle statement = StatementOf(pQuery);
    if (!statement)
        return false;
    ISC_STATUS_ARRAY status = {};
    char item = isc_info_sql_stmt_type;
    char answer[16] = {};
    if (isc_dsql_sql_info(status, &statement, 1, &item, sizeof answer, answer) || answer[0] != item)
        return false;
    // Same layout as in Plan, with a number in place of the text: a length of 4 means the type is
    // in bytes 3 to 6, low byte first.
    const short length = short(isc_vax_integer(answer + 1, 2));
    const ISC_LONG type = isc_vax_integer(answer + 3, length);
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

TFirebirdRowFetch::TFirebirdRowFetch(const QSqlQuery& pQuery) : fState(std::make_unique<TState>(pQuery))
{
    fState->Statement = StatementOf(pQuery);
    if (!fState->Statement)
        throw EBaseDBException("The statement cannot be read through the Firebird client library.\r\nSQL: " +
                               fState->Sql);
    ISC_STATUS_ARRAY status = {};
    if (isc_dsql_describe(status, &fState->Statement, SQLDA_VERSION1, fState->Out.Area))
        RaiseStatus(status, fState->Sql);
    // Out starts with room for 16 columns. For a statement with 40 the first describe reports sqld
    // 40 without describing them all, so the area is enlarged and described again before any
    // column is used.
    if (fState->Out.Area->sqld > fState->Out.Area->sqln) {
        fState->Out.Resize(fState->Out.Area->sqld);
        if (isc_dsql_describe(status, &fState->Statement, SQLDA_VERSION1, fState->Out.Area))
            RaiseStatus(status, fState->Sql);
    }
    fState->LayOutColumns();
}

// Defined here because destroying the unique_ptr needs the complete TState, which the header only
// declares.
TFirebirdRowFetch::~TFirebirdRowFetch() = default;

QVariant TBufferFields::Variant(int pColumn) const
{
    // Whole, Number and Text have each passed pColumn through Column first, so the index into
    // fTypes is in range.
    return FetchedValueVariant(ColumnValue(Column(pColumn)), fTypes[size_t(pColumn)]);
}

void TFirebirdRowFetch::FetchEach(const std::function<void(const IRowFields&)>& pEach)
{
    // One view serves all rows, because each fetch writes into the same buffer. A reader that
    // keeps a value must copy it before returning.
    const TBufferFields fields(*fState->Out.Area, fState->Types);
    fState->FetchAll([&](const XSQLDA&) { pEach(fields); });
}

TFetchedRawRows TFirebirdRowFetch::FetchRaw()
{
    TFetchedRawRows result;
    result.fTypes = fState->Types;
    XSQLDA* out = fState->Out.Area;
    const int columns = out->sqld;
    for (int i = 0; i < columns; ++i)
        result.fColumns.push_back(
            {short(out->sqlvar[i].sqltype & ~1), out->sqlvar[i].sqlscale, out->sqlvar[i].sqllen});
    fState->FetchAll([&](const XSQLDA& pRow) {
        // Rows differ in length, so each one's start is recorded. A field is a flag byte, 0 for
        // NULL or 1 followed by its bytes: an SQL_LONG, a NULL and the varying text "ab" take 5 +
        // 1 + 5 = 11 bytes.
        result.fStarts.push_back(result.fData.size());
        for (int i = 0; i < columns; ++i) {
            const XSQLVAR& column = pRow.sqlvar[i];
            const TFetchedRawRows::TColumn& layout = result.fColumns[size_t(i)];
            if (((column.sqltype & 1) && *column.sqlind < 0) || layout.Type == SQL_NULL) {
                result.fData.append('\0');
                continue;
            }
            result.fData.append('\1');
            result.fData.append(column.sqldata, RawLength(layout.Type, layout.Length, column.sqldata));
        }
    });
    return result;
}

const char* TFetchedRawRows::Field(size_t pIndex, size_t pColumn) const
{
    // Gives the field's flag byte, not its data, by walking over the fields before it; the cost
    // grows with the column's position, and Row is cheaper for a whole row. pColumn must be a
    // valid column; a row index past the end makes at() throw.
    const char* p = fData.constData() + fStarts.at(pIndex);
    for (size_t i = 0; i < pColumn; ++i) {
        if (*p++ == 0)
            continue;
        p += RawLength(fColumns[i].Type, fColumns[i].Length, p);
    }
    return p;
}

TFetchedRow TFetchedRawRows::Row(size_t pIndex) const
{
    TFetchedRow row(fColumns.size());
    const char* p = fData.constData() + fStarts.at(pIndex);
    for (size_t i = 0; i < fColumns.size(); ++i) {
        // The row was created with every field NULL, so a NULL needs only its flag byte skipped.
        if (*p++ == 0)
            continue;
        const TColumn& column = fColumns[i];
        row[i] = DecodeValue(column.Type, column.Scale, column.Length, p);
        p += RawLength(column.Type, column.Length, p);
    }
    return row;
}

TFetchedValue TFetchedRawRows::Value(size_t pIndex, size_t pColumn) const
{
    if (pColumn >= fColumns.size())
        return std::monostate();
    const char* p = Field(pIndex, pColumn);
    if (*p++ == 0)
        return std::monostate();
    const TColumn& column = fColumns[pColumn];
    return DecodeValue(column.Type, column.Scale, column.Length, p);
}

qint64 TFetchedRawRows::WholeNumber(size_t pIndex, size_t pColumn) const
{
    // Scaled numerics decode to floating-point numbers, so they also give 0 here, whatever their
    // value.
    const TFetchedValue value = Value(pIndex, pColumn);
    if (const auto* v = std::get_if<qint32>(&value))
        return *v;
    if (const auto* v = std::get_if<qint64>(&value))
        return *v;
    return 0;
}

bool TFirebirdRowFetch::FetchNext(QVariantList& pValues)
{
    ISC_STATUS_ARRAY status = {};
    const ISC_STATUS fetched = isc_dsql_fetch(status, &fState->Statement, SQLDA_VERSION1, fState->Out.Area);
    // pValues is cleared only once a row has arrived, so after the last row or a failure it still
    // holds what it held before the call.
    if (fetched == 100)
        return false;
    if (fetched != 0)
        RaiseStatus(status, fState->Sql);
    const XSQLDA& row = *fState->Out.Area;
    pValues.clear();
    pValues.reserve(row.sqld);
    for (int i = 0; i < row.sqld; ++i)
        pValues << FetchedValueVariant(ColumnValue(row.sqlvar[i]), fState->Types[size_t(i)]);
    return true;
}

TFetchedRows TFirebirdRowFetch::Fetch()
{
    // Takes what is left of the cursor: after two calls of FetchNext, the first row here is the
    // statement's third.
    TFetchedRows result{fState->Types, {}};
    fState->FetchAll([&](const XSQLDA& pRow) {
        TFetchedRow& row = result.Rows.emplace_back(size_t(pRow.sqld));
        for (int i = 0; i < pRow.sqld; ++i)
            row[size_t(i)] = ColumnValue(pRow.sqlvar[i]);
    });
    return result;
}

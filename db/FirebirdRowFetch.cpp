#include "FirebirdRowFetch.h"

#include "DBConnection.h"
#include "DBExceptions.h"
#include "FirebirdEmbedded.h"
#include "Format.h"

#include <QSqlDriver>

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

    void Resize(int pColumns)
    {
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

// A statement handle, dropped with it (also when its preparation failed).
struct TStatementHandle {
    TStatementHandle() = default;
    ~TStatementHandle()
    {
        ISC_STATUS_ARRAY status = {};
        if (Handle)
            isc_dsql_free_statement(status, &Handle, DSQL_drop);
    }
    TStatementHandle(const TStatementHandle&) = delete;
    TStatementHandle& operator=(const TStatementHandle&) = delete;
    isc_stmt_handle Handle = 0;
};

[[noreturn]] void RaiseStatus(const ISC_STATUS* pStatus, const QString& pSql)
{
    const QString text = FirebirdStatusText(pStatus);
    throw EDBError(EDBError::StatementMessage(text, pSql, 0), isc_sqlcode(pStatus), text, pSql, 0);
}

double Scaled(qint64 pValue, short pScale)
{
    return double(pValue) / std::pow(10.0, -pScale);
}

} // namespace

QVariant FetchedValueVariant(const TFetchedValue& pValue, QMetaType pType)
{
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

struct TFirebirdRowFetch::TState {
    isc_db_handle Database = 0;
    isc_tr_handle Transaction = 0;
    QHash<QString, std::shared_ptr<TStatement>> Statements;
};

// One prepared statement: its column buffers are laid out once, its
// parameters are whole numbers bound anew at every run.
class TFirebirdRowFetch::TStatement {
public:
    TStatement(TState& pState, const QString& pSql) : fState(pState), fSql(pSql), fOut(16), fIn(1)
    {
        ISC_STATUS_ARRAY status = {};
        if (isc_dsql_allocate_statement(status, &fState.Database, &fHandle.Handle))
            RaiseStatus(status, fSql);
        const QByteArray text = fSql.toUtf8();
        if (isc_dsql_prepare(status, &fState.Transaction, &fHandle.Handle, 0, text.constData(),
                             SQL_DIALECT_V6, fOut.Area))
            RaiseStatus(status, fSql);
        if (fOut.Area->sqld > fOut.Area->sqln) {
            fOut.Resize(fOut.Area->sqld);
            if (isc_dsql_describe(status, &fHandle.Handle, SQLDA_VERSION1, fOut.Area))
                RaiseStatus(status, fSql);
        }
        if (isc_dsql_describe_bind(status, &fHandle.Handle, SQLDA_VERSION1, fIn.Area))
            RaiseStatus(status, fSql);
        if (fIn.Area->sqld > fIn.Area->sqln) {
            fIn.Resize(fIn.Area->sqld);
            if (isc_dsql_describe_bind(status, &fHandle.Handle, SQLDA_VERSION1, fIn.Area))
                RaiseStatus(status, fSql);
        }
        LayOutColumns();
        LayOutParameters();
    }

    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TFetchedRows Run(const std::vector<qint64>& pParams)
    {
        if (pParams.size() != fParams.size())
            throw EBaseDBException(Format("The statement takes %d parameters, not %d.\r\nSQL: %s",
                                          {int(fParams.size()), int(pParams.size()), fSql}));
        std::copy(pParams.begin(), pParams.end(), fParams.begin());
        ISC_STATUS_ARRAY status = {};
        if (isc_dsql_execute(status, &fState.Transaction, &fHandle.Handle, SQLDA_VERSION1,
                             fParams.empty() ? nullptr : fIn.Area))
            RaiseStatus(status, fSql);
        TFetchedRows result{fTypes, {}};
        std::vector<TFetchedRow>& rows = result.Rows;
        const int columns = fOut.Area->sqld;
        ISC_STATUS fetched;
        while ((fetched = isc_dsql_fetch(status, &fHandle.Handle, SQLDA_VERSION1, fOut.Area)) == 0) {
            TFetchedRow& row = rows.emplace_back(size_t(columns));
            for (int i = 0; i < columns; ++i)
                row[size_t(i)] = Value(fOut.Area->sqlvar[i]);
        }
        if (fetched != 100) {
            ISC_STATUS_ARRAY closing = {};
            isc_dsql_free_statement(closing, &fHandle.Handle, DSQL_close);
            RaiseStatus(status, fSql);
        }
        if (isc_dsql_free_statement(status, &fHandle.Handle, DSQL_close))
            RaiseStatus(status, fSql);
        return result;
    }

private:
    void LayOutColumns()
    {
        XSQLDA* out = fOut.Area;
        size_t size = 0;
        std::vector<size_t> offsets;
        for (int i = 0; i < out->sqld; ++i) {
            XSQLVAR& column = out->sqlvar[i];
            switch (column.sqltype & ~1) {
            case SQL_VARYING:
            case SQL_TEXT:
                fTypes.push_back(QMetaType::fromType<QString>());
                break;
            case SQL_SHORT:
            case SQL_LONG:
                fTypes.push_back(column.sqlscale < 0 ? QMetaType::fromType<double>()
                                                     : QMetaType::fromType<int>());
                break;
            case SQL_INT64:
                fTypes.push_back(column.sqlscale < 0 ? QMetaType::fromType<double>()
                                                     : QMetaType::fromType<qlonglong>());
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                fTypes.push_back(QMetaType::fromType<double>());
                break;
            case SQL_NULL:
                fTypes.emplace_back();
                break;
            default:
                throw EBaseDBException(
                    Format("Column %d of the statement has a type (%d) that cannot be read "
                           "here.\r\nSQL: %s",
                           {i + 1, int(column.sqltype & ~1), fSql}));
            }
            offsets.push_back(size);
            const size_t length = size_t(column.sqllen) + ((column.sqltype & ~1) == SQL_VARYING ? 2 : 0);
            size += (length + 7) / 8 * 8;
        }
        fBuffer.assign(size / 8 + 1, 0);
        fIndicators.assign(size_t(out->sqld) + 1, 0);
        char* base = reinterpret_cast<char*>(fBuffer.data());
        for (int i = 0; i < out->sqld; ++i) {
            out->sqlvar[i].sqldata = base + offsets[size_t(i)];
            out->sqlvar[i].sqlind = &fIndicators[size_t(i)];
        }
    }

    void LayOutParameters()
    {
        XSQLDA* in = fIn.Area;
        fParams.assign(size_t(in->sqld), 0);
        fParamIndicators.assign(size_t(in->sqld) + 1, 0);
        for (int i = 0; i < in->sqld; ++i) {
            XSQLVAR& parameter = in->sqlvar[i];
            // The engine converts a 64-bit whole number to the parameter's
            // own type, and refuses one out of its range.
            parameter.sqltype = SQL_INT64 | 1;
            parameter.sqlscale = 0;
            parameter.sqlsubtype = 0;
            parameter.sqllen = sizeof(ISC_INT64);
            parameter.sqldata = reinterpret_cast<ISC_SCHAR*>(&fParams[size_t(i)]);
            parameter.sqlind = &fParamIndicators[size_t(i)];
        }
    }

    static TFetchedValue Value(const XSQLVAR& pColumn)
    {
        if ((pColumn.sqltype & 1) && *pColumn.sqlind < 0)
            return std::monostate();
        const char* data = pColumn.sqldata;
        switch (pColumn.sqltype & ~1) {
        case SQL_VARYING: {
            short length;
            std::memcpy(&length, data, sizeof length);
            return QString::fromUtf8(data + 2, length);
        }
        case SQL_TEXT:
            return QString::fromUtf8(data, pColumn.sqllen);
        case SQL_SHORT: {
            ISC_SHORT v;
            std::memcpy(&v, data, sizeof v);
            return pColumn.sqlscale < 0 ? TFetchedValue(Scaled(v, pColumn.sqlscale))
                                        : TFetchedValue(qint32(v));
        }
        case SQL_LONG: {
            ISC_LONG v;
            std::memcpy(&v, data, sizeof v);
            return pColumn.sqlscale < 0 ? TFetchedValue(Scaled(v, pColumn.sqlscale))
                                        : TFetchedValue(qint32(v));
        }
        case SQL_INT64: {
            ISC_INT64 v;
            std::memcpy(&v, data, sizeof v);
            return pColumn.sqlscale < 0 ? TFetchedValue(Scaled(v, pColumn.sqlscale))
                                        : TFetchedValue(qint64(v));
        }
        case SQL_FLOAT: {
            float v;
            std::memcpy(&v, data, sizeof v);
            return double(v);
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, data, sizeof v);
            return v;
        }
        default:
            return std::monostate();
        }
    }

    TState& fState;
    QString fSql;
    TStatementHandle fHandle;
    TSqlda fOut;
    TSqlda fIn;
    std::vector<quint64> fBuffer;
    std::vector<short> fIndicators;
    std::vector<qint64> fParams;
    std::vector<short> fParamIndicators;
    std::vector<QMetaType> fTypes;
};

namespace {

// The attachment's handle of an open Firebird connection; 0 when there is
// none.
isc_db_handle AttachmentOf(const TDBConnection& pConnection)
{
    if (pConnection.DBType() != FIREBIRD || !pConnection.Connected() || pConnection.InTransaction())
        return 0;
    const QSqlDatabase db = pConnection.Database();
    const QSqlDriver* driver = db.driver();
    if (!driver)
        return 0;
    // Qt's Firebird driver gives the handle as its plain value type.
    const QVariant handle = driver->handle();
    if (db.driverName() != QLatin1String("QIBASE") ||
        handle.metaType() != QMetaType::fromType<isc_db_handle>())
        return 0;
    return *static_cast<const isc_db_handle*>(handle.constData());
}

} // namespace

bool TFirebirdRowFetch::Serves(const TDBConnection& pConnection)
{
    return AttachmentOf(pConnection) != 0;
}

TFirebirdRowFetch::TFirebirdRowFetch(const TDBConnection& pConnection) : fState(std::make_unique<TState>())
{
    fState->Database = AttachmentOf(pConnection);
    if (!fState->Database)
        throw EBaseDBException("The connection cannot be read through the Firebird client library.");
    static const char ReadSnapshot[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
    ISC_STATUS_ARRAY status = {};
    if (isc_start_transaction(status, &fState->Transaction, 1, &fState->Database, short(sizeof ReadSnapshot),
                              ReadSnapshot))
        throw EBaseDBException("The read transaction cannot be started:\r\n" + FirebirdStatusText(status),
                               isc_sqlcode(status));
}

TFirebirdRowFetch::~TFirebirdRowFetch()
{
    // Statements go before their attachment's transaction ends; a read-only
    // transaction has nothing to keep, so a failed commit is rolled back.
    fState->Statements.clear();
    ISC_STATUS_ARRAY status = {};
    if (fState->Transaction && isc_commit_transaction(status, &fState->Transaction)) {
        ISC_STATUS_ARRAY rollback = {};
        isc_rollback_transaction(rollback, &fState->Transaction);
    }
}

TFirebirdRowFetch::TStatement& TFirebirdRowFetch::Prepared(const QString& pSql)
{
    std::shared_ptr<TStatement>& statement = fState->Statements[pSql];
    if (!statement) {
        try {
            statement = std::make_shared<TStatement>(*fState, pSql);
        } catch (...) {
            fState->Statements.remove(pSql);
            throw;
        }
    }
    return *statement;
}

TFetchedRows TFirebirdRowFetch::Query(const QString& pSql, const std::vector<qint64>& pParams)
{
    return Prepared(pSql).Run(pParams);
}

#pragma once

#include "RowFields.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

class QSqlQuery;

// One field of a fetched row: NULL, a whole number as the engine describes
// it (32 or 64 bits), a floating-point number (scaled numerics too) or a
// text (decoded from UTF-8, invalid bytes replaced, as the Qt driver does).
using TFetchedValue = std::variant<std::monostate, qint32, qint64, double, QString>;
using TFetchedRow = std::vector<TFetchedValue>;

// A statement's rows and the type of each column, as the Qt driver types the
// values (int, qlonglong, double, QString; none for a bare NULL column).
struct TFetchedRows {
    std::vector<QMetaType> Types;
    std::vector<TFetchedRow> Rows;
};

// The value as the Qt driver gives the same field: a NULL is a null variant
// of its column's type.
QVariant FetchedValueVariant(const TFetchedValue& pValue, QMetaType pType);

// A statement's rows as the client library handed them over, each field's
// bytes copied compactly into one block: fetched with no more work than the
// copy, and typed later (on any thread) into the values Fetch gives.
class TFetchedRawRows {
public:
    size_t Count() const { return fStarts.size(); }
    // The types of the columns, as TFetchedRows has them.
    const std::vector<QMetaType>& Types() const { return fTypes; }
    // The row typed as Fetch types it.
    TFetchedRow Row(size_t pIndex) const;
    // One field typed as Fetch types it (NULL past the last column).
    TFetchedValue Value(size_t pIndex, size_t pColumn) const;
    // A whole number field (0 for NULL, a text or a floating-point number).
    qint64 WholeNumber(size_t pIndex, size_t pColumn) const;

private:
    friend class TFirebirdRowFetch;
    struct TColumn {
        short Type = 0;
        short Scale = 0;
        short Length = 0;
    };
    const char* Field(size_t pIndex, size_t pColumn) const;

    std::vector<QMetaType> fTypes;
    std::vector<TColumn> fColumns;
    QByteArray fData;
    std::vector<qsizetype> fStarts;
};

// The rows of a statement that a Firebird connection prepared and executed
// (in the connection's own transaction, so they show what its other reads
// show), fetched through the client library on the statement's handle: each
// field goes straight into its typed value, without the driver's per-field
// variants and caches. For large reads; the query itself is not read
// through Qt (finish it on its own thread when the rows are fetched).
//
// The constructor runs on the query's thread; Fetch may run on another
// thread while that one goes on (the client library serialises the calls on
// one attachment), as long as the query is neither used nor finished until
// Fetch returned.
class TFirebirdRowFetch {
public:
    // Whether the query is an executed Firebird select whose rows can be
    // fetched this way.
    static bool Serves(const QSqlQuery& pQuery);
    // The plan the engine chose for the query's executed statement, as it
    // describes it ("PLAN (FI INDEX (...))"); empty for a query this reader
    // does not serve.
    static QString Plan(const QSqlQuery& pQuery);
    // Whether the query is an executed Firebird select with a cursor (not
    // an executed procedure, whose one row the driver already holds).
    static bool ServesCursor(const QSqlQuery& pQuery);

    // Describes the query's columns. Raises EBaseDBException when the query
    // is not served or a column has a type it cannot read (dates, times,
    // blobs, arrays, booleans).
    explicit TFirebirdRowFetch(const QSqlQuery& pQuery);
    ~TFirebirdRowFetch();
    TFirebirdRowFetch(const TFirebirdRowFetch&) = delete;
    TFirebirdRowFetch& operator=(const TFirebirdRowFetch&) = delete;

    // Every row not yet read, in the order the engine gives them. Raises
    // EDBError with the engine's message when a fetch fails.
    TFetchedRows Fetch();
    // The same rows, each handed to pEach as it is fetched, its fields read
    // straight from the fetch's buffer (valid only during the call): for
    // readers that make records of their own without a copy of every value
    // between. A field reads as its value in Fetch converts through
    // FetchedValueVariant. Raises as Fetch does, and what pEach raises.
    void FetchEach(const std::function<void(const IRowFields&)>& pEach);
    // The same rows, left untyped until asked for.
    TFetchedRawRows FetchRaw();
    // The next row, each field as FetchedValueVariant gives it; false after
    // the last row. Raises as Fetch does.
    bool FetchNext(QVariantList& pValues);

private:
    struct TState;
    std::unique_ptr<TState> fState;
};

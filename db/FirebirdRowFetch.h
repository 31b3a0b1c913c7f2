#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <variant>
#include <vector>

class TDBConnection;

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

// Rows read from a Firebird connection through the client library, on the
// connection's own attachment: each field goes straight into its typed
// value, without the driver's per-field variants and caches. Used for large
// reads; everything else goes through the connection.
//
// The reads run in a read-only snapshot transaction of their own, started by
// the constructor and ended by the destructor: every statement sees the same
// committed state, the one committed when the transaction began. A
// connection inside a transaction of its own (whose writes only it sees) is
// not served.
//
// Statements are prepared once and run again with new whole-number
// parameters. The object may be handed to another thread, but only one
// thread uses it at a time; the client library serialises the attachment's
// calls with those the connection makes meanwhile.
class TFirebirdRowFetch {
public:
    // Whether the connection can be read this way: an open Firebird
    // connection outside a transaction.
    static bool Serves(const TDBConnection& pConnection);

    // Raises EBaseDBException when the connection is not served or the
    // transaction cannot be started.
    explicit TFirebirdRowFetch(const TDBConnection& pConnection);
    ~TFirebirdRowFetch();
    TFirebirdRowFetch(const TFirebirdRowFetch&) = delete;
    TFirebirdRowFetch& operator=(const TFirebirdRowFetch&) = delete;

    // Every row of the statement in the order the engine gives them; "?"
    // markers take the parameters in order. Raises EDBError with the
    // engine's message when the statement fails, and EBaseDBException for a
    // column type it cannot read (dates, times, blobs, arrays).
    TFetchedRows Query(const QString& pSql, const std::vector<qint64>& pParams = {});

private:
    class TStatement;
    struct TState;
    TStatement& Prepared(const QString& pSql);

    std::unique_ptr<TState> fState;
};

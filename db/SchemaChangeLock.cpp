#include "SchemaChangeLock.h"

#include "DBExceptions.h"
#include "FirebirdEmbedded.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <ibase.h>

namespace {

// The insert that takes the lock; the key is a number of the program's.
QString LockInsert(const QString& pRootsTable)
{
    return "INSERT INTO " + pRootsTable + " (ROOT_ID) VALUES (" +
           QString::number(TSchemaChangeLock::LockRootID) + ")";
}

// Qt's Firebird driver gives the attachment as its plain value type.
isc_db_handle FirebirdAttachment(const TDBConnection& pConnection)
{
    const QVariant handle = pConnection.Database().driver()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
        return 0;
    return *static_cast<const isc_db_handle*>(handle.constData());
}

} // namespace

struct TSchemaChangeLock::TFirebirdTransaction {
    isc_db_handle Attachment = 0;
    isc_tr_handle Transaction = 0;
};

TSchemaChangeLock::TSchemaChangeLock(const QString& pConnectionString, const QString& pRootsTable,
                                     int pWaitSeconds)
{
    try {
        fConnection = TDBConnection::Create(pConnectionString);
        fConnection->SetCommandTimeout(pWaitSeconds);
        fConnection->Open();
        if (fConnection->DBType() == FIREBIRD) {
            // The driver's transactions wait without end for a lock; this
            // one waits as long as it was given.
            fFirebird = std::make_unique<TFirebirdTransaction>();
            fFirebird->Attachment = FirebirdAttachment(*fConnection);
            if (fFirebird->Attachment == 0)
                throw EBaseDBException("The Firebird attachment cannot be reached.");
            const ISC_LONG wait = pWaitSeconds;
            const char tpb[] = {isc_tpb_version3,          isc_tpb_write,
                                isc_tpb_concurrency,       isc_tpb_wait,
                                isc_tpb_lock_timeout,      sizeof(ISC_LONG),
                                char(wait & 0xff),         char((wait >> 8) & 0xff),
                                char((wait >> 16) & 0xff), char((wait >> 24) & 0xff)};
            ISC_STATUS_ARRAY status{};
            if (isc_start_transaction(status, &fFirebird->Transaction, 1, &fFirebird->Attachment,
                                      short(sizeof tpb), tpb))
                throw EBaseDBException(FirebirdStatusText(status));
            const QByteArray sql = LockInsert(pRootsTable).toUtf8();
            if (isc_dsql_execute_immediate(status, &fFirebird->Attachment, &fFirebird->Transaction, 0,
                                           sql.constData(), SQL_DIALECT_V6, nullptr)) {
                const QString text = FirebirdStatusText(status);
                for (int i = 0; i + 1 < ISC_STATUS_LENGTH; ++i)
                    fBusy = fBusy || (status[i] == isc_arg_gds && status[i + 1] == isc_lock_timeout);
                ISC_STATUS_ARRAY ignored{};
                isc_rollback_transaction(ignored, &fFirebird->Transaction);
                fFirebird->Transaction = 0;
                throw EBaseDBException(text);
            }
        } else {
            if (fConnection->DBType() == MY_SQL)
                fConnection->Execute("SET SESSION innodb_lock_wait_timeout=" + QString::number(pWaitSeconds));
            fConnection->BeginTrans();
            try {
                fConnection->Execute(LockInsert(pRootsTable));
            } catch (const EOleException& e) {
                // MariaDB: lock wait time-out, or the statement's own limit.
                fBusy = fConnection->DBType() == MY_SQL && (e.ErrorCode() == 1205 || e.ErrorCode() == 1969);
                throw;
            }
        }
        fHeld = true;
    } catch (const std::exception& e) {
        fWhyNot = ExceptionMessage(e);
        Release();
    }
}

TSchemaChangeLock::~TSchemaChangeLock()
{
    Release();
}

void TSchemaChangeLock::Release()
{
    fHeld = false;
    if (!fConnection)
        return;
    try {
        if (fFirebird && fFirebird->Transaction != 0) {
            // Rolled back, never committed: the row was never there.
            ISC_STATUS_ARRAY status{};
            isc_rollback_transaction(status, &fFirebird->Transaction);
            fFirebird->Transaction = 0;
        } else if (fConnection->InTransaction()) {
            fConnection->RollbackTrans();
        }
        fConnection->Close();
    } catch (const std::exception&) {
        // The connection's end rolls back whatever it held.
    }
    fConnection.reset();
    fFirebird.reset();
}

#include "SchemaChangeLock.h"

#include "DBExceptions.h"
#include "FirebirdEmbedded.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QThread>

#include <algorithm>

#include <ibase.h>

namespace {

// How long a Firebird holder-to-be sleeps between its attempts.
constexpr qint64 RetryMilliseconds = 50;

// The databases whose lock this thread holds, by connection string.
thread_local QStringList gHeldHere;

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
    : fConnectionString(pConnectionString)
{
    if (gHeldHere.contains(pConnectionString)) {
        fHeld = fNested = true;
        return;
    }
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
            // The engine does not wait for a holder's uncommitted row: a
            // second insert of the key fails at once as a duplicate. Tried
            // again until the wait runs out; an attempt also waits for any
            // other lock of the roots table as long as time is left.
            const QDeadlineTimer deadline(qint64(pWaitSeconds) * 1000);
            const QByteArray sql = LockInsert(pRootsTable).toUtf8();
            for (;;) {
                const ISC_LONG wait = ISC_LONG(std::max<qint64>(1, (deadline.remainingTime() + 999) / 1000));
                const char tpb[] = {isc_tpb_version3,          isc_tpb_write,
                                    isc_tpb_concurrency,       isc_tpb_wait,
                                    isc_tpb_lock_timeout,      sizeof(ISC_LONG),
                                    char(wait & 0xff),         char((wait >> 8) & 0xff),
                                    char((wait >> 16) & 0xff), char((wait >> 24) & 0xff)};
                ISC_STATUS_ARRAY status{};
                if (isc_start_transaction(status, &fFirebird->Transaction, 1, &fFirebird->Attachment,
                                          short(sizeof tpb), tpb))
                    throw EBaseDBException(FirebirdStatusText(status));
                if (!isc_dsql_execute_immediate(status, &fFirebird->Attachment, &fFirebird->Transaction, 0,
                                                sql.constData(), SQL_DIALECT_V6, nullptr))
                    break;
                const QString text = FirebirdStatusText(status);
                bool held = false;
                bool timedOut = false;
                for (int i = 0; i + 1 < ISC_STATUS_LENGTH; ++i)
                    if (status[i] == isc_arg_gds) {
                        held = held || status[i + 1] == isc_unique_key_violation || status[i + 1] == isc_no_dup;
                        timedOut = timedOut || status[i + 1] == isc_lock_timeout;
                    }
                ISC_STATUS_ARRAY ignored{};
                isc_rollback_transaction(ignored, &fFirebird->Transaction);
                fFirebird->Transaction = 0;
                if (held && !deadline.hasExpired()) {
                    QThread::msleep(std::min<qint64>(RetryMilliseconds, deadline.remainingTime()));
                    continue;
                }
                fBusy = held || timedOut;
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
        gHeldHere << pConnectionString;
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
    if (fNested) {
        fHeld = fNested = false;
        return;
    }
    if (fHeld)
        gHeldHere.removeOne(fConnectionString);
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

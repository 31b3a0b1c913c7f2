/*
 * Times one shift of PARENT_NSLEFT on a throwaway copy of a root's tables. Measure fills the copy,
 * reads the counters, runs the UPDATE in its own transaction and reads the counters again. Both
 * ways out of the measurement close the connection and drop the copy.
 */
#include "ShiftFloor.h"

#include "DBConnection.h"
#include "DBSchema.h"
#include "Exceptions.h"
#include "ServiceDataBase.h"

#include <QElapsedTimer>

#include <sys/resource.h>

namespace {

// It has no trailing underscore, unlike the sourcePrefix that callers pass. Roots the benchmark
// makes start with "B_", so the names do not meet.
const QString CopyPrefix = QStringLiteral("S_9");

double Seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// The pages this attachment has written so far.
qint64 PageWrites(const TDBConnectionPtr& c)
{
    const TDBRecordSetPtr rows =
        c->Query("SELECT io.MON$PAGE_WRITES FROM MON$IO_STATS io JOIN MON$ATTACHMENTS a ON "
                 "a.MON$STAT_ID = io.MON$STAT_ID WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    return rows->Eof() ? 0 : rows->Field(0).toLongLong();
}

// User and system time of this process: with an embedded engine, the
// engine's own processor time and the kernel's for its page writes; the rest
// of a statement's time is waiting.
struct TCpuSeconds {
    double User = 0;
    double System = 0;
};

// RUSAGE_SELF covers all threads of this process but no other process, so a separate database
// server's work is not in it. 2 s and 500000 us give 2.5.
TCpuSeconds ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
            usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6};
}

} // namespace

TShiftFloorResult TShiftFloor::Measure(const QString& connectionString, const QString& sourcePrefix,
                                       int afterNSLeft)
{
    TServiceDataBase tables(connectionString, 30, CopyPrefix + '_', QString(), true, true, false, true);
    const QString files = CopyPrefix + "_FILES";
    TDBConnectionPtr c = TDBConnection::Create(connectionString);
    c->Open();
    c->SetCommandTimeout(0);
    const bool firebird = c->DBType() == FIREBIRD;
    if (!firebird && c->DBType() != MY_SQL)
        throw EKovException(QStringLiteral("--shift-floor is measured on Firebird and MySQL/MariaDB only."));
    TShiftFloorResult result;
    try {
        // Folders go first, because file rows refer to them. SELECT * needs the same column order
        // in both tables.
        c->Execute("INSERT INTO " + CopyPrefix + "_FOLDERS SELECT * FROM " + sourcePrefix + "FOLDERS");
        c->Execute("INSERT INTO " + files + " SELECT * FROM " + sourcePrefix + "FILES");
        if (firebird)
            c->Execute("CREATE INDEX " + IndexName(files, QStringLiteral("2"), FIREBIRD) + " ON " + files +
                       " (PARENT_ID, DELETION_TIME)");
        // Page writes are read outside the timed span, so the monitoring query adds nothing to the
        // time.
        const qint64 writesBefore = firebird ? PageWrites(c) : 0;
        const TCpuSeconds cpuBefore = ProcessCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        c->BeginTrans();
        // With afterNSLeft 7, a row at 8 moves to 9 and a row at 7 stays.
        result.Rows = c->Execute(
            "UPDATE " + files + " SET PARENT_NSLEFT=PARENT_NSLEFT+1 WHERE PARENT_NSLEFT>?", {afterNSLeft});
        c->CommitTrans();
        result.ShiftSeconds = Seconds(timer);
        const TCpuSeconds cpuAfter = ProcessCpuSeconds();
        result.ShiftUserSeconds = cpuAfter.User - cpuBefore.User;
        result.ShiftSystemSeconds = cpuAfter.System - cpuBefore.System;
        if (firebird) {
            // Read before the counts below, whose clean-up may write pages too.
            result.PageWrites = PageWrites(c) - writesBefore;
            const QString count = "SELECT count(*) FROM " + files;
            timer.restart();
            c->Query(count)->Field(0);
            const double first = Seconds(timer);
            timer.restart();
            c->Query(count)->Field(0);
            // A first read of 0.9 s and a second of 0.2 s give 0.7 s for the clean-up; noise can
            // make a small difference negative.
            result.CollectSeconds = first - Seconds(timer);
        }
    } catch (...) {
        c->Close();
        tables.DropDataTables(CopyPrefix + '_', QString(), true, false);
        throw;
    }
    c->Close();
    tables.DropDataTables(CopyPrefix + '_', QString(), true, false);
    return result;
}

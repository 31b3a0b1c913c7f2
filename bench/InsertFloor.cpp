/*
 * Times how fast the database engine alone can insert file rows. Measure creates a set of tables
 * under FloorPrefix, adds one folder row and lets a loop inside the engine insert the files below
 * it. Values supplies the row for both SQL dialects; the timer covers the loop, not the setup or
 * the dropping of the tables.
 */
#include "InsertFloor.h"

#include "DBConnection.h"
#include "Exceptions.h"
#include "ServiceDataBase.h"

#include <QElapsedTimer>

namespace {

const QString FloorPrefix = QStringLiteral("F_9");

// The values a scan writes for a file, with a name and sizes per row.
const QString Columns = QStringLiteral(
    "PARENT_ID,PARENT_NSLEFT,CURRENT_NAME,C_REAL_SIZE,C_ALLOCATED_SIZE,C_ATTRIBUTES,C_HARDLINKS,C_FILETYP,"
    "C_OWNER,DETECTEDWHILESCAN,C_LASTACCESS_TIME,C_LASTWRITE_TIME,CREATION_TIME");

// Builds the VALUES list in the order of Columns, 13 entries in both. The argument i is SQL text,
// not a number: parent 7 and ":i" give a list starting 7, 1, 'file-' || :i, :i, so each row gets
// its own name and size.
QString Values(int parent, const QString& i)
{
    return QString::number(parent) + ", 1, 'file-' || " + i + ", " + i +
           ", 4096, 32, 1, 'dat', 'owner', 1, " + "46000.5, 46000.5, 46000.5";
}

} // namespace

double TInsertFloor::Measure(const QString& connectionString, qint64 rows)
{
    // The copy's tables are made exactly as a root's are.
    TServiceDataBase tables(connectionString, 30, FloorPrefix + '_', QString(), true, true, false, true);
    const QString files = FloorPrefix + "_FILES";
    const QString folders = FloorPrefix + "_FOLDERS";
    TDBConnectionPtr c = TDBConnection::Create(connectionString);
    c->Open();
    c->Execute("INSERT INTO " + folders +
               " (PARENT_ID, NS_LEFT, NS_RIGHT, CURRENT_NAME, FLAGS) VALUES "
               "(NULL, 1, 1, 'floor', 1)");
    const int parent = c->Query("SELECT max(FO_ID) FROM " + folders)->Field(0).toInt();
    QElapsedTimer timer;
    switch (c->DBType()) {
    case FIREBIRD:
        timer.start();
        c->Execute("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < " + QString::number(rows) +
                   ") DO BEGIN INSERT INTO " + files + " (" + Columns + ") VALUES (" + Values(parent, ":i") +
                   "); i = i + 1; END END");
        break;
    case MY_SQL: {
        const QString procedure = FloorPrefix + "_LOOP";
        c->Execute("DROP PROCEDURE IF EXISTS " + procedure);
        QString values = Values(parent, "i");
        // MySQL reads || as a logical OR by default, so the name is built with CONCAT. The search
        // text must match what Values yields for "i".
        values.replace("'file-' || i", "CONCAT('file-', i)");
        c->Execute("CREATE PROCEDURE " + procedure +
                   "(n INT) BEGIN DECLARE i INT DEFAULT 0; WHILE i < n DO " + "INSERT INTO " + files + " (" +
                   Columns + ") VALUES (" + values + "); SET i = i + 1; END WHILE; END");
        timer.start();
        // Under autocommit each inserted row would be committed by itself. The one commit at the
        // end belongs to the measured time.
        c->BeginTrans();
        c->Execute("CALL " + procedure + "(" + QString::number(rows) + ")");
        c->CommitTrans();
        break;
    }
    default:
        throw EKovException(QStringLiteral("--floor is measured on Firebird and MySQL/MariaDB only."));
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (c->DBType() == MY_SQL)
        c->Execute("DROP PROCEDURE " + FloorPrefix + "_LOOP");
    c->Close();
    tables.DropDataTables(FloorPrefix + '_', QString(), true, false);
    return seconds;
}

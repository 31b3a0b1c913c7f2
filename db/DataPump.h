#pragma once

#include "DBConnection.h"
#include "DBSchema.h"
#include "DBType.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Copies of scanned roots between scan databases of any two dialects: a
// root's ROOTS row with its four data tables, row by row through batched,
// parameterised INSERTs, keeping every key; and the ROOTS rows' settings as
// a script of INSERT statements.

// Told the rows done and to do of the table being copied; false cancels.
using TPumpProgress = std::function<bool(const QString& caption, qint64 done, qint64 total)>;

// The statement that inserts rows of the columns (one "?" per column and
// row) into the table in the destination's dialect.
QString BatchInsertQuery(TDBType dialect, const QString& table, const QStringList& columns, int rows);

class TRootsCopier {
public:
    // Opens both connections on the calling thread; raises
    // EConnectionFailedException (password masked).
    TRootsCopier(const QString& sourceConStr, const QString& destinationConStr);
    ~TRootsCopier();

    // Inserts the record set's current ROOTS row into the destination.
    bool CopyOneRootRow(TDBRecordSet& recordSet);
    // Copies a root's four data tables (prefixes without their "_"), rows
    // of a batch per statement; false (with the reason in LastError) when a
    // statement failed or progress cancelled.
    bool Copy(const QString& sourceTablePrefix, const QString& destTablePrefix, int rowCount,
              const TPumpProgress& progress);

    const QString& LastError() const { return fLastError; }
    qint64 RowsCopied() const { return fRowsCopied; }
    TDBConnectionPtr SourceConnection() const { return fSource; }
    TDBConnectionPtr DestinationConnection() const { return fDestination; }
    // "*WASTED_SPACE" and "FILETYP": never copied.
    static bool Excluded(const QString& column);

private:
    bool CopyTable(TDBTableType tableType, const QString& sourceTable, const QString& destTable, int rowCount,
                   const TPumpProgress& progress);
    // Adds the source's columns that the destination table lacks.
    QStringList MatchColumns(const TDBRecordSet& source, const QString& destTable);

    TDBConnectionPtr fSource;
    TDBConnectionPtr fDestination;
    TDBType fSourceDBType;
    TDBType fDestinationDBType;
    QString fSourceQualifier;
    QString fDestinationQualifier;
    QString fLastError;
    qint64 fRowsCopied = 0;
};

class TDataPump {
public:
    // The script folder holds the table-creation scripts for the destination.
    TDataPump(const QString& sourceConStr, const QString& destinationConStr, const QString& scriptFolder);

    struct TResult {
        QList<int> Copied;
        // One line per root not copied, with the reason.
        QStringList Skipped;
        qint64 Rows = 0;
    };
    // Copies the roots (all when the list is empty) with their tables. A
    // root whose ROOT_ID the destination already has, or whose prefix is not
    // a plain name, is skipped and nothing of the destination is dropped;
    // a copy that fails or is cancelled is removed again.
    TResult Pump(bool dropExisting, const QList<int>& rootIds, int rowCount, const TPumpProgress& progress);
    // The roots' settings as "INSERT INTO ROOTS (...)" statements in UTF-8.
    void SaveRootsToFile(const QString& fileName, const QList<int>& rootIds);
    QString RootsScript(const QList<int>& rootIds);

    TDBType SourceDBType() const { return fSourceDBType; }
    TDBType DestDBType() const { return fDestDBType; }

    static const QString RootsScriptColumns;

private:
    QString fSourceConStr;
    QString fDestConStr;
    QString fScriptFolder;
    TDBType fSourceDBType;
    TDBType fDestDBType;
};

#include "SimilarFolderResults.h"

#include "DBConnection.h"
#include "DBExceptions.h"
#include "DBSchema.h"
#include "Debug.h"
#include "SchemaSQL.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QThread>

#include <atomic>
#include <mutex>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace {

QString Base36(quint64 pValue, int pWidth)
{
    QString text = QString::number(pValue, 36).toUpper();
    if (text.size() > pWidth)
        text = text.right(pWidth);
    return text.rightJustified(pWidth, u'0');
}

QString WorkTableStem(const QString& pTablePrefix)
{
    return TSimilarFolderSQL::CheckedTablePrefix(pTablePrefix) + QStringLiteral("SimScoresTMP");
}

// Drops a table; false when it could not (it is missing).
bool TryDrop(TDBConnection& pConnection, const QString& pTable)
{
    try {
        pConnection.Execute("DROP TABLE " + pTable);
        return true;
    } catch (const EOleException& e) {
        TDebug::Write(e.Message());
        return false;
    }
}

// Runs the statements in one transaction; a failure rolls it back and raises.
template <typename F> void InTransaction(TDBConnection& pConnection, F&& pStatements)
{
    pConnection.BeginTrans();
    try {
        pStatements();
        pConnection.CommitTrans();
    } catch (...) {
        try {
            pConnection.RollbackTrans();
        } catch (...) {
        }
        throw;
    }
}

} // namespace

QString TSimScoresSQL::WorkTableName(const QString& pTablePrefix, const QString& pRunTag)
{
    return WorkTableStem(pTablePrefix) + pRunTag;
}

QString TSimScoresSQL::NewRunTag()
{
    static std::atomic<quint32> counter{0};
    return Base36(quint64(::getpid()), 4) + Base36(++counter, 2);
}

QString TSimScoresSQL::CreateWorkTable(TDBType pDialect, const QString& pWorkTable)
{
    const QString integer = ColumnTypeDDL(ct_Integer, 0, pDialect);
    return "CREATE Table " + pWorkTable + " (FOLDER1 " + integer + ", SIM_SCORE " +
           ColumnTypeDDL(ct_Double, 0, pDialect) + ", FOLDER2 " + integer + ")";
}

QString TSimScoresSQL::InsertWorkRow(const QString& pWorkTable)
{
    return "INSERT INTO " + pWorkTable + "(FOLDER1, SIM_SCORE, FOLDER2) VALUES (?, ?, ?)";
}

QString TSimScoresSQL::CreateResultTable(TDBType pDialect, const QString& pResultTable)
{
    const QString integer = ColumnTypeDDL(ct_Integer, 0, pDialect);
    const QString text = ColumnTypeDDL(ct_UnicodeString, 500, pDialect);
    const QString int64 = ColumnTypeDDL(ct_Int64, 19, pDialect);
    return "CREATE Table " + pResultTable + " (FOLDER1 " + integer + ", FOLDER2 " + integer +
           ", FOLDER1_NSRIGHT " + integer + ", FOLDER2_NSRIGHT " + integer + ", SIM_SCORE " +
           ColumnTypeDDL(ct_Double, 0, pDialect) + ", FOLDER1_FULL_PATH " + text + ", FOLDER1_SIZE " + int64 +
           ", FOLDER1_FILECOUNT " + integer + ",FOLDER2_FULL_PATH " + text + ", FOLDER2_SIZE " + int64 +
           ", FOLDER2_FILECOUNT " + integer + ")";
}

QString TSimScoresSQL::CopyToResultTable(TDBType pDialect, const QString& pResultTable,
                                         const QString& pWorkTable, const QString& pFoldersTable)
{
    // Deleted rows may share an NS_LEFT with the live folder: only live
    // rows give the folder columns, so each pair is stored once. A plain
    // join lets the engine match the pairs and the folders in one pass
    // (NS_LEFT has no index); every pair's folders are live folders the
    // search has just read.
    return "INSERT INTO " + pResultTable +
           " SELECT sc.FOLDER1, sc.FOLDER2, f1.NS_RIGHT, f2.NS_RIGHT, sc.SIM_SCORE, f1.FULL_PATH, "
           "f1.C_REAL_SIZE, f1.C_FILE_COUNT, f2.FULL_PATH, f2.C_REAL_SIZE, f2.C_FILE_COUNT FROM " +
           pWorkTable + " sc, " + pFoldersTable + " f1, " + pFoldersTable +
           " f2 WHERE sc.FOLDER1 = f1.NS_LEFT AND " + NotDeletedCondition(pDialect, QStringLiteral("f1")) +
           " AND sc.FOLDER2 = f2.NS_LEFT AND " + NotDeletedCondition(pDialect, QStringLiteral("f2"));
}

void FillSimScoresTemp(TDBConnection& pConnection, const QString& pWorkTable,
                       const TSimScoreResults& pResults)
{
    const QString sql = TSimScoresSQL::InsertWorkRow(pWorkTable);
    InTransaction(pConnection, [&] {
        for (const auto& [score, pairs] : pResults)
            for (const TFolderPair& pair : pairs) {
                const qint64 a = pair.Folder1NSLeft;
                const qint64 b = pair.Folder2NSLeft;
                pConnection.ExecuteKept(sql, {qint32(qMin(a, b)), score, qint32(qMax(a, b))}, false, nullptr);
            }
    });
}

void CopySimScoresToResultTable(TDBConnection& pConnection, const TDBConnectionConfig& pConfig,
                                const QString& pWorkTable, const QString& pResultTableName)
{
    pConnection.Execute(TSimScoresSQL::CopyToResultTable(pConfig.DBType, pResultTableName, pWorkTable,
                                                         FoldersTableName(pConfig.TablePrefixTree1)));
}

namespace {

// The process id in a work table's run tag; -1 when the name holds none.
qint64 RunTagProcess(const QString& pTable, const QString& pStem)
{
    if (pTable.size() != pStem.size() + 6)
        return -1;
    bool ok = false;
    const qint64 pid = pTable.mid(pStem.size(), 4).toLongLong(&ok, 36);
    return ok ? pid : -1;
}

// Work tables of this root that no running store of this machine owns: this
// process's (its stores run one at a time) and those of ended processes.
void DropLeftoverWorkTables(TDBConnection& pConnection, const QString& pStem)
{
    const qint64 self = qint64(::getpid()) % (36 * 36 * 36 * 36);
    for (const QString& table : pConnection.Database().tables()) {
        if (!table.startsWith(pStem, Qt::CaseInsensitive))
            continue;
        const qint64 pid = RunTagProcess(table, pStem);
        if (pid == self || pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
            TryDrop(pConnection, table);
    }
}

bool HasTable(TDBConnection& pConnection, const QString& pTable)
{
    const QString bare = pTable.section(u'.', -1);
    for (const QString& table : pConnection.Database().tables())
        if (table.compare(bare, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One store: the work table is filled, then the result table's rows are
// replaced in one transaction, so a failure leaves the previous rows and a
// store of another process at the same time waits for or conflicts with
// this one instead of mixing rows.
void StoreOnce(TDBConnection& pConnection, const TSimScoreResults& pResults,
               const TDBConnectionConfig& pConfig, const QString& pResultTableName)
{
    const TDBType dialect = pConfig.DBType;
    const QString work = TSimScoresSQL::WorkTableName(pConfig.TablePrefixTree1, TSimScoresSQL::NewRunTag());
    pConnection.Execute(TSimScoresSQL::CreateWorkTable(dialect, work));
    try {
        FillSimScoresTemp(pConnection, work, pResults);
        if (!HasTable(pConnection, pResultTableName))
            pConnection.Execute(TSimScoresSQL::CreateResultTable(dialect, pResultTableName));
        InTransaction(pConnection, [&] {
            pConnection.Execute("DELETE FROM " + pResultTableName);
            CopySimScoresToResultTable(pConnection, pConfig, work, pResultTableName);
        });
    } catch (...) {
        TryDrop(pConnection, work);
        throw;
    }
    pConnection.Execute("DROP Table " + work);
}

} // namespace

void SaveSimScores(const TSimScoreResults& pResults, const TDBConnectionConfig& pConfig,
                   const QString& pResultTableName)
{
    // Definitions of one process's connections at the same time confuse an
    // embedded engine's metadata: one store at a time per process.
    static std::mutex storeLock;
    const std::lock_guard<std::mutex> lock(storeLock);
    TSimilarFolderConnection connection(pConfig.ConnectionString);
    const QString stem = WorkTableStem(pConfig.TablePrefixTree1);
    TSimilarFolderSQL::CheckedTablePrefix(pResultTableName);
    DropLeftoverWorkTables(*connection, stem);

    // A store of another process at the same moment (the GUI's and the
    // service's) conflicts on the result table's rows or definitions: the
    // later one tries again after a pause, a lost connection fails every try.
    constexpr int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            StoreOnce(*connection, pResults, pConfig, pResultTableName);
            return;
        } catch (const EOleException& e) {
            // A definition that fails when it is committed leaves the
            // engine's transaction open without a handle (the driver forgets
            // it), holding the catalogue's rows that the other program's
            // store waits for: on Firebird only a new attachment ends it.
            const bool reopen = pConfig.DBType == FIREBIRD;
            if (attempt == attempts || (!reopen && !connection->Connected()))
                throw;
            TDebug::Write("Storing similar folders failed, trying again: " + e.Message());
            if (reopen) {
                const std::exception_ptr error = std::current_exception();
                try {
                    connection->Close();
                    connection->Open();
                } catch (const EOleException&) {
                    std::rethrow_exception(error);
                }
            }
            QThread::msleep(unsigned(100 * attempt + QRandomGenerator::global()->bounded(200)));
        }
    }
}

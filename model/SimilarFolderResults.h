#pragma once

#include "SimilarFolderSearch.h"

#include <QString>
#include <QStringList>

class TDBConnection;

// The statements of the similar-folder result tables, as text.
class TSimScoresSQL {
public:
    // The work table of one store: the root's prefix, "SimScoresTMP" and a
    // tag of the run, so that stores of other roots or processes at the same
    // time keep their own rows.
    static QString WorkTableName(const QString& pTablePrefix, const QString& pRunTag);
    // A tag unique in this process and distinct between processes (6 characters).
    static QString NewRunTag();
    static QString CreateWorkTable(TDBType pDialect, const QString& pWorkTable);
    static QString InsertWorkRow(const QString& pWorkTable);
    static QString CreateResultTable(TDBType pDialect, const QString& pResultTable);
    // Fills the result table from the work table with both folders' live
    // FOLDERS rows.
    static QString CopyToResultTable(TDBType pDialect, const QString& pResultTable, const QString& pWorkTable,
                                     const QString& pFoldersTable);
};

// Replaces the result table's rows by the scores: the pairs go into a work
// table of this run and the result table (made when missing) is emptied and
// filled from it with both folders' columns in one transaction; the work
// table goes. Work tables that ended stores of the root left behind are
// dropped first. A conflict with a store of another process is tried again;
// database errors raise and leave the previous rows.
void SaveSimScores(const TSimScoreResults& pResults, const TDBConnectionConfig& pConfig,
                   const QString& pResultTableName);
// Every pair with the smaller NS_LEFT first.
void FillSimScoresTemp(TDBConnection& pConnection, const QString& pWorkTable,
                       const TSimScoreResults& pResults);
void CopySimScoresToResultTable(TDBConnection& pConnection, const TDBConnectionConfig& pConfig,
                                const QString& pWorkTable, const QString& pResultTableName);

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

// Rebuilds the result table from the scores: the pairs go into a work table
// of this run, the result table is made again and filled from it with both
// folders' columns, and the work table goes. Work tables that earlier stores
// of the root left behind are dropped first. Database errors raise; until
// the work table is complete the previous result table stays untouched.
void SaveSimScores(const TSimScoreResults& pResults, const TDBConnectionConfig& pConfig,
                   const QString& pResultTableName);
// Every pair with the smaller NS_LEFT first.
void FillSimScoresTemp(TDBConnection& pConnection, const QString& pWorkTable,
                       const TSimScoreResults& pResults);
void CopySimScoresToResultTable(TDBConnection& pConnection, const TDBConnectionConfig& pConfig,
                                const QString& pWorkTable, const QString& pResultTableName);

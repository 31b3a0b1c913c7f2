#pragma once

#include "RootsExport.h"

#include <functional>

// The GUI's answers to the roots exports' questions: the standalone database
// prompt for the destination, a save dialog for the SQL script.
class TRootsExportChoosers : public IRootsExportChoosers {
public:
    QString QueryConnectionString(const QString& pTitle, const QString& pCommitCaption,
                                  const QString& pStartConnectionString) override;
    QString QuerySQLFileName() override;
    // The save dialog (".sql" added, asks before overwriting): the chosen
    // file, empty when cancelled. Tests replace it.
    static std::function<QString()> ChooseSQLFile;
    // Makes these the program's choosers.
    static void Install();
};

#pragma once

#include <QList>
#include <QString>

#include <memory>

class TGUIDataBase;

// What the export commands ask the user; the main window fills it. Without
// one (unattended runs) nothing is chosen and nothing is exported.
class IRootsExportChoosers {
public:
    virtual ~IRootsExportChoosers() = default;
    // The destination's connection string; empty for none.
    virtual QString QueryConnectionString(const QString& title, const QString& commitCaption,
                                          const QString& startConnectionString) = 0;
    // A file for an SQL script (asks before overwriting); empty for none.
    virtual QString QuerySQLFileName() = 0;
};
void SetRootsExportChoosers(std::shared_ptr<IRootsExportChoosers> choosers);

// The main window's export commands over the roots chosen in the root list
// (all roots, after a confirmation, when none is chosen).
class TRootsExport {
public:
    // Copies the roots with their tables into a database the user picks;
    // false when nothing was copied. The results go to the user as messages.
    static bool ExportToSQLServer(const QList<int>& rootIds, TGUIDataBase& db);
    // Writes the roots' settings as an SQL script into a file the user picks.
    static bool ExportInsertRootsQuery(const QList<int>& rootIds, const QString& connectionString);
};

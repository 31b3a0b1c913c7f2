/*
 * Answers the questions of the schema steps from a single connection: existence checks run a
 * catalog query and look for a first row, while names come from parsing the connection string.
 */
#include "ConnectionSchemaSteps.h"

#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "DBExceptions.h"

TConnectionSchemaSteps::TConnectionSchemaSteps(TDBConnectionPtr connection, const QString& scriptFolder)
    : fConnection(std::move(connection)), fScriptFolder(scriptFolder)
{
}

bool TConnectionSchemaSteps::SchemaTableExists(const QString& table)
{
    const TDBType d = SchemaDialect();
    // Access is tried with a probe query instead of a catalog lookup: if it opens, the table
    // exists, and an EOleException counts as missing. Other exceptions reach the caller.
    if (d == MS_ACCESS) {
        try {
            fConnection->Query(TableProbeQuery(table))->Close();
            return true;
        } catch (const EOleException&) {
            return false;
        }
    }
    auto rows = fConnection->Query(TableExistsQuery(d, table, SchemaDatabaseName()));
    const bool found = !rows->Eof();
    rows->Close();
    return found;
}

bool TConnectionSchemaSteps::SchemaProcedureExists(const QString& name)
{
    const TDBType d = SchemaDialect();
    // No query runs for these two kinds; the answer is a fixed false.
    if (d == MS_ACCESS || d == IBM_DB2)
        return false;
    auto rows = fConnection->Query(ProcedureExistsQuery(name, d, SchemaDatabaseName()));
    const bool found = !rows->Eof();
    rows->Close();
    return found;
}

QString TConnectionSchemaSteps::SchemaQualifier()
{
    return DatabaseQualifierPrefix(fConnection->ConnectionString(), SchemaDialect(), true);
}

QString TConnectionSchemaSteps::SchemaDatabaseName()
{
    return GetConnectionStringDatabase(fConnection->ConnectionString());
}

void TConnectionSchemaSteps::SchemaStepFailed(const QString& message, const QString& sql, int eventType)
{
    LogDatabaseError(message, sql, eventType, fConnection->CommandTimeout());
}

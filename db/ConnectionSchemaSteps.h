#pragma once

#include "DBConnection.h"
#include "SchemaSteps.h"

// The schema steps on one connection of the calling thread, for programs
// without a gateway (copies of roots, tools). Failed steps go to the
// database error log.
class TConnectionSchemaSteps : public TSchemaSteps {
public:
    TConnectionSchemaSteps(TDBConnectionPtr connection, const QString& scriptFolder);

    TDBType SchemaDialect() override { return fConnection->DBType(); }
    void RunSchemaStatement(const QString& sql) override { fConnection->Execute(sql); }
    bool SchemaTableExists(const QString& table) override;
    bool SchemaProcedureExists(const QString& name) override;
    QString SchemaQualifier() override;
    QString SchemaDatabaseName() override;
    QString SchemaScriptFolder() override { return fScriptFolder; }
    void SchemaStepFailed(const QString& message, const QString& sql, int eventType) override;

private:
    TDBConnectionPtr fConnection;
    QString fScriptFolder;
};

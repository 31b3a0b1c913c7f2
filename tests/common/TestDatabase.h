#pragma once

// The databases of tests that run on more than one engine.
#include "ConnectionString.h"
#include "DBConnection.h"
#include "DBType.h"
#include "FirebirdEmbedded.h"
#include "TestMariaDB.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

// A fresh database of the engine for one test: an embedded Firebird file in
// the folder, or a new database on the tests' private MariaDB server. Empty,
// with the reason in whyNot, when there is no server.
inline QString FreshTestDatabase(TDBType engine, const QString& folder, QString* whyNot)
{
    if (engine == FIREBIRD) {
        const QString file = folder + "/scan.fdb";
        CreateFirebirdDatabase(file);
        return FirebirdFileConnectionString(file);
    }
    TestMariaDB* server = TestMariaDB::Get(whyNot);
    return server ? server->CreateDatabase() : QString();
}

// What a test looks at in its database goes through a connection of the
// test's own thread (writers keep theirs on their own threads); it is opened
// on first use, and again after it broke.
class TDatabaseCheck {
protected:
    TDBConnectionPtr Check()
    {
        if (!check || !check->Connected()) {
            check = TDBConnection::Create(cs);
            check->Open();
        }
        return check;
    }
    // The first field of the first row; null without a row.
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        auto rows = Check()->Query(sql, values);
        return rows->Eof() ? QVariant() : rows->Field(0);
    }
    void RunSql(const QString& sql, const QVariantList& values = {}) { Check()->Execute(sql, values); }

    QString cs;
    TDBConnectionPtr check;
};

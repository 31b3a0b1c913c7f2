#pragma once

// A writer on each engine the tests run on: an embedded Firebird file, or a
// fresh database on the private MariaDB server (the test is skipped without
// one). What the writer logs is caught in `logged`; its event log entries are
// read back by Events().
#include "AgentEventLog.h"
#include "ConnectionString.h"
#include "CustomDataBase.h"
#include "FirebirdEmbedded.h"
#include "ServiceDataBase.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TestMariaDB.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

class TWriterTestFixture : public ::testing::TestWithParam<TDBType>, protected TDatabaseCheck {
public:
    // The data-table prefix of the root the tests write.
    static inline const QString Prefix = QStringLiteral("T_1_");

protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
        SetDatabaseErrorLogWriter([this](const QString& text, int type) { logged.append({text, type}); });
        agentEvents.Clear();
        if (GetParam() == FIREBIRD) {
            const QString file = TestEnv::makeTempDir("writer") + "/scan.fdb";
            CreateFirebirdDatabase(file);
            cs = FirebirdFileConnectionString(file);
            return;
        }
        QString whyNot;
        server = TestMariaDB::Get(&whyNot);
        if (!server)
            GTEST_SKIP() << whyNot.toStdString();
        cs = MariaDBConnectionString();
    }
    void TearDown() override { SetDatabaseErrorLogWriter(nullptr); }
    // How the writer reaches a fresh database on the server.
    virtual QString MariaDBConnectionString() { return server->CreateDatabase(); }

    // A new file's row under the parent folder with fixed times, owner and type;
    // the default attributes have the high bit set, which must survive as unsigned.
    static TFileRow File(int parent, const QString& name, qint64 size = 1000,
                         quint32 attributes = 0x80000020u)
    {
        TFileRow f;
        f.ParentID = parent;
        f.ParentNSLeft = 1;
        f.Name = name;
        f.RealSize = size;
        f.AllocatedSize = 4096;
        f.Attributes = attributes;
        f.FileType = "TXT";
        f.Owner = "owner";
        f.LastAccessTime = 45000.25;
        f.LastWriteTime = 45000.5;
        f.CreationTime = 45000.75;
        return f;
    }

    std::unique_ptr<TServiceDataBase> Writer(const QString& prefix = Prefix)
    {
        return std::make_unique<TServiceDataBase>(cs, 30, prefix, QString(), true, false, false, true);
    }
    // The server ends the writer's connection, as a network failure would.
    void DropWriterConnection(TServiceDataBase& db)
    {
        const bool fb = GetParam() == FIREBIRD;
        const QVariant id = db.InWriterThread([&] {
            return db.DBConnection()
                ->Query(fb ? "SELECT CURRENT_CONNECTION FROM RDB$DATABASE" : "SELECT CONNECTION_ID()")
                ->Field(0);
        });
        if (fb)
            Check()->Execute("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {id});
        else
            ASSERT_TRUE(server->RunAsRoot("KILL CONNECTION " + id.toString()));
    }

    TestMariaDB* server = nullptr;
    QList<QPair<QString, int>> logged;
    // What the writer wrote to the event log since the test began (or since
    // agentEvents.Clear()).
    QList<QPair<QString, int>> Events() const { return agentEvents.Read(); }
    TAgentEventLog agentEvents;
};

#pragma once

// A gateway on each engine the tests run on: an embedded Firebird file, or a
// fresh database on the private MariaDB server (skipped without one). What
// the gateway reports is caught in `logged`.
#include "CustomDataBase.h"
#include "GUIDataBase.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <memory>

class TGatewayFixture : public ::testing::TestWithParam<TDBType>, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        TGUIDataBase::SetScriptFolder(TestEnv::binDir() + "/database");
        TGUIDataBase::LocalServerName = [] { return QString(); };
        SetDatabaseErrorLogWriter([this](const QString& text, int type) { logged.append({text, type}); });
        QString whyNot;
        cs = FreshTestDatabase(GetParam(), TestEnv::makeTempDir("gateway"), &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        db = std::make_unique<TGUIDataBase>(cs);
    }
    void TearDown() override
    {
        db.reset();
        check.reset();
        SetDatabaseErrorLogWriter(nullptr);
    }
    // The prefix the database gives the root.
    QString PrefixOf(int rootId)
    {
        return Value("SELECT DATA_TABLE_PREFIX FROM ROOTS WHERE ROOT_ID=?", {rootId}).toString();
    }
    qint64 Count(const QString& sql, const QVariantList& values = {})
    {
        return Value(sql, values).toLongLong();
    }

    std::unique_ptr<TGUIDataBase> db;
    QList<QPair<QString, int>> logged;
};

inline std::string EngineName(const ::testing::TestParamInfo<TDBType>& info)
{
    return info.param == FIREBIRD ? "Firebird" : "MariaDB";
}

/*
 * Replaces a database driver by looking up exact statement texts in one table shared by all
 * connections of the process. A test first creates TFakeMSSQLScope, which empties the table and
 * registers the fake, then fills it through Answer and AcceptExecution, runs the code under test
 * and reads the logged statements and databases from State(). Answers given before the scope
 * exists are lost.
 */
#pragma once

#include "DBHierarchicalEnumerator.h"
#include "KOVDBConnection.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <mutex>

// A SQL Server connection class for tests: answers the statements it was
// given with rows from memory and fails on any other, so that a test fixes
// every statement text the catalogue levels send. Registered in place of the
// real class while a TFakeMSSQLScope lives.
class TFakeMSSQLConnection : public IKOVCustomDBConnection, public IKOVRowSource {
public:
    struct TState {
        std::mutex Lock;
        QHash<QString, QList<QVariantHash>> Answers;
        QStringList Statements;
        QStringList ConnectedDatabases;
        // Statements ExecSQL carries out; any other is refused.
        QSet<QString> Executable;
    };
    // Returns the state unlocked; a reader must hold Lock itself while connections may be working
    // on other threads.
    static TState& State()
    {
        static TState state;
        return state;
    }
    static void Answer(const QString& pStatement, const QList<QVariantHash>& pRows)
    {
        std::lock_guard guard(State().Lock);
        State().Answers.insert(pStatement, pRows);
    }

    static void AcceptExecution(const QString& pStatement)
    {
        std::lock_guard guard(State().Lock);
        State().Executable.insert(pStatement);
    }

    void Connect(const TKOVDBConnectData& pData) override
    {
        std::lock_guard guard(State().Lock);
        State().ConnectedDatabases << pData.Database;
        fConnected = true;
    }
    void Disconnect() override { fConnected = false; }
    int ExecSQL(const QString& pStatement) override
    {
        std::lock_guard guard(State().Lock);
        // Logged before the check, so refused statements appear in the list too.
        State().Statements << pStatement;
        if (!State().Executable.contains(pStatement))
            throw EKOVDBConnection("Unexpected statement: " + pStatement);
        return 0;
    }
    void ConnectIfNeeded(const TKOVDBConnectData& pData) override
    {
        // Takes no lock here, because Connect locks the same non-recursive mutex. An open
        // connection ignores pData, even if it names another database.
        if (!fConnected)
            Connect(pData);
    }
    bool IsConnected() override { return fConnected; }
    TDBRecordSetPtr Select(const QString& pStatement) override
    {
        // Throws even for statements that have an answer, and logs nothing; rows come only through
        // SelectRows.
        throw EKOVDBConnection("Unexpected statement: " + pStatement);
    }
    QList<QVariantHash> SelectRows(const QString& pStatement) override
    {
        std::lock_guard guard(State().Lock);
        State().Statements << pStatement;
        const auto it = State().Answers.constFind(pStatement);
        // An answer with an empty row list is still found and returns no rows; only an unknown
        // text throws.
        if (it == State().Answers.constEnd())
            throw EKOVDBConnection("Unexpected statement: " + pStatement);
        return it.value();
    }

private:
    bool fConnected = false;
};

class TFakeMSSQLScope {
public:
    TFakeMSSQLScope()
    {
        {
            std::lock_guard guard(TFakeMSSQLConnection::State().Lock);
            TFakeMSSQLConnection::State().Answers.clear();
            TFakeMSSQLConnection::State().Statements.clear();
            TFakeMSSQLConnection::State().ConnectedDatabases.clear();
            TFakeMSSQLConnection::State().Executable.clear();
        }
        TKOVCustomDBConnection::RegisterClass<TFakeMSSQLConnection>(TKOVDBType::dtMSQL);
    }
    // Scopes must not nest: the inner one's end would bring back the real class while the outer
    // still lives.
    ~TFakeMSSQLScope() { TKOVCustomDBConnection::RegisterClass<TKOVMSSQLConnection>(TKOVDBType::dtMSQL); }
};

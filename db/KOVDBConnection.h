#pragma once

#include "ConnectionString.h"
#include "DBConnection.h"
#include "Exceptions.h"

#include <functional>
#include <memory>

// A small database-neutral connection layer for servers that are scanned as
// roots (not the scan database).

enum class TKOVDBType { dtMSQL };
QString KOVDBTypeDescription(TKOVDBType type);

class EKOVDBConnection : public EKovException {
public:
    using EKovException::EKovException;
};

class IKOVCustomDBConnection {
public:
    virtual ~IKOVCustomDBConnection() = default;
    virtual void Connect(const TKOVDBConnectData& data) = 0;
    virtual void Disconnect() = 0;
    virtual int ExecSQL(const QString& statement) = 0;
    virtual void ConnectIfNeeded(const TKOVDBConnectData& data) = 0;
    virtual bool IsConnected() = 0;
    virtual TDBRecordSetPtr Select(const QString& statement) = 0;
};
using IKOVCustomDBConnectionPtr = std::shared_ptr<IKOVCustomDBConnection>;

// Runs each operation inside a guard that turns database errors into
// EKOVDBConnection with the same message; other exceptions pass unchanged.
class TKOVCustomDBConnection : public IKOVCustomDBConnection {
public:
    using TFactory = std::function<IKOVCustomDBConnectionPtr()>;

    void Connect(const TKOVDBConnectData& data) override;
    int ExecSQL(const QString& statement) override;
    void ConnectIfNeeded(const TKOVDBConnectData& data) override;
    TDBRecordSetPtr Select(const QString& statement) override;

    // The registry of connection classes by database type.
    template <typename T> static void RegisterClass(TKOVDBType type)
    {
        RegisterFactory(type, [] { return std::make_shared<T>(); });
    }
    static void RegisterFactory(TKOVDBType type, TFactory factory);
    // Raises EKOVDBConnection "There is no connection class registered for the
    // database type [...]!" when none is registered.
    static TFactory FindClass(TKOVDBType type);
    static void UnregisterClass(TKOVDBType type);

protected:
    virtual void DoConnect(const TKOVDBConnectData& data) = 0;
    virtual int DoExecSQL(const QString& statement) = 0;
    virtual TDBRecordSetPtr DoSelect(const QString& statement) = 0;
    virtual bool IsDatabaseError(const std::exception& e);

private:
    template <typename F> auto Guard(F operation) -> decltype(operation());
};

// The connection string of a connect data record, one class per security kind.
class TCalcCustomConnectionString {
public:
    virtual ~TCalcCustomConnectionString() = default;
};
class TCalcConnectionStringForIntegratedSecurity : public TCalcCustomConnectionString {
public:
    static QString Execute(const TKOVDBConnectData& data);
};
class TCalcConnectionStringForNonIntegratedSecurity : public TCalcCustomConnectionString {
public:
    static QString Execute(const TKOVDBConnectData& data);
};

// SQL Server, through ODBC with the FreeTDS driver.
class TKOVMSSQLConnection : public TKOVCustomDBConnection {
public:
    void Disconnect() override;
    bool IsConnected() override;
    // The connection string the last connect used.
    const QString& ConnectionString() const { return FConnectionString; }

protected:
    void DoConnect(const TKOVDBConnectData& data) override;
    int DoExecSQL(const QString& statement) override;
    TDBRecordSetPtr DoSelect(const QString& statement) override;

private:
    TDBConnectionPtr FConnection;
    QString FConnectionString;
};

/*
 * Opens SQL Server connections from a connect data record and runs statements on them, reporting
 * database errors as one exception type. Connect, ExecSQL and Select wrap the matching Do method
 * in Guard, and the Do methods work on the TDBConnection that DoConnect opened. Connect therefore
 * has to succeed before a statement can run. Separately, a registry under a mutex maps each
 * database type to a factory for its connection class.
 */
#include "KOVDBConnection.h"

#include "DBExceptions.h"
#include "Format.h"

#include <QMutex>

#include <map>

QString KOVDBTypeDescription(TKOVDBType type)
{
    switch (type) {
    case TKOVDBType::dtMSQL:
        return QStringLiteral("MSSQL Server");
    }
    // A value without a name above is described by its number, so the message of FindClass can
    // still tell which type was asked for.
    return QString::number(static_cast<int>(type));
}

namespace {

// Held by each method that touches the registry map; Registry itself does not lock.
QMutex gRegistryLock;

// Hands out the map by reference, so the caller must hold gRegistryLock for as long as it uses the
// map.
std::map<TKOVDBType, TKOVCustomDBConnection::TFactory>& Registry()
{
    // The built-in classes are registered on first use of the registry.
    static std::map<TKOVDBType, TKOVCustomDBConnection::TFactory> registry{
        {TKOVDBType::dtMSQL, [] { return std::make_shared<TKOVMSSQLConnection>(); }}};
    return registry;
}

} // namespace

void TKOVCustomDBConnection::RegisterFactory(TKOVDBType type, TFactory factory)
{
    QMutexLocker lock(&gRegistryLock);
    // Replaces a factory already registered for the type, the built-in one included.
    Registry()[type] = std::move(factory);
}

void TKOVCustomDBConnection::UnregisterClass(TKOVDBType type)
{
    QMutexLocker lock(&gRegistryLock);
    Registry().erase(type);
}

TKOVCustomDBConnection::TFactory TKOVCustomDBConnection::FindClass(TKOVDBType type)
{
    QMutexLocker lock(&gRegistryLock);
    const auto it = Registry().find(type);
    if (it == Registry().end())
        throw EKOVDBConnection(Format("There is no connection class registered for the database type [%s]!",
                                      {KOVDBTypeDescription(type)}));
    // Returns a copy of the factory, so the caller runs it after the lock is released and a later
    // UnregisterClass does not affect it.
    return it->second;
}

bool TKOVCustomDBConnection::IsDatabaseError(const std::exception& e)
{
    return dynamic_cast<const EOleException*>(&e) != nullptr;
}

// Passes on the operation's result, also when that is void, as in Connect. The exception is judged
// by the virtual IsDatabaseError, so a derived class can widen what gets converted.
template <typename F> auto TKOVCustomDBConnection::Guard(F operation) -> decltype(operation())
{
    try {
        return operation();
    } catch (const std::exception& e) {
        if (IsDatabaseError(e))
            throw EKOVDBConnection(ExceptionMessage(e));
        // Rethrows the caught object itself, which keeps its real type; throwing e would cut it
        // down to std::exception.
        throw;
    }
}

void TKOVCustomDBConnection::Connect(const TKOVDBConnectData& data)
{
    Guard([&] { DoConnect(data); });
}

int TKOVCustomDBConnection::ExecSQL(const QString& statement)
{
    return Guard([&] { return DoExecSQL(statement); });
}

TDBRecordSetPtr TKOVCustomDBConnection::Select(const QString& statement)
{
    return Guard([&] { return DoSelect(statement); });
}

// An open connection is kept as it is, even when the data names another server or database.
void TKOVCustomDBConnection::ConnectIfNeeded(const TKOVDBConnectData& data)
{
    if (!IsConnected())
        Connect(data);
}

QString TCalcConnectionStringForIntegratedSecurity::Execute(const TKOVDBConnectData& data)
{
    // Every value quoted: a database name read from a server can never add
    // or replace a part of the string (the server the credentials go to).
    return Format(
        "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=%s;"
        "Data Source=%s;Application Name=%s",
        {QuotedConnectionStringValue(data.Database), QuotedConnectionStringValue(data.Server),
         QuotedConnectionStringValue(data.Application)});
}

// The only variant that reads the user and password of the data; the integrated one leaves both
// out.
QString TCalcConnectionStringForNonIntegratedSecurity::Execute(const TKOVDBConnectData& data)
{
    return Format("Provider=SQLOLEDB.1;Password=%s;Persist Security Info=True;User ID=%s;Initial Catalog=%s;"
                  "Data Source=%s;Application Name=%s",
                  {QuotedConnectionStringValue(data.Password), QuotedConnectionStringValue(data.User),
                   QuotedConnectionStringValue(data.Database), QuotedConnectionStringValue(data.Server),
                   QuotedConnectionStringValue(data.Application)});
}

void TKOVMSSQLConnection::DoConnect(const TKOVDBConnectData& data)
{
    FConnectionString = data.IntegratedSecurity
                            ? TCalcConnectionStringForIntegratedSecurity::Execute(data)
                            : TCalcConnectionStringForNonIntegratedSecurity::Execute(data);
    auto connection = TDBConnection::Create(FConnectionString);
    connection->Open();
    // Stored only after Open succeeded, so a failed connect leaves the previous FConnection in
    // place, although FConnectionString already holds the new string.
    FConnection = connection;
}

int TKOVMSSQLConnection::DoExecSQL(const QString& statement)
{
    if (!FConnection)
        throw EKOVDBConnection("The database connection is not open.");
    return static_cast<int>(FConnection->Execute(statement));
}

TDBRecordSetPtr TKOVMSSQLConnection::DoSelect(const QString& statement)
{
    if (!FConnection)
        throw EKOVDBConnection("The database connection is not open.");
    return FConnection->Query(statement);
}

bool TKOVMSSQLConnection::IsConnected()
{
    return FConnection && FConnection->Connected();
}

// May be called without a connection. FConnectionString keeps its value afterwards.
void TKOVMSSQLConnection::Disconnect()
{
    if (FConnection)
        FConnection->Close();
    FConnection.reset();
}

/*
 * Thin front to the connection pool, which holds the connections; the class itself has no members,
 * and the only state kept here is an atomic command time-out that is read on each request.
 */
#include "SharedConnections.h"

#include "DBExceptions.h"

#include <atomic>

namespace {
std::atomic<int> gCommandTimeout{120};
}

TDBConnectionPtr TADOConnectionAutoDictionary::Item(const QString& connectionString)
{
    try {
        return TDBConnectionPool::ForThread(connectionString, 10, gCommandTimeout.load());
    } catch (const EOleException&) {
        return nullptr;
    }
}

void TADOConnectionAutoDictionary::FreeGlobalInstance()
{
    TDBConnectionPool::Reset();
}

int TADOConnectionAutoDictionary::CommandTimeout()
{
    return gCommandTimeout.load();
}
void TADOConnectionAutoDictionary::SetCommandTimeout(int seconds)
{
    // A negative number of seconds becomes 0, so -5 is stored as 0.
    gCommandTimeout = qMax(0, seconds);
}

TADOConnectionAutoDictionary& GlobalADOConnectionDictionary()
{
    static TADOConnectionAutoDictionary instance;
    return instance;
}

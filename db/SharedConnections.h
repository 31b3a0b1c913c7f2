#pragma once

#include "DBConnection.h"

// The connections shared by all work of a process that runs beside the
// gateways' own connections (gateway clones, the similar-folder search),
// keyed by connection string without regard to case. A connection belongs to
// one thread, so each thread has its own entry per string.
class TADOConnectionAutoDictionary {
public:
    // The calling thread's open connection for the string, opened on first
    // request (connection time-out 10 s, the database command time-out);
    // null when it cannot be opened. Callers must handle null.
    TDBConnectionPtr Item(const QString& connectionString);
    TDBConnectionPtr operator[](const QString& connectionString) { return Item(connectionString); }

    // Drops every shared connection: the next request opens a new one.
    static void FreeGlobalInstance();

    // The database command time-out in seconds (an option, default 120).
    static int CommandTimeout();
    static void SetCommandTimeout(int seconds);
};

TADOConnectionAutoDictionary& GlobalADOConnectionDictionary();

#pragma once

#include <QString>

#include <cstdint>

// Firebird files opened in-process. The GUI and the scan service open the
// same file at once, so the engine runs in the shared-file mode from a
// Firebird root folder of our own, prepared before the client library is
// first used.

// The administrator used when no user is given, and its password: a setting
// (the options fill it) whose default is the installation's built-in one.
QString FirebirdAdministratorUser();
QString FirebirdAdministratorPassword();
void SetFirebirdAdministratorPassword(const QString& password);

// The Firebird root folder below the data folder ("firebird") and the lock
// folder in it. Both processes that share a file must use the same folders.
QString FirebirdRootFolder();
QString FirebirdLockFolder();

// Prepares the root folder (links to the installed engine, a configuration
// that selects the shared-file mode) and points the client library at it.
// Runs once per process; later calls return at once. Raises
// EConnectionFailedException when the engine is not installed.
void PrepareFirebirdEnvironment();

// The engine's message lines of a failed client library call's status
// vector.
QString FirebirdStatusText(const std::intptr_t* status);

// Creates a new UTF8 database file (page size 8192) through the client
// library, readable and writable by its owner and group only. Without a user
// the administrator and its password setting are used; a user without a
// password gets an empty one. Raises EBaseDBException with the engine's
// message when the file cannot be created (it exists, the folder is missing).
void CreateFirebirdDatabase(const QString& file, const QString& user = QString(),
                            const QString& password = QString());

// The connection string of the installation's default database, the file
// "Harrowmere.fdb" in the folder (the data folder when none is given),
// created first when it does not exist.
QString DefaultFirebirdConnectionString(const QString& folder = QString());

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

// The Firebird root folder below the data folder ("firebird"): links to the
// installed engine and its configuration.
QString FirebirdRootFolder();

// The engine's lock folder, one for the machine: "/dev/shm/harrowmere-firebird".
// The engine keeps the lock, event and monitor tables of every database a
// process attaches as files mapped into memory in that folder, named for the
// database file. Two processes that reach one database file through two lock
// folders do not see each other's locks and spoil its pages, so every program
// that may share a database uses this folder, whatever its data folder; and
// the client library reads it once per process, so one folder serves every
// database a process opens. It lies in the shared-memory file system: a
// mapped file never meets a full disk there.
QString FirebirdLockFolder();

// Prepares the root folder (links to the installed engine, a configuration
// that selects the shared-file mode) and the lock folder (made when missing,
// group of the machine settings' folder, mode 2770) and points the client
// library at both. Runs once per process; later calls only check the
// database file. An account that may not write the machine's lock folder (not
// in its group) uses "/dev/shm/harrowmere-firebird-<user id>" (mode 0700,
// its own alone) instead, and may then open only embedded databases no other
// account can write: a databaseFile another account could write (or make, in
// a folder it can write) is refused. Raises EConnectionFailedException when
// the engine is not installed, when a lock folder is not a folder or is
// writable by other accounts, or for such a database (its message names the
// file and the machine's lock folder).
void PrepareFirebirdEnvironment(const QString& databaseFile = QString());

// The embedded database file the connection string names, canonical, when it
// lies outside the data folder (settings copied from another run folder that
// still name the original, another account's database); empty for one inside
// it and for other engines. The programs say which database they open then.
QString EmbeddedDatabaseOutsideDataFolder(const QString& connectionString);

// Closes every attachment the process still holds and ends the engine's
// threads, as its exit handler would, while the files it uses are still
// there: for a program that removes its database or root folder before it
// exits. The engine cannot be used again in the process. Does nothing where
// the engine was not prepared.
void EndFirebirdEngine();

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

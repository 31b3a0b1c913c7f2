#pragma once

#include <QString>

// The engine's own insert rate, the floor of a first scan: a fresh copy of a
// root's tables (with their keys, trigger and foreign key) is created and
// `rows` rows of the files table are inserted by a loop inside the engine,
// in one transaction, with no client in between. Answers the seconds of the
// loop and its commit; the copy is dropped again. Embedded or server
// Firebird and MySQL/MariaDB; raises on the other kinds.
class TInsertFloor {
public:
    static double Measure(const QString& connectionString, qint64 rows);
};

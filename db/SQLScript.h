#pragma once

#include <QStringList>

// Splits an SQL script into its statements, for drivers that run one
// statement per call. Statements end at ";" outside quotes and comments. The
// terminator can be changed for procedure bodies with "SET TERM <new> <old>"
// (Firebird scripts) or "DELIMITER <new>" (MySQL scripts), each on a line of
// its own. Statements come back trimmed and without their terminator; empty
// ones and comments alone are dropped.
QStringList SplitSQLScript(const QString& script);

#pragma once

#include <QString>

#include <functional>

// Whether the database components a connection needs are installed: the Qt
// SQL driver of its kind and, for SQL Server, the FreeTDS driver registered
// with the ODBC driver manager (odbcinst.ini). What is missing is named with
// the Debian package that brings it. The scan service checks at its start,
// the GUI when its main window is made.
class TMDACUtils {
public:
    TMDACUtils() = delete;

    // The text naming the missing driver and its package; empty when nothing
    // is missing. Kinds that have no driver on this platform (Access, Oracle,
    // DB2) lack nothing a package could bring: their connection says why it
    // fails.
    static QString MissingComponentsText(const QString& pConnectionString);
    // True when nothing is missing; otherwise shows the text as a warning
    // (logged where nobody can be asked) and answers false. Never raises.
    static bool CheckMDACVersion(const QString& pConnectionString);

    // Whether Qt has the SQL driver; tests replace it.
    static std::function<bool(const QString& pDriver)> DriverAvailable;
};

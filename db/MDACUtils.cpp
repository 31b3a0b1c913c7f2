/*
 * Checks that the drivers for a connection string are installed and warns the user when one is
 * not. MissingComponentsText derives the driver and database kind from the string and builds the
 * message; CheckMDACVersion shows that message and turns the outcome into a yes or no. Failures of
 * the check itself are logged and do not block the caller.
 */
#include "MDACUtils.h"

#include "ConnectionString.h"
#include "DBUtils.h"
#include "Debug.h"
#include "Dialog.h"
#include "DriverParams.h"

#include <QSqlDatabase>
#include <QStringList>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The Debian package that brings a Qt SQL driver.
QString DriverPackage(const QString& pDriver)
{
    if (pDriver == QLatin1String("QIBASE"))
        return QStringLiteral("libqt6sql6-ibase");
    if (pDriver == QLatin1String("QMYSQL"))
        return QStringLiteral("libqt6sql6-mysql");
    if (pDriver == QLatin1String("QODBC"))
        return QStringLiteral("libqt6sql6-odbc");
    return QString();
}

// The list is filtered by the driver name, so one remaining entry is enough.
bool FreeTDSRegistered()
{
    QStringList drivers;
    GetInstalledODBCDrivers(drivers, QStringLiteral("FreeTDS"));
    return !drivers.isEmpty();
}

} // namespace

// Held as a replaceable function; MissingComponentsText calls it anew each time, so a replacement
// takes effect at once.
std::function<bool(const QString&)> TMDACUtils::DriverAvailable = [](const QString& pDriver) {
    return QSqlDatabase::isDriverAvailable(pDriver);
};

QString TMDACUtils::MissingComponentsText(const QString& pConnectionString)
{
    TDriverParams params;
    try {
        params = DriverParamsFromConnectionString(pConnectionString);
    } catch (const std::exception&) {
        // A string that cannot be parsed names no driver, so nothing can be called missing.
        return QString();
    }
    const QString kind = DBTypeToDisplayName(params.Kind);
    // The Qt driver is tested before FreeTDS, and only the first gap is reported. An unset
    // DriverAvailable counts as a missing driver.
    if (!DriverAvailable || !DriverAvailable(params.Driver))
        return QStringLiteral("The Qt SQL driver \"%1\" that %2 connections need is not installed.")
                   .arg(params.Driver, kind) +
               CRLF + QStringLiteral("Please install the Debian package \"%1\".").arg(DriverPackage(params.Driver));
    if (params.Kind == MS_SQL_SERVER && !FreeTDSRegistered())
        return QStringLiteral("The ODBC driver \"FreeTDS\" that %1 connections need is not registered in "
                              "odbcinst.ini.")
                   .arg(kind) +
               CRLF + QStringLiteral("Please install the Debian package \"tdsodbc\".");
    return QString();
}

bool TMDACUtils::CheckMDACVersion(const QString& pConnectionString)
{
    QString text;
    try {
        text = MissingComponentsText(pConnectionString);
    } catch (const std::exception& e) {
        TDebug::WriteException(QStringLiteral("TMDACUtils.CheckMDACVersion: "), &e);
        // A check that failed proves nothing missing, so the caller may go on.
        return true;
    }
    if (text.isEmpty())
        return true;
    try {
        TDialog::ShowError(text, TKovDialogType::dtWarning, {dbClose}, drClose);
    } catch (const std::exception& e) {
        TDebug::WriteException(QStringLiteral("TMDACUtils.CheckMDACVersion: "), &e);
    }
    // Stays false even when the dialog failed, since the driver is missing either way.
    return false;
}

#pragma once

#include "DBType.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

// Picks the ODBC driver (and, for MySQL, the port) that tags a MySQL or
// Firebird connection string. The drivers are those the driver manager has
// registered ($ODBCSYSINI/odbcinst.ini, what "odbcinst -q -d" lists); the
// connections themselves go through Qt's own drivers, so the driver chosen
// here only names what the string was made for.
class TConfigureODBCForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int DefaultMySQLPort = 3306;

    explicit TConfigureODBCForm(QWidget* pParent = nullptr);

    TDBType DBType() const { return fDBType; }
    // A different kind enables the port only for MySQL and lists that kind's
    // installed drivers, the first selected.
    void SetDBType(TDBType pValue);
    QString Driver() const;
    void SetDriver(const QString& pValue);
    int Port() const;
    void SetPort(int pValue);

    // The installed drivers a kind's connections may name: "MySQL*" and
    // "MariaDB*" for MySQL, "FireBird*" for Firebird; none for other kinds.
    static QStringList InstalledDrivers(TDBType pDBType);
    // The first of them; empty when there is none.
    static QString QueryODBCDriver(TDBType pDBType);
    // Opens the configured download page of the kind's driver.
    static void DownloadODBCDriver(TDBType pDBType);
    static QString MySQLODBCDownloadAddress;
    static QString FirebirdODBCDownloadAddress;

    QComboBox* ODBCDriversComboBox;
    QLabel* PortLabel;
    QSpinBox* PortSpinEdit;
    QToolButton* ResetPortBitBtn;
    QToolButton* DownloadDriverBitBtn;
    QPushButton* OKButton;
    QPushButton* CancelButton;

private:
    void FillDrivers();

    TDBType fDBType = UNDEF;
};

/*
 * Lets the user choose an installed ODBC driver for one kind of database, plus a port when that
 * kind is MySQL. SetDBType drives the dialog: it switches the port controls and refills the driver
 * list, which selects the first entry again. A caller therefore sets the kind first, then the
 * driver and port, and reads both back after the dialog is accepted. The static functions share
 * the same driver lookup and need no dialog.
 */
#include "ConfigureODBCForm.h"

#include "DBUtils.h"
#include "Dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// The two addresses are plain static strings, not constants, so a program can replace them before
// a download is requested.
QString TConfigureODBCForm::MySQLODBCDownloadAddress =
    QStringLiteral("https://www.harrowmere.com/download/mysql-odbc");
QString TConfigureODBCForm::FirebirdODBCDownloadAddress =
    QStringLiteral("https://www.harrowmere.com/download/firebird-odbc");

TConfigureODBCForm::TConfigureODBCForm(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(tr("ODBC Configuration"));
    setObjectName(QStringLiteral("ConfigureODBCForm"));

    ODBCDriversComboBox = new QComboBox(this);
    ODBCDriversComboBox->setObjectName(QStringLiteral("ODBCDriversComboBox"));
    // The list is still empty when the window size is fixed below, so this minimum is what
    // reserves width for driver names that arrive later with SetDBType.
    ODBCDriversComboBox->setMinimumContentsLength(28);
    DownloadDriverBitBtn = new QToolButton(this);
    DownloadDriverBitBtn->setObjectName(QStringLiteral("DownloadDriverBitBtn"));
    DownloadDriverBitBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    DownloadDriverBitBtn->setToolTip(tr("Download MySQL Connector for ODBC"));

    PortLabel = new QLabel(tr("Port:"), this);
    PortSpinEdit = new QSpinBox(this);
    PortSpinEdit->setObjectName(QStringLiteral("PortSpinEdit"));
    PortSpinEdit->setRange(1, 65535);
    PortSpinEdit->setValue(DefaultMySQLPort);
    PortLabel->setBuddy(PortSpinEdit);
    ResetPortBitBtn = new QToolButton(this);
    ResetPortBitBtn->setObjectName(QStringLiteral("ResetPortBitBtn"));
    ResetPortBitBtn->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ResetPortBitBtn->setToolTip(tr("Reset the port to the default value"));

    auto* driverRow = new QHBoxLayout;
    driverRow->addWidget(ODBCDriversComboBox, 1);
    driverRow->addWidget(DownloadDriverBitBtn);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(PortSpinEdit);
    portRow->addWidget(ResetPortBitBtn);
    portRow->addStretch(1);
    auto* form = new QFormLayout;
    auto* driverLabel = new QLabel(tr("ODBC Driver:"), this);
    driverLabel->setBuddy(ODBCDriversComboBox);
    form->addRow(driverLabel, driverRow);
    form->addRow(PortLabel, portRow);

    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(tr("&OK"), QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole);
    OKButton->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Comes after all rows and buttons are in the layout, because the size hint is taken once and
    // the window cannot be resized afterwards.
    setFixedSize(sizeHint());

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ResetPortBitBtn, &QToolButton::clicked, this,
            [this] { PortSpinEdit->setValue(DefaultMySQLPort); });
    // fDBType is read at the moment of the click, so the button follows later calls of SetDBType.
    connect(DownloadDriverBitBtn, &QToolButton::clicked, this, [this] { DownloadODBCDriver(fDBType); });

    // The port starts disabled here because fDBType starts as UNDEF, and SetDBType(UNDEF) would
    // return early without touching these controls.
    for (QWidget* w : {static_cast<QWidget*>(PortLabel), static_cast<QWidget*>(PortSpinEdit),
                       static_cast<QWidget*>(ResetPortBitBtn)})
        w->setEnabled(false);
}

void TConfigureODBCForm::SetDBType(TDBType pValue)
{
    // Setting the same kind again keeps the driver the user has selected, as the list is not
    // refilled.
    if (pValue == fDBType)
        return;
    fDBType = pValue;
    const bool mySQL = pValue == MY_SQL;
    for (QWidget* w : {static_cast<QWidget*>(PortLabel), static_cast<QWidget*>(PortSpinEdit),
                       static_cast<QWidget*>(ResetPortBitBtn)})
        w->setEnabled(mySQL);
    FillDrivers();
}

void TConfigureODBCForm::FillDrivers()
{
    ODBCDriversComboBox->clear();
    ODBCDriversComboBox->addItems(InstalledDrivers(fDBType));
    // With no driver installed the index is -1 and Driver() returns an empty string.
    ODBCDriversComboBox->setCurrentIndex(ODBCDriversComboBox->count() > 0 ? 0 : -1);
}

QString TConfigureODBCForm::Driver() const
{
    return ODBCDriversComboBox->currentText();
}

// A name that is not in the list leaves the selection as it was, so read Driver() to learn what is
// really selected.
void TConfigureODBCForm::SetDriver(const QString& pValue)
{
    // A Firebird driver is held in braces; the driver manager lists it without.
    QString name = pValue;
    // Braces are removed only as a pair: "{Firebird}" has 10 characters, and mid(1, 8) leaves
    // "Firebird".
    if (name.startsWith('{') && name.endsWith('}'))
        name = name.mid(1, name.size() - 2);
    // MatchFixedString compares the whole text without regard to case, so a connection string
    // written in other capitals still finds its driver.
    const int index = ODBCDriversComboBox->findText(name, Qt::MatchFixedString);
    if (index >= 0)
        ODBCDriversComboBox->setCurrentIndex(index);
}

int TConfigureODBCForm::Port() const
{
    return PortSpinEdit->value();
}

// Zero and negative values stand for "not given" and become 3306. The spin box limits the rest to
// its range, so 70000 becomes 65535.
void TConfigureODBCForm::SetPort(int pValue)
{
    PortSpinEdit->setValue(pValue > 0 ? pValue : DefaultMySQLPort);
}

// The masks are searched in order, which puts MySQL drivers ahead of MariaDB ones; QueryODBCDriver
// takes the first entry and so prefers MySQL when both are installed.
QStringList TConfigureODBCForm::InstalledDrivers(TDBType pDBType)
{
    QStringList masks;
    if (pDBType == MY_SQL)
        // Debian's MariaDB connector registers itself as "MariaDB Unicode".
        masks = {QStringLiteral("MySQL*"), QStringLiteral("MariaDB*")};
    else if (pDBType == FIREBIRD)
        masks = {QStringLiteral("FireBird*")};
    QStringList result;
    for (const QString& mask : masks) {
        // A separate list for each mask keeps the earlier matches, whether or not the lookup
        // clears the list it is given.
        QStringList found;
        GetInstalledODBCDrivers(found, mask);
        result += found;
    }
    return result;
}

QString TConfigureODBCForm::QueryODBCDriver(TDBType pDBType)
{
    const QStringList drivers = InstalledDrivers(pDBType);
    return drivers.isEmpty() ? QString() : drivers.first();
}

void TConfigureODBCForm::DownloadODBCDriver(TDBType pDBType)
{
    if (pDBType == MY_SQL)
        TDialog::OpenAddress(MySQLODBCDownloadAddress);
    else if (pDBType == FIREBIRD)
        TDialog::OpenAddress(FirebirdODBCDownloadAddress);
}

/*
 * Answers the questions of a roots export with dialogs: the connection string comes from the
 * database page, the script's name from a save dialog held in a replaceable function. Install
 * hands one shared instance to the export code, which then asks through its interface.
 */
#include "RootsExportChoosers.h"

#include "DatabaseConnectionPage.h"

#include <QApplication>
#include <QFileDialog>

std::function<QString()> TRootsExportChoosers::ChooseSQLFile = [] {
    QFileDialog dialog(QApplication::activeWindow(), QCoreApplication::applicationName());
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    dialog.setNameFilters({QObject::tr("SQL script (*.sql)"), QObject::tr("All files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
};

QString TRootsExportChoosers::QueryConnectionString(const QString& pTitle, const QString& pCommitCaption,
                                                    const QString& pStartConnectionString)
{
    // A copy may go into a database made for it.
    return TDatabaseConnectionPage::QueryConnectionString(pTitle, pCommitCaption, pStartConnectionString, true,
                                                          false, true);
}

QString TRootsExportChoosers::QuerySQLFileName()
{
    // Calling an empty std::function would throw, so a missing dialog gives the same empty name as
    // a cancelled one.
    return ChooseSQLFile ? ChooseSQLFile() : QString();
}

void TRootsExportChoosers::Install()
{
    SetRootsExportChoosers(std::make_shared<TRootsExportChoosers>());
}

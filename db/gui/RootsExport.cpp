/*
 * Runs the two export commands for chosen roots: a copy into another database, or a script written
 * to a file. Both first settle an empty choice, then ask the registered choosers for a target, and
 * only then start a TDataPump. Any step left without an answer ends the command with false, and
 * exceptions from the pump become messages instead of reaching the caller.
 */
#include "RootsExport.h"

#include "DataPump.h"
#include "Dialog.h"
#include "Exceptions.h"
#include "GUIDataBase.h"
#include "PasswordMask.h"

#include <QCoreApplication>
#include <QMutex>

namespace {

QMutex gChoosersLock;
std::shared_ptr<IRootsExportChoosers> gChoosers;

// Hands out a shared copy, so the choosers outlive a replacement made while their dialog is open,
// and the lock isn't held meanwhile.
std::shared_ptr<IRootsExportChoosers> Choosers()
{
    QMutexLocker lock(&gChoosersLock);
    return gChoosers;
}

// With no root chosen, all of them after a confirmation.
bool ConfirmAllWhenNoneChosen(const QList<int>& rootIds)
{
    // After a yes the list stays empty, and the callers pass it on to the pump that way.
    if (!rootIds.isEmpty())
        return true;
    return TDialog::Show("You did not select any scan to export.\r\n\r\nDo you want to export all scans?",
                         TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo) == drYes;
}

} // namespace

void SetRootsExportChoosers(std::shared_ptr<IRootsExportChoosers> choosers)
{
    QMutexLocker lock(&gChoosersLock);
    gChoosers = std::move(choosers);
}

bool TRootsExport::ExportToSQLServer(const QList<int>& rootIds, TGUIDataBase& db)
{
    if (!ConfirmAllWhenNoneChosen(rootIds))
        return false;
    const auto choosers = Choosers();
    if (!choosers)
        return false;
    const QString destination = choosers->QueryConnectionString(
        QCoreApplication::applicationName() + " - " + "Select database to export", QStringLiteral("Export"),
        db.ConnectionString());
    if (destination.isEmpty())
        return false;
    // Ignores case, so "Server=A" equals "server=a".
    if (destination.compare(db.ConnectionString(), Qt::CaseInsensitive) == 0) {
        TDialog::ShowError(QStringLiteral("Source and destination are equal."));
        return false;
    }
    try {
        TDataPump pump(db.ConnectionString(), destination, TGUIDataBase::ScriptFolder());
        const TDataPump::TResult r = pump.Pump(true, rootIds, 50, nullptr);
        // Partial success counts: one root copied and one skipped shows the message and still
        // returns true.
        if (!r.Skipped.isEmpty())
            TDialog::ShowError(PasswordMask::MaskPasswords(r.Skipped.join("\r\n\r\n")));
        return !r.Copied.isEmpty();
    } catch (const std::exception& e) {
        TDialog::ShowError(PasswordMask::MaskPasswords(ExceptionMessage(e)));
        return false;
    }
}

bool TRootsExport::ExportInsertRootsQuery(const QList<int>& rootIds, const QString& connectionString)
{
    if (!ConfirmAllWhenNoneChosen(rootIds))
        return false;
    const auto choosers = Choosers();
    // Missing choosers give an empty name, which ends the command just as a cancelled choice does.
    const QString file = choosers ? choosers->QuerySQLFileName() : QString();
    if (file.isEmpty())
        return false;
    try {
        TDataPump(connectionString, connectionString, QString()).SaveRootsToFile(file, rootIds);
        return true;
    } catch (const std::exception& e) {
        TDialog::ShowError(PasswordMask::MaskPasswords(ExceptionMessage(e)));
        return false;
    }
}

/*
 * Holds program-wide options on top of TKovGlobalOptions: printer choice, print margins, thread
 * limit, recently used paths and whether the start is automated. Printer calls go through the
 * replaceable functions in the shared Printers object; without an installed printer system, name
 * and orientation come from plain fields instead. Most printer calls catch std::exception and fall
 * back or log, so a failing printer does not stop option handling. On writing, a printer name left
 * in the options file is removed first if it is outdated, then the base class writes.
 */
#include "CommonGlobalOptions.h"

#include "CommonMessageManager.h"
#include "OptionsReaderWriter.h"
#include "SystemUtils.h"

#include <QDir>

// Shared by all option objects. Several of its functions may be unset, so they are tested before
// they are called.
TPrinterServices TKOVCommonGlobalOptions::Printers;

namespace {

// -1: the command line decides; 0 or 1: set by the program.
std::atomic<int> gAutomatedStart{-1};

} // namespace

TKOVCommonGlobalOptions::TKOVCommonGlobalOptions(QObject* pOwner,
                                                 TSaveBeforeDestroy pSaveOptionsBeforeDestroy,
                                                 bool pDoSaveAsXML, const QString& pFileName,
                                                 int pNumberOfBackupFiles, bool pReadOptionsAfterCreation)
    : TKovGlobalOptions(pOwner, pSaveOptionsBeforeDestroy, pDoSaveAsXML, pFileName, pNumberOfBackupFiles,
                        pReadOptionsAfterCreation)
{
}

TKOVCommonGlobalOptions::TKOVCommonGlobalOptions(QObject* pOwner)
    : TKOVCommonGlobalOptions(pOwner, sbdIntelligent, true, QStringLiteral("GlobalOptions.config"), 0, true)
{
}

bool TKOVCommonGlobalOptions::AutomatedStart()
{
    // Loaded once, so the test and the result use the same value even if another thread changes
    // the flag in between.
    const int v = gAutomatedStart.load();
    return v < 0 ? FindCmdLineSwitch(QStringLiteral("NOGUI")) : v != 0;
}

// False is a decision too: NOGUI on the command line is then ignored until ResetAutomatedStartFlag
// runs.
void TKOVCommonGlobalOptions::SetAutomatedStartFlag(bool pValue)
{
    gAutomatedStart = pValue ? 1 : 0;
}

void TKOVCommonGlobalOptions::ResetAutomatedStartFlag()
{
    gAutomatedStart = -1;
}

void TKOVCommonGlobalOptions::SetAutomatedStart(bool pValue)
{
    SetAutomatedStartFlag(pValue);
}

void TKOVCommonGlobalOptions::InitDefaults()
{
    TKovGlobalOptions::InitDefaults();
    // absolutePath gives an ordinary folder without a trailing slash, so "/opt/app" becomes
    // "/opt/app/" and a file name can be appended directly.
    fApplicationPath = QDir(ExecutableFolder()).absolutePath() + "/";
    fMaximumThreads = 8;
    fAlwaysStartAsAdministrator = false;
    fAskForRestartAsAdministrator = true;
    fThreadPriority = tpNormal;
    PrintMarginLeft = PrintMarginRight = PrintMarginTop = PrintMarginBottom = 1000;
    // An existing list is kept, so setting the defaults again does not empty it here.
    if (!fRecentlyUsedFilePaths)
        fRecentlyUsedFilePaths = CreateRecentlyUsedList();
}

void TKOVCommonGlobalOptions::FreeOptionObjects()
{
    TKovGlobalOptions::FreeOptionObjects();
    fRecentlyUsedFilePaths.reset();
}

std::unique_ptr<TRecentlyUsedStrings> TKOVCommonGlobalOptions::CreateRecentlyUsedList() const
{
    return std::make_unique<TRecentlyUsedStrings>(MaxRecentlyUsedFilePaths);
}

// Creates the list on demand, also after FreeOptionObjects. The reference must not be held across
// that call, which destroys the list.
TRecentlyUsedStrings& TKOVCommonGlobalOptions::RecentlyUsedFilePaths()
{
    if (!fRecentlyUsedFilePaths)
        fRecentlyUsedFilePaths = CreateRecentlyUsedList();
    return *fRecentlyUsedFilePaths;
}

void TKOVCommonGlobalOptions::ApplyPrintMargins()
{
    if (!Printers.SetMargins)
        return;
    try {
        // The order is left, top, right, bottom; swapping arguments would compile unnoticed.
        Printers.SetMargins(PrintMarginLeft, PrintMarginTop, PrintMarginRight, PrintMarginBottom);
    } catch (const std::exception& e) {
        TCommonMessageManager::WriteDebug("Setting the print margins failed.", &e);
    }
}

void TKOVCommonGlobalOptions::SetMaximumThreads(int pValue)
{
    // Out-of-range values are clamped, not rejected: 0 becomes 1 and 100 becomes 32.
    fMaximumThreads = qBound(1, pValue, 32);
}

QString TKOVCommonGlobalOptions::GetPrinterName() const
{
    if (!Printers.Installed())
        return fPrinterName;
    try {
        return Printers.SelectedPrinterName();
    } catch (const std::exception&) {
        return QString();
    }
}

void TKOVCommonGlobalOptions::SetPrinterName(const QString& pValue)
{
    // An empty name leaves the current selection as it is.
    if (pValue.isEmpty())
        return;
    if (!Printers.Installed()) {
        fPrinterName = pValue;
        return;
    }
    // Noted before the attempt and cleared only after SelectPrinter returns, so a missing printer
    // or an exception leaves the name here for DefaultPrinterChosen.
    fPrinterNameNotSelected = pValue;
    try {
        if (Printers.PrinterNames && Printers.PrinterNames().contains(pValue) && Printers.SelectPrinter) {
            Printers.SelectPrinter(pValue);
            fPrinterNameNotSelected.clear();
        }
    } catch (const std::exception& e) {
        TCommonMessageManager::WriteDebug("Selecting the printer \"%s\" failed.", {pValue}, &e);
    }
}

bool TKOVCommonGlobalOptions::WriteOptions()
{
    // A false result alone does not delete the entry, since it also comes from a printer system
    // that is not ready; DefaultPrinterChosen must confirm.
    if (!IsPrinterNameStored()) {
        IOptionsReaderWriter& rw = OptionsReaderWriter();
        rw.MoveToFirstLevelSection();
        QString kept;
        if (rw.ReadString(QStringLiteral("PrinterName"), kept) && DefaultPrinterChosen(kept))
            rw.DeleteOption(QStringLiteral("PrinterName"));
    }
    return TKovGlobalOptions::WriteOptions();
}

bool TKOVCommonGlobalOptions::DefaultPrinterChosen(const QString& pKeptName) const
{
    // Only a printer system that answers tells a choice of the default
    // printer from a printer that is away for now (switched off, queue
    // removed, print server down): a choice is never lost to the latter.
    if (!Printers.Installed() || !Printers.PrinterReady || !Printers.DefaultPrinterName ||
        !Printers.PrinterNames)
        return false;
    try {
        if (!Printers.PrinterReady())
            return false;
        const QString def = Printers.DefaultPrinterName();
        // With default "Office" selected and "Laser" in the file, the result is true only if
        // "Laser" is still listed and was not the name that could not be selected.
        return !def.isEmpty() && GetPrinterName() == def && pKeptName != fPrinterNameNotSelected &&
               Printers.PrinterNames().contains(pKeptName);
    } catch (const std::exception&) {
        return false;
    }
}

bool TKOVCommonGlobalOptions::IsPrinterNameStored() const
{
    if (!Printers.Installed())
        return !fPrinterName.isEmpty();
    try {
        if (!Printers.PrinterReady || !Printers.PrinterReady() || !Printers.DefaultPrinterName)
            return false;
        const QString def = Printers.DefaultPrinterName();
        // Only a choice differing from the default counts: default "A" with "A" selected gives
        // false, with "B" true.
        return !def.isEmpty() && GetPrinterName() != def;
    } catch (const std::exception&) {
        return false;
    }
}

TPrinterOrientation TKOVCommonGlobalOptions::GetPrinterOrientation() const
{
    if (!Printers.Installed() || !Printers.Orientation)
        return fPrinterOrientation;
    try {
        return Printers.Orientation();
    } catch (const std::exception&) {
        return poPortrait;
    }
}

void TKOVCommonGlobalOptions::SetPrinterOrientation(TPrinterOrientation pValue)
{
    // Set before the printer is asked, so the getter can return it when there is no printer
    // system.
    fPrinterOrientation = pValue;
    if (!Printers.Installed() || !Printers.SetOrientation)
        return;
    try {
        Printers.SetOrientation(pValue);
    } catch (const std::exception& e) {
        TCommonMessageManager::WriteDebug("Setting the printer orientation failed.", &e);
    }
}

bool TKOVCommonGlobalOptions::ShowPageSetupDialog()
{
    bool available = false;
    try {
        available = Printers.Installed() && !Printers.SelectedPrinterName().isEmpty();
    } catch (const std::exception&) {
        available = false;
    }
    if (!available || !Printers.PageSetupDialog) {
        TCommonMessageManager::WriteError("There is no default printer currently selected");
        return false;
    }
    // The dialog gets copies, so a false return leaves the margins and the dirty state untouched.
    int l = PrintMarginLeft, t = PrintMarginTop, r = PrintMarginRight, b = PrintMarginBottom;
    if (!Printers.PageSetupDialog(l, t, r, b))
        return false;
    PrintMarginLeft = l;
    PrintMarginTop = t;
    PrintMarginRight = r;
    PrintMarginBottom = b;
    // Logs a std::exception instead of passing it on, so the accepted margins are still marked for
    // saving.
    ApplyPrintMargins();
    SetDirty();
    return true;
}

/*
 * Shares one printer and one painter, both created on first use, among its static methods, and
 * hands the same printer to the options as a set of callbacks. A job runs from StartPrintJob,
 * which picks a printer, sets title and orientation and begins the painter on it, to EndPrintJob,
 * which ends the painter; the painter's active state is the sole record of a running job. A
 * missing printer travels as EPrinter from selectedPrinter and becomes a message, false or an
 * empty name further out. Report margins are stored apart from the printer's own page margins.
 */
#include "PrinterHelpers.h"

#include "CommonGlobalOptions.h"
#include "Dialog.h"
#include "Exceptions.h"

#include "Translation.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

namespace {

std::unique_ptr<QPrinter> gPrinter;
// Declared after gPrinter so that it is destroyed first at exit: a painter must not outlive the
// device it paints on.
std::unique_ptr<QPainter> gPainter;
const QMarginsF DefaultReportMargins(10, 10, 10, 10);
QMarginsF gReportMargins = DefaultReportMargins;

// The options keep margins in hundredths of a millimetre.
constexpr double OptionUnitsPerMillimetre = 100;

// A type of its own lets callers catch the missing printer alone, while other exceptions pass
// through.
class EPrinter : public Exception {
public:
    using Exception::Exception;
};

// The printer with a printer selected; raises EPrinter without one.
QPrinter& selectedPrinter()
{
    QPrinter& printer = TKovPrinter::Printer();
    const QStringList names = QPrinterInfo::availablePrinterNames();
    // A name that is no longer among the available printers counts as no selection, so a removed
    // printer is replaced here, at the next use.
    if (printer.printerName().isEmpty() || !names.contains(printer.printerName())) {
        // A printer that was added since, or the default one.
        const QString fallback = QPrinterInfo::defaultPrinterName();
        if (fallback.isEmpty() && names.isEmpty())
            throw EPrinter(TTranslation::Text("There is no default printer currently selected."));
        // The system default wins; without one the first available printer is taken, and names
        // cannot be empty then because of the test above.
        printer.setPrinterName(fallback.isEmpty() ? names.first() : fallback);
    }
    return printer;
}

void showPrinterError(const QString& pSeparator, const QString& pMessage)
{
    TDialog::ShowError(TTranslation::Text("Printer Error") + pSeparator + pMessage, TKovDialogType::dtError,
                       {dbClose}, drClose);
}

} // namespace

QPrinter& TKovPrinter::Printer()
{
    if (!gPrinter)
        gPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *gPrinter;
}

QPainter& TKovPrinter::Painter()
{
    if (!gPainter)
        gPainter = std::make_unique<QPainter>();
    return *gPainter;
}

bool TKovPrinter::StartPrintJob(const QString& pTitle)
{
    try {
        return StartPrintJob(pTitle, Printer().pageLayout().orientation());
    } catch (const EPrinter& e) {
        showPrinterError(QStringLiteral(": "), e.Message());
        return false;
    }
}

bool TKovPrinter::StartPrintJob(const QString& pTitle, QPageLayout::Orientation pOrientation)
{
    try {
        QPrinter& printer = selectedPrinter();
        printer.setDocName(pTitle.isEmpty() ? QApplication::applicationName() : pTitle);
        // Set before the painter begins, so that the first page already has this orientation.
        if (printer.pageLayout().orientation() != pOrientation)
            printer.setPageOrientation(pOrientation);
        // With a job already running, begin is skipped and the call joins that job, answering
        // true. If begin fails, the painter stays inactive and the answer is false.
        if (!Painter().isActive())
            Painter().begin(&printer);
        return IsPrinting();
    } catch (const EPrinter& e) {
        showPrinterError(QStringLiteral(": "), e.Message());
        return false;
    }
}

bool TKovPrinter::EndPrintJob()
{
    // Without a running job this answers false and leaves the idle painter alone.
    return Painter().isActive() && Painter().end();
}

bool TKovPrinter::IsPrinting()
{
    // Tests the pointer rather than calling Painter(), so that asking creates nothing.
    return gPainter && gPainter->isActive();
}

void TKovPrinter::GetDefaultPrinterName(QString& pName)
{
    const QString name = QPrinterInfo::defaultPrinterName();
    if (!name.isEmpty())
        pName = name;
}

bool TKovPrinter::PrinterAvailable(bool pShowError)
{
    try {
        return !selectedPrinter().printerName().isEmpty();
    } catch (const std::exception& e) {
        if (pShowError)
            showPrinterError(QStringLiteral("\r\n"), dynamic_cast<const Exception*>(&e)
                                                         ? static_cast<const Exception&>(e).Message()
                                                         : QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool TKovPrinter::PrinterReady(bool pShowError)
{
    return PrinterAvailable(pShowError) && !IsPrinting();
}

void TKovPrinter::Reset()
{
    // The job ends and the painter goes before the printer is destroyed, since an active painter
    // still refers to it. Printer() and Painter() create new ones when next called.
    if (gPainter && gPainter->isActive())
        gPainter->end();
    gPainter.reset();
    gPrinter.reset();
    gReportMargins = DefaultReportMargins;
}

QMarginsF TKovPrinter::ReportMargins()
{
    return gReportMargins;
}

void TKovPrinter::SetReportMargins(const QMarginsF& pMillimetres)
{
    gReportMargins = pMillimetres;
}

void TKovPrinter::InstallPrinterServices()
{
    // The callbacks capture nothing and reach the printer through Printer(), so they stay valid
    // after Reset.
    TPrinterServices services;
    services.PrinterReady = [] { return PrinterReady(false); };
    services.DefaultPrinterName = [] { return QPrinterInfo::defaultPrinterName(); };
    services.PrinterNames = [] { return QPrinterInfo::availablePrinterNames(); };
    // Asking for the name can itself select a fallback printer; an empty name means there is none.
    services.SelectedPrinterName = []() -> QString {
        try {
            return selectedPrinter().printerName();
        } catch (const EPrinter&) {
            return QString();
        }
    };
    services.SelectPrinter = [](const QString& pName) {
        // A job on its way keeps its printer.
        if (!IsPrinting())
            Printer().setPrinterName(pName);
    };
    services.Orientation = [] {
        return Printer().pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
    };
    // Ignored while a job runs, like a change of printer.
    services.SetOrientation = [](TPrinterOrientation pValue) {
        if (!IsPrinting())
            Printer().setPageOrientation(pValue == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    };
    services.SetMargins = [](int pLeft, int pTop, int pRight, int pBottom) {
        // For example, 1250 from the options becomes 12.5 mm.
        SetReportMargins(QMarginsF(pLeft, pTop, pRight, pBottom) / OptionUnitsPerMillimetre);
    };
    // The four margins go in and come out in hundredths of a millimetre. They are written only
    // after the dialog was accepted; on any false answer the caller's values are unchanged.
    services.PageSetupDialog = [](int& pLeft, int& pTop, int& pRight, int& pBottom) {
        if (TDialog::IsUnattended() || IsPrinting())
            return false;
        QPrinter* found = nullptr;
        try {
            found = &selectedPrinter();
        } catch (const EPrinter&) {
            return false;
        }
        QPrinter& printer = *found;
        // The dialog shows the report's margins on the printer's paper.
        printer.setFullPage(false);
        printer.setPageMargins(QMarginsF(pLeft, pTop, pRight, pBottom) / OptionUnitsPerMillimetre,
                               QPageLayout::Millimeter);
        QPageSetupDialog dialog(&printer, QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("PageSetupDialog"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QMarginsF chosen = printer.pageLayout().margins(QPageLayout::Millimeter) * OptionUnitsPerMillimetre;
        // Rounds instead of truncating, because the conversion to millimetres and back may end
        // just below a whole number: 1269.99 must give 1270, not 1269.
        pLeft = qRound(chosen.left());
        pTop = qRound(chosen.top());
        pRight = qRound(chosen.right());
        pBottom = qRound(chosen.bottom());
        return true;
    };
    TKOVCommonGlobalOptions::Printers = services;
}

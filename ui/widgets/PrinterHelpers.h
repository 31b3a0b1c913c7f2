#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QString>

class QPainter;
class QPrinter;

// The program's printer (one per process, like the system's current
// printer) and the checks that decide whether printing is offered. A job is
// "printing" while a painter is active on the printer.
class TKovPrinter {
public:
    TKovPrinter() = delete;

    static QPrinter& Printer();
    // The painter of the running job; inactive between jobs.
    static QPainter& Painter();

    // Starts a job titled pTitle (the application's title when empty); true
    // when the printer now prints. A printer error is shown ("Printer
    // Error: ...") and answers false.
    static bool StartPrintJob(const QString& pTitle);
    static bool StartPrintJob(const QString& pTitle, QPageLayout::Orientation pOrientation);
    // Ends the running job: it goes to the printer.
    static bool EndPrintJob();
    static bool IsPrinting();
    // The system's default printer; pName unchanged when there is none.
    static void GetDefaultPrinterName(QString& pName);
    // A printer is selected (the default one when none was). Without one,
    // false, and with pShowError one error message.
    static bool PrinterAvailable(bool pShowError);
    // Available and no job running.
    static bool PrinterReady(bool pShowError);
    // Forgets the printer and the report margins (a new one takes the
    // system's default).
    static void Reset();

    // The margins the printed reports keep on the paper, in millimetres
    // (10 on each side until the options set theirs).
    static QMarginsF ReportMargins();
    static void SetReportMargins(const QMarginsF& pMillimetres);
    // Makes this printer the options' printer: the options' printer name,
    // orientation and margins then select and set it, and the page-setup
    // dialog edits it.
    static void InstallPrinterServices();
};

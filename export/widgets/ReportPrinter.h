#pragma once

#include "PrinterExport.h"

#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QTreeView;

// Printing the reports on the program's printer: the tree report of a node
// without dialog, and the list report of a list view, previewed (with the
// print dialog there) or printed at once.
class THRMReportPrinter {
public:
    THRMReportPrinter() = delete;

    // False (and the printer's message) when no printer is ready or the job
    // could not be printed.
    static bool PrintTreeReport(TBaseDataHM* pReportNode, TCustomRootData* pRoot);
    // The node's tree report in the preview, printed from there through the
    // print dialog; printed at once in an unattended run. False without a
    // ready printer or report, or when the preview was closed unprinted.
    static bool ShowTreeReport(TBaseDataHM* pReportNode, TCustomRootData* pRoot);
    // A report built for a page; none when there is nothing to print.
    using TReportBuilder = std::function<std::unique_ptr<TBandReport>(const TReportPage& pPage)>;
    // The report in the preview (printed at once in an unattended run),
    // laid out again whenever the preview turns the paper or changes it;
    // true once it went to the printer.
    static bool PreviewReport(const TReportBuilder& pBuild, const QString& pTitle);
    // Paints a built report as one job on the program's printer, on the
    // whole sheet of its paper in its orientation.
    static bool PrintReport(const TBandReport& pReport, const QString& pTitle);
    // The printer's paper in its orientation, with the report margins: the
    // page the printed reports are laid out on.
    static TReportPage PrinterPage();
    static TReportPage PrinterPage(const QPrinter& pPrinter);
    // A4 with the default margins in the printer's orientation: the page
    // of the reports the window saves as PDF, which look like its printed
    // ones without taking a printer's paper.
    static TReportPage DocumentPage();
    // The list's visible columns wider than 5 pixels (captions, widths,
    // alignment, sort marker) and its rows in list order, or only the
    // selected ones.
    static TPrintedList ListOfView(const QTreeView& pView, bool pSelectedOnly);
    // Nothing without a node. With pShowPrintDialog a preview with the
    // print dialog (not in an unattended run); else printed at once.
    static bool PrintActiveList(const QTreeView& pView, TBaseDataHM* pSelectedTreeNodeData,
                                const QString& pListName, const QString& pPath, bool pSelectedOnly,
                                bool pShowPrintDialog);
};

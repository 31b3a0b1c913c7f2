#pragma once

#include "ReportBands.h"
#include "ViewTypes.h"

#include <QList>
#include <QString>

class QAbstractItemModel;
class TBaseDataHM;
class TCustomRootData;
class TViewTypeColumns;

// A list as the list report prints it: its name and path for the title, the
// columns (a section of the model each) and the rows in print order.
struct TPrintedList {
    struct TColumn {
        int Section = 0;
        QString Caption;
        // Width in report units.
        double Width = 0;
        Qt::Alignment Alignment = Qt::AlignLeft;
    };
    QString ListName;
    QString Path;
    const QAbstractItemModel* Model = nullptr;
    QList<TColumn> Columns;
    // The section the list is sorted by (-1: none).
    int SortSection = -1;
    bool SortDescending = false;
    QList<int> Rows;
};

// Fills the tree report and the list report with a node's subtree or a
// list's rows and writes them as PDF. The columns and their order are the
// printer medium's; sizes use its size format.
class THRMPrinterExport {
public:
    THRMPrinterExport() = delete;

    // Fills the title band, the page header and the page footer of the tree
    // report for the node; false without node or root.
    static bool PreparePrintedReport(TBandReport& pReport, TBaseDataHM* pReportNode, TCustomRootData* pRoot);
    // Prepare and rows; the report is built and ready to paint. A row per
    // node from the report node down: children of expanded nodes, or of
    // every node when the printer medium exports whole branches. The rows
    // are taken from the nodes on the calling thread and laid out into pages
    // off the window's thread, with a progress window that has Cancel once
    // it lasts; false without node or root, or when Cancel stopped it.
    static bool BuildTreeReport(TBandReport& pReport, TBaseDataHM* pReportNode, TCustomRootData* pRoot);
    // The list report's title, header, footer and rows.
    static void FillListPrintReport(TBandReport& pReport, const TPrintedList& pList);

    // Writes the report as a PDF file (replaced only once written whole); a
    // failure shows "An error occurred while saving file "%s"." with the
    // reason and answers false.
    static bool SaveReportAsPDF(const TBandReport& pReport, const QString& pFilePath);
    // On A4 portrait unless a page is given. The rows are taken as
    // BuildTreeReport takes them; the pages are laid out and painted off
    // the window's thread, with a progress window that has Cancel once it
    // lasts: Cancel leaves the file as it was and answers false, silently.
    static bool SaveTreeReportAsPDF(TBaseDataHM* pReportNode, TCustomRootData* pRoot,
                                    const QString& pFilePath, const TReportPage& pPage = TReportPage());

    // The printer medium's columns (from the details list's when the medium
    // follows it), made on first use and dropped by PreparePrintedReport.
    static TViewTypeColumns& PrinterColumns();
    static void DropPrinterColumns();
    // The report title of the tree report: the application's title,
    // " Report: " and the long date.
    static QString ReportTitleText(TBaseDataHM* pReportNode);
};

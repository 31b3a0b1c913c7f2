/*
 * Lays reports out on a page measured in 1/96 inch and sends them to the program's shared printer,
 * at once or through a preview. A report comes from a builder that is given the page, so the
 * preview can ask for it again when the paper changes. Printing checks the printer, claims the
 * full sheet, starts a job, paints and ends the job, in that order. A list view is first copied
 * into a TPrintedList, and later layouts work from that copy of its columns and row numbers.
 */
#include "ReportPrinter.h"

#include "Dialog.h"
#include "PrinterHelpers.h"
#include "ReportTemplates.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTreeView>

#include <memory>

TReportPage THRMReportPrinter::PrinterPage()
{
    return PrinterPage(TKovPrinter::Printer());
}

// Points and millimetres both become report units. A4 is 595 by 842 points, so about 793 by 1123
// units, and a margin of 10 mm becomes about 37.8.
TReportPage THRMReportPrinter::PrinterPage(const QPrinter& pPrinter)
{
    // Report units are 1/96 inch.
    constexpr double UnitsPerPoint = 96.0 / 72;
    constexpr double UnitsPerMillimetre = 96.0 / 25.4;
    const QSizeF paper = pPrinter.pageLayout().fullRect(QPageLayout::Point).size();
    const QMarginsF margins = TKovPrinter::ReportMargins();
    TReportPage page;
    // An empty paper size leaves the width and height a new TReportPage starts with; the margins
    // are set in either case.
    if (!paper.isEmpty()) {
        page.Width = paper.width() * UnitsPerPoint;
        page.Height = paper.height() * UnitsPerPoint;
    }
    page.Left = margins.left() * UnitsPerMillimetre;
    page.Top = margins.top() * UnitsPerMillimetre;
    page.Right = margins.right() * UnitsPerMillimetre;
    page.Bottom = margins.bottom() * UnitsPerMillimetre;
    return page;
}

TReportPage THRMReportPrinter::DocumentPage()
{
    return TReportPage().Turned(TKovPrinter::Printer().pageLayout().orientation() == QPageLayout::Landscape);
}

bool THRMReportPrinter::PrintReport(const TBandReport& pReport, const QString& pTitle)
{
    if (!TKovPrinter::PrinterReady(true))
        return false;
    QPrinter& printer = TKovPrinter::Printer();
    // The report keeps its own margins on the whole sheet.
    printer.setFullPage(true);
    if (!TKovPrinter::StartPrintJob(pTitle))
        return false;
    const bool painted = pReport.Paint(TKovPrinter::Painter(), [&printer] { return printer.newPage(); });
    // EndPrintJob stands first so that the started job is closed even when painting failed. With
    // "painted" first, the short circuit would leave the job open.
    return TKovPrinter::EndPrintJob() && painted;
}

namespace {

// The node's tree report built on the page; none when there is nothing to print.
std::unique_ptr<TBandReport> TreeReport(TBaseDataHM* pReportNode, TCustomRootData* pRoot,
                                        const TReportPage& pPage)
{
    std::unique_ptr<TBandReport> report = ReportTemplates::CreateTreeReport(pPage);
    if (!THRMPrinterExport::BuildTreeReport(*report, pReportNode, pRoot))
        return nullptr;
    return report;
}

// The node's tree report built, when a printer is ready; none otherwise.
std::unique_ptr<TBandReport> ReadyTreeReport(TBaseDataHM* pReportNode, TCustomRootData* pRoot)
{
    // The printer is asked before the report is built, so no layout work is done when there is
    // nothing to print it on.
    if (!TKovPrinter::PrinterReady(true))
        return nullptr;
    return TreeReport(pReportNode, pRoot, THRMReportPrinter::PrinterPage());
}

bool SamePaper(const TReportPage& pA, const TReportPage& pB)
{
    // The sizes are products of fractions, so exact equality could fail by rounding. The margins
    // need no comparison, as PrinterPage takes them from ReportMargins for any printer.
    return qFuzzyCompare(pA.Width, pB.Width) && qFuzzyCompare(pA.Height, pB.Height);
}

} // namespace

bool THRMReportPrinter::PrintTreeReport(TBaseDataHM* pReportNode, TCustomRootData* pRoot)
{
    const std::unique_ptr<TBandReport> report = ReadyTreeReport(pReportNode, pRoot);
    return report && PrintReport(*report, THRMPrinterExport::ReportTitleText(pReportNode));
}

bool THRMReportPrinter::ShowTreeReport(TBaseDataHM* pReportNode, TCustomRootData* pRoot)
{
    if (!TKovPrinter::PrinterReady(true))
        return false;
    // The builder holds copies of the two pointers and uses them again at each new layout, so the
    // node and the root must outlive the preview.
    return PreviewReport([=](const TReportPage& pPage) { return TreeReport(pReportNode, pRoot, pPage); },
                         THRMPrinterExport::ReportTitleText(pReportNode));
}

bool THRMReportPrinter::PreviewReport(const TReportBuilder& pBuild, const QString& pTitle)
{
    // The first layout uses the current paper. When the builder has nothing to print, the method
    // ends here, before a dialog is opened.
    std::unique_ptr<TBandReport> report = pBuild(PrinterPage());
    if (!report)
        return false;
    // Nobody to answer a preview in an unattended run: it prints at once.
    if (TDialog::IsUnattended())
        return PrintReport(*report, pTitle);
    if (!TKovPrinter::PrinterReady(true))
        return false;
    QPrinter& printer = TKovPrinter::Printer();
    printer.setFullPage(true);
    printer.setDocName(pTitle);
    QPrintPreviewDialog preview(&printer, QApplication::activeWindow());
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(pTitle);
    // The lambda refers to the local report and to pBuild. That holds because exec blocks below
    // and the dialog, declared after the report, is destroyed before it.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&](QPrinter* pPrinter) {
        // The preview's orientation and paper are the printer's from now
        // on: a report laid out for other paper would be cut off.
        const TReportPage page = PrinterPage(*pPrinter);
        // When the builder gives nothing for the new page, the previous report stays and is
        // painted.
        if (!SamePaper(page, report->Page()))
            if (std::unique_ptr<TBandReport> again = pBuild(page))
                report = std::move(again);
        QPainter painter(pPrinter);
        report->Paint(painter, [pPrinter] { return pPrinter->newPage(); });
    });
    return preview.exec() == QDialog::Accepted;
}

TPrintedList THRMReportPrinter::ListOfView(const QTreeView& pView, bool pSelectedOnly)
{
    TPrintedList list;
    list.Model = pView.model();
    if (!list.Model)
        return list;
    const QHeaderView* header = pView.header();
    // Screen pixels in report units.
    const double scale = 96.0 / std::max(1, pView.logicalDpiX());
    // Goes through the display positions and maps each to its model section, so columns the user
    // has moved are printed in the order seen on the screen.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (header->isSectionHidden(section) || header->sectionSize(section) <= 5)
            continue;
        TPrintedList::TColumn column;
        column.Section = section;
        column.Caption = list.Model->headerData(section, Qt::Horizontal).toString();
        column.Width = header->sectionSize(section) * scale;
        const QVariant alignment = list.Model->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole);
        column.Alignment = (alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft) &
                           Qt::AlignHorizontal_Mask;
        list.Columns.append(column);
    }
    if (header->isSortIndicatorShown()) {
        list.SortSection = header->sortIndicatorSection();
        list.SortDescending = header->sortIndicatorOrder() == Qt::DescendingOrder;
    }
    const QItemSelectionModel* selection = pView.selectionModel();
    // Without a parent index, rowCount covers the top-level rows only. A view without a selection
    // model gives no rows when only selected ones are wanted.
    for (int row = 0; row < list.Model->rowCount(); ++row)
        if (!pSelectedOnly || (selection && selection->isRowSelected(row, QModelIndex())))
            list.Rows.append(row);
    return list;
}

bool THRMReportPrinter::PrintActiveList(const QTreeView& pView, TBaseDataHM* pSelectedTreeNodeData,
                                        const QString& pListName, const QString& pPath, bool pSelectedOnly,
                                        bool pShowPrintDialog)
{
    // The node is only a condition for printing; nothing is read from it.
    if (!pSelectedTreeNodeData)
        return false;
    TPrintedList list = ListOfView(pView, pSelectedOnly);
    list.ListName = pListName;
    list.Path = pPath;
    // The builder refers to the local list, which lives until this method returns. The preview
    // blocks until it is closed, so later layouts still find the list.
    const auto build = [&list](const TReportPage& pPage) {
        std::unique_ptr<TBandReport> report = ReportTemplates::CreateListReport(pPage);
        THRMPrinterExport::FillListPrintReport(*report, list);
        return report;
    };
    const QString title = QCoreApplication::applicationName() + " - " + pListName;
    return pShowPrintDialog ? PreviewReport(build, title) : PrintReport(*build(PrinterPage()), title);
}

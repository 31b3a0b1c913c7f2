/*
 * Lays out the two printed reports as bands of named objects. Small helpers make one text, line or
 * triangle each, further ones fill the page header, the row band and the page footer, and the two
 * public functions join these bands to a title band. The captions and row values start hidden and
 * stacked at the same left edge, so the code that fills a report has to place and show the ones it
 * uses.
 */
#include "ReportTemplates.h"

namespace ReportTemplates {

namespace {

TReportObject Memo(const QString& pName, double pLeft, double pTop, double pWidth, double pHeight,
                   int pFontPixels, bool pBold = false)
{
    TReportObject memo;
    memo.Name = pName;
    memo.Left = pLeft;
    memo.Top = pTop;
    memo.Width = pWidth;
    memo.Height = pHeight;
    memo.FontPixels = pFontPixels;
    memo.Bold = pBold;
    return memo;
}

// One of the two extents is zero in each use here: no height gives a horizontal rule, no width a
// vertical one.
TReportObject Line(const QString& pName, double pLeft, double pTop, double pWidth, double pHeight)
{
    TReportObject line;
    line.Name = pName;
    line.Kind = TReportObject::okLine;
    line.Left = pLeft;
    line.Top = pTop;
    line.Width = pWidth;
    line.Height = pHeight;
    line.Color = QColor(0x80, 0x80, 0x80);
    return line;
}

// Left stays unset and the object hidden, so whoever shows a triangle must also give it its
// horizontal place.
TReportObject Triangle(const QString& pName, bool pPointsDown)
{
    TReportObject triangle;
    triangle.Name = pName;
    triangle.Kind = TReportObject::okTriangle;
    triangle.Width = 7;
    triangle.Height = 5;
    triangle.Top = 8;
    triangle.PointsDown = pPointsDown;
    triangle.Visible = false;
    return triangle;
}

// Both reports pass the same count here and to AddRowMemos (42 and 38), so that HeaderMemo7 has
// its Memo7 in the row band.
void AddHeader(TBandReport& pReport, int pCaptions)
{
    TReportBand& header = pReport.AddBand("PageHeader1", TReportBandKind::bkPageHeader, 22);
    for (int n = 1; n <= pCaptions; ++n) {
        TReportObject caption = Memo("HeaderMemo" + QString::number(n), ColumnsStart, 2, 60, 17, 11, true);
        caption.Visible = false;
        header.Add(caption);
    }
    header.Add(Line("HeaderLine", 0, 20, pReport.Page().ContentWidth(), 0));
    header.Add(Triangle("TriangleAsc", false));
    header.Add(Triangle("TriangleDesc", true));
}

// Numbering starts at 1, and pCount may not pass MaxMemos, the highest number the export
// addresses.
void AddRowMemos(TReportBand& pBand, int pCount)
{
    for (int n = 1; n <= pCount; ++n) {
        TReportObject value = Memo("Memo" + QString::number(n), ColumnsStart, 0, 60, RowHeight, 11);
        value.Visible = false;
        pBand.Add(value);
    }
}

// pLeftMemo is the name of the left object, not its text. It gets the width less 160 and the page
// number the last 160, so the two meet without overlapping.
void AddFooter(TBandReport& pReport, const QString& pLeftMemo)
{
    TReportBand& footer = pReport.AddBand("PageFooter1", TReportBandKind::bkPageFooter, 24);
    const double width = pReport.Page().ContentWidth();
    footer.Add(Line("FooterLine", 0, 3, width, 0));
    footer.Add(Memo(pLeftMemo, 0, 6, width - 160, 15, 9));
    TReportObject page = Memo("PageFooterMemo", width - 160, 6, 160, 15, 9);
    page.Text = QStringLiteral("Page [Page#] of [TotalPages#]");
    page.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer.Add(page);
}

} // namespace

std::unique_ptr<TBandReport> CreateTreeReport(const TReportPage& pPage)
{
    auto report = std::make_unique<TBandReport>(QStringLiteral("TreeReport"), pPage);
    const double width = pPage.ContentWidth();
    TReportBand& title = report->AddBand("ReportTitle1", TReportBandKind::bkReportTitle, 96);
    title.Add(Memo("TitleMemo", 0, 0, width - 120, 24, 17, true));
    TReportObject version = Memo("VersionMemo", width - 120, 0, 120, 24, 10);
    version.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    title.Add(version);
    title.Add(Memo("PathMemo", 0, 26, width, 20, 13, true));
    title.Add(Memo("RootMemo", 0, 48, width, 15, 10));
    title.Add(Memo("FolderMemo", 0, 64, width, 15, 10));
    // Hidden at first, but its place is kept: it ends at 80 + 15 = 95 in the band of 96.
    TReportObject search = Memo("SearchMemo", 0, 80, width, 15, 10);
    search.Visible = false;
    title.Add(search);

    AddHeader(*report, 42);

    TReportBand& row = report->AddBand("MasterData1", TReportBandKind::bkMasterData, RowHeight);
    AddRowMemos(row, 42);
    // The connector sits in the indentation left of the name: a stroke down
    // from the row above, one across to the name, and one on to the next
    // sibling.
    const double x = ColumnsStart - 9;
    // x is 35 - 9 = 26: with a row height of 15 the strokes run down from 0 to 7.5, across from 26
    // to 32, and down from 7.5 to 15, so the first and third join into one line.
    row.Add(Line("TreeLine1", x, 0, 0, RowHeight / 2));
    row.Add(Line("TreeLine2", x, RowHeight / 2, 6, 0));
    row.Add(Line("TreeLine3", x, RowHeight / 2, 0, RowHeight / 2));

    TReportBand& ancestors = report->AddBand("MasterData2", TReportBandKind::bkMasterData, RowHeight);
    ancestors.Add(Line("TreeLine4", x, 0, 0, RowHeight));

    // Above the first row of a page whose parent stands on an earlier page:
    // the parent's path, so that every page tells whose rows it holds.
    TReportBand& continued = report->AddBand("MasterData3", TReportBandKind::bkMasterData, RowHeight);
    TReportObject parent = Memo("ContinuedMemo", ColumnsStart, 0, width - ColumnsStart, RowHeight, 10);
    parent.Color = QColor(0x50, 0x50, 0x50);
    continued.Add(parent);

    AddFooter(*report, QStringLiteral("PathFooterMemo"));
    return report;
}

std::unique_ptr<TBandReport> CreateListReport(const TReportPage& pPage)
{
    auto report = std::make_unique<TBandReport>(QStringLiteral("ListReport"), pPage);
    TReportBand& title = report->AddBand("ReportTitle1", TReportBandKind::bkReportTitle, 44);
    TReportObject caption = Memo("TitleMemo", 0, 0, pPage.ContentWidth(), 40, 14, true);
    caption.Alignment = Qt::AlignLeft | Qt::AlignTop;
    title.Add(caption);
    AddHeader(*report, 38);
    TReportBand& row = report->AddBand("MasterData1", TReportBandKind::bkMasterData, RowHeight);
    AddRowMemos(row, 38);
    AddFooter(*report, QStringLiteral("DateFooterMemo"));
    return report;
}

} // namespace ReportTemplates

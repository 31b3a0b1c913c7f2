#include "PrinterExport.h"

#include "BaseDataHM.h"
#include "BulkBranchReads.h"
#include "CustomRootData.h"
#include "DateUtils.h"
#include "DateTime.h"
#include "Dialog.h"
#include "ExportSizeChanges.h"
#include "FileNames.h"
#include "FolderDataHM.h"
#include "FolderEnumerator.h"
#include "FolderRangeTotals.h"
#include "FormatSettings.h"
#include "GlobalOptionsHM.h"
#include "MemoryNodeTree.h"
#include "OffWindowWork.h"
#include "OptionObjects.h"
#include "Path.h"
#include "ReportFile.h"
#include "ReportTemplates.h"
#include "TreeNodeHost.h"
#include "Version.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QString Tr(const char* pText)
{
    return QCoreApplication::translate("THRMPrinterExport", pText);
}

std::unique_ptr<TViewTypeColumns> gPrinterColumns;

// The printer medium's settings; the defaults without options.
const TMediaSettings& PrinterMedia()
{
    if (const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance(); options && options->fMedia)
        return options->fMedia->Settings(cmPrinter);
    static const TMediaSettings defaults(cmPrinter);
    return defaults;
}

TSizeFormat PrinterSizeFormat()
{
    return PrinterMedia().GetSizeFormat();
}

// Marks the root as exporting for the guard's life.
class TExportingRoot {
public:
    explicit TExportingRoot(TCustomRootData* pRoot) : fRoot(pRoot)
    {
        if (fRoot) {
            TRootStates states = fRoot->StateBits();
            fWasSet = states.Contains(rsExporting);
            states.Include(rsExporting);
            fRoot->SetStateBits(states);
        }
    }
    ~TExportingRoot()
    {
        if (fRoot && !fWasSet) {
            TRootStates states = fRoot->StateBits();
            states.Exclude(rsExporting);
            fRoot->SetStateBits(states);
        }
    }
    TExportingRoot(const TExportingRoot&) = delete;
    TExportingRoot& operator=(const TExportingRoot&) = delete;

private:
    TCustomRootData* fRoot;
    bool fWasSet = false;
};

Qt::Alignment AlignmentOf(const TColumn& pColumn)
{
    switch (pColumn.Alignment()) {
    case TColumnAlignment::taRightJustify:
        return Qt::AlignRight;
    case TColumnAlignment::taCenter:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// A column's text as people read it on one printed line: a name in its
// display form (bytes that are not UTF-8 and control characters such as tab
// and line breaks as "\xHH"), a delete character as a blank.
QString Shown(const QString& pText)
{
    QString text = FileNames::ForDisplay(pText);
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return text;
}

QString NodePath(TBaseDataHM* pNode)
{
    const QString path = Shown(pNode->GetFormattedString(vt_FullPath, TSizeFormat::Default));
    const QString unc = TPath::ToUNC(path, true);
    return unc.isEmpty() ? path : unc;
}

QString LongDate(TDateTime pValue)
{
    return FormatDateTime(FormatSettings().LongDateFormat, pValue);
}

// The running left edge of the columns: a left-aligned column after a
// right-aligned one keeps a gap to it.
struct TColumnCursor {
    double Left = ReportTemplates::ColumnsStart;
    bool LastRight = false;
    double Next(Qt::Alignment pAlignment, double pWidth)
    {
        const bool right = pAlignment & Qt::AlignRight;
        if (LastRight && !right && Left > ReportTemplates::ColumnsStart)
            Left += ReportTemplates::AlignmentGap;
        const double left = Left;
        Left += pWidth;
        LastRight = right;
        return left;
    }
};

// The width a memo's text takes in its font, padding included.
double TextWidth(const TReportObject& pMemo, const QString& pText)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pMemo.FontPixels);
    font.setBold(pMemo.Bold);
    return QFontMetricsF(font).horizontalAdvance(pText) + 2 * TBandReport::TextPadding + 1;
}

// A column's printed width: the medium's width, widened where the caption
// or the report node's own value would not fit (the report node's sizes
// are the largest of the report, and dates have one length).
double PrintedWidth(const TBandReport& pReport, TColumn* pColumn, TBaseDataHM* pReportNode,
                    const TSizeFormat& pSizeFormat)
{
    double width = pColumn->Media().GetItem(cmPrinter).FastReportWidth();
    if (const TReportObject* caption = pReport.FindObject(QStringLiteral("HeaderMemo1")))
        width = std::max(width, TextWidth(*caption, pColumn->Header()));
    const TReportObject* value = pReport.FindObject(QStringLiteral("Memo2"));
    const TSyncMetaDataScope atOnce;
    if (value && pReportNode && pColumn->ViewType() != vt_Name)
        width = std::max(width, TextWidth(*value, pReportNode->GetFormattedString(pColumn->ViewType(),
                                                                                  pSizeFormat)));
    // A date column fits any date, also where the report node has none.
    const TViewType type = pColumn->ViewType();
    if (value && (type == vt_LastChange || type == vt_LastAccess || type == vt_CreationDate)) {
        const TDateTime widest = ComposeDateTime(EncodeDate(2088, 12, 28), EncodeTime(20, 58, 58, 0));
        width = std::max(width, TextWidth(*value, TDateUtils::DateTimeToString(
                                                      widest, TreeNodeHost().DateTimeFormat(), true)));
    }
    return std::ceil(width);
}

// The printed widths of the columns. Where they would run over the paper,
// the name column gives up width first (down to a readable minimum), so
// that the value columns stay on the page.
QList<double> PrintedWidths(const TBandReport& pReport, const QList<TColumn*>& pColumns,
                            TBaseDataHM* pReportNode, const TSizeFormat& pSizeFormat)
{
    constexpr double MinNameWidth = 120;
    QList<double> widths;
    qsizetype name = -1;
    TColumnCursor cursor;
    for (TColumn* column : pColumns) {
        if (column->ViewType() == vt_Name)
            name = widths.size();
        widths.append(PrintedWidth(pReport, column, pReportNode, pSizeFormat));
        cursor.Next(AlignmentOf(*column), widths.back());
    }
    const double over = cursor.Left - pReport.Page().ContentWidth();
    // The name column takes what the page leaves: its names are indented
    // by their level and need the room.
    if (name >= 0 && over < 0)
        widths[name] = std::floor(widths[name] - over);
    if (name >= 0 && over > 0)
        widths[name] = std::max(widths[name] - over, std::min(widths[name], MinNameWidth));
    return widths;
}

// Texts of the row that run over their column go on over further lines:
// each left-aligned memo takes the lines its text needs, the row band the
// height of the tallest. Right-aligned numbers and centred marks fit their
// columns (their widths are made for the widest value) and stay one line.
double WrapRowTexts(TBandReport& pReport, int pMemos)
{
    double height = ReportTemplates::RowHeight;
    for (int n = 1; n <= pMemos; ++n) {
        TReportObject* memo = pReport.FindObject("Memo" + QString::number(n));
        if (!memo || !memo->Visible)
            continue;
        memo->WordWrap = !(memo->Alignment & (Qt::AlignRight | Qt::AlignHCenter));
        memo->Height = ReportTemplates::RowHeight;
        if (memo->WordWrap)
            memo->Height *= double(TBandReport::WrappedLines(*memo).size());
        height = std::max(height, memo->Height);
    }
    if (TReportBand* row = pReport.FindBand("MasterData1"))
        row->Height = height;
    return height;
}

// Columns that would run over the paper's printable width are left out.
bool Fits(const TBandReport& pReport, double pLeft, double pWidth)
{
    return pLeft + pWidth <= pReport.Page().ContentWidth() + 0.5;
}

void HideFrom(TBandReport& pReport, const QString& pPrefix, int pFirst)
{
    for (int n = pFirst; n <= ReportTemplates::MaxMemos; ++n)
        if (TReportObject* memo = pReport.FindObject(pPrefix + QString::number(n)))
            memo->Visible = false;
}

void SetText(TBandReport& pReport, const QString& pName, const QString& pText)
{
    if (TReportObject* memo = pReport.FindObject(pName))
        memo->Text = pText;
}

void PlaceMarker(TBandReport& pReport, const QString& pName, const TReportObject& pCaption, double pGap)
{
    if (TReportObject* marker = pReport.FindObject(pName)) {
        // Right of the caption's text: its right edge for right-aligned
        // captions, else after the text.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pCaption.FontPixels);
        font.setBold(pCaption.Bold);
        const double text = std::min(pCaption.Width, QFontMetricsF(font).horizontalAdvance(pCaption.Text));
        marker->Left = (pCaption.Alignment & Qt::AlignRight) ? pCaption.Left + pCaption.Width + pGap
                                                             : pCaption.Left + text + pGap;
        marker->Visible = true;
    }
}

struct TRowWalk {
    TBandReport& Report;
    TBaseDataHM* ReportNode;
    QList<TColumn*> Columns;
    TSizeFormat SizeFormat;
    bool FullBranch = false;
    bool BoldInReport = true;
    QColor TextColor;
    INodeTree* Tree = nullptr;
    // A whole branch's levels read in a few statements, where they can be.
    TBulkBranchReads* Bulk = nullptr;
    // The sub-folder counts of the printed branch when they are shown.
    const TFolderRangeTotals* Totals = nullptr;
    // The printed width of each column, as the page header has it.
    QList<double> Widths;
    // The connectors' places (left of the names) from the report node's
    // level down to the row being printed.
    QList<double> Connectors;
};

// A name keeps at least this much of its column, however deep it lies: a
// level that would leave it less is not indented further.
constexpr double MinNameText = 90;

bool IsExpanded(TBaseDataHM* pNode)
{
    if (!pNode->IsFolder())
        return false;
    return static_cast<TFolderDataHM*>(pNode)->IsExpanded();
}

// The node's children in tree order; for a whole branch the folder is
// loaded first.
std::vector<TBaseDataHM*> ChildrenOf(TRowWalk& pWalk, TBaseDataHM* pNode)
{
    std::vector<TBaseDataHM*> children;
    if (!pNode->IsFolder())
        return children;
    auto* folder = static_cast<TFolderDataHM*>(pNode);
    if (!folder->IsExpanded()) {
        if (!pWalk.FullBranch || !pWalk.Tree)
            return children;
        // The bulk reads load the level as the folder would load it.
        if (!pWalk.Bulk || !pWalk.Bulk->Children(folder) || !folder->IsExpanded())
            folder->ExpandTreeNode(*pWalk.Tree, nullptr, false, false);
    }
    for (TBaseDataHM* child = pNode->GetFirstChild(); child; child = child->GetNextSibling())
        children.push_back(child);
    return children;
}

void FillRow(TRowWalk& pWalk, TBaseDataHM* pNode)
{
    TBandReport& report = pWalk.Report;
    QFont font;
    QColor color = pWalk.TextColor;
    bool bold = false;
    if (pWalk.BoldInReport) {
        pNode->ApplyFormattingToFont(font, color, false);
        bold = font.bold();
    }
    if (pWalk.Totals)
        pWalk.Totals->CompleteElement(pNode);
    TColumnCursor cursor;
    int n = 0;
    for (qsizetype i = 0; i < pWalk.Columns.size(); ++i) {
        TColumn* column = pWalk.Columns[i];
        const double width = pWalk.Widths.value(i);
        const double left = cursor.Next(AlignmentOf(*column), width);
        if (!Fits(report, left, width))
            break;
        TReportObject* memo = report.FindObject("Memo" + QString::number(++n));
        if (!memo)
            continue;
        memo->Visible = true;
        const TSyncMetaDataScope atOnce; // a page shows the text, never "calculating..."
        QueryExportSizeChange(pNode, column->ViewType());
        memo->Text = Shown(pNode->GetFormattedString(column->ViewType(), pWalk.SizeFormat));
        memo->Color = pWalk.TextColor;
        memo->Bold = bold;
        memo->Alignment = AlignmentOf(*column) | Qt::AlignVCenter;
        memo->AutoWidth = false;
        if (n == 1) {
            // The name column keeps its indentation and gives up its width.
            memo->Width = std::max(0.0, left + width - memo->Left);
        } else {
            memo->Left = left;
            memo->Width = width;
        }
    }
    HideFrom(report, "Memo", n + 1);
    const double height = WrapRowTexts(report, n);
    const bool own = pNode == pWalk.ReportNode;
    if (TReportObject* line = report.FindObject("TreeLine1"))
        line->Visible = !own;
    if (TReportObject* line = report.FindObject("TreeLine2"))
        line->Visible = !own;
    if (TReportObject* line = report.FindObject("TreeLine3")) {
        line->Visible = !own && pNode->GetNextSibling();
        line->Height = height - ReportTemplates::RowHeight / 2;
    }
    // The ancestors' continuation lines run along the whole row.
    if (TReportBand* ancestors = report.FindBand("MasterData2"))
        ancestors->Height = height;
    if (TReportObject* line = report.FindObject("TreeLine4"))
        line->Height = height;
}

void PrintNode(TRowWalk& pWalk, TBaseDataHM* pNode)
{
    TBandReport& report = pWalk.Report;
    FillRow(pWalk, pNode);
    TReportBand* row = report.FindBand("MasterData1");
    if (row && report.FreeSpace() < row->Height)
        report.NewPage();
    if (row)
        report.ShowBand(*row);
    // Continuation lines of the ancestors that have siblings still to come.
    TReportObject* line4 = report.FindObject("TreeLine4");
    TReportBand* ancestors = report.FindBand("MasterData2");
    if (line4 && ancestors) {
        // The parent's connector is the one above this row's.
        qsizetype level = pWalk.Connectors.size() - 2;
        for (TBaseDataHM* ancestor = pNode->GetParentFolder();
             ancestor && ancestor != pWalk.ReportNode && pNode != pWalk.ReportNode && level >= 0;
             ancestor = ancestor->GetParentFolder(), --level) {
            if (ancestor->GetNextSibling()) {
                line4->Left = pWalk.Connectors[level];
                report.ShowBandOverLast(*ancestors);
            }
        }
    }
    if (!IsExpanded(pNode) && !pWalk.FullBranch)
        return;
    const std::vector<TBaseDataHM*> children = ChildrenOf(pWalk, pNode);
    if (children.empty())
        return;
    const QStringList moved{"Memo1", "TreeLine1", "TreeLine2", "TreeLine3"};
    const TReportObject* name = report.FindObject("Memo1");
    const double nameEnd = ReportTemplates::ColumnsStart + pWalk.Widths.value(0);
    const double indent =
        name && name->Left + ReportTemplates::LevelIndent + MinNameText <= nameEnd ? ReportTemplates::LevelIndent : 0;
    for (const QString& moving : moved)
        if (TReportObject* object = report.FindObject(moving))
            object->Left += indent;
    pWalk.Connectors << pWalk.Connectors.value(pWalk.Connectors.size() - 1) + indent;
    for (TBaseDataHM* child : children)
        PrintNode(pWalk, child);
    pWalk.Connectors.removeLast();
    for (const QString& moving : moved)
        if (TReportObject* object = report.FindObject(moving))
            object->Left -= indent;
}

} // namespace

TViewTypeColumns& THRMPrinterExport::PrinterColumns()
{
    if (!gPrinterColumns) {
        const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        if (options && options->fColumns) {
            gPrinterColumns = std::make_unique<TViewTypeColumns>(*options->fColumns, nullptr);
        } else {
            auto defaults = std::make_unique<TColumns>();
            defaults->Initialize(true);
            gPrinterColumns = std::move(defaults);
        }
        if (PrinterMedia().fUseDetailsViewColumns) {
            for (TColumn* column : gPrinterColumns->AllColumns()) {
                TColumnInfo& printer = column->Media().GetItem(cmPrinter);
                const TColumnInfo& screen = column->Media().GetItem(cmScreen);
                printer.Visible = screen.Visible;
                printer.Order = screen.Order;
            }
            if (gPrinterColumns->Contains(vt_Name))
                gPrinterColumns->Column(vt_Name).Media().GetItem(cmPrinter).Visible = true;
        }
        gPrinterColumns->InvalidateColumnOrder();
    }
    return *gPrinterColumns;
}

void THRMPrinterExport::DropPrinterColumns()
{
    gPrinterColumns.reset();
}

QString THRMPrinterExport::ReportTitleText(TBaseDataHM* pReportNode)
{
    const TDateTime simulated = pReportNode ? pReportNode->GetPreviousSizesTime() : 0;
    const QString date =
        simulated != 0 ? LongDate(simulated) + QStringLiteral("  [Simulated]") : LongDate(Now());
    return QCoreApplication::applicationName() + " " + Tr("Report") + ": " + date;
}

bool THRMPrinterExport::PreparePrintedReport(TBandReport& pReport, TBaseDataHM* pReportNode,
                                             TCustomRootData* pRoot)
{
    DropPrinterColumns();
    if (!pReportNode || !pRoot)
        return false;
    const TMediaSettings& media = PrinterMedia();
    const TSizeFormat sizeFormat = media.GetSizeFormat();
    // The header's sizes stand alone: they always name their unit.
    const TSizeFormat headerFormat(sizeFormat.SizeUnit, sizeFormat.Decimals, iuAlways);
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();

    if (TReportBand* title = pReport.FindBand("ReportTitle1"))
        title->Visible = media.fIncludeHeader;
    if (media.fIncludeHeader) {
        SetText(pReport, "TitleMemo", ReportTitleText(pReportNode));
        SetText(pReport, "VersionMemo", "V " + TVersion::GetFileInfo(fiProductVersion));
        const QString path = NodePath(pReportNode);
        QString pathText;
        if (options && !options->fReportTitle.isEmpty()) {
            pathText = options->GenerateReportTitle(path);
        } else {
            pathText = path;
            const QStringList& computers = pRoot->ServerNameList();
            if (!computers.isEmpty() && !computers.first().isEmpty())
                pathText = QStringLiteral("%1 %2 [%3]").arg(path, Tr("on"), computers.first());
            if (TReportObject* memo = pReport.FindObject("PathMemo")) {
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPixelSize(memo->FontPixels);
                font.setBold(memo->Bold);
                pathText = QFontMetricsF(font).elidedText(pathText, Qt::ElideMiddle, memo->Width - 4);
            }
        }
        SetText(pReport, "PathMemo", pathText);
        pRoot->ReadVolumeDataForReport();
        SetText(pReport, "RootMemo", pRoot->GetDriveInformation(headerFormat, QStringLiteral("    ")));
        const QString gap = QStringLiteral("    ");
        QString folder =
            Tr("This Folder: ") + Tr("Size") + ": " + headerFormat.Format(pReportNode->GetRealSize());
        folder += gap + Tr("Used: ") + headerFormat.Format(pReportNode->GetAllocatedSize());
        if (pRoot->GetCapacityBytes() > 0)
            folder +=
                gap + Tr("Percent of Drive: ") +
                QString::number(100.0 * pReportNode->GetAllocatedSize() / pRoot->GetCapacityBytes(), 'f', 1) +
                " %";
        folder += gap + Tr("Files") + ": " + QString::number(pReportNode->GetFileCount());
        if (pReportNode->GetWastedSpace() >= 0)
            folder += gap + Tr("Wasted Space") + ": " + headerFormat.Format(pReportNode->GetWastedSpace());
        SetText(pReport, "FolderMemo", folder);
        const bool searchMode = TreeNodeHost().SearchMode();
        if (TReportObject* memo = pReport.FindObject("SearchMemo")) {
            memo->Visible = searchMode;
            memo->Text = searchMode ? TreeNodeHost().SearchInformation() : QString();
        }
    }

    // Page header: the captions of the visible printer columns.
    for (const char* name : {"TriangleAsc", "TriangleDesc"})
        if (TReportObject* marker = pReport.FindObject(name))
            marker->Visible = false;
    const bool byName = options ? options->SortByName() : false;
    const TViewType current = options ? options->ViewType() : TreeNodeHost().OptionsViewType();
    TColumnCursor cursor;
    int n = 0;
    const QList<TColumn*> columns = PrinterColumns().Columns(cmPrinter, true);
    const QList<double> widths = PrintedWidths(pReport, columns, pReportNode, sizeFormat);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        TColumn* column = columns[i];
        const double width = widths[i];
        const double left = cursor.Next(AlignmentOf(*column), width);
        if (!Fits(pReport, left, width))
            break;
        TReportObject* caption = pReport.FindObject("HeaderMemo" + QString::number(++n));
        if (!caption)
            continue;
        caption->Visible = true;
        caption->Text = column->Header();
        caption->Alignment = AlignmentOf(*column) | Qt::AlignVCenter;
        caption->AutoWidth = false;
        caption->Width = width;
        caption->Left = left;
        if (byName && column->ViewType() == vt_Name)
            PlaceMarker(pReport, "TriangleAsc", *caption, 2);
        else if (!byName && column->ViewType() == current)
            PlaceMarker(pReport, "TriangleDesc", *caption, 2);
    }
    HideFrom(pReport, "HeaderMemo", n + 1);
    SetText(pReport, "PathFooterMemo", NodePath(pReportNode));
    return true;
}

void THRMPrinterExport::PrintReport(TBandReport& pTreeReport, TBaseDataHM* pReportNode,
                                    TCustomRootData* pRoot)
{
    if (!pReportNode)
        return;
    TExportingRoot exporting(pRoot);
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    TRowWalk walk{
        pTreeReport, pReportNode, PrinterColumns().Columns(cmPrinter, true), PrinterSizeFormat(), false, true,
        QColor(),    nullptr,     nullptr,                                    nullptr, {}};
    walk.FullBranch = PrinterMedia().ExportFullBranch();
    walk.BoldInReport = !options || options->fShowBoldInReport;
    walk.TextColor = TreeNodeHost().WindowTextColor();
    walk.Tree = pRoot ? TreeNodeHost().RootTree(pRoot) : nullptr;
    walk.Widths = PrintedWidths(pTreeReport, walk.Columns, pReportNode, walk.SizeFormat);
    if (const TReportObject* connector = pTreeReport.FindObject(QStringLiteral("TreeLine1")))
        walk.Connectors << connector->Left;
    // Counts not read yet come from one read of the branch, not a
    // statement for each folder.
    TFolderRangeTotals totals;
    if (std::any_of(walk.Columns.begin(), walk.Columns.end(),
                    [](const TColumn* pColumn) { return pColumn->ViewType() == vt_Folders; })) {
        totals.ReadCountsOf(pReportNode);
        walk.Totals = &totals;
    }
    TBulkBranchReads bulk;
    if (walk.FullBranch && walk.Tree && pReportNode->IsFolder() &&
        bulk.Read(*static_cast<TFolderDataHM*>(pReportNode), TRecursionLevel::Full()))
        walk.Bulk = &bulk;
    // The tree sorts once when the rows are built, not after every level
    // they load; the rows follow the order the levels were loaded in.
    if (walk.Tree)
        walk.Tree->BeginUpdate();
    try {
        PrintNode(walk, pReportNode);
    } catch (...) {
        if (walk.Tree)
            walk.Tree->EndUpdate();
        throw;
    }
    if (walk.Tree)
        walk.Tree->EndUpdate();
}

bool THRMPrinterExport::BuildTreeReport(TBandReport& pReport, TBaseDataHM* pReportNode,
                                        TCustomRootData* pRoot)
{
    if (!PreparePrintedReport(pReport, pReportNode, pRoot))
        return false;
    pReport.BeginBuild();
    PrintReport(pReport, pReportNode, pRoot);
    pReport.EndBuild();
    return true;
}

void THRMPrinterExport::FillListPrintReport(TBandReport& pReport, const TPrintedList& pList)
{
    const QString title = pList.ListName.isEmpty() ? QString()
                                                   : QCoreApplication::applicationName() + " - " +
                                                         pList.ListName + "\r\n" + pList.Path;
    SetText(pReport, "TitleMemo", title);
    if (TReportBand* band = pReport.FindBand("ReportTitle1"))
        band->Visible = !title.isEmpty();
    for (const char* name : {"TriangleAsc", "TriangleDesc"})
        if (TReportObject* marker = pReport.FindObject(name))
            marker->Visible = false;
    TColumnCursor cursor;
    QList<double> lefts;
    int n = 0;
    for (const TPrintedList::TColumn& column : pList.Columns) {
        const double left = cursor.Next(column.Alignment, column.Width);
        if (!Fits(pReport, left, column.Width))
            break;
        lefts.append(left);
        TReportObject* caption = pReport.FindObject("HeaderMemo" + QString::number(++n));
        if (!caption)
            continue;
        caption->Visible = true;
        caption->Text = column.Caption;
        caption->Alignment = column.Alignment | Qt::AlignVCenter;
        caption->Left = left;
        caption->Width = column.Width;
        if (column.Section == pList.SortSection)
            PlaceMarker(pReport, pList.SortDescending ? "TriangleDesc" : "TriangleAsc", *caption, 3);
    }
    HideFrom(pReport, "HeaderMemo", n + 1);
    SetText(pReport, "DateFooterMemo", LongDate(Now()));

    pReport.BeginBuild();
    TReportBand* row = pReport.FindBand("MasterData1");
    for (int r : pList.Rows) {
        int m = 0;
        for (const TPrintedList::TColumn& column : pList.Columns.mid(0, lefts.size())) {
            TReportObject* memo = pReport.FindObject("Memo" + QString::number(m + 1));
            if (memo) {
                memo->Visible = true;
                memo->Text =
                    pList.Model ? pList.Model->index(r, column.Section).data().toString() : QString();
                memo->Alignment = column.Alignment | Qt::AlignVCenter;
                memo->Left = lefts[m];
                memo->Width = column.Width;
            }
            ++m;
        }
        HideFrom(pReport, "Memo", m + 1);
        if (pReport.FreeSpace() < WrapRowTexts(pReport, m))
            pReport.NewPage();
        if (row)
            pReport.ShowBand(*row);
    }
    pReport.EndBuild();
}

bool THRMPrinterExport::SaveReportAsPDF(const TBandReport& pReport, const QString& pFilePath)
{
    TReportFile file(pFilePath);
    QString error;
    const TReportObject* title = pReport.FindObject("TitleMemo");
    const QString documentTitle = title && !title->Text.isEmpty() ? title->Text : pReport.Name();
    // The pages are painted on a worker while the window answers (painting
    // into a PDF serves any thread); the file is written here.
    if (file.Open(error)) {
        QByteArray pages;
        bool painted = false;
        TOffWindowWork::Run([&] {
            QBuffer buffer(&pages);
            painted = buffer.open(QIODevice::WriteOnly) && pReport.WritePDF(buffer, documentTitle);
        });
        if (painted && file.Device().write(pages) == pages.size() && file.Commit(error))
            return true;
    }
    if (error.isEmpty())
        error = file.ErrorString();
    TDialog::ShowError(Tr("An error occurred while saving file \"%s\".").replace("%s", pFilePath) + "\n" +
                       error);
    return false;
}

bool THRMPrinterExport::SaveTreeReportAsPDF(TBaseDataHM* pReportNode, TCustomRootData* pRoot,
                                            const QString& pFilePath, const TReportPage& pPage)
{
    std::unique_ptr<TBandReport> report = ReportTemplates::CreateTreeReport(pPage);
    if (!BuildTreeReport(*report, pReportNode, pRoot))
        return false;
    return SaveReportAsPDF(*report, pFilePath);
}

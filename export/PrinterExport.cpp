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

// The width a memo's text takes in its font (bold where asked), padding
// included.
double TextWidth(const TReportObject& pMemo, const QString& pText, bool pBold = false)
{
    QFont font = TBandReport::MemoFont(pMemo);
    font.setBold(pMemo.Bold || pBold);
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
    // Measured bold: the report node's row, the largest, prints bold.
    if (value && pReportNode && pColumn->ViewType() != vt_Name)
        width = std::max(width, TextWidth(*value,
                                          pReportNode->GetFormattedString(pColumn->ViewType(), pSizeFormat), true));
    // A date column fits any date, also where the report node has none.
    const TViewType type = pColumn->ViewType();
    if (value && (type == vt_LastChange || type == vt_LastAccess || type == vt_CreationDate)) {
        const TDateTime widest = ComposeDateTime(EncodeDate(2088, 12, 28), EncodeTime(20, 58, 58, 0));
        width = std::max(width, TextWidth(*value,
                                          TDateUtils::DateTimeToString(widest, TreeNodeHost().DateTimeFormat(), true),
                                          true));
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
        const QFont font = TBandReport::MemoFont(pCaption);
        const double text = std::min(pCaption.Width, QFontMetricsF(font).horizontalAdvance(pCaption.Text));
        marker->Left = (pCaption.Alignment & Qt::AlignRight) ? pCaption.Left + pCaption.Width + pGap
                                                             : pCaption.Left + text + pGap;
        marker->Visible = true;
    }
}

// A printed column of the tree report's rows: its memo in the row band
// ("Memo1" for the first), its place and width, and what it shows.
struct TRowColumn {
    int Memo = 0;
    TViewType Type = vt_Name;
    double Left = 0;
    double Width = 0;
    Qt::Alignment Alignment = Qt::AlignLeft;
};

// A row of the tree report as its node gave it: taken on the thread that
// owns the nodes (the window's), laid out anywhere.
struct TTakenRow {
    // The texts of the printed columns, as the node formats them.
    QStringList Texts;
    // The rows of the node's children follow this one, each with theirs.
    int Children = 0;
    bool Bold = false;
};

// The tree report's rows and what laying them out needs besides the
// report: nothing of it refers to a node.
struct TTreeRows {
    // The columns that fit the page and have a memo.
    QList<TRowColumn> Columns;
    // How many columns fit the page.
    int Fitting = 0;
    // The printed width of each column, as the page header has it.
    QList<double> Widths;
    QColor TextColor;
    // Joins the names of a path below the deepest indented level.
    QChar PathDelimiter = u'/';
    // The report node's path, as the page footer has it.
    QString ReportPath;
    std::vector<TTakenRow> Rows;
};

// The walk that takes the rows from the nodes.
struct TRowWalk {
    TBaseDataHM* ReportNode;
    TTreeRows& Taken;
    TSizeFormat SizeFormat;
    bool FullBranch = false;
    bool BoldInReport = true;
    INodeTree* Tree = nullptr;
    // A whole branch's levels read in a few statements, where they can be.
    TBulkBranchReads* Bulk = nullptr;
    // The sub-folder counts of the printed branch when they are shown.
    const TFolderRangeTotals* Totals = nullptr;
    // The font a node's formatting is applied to, and whether a new font
    // is bold.
    QFont Font{};
    bool PlainBold = QFont().bold();
};

// A name keeps at least this much of its column, however deep it lies: a
// level that would leave it less is not indented further (its rows name
// their path from the last indented level instead).
constexpr double MinNameText = 60;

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

TTakenRow TakeRow(TRowWalk& pWalk, TBaseDataHM* pNode)
{
    TTakenRow row;
    if (pWalk.BoldInReport) {
        // One font for all rows, plain again for each: only its weight counts.
        pWalk.Font.setBold(pWalk.PlainBold);
        QColor color = pWalk.Taken.TextColor;
        pNode->ApplyFormattingToFont(pWalk.Font, color, false);
        row.Bold = pWalk.Font.bold();
    }
    if (pWalk.Totals)
        pWalk.Totals->CompleteElement(pNode);
    row.Texts.reserve(pWalk.Taken.Columns.size());
    for (const TRowColumn& column : pWalk.Taken.Columns) {
        const TSyncMetaDataScope atOnce; // a page shows the text, never "calculating..."
        QueryExportSizeChange(pNode, column.Type);
        row.Texts.append(pNode->GetFormattedString(column.Type, pWalk.SizeFormat));
    }
    return row;
}

// A row per node from the node down, in print order.
void TakeNode(TRowWalk& pWalk, TBaseDataHM* pNode)
{
    const size_t at = pWalk.Taken.Rows.size();
    pWalk.Taken.Rows.push_back(TakeRow(pWalk, pNode));
    if (!IsExpanded(pNode) && !pWalk.FullBranch)
        return;
    const std::vector<TBaseDataHM*> children = ChildrenOf(pWalk, pNode);
    pWalk.Taken.Rows[at].Children = int(children.size());
    for (TBaseDataHM* child : children)
        TakeNode(pWalk, child);
}

// The columns the rows print: those that fit the page, at the places the
// page header gives them.
void TakeColumns(const TBandReport& pReport, TBaseDataHM* pReportNode, TTreeRows& pTaken,
                 const TSizeFormat& pSizeFormat)
{
    const QList<TColumn*> columns = THRMPrinterExport::PrinterColumns().Columns(cmPrinter, true);
    pTaken.Widths = PrintedWidths(pReport, columns, pReportNode, pSizeFormat);
    TColumnCursor cursor;
    int n = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const TColumn* column = columns[i];
        const double width = pTaken.Widths.value(i);
        const double left = cursor.Next(AlignmentOf(*column), width);
        if (!Fits(pReport, left, width))
            break;
        if (!pReport.FindObject("Memo" + QString::number(++n)))
            continue;
        pTaken.Columns.append({n, column->ViewType(), left, width, AlignmentOf(*column)});
    }
    pTaken.Fitting = n;
}

// Shows a row per node from the report node down: children of expanded
// nodes, or of every node when the printer medium exports whole branches.
// The nodes are read here, on the thread they belong to; the rows are laid
// out later, anywhere.
TTreeRows TakeTreeRows(const TBandReport& pReport, TBaseDataHM* pReportNode, TCustomRootData* pRoot)
{
    TTreeRows taken;
    TExportingRoot exporting(pRoot);
    const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
    TRowWalk walk{.ReportNode = pReportNode, .Taken = taken, .SizeFormat = PrinterSizeFormat()};
    walk.FullBranch = PrinterMedia().ExportFullBranch();
    walk.BoldInReport = !options || options->fShowBoldInReport;
    taken.TextColor = TreeNodeHost().WindowTextColor();
    if (const QString path = pReportNode->IncludePathDelimiter(pReportNode->GetFullPath()); !path.isEmpty())
        taken.PathDelimiter = path.back();
    taken.ReportPath = NodePath(pReportNode);
    walk.Tree = pRoot ? TreeNodeHost().RootTree(pRoot) : nullptr;
    TakeColumns(pReport, pReportNode, taken, walk.SizeFormat);
    // Counts not read yet come from one read of the branch, not a
    // statement for each folder.
    TFolderRangeTotals totals;
    const QList<TColumn*> columns = THRMPrinterExport::PrinterColumns().Columns(cmPrinter, true);
    if (std::any_of(columns.begin(), columns.end(),
                    [](const TColumn* pColumn) { return pColumn->ViewType() == vt_Folders; })) {
        totals.ReadCountsOf(pReportNode);
        walk.Totals = &totals;
    }
    TBulkBranchReads bulk;
    if (walk.FullBranch && walk.Tree && pReportNode->IsFolder() &&
        bulk.Read(*static_cast<TFolderDataHM*>(pReportNode), TRecursionLevel::Full()))
        walk.Bulk = &bulk;
    // The tree sorts once when the rows are taken, not after every level
    // they load; the rows follow the order the levels were loaded in.
    if (walk.Tree)
        walk.Tree->BeginUpdate();
    try {
        TakeNode(walk, pReportNode);
    } catch (...) {
        if (walk.Tree)
            walk.Tree->EndUpdate();
        throw;
    }
    if (walk.Tree)
        walk.Tree->EndUpdate();
    return taken;
}

// Where a row of the tree report stands and what its connector draws.
struct TRowPlace {
    // The printed level: the node's own, or the deepest indented one.
    int Level = 0;
    // The name column's text (the node's name, or its path from its
    // ancestor on the deepest indented level).
    QString Name;
    // A row follows on the same level below the same parent.
    bool More = false;
    // The levels (1 and deeper) whose connector runs on past this row.
    QList<int> Through;
};

void FillRow(TBandReport& pReport, const TTreeRows& pTaken, const TTakenRow& pRow, const TRowPlace& pPlace)
{
    for (qsizetype i = 0; i < pTaken.Columns.size(); ++i) {
        const TRowColumn& column = pTaken.Columns[i];
        TReportObject* memo = pReport.FindObject("Memo" + QString::number(column.Memo));
        if (!memo)
            continue;
        memo->Visible = true;
        memo->Text = column.Memo == 1 ? pPlace.Name : Shown(pRow.Texts.value(i));
        memo->Color = pTaken.TextColor;
        memo->Bold = pRow.Bold;
        memo->Alignment = column.Alignment | Qt::AlignVCenter;
        memo->AutoWidth = false;
        if (column.Memo == 1) {
            // The name column keeps its indentation and gives up its width.
            memo->Width = std::max(0.0, column.Left + column.Width - memo->Left);
        } else {
            memo->Left = column.Left;
            memo->Width = column.Width;
        }
    }
    HideFrom(pReport, "Memo", pTaken.Fitting + 1);
    const double height = WrapRowTexts(pReport, pTaken.Fitting);
    if (TReportObject* line = pReport.FindObject("TreeLine1"))
        line->Visible = pPlace.Level > 0;
    if (TReportObject* line = pReport.FindObject("TreeLine2"))
        line->Visible = pPlace.Level > 0;
    if (TReportObject* line = pReport.FindObject("TreeLine3")) {
        line->Visible = pPlace.More;
        line->Height = height - ReportTemplates::RowHeight / 2;
    }
    // The ancestors' continuation lines run along the whole row.
    if (TReportBand* ancestors = pReport.FindBand("MasterData2"))
        ancestors->Height = height;
    if (TReportObject* line = pReport.FindObject("TreeLine4"))
        line->Height = height;
}

// The objects that move with a row's level, at their places in the
// template (the report node's level).
struct TLevelObjects {
    TLevelObjects(TBandReport& pReport)
    {
        for (const char* name : {"Memo1", "TreeLine1", "TreeLine2", "TreeLine3"})
            if (TReportObject* object = pReport.FindObject(QLatin1String(name)))
                Objects.push_back({object, object->Left});
    }
    ~TLevelObjects() { MoveTo(0); }
    TLevelObjects(const TLevelObjects&) = delete;
    TLevelObjects& operator=(const TLevelObjects&) = delete;
    void MoveTo(int pLevel)
    {
        for (const auto& [object, left] : Objects)
            object->Left = left + ReportTemplates::LevelIndent * pLevel;
    }
    std::vector<std::pair<TReportObject*, double>> Objects;
};

// The deepest level the names are indented to: each level by its own step
// while the name keeps MinNameText of its column; the report node's
// children always stand a level in.
int DeepestLevel(const TBandReport& pReport, const TTreeRows& pTaken)
{
    const TReportObject* name = pReport.FindObject(QStringLiteral("Memo1"));
    if (!name || pTaken.Columns.isEmpty() || pTaken.Columns.first().Memo != 1)
        return 1;
    const TRowColumn& column = pTaken.Columns.first();
    const double room = column.Left + column.Width - name->Left - MinNameText;
    return std::max(1, int(std::floor(room / ReportTemplates::LevelIndent)));
}

// The line above a page's first row whose parent is on an earlier page:
// the parent's path from the report node's (cut in the middle where it is
// longer than the line), marked as continued.
QString ContinuedText(const TReportObject& pMemo, const TTreeRows& pTaken, const QStringList& pNames)
{
    QString path = pTaken.ReportPath;
    for (const QString& name : pNames) {
        if (!path.endsWith(pTaken.PathDelimiter))
            path += pTaken.PathDelimiter;
        path += name;
    }
    const QString mark = QStringLiteral(" ") + Tr("(continued)");
    const QFontMetricsF metrics(TBandReport::MemoFont(pMemo));
    const double room = pMemo.Width - 2 * TBandReport::TextPadding - 4 - metrics.horizontalAdvance(mark);
    return metrics.elidedText(path, Qt::ElideMiddle, std::max(0.0, room)) + mark;
}

// Builds the report's pages of the taken rows: each row's band with the
// continuation lines of its ancestors, the rows of a node's children a
// level further in. Below the deepest level the names have room for, the
// rows stay on that level under their ancestor there, and each names its
// path from it ("lib/bin"), so that every row still tells its parent.
// Touches the report only; false (the build unfinished) once the progress
// says stop.
bool LayOutTreeRows(TBandReport& pReport, const TTreeRows& pTaken, TOffWindowWork::TProgress& pProgress)
{
    pProgress.SetMax(qint64(pTaken.Rows.size()));
    pReport.BeginBuild();
    TReportBand* band = pReport.FindBand("MasterData1");
    TReportObject* line4 = pReport.FindObject("TreeLine4");
    TReportBand* ancestors = pReport.FindBand("MasterData2");
    TReportBand* continued = pReport.FindBand("MasterData3");
    TReportObject* continuedMemo = pReport.FindObject("ContinuedMemo");
    TLevelObjects moving(pReport);
    const TReportObject* connector = pReport.FindObject(QStringLiteral("TreeLine1"));
    const double connectorLeft = connector ? connector->Left : 0;
    const int deepest = DeepestLevel(pReport, pTaken);
    // Paths below the deepest level are made of names, not of other values.
    const bool names = !pTaken.Columns.isEmpty() && pTaken.Columns.first().Memo == 1 &&
                       pTaken.Columns.first().Type == vt_Name;
    // The row's ancestors from the report node down: their rows still to
    // come below them (this one included) and their printed names.
    struct TOpenLevel {
        int Remaining;
        QString Name;
    };
    std::vector<TOpenLevel> open;
    for (const TTakenRow& row : pTaken.Rows) {
        if (pProgress.Stopped())
            return false;
        pProgress.StepBy(1);
        const int depth = int(open.size());
        TRowPlace place;
        place.Level = std::min(depth, deepest);
        const QString own = Shown(pTaken.Columns.isEmpty() ? QString() : row.Texts.value(0));
        place.Name = own;
        if (names && depth > deepest) {
            QStringList path;
            for (int k = deepest; k < depth; ++k)
                path << open[size_t(k)].Name;
            path << own;
            place.Name = path.join(pTaken.PathDelimiter);
        }
        // On the deepest level, every row of the branch below the ancestor
        // on the level above follows there.
        if (depth > 0) {
            place.More = depth >= deepest && row.Children > 0;
            for (int k = std::min(depth, deepest) - 1; k < depth && !place.More; ++k)
                place.More = open[size_t(k)].Remaining > 1;
        }
        for (int level = 1; level < place.Level; ++level)
            if (open[size_t(level - 1)].Remaining > 1)
                place.Through << level;
        moving.MoveTo(place.Level);
        FillRow(pReport, pTaken, row, place);
        if (band && pReport.FreeSpace() < band->Height) {
            pReport.NewPage();
            // The parent's row is on an earlier page (the report node's
            // path is in the footer).
            if (continued && continuedMemo && place.Level >= 2) {
                QStringList names;
                for (int k = 1; k < place.Level; ++k)
                    names << open[size_t(k)].Name;
                continuedMemo->Text = ContinuedText(*continuedMemo, pTaken, names);
                pReport.ShowBand(*continued);
            }
        }
        if (band)
            pReport.ShowBand(*band);
        if (line4 && ancestors)
            for (const int level : place.Through) {
                line4->Left = connectorLeft + ReportTemplates::LevelIndent * level;
                pReport.ShowBandOverLast(*ancestors);
            }
        if (row.Children > 0) {
            open.push_back({row.Children, own});
            continue;
        }
        // The row ends its node's rows, and perhaps the last of its parents'.
        while (!open.empty() && --open.back().Remaining == 0)
            open.pop_back();
    }
    if (line4)
        line4->Left = connectorLeft;
    pReport.EndBuild();
    return true;
}

// The title of the report's PDF document.
QString DocumentTitle(const TBandReport& pReport)
{
    const TReportObject* title = pReport.FindObject("TitleMemo");
    return title && !title->Text.isEmpty() ? title->Text : pReport.Name();
}

// Writes the report as a PDF file (replaced only once written whole): the
// pages are built (pBuild, when given) and painted on a worker while the
// window answers, with a progress window of the caption that has Cancel;
// the file is written here. A failure shows "An error occurred while
// saving file "%s"." with the reason; Cancel leaves the file as it was.
bool WritePDFFile(const TBandReport& pReport, const QString& pFilePath, const QString& pCaption,
                  const std::function<bool(TOffWindowWork::TProgress& pProgress)>& pBuild)
{
    TReportFile file(pFilePath);
    QString error;
    if (file.Open(error)) {
        QByteArray pages;
        bool painted = false;
        const auto work = [&](TOffWindowWork::TProgress& pProgress) {
            if (pBuild && !pBuild(pProgress))
                return;
            QBuffer buffer(&pages);
            painted = buffer.open(QIODevice::WriteOnly) &&
                      pReport.WritePDF(buffer, DocumentTitle(pReport), [&pProgress] {
                          pProgress.StepBy(1);
                          return !pProgress.Stopped();
                      });
        };
        if (!TOffWindowWork::RunStoppable(pCaption, Tr("Creating the report..."), work))
            return false;
        if (painted && file.Device().write(pages) == pages.size() && file.Commit(error))
            return true;
    }
    if (error.isEmpty())
        error = file.ErrorString();
    TDialog::ShowError(Tr("An error occurred while saving file \"%s\".").replace("%s", pFilePath) + "\n" +
                       error);
    return false;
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
                const QFont font = TBandReport::MemoFont(*memo);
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

bool THRMPrinterExport::BuildTreeReport(TBandReport& pReport, TBaseDataHM* pReportNode,
                                        TCustomRootData* pRoot)
{
    if (!PreparePrintedReport(pReport, pReportNode, pRoot))
        return false;
    const TTreeRows taken = TakeTreeRows(pReport, pReportNode, pRoot);
    bool built = false;
    const bool finished = TOffWindowWork::RunStoppable(
        QCoreApplication::applicationName() + " - " + Tr("Report"), Tr("Creating the report..."),
        [&](TOffWindowWork::TProgress& pProgress) { built = LayOutTreeRows(pReport, taken, pProgress); });
    return finished && built;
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
    return WritePDFFile(pReport, pFilePath, QString(), nullptr);
}

bool THRMPrinterExport::SaveTreeReportAsPDF(TBaseDataHM* pReportNode, TCustomRootData* pRoot,
                                            const QString& pFilePath, const TReportPage& pPage)
{
    std::unique_ptr<TBandReport> report = ReportTemplates::CreateTreeReport(pPage);
    if (!PreparePrintedReport(*report, pReportNode, pRoot))
        return false;
    // The rows are taken from the nodes here; the pages are laid out and
    // painted on the worker.
    const TTreeRows taken = TakeTreeRows(*report, pReportNode, pRoot);
    return WritePDFFile(*report, pFilePath, QCoreApplication::applicationName() + " - " + Tr("PDF Export"),
                        [&](TOffWindowWork::TProgress& pProgress) {
                            if (!LayOutTreeRows(*report, taken, pProgress))
                                return false;
                            pProgress.SetMax(qint64(taken.Rows.size()) + report->PageCount());
                            return true;
                        });
}

/*
 * Writes the plain text and CSV reports: Export opens the output, WriteTextReport writes the
 * header block and starts the walk, and ExportElement adds a line for each element of an included
 * type. How the columns are written is worked out once into a line plan. As soon as a folder's
 * files arrive in bulk, a second thread takes over the stream; the walk's own lines then collect
 * in fPendingLines and travel with the next folder, which keeps the order. FinishFileLines has to
 * run before the stream is closed.
 */
#include "TextExport.h"

#include "DelimitedText.h"
#include "FileLinesWriter.h"

#include "CustomRootData.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "FormatSettings.h"
#include "NotSupportedException.h"
#include "OptionObjects.h"
#include "ReportHeader.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The text columns, which CSV always quotes: the left-aligned ones.
const TViewTypes& csvQuotedColumns()
{
    return LeftAlignedViewTypes();
}

} // namespace

QString ListSeparatorCaption(int pListSeparatorType)
{
    switch (pListSeparatorType) {
    case lsDefault:
        return QStringLiteral("Default (System regional settings)");
    case lsSemicolon:
        return QStringLiteral("Semicolon");
    case lsComma:
        return QStringLiteral("Comma");
    case lsTab:
        return QStringLiteral("Tabulator");
    }
    throw EUnknownEnumException(QStringLiteral("TListSeparatorType"), pListSeparatorType);
}

TTextExport::TTextExport() = default;

TTextExport::~TTextExport() = default;

QString TTextExport::Separator() const
{
    return MediaSettings().GetListSeparator();
}

TTextExport::TLinePlan TTextExport::MakeLinePlan()
{
    TLinePlan plan;
    plan.Separator = Separator();
    plan.SizeFormat = MediaSettings().GetSizeFormat();
    const TFormatSettings& locale = FormatSettings();
    plan.ThousandSeparator = locale.ThousandSeparator;
    // Grouped numbers must not split a field: this export's own numbers go
    // without a thousands separator that equals the list or decimal one.
    const bool dropGrouping = IsCSV() && (plan.Separator == QString(locale.ThousandSeparator) ||
                                          locale.ThousandSeparator == locale.DecimalSeparator);
    // With a comma as both list and thousands separator, 1,234 would read as two fields, so it
    // goes out as 1234. Dates are exempt: where the thousands separator is a dot, they would lose
    // the dots between day, month and year.
    for (TViewType viewType : ExportViewTypes())
        plan.Columns.push_back({viewType, IsCSV() && csvQuotedColumns().Contains(viewType),
                                dropGrouping && !DateViewTypes().Contains(viewType)});
    return plan;
}

// Static, and fed from the plan and the element alone, because the walk and the file lines' thread
// both call it.
void TTextExport::AppendElementLine(const TLinePlan& pPlan, const IHierarchicalElement* pElement,
                                    QString& pLine)
{
    // pLine may already hold earlier lines, so a flag and not its length tells whether a separator
    // is due.
    bool first = true;
    for (const TLinePlan::TColumn& column : pPlan.Columns) {
        if (!first)
            pLine += pPlan.Separator;
        first = false;
        QString value = ColumnText(pElement, column.ViewType, pPlan.SizeFormat);
        if (column.AlwaysQuoted) {
            // The CSV report's texts stay texts when a spreadsheet opens it.
            AppendQuoted(pLine, FormulaGuarded(value));
            continue;
        }
        // Comes before the quote test: 1,234 turned into 1234 no longer holds the separator and
        // stays unquoted.
        if (column.DropGrouping)
            value.remove(pPlan.ThousandSeparator);
        if (NeedsQuotes(value, pPlan.Separator))
            AppendQuoted(pLine, value);
        else
            pLine += value;
    }
}

// Names the texts a bulk read has to bring along; the three user columns all rest on the owner
// text.
TFileTextColumns TTextExport::BulkFileTexts()
{
    TFileTextColumns texts;
    for (TViewType viewType : ExportViewTypes()) {
        if (viewType == vt_Owner || viewType == vt_UserFullName || viewType == vt_UserComment)
            texts.Include(fc_owner);
        if (viewType == vt_Annotation)
            texts.Include(fc_annotation);
    }
    return texts;
}

// Makes a fresh plan on each call, which suits single lines; the walk reuses fLinePlan instead.
QString TTextExport::GetElementLine(const IHierarchicalElement* pElement)
{
    QString line;
    AppendElementLine(MakeLinePlan(), pElement, line);
    return line;
}

bool TTextExport::ExportElement(IHierarchicalElement* pElement)
{
    if (MediaSettings().fIncludedObjectTypes.Contains(pElement->GetHierarchicalObjectType())) {
        if (!fLinePlan)
            fLinePlan = std::make_unique<TLinePlan>(MakeLinePlan());
        ++fLinesWritten;
        // While the file lines' thread exists the stream is its own: a direct write here would
        // collide with it and get ahead of file lines still waiting.
        if (fFileLines) {
            AppendElementLine(*fLinePlan, pElement, fPendingLines);
            fPendingLines += QLatin1String("\r\n");
        } else {
            // One buffer for every line: its capacity stays.
            fLine.resize(0);
            AppendElementLine(*fLinePlan, pElement, fLine);
            fLine += QLatin1String("\r\n");
            fStream->Write(fLine);
        }
    }
    return TStreamExport::ExportElement(pElement);
}

// False means that no files were taken over here. True means they were dealt with, and pVisited
// then tells whether the folder had any.
bool TTextExport::ExportBulkFiles(TBulkBranchReads& pReads, TBaseDataHM* pNode, bool& pVisited)
{
    if (!fStream || !MediaSettings().fIncludedObjectTypes.Contains(htFile))
        return false;
    TFolderDataHM* folder = nullptr;
    TBulkBranchReads::TFileRows rows;
    bool filtered = false;
    if (!pReads.TakeFolderFiles(pNode, folder, rows, filtered))
        return false;
    pVisited = rows.Count() > 0;
    if (rows.Count() == 0)
        return true;
    if (!fLinePlan)
        fLinePlan = std::make_unique<TLinePlan>(MakeLinePlan());
    // The folder's path is made here, once: the other thread only reads it.
    folder->GetFullPath();
    if (!fFileLines) {
        // The writer keeps this bare pointer, so the plan must not be replaced or freed while
        // fFileLines lives.
        const TLinePlan* plan = fLinePlan.get();
        fFileLines = std::make_unique<TFileLinesWriter>(
            *fStream,
            [plan](const IHierarchicalElement* pFile, QString& pLine) {
                AppendElementLine(*plan, pFile, pLine);
            },
            fRecursionLevel, ChildOrder());
    }
    // The pending lines were made before this folder's files were reached, so they go in front of
    // them.
    fFileLines->Add(std::move(fPendingLines), folder, std::move(rows), filtered);
    // A moved-from string has no defined content; it is emptied before the walk appends to it
    // again.
    fPendingLines = QString();
    return true;
}

void TTextExport::FinishFileLines()
{
    if (!fFileLines)
        return;
    fFileLines->Finish(std::move(fPendingLines));
    fPendingLines = QString();
    // ExportBulkFiles counts nothing itself, so the thread's lines are added here, once it has
    // finished: 3 lines of the walk and 10 file lines make 13.
    fLinesWritten += fFileLines->Lines();
    fFileLines.reset();
}

void TTextExport::WriteTextReport(IHierarchicalElement* pRootNode)
{
    const TMediaSettings& settings = MediaSettings();
    // ExportElement makes a plan only when there is none, so one left from an earlier export would
    // bring back its old columns.
    fLinePlan.reset(); // the columns of this export
    if (settings.fIncludeHeader) {
        const TFormatSettings& locale = FormatSettings();
        const TDateTime now = Now();
        fStream->WriteLine(QString());
        fStream->WriteLine(QCoreApplication::applicationName() + " Report, " +
                           FormatDateTime(locale.ShortDateFormat, now) + "  " +
                           FormatDateTime(locale.ShortTimeFormat, now));
        TCustomRootData* root = RootOf(pRootNode);
        fStream->WriteLine("  " + TReportHeader::RootTitle(pRootNode));
        // Without a root an empty line goes out, so the block keeps its layout.
        fStream->WriteLine(root ? root->GetTitleString({itDriveInfo}) : QString());
        fStream->WriteLine(QString());
        fStream->WriteLine(GetColumnHeaders(Separator()));
    }
    fLinesWritten = 0;
    try {
        ExportElement(pRootNode);
        FinishFileLines();
    } catch (...) {
        // The other thread stops before the output goes.
        fFileLines.reset();
        fPendingLines = QString();
        throw;
    }
}

bool TTextExport::Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                         const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                         IKovProgressControl* pProgress)
{
    // Tested before the base class is called, so a refused path is not opened.
    if (!IsCSV() && QFileInfo(pFilePath).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        throw ENotSupportedException("Use TCSVExport for .CSV-files instead of TTextExport. file name: " +
                                     pFilePath);
    if (!TStreamExport::Export(pRootFolder, pFilePath, pRecursionLevel, pAdditionalFiles, pProgress))
        return false;
    bool result = false;
    try {
        WriteTextReport(pRootFolder);
        // A cancelled walk left the report unfinished: it never replaces
        // the target.
        if (!IsCancelled()) {
            // Text still in the buffer may fail to be written here, so the result turns true only
            // after the close.
            CloseStream();
            result = true;
        }
    } catch (const EOSError& e) {
        ShowExportError(QStringLiteral("An error occurred while saving file \"%1\".").arg(pFilePath) +
                        "\r\n" + e.Message());
    } catch (...) {
        // The other ways out reach the EndExport below; this one has to end the export before the
        // exception leaves.
        EndExport(pRootFolder);
        throw;
    }
    EndExport(pRootFolder);
    return result;
}

// Goes past Export and BeginExport, so it makes the preparations itself: recursion level, child
// order, columns and folder totals, all before the first line is formatted.
QString TTextExport::GetTextReportAsString(IHierarchicalElement* pRootNode,
                                           const TRecursionLevel& pRecursionLevel)
{
    QByteArray bytes;
    TTextExport exporter;
    exporter.SetTarget(&bytes);
    exporter.fRecursionLevel = pRecursionLevel;
    exporter.fRecursionLevel.HierarchicalObjectTypes.Include(htFolder);
    // Files are reached through their collection, so asking for files brings in the collections
    // too.
    if (exporter.fRecursionLevel.HierarchicalObjectTypes.Contains(htFile))
        exporter.fRecursionLevel.HierarchicalObjectTypes.Include(htFileCollection);
    exporter.TakeChildOrder();
    ExportColumns::Prepare(exporter.MediaSettings());
    if (auto* top = dynamic_cast<TFolderDataHM*>(pRootNode)) {
        exporter.ReadRangeTotals(*top, false);
        exporter.CompleteFolderTotals(top);
    }
    exporter.WriteTextReport(pRootNode);
    // Flushes the writer into bytes, which are incomplete until then.
    exporter.CloseStream();
    ExportColumns::Free();
    return QString::fromUtf8(bytes);
}

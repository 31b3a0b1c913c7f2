/*
 * Turns a scanned tree into rows of typed cells in an xlsx workbook, new or existing. Export opens
 * the workbook, picks the sheet and start row, then calls ExportElement on the root, which writes
 * one row through WriteCell and lets the base class go on to the children. The shared cursor is
 * fCurrentSheet with fCurrentRow, the row written last, so each element moves on before it writes.
 * Row groups gathered during the walk become the outline afterwards, and only then is the workbook
 * saved.
 */
#include "ExcelExport.h"

#include "BaseDataHM.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "DiskSpaceGlobalOptions.h"
#include "FileNames.h"
#include "FormatSettings.h"
#include "OptionObjects.h"
#include "ProgressControl.h"
#include "ReportHeader.h"
#include "StringUtils.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// Depths 0 to 6 give at most seven groups around a row, which matches the seven outline levels
// Excel allows.
constexpr int MaxOutlineDepth = 6;
constexpr double FirstValidDate = 25569; // 1970-01-01

// View types written as plain numbers without a size unit. A type in none of the sets WriteCell
// tests ends up as text.
const TViewTypes& CountColumns()
{
    static const TViewTypes columns{vt_Files,      vt_Folders,     vt_DirLevel, vt_Hardlinks,
                                    vt_PathLength, vt_FilesChange, vt_Cost};
    return columns;
}

} // namespace

TExcelExport::TExcelExport(const QString& pSheetName) : fSheetName(pSheetName) {}

bool TExcelExport::Export(IHierarchicalElement* pRootFolder, const QString& pFilePath,
                          const TRecursionLevel& pRecursionLevel, const QStringList* pAdditionalFiles,
                          IKovProgressControl* pProgress)
{
    // From here on the base export has begun, so each way out below calls EndExport; a refusal
    // here returns without it.
    if (!TBaseExport::Export(pRootFolder, pFilePath, pRecursionLevel, pAdditionalFiles, pProgress))
        return false;
    const TMediaSettings& settings = MediaSettings();
    TCustomRootData* root = RootOf(pRootFolder);
    const QString title =
        FileNames::ForDisplay(root ? root->GetTitleString({itPath}) : pRootFolder->GetFullPath());
    const QString sheetName = ReplaceAllIgnoreCase(fSheetName, QStringLiteral("%TITLE%"), title);
    // The same object may export again: groups and units left from an earlier run would fold the
    // wrong rows and fix the wrong column units.
    fRowGroups.clear();
    fColumnUnits.clear();
    fMaxRowCountExceeded = false;
    fSizeFormat = settings.GetSizeFormat();
    const auto* options = TKOVDiskSpaceGlobalOptions::Instance();
    // The program-wide decimals win over those of the size format. Byte counts are whole numbers
    // and get none.
    fDecimals = options ? options->Decimals() : fSizeFormat.Decimals;
    if (fSizeFormat.SizeUnit == suByte)
        fDecimals = 0;

    QString path = pFilePath;
    if (path.isEmpty() && options)
        path = options->fDefaultExcelExportFile;
    QString error;
    fExcelFile = TKOVXLSReadWrite::CreateForFile(path, QCoreApplication::applicationName(), error);
    if (!fExcelFile) {
        ShowExportError(QStringLiteral("An error occurred while saving file \"%1\".").arg(path) +
                        QStringLiteral("\r\n") + error);
        EndExport(pRootFolder);
        return false;
    }
    // The format's own limit unless a smaller one was asked for.
    fExcelFile->SetMaxRowCount(fMaxRowCount);

    bool result = false;
    try {
        // Appending needs both the setting and a sheet name to look for. Otherwise, or when no
        // sheet has that name, a new sheet is added.
        TXlsxSheet* existing = settings.fAppendtoExistingFiles && !sheetName.isEmpty()
                                   ? fExcelFile->GetSheetByName(sheetName)
                                   : nullptr;
        if (existing) {
            fCurrentSheet = existing;
            // Skips one row after the old content: with LastRow() at 9 this report begins at row
            // 11. The check below comes before startSheet is taken, so the heading goes to the
            // sheet the report really begins on.
            fCurrentRow = existing->LastRow() + 2;
            fExcelFile->CheckForNewSheet(fCurrentSheet, fCurrentRow, false);
        } else {
            fCurrentSheet = fExcelFile->AddSheetWithUniqueName(sheetName);
            fCurrentRow = 0;
        }
        // The walk may move fCurrentSheet on to a further sheet, while the heading lines belong at
        // the place where the report began.
        TXlsxSheet* startSheet = fCurrentSheet;
        const int startRow = fCurrentRow;
        // Keeps room for three heading lines and a blank row. With startRow 0 the heading takes
        // rows 0 to 2, the column titles row 4 and the root element row 5.
        if (settings.fIncludeHeader)
            fCurrentRow += 4;
        WriteColumnHeaderRow();
        // The root's own level is subtracted from each element's level later, so that outline
        // depth counts from 0 at the root wherever it lies in the tree.
        fStartFolderLevel =
            std::max(0, static_cast<int>(pRootFolder->GetFormattedValue(vt_DirLevel, TSizeFormat::Default)));
        ExportElement(pRootFolder);
        if (settings.fExpandableReport)
            ApplyOutline();
        // Widths are fitted before this run's heading lines are written, so a long title does not
        // stretch the first column. The loop covers all non-empty sheets, since the rows may have
        // spread over several.
        const int columns = static_cast<int>(ExportViewTypes().size());
        for (const auto& sheet : fExcelFile->Workbook().Sheets)
            if (!sheet->IsEmpty())
                fExcelFile->AutoFitColumns(sheet.get(), 0, columns - 1);
        if (settings.fIncludeHeader) {
            TXlsxSheet* first = startSheet;
            fExcelFile->WriteText(first, 0, startRow, TReportHeader::TitleLine());
            fExcelFile->WriteText(first, 0, startRow + 1, TReportHeader::RootTitle(pRootFolder));
            fExcelFile->WriteText(first, 0, startRow + 2, TReportHeader::DriveInformation(pRootFolder));
            fExcelFile->SetReportHeaderFormat(first, 2, startRow);
        }
        // A cancelled export writes nothing: the file stays as it was.
        if (!IsCancelled()) {
            if (fExcelFile->WriteSecureReleasingRows(error)) {
                result = true;
            } else {
                if (fProgress)
                    fProgress->Close();
                ShowExportError(QStringLiteral("An error occurred while saving file \"%1\".").arg(path) +
                                QStringLiteral("\r\n") + error);
            }
        }
    } catch (...) {
        // Ends the export and drops the workbook unsaved before the exception travels on.
        EndExport(pRootFolder);
        fExcelFile.reset();
        throw;
    }
    EndExport(pRootFolder);
    // Only a notice: the result stays true after a successful save, because the rows past the
    // limit went on to another sheet.
    if (fMaxRowCountExceeded)
        ShowExportError(QStringLiteral("The Number of rows in the Excel sheet exceeds the limit of %1 rows "
                                       "supported in this file format.")
                            .arg(fExcelFile->MaxRowCount()));
    // Released only now, because the message above still asks the workbook for its row limit.
    fExcelFile.reset();
    fRowGroups.clear();
    return result;
}

// Writes the titles at fCurrentRow without moving it; ExportElement steps down before its own row.
// It runs once at the start and again on each further sheet, so it must rely on the cursor alone.
void TExcelExport::WriteColumnHeaderRow()
{
    TViewTypeColumns& columns = ExportColumns::Get();
    const QList<TViewType> viewTypes = ExportViewTypes();
    for (int i = 0; i < viewTypes.size(); ++i)
        fExcelFile->WriteText(fCurrentSheet, i, fCurrentRow, columns.Column(viewTypes[i]).Header());
    // Without columns the last index would be -1.
    if (!viewTypes.isEmpty())
        fExcelFile->SetColumnHeaderFormat(fCurrentSheet, 0, static_cast<int>(viewTypes.size()) - 1,
                                          fCurrentRow);
}

// Picks the cell type from the first set that contains the view type, so the order of the tests
// matters if a type is ever put into two sets.
void TExcelExport::WriteCell(IHierarchicalElement* pElement, TViewType pViewType, int pColumn)
{
    TXlsxSheet* sheet = fCurrentSheet;
    const int row = fCurrentRow;
    const bool units = fSizeFormat.IncludeUnit != iuNoUnit;
    if (PercentViewTypes().Contains(pViewType)) {
        const double value = pElement->GetFormattedValue(pViewType, fSizeFormat);
        // NaN needs its own test, as comparing it with >= is false and it would pass for a number.
        if (value >= TKOVXLSReadWrite::NoValue || std::isnan(value)) {
            fExcelFile->WriteText(sheet, pColumn, row, QStringLiteral("n/a"));
            fExcelFile->SetAlignment(sheet, pColumn, row, 3, 0);
        } else {
            // Shares come as fractions, the size change in percent points.
            const double fraction = pViewType == vt_SizeChangePercent ? value / 100 : value;
            // A share of 0.25 and a size change of 25 both arrive here as 0.25. With units the
            // cell holds 0.25 and shows 25%; without units it holds 25.
            if (units) {
                // A percent format shows the fraction times 100.
                fExcelFile->WriteNumber(sheet, pColumn, row, fraction);
                fExcelFile->SetCellFormat(sheet, pColumn, row,
                                          TKOVXLSReadWrite::GetNumberFormat(fDecimals, u"%"_qs));
            } else {
                // Without a unit the number reads as percent points, as the text reports show it.
                fExcelFile->WriteNumber(sheet, pColumn, row, fraction * 100);
            }
        }
    } else if (SizeViewTypes().Contains(pViewType)) {
        // One unit for the whole column, so that sorting and summing it
        // works: the unit the start element's value takes (the largest of a
        // size column), or the fixed unit of the size format.
        auto unit = fColumnUnits.find(pColumn);
        if (unit == fColumnUnits.end()) {
            double first = 0;
            // Only the returned unit matters here; the value in first is dropped and read again
            // below in the column's unit.
            TSizeUnit chosen = pElement->GetFormattedValue(pViewType, fSizeFormat, first);
            // A number whose unit is shown nowhere is a number of bytes.
            if ((!units && fSizeFormat.SizeUnit == suAuto) || chosen == suAuto || chosen == suDefault)
                chosen = suByte;
            unit = fColumnUnits.emplace(pColumn, chosen).first;
        }
        TSizeFormat columnFormat = fSizeFormat;
        // With the unit fixed, a 512 MB file in a column that took gigabytes from the start
        // element appears as about 0.5 and not as 512.
        columnFormat.SizeUnit = unit->second;
        double value = 0;
        pElement->GetFormattedValue(pViewType, columnFormat, value);
        fExcelFile->WriteNumber(sheet, pColumn, row, value);
        // An automatic format can still settle on bytes while fDecimals is above 0, so the
        // decimals are dropped here for such a column too.
        fExcelFile->SetCellFormat(sheet, pColumn, row,
                                  TKOVXLSReadWrite::GetNumberFormat(unit->second == suByte ? 0 : fDecimals,
                                                                    units ? SizeUnitSuffix(unit->second)
                                                                          : QString()));
    } else if (pViewType == vt_Name || pViewType == vt_FullPath || pViewType == vt_PathWithoutName) {
        // The link of a file collection leads to its parent folder, while the cell text remains
        // the collection's own. A collection without a parent keeps its own path.
        IHierarchicalElement* target = pElement;
        if (pElement->GetHierarchicalObjectType() == htFileCollection && pElement->GetParentElement())
            target = pElement->GetParentElement();
        fExcelFile->AddPathAsLink(sheet, pColumn, row, target->GetFullPath(), MediaSettings().fUseHyperLinks,
                                  ColumnText(pElement, pViewType));
    } else if (DateViewTypes().Contains(pViewType)) {
        const double value = pElement->GetFormattedValue(pViewType, fSizeFormat);
        // An earlier value counts as no date and leaves the cell empty.
        if (value >= FirstValidDate)
            // As the program shows dates: with the time of day unless it shows dates alone.
            fExcelFile->WriteDateTime(sheet, pColumn, row, value,
                                      TKOVDiskSpaceGlobalOptions::CurrentDateTimeFormat() != dfDate);
    } else if (CountColumns().Contains(pViewType)) {
        fExcelFile->WriteNumber(sheet, pColumn, row, pElement->GetFormattedValue(pViewType, fSizeFormat));
    } else {
        fExcelFile->WriteText(sheet, pColumn, row, ColumnText(pElement, pViewType));
    }
}

// Writes the element's row, then its descendants' rows through the base class, and records the
// rows between as one group. Returns false once cancelled, otherwise what the base visit returned.
bool TExcelExport::ExportElement(IHierarchicalElement* pElement)
{
    if (IsCancelled())
        return false;
    // Must run before the step down: on a further sheet the titles are written at the cursor
    // first, and the element then takes the row below them.
    if (fExcelFile->CheckForNewSheet(fCurrentSheet, fCurrentRow, true)) {
        fMaxRowCountExceeded = true;
        WriteColumnHeaderRow();
    }
    ++fCurrentRow;
    const QList<TViewType> viewTypes = ExportViewTypes();
    for (int i = 0; i < viewTypes.size(); ++i)
        WriteCell(pElement, viewTypes[i], i);
    // After the visit fCurrentRow is the last descendant's row. An element at row 5 with three
    // descendants gives the group 6 to 8; without any, fCurrentRow stays 5, below firstChildRow,
    // and no group is stored.
    const int firstChildRow = fCurrentRow + 1;
    const bool visited = TBaseExport::ExportElement(pElement);
    const int depth =
        static_cast<int>(pElement->GetFormattedValue(vt_DirLevel, TSizeFormat::Default)) - fStartFolderLevel;
    if (MediaSettings().fExpandableReport && depth >= 0 && depth <= MaxOutlineDepth &&
        fCurrentRow >= firstChildRow)
        fRowGroups.push_back({firstChildRow, fCurrentRow, depth});
    return visited;
}

void TExcelExport::ApplyOutline()
{
    // Rows on another sheet than the groups' would be grouped wrongly.
    if (fMaxRowCountExceeded)
        return;
    // A row's level is the number of groups around it; a group below the
    // start element's children is folded shut, its button on the row below.
    for (const TRowGroup& group : fRowGroups) {
        // Example: root in row 5, folder in row 6, its file in row 7. The groups are 7 to 7 at
        // depth 1 and 6 to 7 at depth 0, so row 6 gets level 1 and stays visible, while row 7 gets
        // level 2 and is hidden.
        for (int row = group.FirstRow; row <= group.LastRow; ++row) {
            TXlsxRowInfo& info = fCurrentSheet->RowInfos[static_cast<quint32>(row)];
            info.Level = std::min(7, info.Level + 1);
            if (group.Depth >= 1)
                info.Hidden = true;
        }
        if (group.Depth >= 1)
            fCurrentSheet->RowInfos[static_cast<quint32>(group.LastRow + 1)].Collapsed = true;
    }
}

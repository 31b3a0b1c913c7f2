#pragma once

#include "OptionObjects.h"
#include "XlsxWorkbook.h"

#include <QString>

#include <memory>

// What every Excel output of the program needs on top of the workbook:
// binding it to a file, unique sheet names within the 31-character limit,
// a new sheet when one is full, typed cells (numbers with number formats,
// dates, links of paths) and header formatting. Rows and columns count
// from 0.
class TKOVXLSReadWrite {
public:
    static constexpr int MaxHyperlinksPerSheet = 65530;
    static constexpr int MaxNumberFormats = 255;
    // The largest double: a value that has no result, written as "n/a".
    static constexpr double NoValue = 1.7976931348623157e308;
    static constexpr int ErrorBadFileType = 123;

    // A workbook bound to the file: ".xls" (any case) in the Excel 97
    // format, any other name in the current one. An existing file is read;
    // one that cannot be read, or holds what cannot be written back, is
    // refused with ErrorBadFileType (the result is null, the file stays
    // untouched) instead of being replaced. A device or pipe holds no
    // workbook to keep: it is written to.
    static std::unique_ptr<TKOVXLSReadWrite> CreateForFile(const QString& pFilepath, const QString& pAuthor,
                                                           QString& pError, int* pErrorCode = nullptr);

    const QString& FileName() const { return fFileName; }
    TXlsxWorkbook& Workbook() { return fWorkbook; }
    bool UseExcel2007() const { return fFormat == TWorkbookFormat::Xlsx; }
    quint32 MaxRowCount() const { return fMaxRows; }
    // Smaller sheets for tests of the overflow to a new sheet; never more
    // than the format holds.
    void SetMaxRowCount(quint32 pRows) { fMaxRows = std::min(pRows, FormatMaxRows()); }
    QString Creator() const { return fWorkbook.Creator; }

    QString GetUniqueSheetName(const QString& pSheetNamePrefix, bool pAlwaysAddDate) const;
    QString GetAlternativeSheetName(const QString& pNewSheetName, int pRecursionLevel) const;
    // Sheet names compare without case.
    TXlsxSheet* GetSheetByName(const QString& pSheetName) const;
    TXlsxSheet* AddSheetWithName(const QString& pSheetName, int pIndex, bool pUseExistingEmptySheets);
    TXlsxSheet* AddSheetWithUniqueName(const QString& pSheetPrefix);
    // At the last row of a sheet: a new sheet named after the first one
    // with " (n)", to the right or in front, becomes current from row 0.
    bool CheckForNewSheet(TXlsxSheet*& pSheet, int& pRowNo, bool pAppendToRight);

    // Applies a number format to one cell; false while the workbook holds
    // more than MaxNumberFormats of them.
    bool SetCellFormat(TXlsxSheet* pSheet, int pColumn, int pRow, const QString& pNumberFormat);
    // "0", "." and pDecimals zeros, then "%" or the unit in double quotes.
    static QString GetNumberFormat(int pDecimals, const QString& pUnit);
    void SetColumnHeaderFormat(TXlsxSheet* pSheet, int pFirstColumn, int pLastColumn, int pRow);
    void SetReportHeaderFormat(TXlsxSheet* pSheet, int pNumberOfRows, int pStartRow);
    void SetAlignment(TXlsxSheet* pSheet, int pColumn, int pRow, int pHorizontal, int pVertical);
    // Bold, italic and a colour (-1: the default colour) for one cell.
    void Format2Cell(TXlsxSheet* pSheet, int pColumn, int pRow, bool pBold, bool pItalic, int pColor);

    void WriteText(TXlsxSheet* pSheet, int pColumn, int pRow, const QString& pText);
    void WriteNumber(TXlsxSheet* pSheet, int pColumn, int pRow, double pValue);
    // A date-time (days since 1899-12-30) with a date format.
    void WriteDateTime(TXlsxSheet* pSheet, int pColumn, int pRow, double pValue, bool pWithTime);
    // The caption (or the path) as text, with a link to the path unless the
    // type is hetNotClickable or the sheet has its maximum of links.
    void AddPathAsLink(TXlsxSheet* pSheet, int pColumn, int pRow, const QString& pPath,
                       THyperLinkExportType pHyperLinkExportType, const QString& pCaption);
    // A display text as a typed cell: a number (with its unit as number
    // format), a date, a path link, or text.
    void Text2Cell(const QString& pText, int pCol, int pRow, TXlsxSheet* pSheet, int pDecimals,
                   bool pAssumeText);
    void Text2Cell(const QString& pText, int pCol, int pRow, TXlsxSheet* pSheet, int pDecimals)
    {
        Text2Cell(pText, pCol, pRow, pSheet, pDecimals, pCol == 0);
    }
    // Reads a display number: the value and its unit; false when the text
    // is no number by the locale's rules.
    static bool ParseDisplayNumber(const QString& pText, double& pValue, QString& pUnit);
    // Inserts an image file (".bmp", ".jpg", ".jpeg", ".png") at a cell with
    // a scale, after widening columns A to AO to 80/64 of column A's width.
    // Raises EInvalidPathException for any other file name (".gif" too) and
    // EOSError when the file cannot be read.
    void Image2Cell(const QString& pImagePath, int pCol, int pRow, TXlsxSheet* pSheet, double pScale);
    // Widths of the columns from their longest text (at most 100 characters).
    void AutoFitColumns(TXlsxSheet* pSheet, int pFirstColumn, int pLastColumn);

    // Writes the file (temporary file, then renamed over it). False with the
    // reason in pError and the system's error number in pErrorCode.
    bool WriteSecure(QString& pError, quint32* pErrorCode = nullptr);
    // The last write of a workbook that is not read again: as WriteSecure,
    // but each sheet's rows go as they are written, so that a large sheet
    // is not held twice while the file is put together.
    bool WriteSecureReleasingRows(QString& pError, quint32* pErrorCode = nullptr);
    bool IsEmpty() const;
    bool IsEmpty(int pIndex) const;

private:
    TKOVXLSReadWrite() = default;
    int CellFormat(TXlsxSheet* pSheet, int pColumn, int pRow) const;
    void ChangeFormat(TXlsxSheet* pSheet, int pColumn, int pRow,
                      const std::function<void(TXlsxFormat&)>& pChange);
    int HyperlinkCount(const TXlsxSheet* pSheet) const;
    quint32 FormatMaxRows() const;

    QString fFileName;
    TXlsxWorkbook fWorkbook;
    int fSheetCount = 0;
    TWorkbookFormat fFormat = TWorkbookFormat::Xlsx;
    quint32 fMaxRows = TXlsxWorkbook::MaxRows;
};

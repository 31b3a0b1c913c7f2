#pragma once

#include "XlsxWorkbook.h"

#include <QByteArray>
#include <QString>

// Writes a workbook in the Excel 97 format: the records of the "Workbook"
// stream (strings shared in one table, numbers, number formats, fonts, cell
// formats with borders, fills and alignment, row and column settings with
// the outline, links, pictures) in an OLE2 compound file with the creator
// as its summary information. The format holds 65536 rows and 256 columns
// per sheet; formulas are not written in it.
class TXlsWorkbookWriter {
public:
    TXlsWorkbookWriter() = delete;
    static constexpr quint32 MaxRows = 65536;
    static constexpr quint32 MaxColumns = 256;
    // The whole file; false with the reason in pError when the workbook
    // holds what the format cannot (a cell beyond its rows or columns, a
    // picture no image reader knows, a formula, a sheet name it refuses).
    static bool Build(const TXlsxWorkbook& pWorkbook, QByteArray& pFile, QString& pError);
};

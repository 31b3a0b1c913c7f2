#pragma once

#include "XlsxWorkbook.h"

#include <QString>

// Reads an Excel 97 workbook (.xls) into memory so that it can be extended
// and written again whole: cells (numbers, texts, booleans, blanks), number
// formats, fonts, fills, borders, alignment, links, row and column settings
// with the outline, PNG, JPEG and bitmap pictures anchored at cells, and the
// creator. What the Excel 97 writer cannot write back (formulas, other
// pictures and shapes, charts, comments, merged cells, defined names,
// conditional formats, validations, pivot tables, macros, error values,
// encryption, other sheet kinds, the 1904 date system) makes the read fail
// with the reason, so that nothing of the user's workbook is silently
// dropped; page layout and view settings are not carried.
class TXlsWorkbookReader {
public:
    TXlsWorkbookReader() = delete;
    // False with the reason in pError; pWorkbook is then unusable.
    static bool Read(const QString& pFileName, TXlsxWorkbook& pWorkbook, QString& pError);
};

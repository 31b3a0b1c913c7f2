#pragma once

#include "XlsxWorkbook.h"

#include <QString>

// Reads an .xlsx workbook into memory so that it can be extended and
// written again whole: cells, formulas, number formats, fonts, fills,
// borders, alignment, links, row and column settings with the outline, and
// pictures. What this program cannot write back (charts, shapes, pivot
// tables, macros, comments, controls, tables, merged cells, defined names,
// conditional formats, validations and the other parts the reader lists)
// makes the read fail with the reason, so that nothing of the user's
// workbook is silently dropped; page layout and view settings are not
// carried.
class TXlsxWorkbookReader {
public:
    TXlsxWorkbookReader() = delete;
    // False with the reason in pError; pWorkbook is then unusable.
    static bool Read(const QString& pFileName, TXlsxWorkbook& pWorkbook, QString& pError);
    // "B3" -> row 2, column 1; false for anything else.
    static bool ParseCellReference(QStringView pReference, quint32& pRow, quint16& pCol);
};

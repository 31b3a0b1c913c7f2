#pragma once

#include <QString>

// One value of a delimited line (CSV, tab-separated text, the clipboard):
// a value that holds the separator, a quote, CR or LF is enclosed in quotes
// with its inner quotes doubled, so that every reader gets it back whole.
bool NeedsQuotes(const QString& pValue, const QString& pSeparator);
QString Quoted(const QString& pValue, const QString& pQuote = QStringLiteral("\""));
// Appends the value in double quotes, its inner quotes doubled.
void AppendQuoted(QString& pLine, const QString& pValue);
QString DelimitedField(const QString& pValue, const QString& pSeparator);
// A text a spreadsheet would take for a formula when it opens the file (one
// that begins with "=", "+", "-", "@", a tab or CR) with a single quote put
// in front, as spreadsheet-safe CSV writers do, so that it stays text; any
// other text comes back as it is. Only for texts: numbers the program writes
// (a negative size change) stay numbers.
QString FormulaGuarded(const QString& pText);

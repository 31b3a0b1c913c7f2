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

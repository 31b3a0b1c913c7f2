#include "DelimitedText.h"

bool NeedsQuotes(const QString& pValue, const QString& pSeparator)
{
    return (!pSeparator.isEmpty() && pValue.contains(pSeparator)) || pValue.contains(u'"') ||
           pValue.contains(u'\r') || pValue.contains(u'\n');
}

QString Quoted(const QString& pValue, const QString& pQuote)
{
    QString text = pValue;
    text.replace(pQuote, pQuote + pQuote);
    return pQuote + text + pQuote;
}

QString DelimitedField(const QString& pValue, const QString& pSeparator)
{
    return NeedsQuotes(pValue, pSeparator) ? Quoted(pValue) : pValue;
}

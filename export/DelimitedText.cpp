/*
 * Puts single values into a form that delimited text can carry, quoting those that would break a
 * line apart and guarding texts that look like formulas.
 */
#include "DelimitedText.h"

bool NeedsQuotes(const QString& pValue, const QString& pSeparator)
{
    // Every string contains the empty one, so without the first test an empty separator would
    // quote every value.
    return (!pSeparator.isEmpty() && pValue.contains(pSeparator)) || pValue.contains(u'"') ||
           pValue.contains(u'\r') || pValue.contains(u'\n');
}

QString Quoted(const QString& pValue, const QString& pQuote)
{
    QString text = pValue;
    text.replace(pQuote, pQuote + pQuote);
    return pQuote + text + pQuote;
}

void AppendQuoted(QString& pLine, const QString& pValue)
{
    pLine += u'"';
    qsizetype from = 0;
    // For a"b the pass appends a" and one more quote, then the tail b follows: "a""b".
    for (qsizetype quote = pValue.indexOf(u'"'); quote >= 0; quote = pValue.indexOf(u'"', from)) {
        pLine += QStringView(pValue).mid(from, quote + 1 - from);
        pLine += u'"';
        from = quote + 1;
    }
    pLine += QStringView(pValue).mid(from);
    pLine += u'"';
}

QString DelimitedField(const QString& pValue, const QString& pSeparator)
{
    return NeedsQuotes(pValue, pSeparator) ? Quoted(pValue) : pValue;
}

QString FormulaGuarded(const QString& pText)
{
    if (pText.isEmpty())
        return pText;
    switch (pText.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return u'\'' + pText;
    default:
        return pText;
    }
}

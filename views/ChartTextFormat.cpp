/*
 * Turns numbers and chart keywords into the texts a chart shows. The regular expressions find the
 * patterns, ReplaceAll swaps each hit for a computed text, and FormatNumber writes a value with
 * the decimals and grouping its pattern asks for. AxisLabel sends a format with a bare pattern
 * straight to FormatNumber and other non-empty formats through ReplaceKeywords. No state is kept
 * beyond the constants and the compiled expressions.
 */
#include "ChartTextFormat.h"

#include "Format.h"
#include "FormatSettings.h"

#include <QRegularExpression>

#include <functional>

namespace ChartTextFormat {

namespace {

const QString DefaultPattern = QStringLiteral("#,##0.#");

// "#VALY{...}", or (for axis formats) a bare "{...}".
const QRegularExpression& ValueKeyword()
{
    static const QRegularExpression re(R"(#VALY\{([#0,.]*)\})");
    return re;
}
const QRegularExpression& BareValuePattern()
{
    static const QRegularExpression re(R"(\{([#0,.]*)\})");
    return re;
}
const QRegularExpression& PercentKeyword()
{
    static const QRegularExpression re(R"(#PERCENT\{[Pp](\d?)\})");
    return re;
}

// Matches are searched in pText alone, so a replacement is not scanned again in the same pass. The
// text between two matches and the tail after the last one are copied unchanged.
QString ReplaceAll(const QString& pText, const QRegularExpression& pPattern,
                   const std::function<QString(const QRegularExpressionMatch&)>& pReplacement)
{
    QString result;
    qsizetype last = 0;
    for (auto it = pPattern.globalMatch(pText); it.hasNext();) {
        const auto match = it.next();
        result += pText.mid(last, match.capturedStart() - last) + pReplacement(match);
        last = match.capturedEnd();
    }
    return result + pText.mid(last);
}

} // namespace

QString FormatNumber(double pValue, const QString& pPattern, const TFormatSettings& pSettings)
{
    const qsizetype dot = pPattern.indexOf(u'.');
    const QString integral = dot < 0 ? pPattern : pPattern.left(dot);
    const QString fraction = dot < 0 ? QString() : pPattern.mid(dot + 1);
    const int minDecimals = int(fraction.count(u'0'));
    const int maxDecimals = minDecimals + int(fraction.count(u'#'));
    const bool grouped = integral.contains(u',');
    QString text = FormatFixed(pValue, maxDecimals, pSettings, grouped);
    // Only as many zeros may go as the pattern has "#" decimals: 2.5 in "0.0#" is first "2.50" and
    // loses one zero. In "0.#" the text "3.0" becomes "3." and then loses its separator too.
    if (maxDecimals > minDecimals) {
        int strip = 0;
        while (strip < maxDecimals - minDecimals && text.at(text.size() - 1 - strip) == u'0')
            ++strip;
        text.chop(strip);
        if (text.endsWith(pSettings.DecimalSeparator))
            text.chop(1);
    }
    // "-0" is no number a person writes.
    static const QRegularExpression nonZeroDigit(QStringLiteral("[1-9]"));
    if (text.startsWith(u'-') && !text.contains(nonZeroDigit))
        text.remove(0, 1);
    return text;
}

QString ReplaceKeywords(const QString& pText, double pValue, double pPercent, const QString& pLegendText,
                        const TFormatSettings& pSettings)
{
    if (!pText.contains(u'#'))
        return pText;
    // pPercent is already a percentage and is not scaled here. "#PERCENT{P}" without a digit gives
    // no decimals.
    QString text = ReplaceAll(pText, PercentKeyword(), [&](const QRegularExpressionMatch& m) {
        const int decimals = m.captured(1).isEmpty() ? 0 : m.captured(1).toInt();
        return FormatFixed(pPercent, decimals, pSettings) + u'%';
    });
    text = ReplaceAll(text, ValueKeyword(), [&](const QRegularExpressionMatch& m) {
        return FormatNumber(pValue, m.captured(1).isEmpty() ? DefaultPattern : m.captured(1), pSettings);
    });
    // Last: the legend text is the user's and may hold anything.
    return text.replace(QStringLiteral("#LEGENDTEXT"), pLegendText);
}

QString AxisLabel(const QString& pAxisFormat, double pValue, const TFormatSettings& pSettings)
{
    if (pAxisFormat.isEmpty())
        return FormatNumber(pValue, DefaultPattern, pSettings);
    // The keyword is tested first because the bare pattern also matches the braces inside it:
    // "#VALY{0}" for 7 would otherwise come out as "#VALY7".
    if (!ValueKeyword().match(pAxisFormat).hasMatch() && BareValuePattern().match(pAxisFormat).hasMatch()) {
        return ReplaceAll(pAxisFormat, BareValuePattern(), [&](const QRegularExpressionMatch& m) {
            return FormatNumber(pValue, m.captured(1), pSettings);
        });
    }
    return ReplaceKeywords(pAxisFormat, pValue, 0, QString(), pSettings);
}

int MaxDecimals(const QString& pAxisFormat)
{
    auto match = ValueKeyword().match(pAxisFormat);
    if (!match.hasMatch())
        match = BareValuePattern().match(pAxisFormat);
    // A format without a number pattern counts as one decimal, like the default pattern.
    if (!match.hasMatch())
        return 1;
    const QString pattern = match.captured(1);
    // In "#,##0.##" the dot is at index 5 of 8 characters, which leaves 2 decimals.
    const qsizetype dot = pattern.indexOf(u'.');
    return dot < 0 ? 0 : int(pattern.size() - dot - 1);
}

} // namespace ChartTextFormat

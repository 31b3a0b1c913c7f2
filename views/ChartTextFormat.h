#pragma once

#include <QString>

struct TFormatSettings;

// The texts a chart draws from the formats its owner gives: the label
// keywords of ChartControlTypes.h, and the number patterns of the value
// axis ("{#,##0.##} MB", "#VALY{#,##0.#}"), in the separators of the
// settings given.
namespace ChartTextFormat {

// A number by a pattern of "#", "0", "," and ".": "," groups the
// thousands; after the ".", each "0" is a decimal always written and each
// "#" one written only when it is not a trailing zero ("#,##0.#":
// 1234 -> "1,234", 1234.56 -> "1,234.6").
QString FormatNumber(double pValue, const QString& pPattern, const TFormatSettings& pSettings);

// The keywords replaced: "#VALY{pattern}" by the value in that pattern,
// "#PERCENT{Pn}" by the share with n decimals and "%", "#LEGENDTEXT" by
// the legend text.
QString ReplaceKeywords(const QString& pText, double pValue, double pPercent, const QString& pLegendText,
                        const TFormatSettings& pSettings);

// A value axis label: the axis format with its keywords replaced; a bare
// "{pattern}" stands for the value too. An empty format gives the value
// with up to one decimal.
QString AxisLabel(const QString& pAxisFormat, double pValue, const TFormatSettings& pSettings);

// The most decimals the format's first number pattern writes (1 for an
// empty format): the finest step a value axis can label distinctly.
int MaxDecimals(const QString& pAxisFormat);

} // namespace ChartTextFormat

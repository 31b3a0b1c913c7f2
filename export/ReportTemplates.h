#pragma once

#include "ReportBands.h"

#include <memory>

// The two printed reports as code: their bands and named objects, ready for
// the printer export to fill.
namespace ReportTemplates {

// Report units of the layout shared by both reports.
constexpr double ColumnsStart = 35;
constexpr double LevelIndent = 15;
constexpr double RowHeight = 15;
// A left-aligned column after a right-aligned one starts this much further right.
constexpr double AlignmentGap = 10;
// Memos per band that the export addresses ("Memo1" .. "Memo48").
constexpr int MaxMemos = 48;

// The tree report: title band, page header with 42 captions, one row band
// with its tree connector, a band for the ancestors' continuation lines and
// the page footer. Laid out across the page's width.
std::unique_ptr<TBandReport> CreateTreeReport(const TReportPage& pPage = TReportPage());
// The list report: title, page header with 38 captions, one row band and
// the page footer.
std::unique_ptr<TBandReport> CreateListReport(const TReportPage& pPage = TReportPage());

} // namespace ReportTemplates

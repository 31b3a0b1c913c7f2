#pragma once

#include "OptionTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// The names by which automation members take the views of the main window
// ("piechart", "detailslist", ...), compared without regard to case.
namespace AutomationViewNames {

// The parts of a list of view names: split at ";", trimmed, an empty last
// part dropped.
QStringList NameParts(const QString& pText);
bool ViewOfName(const QString& pName, TDiskSpaceManagementViewType& pView);
// The first name of the view, as messages show it.
QString NameOfView(TDiskSpaceManagementViewType pView);
// The views 0 to 9: the ones drawn as charts.
bool IsChart(TDiskSpaceManagementViewType pView);
// The chart views of a list of names, each once, in ascending order; any
// name that is no chart view fails with 87 and UnknownChartType.
QList<TDiskSpaceManagementViewType> ChartViews(const QString& pText);
extern const QString UnknownChartType;

} // namespace AutomationViewNames

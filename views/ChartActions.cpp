/*
 * Gives both menu entries their translated texts; each status tip is copied from the tool tip, so
 * setToolTip has to run first.
 */
#include "ChartActions.h"

TChartShowFilesOfFileAgeAction::TChartShowFilesOfFileAgeAction(QObject* pOwner) : TChartBaseAction(pOwner)
{
    setText(tr("&Show a list of all files of this date interval"));
    setToolTip(tr("Show a list of all files of this date interval."));
    setStatusTip(toolTip());
}

TChartLimitDistributionAction::TChartLimitDistributionAction(QObject* pOwner) : TChartBaseAction(pOwner)
{
    setText(tr("Limit to this Distribution"));
    setToolTip(tr("Limit the directory tree to this Distribution interval."));
    setStatusTip(toolTip());
}

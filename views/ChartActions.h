#pragma once

#include <QAction>

// The actions of a distribution chart's pop-up menu. They carry no handler
// of their own: when the menu opens, the distribution presenter enables them
// by whether a class was hit and binds their execution to its drill-down,
// which tells the two apart by their class.
class TChartBaseAction : public QAction {
    Q_OBJECT
public:
    explicit TChartBaseAction(QObject* pOwner = nullptr) : QAction(pOwner) {}
};

// Lists the files of the clicked class in the file search.
class TChartShowFilesOfFileAgeAction : public TChartBaseAction {
    Q_OBJECT
public:
    explicit TChartShowFilesOfFileAgeAction(QObject* pOwner = nullptr);
};

// Limits the directory tree to the files of the clicked class.
class TChartLimitDistributionAction : public TChartBaseAction {
    Q_OBJECT
public:
    explicit TChartLimitDistributionAction(QObject* pOwner = nullptr);
};

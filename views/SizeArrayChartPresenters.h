#pragma once

#include "ChartBasePresenter.h"

class TCustomAssocSizeArray;

// The per-extension or per-owner statistics of the shown folder, one value
// per key in the array's own order, each in the key's chart colour.
class TSizeArrayBaseChartPresenter : public TKovChartBasePresenter {
public:
    // Raises EUnknownEnumException for a view type other than the
    // extensions or users pie and bar charts.
    TSizeArrayBaseChartPresenter(IKovChartControl* pChart, TDiskSpaceManagementViewType pType);
    TDiskSpaceManagementViewType ViewType() const { return fType; }

protected:
    // The array of the shown folder for this view (null without one).
    TCustomAssocSizeArray* SizeArray() const;
    bool Prepare();
    void AddValues(bool pCaptionAsLabel);
    QString ChartTitle() const override;
    void ChartHint(IKovHintEvent& pEvent) override;
    void Click(IKovMouseEvent& pEvent) override;

    TDiskSpaceManagementViewType fType;
    TCustomAssocSizeArray* fArray = nullptr;
    QStringList fKeys;
    TSizeFormat fUnit;
};

class THRMSizeArrayPieChartPresenter : public TSizeArrayBaseChartPresenter {
public:
    using TSizeArrayBaseChartPresenter::TSizeArrayBaseChartPresenter;
    void UpdateChart(IHierarchicalElement* pFolder) override;
    void ApplyUserSettings() override;
};

// One horizontal bar made of every key.
class THRMSizeArrayStackedBarChartPresenter : public TSizeArrayBaseChartPresenter {
public:
    THRMSizeArrayStackedBarChartPresenter(IKovChartControl* pChart, TDiskSpaceManagementViewType pType);
    void UpdateChart(IHierarchicalElement* pFolder) override;
    void ApplyUserSettings() override;
};

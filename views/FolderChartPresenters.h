#pragma once

#include "ChartBasePresenter.h"

#include <QList>

#include <functional>

class TBaseDataHM;

// The folder charts: one value per child of the shown folder (its sub-folders
// and its files node), or per file when it has no sub-folders.
class THRMFoldersBaseChartPresenter : public TKovChartBasePresenter {
public:
    using TOpenEvent = std::function<void(TBaseDataHM*)>;
    using TContextMenuEvent = std::function<void(const QList<TBaseDataHM*>&, const QPoint& pScreenPosition)>;

    explicit THRMFoldersBaseChartPresenter(IKovChartControl* pChart) : TKovChartBasePresenter(pChart) {}

    void UpdateChart(IHierarchicalElement* pFolder) override;
    const QList<TBaseDataHM*>& ChartFolders() const { return fChartFolders; }

    // Opens an element after a double click (the main window selects it).
    void SetOpenEvent(TOpenEvent pEvent) { fOnOpen = std::move(pEvent); }
    void SetContextMenuEvent(TContextMenuEvent pEvent) { fOnContextMenu = std::move(pEvent); }

protected:
    virtual void FillSeries() = 0;
    virtual void ColorizeSegment(int pIndex);
    virtual QList<TBaseDataHM*> GetClickedElements(const IKovMouseEvent& pEvent) const = 0;
    QString ChartTitle() const override;
    void Click(IKovMouseEvent& pEvent) override;
    void ChartHint(IKovHintEvent& pEvent) override;
    TBaseDataHM* Folder() const;
    // The colour of the child at the index: the options' colour of its place,
    // moved off the Others and Free Space colours so that no folder looks
    // like one of those segments.
    static TArgbColor FolderColor(int pIndex);

    QList<TBaseDataHM*> fChartFolders;
    TSizeFormat fSizeFormat;
    TOpenEvent fOnOpen;
    TContextMenuEvent fOnContextMenu;
};

// Slices for the children, a free-space slice for a drive root, small
// slices merged into "Others".
class THRMFolderPieChartPresenter : public THRMFoldersBaseChartPresenter {
public:
    using THRMFoldersBaseChartPresenter::THRMFoldersBaseChartPresenter;
    void ApplyUserSettings() override;

protected:
    void FillSeries() override;
    QList<TBaseDataHM*> GetClickedElements(const IKovMouseEvent& pEvent) const override;
    void ChartKey(IKovKeyEvent& pEvent) override;
};

// Bars for the children, or for their size changes after a comparison.
class THRMFolderBarChartPresenter : public THRMFoldersBaseChartPresenter {
public:
    using THRMFoldersBaseChartPresenter::THRMFoldersBaseChartPresenter;
    void UpdateChart(IHierarchicalElement* pFolder) override;
    void ApplyUserSettings() override;
    int ZoomMin() const override { return 2; }
    int ZoomMax() const override { return 500; }

protected:
    void FillSeries() override;
    void ColorizeSegment(int pIndex) override;
    QList<TBaseDataHM*> GetClickedElements(const IKovMouseEvent& pEvent) const override;
};

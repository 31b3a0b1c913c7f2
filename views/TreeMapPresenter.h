#pragma once

#include "TreeMapChartBasePresenter.h"
#include "TreemapTypes.h"

#include <functional>

class TBaseDataHM;
class TGUIDataBase;
class TWorkerThreadPool;

// What a treemap view's presenter offers beside the chart presenter's
// contract (IChartPresenter, which the presenters implement through their
// base): the colouring of the selection. A contract of its own, found with
// dynamic_cast like the others, so that a presenter is one IPresenter.
class ITreeMapChartPresenter {
public:
    virtual ~ITreeMapChartPresenter() = default;
    virtual void SetColorize(bool pColorize, TColor pColor) = 0;
};

// The data source of a treemap control: it answers the control's questions
// for children, items, pictures and hints. The base answers nothing (a
// child count of -1, an empty item, no picture, no hint).
class TCustomTreeMapPresenter : public TTreeMapChartBasePresenter, public ITreeMapChartPresenter {
public:
    explicit TCustomTreeMapPresenter(TCustomTreemapChart* pChart);
    ~TCustomTreeMapPresenter() override;

    void SetColorize(bool pColorize, TColor pColor) override;
    bool Colorize() const { return fColorize; }
    TColor ColorizeSelectedColor() const { return fColorizeSelectedColor; }

    // The shared pool of folder expansions (made on first use) and a stop
    // of everything it holds: queued items go, running ones are told to stop
    // and are waited for once, 500 ms, with the events going on.
    static TWorkerThreadPool& ExpansionPool();
    static void TerminateExpandFolderWorkItems();
    // Frees the pool (waits for its workers); done by itself when the
    // application object goes.
    static void FreeExpansionPool();

    // ---- the control's data source ----
    virtual void GetChildCount(TCustomTreemapChart* pSender, qint64 pParentID, int& pChildCount);
    virtual void GetChildData(TCustomTreemapChart* pSender, qint64 pParentID, int pIndex, qint64 pPreviousElementID,
                              TTreemapItem& pTreemapData);
    virtual void GetImageIndex(TCustomTreemapChart* pSender, const TTreemapItem& pTreemapData, int& pImageIndex);
    virtual void GetHintExt(TCustomTreemapChart* pSender, qint64 pElementID, qint64 pParentID, int pIndex,
                            QString& pHintText);

protected:
    void WireEvents() override;

    bool fColorize = false;
    TColor fColorizeSelectedColor = 0;
};

// The main window's treemap: the folder tree below the element the window
// names as top, loaded as the control lays it out. A folder whose level is
// not loaded answers no children and is loaded by one work item on the
// shared pool (at once as automation server); a folder without sub-folders
// shows its file extensions, whose statistics are read the same way. Item
// IDs are the tree's node numbers (-1 an extension, -2 none); no database
// work happens on the main thread.
class TTreeMapPresenter : public TCustomTreeMapPresenter {
public:
    // Yields the element at the top of the map (the window's selected node).
    using TBaseDataEvent = std::function<void(TBaseDataHM*& pData)>;
    // Yields the gateway the map's loads read through (clones of it): the
    // window's gateway, which is that of the root it shows.
    using TDBAccessEvent = std::function<TGUIDataBase*()>;
    TTreeMapPresenter(TCustomTreemapChart* pChart, TBaseDataEvent pGetRootOfTreeMapEvent,
                      TDBAccessEvent pDBAccess);
    ~TTreeMapPresenter() override;

    // Stops the pending expansions (they belong to the previous folder),
    // then shows the folder.
    void UpdateChart(IHierarchicalElement* pFolder) override;

    void GetChildCount(TCustomTreemapChart* pSender, qint64 pParentID, int& pChildCount) override;
    void GetChildData(TCustomTreemapChart* pSender, qint64 pParentID, int pIndex, qint64 pPreviousElementID,
                      TTreemapItem& pTreemapData) override;
    void GetImageIndex(TCustomTreemapChart* pSender, const TTreemapItem& pTreemapData, int& pImageIndex) override;
    void GetHintExt(TCustomTreemapChart* pSender, qint64 pElementID, qint64 pParentID, int pIndex,
                    QString& pHintText) override;

protected:
    // The element at the top of the map; none without event.
    TBaseDataHM* TopElement() const;
    // The element of an ID; for 0 and -2 (no node) the top element; none for
    // an ID whose node has gone.
    TBaseDataHM* ElementOf(qint64 pID) const;
    // The node's item: ID, value and caption of the percent view type,
    // whether it is a folder. The colour stays as preset.
    void FillNodeItem(TBaseDataHM* pElement, TTreemapItem& pItem) const;
    // Loads what the element's children need in the background: its level
    // (a folder) or its extension statistics, once per element.
    void StartLoad(TBaseDataHM* pElement, bool pStatistics);
    // The element's children in the map: its loaded tree children; else its
    // extensions when it has no children to load.
    bool ShowsExtensions(TBaseDataHM* pElement) const;

    TBaseDataEvent fOnGetRootOfTreeMapData;
    TDBAccessEvent fDBAccess;
};

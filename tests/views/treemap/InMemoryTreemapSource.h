#pragma once

#include "TreemapChart.h"

#include <QList>
#include <QMap>

// A small hierarchy held in memory that answers a treemap's data events.
// The root is ID 1; Add puts an item below a parent. Items keep the level
// colour the chart presets unless they bring their own.
class InMemoryTreemapSource {
public:
    struct Node {
        qint64 Value = 0;
        QString Caption;
        TColor Color = clNone; // clNone: keep the preset level colour
        QList<qint64> Children;
    };

    explicit InMemoryTreemapSource(qint64 pRootValue = 0, const QString& pRootCaption = "root")
    {
        fNodes[1] = Node{pRootValue, pRootCaption, clNone, {}};
    }

    qint64 Add(qint64 pParent, qint64 pValue, const QString& pCaption, TColor pColor = clNone)
    {
        const qint64 id = fNextID++;
        fNodes[id] = Node{pValue, pCaption, pColor, {}};
        fNodes[pParent].Children.append(id);
        return id;
    }

    // Hooks the chart's data events to this source; counts the walks.
    void Attach(TCustomTreemapChart& pChart)
    {
        pChart.Events.OnGetChildCount = [this](TCustomTreemapChart*, qint64 pParentID, int& pCount) {
            ++ChildCountCalls;
            pCount = pParentID == 0 ? 1 : int(fNodes.value(pParentID).Children.size());
        };
        pChart.Events.OnGetChildData = [this](TCustomTreemapChart*, qint64 pParentID, int pIndex, qint64,
                                              TTreemapItem& pData) {
            const qint64 id = pParentID == 0 ? 1 : pIndex < 0 ? pParentID : fNodes[pParentID].Children[pIndex];
            const Node& node = fNodes[id];
            pData.ID = id;
            pData.Value = node.Value;
            pData.Caption = node.Caption;
            pData.HasChildren = !node.Children.isEmpty();
            if (node.Color != clNone)
                pData.Color = node.Color;
        };
    }

    int ChildCountCalls = 0;

private:
    QMap<qint64, Node> fNodes;
    qint64 fNextID = 2;
};

#pragma once

#include "TreemapTypes.h"

#include <QList>
#include <QString>

// An in-memory hierarchy answering the treemap's data events. The root has
// ID 1; every node's ID is its position + 1. Counts the calls the control
// makes, so that tests can tell how much of the tree a walk read.
class TTreemapTestTree {
public:
    struct TNode {
        qint64 Value = 0;
        QString Caption;
        TColor Color = 0;
        bool OwnColor = false;
        QList<int> Children;
    };

    explicit TTreemapTestTree(qint64 pRootValue = 0, const QString& pCaption = QStringLiteral("root"))
    {
        fNodes.append(TNode{pRootValue, pCaption, 0, false, {}});
    }

    static constexpr qint64 RootID = 1;

    // A child of the node with that ID; answers the child's ID.
    qint64 Add(qint64 pParentID, qint64 pValue, const QString& pCaption)
    {
        fNodes.append(TNode{pValue, pCaption, 0, false, {}});
        fNodes[pParentID - 1].Children.append(int(fNodes.size()) - 1);
        return fNodes.size();
    }
    // The node reports this colour instead of keeping the level colour.
    void SetColor(qint64 pID, TColor pColor)
    {
        fNodes[pID - 1].Color = pColor;
        fNodes[pID - 1].OwnColor = true;
    }
    void SetValue(qint64 pID, qint64 pValue) { fNodes[pID - 1].Value = pValue; }
    const TNode& Node(qint64 pID) const { return fNodes[pID - 1]; }
    qint64 Count() const { return fNodes.size(); }

    int DataCalls = 0;
    int CountCalls = 0;

    TTreemapEvents Events()
    {
        TTreemapEvents events;
        events.OnGetChildCount = [this](TCustomTreemapChart*, qint64 pParentID, int& pChildCount) {
            ++CountCalls;
            pChildCount = pParentID == 0 ? 1 : int(fNodes[pParentID - 1].Children.size());
        };
        events.OnGetChildData = [this](TCustomTreemapChart*, qint64 pParentID, int pIndex, qint64,
                                       TTreemapItem& pData) {
            ++DataCalls;
            const qint64 id = pIndex < 0 ? (pParentID == 0 ? RootID : pParentID)
                                         : fNodes[pParentID - 1].Children[pIndex] + 1;
            const TNode& node = fNodes[id - 1];
            pData.ID = id;
            pData.Value = node.Value;
            pData.Caption = node.Caption;
            pData.HasChildren = !node.Children.isEmpty();
            if (node.OwnColor)
                pData.Color = node.Color;
        };
        return events;
    }

private:
    QList<TNode> fNodes;
};

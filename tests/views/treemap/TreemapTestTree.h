#pragma once

#include "TreemapTypes.h"

#include <QList>
#include <QString>

#include <random>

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

    // Folders in folders, pCounts[i] children per container at depth i,
    // the files' sizes seeded and every folder's value the sum of its own.
    static TTreemapTestTree Seeded(unsigned pSeed, const QList<int>& pCounts, int pMaxSize)
    {
        std::mt19937 random(pSeed);
        std::uniform_int_distribution<int> size(1, pMaxSize);
        TTreemapTestTree tree(0);
        tree.SetValue(RootID, tree.Fill(RootID, pCounts, 0, random, size));
        return tree;
    }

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
    qint64 Fill(qint64 pParentID, const QList<int>& pCounts, int pDepth, std::mt19937& pRandom,
                std::uniform_int_distribution<int>& pSize)
    {
        qint64 sum = 0;
        const bool files = pDepth == pCounts.size() - 1;
        for (int i = 0; i < pCounts[pDepth]; ++i) {
            const qint64 value = files ? pSize(pRandom) : 0;
            const qint64 id = Add(pParentID, value, QStringLiteral("%1 %2").arg(files ? "file" : "folder").arg(i));
            if (!files)
                SetValue(id, Fill(id, pCounts, pDepth + 1, pRandom, pSize));
            sum += fNodes[id - 1].Value;
        }
        return sum;
    }

    QList<TNode> fNodes;
};

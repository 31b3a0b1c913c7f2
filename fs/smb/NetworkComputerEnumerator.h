#pragma once

#include "HierarchicalEnumerator.h"
#include "NetworkComputerImages.h"

// The common base of the enumerators whose entries are computers: each is a
// folder named "\\" + its name whose level below is its share list, shown
// with an image of the network computers' list.
class TBaseNetworkComputerEnumerator : public TBaseVisualHierarchicalEnumerator {
public:
    using TBaseVisualHierarchicalEnumerator::TBaseVisualHierarchicalEnumerator;

    TAttributes GetAttributes() override { return attrDirectory; }
    QString GetFullPath() override { return QStringLiteral("\\\\") + GetObjectName(); }
    // The share list of the computer, with the same options.
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;
    int GetImageIndex() override { return imgComputer; }
    int GetImageList() override { return NetworkComputerImageList; }
};

#pragma once

#include "HierarchicalEnumerator.h"

// The images of computer entries, in image-list order.
enum TNetworkComputerImages { imgCustomServer, imgComputer, imgServer };

// The common base of the enumerators whose entries are computers: each is a
// folder named "\\" + its name whose level below is its share list.
class TBaseNetworkComputerEnumerator : public TBaseHierarchicalEnumerator {
public:
    using TBaseHierarchicalEnumerator::TBaseHierarchicalEnumerator;

    TAttributes GetAttributes() override { return attrDirectory; }
    QString GetFullPath() override { return QStringLiteral("\\\\") + GetObjectName(); }
    // The share list of the computer, with the same options.
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;
    virtual int GetImageIndex() { return imgComputer; }
};

#pragma once

#include "NodeReads.h"
#include "TreeNodeHost.h"

// Answers as a program with options whose roots tell the nodes about
// themselves; everything else as the default host. Programs and tests that
// read scanned roots without a main window use it.
class TOptionsTreeNodeHost : public TDefaultTreeNodeHost {
public:
    bool HasOptions() override { return true; }
    TNodeRootInfo RootInfo(const TCustomRootData* root) override
    {
        return NodeRootInfoOf(const_cast<TCustomRootData*>(root));
    }
};

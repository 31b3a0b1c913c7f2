#pragma once

#include "NodeReads.h"
#include "TreeNodeHost.h"
#ifndef HARROWMERE_SERVICE
#include "GlobalOptionsHM.h"
#endif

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
#ifndef HARROWMERE_SERVICE
    // The check marks of the program's options object, while there is one.
    TCheckState CheckStateByPath(const QString& path) override
    {
        const TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        return options ? options->GetCheckStateByPath(path) : TCheckState::csUncheckedNormal;
    }
    TCheckedPathList* GlobalCheckedPaths() override
    {
        TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        return options ? &options->CheckedPaths() : nullptr;
    }
#endif
};

#pragma once

// The GUI program's options object for one test, in temporary folders: while
// it lives the roots behave as in the program (drive and icon reads go to the
// worker pool). The executable folder is restored when it goes.
#include "GlobalOptionsHM.h"
#include "SystemUtils.h"
#include "TestEnv.h"

class TProgramOptionsGuard {
public:
    TProgramOptionsGuard()
    {
        TKovGlobalOptions::ExecutableFolder = [d = TestEnv::makeTempDir("exe")] { return d; };
        TGlobalOptionsHM::MachineScopeWritable = [] { return true; };
        TGlobalOptionsHM::ScanServiceState = [] { return 1060; };
        fOptions = TKovGlobalOptions::Create<TGlobalOptionsHM>(
            nullptr, sbdNever, true, TestEnv::makeTempDir("options") + "/GlobalOptions.config", 0, true);
    }
    ~TProgramOptionsGuard()
    {
        fOptions.reset();
        TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
    }
    TGlobalOptionsHM* Get() const { return fOptions.get(); }
    TProgramOptionsGuard(const TProgramOptionsGuard&) = delete;
    TProgramOptionsGuard& operator=(const TProgramOptionsGuard&) = delete;

private:
    TKovGlobalOptionsPtr<TGlobalOptionsHM> fOptions;
};

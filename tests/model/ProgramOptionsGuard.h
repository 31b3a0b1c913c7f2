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
        fFile = TestEnv::makeTempDir("options") + "/GlobalOptions.config";
        Open();
    }
    ~TProgramOptionsGuard()
    {
        fOptions.reset();
        TKovGlobalOptions::ExecutableFolder = [] { return TSystem::GetExecutableDir(); };
    }
    TGlobalOptionsHM* Get() const { return fOptions.get(); }
    // The options object goes without saving, and a new one reads the same
    // file, as at the program's next start.
    void Restart()
    {
        fOptions.reset();
        Open();
    }
    TProgramOptionsGuard(const TProgramOptionsGuard&) = delete;
    TProgramOptionsGuard& operator=(const TProgramOptionsGuard&) = delete;

private:
    void Open() { fOptions = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr, sbdNever, true, fFile, 0, true); }
    QString fFile;
    TKovGlobalOptionsPtr<TGlobalOptionsHM> fOptions;
};

#pragma once

#include "FirebirdEmbedded.h"
#include "SharedConnections.h"

// Ends the embedded engine when it goes out of scope. Declared right after
// the temporary folder that holds a database file or the engine's root
// folder, it goes before the folder: the process's connections are closed and
// the engine ended while their files are still there. (Removed under an open
// attachment, the engine's exit handler aborts the program.) The engine
// cannot be used again in the process afterwards, so it stands only where
// the command ends.
class TBenchEngineEnd {
public:
    explicit TBenchEngineEnd(bool pActive = true) : fActive(pActive) {}
    ~TBenchEngineEnd()
    {
        if (!fActive)
            return;
        TADOConnectionAutoDictionary::FreeGlobalInstance();
        EndFirebirdEngine();
    }
    TBenchEngineEnd(const TBenchEngineEnd&) = delete;
    TBenchEngineEnd& operator=(const TBenchEngineEnd&) = delete;

private:
    bool fActive;
};

#pragma once

#include "StopSignals.h"

#include <csignal>
#include <sys/prctl.h>

// A benchmark ends on SIGTERM and SIGINT (timeout, a kill, Ctrl-C) at once,
// whatever its work and the libraries it loads do meanwhile: the scratch
// folders it named (TUnfinishedFile::Folder) are removed and the process
// ends by the signal. A benchmark program started by another ends with it.
// One object, made right after the application object.
class TBenchStop {
public:
    TBenchStop()
    {
        fSignals.EndAfter(0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    }

private:
    TStopSignals fSignals;
};

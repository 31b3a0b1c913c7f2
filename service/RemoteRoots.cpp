#include "RemoteRoots.h"

#include "RemoteEnumerators.h"
#include "RootKinds.h"
#include "SSHRootProbe.h"

void InstallRemoteRoots()
{
    RegisterRemoteEnumerators();
    InstallSSHRootProbe<TSSHRootData>();
}

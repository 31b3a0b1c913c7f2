#include "RemoteRoots.h"

#include "MSSQLEnumerators.h"
#include "RemoteEnumerators.h"
#include "RootKinds.h"
#include "SSHRootProbe.h"

void InstallRemoteRoots()
{
    RegisterRemoteEnumerators();
    RegisterMSSQLEnumerator();
    InstallSSHRootProbe<TSSHRootData>();
}

/*
 * Runs three enumerator registrations in turn, then installs the SSH probe with TSSHRootData as
 * its data type.
 */
#include "RemoteRoots.h"

#include "ExchangeEnumerators.h"
#include "MSSQLEnumerators.h"
#include "RemoteEnumerators.h"
#include "RootKinds.h"
#include "SSHRootProbe.h"

void InstallRemoteRoots()
{
    RegisterRemoteEnumerators();
    RegisterMSSQLEnumerator();
    RegisterExchangeEnumerators();
    InstallSSHRootProbe<TSSHRootData>();
}

#pragma once

#include "FileSystemEnumeratorUnix.h"
#include "UnixCommunicatorSSH.h"

#include "Exceptions.h"

// Connects the "ssh:" roots of the root layer to this SSH layer: before each
// scan (and whenever a root's reach is checked) the root's login becomes the
// process-wide communicator. The probe answers true even when the host
// cannot be reached, so that the root's own check goes on to list the root
// and records the reason (an unknown host key with its fingerprint, a
// refused log-in) in the root's error; the probe's bool alone would lose it.
//
// A template so that this layer needs nothing of the root classes: call
// InstallSSHRootProbe<TSSHRootData>() once at program start.
template <typename TRoot> void InstallSSHRootProbe()
{
    TFileSystemEnumeratorUnix::RegisterWithFactory();
    TRoot::SetProbe([](const auto& pLogin, const QString& pTestPath, bool pLongOptions, int pTimeOutMs) {
        TUnixConnectInfo info;
        info.Host = pLogin.ServerName;
        info.Port = pLogin.Port;
        info.User = pLogin.UserName;
        try {
            info.Password = pLogin.GetPassword();
        } catch (const Exception&) {
            // A password that cannot be read is no password; keys may still do.
        }
        info.TimeOutMs = pTimeOutMs > 0 ? static_cast<quint32>(pTimeOutMs) : 60000u;
        TUnixCommunicatorSSH::PrepareGlobalCommunicator(info, pTestPath, !pLongOptions);
        return true;
    });
}

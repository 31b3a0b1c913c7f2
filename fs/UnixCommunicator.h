#pragma once

#include "UnixCommunicatorError.h"

#include <QString>

#include <memory>
#include <mutex>

// The shell of a Unix host that lists folders for the Unix enumerators. One
// listing at a time runs on a communicator; its callers take turns.
class IUnixCommunicator {
public:
    virtual ~IUnixCommunicator() = default;
    // The complete output of the listing command in pFolder. Raises
    // EKOVCommunicatorError when the host cannot be reached, the folder
    // cannot be entered or listed, or the listing is not complete (time-out,
    // broken connection): a partial listing is never returned.
    virtual QString ListFolder(const QString& pFolder) = 0;
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    // Why the last connection attempt failed.
    virtual QString LastError() const = 0;
    // A text that names the host in messages.
    virtual QString HostName() const = 0;
};
using IUnixCommunicatorPtr = std::shared_ptr<IUnixCommunicator>;

// What every communicator shares: the listing command and the process-wide
// communicator that roots scan through.
class TUnixCommunicatorBase : public IUnixCommunicator {
public:
    // "ls -Al", with " --time=ctime --time-style=full-iso" while the host's
    // ls takes long options; the process-wide override when one is set.
    QString LSCommand() const;
    bool LSSupportLongOptions() const { return fLSSupportLongOptions; }
    void SetLSSupportLongOptions(bool pValue) { fLSSupportLongOptions = pValue; }

    // Replaces the built listing command in every communicator while not
    // empty (the machine-wide value SSHGlobalLSCommand).
    static void SetListingCommandOverride(const QString& pCommand);
    static QString ListingCommandOverride();

    // The communicator of the "ssh:" roots; null until one is set.
    static IUnixCommunicatorPtr GlobalCommunicator();
    static void SetGlobalCommunicator(IUnixCommunicatorPtr pCommunicator);

protected:
    bool fLSSupportLongOptions = true;
};

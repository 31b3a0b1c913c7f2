#pragma once

#include "UnixCommunicator.h"

#include <QString>

struct ssh_session_struct;
struct ssh_channel_struct;

// Where and as whom a Unix host is reached.
struct TUnixConnectInfo {
    QString Host;
    int Port = 22;
    QString User;
    QString Password;
    // Holds "known_hosts" and the private keys to log in with; empty:
    // the "ssh" folder of the machine-wide settings folder.
    QString ConfigDir;
    // Milliseconds without data after which a listing counts as failed.
    quint32 TimeOutMs = 60000;

    QString KnownHostsFile() const;
    QString EffectiveConfigDir() const;
};

// Lists folders of a Unix host over SSH.
//
// The host key is checked before anything else is sent: against the
// OpenSSH-form known_hosts file of the configuration folder; an unknown or a
// changed key fails the connection with host and SHA-256 fingerprint in the
// message (AcceptHostKey stores a new one). Log-in: owner-only private keys
// of the configuration folder, the account's ssh-agent, then the password,
// then keyboard-interactive with the password.
//
// One exec channel runs /bin/sh, so that quoting and "$?" are POSIX whatever
// the login shell is. Each listing writes one line,
//   cd -- '<folder>' && <listing>; printf '\n%s %d\n' <marker> $?
// with a fresh random marker, and reads until the marker line; status 0 means
// the listing is complete, otherwise the remote error output gives the reason.
// A time-out (counted from the last data) or a broken connection drops the
// connection, so that late output never joins another listing.
class TUnixCommunicatorSSH : public TUnixCommunicatorBase {
public:
    explicit TUnixCommunicatorSSH(const TUnixConnectInfo& pInfo);
    ~TUnixCommunicatorSSH() override;
    TUnixCommunicatorSSH(const TUnixCommunicatorSSH&) = delete;
    TUnixCommunicatorSSH& operator=(const TUnixCommunicatorSSH&) = delete;

    QString ListFolder(const QString& pFolder) override;
    bool Connect() override;
    void Disconnect() override;
    bool IsConnected() const override;
    QString LastError() const override;
    QString HostName() const override { return fInfo.Host; }

    // Lists pTestPath with the long time options and keeps whether ls took
    // them. Raises EKOVCommunicatorError when the host cannot be reached.
    void CheckLSSupportLongOptions(const QString& pTestPath);

    // Connects once and lists pUnixPath; false with the reason in
    // pErrorMessage (an unknown host key names host and fingerprint).
    static bool TestConnection(const TUnixConnectInfo& pInfo, const QString& pUnixPath,
                               QString& pErrorMessage);
    // The SHA-256 fingerprint ("SHA256:...") the host shows now; empty with
    // the reason in pErrorMessage when it cannot be reached.
    static QString HostKeyFingerprint(const TUnixConnectInfo& pInfo, QString& pErrorMessage);
    // Stores the host's key in the known_hosts file, but only when the host
    // still shows the key of pFingerprint and no other key is stored for it.
    static bool AcceptHostKey(const TUnixConnectInfo& pInfo, const QString& pFingerprint,
                              QString& pErrorMessage);

    // Makes the process-wide communicator of the "ssh:" roots for this host
    // (what a root does before each scan). The listing-command override is
    // taken from the machine-wide value SSHGlobalLSCommand. With
    // pForceNoLongOptions ls runs without long options; otherwise the host
    // is asked whether it takes them. A host that cannot be reached leaves
    // the communicator in place with the reason, so that the first listing
    // reports it; the answer is whether the host could be reached.
    static bool PrepareGlobalCommunicator(const TUnixConnectInfo& pInfo, const QString& pTestPath,
                                          bool pForceNoLongOptions);

private:
    enum class THostKeyCheck { Verify, Accept, FingerprintOnly };
    bool OpenSession(THostKeyCheck pCheck, const QString& pAcceptFingerprint = QString());
    bool VerifyHostKey(THostKeyCheck pCheck, const QString& pAcceptFingerprint);
    bool Authenticate();
    bool OpenShell();
    void Drop();
    QString SessionError() const;

    TUnixConnectInfo fInfo;
    ssh_session_struct* fSession = nullptr;
    ssh_channel_struct* fChannel = nullptr;
    QString fLastError;
    // Its number: 53 host not reached, 5 host key or log-in refused, 109 no shell.
    quint32 fLastErrorCode = 0;
    QString fFingerprint;
    mutable std::recursive_mutex fLock;
};

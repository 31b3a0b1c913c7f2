#pragma once

#include <QString>

#include <memory>

class QProcess;

// A private OpenSSH server on a free loopback port, for the tests of one
// test program: its own host key, configuration and authorized key in a
// temporary folder; sessions run with a time zone other than UTC and without
// the account's shell start-up files. Started on first use, stopped when the
// program's tests end.
class TestSshd {
public:
    // The running server; null with the reason in *whyNot when sshd is not
    // installed or does not start.
    static TestSshd* Get(QString* whyNot = nullptr);
    ~TestSshd();

    int Port() const { return FPort; }
    // The account the tests log in as (the one running them).
    QString User() const;
    // A fresh client folder holding the private key (owner-only) and,
    // when pKnown, a known_hosts file that trusts the server's key.
    QString MakeClientDir(bool pKnown) const;
    // The same in a given folder (the machine settings' "ssh" folder, where
    // the GUI and the scan service look), replacing key and known hosts.
    void FillClientDir(const QString& dir, bool pKnown) const;
    // The server's key fingerprint as "ssh-keygen -lf" shows it ("SHA256:...").
    const QString& Fingerprint() const { return FFingerprint; }
    // The zone the sessions run in.
    static QString SessionZone() { return QStringLiteral("America/New_York"); }

    // Kills the server (its connections drop); the next Get starts a new one
    // on the same port and with the same keys.
    void Kill();
    void Stop();

private:
    TestSshd() = default;
    bool Start(QString* whyNot);
    bool Launch(QString* whyNot);

    QString FDir;
    int FPort = 0;
    QString FFingerprint;
    std::unique_ptr<QProcess> FProcess;
};

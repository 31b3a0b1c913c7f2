#pragma once

#include <QString>

#include <memory>

class QProcess;

// A private Samba server on a free loopback port, for the tests of one test
// program: its own configuration, password database and folders. Shares:
// "data" (only the user Password() logs in to), "public" (guest) and
// "hidden$" (guest). Started on first use, stopped when the tests end.
class TestSmbd {
public:
    static TestSmbd* Get(QString* whyNot = nullptr);
    ~TestSmbd();

    int Port() const { return FPort; }
    QString Address() const { return QStringLiteral("127.0.0.1"); }
    QString User() const { return QStringLiteral("root"); }
    QString Password() const { return QStringLiteral("smb-test-secret"); }
    // The local folder behind a share.
    QString ShareFolder(const QString& pShare) const;

    void Stop();

private:
    TestSmbd() = default;
    bool Start(QString* whyNot);

    QString FDir;
    int FPort = 0;
    std::unique_ptr<QProcess> FProcess;
};

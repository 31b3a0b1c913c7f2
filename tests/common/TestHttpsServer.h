#pragma once

// A loopback HTTPS file server for one test run: a fresh certificate
// authority signs the server's certificate for 127.0.0.1 and localhost; a
// second authority, which signed nothing the server shows, stands for an
// unknown one. The server serves the files under Root() and answers
// /redirect?to=URL with a redirect. Everything is removed and the server
// stopped when the object goes.
#include "TestCertificates.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TTestHttpsServer {
public:
    TTestHttpsServer()
    {
        QDir(FDir.path()).mkpath(QStringLiteral("root"));
        TTestCertificates certificates(FDir.path());
        FReady = certificates.MakeAuthority(QStringLiteral("ca")) &&
                 certificates.MakeAuthority(QStringLiteral("other-ca")) &&
                 certificates.MakeServerCertificate(QStringLiteral("server"), QStringLiteral("ca"),
                                                    QStringLiteral("IP:127.0.0.1,DNS:localhost"),
                                                    QStringLiteral("localhost"));
        if (!FReady)
            FError = certificates.Error();
        FReady = FReady && StartServer();
    }
    ~TTestHttpsServer()
    {
        if (FServer.state() != QProcess::NotRunning) {
            FServer.closeWriteChannel();
            if (!FServer.waitForFinished(5000)) {
                FServer.kill();
                FServer.waitForFinished(5000);
            }
        }
    }
    TTestHttpsServer(const TTestHttpsServer&) = delete;
    TTestHttpsServer& operator=(const TTestHttpsServer&) = delete;

    // Empty when the server runs; else what failed.
    QString Error() const { return FReady ? QString() : FError; }
    QString Root() const { return FDir.filePath(QStringLiteral("root")); }
    QString CaFile() const { return FDir.filePath(QStringLiteral("ca.pem")); }
    QString OtherCaFile() const { return FDir.filePath(QStringLiteral("other-ca.pem")); }
    int Port() const { return FPort; }
    QString Url(const QString& path, const QString& host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("https://%1:%2%3").arg(host).arg(FPort).arg(path);
    }
    // A scratch folder removed with the server.
    QString Scratch() const
    {
        QDir(FDir.path()).mkpath(QStringLiteral("scratch"));
        return FDir.filePath(QStringLiteral("scratch"));
    }

private:
    bool StartServer()
    {
        FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FServer.start(QStringLiteral("/usr/bin/python3"),
                      {TestEnv::sourceDir() + QStringLiteral("/tests/common/https-file-server.py"), "--root",
                       Root(), "--cert", FDir.filePath("server.pem"), "--key", FDir.filePath("server.key")});
        if (!FServer.waitForStarted(10000)) {
            FError = QStringLiteral("python3 did not start");
            return false;
        }
        while (!FServer.canReadLine() && FServer.waitForReadyRead(10000)) {
        }
        FPort = FServer.readLine().trimmed().toInt();
        if (FPort <= 0)
            FError = QStringLiteral("the HTTPS server did not say its port");
        return FPort > 0;
    }

    QTemporaryDir FDir;
    QProcess FServer;
    QString FError;
    int FPort = 0;
    bool FReady = false;
};

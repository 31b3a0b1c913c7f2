#pragma once

// A loopback HTTPS file server for one test run: a fresh certificate
// authority signs the server's certificate for 127.0.0.1 and localhost; a
// second authority, which signed nothing the server shows, stands for an
// unknown one. The server serves the files under Root() and answers
// /redirect?to=URL with a redirect. Everything is removed and the server
// stopped when the object goes.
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
        FReady = MakeAuthority(QStringLiteral("ca")) && MakeAuthority(QStringLiteral("other-ca")) &&
                 MakeServerCertificate() && StartServer();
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
    bool Run(const QStringList& args)
    {
        QProcess openssl;
        openssl.setWorkingDirectory(FDir.path());
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), args);
        if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0) {
            FError = QStringLiteral("openssl %1: %2").arg(args.join(u' '), QString::fromLocal8Bit(openssl.readAll()));
            return false;
        }
        return true;
    }
    bool MakeAuthority(const QString& name)
    {
        return Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj",
                    "/CN=Harrowmere test " + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
    }
    bool MakeServerCertificate()
    {
        QFile ext(FDir.filePath(QStringLiteral("server.ext")));
        if (!ext.open(QIODevice::WriteOnly) ||
            ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n") < 0)
            return false;
        ext.close();
        return Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    "server.key", "-out", "server.csr", "-subj", "/CN=localhost"}) &&
               Run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                    "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
    }
    bool StartServer()
    {
        FServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FServer.start(QStringLiteral("/usr/bin/python3"),
                      {TestEnv::sourceDir() + QStringLiteral("/tests/common/https-file-server.py"), "--root", Root(), "--cert",
                       FDir.filePath("server.pem"), "--key", FDir.filePath("server.key")});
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

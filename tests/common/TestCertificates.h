#pragma once

// Certificates for the tests' TLS servers, made by openssl in a folder of
// the test's own: authorities that exist for one run and the server
// certificates they sign. NAME.pem holds a certificate, NAME.key its key.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <utility>

class TTestCertificates {
public:
    explicit TTestCertificates(QString pFolder) : fFolder(std::move(pFolder)) {}

    // A self-signed authority.
    bool MakeAuthority(const QString& pName)
    {
        return Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", pName + ".key", "-out", pName + ".pem", "-days", "2", "-subj",
                    "/CN=Harrowmere test " + pName, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                    "keyUsage=critical,keyCertSign,cRLSign"});
    }
    // A server certificate the authority pCa signs for the names given as a
    // subjectAltName value ("IP:127.0.0.1,DNS:localhost").
    bool MakeServerCertificate(const QString& pName, const QString& pCa, const QString& pAltNames,
                               const QString& pCommonName)
    {
        QFile ext(fFolder + '/' + pName + ".ext");
        if (!ext.open(QIODevice::WriteOnly) ||
            ext.write(("subjectAltName=" + pAltNames + "\nextendedKeyUsage=serverAuth\n").toUtf8()) < 0) {
            fError = "cannot write " + ext.fileName();
            return false;
        }
        ext.close();
        return Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                    pName + ".key", "-out", pName + ".csr", "-subj", "/CN=" + pCommonName}) &&
               Run({"x509", "-req", "-in", pName + ".csr", "-CA", pCa + ".pem", "-CAkey", pCa + ".key",
                    "-CAcreateserial", "-out", pName + ".pem", "-days", "2", "-extfile", pName + ".ext"});
    }
    // What failed last.
    const QString& Error() const { return fError; }

private:
    bool Run(const QStringList& pArgs)
    {
        QProcess openssl;
        openssl.setWorkingDirectory(fFolder);
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), pArgs);
        if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0) {
            fError = "openssl " + pArgs.join(u' ') + ": " + QString::fromLocal8Bit(openssl.readAll());
            return false;
        }
        return true;
    }

    QString fFolder;
    QString fError;
};

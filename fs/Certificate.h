#pragma once

#include "Exceptions.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The certificate stores a certificate can be installed into. Root and
// intermediate authorities both become trusted authorities of the machine;
// trusted publishers have no counterpart here.
enum class TCertStore {
    csTrustedRootCertificationAuthorities,
    csIntermediateCertificationAuthorities,
    csTrustedPublisher
};

// A certificate the program was asked for but does not carry.
class EResNotFound : public Exception {
public:
    explicit EResNotFound(const QString& pName);
};

// The machine's trust store as update-ca-certificates keeps it: local
// certificates (PEM, ".crt") in a folder, from which the tool builds the
// bundle every TLS client here reads. Empty entries leave the tool's
// default; tests point every entry at temporary folders.
struct TTrustStore {
    QString Program = QStringLiteral("/usr/sbin/update-ca-certificates");
    QString LocalCertsDir = QStringLiteral("/usr/local/share/ca-certificates"); // --localcertsdir
    QString CertsDir;    // --certsdir
    QString EtcCertsDir; // --etccertsdir: the bundle and the hashed links
    QString CertsConf;   // --certsconf
    QString HooksDir;    // --hooksdir
    // Our certificates' folder below the local certificates.
    QString OwnFolder() const { return LocalCertsDir + QStringLiteral("/harrowmere"); }
    // The bundle the tool writes.
    QString BundleFile() const;
    QStringList ProgramArguments() const;
};

// Installs X.509 certificates the program carries, or that lie in a file,
// into the machine's trust store. A certificate whose SHA-256 fingerprint the
// store already holds is not added again: that counts as a failure. Every
// failure writes one "AddCertificateFile: " line at error level to the
// message manager.
class TCertificate {
public:
    static TTrustStore TrustStore;
    // The certificates the program carries, by resource name; nothing when it
    // carries none of that name. By default the ones embedded at build time.
    static std::function<std::optional<QByteArray>(const QString& pResourceId)> FindResource;

    // The carried certificate of that name; raises EResNotFound when the
    // program carries none. True when it was added.
    static bool InstallCertFromRessource(const QString& pResourceId, TCertStore pCertStoreName);
    // The certificate in the file (combined with the current folder); false
    // when the file is missing. With deletion the file is deleted afterwards,
    // also when the certificate was not added.
    static bool InstallCertFromFile(const QString& pCertificateFileName, TCertStore pCertStoreName,
                                    bool pDeleteFileAfterInstallation);
    // "CERT_CA_ROOT" as a root authority, only when that fails
    // "CERT_CA_INERMEDIATE" as an intermediate one, only when that fails too
    // "CERT_PUBLISHER" as a publisher: true at the first that was added.
    static bool InstallDefaultCertificates();
    // One certificate (DER or PEM) into the store: written as PEM, named for
    // its fingerprint, into our folder, and the bundle rebuilt. True when the
    // bundle holds it afterwards.
    static bool InstallCertificate(const QByteArray& pBytes, TCertStore pCertStoreName);
};

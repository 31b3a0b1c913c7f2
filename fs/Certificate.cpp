/*
 * Adds single X.509 certificates to the machine's trust store: a PEM file goes into the program's
 * own folder, an external tool rebuilds the bundle, and the bundle is read back to prove that the
 * certificate arrived. The entry points for carried resources, files and the default set obtain
 * the bytes and all end in InstallCertificate. Failures come back as false with an error line,
 * while a resource that is not found raises instead. TrustStore and FindResource are static and
 * shared by all callers, so a replacement must be set before the call that needs it.
 */
#include "Certificate.h"

#include "CommonMessageManager.h"
#include "FileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QSslCertificate>

// Made at configure time (fs/CMakeLists.txt).
std::optional<QByteArray> FindEmbeddedCertificate(const QString& pName);

namespace {

void addFailed(const QString& pText)
{
    TCommonMessageManager::WriteError(QStringLiteral("AddCertificateFile: ") + pText);
}

QString fingerprintOf(const QSslCertificate& pCertificate)
{
    // The digest covers the certificate's binary form, so the same certificate gives the same 64
    // hex digits whether it was read from DER or PEM.
    return QString::fromLatin1(pCertificate.digest(QCryptographicHash::Sha256).toHex());
}

// "AB:CD:..." as certificate viewers show it.
QString readableFingerprint(const QString& pHex)
{
    QStringList pairs;
    // Two digits are taken per step, so "abcdef" becomes "AB:CD:EF"; a single digit left at the
    // end would be dropped.
    for (qsizetype i = 0; i + 1 < pHex.size(); i += 2)
        pairs << pHex.mid(i, 2).toUpper();
    return pairs.join(u':');
}

// The fingerprints of every certificate the store holds: the bundle's and
// our folder's (which the bundle may not show yet).
QSet<QString> fingerprintsInStore(const TTrustStore& pStore)
{
    QSet<QString> result;
    // A file that cannot be opened adds nothing, so a bundle that does not exist yet counts as
    // empty and not as an error.
    auto addFrom = [&](const QString& pFile) {
        QFile file(pFile);
        if (file.open(QIODevice::ReadOnly))
            for (const QSslCertificate& c : QSslCertificate::fromData(file.readAll(), QSsl::Pem))
                result.insert(fingerprintOf(c));
    };
    addFrom(pStore.BundleFile());
    const QDir own(pStore.OwnFolder());
    for (const QString& name : own.entryList({QStringLiteral("*.crt")}, QDir::Files))
        addFrom(own.filePath(name));
    return result;
}

// Blocks the caller for up to 30 seconds while the tool starts and five minutes while it runs.
// Only a normal exit with code 0 counts as success.
bool rebuildBundle(const TTrustStore& pStore)
{
    QProcess tool;
    // The tool's error output is merged into its standard output, so the failure line below can
    // quote both.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(pStore.Program, pStore.ProgramArguments());
    if (!tool.waitForStarted(30000)) {
        addFailed(QStringLiteral("%1 could not be started: %2").arg(pStore.Program, tool.errorString()));
        return false;
    }
    const bool finished = tool.waitForFinished(300000);
    if (!finished || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        if (!finished)
            tool.kill();
        const QString output = QString::fromLocal8Bit(tool.readAll()).simplified();
        addFailed(QStringLiteral("%1 failed (exit code %2): %3")
                      .arg(pStore.Program, QString::number(tool.exitCode()), output));
        return false;
    }
    return true;
}

} // namespace

EResNotFound::EResNotFound(const QString& pName) : Exception(QStringLiteral("Resource %1 not found").arg(pName))
{
}

// ---------------------------------------------------------------------------

QString TTrustStore::BundleFile() const
{
    // The default must be the folder the tool itself uses when --etccertsdir is left out, because
    // InstallCertificate looks here for the tool's result.
    return (EtcCertsDir.isEmpty() ? QStringLiteral("/etc/ssl/certs") : EtcCertsDir) +
           QStringLiteral("/ca-certificates.crt");
}

QStringList TTrustStore::ProgramArguments() const
{
    // The local folder is passed even when it is the default: OwnFolder is built from it, so the
    // tool has to search the same place the certificate is written to.
    QStringList args{QStringLiteral("--localcertsdir"), LocalCertsDir};
    const std::pair<const char*, const QString*> options[] = {
        {"--certsdir", &CertsDir}, {"--etccertsdir", &EtcCertsDir}, {"--certsconf", &CertsConf}, {"--hooksdir", &HooksDir}};
    for (const auto& [option, value] : options)
        if (!value->isEmpty())
            args << QString::fromLatin1(option) << *value;
    return args;
}

// ---------------------------------------------------------------------------

TTrustStore TCertificate::TrustStore;
std::function<std::optional<QByteArray>(const QString&)> TCertificate::FindResource = FindEmbeddedCertificate;

// The checks come first and change nothing on disk. After the file is written, a failed rebuild or
// a bundle without the certificate removes it again.
bool TCertificate::InstallCertificate(const QByteArray& pBytes, TCertStore pCertStoreName)
{
    if (pCertStoreName == TCertStore::csTrustedPublisher) {
        addFailed(QStringLiteral("This system keeps no store of trusted publishers; the certificate was not "
                                 "added."));
        return false;
    }
    // DER is tried first, and PEM only when that yields no certificate.
    QList<QSslCertificate> certificates = QSslCertificate::fromData(pBytes, QSsl::Der);
    if (certificates.isEmpty())
        certificates = QSslCertificate::fromData(pBytes, QSsl::Pem);
    // Exactly one certificate is accepted: a PEM chain of three is refused with its count. The
    // size test stands first because first() must not be called on an empty list.
    if (certificates.size() != 1 || certificates.first().isNull()) {
        addFailed(certificates.isEmpty() ? QStringLiteral("The data is no certificate (DER or PEM).")
                                         : QStringLiteral("The data holds %1 certificates; one is installed at a "
                                                          "time.")
                                               .arg(certificates.size()));
        return false;
    }
    const QSslCertificate& certificate = certificates.first();
    const QString fingerprint = fingerprintOf(certificate);
    // A copy, so that the duplicate check, the writing and the rebuild all work with the same
    // settings.
    const TTrustStore store = TrustStore;
    if (fingerprintsInStore(store).contains(fingerprint)) {
        addFailed(QStringLiteral("The certificate \"%1\" (SHA-256 %2) is already in the trust store.")
                      .arg(certificate.subjectDisplayName(), readableFingerprint(fingerprint)));
        return false;
    }

    // Named for its fingerprint: nothing the certificate says reaches a file name.
    const QString folder = store.OwnFolder();
    const QString fileName = folder + u'/' + fingerprint + QStringLiteral(".crt");
    if (!QDir().mkpath(folder)) {
        addFailed(QStringLiteral("The folder \"%1\" cannot be made.").arg(FileNames::ForMessage(folder)));
        return false;
    }
    // Set explicitly to 0755, since the rights mkpath leaves depend on the process's umask and
    // other users must be able to read the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // The data goes to a temporary file that commit() renames into place, so the tool cannot pick
    // up a half-written certificate.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(certificate.toPem()) < 0 || !file.commit()) {
        addFailed(QStringLiteral("\"%1\" cannot be written: %2").arg(FileNames::ForMessage(fileName), file.errorString()));
        return false;
    }
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    if (!rebuildBundle(store)) {
        // If the file stayed, fingerprintsInStore would find it and the next attempt would be
        // refused as a duplicate.
        QFile::remove(fileName);
        return false;
    }
    // The tool's exit code alone is not taken as proof: the certificate must be found in the
    // rebuilt bundle.
    QFile bundle(store.BundleFile());
    bool inBundle = false;
    if (bundle.open(QIODevice::ReadOnly))
        for (const QSslCertificate& c : QSslCertificate::fromData(bundle.readAll(), QSsl::Pem))
            inBundle = inBundle || c == certificate;
    if (!inBundle) {
        QFile::remove(fileName);
        addFailed(QStringLiteral("%1 did not take the certificate into \"%2\".")
                      .arg(store.Program, FileNames::ForMessage(store.BundleFile())));
        return false;
    }
    return true;
}

bool TCertificate::InstallCertFromRessource(const QString& pResourceId, TCertStore pCertStoreName)
{
    // An empty FindResource is treated like a resource that was not found, because calling an
    // empty std::function would throw.
    const std::optional<QByteArray> bytes = FindResource ? FindResource(pResourceId) : std::nullopt;
    if (!bytes)
        throw EResNotFound(pResourceId);
    return InstallCertificate(*bytes, pCertStoreName);
}

bool TCertificate::InstallCertFromFile(const QString& pCertificateFileName, TCertStore pCertStoreName,
                                       bool pDeleteFileAfterInstallation)
{
    // Resolved once, so that reading, messages and deletion all refer to the same file.
    const QString fileName = QDir::current().absoluteFilePath(pCertificateFileName);
    QFile file(fileName);
    if (!file.exists()) {
        addFailed(QStringLiteral("The file \"%1\" does not exist.").arg(FileNames::ForMessage(fileName)));
        return false;
    }
    bool added = false;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        added = InstallCertificate(bytes, pCertStoreName);
    } else {
        addFailed(QStringLiteral("\"%1\" cannot be read: %2").arg(FileNames::ForMessage(fileName), file.errorString()));
    }
    // Reached for an unreadable file as well; whether the deletion succeeds does not change the
    // answer.
    if (pDeleteFileAfterInstallation)
        QFile::remove(fileName);
    return added;
}

bool TCertificate::InstallDefaultCertificates()
{
    // An already installed root counts as a failure, so a second run goes on to the intermediate
    // certificate. EResNotFound is not caught here and ends the chain.
    return InstallCertFromRessource(QStringLiteral("CERT_CA_ROOT"), TCertStore::csTrustedRootCertificationAuthorities) ||
           InstallCertFromRessource(QStringLiteral("CERT_CA_INERMEDIATE"),
                                    TCertStore::csIntermediateCertificationAuthorities) ||
           InstallCertFromRessource(QStringLiteral("CERT_PUBLISHER"), TCertStore::csTrustedPublisher);
}

// Certificates into a trust store of temporary folders, rebuilt by the
// system's update-ca-certificates: a client that reads the store's bundle
// trusts a loopback HTTPS server once its authority is installed, and an
// authority already present is refused with one error line.
#include "Certificate.h"
#include "UrlDownload.h"

#include "CapturedMessages.h"
#include "MessageManager.h"
#include "TestCertificates.h"
#include "TestHttpsServer.h"
#include "TrustedAuthority.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace CertificateTesting {

// A self-signed authority; its PEM file.
QString MakeAuthority(const QString& pFolder, const QString& pName)
{
    // A failure is recorded but does not stop the caller, which still gets the path where the file
    // should have been.
    TTestCertificates certificates(pFolder);
    EXPECT_TRUE(certificates.MakeAuthority(pName)) << certificates.Error().toStdString();
    return pFolder + "/" + pName + ".pem";
}

// A file that cannot be opened reads as empty, so the failure shows up in the caller's own checks.
QByteArray Read(const QString& pFile)
{
    QFile file(pFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Der(const QString& pPemFile)
{
    // value(0) gives a null certificate when the PEM holds none, and the result is then empty
    // bytes.
    return QSslCertificate::fromData(Read(pPemFile), QSsl::Pem).value(0).toDer();
}

class CertificateTest : public ::testing::Test {
protected:
    // Points the static trust store at folders inside fDir, so that an install leaves the
    // machine's own store alone. The settings not assigned here, such as Program, keep their
    // values.
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        const QString d = fDir.path();
        for (const char* folder : {"local", "share", "etc"})
            QDir(d).mkpath(folder);
        // Opening for writing creates the empty list file; the temporary QFile closes it at once.
        QFile(d + "/ca-certificates.conf").open(QIODevice::WriteOnly);
        // Has to come before the first assignment through the reference below, which changes the
        // static object itself.
        fSaved = TCertificate::TrustStore;
        TTrustStore& store = TCertificate::TrustStore;
        store.LocalCertsDir = d + "/local";
        store.CertsDir = d + "/share";
        store.EtcCertsDir = d + "/etc";
        store.CertsConf = d + "/ca-certificates.conf";
        store.HooksDir = d + "/no-hooks"; // the machine's hooks stay out
        TMessageManager::Enregister(fCapture);
    }
    // Puts back the static members a test may have changed, since they outlive the fixture and the
    // next test starts from them.
    void TearDown() override
    {
        TMessageManager::Deregister(fCapture);
        TCertificate::TrustStore = fSaved;
        TCertificate::FindResource = fSavedResources;
    }
    // The error lines written since the last call.
    QStringList TakeErrors()
    {
        // Keeps the lines that contain this prefix; clearing then drops the others as well, so
        // each call starts counting anew.
        QStringList errors = fCapture->lines.filter("AddCertificateFile: ");
        fCapture->lines.clear();
        return errors;
    }
    // Looks into the store's own folder at the time of the call, so it shows what the installs so
    // far have left there.
    QStringList Installed() const
    {
        return QDir(TCertificate::TrustStore.OwnFolder()).entryList({"*.crt"}, QDir::Files);
    }

    QTemporaryDir fDir;
    TTrustStore fSaved;
    // Saved when the fixture is constructed, before a test body can replace the function.
    std::function<std::optional<QByteArray>(const QString&)> fSavedResources = TCertificate::FindResource;
    std::shared_ptr<TCapturedMessages> fCapture = std::make_shared<TCapturedMessages>();
};

// An std::exception of whatever kind counts as a refusal. The text is meaningful only when the
// result is true.
bool Fetches(const QString& pUrl, QString& pText)
{
    try {
        DownloadUrlAsText(pUrl, true, 0, pText);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The same page is fetched before and after the server's authority goes in, so the install is what
// makes the difference.
TEST_F(CertificateTest, AnInstalledAuthorityIsTrustedByClientsAndNotAddedTwice)
{
    TTestHttpsServer server;
    ASSERT_EQ(server.Error(), QString());
    QFile page(server.Root() + "/hello.txt");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("hello");
    // Closing writes the buffered text out before the server has to deliver the page.
    page.close();
    TTrustedAuthority bundle(TCertificate::TrustStore.BundleFile());
    QString text;

    // A store with another authority only: the server is refused.
    EXPECT_TRUE(TCertificate::InstallCertificate(Read(server.OtherCaFile()), TCertStore::csTrustedRootCertificationAuthorities));
    // The store is not empty at this point: a certificate from an unrelated authority must not be
    // enough.
    EXPECT_FALSE(Fetches(server.Url("/hello.txt"), text));

    // Its own authority, from a file given relative to the current folder.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back right after the install.
    QDir::setCurrent(QFileInfo(server.CaFile()).path());
    // The last argument keeps the source file, which is read again below for the fingerprint.
    EXPECT_TRUE(TCertificate::InstallCertFromFile(QFileInfo(server.CaFile()).fileName(),
                                                  TCertStore::csIntermediateCertificationAuthorities, false));
    QDir::setCurrent(previous);
    EXPECT_TRUE(Fetches(server.Url("/hello.txt"), text));
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(TakeErrors(), QStringList());

    // Named for the fingerprint, readable by every client.
    const QSslCertificate ca = QSslCertificate::fromData(Read(server.CaFile()), QSsl::Pem).value(0);
    // The name is the SHA-256 digest of the certificate in hex. It depends on the certificate and
    // not on the source file's name or encoding.
    const QString file = TCertificate::TrustStore.OwnFolder() + "/" +
                         QString::fromLatin1(ca.digest(QCryptographicHash::Sha256).toHex()) + ".crt";
    EXPECT_TRUE(Installed().contains(QFileInfo(file).fileName()));
    // The mask picks three bits. Equality with ReadOther means others may read the file while
    // neither they nor the group may write it.
    EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup),
              QFile::ReadOther);

    // The same certificate again, as DER into the root store: refused, one line.
    EXPECT_FALSE(TCertificate::InstallCertificate(ca.toDer(), TCertStore::csTrustedRootCertificationAuthorities));
    const QStringList errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("is already in the trust store")) << errors[0].toStdString();
    // The unrelated authority and the server's own; the refused attempt added no third file.
    EXPECT_EQ(Installed().size(), 2);

    // A file asked to be deleted goes also when its certificate was refused.
    const QString copy = fDir.path() + "/copy.pem";
    // Works on a copy because the call deletes what it is given.
    QFile::copy(server.CaFile(), copy);
    EXPECT_FALSE(TCertificate::InstallCertFromFile(copy, TCertStore::csTrustedRootCertificationAuthorities, true));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(TakeErrors().size(), 1);
}

// Each call walks the carried certificates until one goes in. The first adds the root; the second
// is refused the root and adds the intermediate; the third finds both present and no store for the
// publisher, so it adds nothing and returns false.
TEST_F(CertificateTest, DefaultCertificatesGoInOneAtATimeUntilAllArePresent)
{
    QMap<QString, QByteArray> carried;
    carried["CERT_CA_ROOT"] = Der(MakeAuthority(fDir.path(), "root"));
    carried["CERT_CA_INERMEDIATE"] = Der(MakeAuthority(fDir.path(), "intermediate"));
    carried["CERT_PUBLISHER"] = Der(MakeAuthority(fDir.path(), "publisher"));
    // Captures the map by reference, so removing an entry further down makes that resource unknown
    // to the same function.
    TCertificate::FindResource = [&](const QString& pName) -> std::optional<QByteArray> {
        if (!carried.contains(pName))
            return std::nullopt;
        return carried[pName];
    };
    EXPECT_TRUE(TCertificate::InstallDefaultCertificates());
    EXPECT_EQ(Installed().size(), 1);
    EXPECT_EQ(TakeErrors(), QStringList());
    EXPECT_TRUE(TCertificate::InstallDefaultCertificates());
    EXPECT_EQ(Installed().size(), 2);
    EXPECT_EQ(TakeErrors().size(), 1); // the root, present already
    // Trusted publishers have no store here: nothing more to add.
    EXPECT_FALSE(TCertificate::InstallDefaultCertificates());
    const QStringList errors = TakeErrors();
    // Stops the test on a wrong count, as errors[2] would otherwise be read out of range.
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[2].contains("no store of trusted publishers")) << errors[2].toStdString();

    // A certificate the program does not carry is named.
    carried.remove("CERT_CA_INERMEDIATE");
    try {
        TCertificate::InstallCertFromRessource("CERT_CA_INERMEDIATE", TCertStore::csTrustedRootCertificationAuthorities);
        ADD_FAILURE() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Resource CERT_CA_INERMEDIATE not found");
    }
}

// Uses the FindResource the program starts with, as the fixture does not replace it. A missing
// resource is an exception here, not a false result.
TEST_F(CertificateTest, ABuildCarriesNoCertificatesUnlessConfigured)
{
    for (const char* name : {"CERT_CA_ROOT", "CERT_CA_INERMEDIATE", "CERT_PUBLISHER"})
        EXPECT_FALSE(TCertificate::FindResource(name).has_value()) << name;
    EXPECT_THROW(TCertificate::InstallDefaultCertificates(), EResNotFound);
}

TEST_F(CertificateTest, WhatCannotBeInstalledLeavesOneLineAndNoFile)
{
    const QString a = MakeAuthority(fDir.path(), "a");
    const QString b = MakeAuthority(fDir.path(), "b");
    // A null program means the store's usual tool; says is a piece of the expected error line.
    struct Case {
        const char* name;
        QByteArray bytes;
        TCertStore store;
        const char* program;
        const char* says;
    };
    const Case cases[] = {
        {"no certificate", "not a certificate", TCertStore::csTrustedRootCertificationAuthorities, nullptr,
         "is no certificate"},
        {"two certificates", Read(a) + Read(b), TCertStore::csTrustedRootCertificationAuthorities, nullptr,
         "holds 2 certificates"},
        {"publisher", Read(a), TCertStore::csTrustedPublisher, nullptr, "no store of trusted publishers"},
        {"tool fails", Read(a), TCertStore::csTrustedRootCertificationAuthorities, "/bin/false", "failed (exit code 1)"},
        {"tool missing", Read(a), TCertStore::csTrustedRootCertificationAuthorities, "/nonexistent/tool",
         "could not be started"},
    };
    // Remembered because the last two cases swap the tool; each round sets it anew, so no case
    // inherits the one before.
    const QString tool = TCertificate::TrustStore.Program;
    for (const Case& c : cases) {
        TCertificate::TrustStore.Program = c.program ? QString(c.program) : tool;
        EXPECT_FALSE(TCertificate::InstallCertificate(c.bytes, c.store)) << c.name;
        const QStringList errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1) << c.name;
        EXPECT_TRUE(errors[0].contains(c.says)) << c.name << ": " << errors[0].toStdString();
        // Also holds when the certificate itself is good and just the tool fails: no certificate
        // file may stay behind then.
        EXPECT_EQ(Installed(), QStringList()) << c.name;
    }
    TCertificate::TrustStore.Program = tool;
    // Asking for deletion of a file that does not exist adds no second error line.
    EXPECT_FALSE(TCertificate::InstallCertFromFile(fDir.path() + "/missing.pem",
                                                   TCertStore::csTrustedRootCertificationAuthorities, true));
    EXPECT_EQ(TakeErrors().size(), 1);
}

} // namespace CertificateTesting

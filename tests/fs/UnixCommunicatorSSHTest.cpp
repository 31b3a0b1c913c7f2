/*
 * Checks the listing of folders over SSH against a real server on this machine: exact names,
 * times, failures and time-outs, and the handling of host keys and key files. The fixture provides
 * the server, a fresh folder tree and the connection data. Most tests create files locally, list
 * them through a communicator and an enumerator, and compare the two sides. The global
 * communicator and the listing command override outlive a test, so the tests that set them also
 * clear them.
 */
#include "UnixCommunicatorSSH.h"
#include "FileNames.h"
#include "FileSystemEnumeratorUnix.h"
#include "SysErrors.h"
#include "TestEnv.h"
#include "TestSshd.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The listing time-out of the communicators the tests make: the default
// leaves room for a connect and a listing on a loaded machine; a listing that
// never answers is waited for the short one.
const quint32 ShortTimeOutMs = 10000;

// Needs a server that can be started here. Where there is none the tests are skipped with the
// reason, not failed.
class UnixCommunicatorSSHTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString whyNot;
        Server = TestSshd::Get(&whyNot);
        // Skipping in SetUp keeps the test body from running, so the bodies may use Server without
        // a null check.
        if (!Server)
            GTEST_SKIP() << whyNot.toStdString();
        Tree = TestEnv::makeTempDir("ssh-tree");
    }
    // Builds connection data with a client folder for this call. pKnown decides whether the
    // server's host key is already accepted there. The default time-out is read from the structure
    // itself, so the tests follow it when it changes.
    TUnixConnectInfo Info(bool pKnown, quint32 pTimeOut = TUnixConnectInfo().TimeOutMs) const
    {
        TUnixConnectInfo info;
        info.Host = "127.0.0.1";
        info.Port = Server->Port();
        info.User = Server->User();
        info.Password = "never-sent";
        info.ConfigDir = Server->MakeClientDir(pKnown);
        info.TimeOutMs = pTimeOut;
        return info;
    }
    // name -> size of every entry the enumerator lists.
    static QMap<QString, qint64> Names(IHierarchicalEnumerator& e)
    {
        // Folders are entered as -1. Lookups therefore use -2 as their default, which tells a
        // missing entry from a folder. An error raised by Next passes through to the test.
        QMap<QString, qint64> names;
        while (e.Next())
            names[e.GetObjectName()] = e.IsFolder() ? -1 : e.GetSize();
        return names;
    }
    TestSshd* Server = nullptr;
    QString Tree;
};

} // namespace

TEST_F(UnixCommunicatorSSHTest, ListsNamesExactlyAndRunsNothingFromThem)
{
    // Names that a shell would change or run: quotes, a variable, a command separator, runs of
    // blanks, a leading dash that looks like an option, and a command substitution that would
    // create a file if it were executed.
    const QStringList names = {"it's",          "say \"hi\"", "$HOME", "a;b",
                               " two  blanks ", "-leading",   "grüße", "$(touch canary)"};
    // Each file contains its own name, so its size is the byte length of the name and ties the
    // listed size to the right entry.
    for (const QString& name : names)
        TestEnv::writeFile(Tree + "/" + name, name.toUtf8());
    // A folder as well, because its name goes into a further listing when the folder is entered.
    QDir(Tree).mkdir("$(touch canary2)");
    auto communicator = std::make_shared<TUnixCommunicatorSSH>(Info(true));
    TFileSystemEnumeratorUnix root(Tree, {}, communicator);
    const QMap<QString, qint64> listed = Names(root);
    for (const QString& name : names)
        EXPECT_EQ(listed.value(name, -2), name.toUtf8().size()) << name.toStdString();
    EXPECT_EQ(listed.value("$(touch canary2)", -2), -1);
    // Names are bytes: one that is not UTF-8 and one that starts with U+FEFF
    // come back as themselves.
    for (const QString& name : {FileNames::Decode(QByteArray("bad\xFF" "byte")), QChar(0xFEFF) + QString("bom")}) {
        // The C functions take the path as bytes, so the file gets exactly the encoded name.
        const QByteArray path = FileNames::Encode(Tree + "/" + name);
        FILE* f = std::fopen(path.constData(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("x", f);
        std::fclose(f);
    }
    // The first enumerator has been read to its end, so a new one has to list the files added
    // since.
    TFileSystemEnumeratorUnix third(Tree, {}, communicator);
    const QMap<QString, qint64> bytes = Names(third);
    // The literal is split after \xFF because the b that follows is a hex digit and would be taken
    // into the escape.
    EXPECT_EQ(bytes.value(FileNames::Decode(QByteArray("bad\xFF" "byte")), -2), 1);
    EXPECT_EQ(bytes.value(QChar(0xFEFF) + QString("bom"), -2), 1);

    // Entering every folder, by names taken from the listing itself.
    TFileSystemEnumeratorUnix again(Tree, {}, communicator);
    // The tree's only folder is empty, so its child enumerator must end at once. An entry would
    // mean that another folder was listed.
    while (again.Next()) {
        if (auto child = again.GetChildHierachicalEnumerator()) {
            EXPECT_FALSE(child->Next());
        }
    }
    EXPECT_FALSE(QFile::exists(Tree + "/canary"));
    EXPECT_FALSE(QFile::exists(Tree + "/canary2"));
    // A command run by the server starts in the home folder, so a substitution could also leave
    // its file there.
    EXPECT_FALSE(QFile::exists(QDir::homePath() + "/canary2"));
}

TEST_F(UnixCommunicatorSSHTest, TimesAreUtcWhateverTheHostZone)
{
    const QString file = TestEnv::writeFile(Tree + "/f", "x");
    QProcess find;
    // %C@ prints the change time in seconds since 1970, which does not depend on any time zone.
    find.start("find", {file, "-printf", "%C@"});
    ASSERT_TRUE(find.waitForFinished(10000));
    const double ctime = find.readAll().toDouble();

    TFileSystemEnumeratorUnix root(Tree, {}, std::make_shared<TUnixCommunicatorSSH>(Info(true)));
    ASSERT_TRUE(root.Next());
    // Converts to units of 100 ns since 1601: 11644473600 seconds lie between 1601 and 1970, the
    // sum is in microseconds, and the factor 10 gives the final unit. A ctime of 0 would give
    // 116444736000000000.
    const qint64 expected = (qint64(ctime * 1e6) + 11644473600LL * 1000000) * 10;
    // The tolerance of 10000 units is one millisecond. It absorbs the rounding of the double,
    // while a wrong time zone would be off by far more.
    EXPECT_NEAR(double(root.CreationDate().Date()), double(expected), 10.0 * 1000);
}

TEST_F(UnixCommunicatorSSHTest, FailedListingsRaiseAndTheNextOneWorks)
{
    TestEnv::writeFile(Tree + "/sub/f", "x");
    auto communicator = std::make_shared<TUnixCommunicatorSSH>(Info(true));
    // A folder that cannot be entered is never answered with another's listing.
    TFileSystemEnumeratorUnix missing(Tree + "/missing", {}, communicator);
    try {
        missing.Next();
        FAIL() << "no error";
    } catch (const EKOVCommunicatorError& e) {
        EXPECT_TRUE(e.Message().contains("missing")) << e.Message().toStdString();
    }
    // Uses the same communicator on purpose: the failure must leave it able to list the next
    // folder.
    TFileSystemEnumeratorUnix sub(Tree + "/sub", {}, communicator);
    EXPECT_EQ(Names(sub).keys(), QStringList{"f"});
}

TEST_F(UnixCommunicatorSSHTest, ATimeOutFailsTheListingAndLateOutputIsNeverSeen)
{
    TestEnv::writeFile(Tree + "/f", "x");
    auto communicator = std::make_shared<TUnixCommunicatorSSH>(Info(true, ShortTimeOutMs));
    // A listing that answers only once its connection is gone (and then
    // with another folder's names): a communicator that kept the connection
    // after the time-out would hand its next command to it.
    TUnixCommunicatorBase::SetListingCommandOverride(
        "cat >/dev/null; ls -Al --time=ctime --time-style=full-iso /");
    // Called on the communicator directly, so the exception comes from this one listing and no
    // enumerator is involved.
    EXPECT_THROW(communicator->ListFolder(Tree), EKOVCommunicatorError);
    // The override is static and would affect every later listing. EXPECT_THROW continues after a
    // failure, so this line is reached either way.
    TUnixCommunicatorBase::SetListingCommandOverride(QString());
    TFileSystemEnumeratorUnix again(Tree, {}, communicator);
    // Only f may appear; the late answer would have brought the names of the root folder.
    EXPECT_EQ(Names(again).keys(), QStringList{"f"});
}

TEST_F(UnixCommunicatorSSHTest, ABrokenConnectionFailsTheListing)
{
    auto communicator = std::make_shared<TUnixCommunicatorSSH>(Info(true));
    // Connects first, so that Kill breaks an open connection instead of making a new one fail.
    ASSERT_TRUE(communicator->Connect());
    Server->Kill();
    EXPECT_THROW(communicator->ListFolder(Tree), EKOVCommunicatorError);
    // Asking for the server again has to give a running one. The communicator still has its old
    // connection data and must connect anew by itself.
    ASSERT_NE(TestSshd::Get(), nullptr);
    EXPECT_NO_THROW(communicator->ListFolder(Tree));
}

TEST_F(UnixCommunicatorSSHTest, UnknownHostKeysAreRefusedUntilAccepted)
{
    const TUnixConnectInfo info = Info(false);
    QString error;
    // A refused key is reported with host and fingerprint, so that the user can compare them, and
    // nothing is stored by the mere attempt.
    EXPECT_FALSE(TUnixCommunicatorSSH::TestConnection(info, Tree, error));
    EXPECT_TRUE(error.contains("127.0.0.1")) << error.toStdString();
    EXPECT_TRUE(error.contains(Server->Fingerprint())) << error.toStdString();
    EXPECT_FALSE(QFile::exists(info.KnownHostsFile()));

    // Another fingerprint than the one shown stores nothing.
    EXPECT_FALSE(TUnixCommunicatorSSH::AcceptHostKey(info, "SHA256:AAAA", error));
    EXPECT_FALSE(QFile::exists(info.KnownHostsFile()));

    EXPECT_EQ(TUnixCommunicatorSSH::HostKeyFingerprint(info, error), Server->Fingerprint());
    // The fingerprint passed in has to match the key the server presents. Only then is the key
    // stored, and the connection below succeeds with the same info.
    EXPECT_TRUE(TUnixCommunicatorSSH::AcceptHostKey(info, Server->Fingerprint(), error))
        << error.toStdString();
    EXPECT_TRUE(TUnixCommunicatorSSH::TestConnection(info, Tree, error)) << error.toStdString();
}

TEST_F(UnixCommunicatorSSHTest, AChangedHostKeyIsRefused)
{
    const TUnixConnectInfo info = Info(false);
    QProcess keygen;
    // Makes a second key pair without a passphrase, whose public half is then recorded as the key
    // of this server.
    keygen.start("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", info.ConfigDir + "/other"});
    ASSERT_TRUE(keygen.waitForFinished(10000));
    QFile pub(info.ConfigDir + "/other.pub");
    ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
    // Writes a known hosts entry: the host in brackets with its port, then key type and key.
    // Taking the first two fields of the public key file drops its comment and with it the line
    // end, so a new one is appended.
    TestEnv::writeFile(info.KnownHostsFile(), QString("[127.0.0.1]:%1 ").arg(Server->Port()).toUtf8() +
                                                  pub.readAll().split(' ').mid(0, 2).join(' ') + "\n");
    QString error;
    EXPECT_FALSE(TUnixCommunicatorSSH::TestConnection(info, Tree, error));
    EXPECT_TRUE(error.contains("changed")) << error.toStdString();
    EXPECT_TRUE(error.contains(Server->Fingerprint()));
    // Even the correct fingerprint is not accepted while a different key is recorded for the host:
    // accepting adds unknown hosts but does not replace an entry.
    EXPECT_FALSE(TUnixCommunicatorSSH::AcceptHostKey(info, Server->Fingerprint(), error));
}

TEST_F(UnixCommunicatorSSHTest, KeysThatOthersMayReadAreNotUsed)
{
    // The host key is known here, so the refusal can only come from the permissions of the private
    // key.
    const TUnixConnectInfo info = Info(true);
    QFile::setPermissions(info.ConfigDir + "/id_ed25519",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QString error;
    EXPECT_FALSE(TUnixCommunicatorSSH::TestConnection(info, Tree, error));
    EXPECT_TRUE(error.contains("access denied")) << error.toStdString();
}

TEST_F(UnixCommunicatorSSHTest, TheRootCommunicatorReportsWhyItCannotConnect)
{
    TUnixConnectInfo info = Info(false);
    EXPECT_FALSE(TUnixCommunicatorSSH::PrepareGlobalCommunicator(info, Tree, false));
    // Creating the enumerator succeeds even without a connection; the stored reason is raised by
    // the first Next.
    auto e = TFileSystemEnumeratorUnix::CreateFor("ssh://" + Tree, {});
    try {
        e->Next();
        FAIL() << "no error";
    } catch (const EKOVCommunicatorError& error) {
        EXPECT_TRUE(error.Message().contains(Server->Fingerprint())) << error.Message().toStdString();
        // A number the scan can mark the folder with.
        EXPECT_EQ(error.ErrorCode(), WinError::ACCESS_DENIED);
    }
    info = Info(true);
    EXPECT_TRUE(TUnixCommunicatorSSH::PrepareGlobalCommunicator(info, Tree, false));
    // The cast is needed because the global communicator is held as its base type. The server's ls
    // must have been found to support long options, as the last argument of the call above was
    // false.
    EXPECT_TRUE(std::dynamic_pointer_cast<TUnixCommunicatorSSH>(TUnixCommunicatorBase::GlobalCommunicator())
                    ->LSSupportLongOptions());
    TestEnv::writeFile(Tree + "/x", "1");
    auto listed = TFileSystemEnumeratorUnix::CreateFor("ssh://" + Tree, {});
    EXPECT_EQ(Names(*listed).keys(), QStringList{"x"});
    // Cleared so that no later test finds a communicator it did not set up.
    TUnixCommunicatorBase::SetGlobalCommunicator(nullptr);
}

TEST_F(UnixCommunicatorSSHTest, WithoutLongOptionsNamesStayWholeAndTimesAreUnknown)
{
    // The two blanks in a row would shrink to one if the name were put together again from the
    // separated fields of the line.
    TestEnv::writeFile(Tree + "/two  words and more", "abc");
    // The last argument true makes the communicator do without long options, although this server
    // supports them.
    ASSERT_TRUE(TUnixCommunicatorSSH::PrepareGlobalCommunicator(Info(true), Tree, true));
    auto root = TFileSystemEnumeratorUnix::CreateFor("ssh://" + Tree, {});
    ASSERT_TRUE(root->Next());
    EXPECT_EQ(root->GetObjectName(), "two  words and more");
    EXPECT_EQ(root->GetSize(), 3);
    // The date is 0, meaning unknown, and is not guessed from the shorter listing.
    EXPECT_EQ(root->CreationDate().Date(), 0u);
    TUnixCommunicatorBase::SetGlobalCommunicator(nullptr);
}

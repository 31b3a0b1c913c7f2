// Scans of an "ssh:" root on the private sshd through the scan job into an
// embedded Firebird file: names, sizes, owners and UTC times; update scans;
// listings that time out, fail or break; unknown and changed host keys.
#include "AppPaths.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "FileSystemCalls.h"
#include "RegUtils.h"
#include "RootKinds.h"
#include "RootOptions.h"
#include "RootScan.h"
#include "SSHRootProbe.h"
#include "ServiceScanDataBase.h"
#include "SysErrors.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TestSshd.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

const QString SshPrefix = "S_1_";
const QString LSCommandValue = QStringLiteral("Software\\Kov Software\\Harrowmere\\SSHGlobalLSCommand");
const QString TimeOutValue = QStringLiteral("Software\\Kov Software\\Harrowmere\\SSHTimeOut");
// The roots' listing time-out: room for a connect and a listing on a loaded
// machine. A listing that never answers is waited for the short one.
constexpr int RoomyTimeOutMs = 60000;
constexpr int ShortTimeOutMs = 10000;
// A listing that answers nothing while the connection lasts and leaves no
// process behind once it is dropped.
const QString SilentListing = QStringLiteral("cat >/dev/null; ls -Al");

void WriteSshFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(size, 'x'));
}

// "name size owner ctime" of every file and folder below pTree, as find
// shows them, times as UTC file times.
QMap<QString, QString> FindListing(const QString& pTree, bool pTimes = true)
{
    QProcess find;
    find.start("find", {pTree, "-mindepth", "1", "-printf", "%f\\t%y\\t%s\\t%u\\t%C@\\n"});
    find.waitForFinished(30000);
    QMap<QString, QString> result;
    for (const QString& line : QString::fromUtf8(find.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        const double seconds = f[4].toDouble();
        const quint64 time =
            FileSystemCalls::ToFileTime(qint64(seconds), quint32((seconds - qint64(seconds)) * 1e9));
        result[f[0]] = QString("%1 %2 %3")
                           .arg(f[1] == "d" ? "-" : f[2], f[3])
                           .arg(pTimes ? (time + 5000000) / 10000000 : 0);
    }
    return result;
}

class SshRootScanTest : public ::testing::Test, protected TDatabaseCheck {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        QString whyNot;
        server = TestSshd::Get(&whyNot);
        if (!server)
            GTEST_SKIP() << whyNot.toStdString();
        InstallSSHRootProbe<TSSHRootData>();
        // The roots read their time-out from the machine-wide settings, which
        // they consult only while an options object exists.
        TRootOptions::SetSource([] {
            TRootOptionValues values = TRootOptionValues::Defaults();
            values.OptionsExist = true;
            return values;
        });
        TRegUtils::SetKeyValue(TimeOutValue, RoomyTimeOutMs);
        TServiceDataBase::SetDatabaseFolder(TestEnv::binDir() + "/database");
        cs = FreshTestDatabase(FIREBIRD, TestEnv::makeTempDir("ssh-scan"), &whyNot);
        if (cs.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        tree = TestEnv::makeTempDir("ssh-root");
        sshDir = AppPaths::SysConfDir() + "/ssh";
        QDir(sshDir).removeRecursively();
        QDir().mkpath(AppPaths::SysConfDir());
        ASSERT_TRUE(QDir().rename(server->MakeClientDir(true), sshDir));
        TRegUtils::SetKeyString(LSCommandValue, QString());
    }
    void TearDown() override
    {
        root.reset();
        TRegUtils::SetKeyString(LSCommandValue, QString());
        TRegUtils::DeleteKey(TimeOutValue);
        TRootOptions::SetSource(nullptr);
        TUnixCommunicatorBase::SetGlobalCommunicator(nullptr);
        TSSHRootData::SetProbe(nullptr);
    }
    void MakeRoot()
    {
        auto writer =
            std::make_unique<TServiceScanDataBase>(cs, 30, SshPrefix, QString(), true, false, false, true);
        writer->CreateRootsTable();
        RunSql("INSERT INTO ROOTS (PATH, DATA_TABLE_PREFIX, SERVER_NAME, SCANNOW, HISTORY_PERIOD, ERROR, "
               "SSH_SERVER_NAME, SSH_SERVER_PORT, SSH_USER_NAME, SSH_USER_PWD) "
               "VALUES (?, 'S_1', '', 0, 30, '', '127.0.0.1', ?, ?, '')",
               {"ssh://" + tree, server->Port(), server->User()});
        rootId = Value("SELECT max(ROOT_ID) FROM ROOTS").toInt();
        root = TRootScan::LoadRoot(Check(), rootId);
        ASSERT_TRUE(root);
        ASSERT_TRUE(dynamic_cast<TSSHRootData*>(root.get()));
        TServiceScanDataBase::GiveTo(*root, std::move(writer));
    }
    // What the controller does: check the root's reach, then scan.
    TRootScan::TResult Scan()
    {
        if (!root->IsAccessible(0)) {
            TRootScan::TResult r;
            r.Failed = true;
            r.ErrorMessage = root->ErrorText();
            return r;
        }
        return TRootScan::Run(*root);
    }
    QMap<QString, QString> StoredListing(bool pTimes = true)
    {
        QMap<QString, QString> result;
        for (const QString& table : {QString("FILES"), QString("FOLDERS")}) {
            auto rows =
                Check()->Query("SELECT CURRENT_NAME, C_REAL_SIZE, C_OWNER, CREATION_TIME FROM " + SshPrefix +
                                   table + " WHERE DELETION_TIME is null AND PARENT_ID is not null",
                               {});
            for (; !rows->Eof(); rows->MoveNext()) {
                const quint64 time = TKovFileTime::FromDateTime(rows->Field(3).toDouble()).Date();
                result[rows->Field(0).toString()] =
                    QString("%1 %2 %3")
                        .arg(table == "FOLDERS" ? "-" : rows->Field(1).toString(), rows->Field(2).toString())
                        .arg(pTimes ? (time + 5000000) / 10000000 : 0);
            }
        }
        return result;
    }
    QVariant FileColumn(const QString& name, const QString& column)
    {
        return Value("SELECT " + column + " FROM " + SshPrefix + "FILES WHERE CURRENT_NAME = ?", {name});
    }
    QVariant RootValue(const QString& column)
    {
        return Value("SELECT " + column + " FROM ROOTS WHERE ROOT_ID = ?", {rootId});
    }
    void MakeTree()
    {
        WriteSshFile(tree + "/top.txt", 100);
        WriteSshFile(tree + "/a/one.dat", 5000);
        WriteSshFile(tree + "/a/two.dat", 1);
        WriteSshFile(tree + "/a/b/it's $x; \"q\" grüße", 70);
        WriteSshFile(tree + "/-lead/four", 0);
        QDir().mkpath(tree + "/$(touch canary)");
    }

    TestSshd* server = nullptr;
    QString tree, sshDir;
    int rootId = 0;
    std::unique_ptr<TCustomRootData> root;
};

} // namespace

TEST_F(SshRootScanTest, ScansNamesSizesOwnersAndUtcTimesAndUpdates)
{
    MakeTree();
    MakeRoot();
    TRootScan::TResult r = Scan();
    ASSERT_FALSE(r.Failed) << r.ErrorMessage.toStdString();
    EXPECT_EQ(StoredListing(), FindListing(tree));
    EXPECT_FALSE(QFile::exists(tree + "/canary"));

    WriteSshFile(tree + "/a/one.dat", 9000);                                     // grown
    ASSERT_TRUE(QFile::rename(tree + "/a/two.dat", tree + "/a/renamed.dat")); // renamed
    ASSERT_TRUE(QFile::remove(tree + "/top.txt"));                            // deleted
    WriteSshFile(tree + "/a/b/new.txt", 42);                                     // created
    r = Scan();
    ASSERT_FALSE(r.Failed) << r.ErrorMessage.toStdString();
    // A known row keeps the time it was first seen with.
    EXPECT_EQ(StoredListing(false), FindListing(tree, false));
    EXPECT_EQ(FileColumn("one.dat", "C_REAL_SIZE").toLongLong(), 9000);
    EXPECT_FALSE(FileColumn("top.txt", "DELETION_TIME").isNull());
    EXPECT_FALSE(FileColumn("two.dat", "DELETION_TIME").isNull());
    EXPECT_EQ(FileColumn("new.txt", "C_REAL_SIZE").toLongLong(), 42);
}

TEST_F(SshRootScanTest, FailedListingsDeleteNothing)
{
    MakeTree();
    MakeRoot();
    ASSERT_FALSE(Scan().Failed);
    const auto before = StoredListing();
    ASSERT_TRUE(QFile::remove(tree + "/a/one.dat"));
    ASSERT_TRUE(QFile::remove(tree + "/top.txt"));

    // A listing that never ends: the root cannot be listed.
    TRegUtils::SetKeyString(LSCommandValue, SilentListing);
    TRegUtils::SetKeyValue(TimeOutValue, ShortTimeOutMs);
    EXPECT_TRUE(Scan().Failed);
    TRegUtils::SetKeyValue(TimeOutValue, RoomyTimeOutMs);
    EXPECT_TRUE(RootValue("ERROR").toString().contains("timed out"))
        << RootValue("ERROR").toString().toStdString();
    EXPECT_EQ(StoredListing(), before);

    // A folder whose listing fails keeps its rows; the others are scanned.
    TRegUtils::SetKeyString(LSCommandValue, "case \"$PWD\" in */a) ls /nonexistent-folder;; "
                                            "*) ls -Al --time=ctime --time-style=full-iso;; esac");
    EXPECT_FALSE(Scan().Failed);
    EXPECT_TRUE(FileColumn("one.dat", "DELETION_TIME").isNull());
    EXPECT_FALSE(FileColumn("top.txt", "DELETION_TIME").isNull());
    EXPECT_NE(Value("SELECT ERROR_CODE FROM " + SshPrefix + "FOLDERS WHERE CURRENT_NAME = 'a'").toInt(), 0);
    TRegUtils::SetKeyString(LSCommandValue, QString());

    // A connection that breaks before the walk.
    const auto known = StoredListing();
    WriteSshFile(tree + "/a/b/later.txt", 5);
    ASSERT_TRUE(QFile::remove(tree + "/a/two.dat"));
    ASSERT_TRUE(root->IsAccessible(0));
    server->Kill();
    EXPECT_TRUE(TRootScan::Run(*root).Failed);
    // The folder whose listing broke off (or could not connect again) carries the error, and so
    // does the root, as after any failed scan.
    EXPECT_NE(Value("SELECT ERROR_CODE FROM " + SshPrefix + "FOLDERS WHERE PARENT_ID is null").toInt(), 0);
    EXPECT_NE(RootValue("ERROR_CODE").toInt(), 0);
    EXPECT_TRUE(RootValue("ERROR").toString().contains("127.0.0.1"))
        << RootValue("ERROR").toString().toStdString();
    ASSERT_NE(TestSshd::Get(), nullptr);
    EXPECT_EQ(StoredListing(), known);
}

TEST_F(SshRootScanTest, AConnectionLostPartWayFailsTheScanWithItsError)
{
    MakeTree();
    MakeRoot();
    ASSERT_FALSE(Scan().Failed);
    const auto before = StoredListing();
    ASSERT_TRUE(QFile::remove(tree + "/a/one.dat"));
    // The session's server process dies while folder "a" is listed, after the
    // root folder's listing.
    TRegUtils::SetKeyString(LSCommandValue, "case \"$PWD\" in */a) kill -9 $PPID;; "
                                            "*) ls -Al --time=ctime --time-style=full-iso;; esac");
    const TRootScan::TResult r = Scan();
    TRegUtils::SetKeyString(LSCommandValue, QString());
    EXPECT_TRUE(r.Failed);
    const QString error = RootValue("ERROR").toString();
    EXPECT_TRUE(error.contains("broke off") && error.contains("127.0.0.1")) << error.toStdString();
    EXPECT_NE(RootValue("ERROR_CODE").toInt(), 0);
    // Nothing the scan did not reach is taken for deleted.
    EXPECT_EQ(StoredListing(), before);

    // The next scan reaches the host again and is whole.
    const TRootScan::TResult next = Scan();
    ASSERT_FALSE(next.Failed) << next.ErrorMessage.toStdString();
    EXPECT_TRUE(RootValue("ERROR").toString().isEmpty());
    EXPECT_EQ(StoredListing(false), FindListing(tree, false));
}

TEST_F(SshRootScanTest, AnUnknownOrChangedHostKeyFailsTheScanWithItsFingerprint)
{
    MakeTree();
    MakeRoot();
    QFile::remove(sshDir + "/known_hosts");
    const TRootScan::TResult r = Scan();
    EXPECT_TRUE(r.Failed);
    const QString error = RootValue("ERROR").toString();
    EXPECT_TRUE(error.contains("127.0.0.1")) << error.toStdString();
    EXPECT_TRUE(error.contains(server->Fingerprint())) << error.toStdString();
    EXPECT_EQ(Value("SELECT count(*) FROM " + SshPrefix + "FILES").toInt(), 0);

    TUnixConnectInfo info;
    info.Host = "127.0.0.1";
    info.Port = server->Port();
    QString why;
    ASSERT_TRUE(TUnixCommunicatorSSH::AcceptHostKey(info, server->Fingerprint(), why)) << why.toStdString();
    EXPECT_FALSE(Scan().Failed);
    const auto scanned = StoredListing();
    EXPECT_EQ(scanned, FindListing(tree));

    // A host that shows another key than the stored one is refused; no row changes.
    const QString keys = TestEnv::makeTempDir("other-host-key");
    QProcess keygen;
    keygen.start("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", keys + "/key"});
    ASSERT_TRUE(keygen.waitForFinished(10000));
    QFile pub(keys + "/key.pub");
    ASSERT_TRUE(pub.open(QIODevice::ReadOnly));
    TestEnv::writeFile(sshDir + "/known_hosts", QString("[127.0.0.1]:%1 ").arg(server->Port()).toUtf8() +
                                                    pub.readAll().split(' ').mid(0, 2).join(' ') + "\n");
    ASSERT_TRUE(QFile::remove(tree + "/top.txt"));
    EXPECT_TRUE(Scan().Failed);
    const QString changed = RootValue("ERROR").toString();
    EXPECT_TRUE(changed.contains("changed")) << changed.toStdString();
    EXPECT_TRUE(changed.contains(server->Fingerprint())) << changed.toStdString();
    EXPECT_EQ(StoredListing(), scanned);
}

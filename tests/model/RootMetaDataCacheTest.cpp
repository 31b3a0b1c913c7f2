// Each root kind makes the metadata cache of its own elements: a local root
// reads the file, a root over SSH (on the loopback server, where the same
// path exists locally) and a merged root read nothing of the local file.
#include "RootKinds.h"
#include "RootTestFixture.h"

#include "AppPaths.h"
#include "ElementDataHM.h"
#include "FileDataHM.h"
#include "FileMetaData.h"
#include "FileSystemEnumeratorUnix.h"
#include "MSSQLEnumerators.h"
#include "RegUtils.h"
#include "RootList.h"
#include "RootOptions.h"
#include "RootsRecord.h"
#include "SSHRootProbe.h"
#include "TestEnv.h"
#include "TestSshd.h"
#include "UnixCommunicator.h"
#include "VirtualRootData.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <typeindex>

namespace {

// Written before the SSH test connects and deleted at its end, so other tests run without it.
const QString SshTimeOutValue = QStringLiteral("Software\\Kov Software\\Harrowmere\\SSHTimeOut");

// Unset columns are null. Without a server name the SSH column stays null too, as for a local
// root.
QVariantList CacheRootRow(int pId, const QString& pPath, const QVariant& pSshServer = QVariant())
{
    QVariantList v(rcColumnCount);
    v[rcROOT_ID] = pId;
    v[rcPATH] = pPath;
    v[rcDATA_TABLE_PREFIX] = QString("T_%1").arg(pId);
    v[rcSSH_SERVER_NAME] = pSshServer;
    v[rcSSH_SERVER_PORT] = 22;
    v[rcFLAGS] = 0;
    return v;
}

class RootMetaDataCacheTest : public TRootTestFixture {
protected:
    // CreateNewRoot picks the class from the row. A null result is reported here but does not end
    // the test, so callers check the pointer before they use it.
    TCustomRootData* Make(const QVariantList& pRow)
    {
        TCustomRootData* root = TCustomRootData::CreateNewRoot(&fList, TRootsRecord(pRow));
        EXPECT_NE(root, nullptr) << pRow[rcPATH].toString().toStdString();
        return root;
    }
    TCustomRootDataList fList{true};
};

TEST_F(RootMetaDataCacheTest, EachKindMakesItsOwnCache)
{
    // type_index makes the type comparable and lets it be stored in a table. The match is exact: a
    // class derived from the expected cache would fail.
    const struct {
        QString Path;
        QVariant SshServer;
        std::type_index Cache;
    } cases[] = {
        {"/srv/data", QVariant(), typeid(TMetaDataCache)},
        {"ssh://host/var", "host", typeid(TSSHMetaDataCache)},
        {"exchange://mail", QVariant(), typeid(TExchangeMetaDataCache)},
        {"sql://;Data Source=db1", QVariant(), typeid(TSQLMetaDataCache)},
        {"merged://Projects", QVariant(), typeid(TVirtualRootMetaDataCache)},
    };
    int id = 1;
    for (const auto& c : cases) {
        TCustomRootData* root = Make(CacheRootRow(id++, c.Path, c.SshServer));
        ASSERT_NE(root, nullptr);
        const std::unique_ptr<TCustomMetaDataCache> cache = root->CreateMetaDataCache();
        // Has to stop the test on null, because typeid of a dereferenced null pointer throws.
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(std::type_index(typeid(*cache)), c.Cache) << c.Path.toStdString();
        // An element of the root gets the root's kind.
        TFileDataHM file;
        file.SetRoot(root);
        // The file is given nothing but its root, so the kind of cache can only come from there.
        EXPECT_EQ(std::type_index(typeid(file.MetaDataCache())), c.Cache) << c.Path.toStdString();
    }
}

TEST_F(RootMetaDataCacheTest, ARootOverSSHAndAMergedRootReadNothingOfTheLocalFile)
{
    QString whyNot;
    TestSshd* server = TestSshd::Get(&whyNot);
    if (!server)
        GTEST_SKIP() << whyNot.toStdString();
    const QString tree = TestEnv::makeTempDir("ssh-metadata");
    const QString target = TestEnv::writeFile(tree + "/target.txt", "t");
    ASSERT_TRUE(QFile::link(target, tree + "/link"));
    const QString sshDir = AppPaths::SysConfDir() + "/ssh";
    // The rename below needs a free target name and an existing parent directory, so the old
    // directory is removed and the parent created first.
    QDir(sshDir).removeRecursively();
    QDir().mkpath(AppPaths::SysConfDir());
    ASSERT_TRUE(QDir().rename(server->MakeClientDir(true), sshDir));
    InstallSSHRootProbe<TSSHRootData>();
    TRootOptions::SetSource([] {
        TRootOptionValues values = TRootOptionValues::Defaults();
        values.OptionsExist = true;
        return values;
    });
    TRegUtils::SetKeyValue(SshTimeOutValue, 60000);

    TCustomRootData* local = Make(CacheRootRow(1, tree));
    // The root over SSH names the very directory of the local root, reached through the loopback
    // server. If its cache read the local file system by mistake, it would find the link and
    // return its target.
    QVariantList sshRow = CacheRootRow(2, "ssh://" + tree, "127.0.0.1");
    sshRow[rcSSH_SERVER_PORT] = server->Port();
    sshRow[rcSSH_USER_NAME] = server->User();
    sshRow[rcSSH_USER_PWD] = QString();
    TCustomRootData* ssh = Make(sshRow);
    TCustomRootData* merged = Make(CacheRootRow(3, "merged://Both"));
    ASSERT_TRUE(local && ssh && merged);
    // The host answers: the path is the same there.
    EXPECT_TRUE(ssh->IsAccessible(0)) << ssh->ErrorText().toStdString();

    for (TCustomRootData* root : {local, ssh, merged}) {
        SCOPED_TRACE(root->GetClassName().toStdString());
        // A new file for each root, so no metadata carries over from the root before.
        TFileDataHM file;
        file.SetRoot(root);
        file.SetName("link");
        file.SetParentPathCache(tree + "/");
        // The synchronous call comes first, then the asynchronous one; neither may return the
        // local target for the SSH or merged root.
        for (bool async : {false, true}) {
            const QString text =
                file.MetaDataCache().GetMetaData(file.GetFullPath(), vt_LinkTarget, async, true);
            EXPECT_EQ(text, root == local ? target : QString());
        }
        // The formatted column has to agree with the cache, so the display does not get round it
        // to the local file.
        EXPECT_EQ(file.GetFormattedString(vt_LinkTarget), root == local ? target : QString());
    }

    TRegUtils::DeleteKey(SshTimeOutValue);
    // The probe and the communicator are global, so both are reset for the tests that follow.
    TSSHRootData::SetProbe(nullptr);
    TUnixCommunicatorBase::SetGlobalCommunicator(nullptr);
    QDir(sshDir).removeRecursively();
    QDir(tree).removeRecursively();
}

} // namespace

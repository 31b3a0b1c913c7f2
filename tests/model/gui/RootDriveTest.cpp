// A root's drive facts (read on a worker, applied on the main thread while
// the program's options exist) and the start of the observing service.
#include "CustomRootData.h"
#include "MainThread.h"
#include "ProgramOptionsGuard.h"
#include "RegUtils.h"
#include "RootTestFixture.h"
#include "ServiceControl.h"
#include "SizeFormat.h"
#include "SystemUtils.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

namespace {

// A root with no more than the tests need. The path decides which volume is queried, and the
// server names decide whether the observing service is started here.
class TDriveRoot : public TCustomRootData {
public:
    explicit TDriveRoot(const QString& path, const QString& servers = QString())
        : TCustomRootData(nullptr, nullptr)
    {
        SetFullPath(path);
        fServerNames = servers;
    }
    TScanType GetScanType() const override { return TScanType::st_Windows; }
    QString GetPathDelimiter() const override { return QStringLiteral("/"); }
};

// Notes the name of each service it is asked to start and returns Answer, which is 0 unless a test
// sets it. The other calls return fixed values and change nothing, so Started holds only the start
// requests.
class TRecordingManager : public IServiceManager {
public:
    quint32 Start(const QString& name) override
    {
        Started << name;
        return Answer;
    }
    quint32 Stop(const QString&) override { return 0; }
    quint32 QueryState(const QString&) override { return 1; }
    quint32 Install(const TServiceUnit&) override { return 0; }
    quint32 Uninstall(const QString&) override { return 0; }
    quint32 Reconfigure(const TServiceUnit&) override { return 0; }
    TServiceStartType StartType(const QString&) override { return TServiceStartType(); }

    QStringList Started;
    quint32 Answer = 0;
};

using RootDriveTest = TRootTestFixture;

// The volume's used bytes as df counts them.
qint64 UsedAsDfCountsIt(const QString& pPath)
{
    struct statvfs st;
    if (statvfs(QFile::encodeName(pPath).constData(), &st) != 0)
        return -1;
    // The block counts are in units of f_frsize. f_bfree also holds the blocks reserved for the
    // superuser, so these count as free here. With 1000 blocks, 300 of them free, of 4096 bytes
    // each, 700 * 4096 = 2,867,200 bytes are used.
    return (qint64(st.f_blocks) - qint64(st.f_bfree)) * qint64(st.f_frsize);
}
// What other programs may write to the volume while a test reads it.
constexpr qint64 WritesMeanwhile = 256LL << 20;

} // namespace

TEST_F(RootDriveTest, WithoutTheProgramTheFactsAreReadAtOnce)
{
    const QString dir = TestEnv::makeTempDir("root-drive");
    TDriveRoot root(dir);
    const qint64 usedBefore = UsedAsDfCountsIt(dir);
    EXPECT_EQ(root.QueryVolumeInformation(), 0u);
    const qint64 usedAfter = UsedAsDfCountsIt(dir);
    // No options object is alive here, so the query has finished when it returns, and the state is
    // 1 without any events being processed.
    EXPECT_EQ(root.VolumeQueryState(), 1);
    EXPECT_GT(root.GetCapacityBytes(), 0);
    EXPECT_GE(root.GetFreeSpaceBytes(), 0);
    EXPECT_FALSE(root.GetFileSystemName().isEmpty());
    EXPECT_NEAR(root.GetFreePercent(),
                100.0 * double(root.GetFreeSpaceBytes()) / double(root.GetCapacityBytes()), 1e-9);
    const QString text = root.GetDriveInformation(TSizeFormat::Plain, "|");
    EXPECT_TRUE(text.startsWith("Drive: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("|Capacity: " + TSizeFormat::Plain.Format(root.GetCapacityBytes()) + "|"));
    EXPECT_TRUE(text.contains("|Free: "));
    EXPECT_TRUE(text.endsWith("Bytes per Cluster"));
    // Used is every block not free, as df counts it (other programs write
    // meanwhile: between the counts before and after).
    EXPECT_GE(root.GetUsedSpaceBytes(), std::min(usedBefore, usedAfter) - WritesMeanwhile);
    // The slack of 256 << 20 = 268,435,456 bytes widens the range at both ends. The smaller and
    // the larger count are picked because other programs may free space as well as use it between
    // the two.
    EXPECT_LE(root.GetUsedSpaceBytes(), std::max(usedBefore, usedAfter) + WritesMeanwhile);
    EXPECT_TRUE(text.contains("|Used: " + TSizeFormat::Plain.Format(root.GetUsedSpaceBytes()) + "|"))
        << text.toStdString();

    // A drive never read: the drive and the cluster, no empty fields.
    TDriveRoot unread(dir);
    EXPECT_EQ(unread.GetDriveInformation(TSizeFormat::Plain, "|"),
              "Drive: " + unread.GetDrive() + "|1 Bytes per Cluster");
    // A report reads it at once.
    unread.ReadVolumeDataForReport();
    EXPECT_GT(unread.GetUsedSpaceBytes(), 0);
    EXPECT_TRUE(unread.GetDriveInformation(TSizeFormat::Plain, "|").contains("|Used: "));
}

TEST_F(RootDriveTest, InTheProgramTheFactsArriveOnTheMainThread)
{
    // The guard must exist before the query and outlive the wait, because the facts are read on a
    // worker and applied later only while the options exist.
    const TProgramOptionsGuard options;
    int repaints = 0;
    // The invalidator is static and so shared by all roots. It counts its calls, and checks on
    // each one that it runs on the main thread.
    TCustomRootData::SetScansListInvalidator([&] {
        EXPECT_TRUE(MainThread::IsMainThread());
        ++repaints;
    });
    TDriveRoot root(TestEnv::makeTempDir("root-drive-async"));
    EXPECT_EQ(root.QueryVolumeInformation(), 0u);
    // While the worker reads, the texts are not there yet.
    EXPECT_EQ(root.GetVolumeName(), QString());
    QDeadlineTimer deadline(10000);
    while (root.VolumeQueryState() == 2 && !deadline.hasExpired()) {
        // The worker's result is applied on this thread, so events must be processed for it to
        // arrive. Sleeping alone would leave the state at 2 until the ten seconds are over.
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(root.VolumeQueryState(), 1);
    EXPECT_EQ(repaints, 1);
    EXPECT_GT(root.GetCapacityBytes(), 0);
    EXPECT_FALSE(root.GetFileSystemName().isEmpty());
    // The callback refers to the local repaints, so it must be taken out before this function
    // returns.
    TCustomRootData::SetScansListInvalidator(nullptr);
}

TEST_F(RootDriveTest, TheObservingServiceStartsOnlyOnThisComputer)
{
    // The test keeps its own share of the manager, to read and clear Started between the cases.
    auto manager = std::make_shared<TRecordingManager>();
    ServiceControlLayer::SetManager(manager);
    // No server names mean this computer, and its own name counts in upper case too. In the last
    // case another computer is named first, and nothing is started although this computer follows
    // in the list.
    struct {
        QString servers;
        bool started;
    } const cases[] = {
        {"", true},
        {TSystem::GetComputerName().toUpper(), true},
        {"another-computer;" + TSystem::GetComputerName(), false},
    };
    for (const auto& c : cases) {
        manager->Started.clear();
        TDriveRoot root("/srv", c.servers);
        root.StartObservingServiceIfNotRunning();
        EXPECT_EQ(manager->Started, c.started ? QStringList{"Harrowmere_Agent"} : QStringList())
            << c.servers.toStdString();
    }
    // The manager is set for the whole process, so it is taken out again before other tests run.
    ServiceControlLayer::SetManager(nullptr);
}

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
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The smallest concrete root: it supplies the scan kind and delimiter and passes null for both
// base arguments, so it has neither list nor row behind it.
class TDriveRoot : public TCustomRootData {
public:
    explicit TDriveRoot(const QString& path, const QString& servers = QString())
        : TCustomRootData(nullptr, nullptr)
    {
        SetFullPath(path);
        // Written straight into the field, since no row is loaded that could bring the server
        // names.
        fServerNames = servers;
    }
    TScanType GetScanType() const override { return TScanType::st_Windows; }
    QString GetPathDelimiter() const override { return QStringLiteral("/"); }
};

class TRecordingManager : public IServiceManager {
public:
    quint32 Start(const QString& name) override
    {
        Started << name;
        return Answer;
    }
    quint32 Stop(const QString&) override { return 0; }
    // The same state is reported for whatever service is asked about, and it is one that lets the
    // start go ahead in the cases expecting it.
    quint32 QueryState(const QString&) override { return 1; }
    quint32 Install(const TServiceUnit&) override { return 0; }
    quint32 Uninstall(const QString&) override { return 0; }
    quint32 Reconfigure(const TServiceUnit&) override { return 0; }
    TServiceStartType StartType(const QString&) override { return TServiceStartType(); }

    QStringList Started;
    quint32 Answer = 0;
};

using RootDriveTest = TRootTestFixture;

} // namespace

TEST_F(RootDriveTest, WithoutTheProgramTheFactsAreReadAtOnce)
{
    const QString dir = TestEnv::makeTempDir("root-drive");
    TDriveRoot root(dir);
    // With no options object the reading is over when this returns, so state and sizes can be
    // checked without running an event loop.
    EXPECT_EQ(root.QueryVolumeInformation(), 0u);
    EXPECT_EQ(root.VolumeQueryState(), 1);
    EXPECT_GT(root.GetCapacityBytes(), 0);
    EXPECT_GE(root.GetFreeSpaceBytes(), 0);
    EXPECT_FALSE(root.GetFileSystemName().isEmpty());
    // The share is on a scale of 0 to 100: 25 bytes free of 200 would give 12.5.
    EXPECT_NEAR(root.GetFreePercent(),
                100.0 * double(root.GetFreeSpaceBytes()) / double(root.GetCapacityBytes()), 1e-9);
    const QString text = root.GetDriveInformation(TSizeFormat::Plain, "|");
    EXPECT_TRUE(text.startsWith("Drive: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("|Capacity: " + TSizeFormat::Plain.Format(root.GetCapacityBytes()) + "|"));
    EXPECT_TRUE(text.contains("|Free: "));
    EXPECT_TRUE(text.endsWith("Bytes per Cluster"));

    // A drive never read: the drive and an empty capacity, then the cluster.
    TDriveRoot unread(dir);
    EXPECT_EQ(unread.GetDriveInformation(TSizeFormat::Plain, "|"),
              "Drive: " + unread.GetDrive() + "|Capacity: |1 Bytes per Cluster");
}

TEST_F(RootDriveTest, InTheProgramTheFactsArriveOnTheMainThread)
{
    // Declared before the root, so it is destroyed after it and the options outlast the root.
    const TProgramOptionsGuard options;
    int repaints = 0;
    TCustomRootData::SetScansListInvalidator([&] {
        EXPECT_TRUE(MainThread::IsMainThread());
        ++repaints;
    });
    TDriveRoot root(TestEnv::makeTempDir("root-drive-async"));
    EXPECT_EQ(root.QueryVolumeInformation(), 0u);
    // While the worker reads, the texts are not there yet.
    EXPECT_EQ(root.GetVolumeName(), QString());
    QDeadlineTimer deadline(10000);
    // The result is applied on this thread, so events have to be processed here; merely sleeping
    // would leave the state at 2. The ten-second deadline keeps a lost result from hanging the
    // test.
    while (root.VolumeQueryState() == 2 && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(root.VolumeQueryState(), 1);
    EXPECT_EQ(repaints, 1);
    EXPECT_GT(root.GetCapacityBytes(), 0);
    EXPECT_FALSE(root.GetFileSystemName().isEmpty());
    // The callback is static and refers to the local repaints, so it must be gone before this
    // function returns.
    TCustomRootData::SetScansListInvalidator(nullptr);
}

TEST_F(RootDriveTest, TheObservingServiceStartsOnlyOnThisComputer)
{
    auto manager = std::make_shared<TRecordingManager>();
    ServiceControlLayer::SetManager(manager);
    // The own name matches in upper case too. A list that puts another computer first starts
    // nothing, although this computer is also in it.
    struct {
        QString servers;
        bool started;
    } const cases[] = {
        {"", true},
        {TSystem::GetComputerName().toUpper(), true},
        {"another-computer;" + TSystem::GetComputerName(), false},
    };
    for (const auto& c : cases) {
        // One manager serves all the cases, so the names of the previous round have to go first.
        manager->Started.clear();
        TDriveRoot root("/srv", c.servers);
        root.StartObservingServiceIfNotRunning();
        EXPECT_EQ(manager->Started, c.started ? QStringList{"Harrowmere_Agent"} : QStringList())
            << c.servers.toStdString();
    }
    ServiceControlLayer::SetManager(nullptr);
}

// Snapshots on a loop-mounted btrfs image (the tests run as root): the
// subvolume "data" with two snapshots below "snaps", the file system's top
// mounted at "top" and "data" alone at "live". The provider lists a path's
// snapshots, the path test knows snapshot paths, and absolute link targets
// found in a snapshot point into it.
#include "FileHelpers.h"
#include "Path.h"
#include "ShadowCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace ShadowCopyTesting {

// Runs the program; its output when it failed, else empty.
QString RunTool(const QString& pProgram, const QStringList& pArguments, QString* pOutput = nullptr)
{
    QProcess process;
    // Tools report failures on the error channel; merged, that text becomes part of the returned
    // reason.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(pProgram, pArguments);
    // A program that could not be started ends here as well, since waiting for a process that is
    // not running returns false.
    if (!process.waitForFinished(60000))
        return pProgram + QStringLiteral(" did not finish");
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (pOutput)
        *pOutput = output;
    // The exit code means something only after a normal exit, so both are tested. The returned
    // text starts with the program's name and so is not empty even if the program printed nothing,
    // which callers rely on to tell failure from success.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return pProgram + QStringLiteral(": ") + output;
    return QString();
}

void Write(const QString& pPath, const QByteArray& pText)
{
    // Everything before the last slash: "/a/b/c.txt" gives "/a/b".
    QDir().mkpath(pPath.section(u'/', 0, -2));
    QFile file(pPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pText);
}

// The arguments come in the order of symlink: first the text the link holds, then where the link
// lies. The target need not exist, and some of the links made here point to places that appear
// later or go away.
void Link(const QString& pTarget, const QString& pLink)
{
    ASSERT_EQ(::symlink(pTarget.toLocal8Bit().constData(), pLink.toLocal8Bit().constData()), 0) << pLink.toStdString();
}

// Another effective user for the calling process while it lives.
class TActingAsNobody {
public:
    // Changes the effective user alone. The real user stays root, so the destructor can switch
    // back; meanwhile the kernel withholds root's effective capabilities.
    TActingAsNobody() { fActing = ::seteuid(65534) == 0; }
    ~TActingAsNobody()
    {
        // Going on as the wrong user would make later tests fail for no visible reason and leave
        // the image mounted, so the run ends here.
        if (fActing && ::seteuid(0) != 0)
            std::abort();
    }
    bool fActing = false;
};

// The image is built once and shared by the tests through static fields. A setup step that fails
// leaves its reason in sRefused and returns, and SetUp then skips each test with that reason.
// sDevice and sMounts are filled only after the matching step has succeeded, so the teardown
// undoes just what was reached.
class ShadowCopyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (::geteuid() != 0) {
            sRefused = QStringLiteral("the tests mount a btrfs image and need root");
            return;
        }
        sDir = new QTemporaryDir(QStringLiteral("/tmp/hm-snapshots-XXXXXX"));
        // Open to every user: the tests also look as an unprivileged one.
        QFile::setPermissions(sDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                QFile::ExeGroup);
        sBase = sDir->path();
        const QString image = sBase + "/btrfs.img";
        QFile file(image);
        // Sets the size to 134217728 bytes without writing any data; mkfs.btrfs then works on the
        // plain file.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(128) << 20)) {
            sRefused = QStringLiteral("no image file");
            return;
        }
        file.close();
        QDir().mkpath(sBase + "/top");
        QDir().mkpath(sBase + "/live");
        QString device;
        sRefused = RunTool("mkfs.btrfs", {"-q", image});
        if (sRefused.isEmpty())
            sRefused = RunTool("losetup", {"--find", "--show", image}, &device);
        if (!sRefused.isEmpty())
            return;
        // Taken over only after the check: when losetup fails, its message is in the output
        // variable, and the teardown would take that for a device to detach.
        sDevice = device;
        sRefused = RunTool("mount", {sDevice, sBase + "/top"});
        if (!sRefused.isEmpty())
            return;
        sMounts << sBase + "/top";
        const QString top = sBase + "/top";
        // A subvolume, not a plain folder: btrfs takes snapshots of subvolumes, and the later
        // mount with subvol=data needs one too.
        sRefused = RunTool("btrfs", {"-q", "subvolume", "create", top + "/data"});
        if (!sRefused.isEmpty())
            return;
        // These files and links have to exist before the snapshots are made, as a snapshot keeps
        // the state of its moment.
        Write(top + "/data/sub/file.txt", "live");
        Write(top + "/data/other/target.txt", "target");
        Write(top + "/data/gone/old.txt", "gone since");
        Link(top + "/data/other/target.txt", top + "/data/sub/abs");
        // Names the file through a mount that does not exist yet, which a link allows. It leads to
        // the same file as "abs" by another route.
        Link(sBase + "/live/other/target.txt", top + "/data/sub/viaLive");
        Link(top + "/data/gone/old.txt", top + "/data/sub/toGone");
        Link("../other/target.txt", top + "/data/sub/rel");
        Link("/etc/hostname", top + "/data/sub/out");
        Link(top + "/data/sub", top + "/data/subLink");
        QDir().mkpath(top + "/snaps");
        // Two seconds of slack here and in sAfter allow for rounding when creation times are
        // compared.
        sBefore = QDateTime::currentDateTime().addSecs(-2);
        // Made first and read-only, while the second one is writable, so the tests see both kinds
        // and a known order of age.
        sRefused = RunTool("btrfs", {"-q", "subvolume", "snapshot", "-r", top + "/data", top + "/snaps/monday"});
        if (sRefused.isEmpty())
            sRefused = RunTool("btrfs", {"-q", "subvolume", "snapshot", top + "/data", top + "/snaps/tuesday"});
        // Shows the subvolume alone, so the folder "snaps" cannot be reached below this mount.
        if (sRefused.isEmpty())
            sRefused = RunTool("mount", {"-o", "subvol=data", sDevice, sBase + "/live"});
        if (!sRefused.isEmpty())
            return;
        sMounts << sBase + "/live";
        sAfter = QDateTime::currentDateTime().addSecs(2);
        // Removed only now, so the folder lives on in both snapshots but not in the live tree.
        QDir(top + "/data/gone").removeRecursively();
        // Added after the snapshots, so neither of them contains this link.
        Link(top + "/snaps/monday", top + "/data/sub/toSnapshot");
    }
    static void TearDownTestSuite()
    {
        // Undone in reverse order of mounting. A mount that is still in use refuses a plain umount
        // and is detached lazily instead.
        for (auto it = sMounts.crbegin(); it != sMounts.crend(); ++it)
            if (!RunTool("umount", {*it}).isEmpty())
                RunTool("umount", {"-l", *it});
        // The loop device can be released only once nothing is mounted from it.
        if (!sDevice.isEmpty())
            RunTool("losetup", {"-d", sDevice});
        // Comes last, since the image and the mount points lie in this folder and deleting it
        // removes its contents recursively.
        delete sDir;
        sDir = nullptr;
        sMounts.clear();
        sDevice.clear();
    }
    void SetUp() override
    {
        if (!sRefused.isEmpty())
            GTEST_SKIP() << "no btrfs image here: " << sRefused.toStdString();
        // As every program's start-up does.
        TBtrfsShadowCopyProvider::RegisterWithFactory();
    }

    // Reads sBase at the time of the call, as the folder's name is not known before the suite's
    // setup has run.
    static QString Top() { return sBase + "/top"; }

    static inline QTemporaryDir* sDir = nullptr;
    static inline QString sBase;
    static inline QString sDevice;
    static inline QStringList sMounts;
    static inline QString sRefused;
    static inline QDateTime sBefore;
    static inline QDateTime sAfter;
};

// A path is taken apart into the place of its subvolume and the rest below it, and the rest is
// then looked for in each snapshot. So "live/sub/" has the rest "sub" and yields
// "snaps/monday/sub", reported below "top", where the snapshots can be reached.
TEST_F(ShadowCopyTest, ListsTheSnapshotsOfThePathsSubvolumeOldestFirst)
{
    struct Case {
        QString path;
        QString drive;          // where the source is reached from the path
        QStringList copies;     // below Top()
    };
    const QString snaps = Top() + "/snaps/";
    const Case cases[] = {
        {Top() + "/data", Top() + "/data", {snaps + "monday", snaps + "tuesday"}},
        {Top() + "/data/sub/file.txt", Top() + "/data", {snaps + "monday/sub/file.txt", snaps + "tuesday/sub/file.txt"}},
        // The same subvolume through its own mount.
        {sBase + "/live/sub/", sBase + "/live", {snaps + "monday/sub", snaps + "tuesday/sub"}},
        // A path that no longer exists still has its place in the snapshots.
        {Top() + "/data/gone/old.txt", Top() + "/data", {snaps + "monday/gone/old.txt", snaps + "tuesday/gone/old.txt"}},
        // Through a link to a folder: where the folder lies.
        {Top() + "/data/subLink/file.txt", Top() + "/data", {snaps + "monday/sub/file.txt", snaps + "tuesday/sub/file.txt"}},
        // A snapshot has no snapshots of its own; the top has none either.
        {snaps + "monday/sub", snaps + "monday", {}},
        {Top(), Top(), {}},
    };
    for (const Case& c : cases) {
        TShadowCopyProviderPtr provider = TShadowCopyProviderFactory::CreateShadowCopyProvider(c.path);
        const TShadowCopyList copies = provider->GetShadowCopies(c.path);
        QStringList paths;
        for (const TShadowCopy& copy : copies) {
            paths << copy.GetPath();
            EXPECT_EQ(copy.GetDriveLetter(), c.drive) << c.path.toStdString();
            // The stored value counts days, so the difference to the Unix epoch times 86400000
            // gives milliseconds: half a day is 43200000. Rounding removes the small error of the
            // double. UTC is used only to get date and time out without a shift by the time zone.
            const QDateTime made = QDateTime::fromMSecsSinceEpoch(
                qint64(std::llround((copy.GetDateTime() - UnixDateDelta) * 86400000.0)), Qt::UTC);
            // The stored value is local time: compare it as such.
            const QDateTime local(made.date(), made.time(), Qt::LocalTime);
            EXPECT_TRUE(local >= sBefore && local <= sAfter) << local.toString().toStdString();
        }
        // Compares the order too, so a list with the newest snapshot first would fail.
        EXPECT_EQ(paths, c.copies) << c.path.toStdString();
    }
}

// The answer depends on where the path itself lies, not on where a link leads, and a missing last
// part is judged by its folder.
TEST_F(ShadowCopyTest, PathsInsideSnapshotsAreShadowCopiesAlsoForOtherUsers)
{
    const QString snaps = Top() + "/snaps/";
    const std::pair<QString, bool> cases[] = {
        {snaps + "monday", true},
        {snaps + "tuesday/sub/file.txt", true},
        {snaps + "monday/sub/abs", true},     // the link itself lies in the snapshot
        {snaps + "monday/sub/missing", true}, // its folder does
        {Top() + "/data/sub/file.txt", false},
        {Top() + "/data/sub/toSnapshot", false}, // a link to a snapshot lies outside it
        {sBase + "/live/sub", false},
        {Top(), false},
        {Top() + "/snaps", false},
        {QStringLiteral("/tmp"), false},
        {QStringLiteral("relative/path"), false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(TPath::IsShadowCopy(path), expected) << path.toStdString();
    TActingAsNobody nobody;
    ASSERT_TRUE(nobody.fActing);
    // Tuesday is the writable snapshot, so being read-only cannot be what marks a snapshot.
    EXPECT_TRUE(TPath::IsShadowCopy(snaps + "tuesday/sub/file.txt"));
    EXPECT_FALSE(TPath::IsShadowCopy(Top() + "/data/sub/file.txt"));
}

// A target below the snapshot's source gets the source's root replaced by the snapshot's:
// "top/data/other/target.txt" read in monday becomes "top/snaps/monday/other/target.txt". Targets
// outside the source, such as /etc/hostname, and links in the live tree keep their text. A
// relative target is joined to the link's folder and its ".." stays.
TEST_F(ShadowCopyTest, AbsoluteLinkTargetsInASnapshotPointIntoIt)
{
    const QString monday = Top() + "/snaps/monday";
    const std::pair<QString, QString> cases[] = {
        {monday + "/sub/abs", monday + "/other/target.txt"},
        // The source reached through its other mount.
        {monday + "/sub/viaLive", monday + "/other/target.txt"},
        // The target is gone from the live tree but not from the snapshot.
        {monday + "/sub/toGone", monday + "/gone/old.txt"},
        {monday + "/sub/rel", monday + "/sub/../other/target.txt"},
        {monday + "/sub/out", QStringLiteral("/etc/hostname")},
        {Top() + "/data/sub/abs", Top() + "/data/other/target.txt"},
        {Top() + "/snaps/tuesday/sub/abs", Top() + "/snaps/tuesday/other/target.txt"},
    };
    for (const auto& [link, expected] : cases) {
        QString target;
        EXPECT_TRUE(IOGetLinkTarget(link, false, target)) << link.toStdString();
        EXPECT_EQ(target, expected) << link.toStdString();
    }
    // Without the rights to read the subvolumes the target stays as written.
    TActingAsNobody nobody;
    ASSERT_TRUE(nobody.fActing);
    QString target;
    // The call still succeeds: lacking rights cost the redirection into the snapshot, not the
    // target itself.
    EXPECT_TRUE(IOGetLinkTarget(monday + "/sub/abs", false, target));
    EXPECT_EQ(target, Top() + "/data/other/target.txt");
}

TEST_F(ShadowCopyTest, ProviderRefusesOtherUsersOtherFileSystemsAndNetworkPaths)
{
    // Turns the outcome into a text, so that a missing exception shows up as "no failure" in the
    // comparison.
    auto failure = [](const QString& pPath) {
        try {
            TShadowCopyProviderFactory::CreateShadowCopyProvider(pPath);
        } catch (const EShadowCopyException& e) {
            return e.Message();
        }
        return QStringLiteral("no failure");
    };
    QString type;
    // The type of the file system below /tmp differs between machines and is part of the expected
    // message, so it is asked for first.
    ASSERT_EQ(RunTool("findmnt", {"-n", "-o", "FSTYPE", "--target", sBase}, &type), QString());
    // On btrfs the provider could serve the image file itself, and the refusal below would not
    // come.
    ASSERT_NE(type, "btrfs");
    EXPECT_EQ(failure(sBase + "/btrfs.img"),
              "\"" + sBase + "/btrfs.img\" lies on a file system of type " + type +
                  ", which keeps no snapshots here (only btrfs does).");
    EXPECT_EQ(failure("//server/share/x"), "\"//server/share/x\" is a network path; no snapshot provider serves it.");
    // Stands after the other checks because the change of user lasts to the end of the scope.
    TActingAsNobody nobody;
    ASSERT_TRUE(nobody.fActing);
    EXPECT_EQ(failure(Top() + "/data"), "Administrator privileges required.");
}

TEST_F(ShadowCopyTest, FactoryTriesKindsByPriorityAndKeepsTheLastReason)
{
    QStringList tried;
    auto kind = [&](const QString& pName, bool pServes, const QString& pReason) {
        TShadowCopyProviderClass c;
        c.ClassName = pName;
        // Only the list is captured by reference. The other values are copied, since the function
        // is called long after the lambda's parameters are gone; the kinds must be unregistered
        // before the list is.
        c.TryCreateInstance = [&tried, pName, pServes, pReason](const QString&, TShadowCopyProviderPtr& pInstance,
                                                                QString& pOut) {
            tried << pName;
            // Without a reason the output stays untouched, so the reason of an earlier kind is
            // kept.
            if (pServes)
                pInstance = std::make_unique<TBtrfsShadowCopyProvider>();
            else if (!pReason.isEmpty())
                pOut = pReason;
            return pServes;
        };
        return c;
    };
    // The lowest priority is registered first, which shows that priority decides and not the order
    // of registration. The two kinds with 10 keep the order in which they were registered.
    TShadowCopyProviderFactory::RegisterClass(kind("Low", false, "low says no"), -1);
    TShadowCopyProviderFactory::RegisterClass(kind("High", false, "high says no"), 10);
    TShadowCopyProviderFactory::RegisterClass(kind("AlsoHigh", false, QString()), 10);
    // Every kind fails on a file of another file system; the last reason stays.
    try {
        TShadowCopyProviderFactory::CreateShadowCopyProvider(sBase + "/btrfs.img");
        ADD_FAILURE() << "no failure";
    } catch (const EShadowCopyException& e) {
        // The btrfs provider from SetUp refuses this file too, but Low with its -1 has its turn
        // after it and so gives the final reason.
        EXPECT_EQ(e.Message(), "low says no");
    }
    EXPECT_EQ(tried, (QStringList{"High", "AlsoHigh", "Low"}));
    // The first that serves wins.
    tried.clear();
    EXPECT_TRUE(TShadowCopyProviderFactory::CreateShadowCopyProvider(Top() + "/data"));
    // Low is not asked here: both high kinds decline, and then the btrfs provider serves the path
    // before -1 is reached.
    EXPECT_EQ(tried, (QStringList{"High", "AlsoHigh"}));
    // The registry outlives the test, and the functions in it refer to the local list.
    for (const char* name : {"Low", "High", "AlsoHigh"})
        TShadowCopyProviderFactory::UnregisterClass(name);
    tried.clear();
    EXPECT_TRUE(TShadowCopyProviderFactory::CreateShadowCopyProvider(Top() + "/data"));
    EXPECT_TRUE(tried.isEmpty());
}

} // namespace ShadowCopyTesting

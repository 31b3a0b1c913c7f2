/*
 * Watches real folders and also feeds events in by hand, then looks at what reaches the handlers.
 * Events from disk arrive with a delay and are awaited with waitFor, while those passed to Notify
 * are expected at once. What gets through depends on the event filter, on recent repeats and on
 * the registered paths. The last part runs a folder enumerator on the thread pool, which reports
 * the objects it finds through the same notifier.
 */
#include "ShellChangeNotifier.h"
#include "Fernwicket.h"
#include "MountTable.h"
#include "PoolTestSupport.h"
#include "ShellFolderEnumeratorWorkItem.h"
#include "TestEnv.h"
#include "WorkerThreadPool.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

// Holds copies, since the handler gets its paths by reference.
struct Event {
    TNotificationEvent Kind;
    QString Path1;
    QString Path2;
};

class ShellChangeNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir(QStringLiteral("notify"));
        QDir().mkpath(dir + "/one/two");
        // The notifier starts without a path and is not enabled here, so each test chooses the
        // order of AddPath and SetEnabled itself.
        notifier = std::make_unique<TKovShellChangeNotifier>();
        notifier->OnChange = [this](TKovShellChangeNotifier*, TNotificationEvent e, const QString& p1,
                                    const QString& p2) {
            events.push_back({e, p1, p2});
        };
    }
    void TearDown() override
    {
        // The notifier goes before the tree, so that deleting the folder is not watched any more.
        notifier.reset();
        QDir(dir).removeRecursively();
    }
    bool waitFor(TNotificationEvent kind, const QString& path)
    {
        return WaitUntil([&] {
            // Searches everything recorded so far, not just what is new. An event that came before
            // the call counts, and a second wait for the same kind and path would succeed at once.
            for (const Event& e : events)
                if (e.Kind == kind && e.Path1 == path)
                    return true;
            return false;
        });
    }
    QString dir;
    std::unique_ptr<TKovShellChangeNotifier> notifier;
    std::vector<Event> events;
};

TEST_F(ShellChangeNotifierTest, ReportsChangesTwoLevelsDownWithPaths)
{
    notifier->AddPath(dir);
    notifier->SetEnabled(true);
    const QString deep = dir + "/one/two";
    TestEnv::writeFile(deep + "/f.txt", "hello");
    // One write gives two events, the creation and then the change of content.
    EXPECT_TRUE(waitFor(TNotificationEvent::neFileCreate, deep + "/f.txt"));
    EXPECT_TRUE(waitFor(TNotificationEvent::neFileChange, deep + "/f.txt"));
    ASSERT_EQ(::chmod(QFile::encodeName(deep + "/f.txt").constData(), 0600), 0);
    EXPECT_TRUE(waitFor(TNotificationEvent::neAttributesChange, deep + "/f.txt"));
    ASSERT_TRUE(QFile::rename(deep + "/f.txt", deep + "/g.txt"));
    EXPECT_TRUE(waitFor(TNotificationEvent::neFileRename, deep + "/f.txt"));
    // A rename is a single event with the old name first and the new one second. Using back()
    // relies on no other event having followed it.
    EXPECT_EQ(events.back().Path2, deep + "/g.txt");
    ASSERT_TRUE(QFile::remove(deep + "/g.txt"));
    EXPECT_TRUE(waitFor(TNotificationEvent::neFileDelete, deep + "/g.txt"));
    // A folder made now is watched as well.
    ASSERT_TRUE(QDir().mkpath(deep + "/three"));
    EXPECT_TRUE(waitFor(TNotificationEvent::neFolderCreate, deep + "/three"));
    // Written only after the folder's own event has arrived, so the notifier already knows the
    // folder by then.
    TestEnv::writeFile(deep + "/three/h", "x");
    EXPECT_TRUE(waitFor(TNotificationEvent::neFileCreate, deep + "/three/h"));
}

TEST_F(ShellChangeNotifierTest, RepeatsWithinASecondAreDropped)
{
    notifier->SetEnabled(true);
    notifier->AddPath(dir);
    notifier->Notify(TNotificationEvent::neFileCreate, dir + "/one", QString());
    notifier->Notify(TNotificationEvent::neFileCreate, dir + "/one", QString());
    EXPECT_EQ(events.size(), 1u);
    // Another kind of event for the same path is not a repeat and passes.
    notifier->Notify(TNotificationEvent::neFileDelete, dir + "/one", QString());
    EXPECT_EQ(events.size(), 2u);
    // The desktop is exempt.
    notifier->Notify(TNotificationEvent::neFolderUpdate, QDir::homePath() + "/Desktop", QString());
    notifier->Notify(TNotificationEvent::neFolderUpdate, QDir::homePath() + "/Desktop", QString());
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(ShellChangeNotifierTest, FilterAndFolderUpdates)
{
    notifier->SetEnabled(true);
    notifier->AddPath(dir);
    // The path is a folder, so its file change is turned into a folder update before the filter is
    // applied. Filtering out folder updates therefore stops this call as well.
    notifier->SetEventFilter(DefaultEventFilter & ~NotificationEvent(TNotificationEvent::neFolderUpdate));
    notifier->Notify(TNotificationEvent::neFileChange, dir + "/one", QString());
    EXPECT_TRUE(events.empty());
    notifier->SetEventFilter(DefaultEventFilter);
    // The same call as before, well within a second, still passes: an event stopped by the filter
    // is not remembered as a repeat.
    notifier->Notify(TNotificationEvent::neFileChange, dir + "/one", QString());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Kind, TNotificationEvent::neFolderUpdate);
    // Old and new name are the same, so there is nothing to report.
    notifier->Notify(TNotificationEvent::neFolderRename, dir + "/one", dir + "/one");
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(ShellChangeNotifierTest, PlaceholderAndRegistrations)
{
    notifier->SetEnabled(true);
    ASSERT_EQ(notifier->Directories().Count(), 1);
    // Enabling without a path puts in an empty entry, which counts as a registration. The first
    // real path takes its place, so the count stays at 1.
    EXPECT_EQ(notifier->Directories()[0], QString());
    EXPECT_EQ(notifier->RegistrationCount(), 1);
    notifier->AddPath(dir);
    EXPECT_EQ(notifier->Directories().Count(), 1);
    EXPECT_EQ(notifier->Directories()[0], dir);
    notifier->SetPIDL(TKovItemIdList::CreateFromPath(dir + "/one"));
    // The item set with SetPIDL is registered in addition to the paths, and setting null removes
    // just that one.
    EXPECT_EQ(notifier->RegistrationCount(), 2);
    notifier->SetPIDL(nullptr);
    EXPECT_EQ(notifier->RegistrationCount(), 1);
    notifier->SetEnabled(false);
    EXPECT_EQ(notifier->RegistrationCount(), 0);

    TKovShellChangeNotifier other;
    other.OnChangePIDL = [](auto...) {};
    other.SetEnabled(true);
    // With only OnChangePIDL set and no path or item given, enabling registers nothing.
    EXPECT_EQ(other.RegistrationCount(), 0);
    int found = 0;
    other.OnChangePIDL = [&](auto...) { ++found; };
    other.SetEnabled(false);
    // An item found is passed on even though the notifier is disabled.
    other.ItemFound(TKovItemIdList::CreateFromPath(dir), TNotificationEvent::neFolderCreate);
    EXPECT_EQ(found, 1);
}

} // namespace

namespace {

// A slow folder (the Network) is enumerated on the pool; its objects reach
// OnChangePIDL as created items, pass after pass until the count stops growing.
TEST(ShellFolderEnumeratorTest, SlowFoldersArriveThroughTheNotifier)
{
    // The cifs mount is what gives the Network folder its content: one server, "fileserver".
    TMountTable::SetFixture("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                            "2 1 0:50 / /mnt/share rw - cifs //fileserver/data rw\n");
    TKovShellChangeNotifier notifier;
    std::vector<QString> found;
    notifier.OnChangePIDL = [&](TKovShellChangeNotifier*, TNotificationEvent e, const IItemIdList& p1,
                                const IItemIdList&) {
        EXPECT_EQ(e, TNotificationEvent::neFolderCreate);
        found.push_back(p1->Path());
    };
    TFernwicket network;
    network.SetSpecialFolder(TKovShellFolder::SF_NETWORK);
    ASSERT_TRUE(network.FolderIdList()->IsSlow());
    // The work item gets plain pointers to the notifier and the folder, so both must live until
    // the pool is idle. The wait below makes sure of that.
    auto item = std::make_shared<TShellFolderEnumeratorWorkItem>(&notifier, &network);
    item->PassDelay = 5;
    GlobalThreadPool().AddWorkItem(item);
    ASSERT_TRUE(WaitUntil([] { return !GlobalThreadPool().WorkActive(); }));
    // One server, found in each of the four passes.
    EXPECT_EQ(found, std::vector<QString>(4, QStringLiteral("//fileserver")));
    // There is no fixture class here, so the test clears the mount table itself.
    TMountTable::ClearFixture();
}

} // namespace

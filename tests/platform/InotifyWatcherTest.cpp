#include "InotifyWatcher.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

int inotifyDescriptors()
{
    int count = 0;
    for (const QFileInfo& fd :
         QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().contains("inotify"))
            ++count;
    return count;
}

bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

TEST(InotifyWatcherTest, FollowsTheTreeAndRenamedFolders)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("inotify"));
    QDir().mkpath(dir + "/a/b");
    const int before = inotifyDescriptors();
    {
        TInotifyWatcher watcher;
        std::vector<TInotifyWatcher::TEvent> events;
        watcher.OnEvent = [&](const TInotifyWatcher::TEvent& e) { events.push_back(e); };
        ASSERT_TRUE(watcher.AddTop(dir, true));
        EXPECT_EQ(watcher.WatchCount(), 3);
        EXPECT_FALSE(watcher.AddTop(dir + "/missing", true));
        ASSERT_TRUE(QDir().rename(dir + "/a", dir + "/z"));
        ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
        EXPECT_EQ(events[0].Kind, TInotifyWatcher::TChange::Renamed);
        EXPECT_TRUE(events[0].IsFolder);
        EXPECT_EQ(events[0].Path2, dir + "/z");
        // Events below the renamed folder carry its new path.
        TestEnv::writeFile(dir + "/z/b/f", "x");
        ASSERT_TRUE(waitFor([&] {
            for (const auto& e : events)
                if (e.Kind == TInotifyWatcher::TChange::Modified)
                    return true;
            return false;
        }));
        EXPECT_EQ(events.back().Path, dir + "/z/b/f");
        // A folder moved out of the tree is no longer watched.
        ASSERT_TRUE(QDir().rename(dir + "/z", TestEnv::root() + "/moved-out"));
        ASSERT_TRUE(waitFor([&] { return watcher.WatchCount() == 1; }));
        EXPECT_EQ(events.back().Kind, TInotifyWatcher::TChange::Deleted);
        EXPECT_EQ(inotifyDescriptors(), before + 1);
    }
    EXPECT_EQ(inotifyDescriptors(), before);
    QDir(dir).removeRecursively();
    QDir(TestEnv::root() + "/moved-out").removeRecursively();
}

// The folders below a recursive top are walked on a thread of the
// watcher's own: AddTop returns with the top and its first folders (breadth
// first) watched, the owner's events bring the rest, and a change in the
// deepest folder is reported once the walk has ended. A watcher that goes
// while it walks ends the walk.
TEST(InotifyWatcherTest, WalksTheFoldersBelowATopOffTheCallersThread)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("inotify-walk"));
    // 40 folders of 10 folders each, and one chain 30 deep.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 10; ++j)
            ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/f%1/g%2").arg(i).arg(j)));
    QString deep = dir;
    for (int i = 0; i < 30; ++i)
        deep += QStringLiteral("/d%1").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    const int folders = 1 + 40 * 11 + 30;
    const int before = inotifyDescriptors();
    {
        TInotifyWatcher watcher;
        std::vector<TInotifyWatcher::TEvent> events;
        watcher.OnEvent = [&](const TInotifyWatcher::TEvent& e) { events.push_back(e); };
        ASSERT_TRUE(watcher.AddTop(dir, true));
        // The rest is taken over only when the owner's loop runs.
        EXPECT_GE(watcher.WatchCount(), 1 + TInotifyWatcher::WatchedAtOnce);
        EXPECT_LT(watcher.WatchCount(), folders);
        ASSERT_TRUE(waitFor([&] { return !watcher.Walking() && watcher.WatchCount() == folders; }))
            << watcher.WatchCount();
        TestEnv::writeFile(deep + "/f", "x");
        ASSERT_TRUE(waitFor([&] {
            for (const auto& e : events)
                if (e.Kind == TInotifyWatcher::TChange::Modified && e.Path == deep + "/f")
                    return true;
            return false;
        }));
    }
    {
        TInotifyWatcher watcher;
        ASSERT_TRUE(watcher.AddTop(dir, true));
    }
    EXPECT_EQ(inotifyDescriptors(), before);
    QDir(dir).removeRecursively();
}

} // namespace

/*
 * Checks TPrivilege against the real Linux capabilities: they are switched off and on, and both
 * the reported state and the effect on a closed folder are compared. Work that changes
 * capabilities runs in short-lived threads, because Linux keeps these sets per thread and the
 * changes then end with the thread. The fixture skips a test when the process may not use the two
 * file-access capabilities, and it resets the tick source and the stamp, which the whole process
 * shares.
 */
#include "Privileges.h"

#include "SysErrors.h"
#include "TestEnv.h"
#include "UserAccounts.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace {

// Capability sets belong to a thread on Linux, so whatever the work drops is gone with this thread
// and the main one stays as it was. The join also keeps locals captured by reference alive for as
// long as the work runs.
void onThread(const std::function<void()>& work)
{
    std::thread t(work);
    t.join();
}

// Asks the permitted set, not the effective one: a capability that is switched off at present can
// still be switched on again while it is permitted.
bool permitted(cap_value_t cap)
{
    cap_t state = cap_get_proc();
    cap_flag_value_t v = CAP_CLEAR;
    cap_get_flag(state, cap, CAP_PERMITTED, &v);
    cap_free(state);
    return v == CAP_SET;
}

// Clears both sets together, since the kernel rejects a state whose effective set holds something
// the permitted set lacks. The thread cannot take the capability back afterwards, so this belongs
// inside onThread.
void dropFromPermitted(cap_value_t cap)
{
    cap_t state = cap_get_proc();
    cap_set_flag(state, CAP_EFFECTIVE, 1, &cap, CAP_CLEAR);
    cap_set_flag(state, CAP_PERMITTED, 1, &cap, CAP_CLEAR);
    ASSERT_EQ(cap_set_proc(state), 0);
    cap_free(state);
}

bool canList(const QString& path)
{
    DIR* d = opendir(path.toLocal8Bit().constData());
    if (!d)
        return false;
    closedir(d);
    return true;
}

class PrivilegesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!permitted(CAP_DAC_READ_SEARCH) || !permitted(CAP_DAC_OVERRIDE))
            GTEST_SKIP() << "the process holds no file-system capabilities";
    }
    void TearDown() override
    {
        TPrivilege::SetTickSource(nullptr);
        TPrivilege::SetBackupPrivilegeStamp(0);
    }
};

TEST_F(PrivilegesTest, BackupPrivilegeReadsAFolderNobodyMayRead)
{
    const QString closed = TestEnv::makeTempDir(QStringLiteral("closed"));
    ASSERT_EQ(chmod(closed.toLocal8Bit().constData(), 0), 0);
    onThread([&] {
        // Both have to go: on Linux either CAP_DAC_READ_SEARCH or CAP_DAC_OVERRIDE alone is enough
        // to list a folder of mode 0.
        ASSERT_TRUE(TPrivilege::DropPrivilege(TPrivilege::SE_BACKUP_NAME));
        ASSERT_TRUE(TPrivilege::DropPrivilege(TPrivilege::SE_RESTORE_NAME));
        EXPECT_FALSE(TPrivilege::IsPrivilegeEnabled(TPrivilege::SE_BACKUP_NAME));
        EXPECT_FALSE(canList(closed));
        // The name is given in lower case, so it has to match without regard to case.
        ASSERT_TRUE(TPrivilege::GetPrivilege(QStringLiteral("sebackupprivilege")));
        EXPECT_TRUE(TPrivilege::IsPrivilegeEnabled(TPrivilege::SE_BACKUP_NAME));
        EXPECT_TRUE(canList(closed));
    });
    chmod(closed.toLocal8Bit().constData(), 0700);
}

TEST_F(PrivilegesTest, PrivilegeNotHeldOrUnknownIsRefused)
{
    onThread([] {
        dropFromPermitted(CAP_CHOWN);
        EXPECT_FALSE(TPrivilege::GetPrivilege(TPrivilege::SE_TAKE_OWNERSHIP_NAME));
        EXPECT_EQ(TSecurity::GetLastError(), WinError::NOT_ALL_ASSIGNED);
        EXPECT_FALSE(TPrivilege::GetFileSystemPrivilege());
        EXPECT_FALSE(TPrivilege::GetPrivilege(QStringLiteral("SeNoSuchPrivilege")));
        EXPECT_TRUE(TPrivilege::GetPrivilege(TPrivilege::SE_RESTORE_NAME));
    });
}

TEST_F(PrivilegesTest, BackupPrivilegeIsRequestedAtMostEvery500ms)
{
    std::atomic<quint64> now{10000};
    TPrivilege::SetTickSource([&] { return now.load(); });
    onThread([&] {
        EXPECT_TRUE(TPrivilege::GetBackupPrivilege());
        // Switched off by hand, so that a later request which really went through would show as an
        // enabled capability.
        ASSERT_TRUE(TPrivilege::DropPrivilege(TPrivilege::SE_BACKUP_NAME));
        // Within the delay nothing is tried: the capability stays off.
        for (const quint64 t : {10000ull, 10250ull, 10500ull}) {
            now = t;
            EXPECT_FALSE(TPrivilege::GetBackupPrivilege()) << t;
            EXPECT_FALSE(TPrivilege::IsPrivilegeEnabled(TPrivilege::SE_BACKUP_NAME)) << t;
        }
        now = 10501;
        EXPECT_TRUE(TPrivilege::GetBackupPrivilege());
        EXPECT_TRUE(TPrivilege::IsPrivilegeEnabled(TPrivilege::SE_BACKUP_NAME));
    });
    // The stamp is the process's: another thread waits as well.
    onThread([&] { EXPECT_FALSE(TPrivilege::GetBackupPrivilege()); });
    // The stamp is the end of the waiting time, not the time of the request: 10501 + 500 = 11001.
    // The first request at 10000 gave 10500 likewise, which is why 10500 is still refused and
    // 10501 is not. Refused calls leave the stamp alone.
    EXPECT_EQ(TPrivilege::BackupPrivilegeStamp(), 11001u);
}

TEST_F(PrivilegesTest, AccountRights)
{
    char buf[256] = {};
    // The last byte stays zero, because a host name that is cut off need not come back terminated.
    gethostname(buf, sizeof buf - 1);
    EXPECT_EQ(TPrivilege::AddLogOnAsServicePrivilege(QStringLiteral("no-such-account-hm"), QString()), 1315u);
    EXPECT_EQ(TPrivilege::AddLogOnAsServicePrivilege(QStringLiteral("nobody"), QString()), 0u);
    EXPECT_EQ(TPrivilege::AddLogOnAsServicePrivilege(QStringLiteral("nobody"), QString::fromLocal8Bit(buf)),
              0u);
    EXPECT_EQ(TPrivilege::AddRemovePrivilege(QStringLiteral("S-1-5-21-1-2-3-1001"), QString(),
                                             TPrivilege::SE_SERVICE_LOGON_NAME, false),
              0u);
    EXPECT_EQ(TPrivilege::AddRemovePrivilege(QStringLiteral("nobody"), QString(),
                                             QStringLiteral("SeBatchLogonRight"), true),
              WinError::NOT_SUPPORTED);
}

} // namespace

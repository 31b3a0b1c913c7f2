/*
 * Checks the quota texts and the reuse of quota data with a made-up source and mount table, then
 * the conversion of a kernel record, and last the running system. The fixture's factory makes
 * sources that all work on one TFakeState, so a test can set the results and count opens and
 * lookups without holding a source itself. TQuota shares data beyond a single object, so
 * ResetShared follows each change of factory and mount table.
 */
#include "Quota.h"

#include "DiskQuota.h"
#include "MountTable.h"

#include <gtest/gtest.h>

#include <linux/quota.h>

namespace {

// Values for uid 0 (root) and uid 1 (daemon); other users are refused.
struct TFakeState {
    DiskQuota::TResult OpenResult = DiskQuota::qrOk;
    // In order: usage, threshold and limit in bytes, with -1 for no limit. 512 MB used of 1 GB
    // gives the 50% expected in the texts.
    DiskQuota::TUserQuota Root{512ll << 20, -1, 1ll << 30};
    // Usage without a limit: the relative view has nothing to divide by and is expected to show
    // 0%.
    DiskQuota::TUserQuota Daemon{4096, -1, -1};
    int Opens = 0;
    int Lookups = 0;
};

// Refers to the fixture's state instead of owning one, so a source must not be used after the
// fixture is gone.
class TFakeSource : public DiskQuota::IQuotaSource {
public:
    explicit TFakeSource(TFakeState& pState) : fState(pState) {}
    DiskQuota::TResult Open(const QString&, const QString&) override
    {
        ++fState.Opens;
        return fState.OpenResult;
    }
    DiskQuota::TResult GetUser(uid_t pUid, DiskQuota::TUserQuota& pQuota) override
    {
        ++fState.Lookups;
        // The table of texts relies on this: its account "bin" must have a uid above 1 to be
        // refused, and "daemon" must not.
        if (pUid > 1)
            return DiskQuota::qrAccessDenied;
        pQuota = pUid == 0 ? fState.Root : fState.Daemon;
        return DiskQuota::qrOk;
    }

private:
    TFakeState& fState;
};

class QuotaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TMountTable::SetFixture("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                "21 20 8:2 / /data rw - ext4 /dev/sda2 rw\n");
        DiskQuota::SetSourceFactory([this] { return std::make_unique<TFakeSource>(state); });
        TQuota::ResetShared();
    }
    void TearDown() override
    {
        DiskQuota::SetSourceFactory(nullptr);
        TMountTable::ClearFixture();
        TQuota::ResetShared();
    }
    TFakeState state;
};

TEST_F(QuotaTest, Texts)
{
    const struct {
        const char* user;
        TQuotaViewType view;
        TSizeUnit unit;
        const char* text;
    } cases[] = {
        {"root", qvRelative, suAuto, "50%"},        {"root", qvUsageRelative, suMega, "512 MB  (50%)"},
        {"root", qvLimit, suGiga, "1 GB"}, // the limit alone decides
        {"root", qvThreshold, suGiga, "unlimited"}, {"daemon", qvLimit, suByte, "unlimited"},
        {"daemon", qvRelative, suByte, "0%"},       {"daemon", qvUsage, suKilo, "4 KB"},
        {"bin", qvUsage, suKilo, "access denied"},  {"no-such-account-here", qvUsage, suKilo, "unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TQuota::GetUserQuota(c.user, "/data/x", c.view, c.unit), c.text) << c.user << " " << c.view;
}

TEST_F(QuotaTest, SourcePerDriveValuesPerUser)
{
    // Three calls on one mount cost one open and two lookups: root and daemon are read once each,
    // and the third call takes root's values from what is kept.
    TQuota::GetUserQuota("root", "/data/a", qvUsage, suKilo);
    TQuota::GetUserQuota("daemon", "/data/b", qvUsage, suKilo);
    TQuota::GetUserQuota("root", "/data", qvLimit, suKilo);
    EXPECT_EQ(state.Opens, 1);
    EXPECT_EQ(state.Lookups, 2);
    // Values are kept per drive as well as per user, so root is looked up again here, which makes
    // three lookups.
    TQuota::GetUserQuota("root", "/home", qvLimit, suKilo); // another mount: "/"
    EXPECT_EQ(state.Opens, 2);
    EXPECT_EQ(state.Lookups, 3);

    TQuota quota;
    EXPECT_THROW(quota.QuotaLimit(), EQuotaException);
    // OpenResult is read in Open alone, so the new result shows only because /data is opened
    // afresh after the call for "/".
    state.OpenResult = DiskQuota::qrNotAvailable;
    EXPECT_EQ(TQuota::GetUserQuota("root", "/data", qvUsage, suKilo), "not available");
    state.OpenResult = DiskQuota::qrAccessDenied;
    try {
        quota.SetDrive("/data");
        FAIL();
    } catch (const EQuotaException& e) {
        EXPECT_EQ(e.Source(), "TQuota.SetDrive");
        EXPECT_TRUE(quota.UserQuotaStates().Contains(uqNoQuotaPrivileges));
    }
}

TEST(QuotaBlockTest, KernelValuesBecomeBytes)
{
    struct if_dqblk block {};
    // The flags say which fields are filled in. Space is counted in bytes but limits in blocks of
    // 1024, so 2048 becomes 2097152, and a limit of 0 means none and becomes -1.
    block.dqb_valid = QIF_SPACE | QIF_BLIMITS;
    block.dqb_curspace = 12345;
    block.dqb_bsoftlimit = 0;
    block.dqb_bhardlimit = 2048;
    const DiskQuota::TUserQuota quota = DiskQuota::FromDqblk(block);
    EXPECT_EQ(quota.Usage, 12345);
    EXPECT_EQ(quota.Threshold, -1);
    EXPECT_EQ(quota.Limit, 2048 * 1024);
}

TEST(QuotaSystemTest, NoQuotasHereIsNotAvailable)
{
    // This system's file systems carry no quotas.
    TQuota::ResetShared();
    // Runs without the fixture, on the real mount table, and needs a root file system without
    // quotas. The resets on both sides keep shared data from passing between this test and the
    // others.
    EXPECT_EQ(TQuota::GetUserQuota("root", "/", qvUsage, suAuto), "not available");
    TQuota::ResetShared();
}

} // namespace

/*
 * Connects three fake controls to one link and counts the calls that reach each of them. A call
 * made for one control is passed to the others, and the counters show that it arrives once and
 * does not come back. The link lives in an inner block, so its end can be observed from the
 * controls that outlive it.
 */
#include "ShellLink.h"
#include "SelectionList.h"
#include "TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class TFakeControl : public IKovShellControl {
public:
    // Leaves the old link before it joins the new one. With null it only leaves, so fLink is empty
    // afterwards.
    void SetShellLink(TKovShellLink* link) override
    {
        if (link == fLink)
            return;
        if (fLink)
            fLink->UnregisterShellControl(this);
        fLink = link;
        if (fLink)
            fLink->RegisterShellControl(this);
    }
    TKovShellLink* GetShellLink() const override { return fLink; }
    void PathChanged(const IItemIdList& pidl) override
    {
        ++paths;
        // Reports the path back to the link while the link is still passing it on, which would go
        // on forever if the link did not stop it.
        if (echo && fLink)
            fLink->PathChanged(this, pidl);
    }
    void FileChanged(const IItemIdList&, const IItemIdList&) override { ++files; }
    void SelectAll() override { ++selects; }
    void Refresh(TRefreshLevel level, const IItemIdList&) override { lastRefresh = level, ++refreshes; }
    bool GoUp() override
    {
        ++ups;
        return canGoUp;
    }
    TKovShellLink* fLink = nullptr;
    int paths = 0, files = 0, selects = 0, refreshes = 0, ups = 0;
    bool echo = false, canGoUp = false;
    TRefreshLevel lastRefresh = TRefreshLevel::rfFull;
};

TEST(ShellLinkTest, BroadcastsToTheOthersOnce)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("link"));
    TFakeControl a, b, c;
    int changes = 0;
    {
        TKovShellLink link;
        link.OnChange = [&](TKovShellLink*) { ++changes; };
        a.SetShellLink(&link);
        b.SetShellLink(&link);
        c.SetShellLink(&link);
        // b is already registered through SetShellLink, and a second registration must not make it
        // count twice.
        link.RegisterShellControl(&b);
        EXPECT_EQ(link.ControlCount(), 3);
        b.echo = true;
        link.PathChanged(&a, TKovItemIdList::CreateFromPath(dir));
        EXPECT_EQ(a.paths, 0);
        EXPECT_EQ(b.paths, 1);
        EXPECT_EQ(c.paths, 1);
        // The slash at the end makes no new path, so the controls are not told again.
        link.PathChanged(&a, TKovItemIdList::CreateFromPath(dir + "/"));
        EXPECT_EQ(b.paths, 1);
        EXPECT_EQ(changes, 2);
        c.canGoUp = true;
        // The controls are asked until one returns true. a and b decline, and c accepts.
        link.GoUp();
        EXPECT_EQ(a.ups + b.ups, 2);
        EXPECT_EQ(c.ups, 1);
        // A change of the selection refreshes the check boxes.
        TestEnv::writeFile(dir + "/f", "1");
        link.SelectionList()->AddPathToSelection(dir + "/f");
        EXPECT_EQ(a.lastRefresh, TRefreshLevel::rfCheckboxes);
        // Assigning the list it already has must not empty it.
        link.SetSelectionList(link.SelectionList());
        EXPECT_EQ(link.SelectionList()->Count(), 1);
    }
    EXPECT_EQ(a.GetShellLink(), nullptr);
    EXPECT_EQ(c.GetShellLink(), nullptr);
    QDir(dir).removeRecursively();
}

} // namespace

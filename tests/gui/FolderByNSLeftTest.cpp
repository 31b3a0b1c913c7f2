// The window finds a folder of the current root by its NS_LEFT, loading the
// levels above it on the way.
#include "ScannedFolderFixture.h"

#include "TestEnv.h"

#include <QDir>

namespace {

class FolderByNSLeft : public TScannedFolderFixture {
protected:
    void PlantAndScan() override
    {
        for (const QString path : {"a/b/c/x.bin", "a/y.bin", "d/z.bin"}) {
            QDir().mkpath(QFileInfo(folder + "/" + path).absolutePath());
            TestEnv::writeFile(folder + "/" + path, QByteArray(1000, 'x'));
        }
        ScanWithBench(folder, cs);
        Open(folder);
    }
};

TEST_F(FolderByNSLeft, AFolderNotLoadedYetIsFoundWithTheLevelsAboveItLoaded)
{
    EXPECT_EQ(form->GetFolderByNSLeft(top->GetNSLeft()), top);
    ASSERT_TRUE(form->SelectPathInTree(folder + "/a/b/c"));
    ASSERT_TRUE(WidgetTest::WaitFor(
        [&] { return form->SelectedTreeNodeData() && form->SelectedTreeNodeData()->GetFullPath() == folder + "/a/b/c"; }));
    const qint32 deep = static_cast<TFolderDataHM*>(form->SelectedTreeNodeData())->GetNSLeft();
    const qint32 pastRoot = top->GetNSRight() + 1;

    // The roots read again with the root selected (a folder selected below
    // it would be found again level by level): the tree holds the first
    // level only.
    ASSERT_TRUE(form->SelectPathInTree(folder));
    form->ReloadAllRoots();
    ASSERT_TRUE(WidgetTest::WaitFor([&] {
        TCustomRootData* root = form->CurrentRoot();
        return root && root->GetRootFolder() && !root->GetRootFolder()->IsExpanding();
    }));
    TFolderDataHM* found = form->GetFolderByNSLeft(deep);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetFullPath(), folder + "/a/b/c");
    EXPECT_TRUE(static_cast<TFolderDataHM*>(found->GetParentFolder())->IsExpanded());
    // No folder has a number past the root's range.
    EXPECT_EQ(form->GetFolderByNSLeft(pastRoot), nullptr);
}

} // namespace

// The main window opens its one Configure Scans dialog on the root it is
// given, with the root list's refresh running only while the dialog shows.
#include "ScannedWindowFixture.h"

#include "ConfigScansDLG.h"

#include <QPushButton>

class ConfigScansWindow : public TScannedWindowFixture {};

TEST_F(ConfigScansWindow, TheWindowOpensOneDialogOnTheGivenRoot)
{
    const QString folder = base + "/alpha";
    WriteFile(folder + "/a.txt", 10);
    ScanWithBench(folder, cs);
    Open(folder);
    if (HasFatalFailure())
        return;
    TCustomRootData* root = form->CurrentRoot();
    QList<TCustomRootData*> shown;
    bool refreshing = false;
    QList<TConfigScansDLG*> dialogs;
    form->ExecConfigScansDialog = [&](TConfigScansDLG& dialog) {
        dialogs << &dialog;
        dialog.show();
        shown = dialog.SelectedNodeRoots();
        refreshing = form->RootList()->IntervalRefreshActive();
        dialog.CloseButton->click();
        return int(QDialog::Accepted);
    };
    form->ShowConfigureScans(root);
    EXPECT_EQ(shown, QList<TCustomRootData*>{root});
    EXPECT_TRUE(refreshing);
    EXPECT_FALSE(form->RootList()->IntervalRefreshActive());
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_FALSE(dialogs[0]->isVisible());

    form->ShowConfigureScans(nullptr);
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[1], dialogs[0]);
}

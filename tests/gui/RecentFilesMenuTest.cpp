// "File > Recent Files": the file used last comes first, a chosen entry opens
// its file, and one whose file has gone is reported and no longer offered,
// also after a restart.
#include "CancelledOptionsScope.h"
#include "DateTime.h"
#include "DiskSpaceManagementController.h"
#include "MainForm.h"
#include "ProgramOptionsGuard.h"
#include "RecentlyUsedActions.h"
#include "ScriptedDialogPresenter.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// The menu is filled when it is about to show, so the signal is sent by hand. Separators and other
// actions are skipped by the cast.
QStringList Entries(const TMainForm& pForm)
{
    emit pForm.RecentFilesMenu->aboutToShow();
    QStringList paths;
    for (QAction* action : pForm.RecentFilesMenu->actions())
        if (auto* recent = dynamic_cast<TRecentlyUsedPathAction*>(action))
            paths << recent->Path();
    return paths;
}

// Searches the menu as it was last filled and does not fill it again, so Entries has to be called
// first. Returns null if the path is not listed.
QAction* Entry(const TMainForm& pForm, const QString& pPath)
{
    for (QAction* action : pForm.RecentFilesMenu->actions())
        if (auto* recent = dynamic_cast<TRecentlyUsedPathAction*>(action); recent && recent->Path() == pPath)
            return recent;
    return nullptr;
}

TEST(RecentFilesMenu, TheLastUsedComesFirstAndAVanishedFileIsReportedAndDropped)
{
    TCancelledOptionsScope cancelledOptions;
    TProgramOptionsGuard guard;
    TScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    QStringList opened;
    const auto savedOpenFile = TDiskSpaceManagementController::OpenFile;
    // Opening a file uses it again, as loading a report does.
    TDiskSpaceManagementController::OpenFile = [&](const QString& pFile) {
        // Refers to the local form and list, so the hook is put back before they go.
        opened << pFile;
        form->AddRecentlyUsedPath(pFile);
    };
    const QString dir = TestEnv::makeTempDir("recent");
    const QString older = TestEnv::writeFile(dir + "/older.pdf", "%PDF");
    const QString newer = TestEnv::writeFile(dir + "/newer.pdf", "%PDF");
    // Listed in the order they were first used; the later use counts.
    guard.Get()->RecentlyUsedFilePaths().AddEntry(older, Now() - 2);
    // Added second and used later (1 back against 2), so it has to be listed first.
    guard.Get()->RecentlyUsedFilePaths().AddEntry(newer, Now() - 1);

    form = std::make_unique<TMainForm>(guard.Get());
    ASSERT_EQ(Entries(*form), QStringList({newer, older}));
    EXPECT_TRUE(form->RecentFilesMenu->menuAction()->isEnabled());

    // Choosing the entry reorders the list while the action is still at work. The QPointer turns
    // null if the action is deleted during that, which the check after the trigger would show.
    QPointer<QAction> chosen = Entry(*form, older);
    ASSERT_TRUE(chosen);
    chosen->trigger();
    EXPECT_EQ(opened, QStringList{older});
    EXPECT_TRUE(chosen) << "the chosen entry outlives its own handler";
    EXPECT_EQ(Entries(*form), QStringList({older, newer}));

    ASSERT_TRUE(QFile::remove(newer));
    // The menu was filled while the file still existed, so its entry is there to be chosen; the
    // file is looked for at that moment.
    Entry(*form, newer)->trigger();
    EXPECT_EQ(opened, QStringList{older}) << "nothing opened for a file that is gone";
    ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
    EXPECT_TRUE(dialogs.Presenter->Texts[0].contains(newer)) << dialogs.Presenter->Texts[0].toStdString();
    EXPECT_EQ(Entries(*form), QStringList{older});

    // The window goes before its options are written and loaded anew. The dropped entry must be
    // missing from what was written, not just from the menu.
    form.reset();
    ASSERT_TRUE(guard.Get()->WriteOptions());
    guard.Restart();
    form = std::make_unique<TMainForm>(guard.Get());
    EXPECT_EQ(Entries(*form), QStringList{older});

    form.reset();
    TDiskSpaceManagementController::OpenFile = savedOpenFile;
    QDir(dir).removeRecursively();
}

} // namespace

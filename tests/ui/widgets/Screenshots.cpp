#include "AboutBox.h"
#include "Dialog.h"
#include "GlobalOptions.h"
#include "ProgressClock.h"
#include "ProgressDialog.h"
#include "ProgressForm.h"
#include "ProgressPanel.h"
#include "QtDialogPresenter.h"
#include "SplashScreen.h"
#include "TaskDialogForm.h"
#include "WidgetTestUtils.h"
#include "WinProgressDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using WidgetTest::OnNextModal;
using WidgetTest::SaveShot;

// Pictures of the key windows for people to look at (build/screenshots);
// run under Xvfb by ctest. Without a screenshot folder they are skipped.
namespace {

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (WidgetTest::ScreenshotDir().isEmpty())
            GTEST_SKIP() << "no screenshot folder (HM_SCREENSHOT_DIR)";
        TQtDialogPresenter::Register();
        TDialog::OpenAddress = [](const QString&) { return true; };
    }
    void TearDown() override
    {
        TDialog::SetPresenter(nullptr);
        TDialog::OpenAddress = fOpenAddress;
    }
    // Shoots the next dialog and presses the button answering the result.
    static void ShootAndPress(const QString& name, TModalResult result)
    {
        OnNextModal([=](QWidget* w) {
            QTest::qWait(150);
            SaveShot(w, name);
            auto* form = qobject_cast<TKovTaskDialogForm*>(w);
            ASSERT_TRUE(form);
            form->ButtonFor(result)->click();
        });
    }
    std::function<bool(const QString&)> fOpenAddress = TDialog::OpenAddress;
};

} // namespace

TEST_F(Screenshots, Dialogs)
{
    ShootAndPress("dialog-confirmation", mrNo);
    TDialog::Show("Delete the selected scan roots?", "Their scans and history are removed from the database.",
                  TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo);
    ShootAndPress("dialog-error-with-help", mrClose);
    TDialog::ShowError("Scan failed",
                       "The folder \"/srv/data/projects_2024\" could not be read.\r\nPermission denied.",
                       TKovDialogType::dtError, {dbClose}, drClose);
    ShootAndPress("dialog-task-command-links", 101);
    bool state = false;
    TDialog::ShowTaskDialog("The database already holds scans of this root.", "How do you want to go on?",
                            "Harrowmere", diQuestion, {dbCancel}, {"&Update the existing scans", "&Start afresh"},
                            {"Keeps the history and adds a new scan.", "Removes the old scans first."}, 100,
                            "Do this for all roots", state);
    ShootAndPress("dialog-do-not-ask-again", mrOk);
    TDialog::ShowDoNotAskAgainDialog("The export is written in the background; you can go on working.",
                                     "Export started", diInformation, {dbOk}, drOk, "{SHOT-1}");
    ShootAndPress("dialog-check-box", 101);
    TDialog::ShowCheckBoxDialog("Some files are in use. Skip them?", diWarning, {dbCancel}, drCancel,
                                "Apply to all files", state, {"Skip", "Retry"}, true);
}

TEST_F(Screenshots, ProgressWindows)
{
    qint64 now = 1000;
    ProgressClock::Set([&] { return now; });
    TProgressDialog dialog;
    dialog.SetMax(12000);
    dialog.Show();
    now += 1500;
    dialog.StepBy(4000);
    now += 500;
    dialog.StepBy(1000);
    ASSERT_TRUE(dialog.WindowShowing());
    SaveShot(dialog.Form(), "progress-dialog");
    dialog.Close();

    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    TWinProgressDialog win(&owner);
    win.SetCaption("Exporting");
    win.SetAnimation(aviCopyFiles);
    win.SetAutoCalcFooter(true);
    win.SetMax(2400);
    win.Show();
    win.StepIt(1, QString(), QString());
    now += 2000;
    win.StepIt(599, QString(), QString());
    win.SetTextLine2("/srv/data/projects/2024/a-rather-long-folder-name/with/many/levels/report-final.xlsx");
    QTest::qWait(100);
    SaveShot(win.Window(), "progress-shell-style");
    win.Close();
    ProgressClock::Set(nullptr);
}

TEST_F(Screenshots, SplashAndAbout)
{
    TKovGlobalOptions::CommandLineArguments = [] { return QStringList{"program"}; };
    TSplashScreen::Show();
    TSplashScreen::ShowStatusMessage("Opening the scan database...");
    QTest::qWait(200);
    SaveShot(TSplashScreen::Form(), "splash");
    TSplashScreen::Hide(0);
    TKovGlobalOptions::CommandLineArguments = [] { return QCoreApplication::arguments(); };

    TKovAboutBox box;
    box.EMail = "support@harrowmere.com";
    box.ProductHomeUrl = "https://www.harrowmere.com/harrowmere";
    box.AdditionalCopyRightText = "Uses Qt (LGPL 3) and GoogleTest (BSD).";
    box.OnShow = [](TKovAboutForm* form) {
        QTimer::singleShot(200, form, [form] {
            SaveShot(form, "about");
            form->accept();
        });
    };
    box.Execute();
}

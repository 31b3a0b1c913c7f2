/*
 * Checks the windows shown during file operations: the progress window, whose cancel ends the work
 * of a thread pool, and the form that waits for a writable disc. The engine and the burner reach
 * them through static makers that RegisterFileOperationWidgets installs, so tests that touch a
 * maker clear it again. A modal form blocks its caller, so OnNextModal is given the answering
 * handler before the form is opened. An image file plays the part of the disc.
 */
#include "DiscBurner.h"
#include "FileOperation.h"
#include "FileOperationProgressDialog.h"
#include "FileOperationWidgets.h"
#include "InsertDiscForm.h"
#include "PoolTestSupport.h"
#include "SystemUtils.h"
#include "TestEnv.h"
#include "WidgetTestUtils.h"
#include "WorkerThreadPool.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using WidgetTest::OnNextModal;

namespace {

TEST(FileOperationProgressDialog, CancelEndsThePoolsWorkItems)
{
    // The work item is given this recorder, so it is declared first and outlives both item and
    // pool.
    TRecorder recorder;
    TWorkerThreadPool pool;
    auto item = std::make_shared<TTestItem>(recorder, 1, true);
    pool.AddWorkItem(item);
    // Waits until the item is running, so that the cancel meets work in progress and not a queued
    // item.
    ASSERT_TRUE(recorder.WaitStarted(1));

    QWidget owner;
    TFileOperationProgressDialog dialog(&pool, &owner, false, aviCopyFiles);
    dialog.Show();
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_TRUE(pool.WorkActive());
    // Emitting the window's signal takes the same path as a press on its cancel button.
    emit dialog.Window()->canceled();
    EXPECT_TRUE(dialog.IsCancelled());
    // Cancelling only asks the item to stop; it ends on its own thread, so the pool is polled
    // until it is idle.
    EXPECT_TRUE(WaitUntil([&] { return !pool.WorkActive(); }));
    EXPECT_TRUE(item->TerminateRequested());
    dialog.Close();
}

// The engine's runs show the window the GUI registered at start.
TEST(FileOperationProgressDialog, RegisteredForTheEnginesRuns)
{
    RegisterFileOperationWidgets();
    // A copy, taken before the maker is replaced, so that the wrapper below calls the registered
    // maker and not itself.
    const TFileOperationProgressMaker registered = FileOperationProgressMaker();
    ASSERT_TRUE(registered);
    int shown = 0;
    SetFileOperationProgressMaker([&](const TFileOperationProgressRequest& request) {
        IKovProgressControlPtr made = registered(request);
        // The cast gives null for any other kind of progress control, so only the real window is
        // counted.
        shown += dynamic_cast<TFileOperationProgressDialog*>(made.get()) != nullptr;
        return made;
    });
    const QString base = TestEnv::makeTempDir(QStringLiteral("progressrun"));
    const QString source = TestEnv::writeFile(base + QStringLiteral("/from/a.txt"), "a");
    // The folder "to" does not exist yet and has to be created by the run. The flags hold back
    // confirmations and error messages, so nothing waits for an answer.
    const quint32 result =
        TFileOperation::Execute(source, base + QStringLiteral("/to"), foCopy,
                                {fofCreateDestination, fofNoConfirmations, fofNoErrors}, fcbKeepExisting,
                                QString(), QString(), 0);
    // The wrapper refers to locals of this test and must not stay installed after it.
    SetFileOperationProgressMaker(nullptr);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(QFile::exists(base + QStringLiteral("/to/a.txt")));
}

// An image recorder that holds a written disc, and a burner aimed at it.
class InsertDiscForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString base = TestEnv::makeTempDir(QStringLiteral("insertdisc"));
        fImage = QDir(base).canonicalPath() + QStringLiteral("/disc.iso");
        TDiscRecorder::AddImageRecorder(fImage);
        // One burner writes a file so that the image is no longer blank.
        TKovDiscBurner writer(true);
        writer.SelectRecorder(QStringLiteral("stdio:") + fImage);
        writer.AddPath(TestEnv::writeFile(base + QStringLiteral("/a.txt"), "a"));
        writer.Burn();
        // Burning runs on a thread, so its result is read only after that has ended.
        writer.WaitForThread();
        ASSERT_TRUE(writer.BurningDone());
        // A second burner, made after the writing, sees a disc that is not blank, the state from
        // which each test starts.
        fBurner = std::make_unique<TKovDiscBurner>(false);
        fBurner->SelectRecorder(QStringLiteral("stdio:") + fImage);
        ASSERT_EQ(fBurner->GetDiscStatus(), bdDiscNotBlank);
    }
    // Also runs when the screenshot fixture has skipped its set-up; fImage is then empty and
    // fBurner null, so fBurner must not be used here.
    void TearDown() override
    {
        TKovDiscBurner::SetInsertDiscFormMaker(nullptr);
        TDiscRecorder::RemoveImageRecorder(fImage);
        MainFormVisibleHook = nullptr;
    }

    QString fImage;
    std::unique_ptr<TKovDiscBurner> fBurner;
};

TEST_F(InsertDiscForm, ShowsTheBurnersLinesAndCancels)
{
    // Filled by the handler while the form is open, since the form can no longer be asked once
    // Execute has returned.
    QString shown;
    OnNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TInsertDiscForm*>(w);
        ASSERT_TRUE(form);
        shown = form->Label()->text();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Harrowmere"));
        form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(TInsertDiscForm::Execute(*fBurner));
    EXPECT_EQ(shown, QStringLiteral("The media is not empty.\nPlease insert a writeable disc to continue or press "
                                    "\"Cancel\" to abort..."));
}

// The recorders are tested again while the form is up: a blank disc (the
// image emptied) closes it with OK.
TEST_F(InsertDiscForm, ClosesWhenADiscIsReady)
{
    // No button is pressed: Execute can return true only if the open form notices the emptied
    // image by itself.
    OnNextModal([&](QWidget*) { QFile(fImage).resize(0); });
    EXPECT_TRUE(TInsertDiscForm::Execute(*fBurner));
}

// Registered, the form is the burner's wait; nobody to answer it means Cancel.
TEST_F(InsertDiscForm, RegisteredFormAnswersCancelWhenUnattended)
{
    RegisterFileOperationWidgets();
    EXPECT_TRUE(TKovDiscBurner::HasInsertDiscFormMaker());
    // Tells the form that no main window is visible, so the scan of the written disc ends as
    // cancelled and does not wait for an answer.
    MainFormVisibleHook = [] { return false; };
    fBurner->ScanDisc();
    EXPECT_TRUE(fBurner->Canceled());
}

// Pictures for people to look at (build/screenshots), under Xvfb.
class FileOperationWidgetsScreenshots : public InsertDiscForm {
protected:
    void SetUp() override
    {
        // Checked before the base set-up, so that no disc is written when there is nowhere to save
        // pictures.
        if (WidgetTest::ScreenshotDir().isEmpty())
            GTEST_SKIP() << "no screenshot folder (HM_SCREENSHOT_DIR)";
        InsertDiscForm::SetUp();
    }
};

TEST_F(FileOperationWidgetsScreenshots, ProgressWindowAndInsertDiscForm)
{
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    // There is no pool behind this window; its contents come from the calls below, 13 of 40 steps
    // leaving the bar partly filled.
    TFileOperationProgressDialog progress(nullptr, &owner, true, aviCopyFiles);
    progress.SetCaption(QStringLiteral("Harrowmere - Copy files..."));
    progress.SetMax(40);
    progress.Show();
    progress.StepIt(13, QStringLiteral("Copying \"quarterly report.xlsx\""),
                    QStringLiteral("/srv/data/projects/2024/finance/quarterly report.xlsx"));
    // The wait runs the event loop, so the window is painted before it is captured.
    QTest::qWait(200);
    WidgetTest::SaveShot(progress.Window(), QStringLiteral("file-operation-progress"));
    progress.Close();

    OnNextModal([](QWidget* w) {
        QTest::qWait(200);
        WidgetTest::SaveShot(w, QStringLiteral("insert-disc-form"));
        // Closes the form after the picture; without it Execute would not return.
        qobject_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(TInsertDiscForm::Execute(*fBurner));
}

} // namespace

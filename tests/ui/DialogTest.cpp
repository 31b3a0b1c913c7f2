#include "Dialog.h"
#include "DialogAnswers.h"
#include "EventLogStore.h"
#include "MainThread.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class FakePresenter : public IDialogPresenter {
public:
    bool CanShow() const override { return true; }
    int Present(TTaskDialogProperties& p, TKovDialogType type) override
    {
        ++calls;
        onMainThread = MainThread::IsMainThread();
        lastType = type;
        last = p;
        p.CheckBoxChecked = tick;
        return answer;
    }
    int answer = 0;
    bool tick = false;
    int calls = 0;
    bool onMainThread = false;
    TKovDialogType lastType = TKovDialogType::dtCustom;
    TTaskDialogProperties last;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { TEventLogStore::SetSyslogMirror(false); }
    void TearDown() override
    {
        TDialog::SetPresenter(nullptr);
        TEventLogStore::SetSyslogMirror(true);
    }
    static TEventLogStoreRecord lastEntry()
    {
        const auto all = TEventLogStore().ReadAll();
        return all.isEmpty() ? TEventLogStoreRecord() : all.last();
    }
};

} // namespace

TEST_F(DialogTest, WithoutScreenEveryDialogLogsAndAnswersItsDefault)
{
    const struct {
        TKovDialogType type;
        TKovDialogButtons buttons;
        TKovDialogResult def;
        quint32 eventType;
    } cases[] = {
        {TKovDialogType::dtConfirmation, {dbYes, dbNo}, drNo, 4},
        {TKovDialogType::dtError, {dbOk}, drOk, 1},
        {TKovDialogType::dtWarning, {dbOk, dbCancel}, drCancel, 2},
        {TKovDialogType::dtInformation, {dbYesToAll, dbNoToAll}, drYesToAll, 4},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString lower = "lower text " + QString::number(++n);
        EXPECT_EQ(TDialog::Show("Upper", lower, c.type, c.buttons, c.def), c.def);
        const auto e = lastEntry();
        EXPECT_EQ(e.MessageText, "Upper\r\n" + lower);
        EXPECT_EQ(e.EventType, c.eventType);
        EXPECT_EQ(e.Source, QCoreApplication::applicationName().isEmpty()
                                ? QString("Harrowmere")
                                : QCoreApplication::applicationName());
    }
    EXPECT_EQ(TDialog::Show("single", TKovDialogType::dtError, {dbOk}, drOk), drOk);
    EXPECT_EQ(lastEntry().MessageText, "single");
}

TEST_F(DialogTest, ShowErrorIsAlwaysAnErrorEntry)
{
    EXPECT_EQ(TDialog::ShowError("it broke", TKovDialogType::dtWarning), drClose);
    EXPECT_EQ(lastEntry().MessageText, "it broke");
    EXPECT_EQ(lastEntry().EventType, 1u);
}

TEST_F(DialogTest, TaskDialogAnswersItsDefaultButtonWithoutScreen)
{
    TTaskDialogProperties p;
    EXPECT_EQ(p.Icon, diWarning);
    EXPECT_EQ(p.DefaultButton, DialogResultToButtonID(drOk));
    p.Title = "Title";
    p.CustomButtons.append({"Mine", "hint", 101});
    p.DefaultButton = 101;
    EXPECT_EQ(TDialog::ShowTaskDialog(p), 101);
    EXPECT_EQ(lastEntry().MessageText, "Title");
    EXPECT_EQ(lastEntry().EventType, 2u);
}

TEST_F(DialogTest, ButtonIdentifiersRoundTrip)
{
    for (int r = drOk; r <= drYesToAll; ++r)
        EXPECT_EQ(ButtonIDToDialogResult(DialogResultToButtonID(static_cast<TKovDialogResult>(r))), r);
    EXPECT_EQ(ButtonIDToDialogResult(101), drNone);
}

TEST_F(DialogTest, DoNotAskAgainStoresTheTickedAnswer)
{
    auto fake = std::make_shared<FakePresenter>();
    TDialog::SetPresenter(fake);
    const struct {
        const char* key;
        TKovDialogResult chosen;
        TKovDialogResult def;
        TKovDialogResult stored;
    } cases[] = {
        {"Key/With/Slashes", drYes, drNo, drYes},
        {"cancel", drCancel, drNo, drNo}, // Cancel stores the default
    };
    for (const auto& c : cases) {
        TDialogAnswers::Remove(c.key);
        fake->answer = DialogResultToButtonID(c.chosen);
        fake->tick = true;
        fake->calls = 0;
        EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("text", "title", diWarning, {dbYes, dbNo, dbCancel}, c.def,
                                                   c.key),
                  c.chosen);
        EXPECT_EQ(fake->calls, 1);
        EXPECT_EQ(fake->last.CheckBoxText, "&Do not show again");
        // Asked again: the stored answer comes back, nothing is shown.
        EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("text", "title", diWarning, {dbYes, dbNo}, c.def, c.key),
                  c.stored);
        EXPECT_EQ(fake->calls, 1);
    }
}

TEST_F(DialogTest, UntickedOrHeadlessAnswersAreNotStored)
{
    TDialogAnswers::Remove("k2");
    auto fake = std::make_shared<FakePresenter>();
    fake->answer = DialogResultToButtonID(drYes);
    TDialog::SetPresenter(fake);
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("t", "x", diWarning, {dbYes, dbNo}, drNo, "k2"), drYes);
    TDialog::SetPresenter(nullptr);
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("t", "x", diWarning, {dbYes, dbNo}, drNo, "k2"), drNo);
    TKovDialogResult r = drNone;
    EXPECT_FALSE(TDialogAnswers::Get("k2", r));
    // An answer stored beforehand is returned without logging anything.
    TDialogAnswers::Store("k2", drYes);
    const quint32 before = TEventLogStore().Count();
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("t", "x", diWarning, {dbYes, dbNo}, drNo, "k2"), drYes);
    EXPECT_EQ(TEventLogStore().Count(), before);
}

TEST_F(DialogTest, ACallFromAnotherThreadIsShownOnTheMainThread)
{
    auto fake = std::make_shared<FakePresenter>();
    fake->answer = DialogResultToButtonID(drRetry);
    TDialog::SetPresenter(fake);
    std::atomic<int> result{-1};
    std::thread worker([&] {
        result = TDialog::Show("x", TKovDialogType::dtWarning, {dbRetry, dbCancel}, drCancel);
    });
    while (result == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(result, drRetry);
    EXPECT_TRUE(fake->onMainThread);
    EXPECT_EQ(fake->lastType, TKovDialogType::dtWarning);
}

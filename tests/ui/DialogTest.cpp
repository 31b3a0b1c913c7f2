/*
 * Checks the dialog entry points with a fake presenter instead of a window. Where a screen may be
 * used, a call builds a request, the presenter answers it with a modal result, and that is turned
 * into the caller's result; in service mode or under the switches for running without windows, the
 * call is logged and answered with its default. The fixture sends the event log to a temporary
 * folder and replaces the static hooks, which TearDown puts back. The table tests need no fixture
 * and pin the conversions between results, buttons and icons.
 */
#include "Dialog.h"
#include "EventLogStore.h"
#include "Exceptions.h"
#include "CommonGlobalOptions.h"
#include "MainThread.h"
#include "ShellApi.h"
#include "TestEnv.h"
#include "WindowsEventLog.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Answers with a fixed button and keeps what it was asked.
class FakePresenter : public IDialogPresenter {
public:
    bool CanShow() const override { return true; }
    // The request is copied before the tick is set and before the exception is thrown. So the copy
    // shows the check box as the caller passed it, and a raising call is still counted. The tick
    // is written only when the request has a check-box text.
    TModalResult Present(TDialogRequest& r) override
    {
        ++calls;
        onMainThread = MainThread::IsMainThread();
        last = r;
        if (!r.CheckBoxText.isEmpty())
            r.CheckState = tick;
        if (raise)
            throw Exception("presenter failed");
        return answer;
    }
    // A raw modal result, not a dialog result: 100 and up mean custom buttons, counted from the
    // first.
    TModalResult answer = mrOk;
    bool tick = false;
    bool raise = false;
    int calls = 0;
    bool onMainThread = false;
    TDialogRequest last;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Switched off before anything is logged, so that the entries made by the tests are not
        // mirrored to the machine's syslog.
        TEventLogStore::SetSyslogMirror(false);
        fLogDir = TestEnv::makeTempDir("dialog-log");
        TWindowsEventLog::SetStoreFolder(fLogDir);
        fake = std::make_shared<FakePresenter>();
        TDialog::SetPresenter(fake);
        // Stands in for the start of a browser: it records the address and reports success, so
        // tests can compare the address without opening anything.
        TDialog::OpenAddress = [this](const QString& a) {
            opened << a;
            return true;
        };
    }
    void TearDown() override
    {
        TDialog::SetPresenter(nullptr);
        TDialog::OpenAddress = fOpenAddress;
        TModalBracket::SetNotification(nullptr);
        // The globals are reset whether or not the test changed them, so a test that stops early
        // cannot leave service mode or a faked command line behind.
        TKovGlobalOptions::ServiceMode = false;
        TKovGlobalOptions::CommandLineArguments = [] { return QCoreApplication::arguments(); };
        TWindowsEventLog::SetStoreFolder(QString());
        TEventLogStore::SetSyslogMirror(true);
    }
    // A store is opened anew on each call, so that entries written since the last call are read
    // too.
    QList<TEventLogStoreRecord> entries() const { return TEventLogStore("Application", fLogDir).ReadAll(); }

    QString fLogDir;
    // Initialised when the fixture is constructed, before SetUp replaces the hook, so it holds the
    // real function. It stays correct even when a test calls TearDown and SetUp again in its body.
    std::function<bool(const QString&)> fOpenAddress = TDialog::OpenAddress;
    std::shared_ptr<FakePresenter> fake;
    QStringList opened;
};

} // namespace

TEST(DialogTables, ResultsAndModalResults)
{
    // Each pair is checked in both directions. drNone is tested apart because it does not survive
    // the round trip: it becomes mrClose, which converts back to drClose.
    const struct {
        TKovDialogResult dr;
        TModalResult mr;
    } pairs[] = {{drOk, 1},  {drCancel, 2}, {drAbort, 3}, {drRetry, 4},    {drIgnore, 5},    {drYes, 6},
                 {drNo, 7},  {drClose, 8},  {drHelp, 9},  {drNoToAll, 13}, {drYesToAll, 14}};
    for (const auto& p : pairs) {
        EXPECT_EQ(DialogResultToModalResult(p.dr), p.mr);
        EXPECT_EQ(ModalResultToDialogResult(p.mr), p.dr);
    }
    EXPECT_EQ(DialogResultToModalResult(drNone), mrClose);
    // 100 is the result of the first custom button, so this conversion rejects custom buttons as
    // well. Callers that offer them have to deal with such results themselves.
    for (TModalResult unknown : {mrNone, mrTryAgain, mrContinue, mrAll, 100}) {
        try {
            ModalResultToDialogResult(unknown);
            ADD_FAILURE() << unknown;
        } catch (const EUnknownEnumException& e) {
            EXPECT_EQ(e.Message(), "No appropriate analogy found for given Result type.");
        }
    }
    EXPECT_EQ(DialogResultToMsgDlgButton(drNone), mbAll);
    EXPECT_EQ(DialogResultToMsgDlgButton(drNo), mbNo);
    try {
        DialogResultToMsgDlgButton(TKovDialogResult(40));
        ADD_FAILURE();
    } catch (const EUnknownEnumException& e) {
        EXPECT_EQ(e.Message(), "Cannot convert button \"40\" to TMsgDlgBtn. Not a known tpye.");
    }
}

TEST(DialogTables, ButtonsAndIcons)
{
    const TKovDialogButtons all{dbOk,   dbCancel, dbAbort,    dbRetry,    dbIgnore,   dbYes,    dbNo,
                                dbClose, dbHelp,  dbTryAgain, dbContinue, dbYesToAll, dbNoToAll};
    // Thirteen buttons go in and ten come out; Help is among those dropped. Buttons without a
    // counterpart vanish without an error, unlike unknown results, which throw. The reverse
    // direction below drops mbAll and mbHelp in the same way.
    EXPECT_EQ(DialogButtonsToMsgDlgButtons(all).Count(), 10u);
    EXPECT_FALSE(DialogButtonsToMsgDlgButtons(all).Contains(mbHelp));
    EXPECT_EQ(MsgDlgButtonsToDialogButtons(TMsgDlgButtons{mbAll, mbHelp, mbYes}), (TKovDialogButtons{dbYes}));
    EXPECT_EQ(DialogButtonsToCommonButtons(all), (TTaskDialogCommonButtons{tcbOk, tcbYes, tcbNo, tcbCancel, tcbRetry, tcbClose}));
    // The last column is the event log type: 1 error, 2 warning, 4 information. It does not follow
    // from the task icon: diHand and diStop share icon 2 with diError but log as information, and
    // diExclamation shares icon 1 with diWarning but does the same.
    const struct {
        TKovDialogIcon icon;
        int task;
        quint32 eventType;
    } icons[] = {{diBlank, 0, 4},      {diHand, 2, 4},          {diWarning, 1, 2},       {diQuestion, 99, 4},
                 {diError, 2, 1},      {diInformation, 3, 4},   {diExclamation, 1, 4},   {diAsterisk, 3, 4},
                 {diUser, 0, 4},       {diStop, 2, 4},          {diShield, 4, 4},        {diShieldError, 105, 4},
                 {diShieldOk, 106, 4}, {diShieldWarning, 107, 4}};
    for (const auto& i : icons) {
        EXPECT_EQ(DialogIconToTaskDialogIcon(i.icon), i.task) << i.icon;
        EXPECT_EQ(DialogIconEventType(i.icon), i.eventType) << i.icon;
    }
    EXPECT_EQ(DialogIconToComponentIcon(diShieldOk), cdiShield);
    for (TKovDialogIcon bad : {diHand, diExclamation, diAsterisk, diUser, diStop}) {
        try {
            DialogIconToComponentIcon(bad);
            ADD_FAILURE() << bad;
        } catch (const EUnknownEnumException& e) {
            EXPECT_EQ(e.Message(), "TKovDialogIcon not known");
        }
    }
}

TEST(DialogTables, CustomButtonLists)
{
    // Modal results are given by position starting at 100, so the third button gets 102. The hint
    // list may be shorter than the caption list; buttons beyond its end have an empty hint.
    TKovDialogCustomButtons b({"a", "b", "c"}, {"first"});
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0].ModalResult, 100);
    EXPECT_EQ(b[2].ModalResult, 102);
    EXPECT_EQ(b[0].Hint, "first");
    EXPECT_TRUE(b[1].Hint.isEmpty());
    EXPECT_FALSE(b.AllHintsEmpty());
    EXPECT_TRUE(TKovDialogCustomButtons().AllHintsEmpty());
    const TTaskDialogProperties p = TTaskDialogProperties::Create("");
    EXPECT_EQ(p.IconType, diWarning);
    EXPECT_EQ(p.DefaultButton, mrOk);
    EXPECT_EQ(p.CommonButtons, TKovDialogButtons{dbOk});
    EXPECT_EQ(TTaskDialogProperties::DoNotShowAgain().CheckBoxMessage, "&Do not show again");
}

// Every entry, without a screen and from a worker thread: the log entry, its
// type and the default answer, with no presenter asked and no wait for the
// main thread.
TEST_F(DialogTest, WithoutAScreenEveryEntryLogsAndAnswersItsDefault)
{
    // Asked of the system instead of written out, since the text for an error code is not the
    // program's own. ShowError with code 2 must log this same text.
    const QString sysText = FormatSystemErrorMessage(2);
    // Each row holds one call and what it must leave behind. The log text depends on the entry:
    // Show joins its two parts with one line break, task dialogs put an empty line between heading
    // and body, and ShowError with a title logs the message without it.
    const struct {
        const char* name;
        std::function<int()> call;
        int expected;
        QString text;
        // For Show, the warning and information types log as 2 and 4, while error, confirmation
        // and custom all log as 1. The ShowError rows log 1 even when dtWarning is passed.
        quint32 type;
    } calls[] = {
        {"Show", [] { return int(TDialog::Show("Upper", "Lower", TKovDialogType::dtError, {dbYes, dbNo}, drNo)); },
         drNo, "Upper\r\nLower", 1},
        {"Show lower only", [] { return int(TDialog::Show("Lower", TKovDialogType::dtWarning, {dbOk}, drOk)); }, drOk,
         "Lower", 2},
        {"Show information",
         [] { return int(TDialog::Show("i", TKovDialogType::dtInformation, {dbOk}, drCancel)); }, drCancel, "i", 4},
        {"Show confirmation",
         [] { return int(TDialog::Show("c", TKovDialogType::dtConfirmation, {dbYes}, drYes)); }, drYes, "c", 1},
        {"Show custom", [] { return int(TDialog::Show("u", TKovDialogType::dtCustom, {dbOk}, drOk)); }, drOk, "u", 1},
        {"ShowError",
         [] { return int(TDialog::ShowError("Title", "msg", TKovDialogType::dtWarning, {dbClose}, drClose)); },
         drClose, "msg", 1},
        {"ShowError code", [] { return int(TDialog::ShowError(2u, "extra")); }, drClose, sysText + "\r\nextra", 1},
        {"ShowError exception", [] { return int(TDialog::ShowError(Exception("broke"), "more")); }, drClose,
         "broke\r\nmore", 1},
        {"ShowUACElevationError", [] { TDialog::ShowUACElevationError(); return 0; }, 0,
         "To perform this task, you must log on using an administrator account.", 1},
        {"task record",
         [] {
             // Icon and default button are left as Create sets them, which is where the warning
             // type 2 and the answer mrOk of this row come from.
             TTaskDialogProperties p = TTaskDialogProperties::Create("Head");
             p.MessageText = "body";
             return TDialog::ShowTaskDialog(p);
         },
         mrOk, "Head\r\n\r\nbody", 2},
        {"task lists",
         [] {
             // The default 101 is the second custom button, as numbering starts at 100. It has to
             // come back unchanged as a plain number.
             bool state = true;
             return TDialog::ShowTaskDialog("body", "Head", "Cap", diInformation, {dbOk}, {"a", "b"}, {}, 101, "box",
                                            state);
         },
         101, "Head\r\n\r\nbody", 4},
        {"task common only",
         [] {
             bool state = false;
             return int(TDialog::ShowTaskDialog("b", "H", "C", diError, {dbYes, dbNo}, drYes, QString(), state));
         },
         drYes, "H\r\n\r\nb", 1},
        {"check box",
         [] {
             bool state = false;
             return int(TDialog::ShowCheckBoxDialog("cb", diError, {dbYes, dbNo}, drNo, "tick", state, {"x"}, true));
         },
         drNo, "cb", 1},
        {"custom buttons", [] { return TDialog::ShowCustomButtonDialog("pick", diQuestion, {"a", "b"}, 1); }, 101,
         "pick", 4},
        {"do not ask again",
         [] {
             return int(TDialog::ShowDoNotAskAgainDialog("text", "title", diWarning, {dbYes, dbNo}, drYes, "{ID-Q}"));
         },
         drYes, "title\r\ntext", 2},
    };
    // Three separate reasons for not showing a window. The fake's CanShow returns true, so the
    // situation alone must keep the dialog away. The switches are given with different prefixes
    // and in different letter case, and both must be recognised.
    const struct {
        const char* name;
        std::function<void()> set;
    } situations[] = {
        {"agent", [] { TKovGlobalOptions::ServiceMode = true; }},
        {"NOGUI", [] { TKovGlobalOptions::CommandLineArguments = [] { return QStringList{"p", "-NOGUI"}; }; }},
        {"EMBEDDING", [] { TKovGlobalOptions::CommandLineArguments = [] { return QStringList{"p", "/embedding"}; }; }},
    };
    for (const auto& s : situations) {
        s.set();
        for (const auto& e : calls) {
            for (bool worker : {false, true}) {
                SCOPED_TRACE(std::string(s.name) + " " + e.name + (worker ? " worker" : ""));
                const int before = int(entries().size());
                // No row expects -1, so a result that was not assigned shows up as a failure.
                int result = -1;
                if (worker) {
                    // The main thread does not process events here: a wait would hang.
                    std::thread t([&] { result = e.call(); });
                    t.join();
                } else {
                    result = e.call();
                }
                EXPECT_EQ(result, e.expected);
                const auto log = entries();
                // Exactly one new entry is required, not at least one. The check is an ASSERT
                // because the lines after it read the last entry, which an empty log would not
                // have.
                ASSERT_EQ(int(log.size()), before + 1);
                EXPECT_EQ(log.last().MessageText, e.text);
                EXPECT_EQ(log.last().EventType, e.type);
                EXPECT_EQ(log.last().EventID, 0u);
            }
        }
        // Ends the situation just tested, so that the next one acts alone, and moves the log to a
        // fresh folder.
        TearDown();
        SetUp();
    }
    EXPECT_EQ(fake->calls, 0);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(DialogTest, MessageDialogsGetTheirButtonsAndDefault)
{
    fake->answer = mrNo;
    EXPECT_EQ(TDialog::Show("Up", "Low", TKovDialogType::dtConfirmation, {dbYes, dbNo, dbHelp, dbTryAgain, dbContinue},
                            drNo),
              drNo);
    EXPECT_EQ(fake->last.Display, TDialogDisplay::Message);
    EXPECT_EQ(fake->last.MainInstruction, "Up");
    EXPECT_EQ(fake->last.Text, "Low");
    EXPECT_EQ(fake->last.Picture, TDialogPicture::Question);
    // Five buttons were asked for, but Help, Try Again and Continue do not reach the presenter.
    EXPECT_EQ(fake->last.CommonButtons, (QList<TModalResult>{mrYes, mrNo}));
    EXPECT_EQ(fake->last.DefaultButton, mrNo);
    EXPECT_FALSE(fake->last.PlatformDefault);

    fake->answer = mrOk;
    TDialog::Show("x", TKovDialogType::dtWarning, {dbOk, dbCancel}, drOk);
    EXPECT_TRUE(fake->last.PlatformDefault);
    TDialog::Show("x", TKovDialogType::dtWarning, {dbOk, dbCancel}, drNone);
    EXPECT_FALSE(fake->last.CommonButtons.contains(fake->last.DefaultButton)); // no default button

    // A button the caller did not ask for cannot be answered silently.
    fake->answer = mrTryAgain;
    // mrTryAgain is one of the results for which ModalResultToDialogResult throws this exception.
    EXPECT_THROW(TDialog::Show("x", TKovDialogType::dtWarning, {dbOk}, drOk), EUnknownEnumException);
}

TEST_F(DialogTest, ShowErrorHelpSearchesTheKnowledgeBase)
{
    fake->answer = mrClose;
    EXPECT_EQ(TDialog::ShowError("Caption", "plain", TKovDialogType::dtWarning, {dbClose}, drClose), drClose);
    // A reference into the fake, not a copy: the next dialog overwrites what it shows, so these
    // checks must come before the second ShowError.
    const TDialogRequest& r = fake->last;
    EXPECT_EQ(r.Picture, TDialogPicture::Error);
    EXPECT_EQ(r.WindowTitle, "Caption");
    EXPECT_TRUE(r.MainInstruction.isEmpty());
    // Help is added as a custom button although the caller asked just for Close. Its hint is also
    // what makes the request use command links; buttons without hints stay ordinary ones.
    ASSERT_EQ(r.CustomButtons.size(), 1);
    EXPECT_EQ(r.CustomButtons[0].Caption, "&Help");
    EXPECT_EQ(r.CustomButtons[0].Hint, "Opens your web browser to search our Knowledge Base");
    EXPECT_TRUE(r.CommandLinks);
    EXPECT_EQ(r.DefaultButton, mrClose);
    EXPECT_TRUE(opened.isEmpty());

    // The modal result of the first custom button, here Help. ShowError answers it with drHelp and
    // opens the search address.
    fake->answer = 100;
    const QString message = "Cannot open \"C:\\Data\\x.txt\" for\r\nuser \"max_m\" & \"Plain\"";
    EXPECT_EQ(TDialog::ShowError(message), drHelp);
    ASSERT_EQ(opened.size(), 1);
    // Quoted parts such as a path or max_m are replaced by <var>, while the quoted plain word
    // stays, and the line break becomes one space. The search text thus carries neither the file
    // path nor the user name.
    EXPECT_EQ(TDialog::BuildKnowledgeBaseSearchText(message), "Cannot open <var> for user <var> & \"Plain\"");
    // The search text is percent-encoded. Without that, its & would end the searchvalue parameter
    // and the rest of the message would be lost.
    EXPECT_EQ(opened[0], TDialog::KnowledgeBaseHost +
                             "/knowledgebase/index.php?action=search&article_no=" +
                             QString::number(GetInternalProductNumber()) +
                             "&searchvalue=Cannot%20open%20%3Cvar%3E%20for%20user%20%3Cvar%3E%20%26%20%22Plain%22");
    // A failed browser start still answers Help.
    TDialog::OpenAddress = [](const QString&) { return false; };
    EXPECT_EQ(TDialog::ShowError("x"), drHelp);
}

TEST_F(DialogTest, TaskDialogsCarryCustomButtonsCheckBoxAndLinks)
{
    TTaskDialogProperties p = TTaskDialogProperties::Create("Head");
    p.MessageText = "see <a href=\"x\">x</a>";
    p.CustomButtons()->Add("First", 100);
    p.CustomButtons()->Add("Second", 101);
    p.DefaultButton = 100;
    p.CheckBoxMessage = "box";
    QString clicked;
    p.OnHyperLinkClicked = [&](const QString& a) { clicked = a; };
    fake->answer = 101;
    fake->tick = true;
    EXPECT_EQ(TDialog::ShowTaskDialog(p), 101);
    // The tick travels back through the caller's own record, so a caller must keep the record and
    // read it after the call.
    EXPECT_TRUE(p.CheckState);
    EXPECT_FALSE(fake->last.CommandLinks); // no hints: ordinary buttons
    EXPECT_EQ(fake->last.DefaultButton, 100);
    EXPECT_EQ(fake->last.CommonButtons, QList<TModalResult>{mrOk});
    ASSERT_TRUE(fake->last.OnHyperLinkClicked);
    fake->last.OnHyperLinkClicked("addr");
    EXPECT_EQ(clicked, "addr");

    // The check-box dialog: a custom button has no dialog result.
    bool state = false;
    fake->answer = 100;
    // The presenter answers 100 for the button "Mine". This entry returns a dialog result, which
    // cannot express a custom button, so drNone tells the caller that one was pressed.
    EXPECT_EQ(TDialog::ShowCheckBoxDialog("m", diWarning, {dbOk}, drOk, "c", state, {"Mine"}, false), drNone);
    EXPECT_EQ(fake->last.Display, TDialogDisplay::Component);
    EXPECT_FALSE(fake->last.AllowCancel);
    EXPECT_TRUE(state);
    // The last argument is the index of the default button, so 1 becomes the modal result 101. The
    // return value is the button's modal result, not its index.
    EXPECT_EQ(TDialog::ShowCustomButtonDialog("m", diWarning, {"a", "b"}, 1), 100);
    EXPECT_EQ(fake->last.DefaultButton, 101);
    EXPECT_TRUE(fake->last.CommonButtons.isEmpty());
}

TEST_F(DialogTest, DoNotAskAgainKeepsTheTickedAnswerInTheOptions)
{
    const QString file = TestEnv::makeTempDir("dnaa") + "/GlobalOptions.config";
    // Ticked answers are kept in the list of this object, which the test also reads and changes
    // directly. WriteOptions saves them to the file.
    auto options = TKovGlobalOptions::Create<TKOVCommonGlobalOptions>(nullptr, sbdNever, true, file, 0, false);
    const QString id = "{3B0C1E52-0D8A-4E57-9F0B-1C1D2E3F4A5B}";
    fake->answer = mrYes;
    fake->tick = true;
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("Go on?", "Question", diQuestion, {dbYes, dbNo}, drNo, id), drYes);
    EXPECT_EQ(fake->last.CheckBoxText, "&Do not show again");
    EXPECT_EQ(fake->last.Picture, TDialogPicture::Question);
    EXPECT_EQ(fake->calls, 1);
    // Same id again: the kept Yes is returned although the default is No, and the call count stays
    // at 1 because no dialog is shown.
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("Go on?", "Question", diQuestion, {dbYes, dbNo}, drNo, id), drYes);
    EXPECT_EQ(fake->calls, 1);
    ASSERT_TRUE(options->WriteOptions());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    const int at = xml.indexOf(id.toUtf8());
    ASSERT_GE(at, 0) << xml.constData();
    // The answer is stored as its modal result, 6 for Yes. The search begins at the id, so a 6
    // earlier in the file cannot satisfy it.
    EXPECT_NE(xml.indexOf(">6<", at), -1) << xml.constData();

    // Cancel ticked: Cancel now, the default from then on.
    fake->answer = mrCancel;
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("note", diWarning, {dbOk, dbCancel}, drOk), drCancel);
    // Neither call passes an id, yet the second one finds the choice kept by the first. A kept
    // Cancel is not replayed: it would block the action for good, so the default OK is returned.
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("note", diWarning, {dbOk, dbCancel}, drOk), drOk);
    EXPECT_EQ(fake->calls, 2);

    // Unticked: nothing kept.
    fake->tick = false;
    fake->answer = mrNo;
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("t", "x", diWarning, {dbYes, dbNo}, drYes, "{k2}"), drNo);
    EXPECT_FALSE(options->DoNotAskAgainList()->ContainsKey("{k2}"));
    // A stored value no button answers asks again.
    options->DoNotAskAgainList()->AddOrSetValue("{k3}", 77);
    // The default is Yes, so No can come only from the presenter, which shows that the stored 77
    // was passed over.
    EXPECT_EQ(TDialog::ShowDoNotAskAgainDialog("t", "x", diWarning, {dbYes, dbNo}, drYes, "{k3}"), drNo);
}

TEST_F(DialogTest, ACallFromAnotherThreadIsShownOnTheMainThreadBracketed)
{
    QList<bool> bracket;
    TModalBracket::SetNotification([&](bool started) { bracket << started; });
    fake->answer = mrRetry;
    // Written by the worker and read by the main thread, hence atomic; -1 means no answer yet.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = TDialog::Show("x", TKovDialogType::dtWarning, {dbRetry, dbCancel}, drCancel); });
    // The worker's call waits until the main thread has shown the dialog. The main thread must
    // therefore process events until the result arrives; joining first would leave both threads
    // waiting for each other.
    while (result == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(result, drRetry);
    EXPECT_TRUE(fake->onMainThread);
    EXPECT_EQ(bracket, (QList<bool>{true, false}));

    // The closing notification also comes when the dialog raises.
    fake->raise = true;
    EXPECT_THROW(TDialog::Show("x", TKovDialogType::dtWarning, {dbOk}, drOk), Exception);
    EXPECT_EQ(bracket, (QList<bool>{true, false, true, false}));
}

TEST_F(DialogTest, InstallCertificateSwitchEndsWithoutWindow)
{
    EXPECT_FALSE(TDialog::HandleInstallCertificateSwitch());
    int installed = 0;
    bool added = true;
    // The return value says whether certificates were added, and it decides the exit code.
    TDialog::InstallDefaultCertificates = [&] {
        ++installed;
        return added;
    };
    TKovGlobalOptions::CommandLineArguments = [] { return QStringList{"p", "/installcertificate"}; };
    int exitCode = -1;
    // True means that the switch was found and handled, not that it succeeded; the outcome is in
    // the exit code. Without the switch the function returns false, and the exit code argument may
    // be left out.
    EXPECT_TRUE(TDialog::HandleInstallCertificateSwitch(&exitCode));
    EXPECT_EQ(installed, 1);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(TKovGlobalOptions::ApplicationShowMainForm);
    // Nothing added: the program ends with an error code.
    added = false;
    EXPECT_TRUE(TDialog::HandleInstallCertificateSwitch(&exitCode));
    EXPECT_EQ(exitCode, 1);
    // TearDown does not reset these two, so the test has to do it itself. The hook also refers to
    // local variables of this test and must not outlive them.
    TKovGlobalOptions::ApplicationShowMainForm = true;
    TDialog::InstallDefaultCertificates = nullptr;
}

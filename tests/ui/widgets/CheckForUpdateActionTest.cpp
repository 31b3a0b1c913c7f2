/*
 * Runs the update check against a local HTTPS server and looks at what the user would see. A check
 * reads its addresses from the settings, fetches the version text through a counting wrapper
 * around the real downloader and reports through a dialog, which a scripted presenter records and
 * answers. The fixture swaps static hooks for this and puts them back afterwards, so tests must
 * not change other static state without restoring it. The last test shows the real dialogs instead
 * and takes pictures of them.
 */
#include "CheckForUpdateAction.h"

#include "ApplicationHelper.h"

#include "DateTime.h"
#include "Dialog.h"
#include "DialogPresenter.h"
#include "EventLogStore.h"
#include "GlobalOptions.h"
#include "KOVForm.h"
#include "ProgramOptionsGuard.h"
#include "QtDialogPresenter.h"
#include "RegUtils.h"
#include "TaskDialogForm.h"
#include "TestHttpsServer.h"
#include "TrustedAuthority.h"
#include "WidgetTestUtils.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps every dialog's request and answers from a script; the check box is
// left as it is unless told otherwise.
class TRecordingPresenter : public IDialogPresenter {
public:
    bool CanShow() const override { return true; }
    // The request is changed in place, so the caller sees the unticked box as if a user had
    // cleared it. The copy is stored after that change and holds the final state. The answer is
    // the scripted one if set, else the default button, else the first common button, else mrOk.
    TModalResult Present(TDialogRequest& pRequest) override
    {
        if (UntickCheckBox)
            pRequest.CheckState = false;
        Requests << pRequest;
        if (Answer != mrNone)
            return Answer;
        return pRequest.DefaultButton != mrNone   ? pRequest.DefaultButton
               : pRequest.CommonButtons.isEmpty() ? mrOk
                                                  : pRequest.CommonButtons.first();
    }
    QList<TDialogRequest> Requests;
    // mrNone: the dialog's default.
    TModalResult Answer = mrNone;
    bool UntickCheckBox = false;
};

QString MachineValue(const QString& pName)
{
    return TUpdateCheckAddresses::SettingsKey() + '\\' + pName;
}

// A loopback port nobody listens on.
int ClosedPort()
{
    // Listening without a port number lets the system pick a free one. The server closes when it
    // goes out of scope, so a later connection to that port is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// The running version as the service writes it ("0.10" for 0.1.0) and one
// revision above it.
QByteArray AnswerFor(const TVersion& pVersion)
{
    // Minor and revision are joined without a dot: 0.1.1 is written as "0.11".
    return QByteArray::number(pVersion.fMajor) + '.' + QByteArray::number(pVersion.fMinor) +
           QByteArray::number(pVersion.fRevision);
}

// The order of the members matters. The trusted authority needs the running server's CA file, and
// fRecord points into the options that fGuard holds. fOpenAddress and fArguments copy the static
// hooks at construction, before SetUp replaces the first of them, so that TearDown can put both
// back.
class CheckForUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failure here ends SetUp and the test body is not run, but TearDown still is.
        ASSERT_EQ(fServer.Error(), "");
        TEventLogStore::SetSyslogMirror(false);
        TDialog::SetPresenter(fPresenter);
        TDialog::OpenAddress = [this](const QString& pAddress) {
            fOpened << pAddress;
            return true;
        };
        InstallUpdateCheckDownloader();
        // Read only after the install call, since TearDown leaves the hook null. The wrapper must
        // hold this copy: calling through the static member would make it call itself without end.
        const TUpdateCheck::TDownloader real = TUpdateCheck::Downloader;
        TUpdateCheck::Downloader = [this, real](const QString& pUrl) {
            ++fRequests;
            return real(pUrl);
        };
        SetAddresses(fServer.Url("/version.txt"), fServer.Url("/download/"));
        // One day is well inside the 14-day interval, so no automatic check is due in tests that
        // do not set a date of their own.
        fRecord->fLastAutomaticCheckForUpdate = Now() - 1;
    }
    void TearDown() override
    {
        // The address and download hooks capture this fixture, so they have to be replaced before
        // it is destroyed.
        TDialog::SetPresenter(nullptr);
        TDialog::OpenAddress = fOpenAddress;
        TUpdateCheck::Downloader = nullptr;
        TRegUtils::DeleteHive(TUpdateCheckAddresses::SettingsKey(), HKEY_LOCAL_MACHINE);
        TKovGlobalOptions::CommandLineArguments = fArguments;
        TCheckForUpdateAction::StartDelayMs = 10000;
        TCheckForUpdateAction::CheckDelayMs = 10000;
    }
    static void SetAddresses(const QString& pVersionService, const QString& pDownloadPage)
    {
        TRegUtils::SetKeyString(MachineValue("VersionCheckAddress"), pVersionService, HKEY_LOCAL_MACHINE);
        TRegUtils::SetKeyString(MachineValue("DownloadPageAddress"), pDownloadPage, HKEY_LOCAL_MACHINE);
    }
    // Rewrites the file the server hands out, so the answer can change between two checks while
    // the server keeps running.
    void Answer(const QByteArray& pText) { TestEnv::writeFile(fServer.Root() + "/version.txt", pText); }
    // Joins heading and text with a bar, so that one comparison covers both and also the number of
    // dialogs.
    QStringList Shown() const
    {
        QStringList texts;
        for (const TDialogRequest& r : fPresenter->Requests)
            texts << r.MainInstruction + "|" + r.Text;
        return texts;
    }

    TTestHttpsServer fServer;
    TTrustedAuthority fTrust{fServer.CaFile()};
    TProgramOptionsGuard fGuard;
    TCheckForUpdateOptions* fRecord = fGuard.Get()->CheckForUpdateOptions();
    std::shared_ptr<TRecordingPresenter> fPresenter = std::make_shared<TRecordingPresenter>();
    QStringList fOpened;
    int fRequests = 0;
    std::function<bool(const QString&)> fOpenAddress = TDialog::OpenAddress;
    std::function<QStringList()> fArguments = TKovGlobalOptions::CommandLineArguments;
};

TVersion RunningVersion()
{
    return TVersion::GetFileVersion();
}

// Derived from the running version (0.1.0 gives 0.1.1), so the expectations keep holding when the
// product's version changes.
TVersion NextVersion()
{
    const TVersion running = RunningVersion();
    return TVersion(running.fMajor, running.fMinor, running.fRevision + 1);
}

} // namespace

// Tells two kinds of failure apart. If no acceptable answer arrives, the user gets the plain
// message and nothing is logged; if an answer arrives that is not a version, the message points to
// the event log and the answer is written there.
TEST_F(CheckForUpdate, TheManualCheckTellsWhatTheServiceAnswered)
{
    const QString unable = "|Unable to connect to the server.";
    const QString hint = unable + "\r\nFor more details please take a look in your Windows event log (category "
                                  "\"Application\").";
    const QString newer = "Update Available|A newer version (V" + NextVersion().ToString() +
                          ") of Harrowmere is now available.\r\nDo you want to download the latest version?";
    const QString upToDate = "Your version is up to date|There are no updates available.\r\nYou are already using "
                             "the latest version of Harrowmere.";
    const QString plain = fServer.Url("/version.txt");
    struct Case {
        const char* name;
        QString address;
        QByteArray answer;
        // Also selects the expectations: the loop compares it with newer and hint to decide what
        // must have been stored and logged.
        QString shown;
        // The server keeps its certificate; only the authority the client trusts is exchanged for
        // another one.
        bool untrusted;
    };
    // The cases that must fail on the address or the certificate still have a newer version
    // waiting on the server, so using that answer by mistake would show up as an offer to update.
    const Case cases[] = {
        {"same version", plain, AnswerFor(RunningVersion()) + "\n", upToDate, false},
        {"newer", plain, AnswerFor(NextVersion()), newer, false},
        {"HTML page", plain, "<html><body>Bad Gateway</body></html>", hint, false},
        {"refused", QString("https://127.0.0.1:%1/version.txt").arg(ClosedPort()), "", unable, false},
        {"http address", QString("http://127.0.0.1:%1/version.txt").arg(fServer.Port()), AnswerFor(NextVersion()), unable,
         false},
        {"redirect to http",
         fServer.Url(QString("/redirect?to=http://127.0.0.1:%1/version.txt").arg(fServer.Port())), AnswerFor(NextVersion()),
         unable, false},
        {"untrusted certificate", plain, AnswerFor(NextVersion()), unable, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fPresenter->Requests.clear();
        // -1 marks "nothing stored", which shows that just the newer version is written to the
        // options. An up-to-date answer leaves the mark as well.
        fRecord->fLatestOnlineVersion = -1;
        SetAddresses(c.address, fServer.Url("/download/"));
        Answer(c.answer);
        TTrustedAuthority::Set(c.untrusted ? fServer.OtherCaFile() : fServer.CaFile());
        // The event log is not emptied between the cases, so the number of records is compared
        // with the one from before the check.
        const quint32 logged = quint32(TEventLogStore().ReadAll().size());
        {
            TCheckForUpdateAction action(nullptr, false);
            ASSERT_TRUE(action.isEnabled());
            // The manual check is finished, dialog included, when trigger returns; the results can
            // be read without waiting.
            action.trigger();
        }
        EXPECT_EQ(Shown(), QStringList{c.shown});
        EXPECT_EQ(fRecord->fLatestOnlineVersion, c.shown == newer ? NextVersion().AsDoubleDetailed() : -1);
        const QList<TEventLogStoreRecord> records = TEventLogStore().ReadAll();
        if (c.shown == hint) {
            ASSERT_EQ(quint32(records.size()), logged + 1);
            EXPECT_EQ(records.last().MessageText, "Error while performing \"Check for Update\":\r\nUnable to connect "
                                                  "to the server.\r\n<html><body>Bad Gateway</body></html>");
        } else {
            EXPECT_EQ(quint32(records.size()), logged);
        }
    }
    // The "newer" case is covered too: the presenter's own choice there is not the button that
    // opens the page.
    EXPECT_TRUE(fOpened.isEmpty());
}

TEST_F(CheckForUpdate, UpdateNowOpensTheDownloadPageAndTheCheckBoxStopsAutomaticChecks)
{
    Answer(AnswerFor(NextVersion()));
    TCheckForUpdateAction action(nullptr, true);
    // Custom buttons are numbered from mrCustomFirst in the order of CustomButtons, so this
    // presses "Update Now" and mrCustomFirst + 1 would press "Cancel".
    fPresenter->Answer = mrCustomFirst;
    fPresenter->UntickCheckBox = true;
    EXPECT_EQ(action.Check(false, true), NextVersion().ToString());
    ASSERT_EQ(fPresenter->Requests.size(), 1);
    // Refers into the presenter's list and is valid only until that list is cleared further down.
    const TDialogRequest& r = fPresenter->Requests[0];
    EXPECT_EQ(r.CheckBoxText, "&Check for updates regularly");
    ASSERT_EQ(r.CustomButtons.size(), 2);
    EXPECT_EQ(r.CustomButtons[0].Caption, "&Update Now");
    EXPECT_EQ(r.CustomButtons[0].Hint, "Download and install the latest version of Harrowmere.");
    EXPECT_EQ(r.CustomButtons[1].Caption, "C&ancel");
    EXPECT_EQ(r.CustomButtons[1].Hint, "Continue working with the current version.");
    EXPECT_EQ(r.WindowTitle, TApplicationHelper::GetTitleWithVersion(TApplicationHelper::tfTitle |
                                                                     TApplicationHelper::tfVersion));
    // The product number is appended as a query to the configured page address.
    EXPECT_EQ(fOpened, QStringList{fServer.Url("/download/?article=") + QString::number(GetInternalProductNumber())});
    EXPECT_TRUE(fGuard.Get()->SoftwareIsOutDated());
    EXPECT_FALSE(fRecord->fCheckForUpdatesAutomatically);

    // A check that does not check by itself offers no check box and keeps the choice.
    fPresenter->Requests.clear();
    fPresenter->Answer = mrNone;
    // The earlier choice is still off at this point, so a check without a check box that wrote a
    // default back would turn it on again.
    Answer(AnswerFor(RunningVersion()));
    TCheckForUpdateAction::CheckForUpdate();
    ASSERT_EQ(fPresenter->Requests.size(), 1);
    EXPECT_EQ(fPresenter->Requests[0].CheckBoxText, "");
    EXPECT_FALSE(fRecord->fCheckForUpdatesAutomatically);
}

TEST_F(CheckForUpdate, WithoutAnAddressTheActionIsOffAndNeverAsks)
{
    TRegUtils::DeleteHive(TUpdateCheckAddresses::SettingsKey(), HKEY_LOCAL_MACHINE);
    // Short delays and a last check 15 days ago make an automatic check due, which leaves the
    // missing address as the one thing that holds it back.
    TCheckForUpdateAction::StartDelayMs = 10;
    TCheckForUpdateAction::CheckDelayMs = 10;
    fRecord->fLastAutomaticCheckForUpdate = Now() - 15;
    QMainWindow window;
    window.show();
    TCheckForUpdateAction action(&window);
    EXPECT_FALSE(action.isEnabled());
    // Called directly because trigger does nothing on a disabled action; the method itself has to
    // refuse as well.
    action.ExecuteTarget();
    // Far longer than the two delays of 10 ms together, so a check that was started would have
    // been counted by now.
    WidgetTest::Idle(500);
    EXPECT_EQ(fRequests, 0);
    EXPECT_TRUE(fPresenter->Requests.isEmpty());
}

// The automatic check runs after its start delay when the last one is more
// than 14 days old, never under "RESTRICTED" or NOGUI.
TEST_F(CheckForUpdate, TheAutomaticCheckRunsEveryFourteenDays)
{
    Answer(AnswerFor(NextVersion()));
    TCheckForUpdateAction::StartDelayMs = 10;
    TCheckForUpdateAction::CheckDelayMs = 10;
    QMainWindow window;
    window.show();
    struct Case {
        const char* name;
        // Date values count in days, so Now() - 13 lies exactly 13 days back.
        double daysAgo;
        const char* extraSwitch;
        bool noGui;
        bool checks;
    };
    const Case cases[] = {
        {"13 days", 13, nullptr, false, false},
        {"15 days", 15, nullptr, false, true},
        {"RESTRICTED", 15, "/RESTRICTED", false, false},
        {"NOGUI", 15, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fPresenter->Requests.clear();
        fRequests = 0;
        const TDateTime last = Now() - c.daysAgo;
        fRecord->fLastAutomaticCheckForUpdate = last;
        // Captures the case by value, because the hook stays installed after this pass of the
        // loop, until the next pass or TearDown replaces it.
        TKovGlobalOptions::CommandLineArguments = [c] {
            QStringList args{"Harrowmere"};
            if (c.extraSwitch)
                args << c.extraSwitch;
            return args;
        };
        fGuard.Get()->SetNOGUI(c.noGui);
        {
            TCheckForUpdateAction action(&window);
            if (c.checks) {
                // A due check goes over the network and gets up to 20 seconds, but the wait ends
                // with the first dialog. That no check happens can only be shown by letting a
                // fixed time pass.
                EXPECT_TRUE(WidgetTest::WaitFor([&] { return !fPresenter->Requests.isEmpty(); }, 20000));
            } else {
                WidgetTest::Idle(1000);
            }
            EXPECT_FALSE(action.AutomaticCheckRunning());
        }
        // Put back by hand on every pass, so that the NOGUI case does not affect whatever runs
        // after it.
        fGuard.Get()->SetNOGUI(false);
        TKovGlobalOptions::ApplicationShowMainForm = true;
        EXPECT_EQ(fRequests, c.checks ? 1 : 0);
        if (c.checks) {
            EXPECT_EQ(Shown(), QStringList{"Update Available|A newer version (V" + NextVersion().ToString() +
                                           ") of Harrowmere is now available.\r\nDo you want to download the "
                                           "latest version?"});
            // A check that ran moves the date to now, within an hour (1/24 of a day). One that was
            // held back must leave the date exactly as it was, or the next due check would be put
            // off.
            EXPECT_NEAR(fRecord->fLastAutomaticCheckForUpdate, Now(), 1.0 / 24);
        } else {
            EXPECT_TRUE(fPresenter->Requests.isEmpty());
            EXPECT_DOUBLE_EQ(fRecord->fLastAutomaticCheckForUpdate, last);
        }
    }
}

TEST_F(CheckForUpdate, ShowHelpOpensTheFocusedControlsTopicOrSaysThereIsNoHelpFile)
{
    TShowHelpAction help;
    EXPECT_EQ(help.text(), "Show &help");
    EXPECT_EQ(help.toolTip(), "Open the product help of this software.");
    // The keyword becomes the part after "#" in the address opened below.
    help.setProperty("helpKeyword", "checkforupdate");
    help.trigger();
    ASSERT_EQ(fPresenter->Requests.size(), 1);
    EXPECT_TRUE(fPresenter->Requests[0].Text.contains("There is no help file set for this project"));
    TKOVHelp::HelpFile = "/opt/harrowmere/help/Harrowmere.html";
    help.trigger();
    // The help file is static and not reset by TearDown, so it is cleared before the expectation.
    TKOVHelp::HelpFile.clear();
    EXPECT_EQ(fOpened, QStringList{"file:///opt/harrowmere/help/Harrowmere.html#checkforupdate"});
}

// ---------------------------------------------------------------------------

namespace {

// Reuses the server and the options of the base fixture but lets real dialogs appear, so each one
// needs something to press its button.
class UpdateScreenshots : public CheckForUpdate {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so no real dialog opens when there is
        // nowhere to store the pictures.
        if (WidgetTest::ScreenshotDir().isEmpty())
            GTEST_SKIP() << "no screenshot folder (HM_SCREENSHOT_DIR)";
        // Has to come first: it installs the recording presenter, which the registration after it
        // replaces.
        CheckForUpdate::SetUp();
        TQtDialogPresenter::Register();
    }
    // Call it before the action that opens the dialog. A modal dialog blocks the caller, so the
    // picture and the click are prepared in advance and run from inside it. The arguments are
    // copied because the function has returned by then.
    static void ShootAndPress(const QString& pName, TModalResult pResult)
    {
        WidgetTest::OnNextModal([=](QWidget* w) {
            // Gives the dialog time to be laid out and painted before the picture is taken.
            QTest::qWait(150);
            WidgetTest::SaveShot(w, pName);
            auto* form = qobject_cast<TKovTaskDialogForm*>(w);
            ASSERT_TRUE(form);
            form->ButtonFor(pResult)->click();
        });
    }
};

} // namespace

TEST_F(UpdateScreenshots, UpdateAvailableAndUpToDate)
{
    TCheckForUpdateAction action(nullptr, true);
    Answer(AnswerFor(NextVersion()));
    // The second custom button is "Cancel", so the download page stays closed.
    ShootAndPress("update-available", mrCustomFirst + 1);
    action.ExecuteTarget();
    Answer(AnswerFor(RunningVersion()));
    ShootAndPress("update-up-to-date", mrOk);
    action.ExecuteTarget();
    EXPECT_TRUE(fOpened.isEmpty());
}

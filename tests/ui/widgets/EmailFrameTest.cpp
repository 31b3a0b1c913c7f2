/*
 * Drives the frame for mail settings: its fields and validity marks, the working copies behind
 * them, the checks made on applying, and the test send. The fixture loads a valid server and mail,
 * and the tests change controls and read the result from Mail() and CdoTransportSettings(). A test
 * send runs on a worker thread, so its tests wait until scripted dialogs were shown or a shared
 * record was filled. Sends go to a recording mail, except in the last two tests, which talk to a
 * loopback server.
 */
#include "EmailFrame.h"

#include "CdoMessage.h"
#include "CdoTransportSettings.h"
#include "KOVEdit.h"
#include "LoopbackPort.h"
#include "MailException.h"
#include "ScriptedDialogPresenter.h"
#include "SpinEdit.h"
#include "TestEnv.h"
#include "WidgetTestUtils.h"
#include "WinProgressDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using WidgetTest::WaitFor;

namespace {

const QString TestQuestion = "To test the SMTP settings";
const QString TestSuccess = "The SMTP server connection has been successfully checked.";

// What a test mail saw of its send, shared with the worker thread.
struct TSendRecord {
    // Set after Subject and Body, so a thread that reads true here can read those two as well.
    // Server is filled earlier, by the callback that makes the mail.
    std::atomic<bool> Started{false};
    std::atomic<bool> Aborted{false};
    QString Subject;
    QString Body;
    QString Server;
};

// A test mail that records its send instead of sending; with WaitForAbort it
// blocks as a slow server would until the send is told to stop.
class TRecordingMail : public TMail {
public:
    TRecordingMail(std::shared_ptr<TSendRecord> pRecord, bool pWaitForAbort)
        : fRecord(std::move(pRecord)), fWaitForAbort(pWaitForAbort)
    {
    }
    // Without waiting it returns at once, which counts as a successful send. With waiting it can
    // only leave by the exception, as a broken-off send does.
    void Send() override
    {
        fRecord->Subject = GetSubject();
        fRecord->Body = GetBody();
        fRecord->Started = true;
        // Polls every 10 ms and has no time limit of its own, so a test that asks for the wait
        // must also cancel the send.
        while (fWaitForAbort && !AbortRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fWaitForAbort) {
            // Set before the throw, so the test learns of the stop from the record and not from
            // what the frame makes of the exception.
            fRecord->Aborted = true;
            throw EMailException("aborted");
        }
    }

private:
    // Shared, because the mail is used on the worker thread and the test reads the record from its
    // own.
    std::shared_ptr<TSendRecord> fRecord;
    bool fWaitForAbort;
};

class EmailFrameTest : public ::testing::Test {
protected:
    // These values pass all checks of TryApplySettings, so a test has to spoil only the field it
    // is about. The subject holds "%d" beside "%s" to show that only the latter is filled in for a
    // test mail.
    void SetUp() override
    {
        TCdoTransportSettings settings;
        settings.SetServerAddress("mail.example.com");
        settings.SetServerPort(587);
        settings.SetUseSSL(true);
        settings.SetAuthenticationType(cdoBasic);
        settings.SetUsername("reporter");
        settings.SetPassword("secret");
        TCdoMessage mail;
        mail.SetMailFrom("reports@example.com");
        mail.SetMailTo("admin@example.com");
        mail.SetSubject("Weekly %d report of %s");
        mail.SetFormat(mfText);
        Frame.SetCdoTransportSettings(settings);
        Frame.SetMail(mail);
    }
    // Lets the frame's test send go to the recording mail.
    std::shared_ptr<TSendRecord> RecordSends(bool pWaitForAbort)
    {
        auto record = std::make_shared<TSendRecord>();
        // The record is captured by value, since the frame keeps this callback after RecordSends
        // has returned. It has to be in place before TestConnection, or the frame would use its
        // normal mail.
        Frame.MakeTestMail = [record, pWaitForAbort](const TCdoTransportSettings& pSettings) {
            record->Server = pSettings.GetServerAddress();
            return std::make_shared<TRecordingMail>(record, pWaitForAbort);
        };
        return record;
    }

    TEmailFrame Frame;
};

} // namespace

TEST_F(EmailFrameTest, ShowsTheSettingsGiven)
{
    EXPECT_EQ(Frame.ServerAddressEdit->text(), "mail.example.com");
    EXPECT_EQ(Frame.ServerPortLabelSpinEdit->Value(), 587);
    EXPECT_TRUE(Frame.UseSSLCheckBox->isChecked());
    EXPECT_TRUE(Frame.ServerRequiresAuthCheckBox->isChecked());
    EXPECT_EQ(Frame.UsernameKovEdit->text(), "reporter");
    EXPECT_EQ(Frame.PasswordKovEdit->text(), "secret");
    EXPECT_EQ(Frame.PasswordKovEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Frame.MailFromEdit->text(), "reports@example.com");
    EXPECT_EQ(Frame.MailToEdit->text(), "admin@example.com");
    EXPECT_EQ(Frame.MailSubjectEdit->text(), "Weekly %d report of %s");
    // Index 1 is the text format and index 0 is HTML.
    EXPECT_EQ(Frame.MailFormatComboBox->currentIndex(), 1);
    for (QLineEdit* edit : {Frame.MailFromEdit, Frame.MailToEdit, Frame.ServerAddressEdit})
        EXPECT_TRUE(TEmailFrame::IsMarkedValid(edit)) << edit->objectName().toStdString();
}

TEST_F(EmailFrameTest, MarksFollowTypingAndPasting)
{
    Frame.show();
    struct TCase {
        QLineEdit* Edit;
        const char* Text;
        bool Valid;
    };
    // A closing ";" spoils a list of recipients, while an apostrophe in an address does not. An
    // address needs more than a bare host name after the "@", but a server may be given as a plain
    // IPv6 address.
    const TCase cases[] = {
        // A "," separates addresses for the mark; the text keeps it.
        {Frame.MailToEdit, "a@example.com,b@example.com", true},
        {Frame.MailToEdit, "a@example.com;", false},
        {Frame.MailToEdit, "O'Brien@example.com; b@example.com", true},
        {Frame.MailToEdit, "no address", false},
        {Frame.MailFromEdit, "reports@example.com", true},
        {Frame.MailFromEdit, "reports@localhost", false},
        {Frame.ServerAddressEdit, "smtp.example.com", true},
        {Frame.ServerAddressEdit, "::1", true},
        {Frame.ServerAddressEdit, "no server!", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        c.Edit->clear();
        QTest::keyClicks(c.Edit, c.Text);
        EXPECT_EQ(c.Edit->text(), c.Text);
        EXPECT_EQ(TEmailFrame::IsMarkedValid(c.Edit), c.Valid);
        // Emptied so that the same text comes in a second time by pasting alone; typing and
        // pasting must end with the same mark.
        c.Edit->clear();
        QApplication::clipboard()->setText(c.Text);
        c.Edit->setFocus();
        QTest::keyClick(c.Edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.Edit->text(), c.Text);
        EXPECT_EQ(TEmailFrame::IsMarkedValid(c.Edit), c.Valid);
    }
}

TEST_F(EmailFrameTest, EditsReachTheWorkingCopiesAndResetReturns)
{
    QSignalSpy changed(&Frame, &TEmailFrame::PropertyChanged);
    Frame.MailSubjectEdit->setText("New subject");
    Frame.MailFormatComboBox->setCurrentIndex(0);
    Frame.ServerPortLabelSpinEdit->SetValue(2525);
    Frame.UsernameKovEdit->setText("other");
    Frame.ServerRequiresAuthCheckBox->setChecked(false);
    // Five controls were changed, and one change may be reported more than once, so only the lower
    // bound is fixed.
    EXPECT_GE(changed.count(), 5);
    // The copies follow each edit directly; no apply has been called.
    EXPECT_EQ(Frame.Mail()->GetSubject(), "New subject");
    EXPECT_EQ(Frame.Mail()->GetFormat(), mfHtml);
    EXPECT_EQ(Frame.CdoTransportSettings()->GetServerPort(), 2525);
    EXPECT_EQ(Frame.CdoTransportSettings()->GetUsername(), "other");
    // No log-on: its fields are off and the kind is anonymous.
    EXPECT_EQ(Frame.CdoTransportSettings()->GetAuthenticationType(), cdoAnonymous);
    EXPECT_FALSE(Frame.UsernameKovEdit->isEnabled());
    EXPECT_FALSE(Frame.PasswordKovEdit->isEnabled());

    // Goes back to the settings and mail handed in by the fixture, in the controls as well as in
    // the copies, and switches the log-on fields on again.
    Frame.ResetSettings();
    EXPECT_EQ(Frame.MailSubjectEdit->text(), "Weekly %d report of %s");
    EXPECT_EQ(Frame.Mail()->GetFormat(), mfText);
    EXPECT_EQ(Frame.CdoTransportSettings()->GetServerPort(), 587);
    EXPECT_EQ(Frame.CdoTransportSettings()->GetAuthenticationType(), cdoBasic);
    EXPECT_TRUE(Frame.UsernameKovEdit->isEnabled());
    EXPECT_EQ(Frame.UsernameKovEdit->text(), "reporter");
}

TEST_F(EmailFrameTest, ApplyGivesTheFirstFailingMessage)
{
    // An empty message stands for success. The comma list is refused here although its field is
    // marked valid while typing, so a good mark does not promise that applying succeeds.
    struct TCase {
        const char* Name;
        std::function<void(TEmailFrame&)> Change;
        QString Message;
    } cases[] = {
        {"valid", [](TEmailFrame&) {}, ""},
        {"two senders", [](TEmailFrame& f) { f.MailFromEdit->setText("a@example.com;b@example.com"); },
         "Invalid email address entered for \"Mail From\"."},
        {"sender before recipients",
         [](TEmailFrame& f) {
             // Both fields are wrong, and only the sender's message comes back because the sender
             // is checked first.
             f.MailFromEdit->setText("");
             f.MailToEdit->setText("x");
         },
         "Invalid email address entered for \"Mail From\"."},
        {"comma list", [](TEmailFrame& f) { f.MailToEdit->setText("a@example.com,b@example.com"); },
         "Invalid email address entered for \"Mail To\"."},
        {"no server", [](TEmailFrame& f) { f.ServerAddressEdit->setText(""); },
         "No SMTP mail server address has been set."},
        {"no password", [](TEmailFrame& f) { f.PasswordKovEdit->setText(""); },
         "Username and/or password not valid."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases share one frame, so without the reset the fault of one case would hide the
        // message of the next.
        Frame.ResetSettings();
        c.Change(Frame);
        // Starts with text in it, to show that a successful apply empties the message and does not
        // just leave it alone.
        QString message = "left over";
        EXPECT_EQ(Frame.TryApplySettings(message), c.Message.isEmpty());
        EXPECT_EQ(message, c.Message);
    }
    // The controls went into the working copies, whatever the outcome.
    EXPECT_EQ(Frame.CdoTransportSettings()->GetPassword(), "");
    // The last case emptied only the password; the recipients are back from the reset before it.
    EXPECT_EQ(Frame.Mail()->GetMailTo(), "admin@example.com");
}

// An empty subject field takes the stored subject with the program's name for
// "%s" alone: its other "%" sequences stay text.
TEST_F(EmailFrameTest, TestSendsTheStoredSubjectWithTheTitleFilledIn)
{
    // One answer for the question before the test and one for the dialog with its result.
    TScriptedDialogs dialogs({mrOk, mrOk});
    const auto record = RecordSends(false);
    // With signals blocked the frame does not hear of the clearing, so the field is empty while
    // the working mail keeps its stored subject.
    Frame.MailSubjectEdit->blockSignals(true);
    Frame.MailSubjectEdit->clear();
    Frame.MailSubjectEdit->blockSignals(false);
    Frame.TestConnection();
    ASSERT_TRUE(WaitFor([&] { return dialogs.Presenter->Texts.size() == 2; }, 20000));
    EXPECT_TRUE(dialogs.Presenter->Texts[0].startsWith(TestQuestion));
    EXPECT_EQ(dialogs.Presenter->Texts[1], TestSuccess);
    const QString expected = "Weekly %d report of " + QCoreApplication::applicationName();
    EXPECT_EQ(record->Subject, expected);
    // The test mail carries its subject as the body too.
    EXPECT_EQ(record->Body, expected);
    EXPECT_EQ(record->Server, "mail.example.com");
}

TEST_F(EmailFrameTest, CancelShowsNothingAndStopsTheSend)
{
    TScriptedDialogs dialogs({mrOk, mrOk});
    const auto record = RecordSends(true);
    Frame.show();
    Frame.TestConnection();
    // The send and the progress window start independently, so both are awaited before Cancel is
    // looked for.
    ASSERT_TRUE(WaitFor([&] { return record->Started.load() && Frame.WinProgressDialog() &&
                                     Frame.WinProgressDialog()->Window(); },
                        20000));
    auto* cancel = Frame.WinProgressDialog()->Window()->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(WaitFor([&] { return record->Aborted.load(); }, 20000));
    // A result dialog could still arrive late, so time has to pass before its absence means
    // anything.
    WidgetTest::Idle(2000);
    // Only the question was shown; the second scripted answer stays unused.
    EXPECT_EQ(dialogs.Presenter->Texts.size(), 1);
    // The window may be gone or merely hidden after a cancel; either is accepted.
    EXPECT_FALSE(Frame.WinProgressDialog()->Window() && Frame.WinProgressDialog()->Window()->isVisible());
}

TEST_F(EmailFrameTest, DeclinedOrInvalidTestSendsNothing)
{
    const auto record = RecordSends(false);
    {
        // The block ends this script before the next one is set up.
        TScriptedDialogs dialogs({mrCancel});
        Frame.TestConnection();
        WidgetTest::Idle(300);
        EXPECT_EQ(dialogs.Presenter->Texts.size(), 1);
    }
    {
        TScriptedDialogs dialogs({mrClose});
        Frame.ServerAddressEdit->setText("");
        Frame.TestConnection();
        // The refusal is shown before TestConnection returns, so nothing is awaited. It takes the
        // place of the question.
        ASSERT_EQ(dialogs.Presenter->Texts.size(), 1);
        EXPECT_EQ(dialogs.Presenter->Texts[0], "The SMTP connection cannot be tested with the current settings.\n\n"
                                               "No SMTP mail server address has been set.");
    }
    // Gives a send started by mistake the time to show up in the record.
    WidgetTest::Idle(300);
    EXPECT_FALSE(record->Started.load());
}

// Over SMTP to a loopback server: the test mail arrives once and the frame
// says so; a closed port gives the transport's error.
TEST_F(EmailFrameTest, TestConnectionAgainstAServer)
{
    // The mailbox handler stores mail as a Maildir, whose "new" folder is counted further down.
    const QString box = TestEnv::makeTempDir("mailbox") + "/box";
    const int port = LoopbackPort::Free();
    QProcess server;
    server.start("/usr/bin/python3",
                 {"-m", "aiosmtpd", "-n", "-l", QString("127.0.0.1:%1").arg(port), "-c", "aiosmtpd.handlers.Mailbox", box});
    if (!server.waitForStarted(10000))
        GTEST_SKIP() << "python3 does not start";
    // Ends the server on every way out of the test, including a failed ASSERT or a skip, both of
    // which return early.
    struct TStop {
        QProcess& P;
        ~TStop()
        {
            P.kill();
            P.waitForFinished(5000);
        }
    } stop{server};
    if (!LoopbackPort::WaitUntilAnswered(port, server, 20000))
        GTEST_SKIP() << "python3-aiosmtpd is not installed";
    Frame.ServerAddressEdit->setText("127.0.0.1");
    Frame.ServerPortLabelSpinEdit->SetValue(port);
    // The server is started without encryption or log-on, so both are switched off in the frame.
    Frame.UseSSLCheckBox->setChecked(false);
    Frame.ServerRequiresAuthCheckBox->setChecked(false);
    Frame.MailSubjectEdit->setText("Frame test");
    {
        TScriptedDialogs dialogs({mrOk, mrOk});
        Frame.TestConnection();
        ASSERT_TRUE(WaitFor([&] { return dialogs.Presenter->Texts.size() == 2; }, 60000));
        EXPECT_EQ(dialogs.Presenter->Texts[1], TestSuccess);
        // A Maildir holds one file per message, so one file means the mail was delivered exactly
        // once.
        EXPECT_EQ(QDir(box + "/new").entryList(QDir::Files).size(), 1);
    }
    {
        server.kill();
        // Waits for the process to end, so that the port is really closed when the second test
        // begins.
        server.waitForFinished(5000);
        TScriptedDialogs dialogs({mrOk, mrClose});
        Frame.TestConnection();
        ASSERT_TRUE(WaitFor([&] { return dialogs.Presenter->Texts.size() == 2; }, 60000));
        // The wording comes from the transport, so the test asks only for some text other than the
        // success message.
        EXPECT_NE(dialogs.Presenter->Texts[1], TestSuccess);
        EXPECT_FALSE(dialogs.Presenter->Texts[1].isEmpty());
    }
}

// Cancel during a send to a server that accepted and then says nothing: no
// dialog follows, and the connection is dropped at once, not when the
// time-out would end it.
TEST_F(EmailFrameTest, CancelAgainstAStalledServer)
{
    QTcpServer server;
    // No port is given, so the system picks a free one. Nothing in this test ever writes to the
    // connection, which leaves the client waiting for the server's greeting.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    Frame.ServerAddressEdit->setText("127.0.0.1");
    Frame.ServerPortLabelSpinEdit->SetValue(server.serverPort());
    Frame.UseSSLCheckBox->setChecked(false);
    Frame.ServerRequiresAuthCheckBox->setChecked(false);
    TScriptedDialogs dialogs({mrOk, mrClose});
    Frame.show();
    Frame.TestConnection();
    QTcpSocket* client = nullptr;
    // A second dialog would mean that the send had already ended; stopping on it lets the check
    // below fail early and not after the full wait.
    WaitFor([&] { return (client = server.nextPendingConnection()) != nullptr || dialogs.Presenter->Texts.size() == 2; },
            20000);
    ASSERT_TRUE(client);
    ASSERT_TRUE(WaitFor([&] { return Frame.WinProgressDialog() && Frame.WinProgressDialog()->Window(); }, 20000));
    Frame.WinProgressDialog()->Window()->findChild<QPushButton*>()->click();
    // Watched from the server's end, where the socket becomes unconnected once the client has
    // dropped the line.
    EXPECT_TRUE(WaitFor([&] { return client->state() == QAbstractSocket::UnconnectedState; }, 15000));
    WidgetTest::Idle(1500);
    EXPECT_EQ(dialogs.Presenter->Texts.size(), 1);
}

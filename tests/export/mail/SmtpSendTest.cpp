/*
 * Sends real mails to local test servers and checks what arrives or why nothing does. TCdoMessage
 * speaks SMTP, TSendmailMessage runs a sendmail program, and TSmtpMetaMail tries the first and
 * falls back to the second. A test takes its settings from Use, its content from Fill, calls Send
 * and waits for the servers' record, which ExpectDelivered or ExpectFailure compares. The servers
 * are shared between tests and some settings are static, so SetUp clears the record and TearDown
 * puts the settings back.
 */
#include "CdoMessage.h"
#include "LoopbackPort.h"
#include "MailException.h"
#include "MailSendWorkItem.h"
#include "SendmailMessage.h"
#include "SmtpMetaMail.h"
#include "TestEnv.h"
#include "TestSmtpServers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Everything that has gone wrong with mail somewhere: quotes, a format
// placeholder, a line break that would start a header, scripts other than
// Latin, an apostrophe in an address, a line that starts with a dot, every
// byte value, an empty file and a quoted accented file name.
const QString Subject =
    QString::fromUtf8("Report \"Q3\" 100%s done\r\nBcc: stolen@example.com "
                      "Gr\u00fc\u00dfe \u65e5\u672c\u8a9e \u0395\u03bb\u03bb\u03ac\u03b4\u03b1");
const QString Recipients = "first@example.com; o'brien@example.org";
// The run of 120 "w" is longer than the 78 characters a line may have on arrival, so the encoder
// has to break it and the decoder has to join it again.
const QString TextBody =
    QString::fromUtf8("Line one \u00e4\u00f6\u00fc \u65e5\u672c\n.a line with a dot\n\n") +
    QString(120, 'w') + "\nlast line";
const QString HtmlBody = QString::fromUtf8("<html><body><p>Gr\u00fc\u00dfe &amp; <b>\u65e5\u672c</b></p>\n"
                                           "<p>.dot</p></body></html>");

struct TAttachment {
    QString Name;
    QByteArray Data;
};

// Called both to write the files in SetUp and to compare in ExpectDelivered, so it must give the
// same list each time.
QList<TAttachment> Attachments()
{
    // Three rounds of 256 values make 768 bytes, which is 1024 characters in base64 and therefore
    // needs several lines.
    QByteArray allBytes;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            allBytes.append(char(b));
    return {{"all-bytes.bin", allBytes},
            {"empty.txt", QByteArray()},
            {QString::fromUtf8("R\u00e9sum\u00e9 \"final\" \u00fc.dat"), QByteArray("accented\r\n")}};
}

class SmtpSend : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString whyNot;
        fServers = TestSmtpServers::Get(&whyNot);
        if (!fServers)
            GTEST_SKIP() << whyNot.toStdString();
        // Mails and log-on attempts of an earlier test would otherwise upset the counts.
        fServers->Clear();
        fDir = TestEnv::makeTempDir("smtp-send");
        for (const TAttachment& a : Attachments())
            fPaths << TestEnv::writeFile(fDir + "/" + a.Name, a.Data);
        // Names a file that does not exist, so a fallback cannot reach the machine's own sendmail
        // unless a test sets another path.
        TSendmailMessage::SetSendmailPath(fDir + "/no-sendmail");
    }
    void TearDown() override
    {
        TCdoMessage::SetImplicitTlsPort(465);
        TSendmailMessage::SetSendmailPath("/usr/sbin/sendmail");
        QDir(fDir).removeRecursively();
    }

    // Settings for one of the servers, with the log-on where it asks for one.
    void Use(const QString& pMode, TCdoTransportSettings& pSettings) const
    {
        pSettings.SetServerAddress("localhost");
        pSettings.SetServerPort(fServers->Port(pMode));
        pSettings.SetConnectionTimeout(20);
        // "cleartext" gets the log-on as well but not the SSL setting below, which is what the
        // test without encryption needs.
        if (pMode != "plain") {
            pSettings.SetAuthenticationType(cdoBasic);
            pSettings.SetUsername(TestSmtpServers::User());
            pSettings.SetPassword(TestSmtpServers::Password());
        }
        if (pMode == "implicit" || pMode == "starttls")
            pSettings.SetUseSSL(true);
        // Settings for "implicit" and "starttls" differ in nothing but the port, so TCdoMessage
        // has to be told which port begins with TLS. The test server cannot be expected on 465.
        if (pMode == "implicit")
            TCdoMessage::SetImplicitTlsPort(fServers->Port(pMode));
    }

    // Replaces the attachment list, so a test that adds a file or changes the recipients does so
    // after this call.
    void Fill(TMail& pMail, TMailFormat pFormat) const
    {
        pMail.SetMailFrom("sender@example.net");
        pMail.SetMailTo(Recipients);
        pMail.SetSubject(Subject);
        pMail.SetFormat(pFormat);
        pMail.SetBody(pFormat == mfHtml ? HtmlBody : TextBody);
        *pMail.GetAttachments() = fPaths;
    }

    // The one mail that arrived, checked to be the one filled in.
    void ExpectDelivered(const QJsonObject& pMail, TMailFormat pFormat) const
    {
        EXPECT_EQ(pMail["mail_from"].toString(), "sender@example.net");
        // These are the envelope recipients: the list is split at the semicolon, and the
        // apostrophe stays as it is.
        EXPECT_EQ(pMail["rcpt_tos"].toArray(), (QJsonArray{"first@example.com", "o'brien@example.org"}));
        // Compared after decoding, so even the line break inside the subject has to survive; the
        // next two checks make sure it did not begin a header.
        EXPECT_EQ(pMail["subject"].toString(), Subject);
        const QJsonArray headers = pMail["header_names"].toArray();
        EXPECT_FALSE(headers.contains("Bcc"));
        EXPECT_EQ(std::count(headers.begin(), headers.end(), QJsonValue("Subject")), 1);
        // The bodies hold single line feeds, which must leave as CR LF.
        EXPECT_EQ(pMail["bare_line_breaks"].toInt(), 0);
        EXPECT_LE(pMail["longest_line"].toInt(), 78);
        // The header joins with a comma what the user separated with a semicolon.
        EXPECT_EQ(pMail["to"].toString(), "first@example.com, o'brien@example.org");
        EXPECT_FALSE(pMail["date"].toString().isEmpty());
        EXPECT_FALSE(pMail["message_id"].toString().isEmpty());
        EXPECT_EQ(pMail["body_type"].toString(), pFormat == mfHtml ? "text/html" : "text/plain");
        EXPECT_EQ(pMail["body_charset"].toString(), "utf-8");
        EXPECT_EQ(pMail["body_encoding"].toString().toLower(), "quoted-printable");
        // Also covers the text line that begins with a dot: SMTP doubles such a dot on the way,
        // and it must arrive single.
        EXPECT_EQ(pMail["body"].toString(), pFormat == mfHtml ? HtmlBody : TextBody);
        const QJsonArray got = pMail["attachments"].toArray();
        const QList<TAttachment> expected = Attachments();
        // Keeps the loop from reading past the end. An ASSERT leaves this helper only, and the
        // calling test goes on.
        ASSERT_EQ(got.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QJsonObject a = got[i].toObject();
            EXPECT_EQ(a["filename"].toString(), expected[i].Name);
            EXPECT_EQ(a["encoding"].toString().toLower(), "base64");
            EXPECT_EQ(QByteArray::fromBase64(a["data"].toString().toLatin1()), expected[i].Data) << i;
        }
    }

    // A stand-in sendmail that records its arguments (RECORD.args) and its
    // input (RECORD.input); answers RECORD.
    QString UseSendmailStandIn() const
    {
        const QString record = fDir + "/record";
        // arg() fills in both %1 but leaves printf's %s alone. Each argument gets a line of its
        // own, so one that was split or joined would be noticed.
        const QString script = TestEnv::writeFile(
            fDir + "/sendmail",
            QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.args'\n"
                    "cat > '%1.input'\n")
                .arg(record)
                .toUtf8());
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TSendmailMessage::SetSendmailPath(script);
        return record;
    }

    // Sends and expects the failure, with pReason in its text, and no mail.
    void ExpectFailure(TMail& pMail, const QString& pReason) const
    {
        try {
            pMail.Send();
            // Records the failure without leaving, so the check for a delivered mail below still
            // runs.
            ADD_FAILURE() << "sent";
        } catch (const EMailException& e) {
            EXPECT_TRUE(e.Message().startsWith("Failed to send message: ")) << e.Message().toStdString();
            // Case is ignored because the reason may be worded by the library or the server and
            // not by the mail classes.
            EXPECT_TRUE(e.Message().contains(pReason, Qt::CaseInsensitive))
                << e.Message().toStdString() << " lacks " << pReason.toStdString();
        }
        // Waits 300 ms for a mail that must not come, since one still under way would not show up
        // at once.
        EXPECT_TRUE(fServers->WaitForMails(1, 300).isEmpty());
    }

    TestSmtpServers* fServers = nullptr;
    QString fDir;
    QStringList fPaths;
};

// The parameter is the name of a server mode, as Use and the servers' Port take it.
class SmtpDelivery : public SmtpSend, public ::testing::WithParamInterface<const char*> {};

TEST_P(SmtpDelivery, TextAndHtmlArriveOnceDecodedExactly)
{
    TCdoTransportSettings settings;
    Use(GetParam(), settings);
    int sent = 0;
    for (const TMailFormat format : {mfText, mfHtml}) {
        SCOPED_TRACE(MailFormatName(format).toStdString());
        TCdoMessage mail(&settings);
        Fill(mail, format);
        mail.Send();
        ++sent;
        // The servers keep the mail of the first round, so the second round waits until there are
        // two.
        const QList<QJsonObject> mails = fServers->WaitForMails(sent, 10000);
        ASSERT_EQ(mails.size(), sent);
        // Shows that the mail came in through the intended server and not through another one.
        EXPECT_EQ(mails.last()["mode"].toString(), GetParam());
        ExpectDelivered(mails.last(), format);
    }
    // A duplicate could arrive late; without this pause the count might be taken too early.
    QThread::msleep(300);
    EXPECT_EQ(fServers->Mails().size(), sent); // nothing twice
}

// The mode becomes the end of the test's name, for example ".../starttls", which makes it easy to
// select one.
INSTANTIATE_TEST_SUITE_P(Servers, SmtpDelivery, ::testing::Values("plain", "starttls", "implicit"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(SmtpSend, LogOnWithoutSslStillEncryptsFirst)
{
    // No TLS asked for, but a password: STARTTLS comes before AUTH, and this
    // server refuses AUTH without it.
    TCdoTransportSettings settings;
    Use("starttls", settings);
    // Has to follow Use, which switches SSL on for this mode.
    settings.SetUseSSL(false);
    TCdoMessage mail(&settings);
    Fill(mail, mfText);
    mail.Send();
    ASSERT_EQ(fServers->WaitForMails(1, 10000).size(), 1);
    // One entry holds mode, mechanism and user, so this also shows that the log-on was tried once
    // and not repeated.
    EXPECT_EQ(fServers->AuthAttempts(), QStringList{"starttls PLAIN " + TestSmtpServers::User()});
}

TEST_F(SmtpSend, FailuresNameTheReasonAndSendNothing)
{
    // Change alters one thing in an otherwise valid mail or its settings, and Reason is the text
    // the error must then contain.
    struct TCase {
        const char* Name;
        std::function<void(TCdoTransportSettings&, TMail&)> Change;
        QString Reason;
    };
    // Kept because one case points the variable at another authority; the loop puts it back after
    // each case so that the next one can connect.
    const QByteArray caBundle = qgetenv("CURL_CA_BUNDLE");
    // 535 is the SMTP reply to a failed log-on. With the refused recipient, the good address
    // beside it must not get the mail either.
    const TCase cases[] = {
        {"wrong password", [](TCdoTransportSettings& s, TMail&) { s.SetPassword("wrong"); }, "535"},
        {"refused recipient",
         [](TCdoTransportSettings&, TMail& m) { m.SetMailTo("first@example.com; refused@example.com"); },
         "Recipient address rejected"},
        {"closed port", [](TCdoTransportSettings& s, TMail&) { s.SetServerPort(LoopbackPort::Free()); },
         "connect"},
        {"certificate for another name",
         [](TCdoTransportSettings& s, TMail&) { s.SetServerAddress("127.0.0.1"); }, "127.0.0.1"},
        {"unknown authority",
         [this](TCdoTransportSettings&, TMail&) {
             // The server's certificate is not signed by this authority, so the connection has to
             // fail while it is being secured.
             qputenv("CURL_CA_BUNDLE", fServers->OtherCaFile().toLocal8Bit());
         },
         "certificate"},
        {"missing attachment",
         [this](TCdoTransportSettings&, TMail& m) { m.GetAttachments()->append(fDir + "/gone.pdf"); },
         "gone.pdf"},
        {"escaped line feed in an address",
         [](TCdoTransportSettings&, TMail& m) {
             // In C++ this is a backslash followed by a real line feed inside the quoted part. The
             // address is refused, so the text after it cannot become a header.
             m.SetMailTo("first@example.com; \"x\\\nBcc: stolen@example.com\"@example.com");
         },
         "Invalid email address entered for \"Mail To\"."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCdoTransportSettings settings;
        Use("starttls", settings);
        TCdoMessage mail(&settings);
        Fill(mail, mfText);
        // Runs after the mail was built with a pointer to settings, so it relies on Send reading
        // the settings at that time and not a copy from construction.
        c.Change(settings, mail);
        ExpectFailure(mail, c.Reason);
        qputenv("CURL_CA_BUNDLE", caBundle);
    }
}

TEST_F(SmtpSend, NoPasswordWithoutEncryption)
{
    // The server offers no STARTTLS and would take the password in the clear.
    TCdoTransportSettings settings;
    Use("cleartext", settings);
    TCdoMessage mail(&settings);
    Fill(mail, mfText);
    ExpectFailure(mail, "STARTTLS");
    // The send must stop before the log-on: an attempt in this list would mean the password had
    // gone out unencrypted.
    EXPECT_TRUE(fServers->AuthAttempts().isEmpty());
}

TEST_F(SmtpSend, StalledServerTimesOutAndATerminatedSendStops)
{
    // A server that takes connections and never greets.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one, and getsockname then tells which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nobody calls accept. The system still completes connections from the queue, so the client
    // connects and then waits for a greeting.
    ASSERT_EQ(::listen(listener, 8), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    TCdoTransportSettings settings;
    settings.SetServerAddress("127.0.0.1");
    settings.SetServerPort(ntohs(address.sin_port));
    settings.SetConnectionTimeout(2);
    TCdoMessage mail(&settings);
    Fill(mail, mfText);
    QElapsedTimer timer;
    timer.start();
    ExpectFailure(mail, "Timeout");
    // Far above the 2 seconds configured, to allow for a slow machine, but low enough to notice
    // that the setting was ignored.
    EXPECT_LT(timer.elapsed(), 15000);

    // Now longer than the 10 seconds allowed below, so the send can end in time only through
    // Terminate.
    settings.SetConnectionTimeout(120);
    auto stalled = std::make_shared<TCdoMessage>(&settings);
    Fill(*stalled, mfText);
    TMailSendWorkerItem item(stalled, nullptr, nullptr);
    timer.restart();
    // DoWork blocks until the send ends, so it needs its own thread while this one calls
    // Terminate.
    std::thread sender([&item] { item.DoWork(); });
    // Gives the send time to connect and wait, so that a running send is stopped and not one yet
    // to begin.
    QThread::msleep(500);
    item.Terminate();
    // The result is read only after the join, when the other thread no longer writes to item.
    sender.join();
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(item.Success());
    EXPECT_TRUE(item.ErrorMessage().contains("cancelled")) << item.ErrorMessage().toStdString();
    ::close(listener);
}

class SendmailFallback : public SmtpSend {
protected:
    // msmtp as the local sendmail, set up in a home folder of its own and
    // sending to the given port.
    void UseMsmtp(int pPort)
    {
        const QString msmtp = "/usr/bin/msmtp";
        if (!QFile::exists(msmtp))
            GTEST_SKIP() << "msmtp is not installed";
        // Kept for TearDown, where a null value means that there is nothing to put back.
        fOldHome = qgetenv("HOME");
        const QString home = TestEnv::makeTempDir("msmtp-home");
        const QString config = TestEnv::writeFile(
            home + "/.msmtprc", QString("account default\nhost 127.0.0.1\nport %1\nauth off\ntls off\n"
                                        "syslog off\n")
                                    .arg(pPort)
                                    .toUtf8());
        QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner);
        // msmtp looks for .msmtprc in the home folder, so this decides which configuration, and so
        // which port, it uses.
        qputenv("HOME", home.toLocal8Bit());
        TSendmailMessage::SetSendmailPath(msmtp);
    }
    void TearDown() override
    {
        if (!fOldHome.isNull())
            qputenv("HOME", fOldHome);
        // The override hides the fixture's own TearDown, which still has to reset the static paths
        // and remove the files.
        SmtpSend::TearDown();
    }
    QByteArray fOldHome;
};

TEST_F(SendmailFallback, ClosedSmtpPortDeliversOnceThroughSendmail)
{
    UseMsmtp(fServers->Port("plain"));
    TCdoTransportSettings settings;
    Use("plain", settings);
    // Overrides the port from Use. SMTP now fails to connect while msmtp still has the working
    // port, so the mail can arrive only through the fallback.
    settings.SetServerPort(LoopbackPort::Free());
    TSmtpMetaMail mail(&settings);
    Fill(mail, mfText);
    mail.Send();
    const QList<QJsonObject> mails = fServers->WaitForMails(1, 10000);
    ASSERT_EQ(mails.size(), 1);
    ExpectDelivered(mails[0], mfText);
    QThread::msleep(300);
    EXPECT_EQ(fServers->Mails().size(), 1);
}

TEST_F(SendmailFallback, BothFailingNameBoth)
{
    // Neither way can work here: msmtp and the SMTP settings are both given ports on which nothing
    // listens.
    UseMsmtp(LoopbackPort::Free());
    TCdoTransportSettings settings;
    Use("plain", settings);
    settings.SetServerPort(LoopbackPort::Free());
    TSmtpMetaMail mail(&settings);
    Fill(mail, mfText);
    try {
        mail.Send();
        ADD_FAILURE() << "sent";
    } catch (const EMailException& e) {
        // The user needs both reasons, the refused connection and the failed program, to know
        // which one to mend.
        EXPECT_TRUE(e.Message().contains("connect", Qt::CaseInsensitive)) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("msmtp")) << e.Message().toStdString();
    }
}

TEST_F(SmtpSend, WithoutSendmailOnlyTheSmtpFailureShows)
{
    TCdoTransportSettings settings;
    Use("plain", settings);
    settings.SetServerPort(LoopbackPort::Free());
    TSmtpMetaMail mail(&settings);
    Fill(mail, mfText);
    // The path from SetUp leads to no program, so the fallback has nothing to add and the SMTP
    // reason must remain visible.
    ExpectFailure(mail, "connect");
}

TEST_F(SmtpSend, SendmailGetsArgumentsNotSwitches)
{
    const QString record = UseSendmailStandIn();
    TSendmailMessage mail;
    Fill(mail, mfText);
    // The first address begins like an option of sendmail.
    mail.SetMailTo("-oQ/tmp@example.com; o'brien@example.org");
    mail.Send();
    // "--" ends the options, so what follows is taken as recipients even with a leading dash. "-i"
    // keeps a line with a single dot from ending the mail, and "-f" sets the sender.
    EXPECT_EQ(QString::fromUtf8(TestEnv::readFile(record + ".args")),
              "-i\n-f\nsender@example.net\n--\n-oQ/tmp@example.com\no'brien@example.org\n");
    EXPECT_TRUE(TestEnv::readFile(record + ".input").contains("Subject: =?utf-8?"));
}

TEST_F(SmtpSend, MailThatCannotBeSentFailsOnceWithoutFallback)
{
    // This sendmail would accept the mail, so a missing record below shows that the fallback was
    // not tried.
    const QString record = UseSendmailStandIn();
    TCdoTransportSettings settings;
    Use("plain", settings);
    TSmtpMetaMail mail(&settings);
    Fill(mail, mfText);
    mail.GetAttachments()->append(fDir + "/gone.pdf");
    try {
        mail.Send();
        ADD_FAILURE() << "sent";
    } catch (const EMailException& e) {
        // The whole text is compared: the prefix stands there once, and no second reason from
        // sendmail follows.
        EXPECT_EQ(e.Message(),
                  "Failed to send message: The attachment \"" + fDir + "/gone.pdf\" cannot be read.");
    }
    EXPECT_FALSE(QFile::exists(record + ".args"));
    EXPECT_TRUE(fServers->WaitForMails(1, 300).isEmpty());
}

} // namespace

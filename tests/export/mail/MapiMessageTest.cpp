/*
 * Exercises both ends of mailing through the desktop's mail client. TMapiMessage turns a mail into
 * a "mailto:" URI for xdg-email, and its ProcessCommandLineOptions builds a mail from switches or
 * a hand-over file and sends it the same way. A TestMailClient set up before the send records what
 * arrives, and the tests compare its parsed mails with what went in. The program paths are static
 * settings of TMapiMessage, so the fixture puts them back after a test. From root, the mail
 * travels in a hand-over folder to a receiver for the invoking account.
 */
#include "MailException.h"
#include "MapiMessage.h"
#include "OptionsReaderWriter.h"
#include "TestEnv.h"
#include "TestMailClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The text that stands in the body when the real body has to travel as an attachment; it is
// compared word for word.
const QString Sentence = "Please find the scan report and additional charts attached.";

class MapiMessageTest : public ::testing::Test {
protected:
    void SetUp() override { dir = TestEnv::makeTempDir("mapi"); }
    void TearDown() override
    {
        // Both settings are static: a fake or missing program set by one test would otherwise
        // reach the next test in the same process.
        TMapiMessage::SetXdgEmailPath("xdg-email");
        TMapiMessage::SetHandoverProgram(QString());
        for (const QString& folder : madeFolders)
            QDir(folder).removeRecursively();
    }
    // A hand-over folder of this user in the temporary folder, as the
    // sending side makes them.
    QString MakeHandoverFolder(const QJsonObject& pMail = {})
    {
        // mkdtemp overwrites the six X in place, so it needs a writable buffer in the file
        // system's encoding, not a QString.
        QByteArray name = QFile::encodeName(QDir::tempPath() + "/harrowmere-mail-XXXXXX");
        EXPECT_NE(::mkdtemp(name.data()), nullptr);
        const QString folder = QFile::decodeName(name);
        // Noted so that TearDown also removes folders that the receiver is expected to leave. For
        // a folder already gone, removeRecursively does nothing.
        madeFolders << folder;
        // Written even when pMail is empty, because a folder without this file is not treated as a
        // hand-over folder.
        TestEnv::writeFile(folder + "/mail.json", QJsonDocument(pMail).toJson());
        return folder;
    }
    // Builds a mail ready to send. GetAttachments gives access to the mail's own list, so the
    // assignment replaces its whole content.
    static std::shared_ptr<TMapiMessage> Mail(const QString& pTo, const QString& pSubject, const QString& pBody,
                                              TMailFormat pFormat = mfText, const QStringList& pAttachments = {})
    {
        auto mail = std::make_shared<TMapiMessage>();
        mail->SetMailTo(pTo);
        mail->SetSubject(pSubject);
        mail->SetBody(pBody);
        mail->SetFormat(pFormat);
        *mail->GetAttachments() = pAttachments;
        return mail;
    }
    QString dir;
    QStringList madeFolders;
};

} // namespace

TEST_F(MapiMessageTest, TheSenderIsLeftToTheClient)
{
    TMapiMessage mail;
    mail.SetMailFrom("me@example.com");
    // The address set above is not kept, so a caller cannot read back a sender that the client
    // would not use.
    EXPECT_EQ(mail.GetMailFrom(), "");
    EXPECT_TRUE(mail.GetShowMapiClientWindow());
    // Looks the property up by its name at run time: if it were renamed, property() would give an
    // invalid value, which reads as false.
    EXPECT_EQ(mail.property("ShowMapiClientWindow").toBool(), true);
}

// Only letters, digits, "%" and the URI's own delimiters reach xdg-email's
// echo and shell; every value comes back exactly.
TEST_F(MapiMessageTest, TheMailtoUriEncodesEveryValue)
{
    struct Case {
        QString to, subject, body;
        QStringList attachments;
    };
    // The first case mixes shell, printf and URI characters; in its raw string, \n is a backslash
    // and an "n", not a line break. The second has values that begin like options and a comma
    // inside a quoted name. The third has a subject alone.
    const QList<Case> cases = {
        {"a@example.com; O'Brien@example.com", R"(back\slash\n; semi & amp #hash "q" %s ?x=1)",
         "Line 1\r\nLine 2 \u00e4\u4e2d \\c $(id) `id`", {"/tmp/a b&c.txt", "/tmp/#1;x.pdf"}},
        {"-x@example.com, \"Smith, J\" <j@example.com>", "-subject --attach /etc/shadow", "-body", {}},
        {"", "s", "", {}},
    };
    for (const Case& c : cases) {
        const QString uri = TMapiMessage::MailtoUri(c.to, c.subject, c.body, c.attachments);
        EXPECT_TRUE(uri.startsWith("mailto:")) << qPrintable(uri);
        // Quotes, backslashes, semicolons, "#", "$" and blanks are not in the set, so they must be
        // percent-encoded. "+" is missing too: a blank has to come as %20.
        EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9%._~@,/:?=&-]*$").match(uri).hasMatch()) << qPrintable(uri);
        const TestMailClient::Mail m = TestMailClient::Parse(uri);
        QStringList to;
        for (QString r : QString(c.to).replace(u',', u';').split(';', Qt::SkipEmptyParts))
            to << r.trimmed();
        // The simple split would cut this value into three pieces, at the comma inside "Smith, J"
        // as well, so the two expected recipients are written out.
        if (c.to.contains("Smith"))
            to = QStringList{"-x@example.com", "\"Smith, J\" <j@example.com>"};
        EXPECT_EQ(m.To, to);
        EXPECT_EQ(m.Subject, c.subject);
        EXPECT_EQ(m.Body, c.body);
        EXPECT_EQ(m.Attachments, c.attachments);
        // An "&" or "?x=1" from the subject that was left unencoded could show up here as a field
        // of its own.
        EXPECT_TRUE(m.OtherFields.isEmpty());
    }
    // Line breaks travel as CR LF.
    EXPECT_EQ(TestMailClient::Parse(TMapiMessage::MailtoUri("", "", "a\nb\rc", {})).Body, "a\r\nb\r\nc");
}

TEST_F(MapiMessageTest, TheClientGetsRecipientsSubjectBodyAndAttachmentsInOrder)
{
    TestMailClient client;
    // The names hold URI delimiters, and "z" comes before "a" in the list, so sorted attachments
    // would fail the comparison below.
    const QString first = TestEnv::writeFile(dir + "/z first & #1.txt", "one");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    const QString second = TestEnv::writeFile(dir + "/a second;.bin", QByteArray("\0\1\2", 3));
    const QString subject = R"(Report \\server\share; size & growth #1 "%s")";
    const QString body = "Folder\tSize\r\n\\\\server\\share\t1 GB\r\n\u00e4\u00f6\u00fc \u4e2d\u6587";
    Mail("a@example.com; O'Brien@example.com", subject, body, mfText, {first, second})->Send();
    // Read straight after Send without waiting, so the test relies on Send returning only after
    // the client has recorded the mail.
    const QList<TestMailClient::Mail> mails = client.Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].To, (QStringList{"a@example.com", "O'Brien@example.com"}));
    EXPECT_EQ(mails[0].Subject, subject);
    EXPECT_EQ(mails[0].Body, body);
    EXPECT_EQ(mails[0].Attachments, (QStringList{first, second}));

    TMapiMessage::SendMail("x@example.com,y@example.com", "S", "B");
    // The client keeps earlier mails, so the second one is found at index 1.
    ASSERT_EQ(client.Mails().size(), 2);
    EXPECT_EQ(client.Mails()[1].To, (QStringList{"x@example.com", "y@example.com"}));
}

TEST_F(MapiMessageTest, HtmlWithAnAttachmentIsRefusedBeforeAnyProcessStarts)
{
    TestMailClient client;
    // The fake program creates this file when it runs, so its absence shows that no process was
    // started.
    const QString started = dir + "/started";
    const QString fake = TestEnv::writeFile(dir + "/xdg-email", "#!/bin/sh\ntouch '" + started.toUtf8() + "'\n");
    // Without the execute right the fake could not start at all, and the missing marker would
    // prove nothing.
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TMapiMessage::SetXdgEmailPath(fake);
    const QString attachment = TestEnv::writeFile(dir + "/chart.png", "png");
    try {
        Mail("a@example.com", "S", "<p>x</p>", mfHtml, {attachment})->Send();
        FAIL() << "sent";
    } catch (const EInvalidOperation& e) {
        // The exact text is part of the contract here, unlike the mail errors below, which are
        // searched for one word.
        EXPECT_EQ(QString::fromUtf8(e.what()), "MAPI mails in HTML format must not contain any attachments.");
    }
    EXPECT_FALSE(QFile::exists(started));
    EXPECT_TRUE(client.Uris().isEmpty());
}

// A "mailto:" has no HTML and one argument holds 128 KiB: such a body goes
// as the first attachment, the text under a short sentence.
TEST_F(MapiMessageTest, HtmlAndLongBodiesTravelAsTheFirstAttachment)
{
    TestMailClient client;
    const QString attachment = TestEnv::writeFile(dir + "/list.csv", "a;b");
    // One repeat is 13 characters but 14 bytes in UTF-8, so the text has 168000 bytes: over 128
    // KiB (131072) even before percent-encoding lengthens it.
    const QString longText = QString("\u00e4 long line\r\n").repeated(12000);
    struct Case {
        TMailFormat format;
        QString body;
        QStringList attachments;
        QString reportName;
    };
    // The HTML case has no attachments of its own, since Send refuses that combination; the text
    // case has one, to show where the report is put in the list.
    const QList<Case> cases = {
        {mfHtml, "<html><body><p>Report \u00e4</p><img src=\"cid:1\"></body></html>", {}, "Report.html"},
        {mfText, longText, {attachment}, "Report.txt"},
    };
    for (const Case& c : cases) {
        // Both cases share one client, so a new mail is recognised by the count going up by one.
        const qsizetype before = client.Uris().size();
        Mail("a@example.com", "S", c.body, c.format, c.attachments)->Send();
        const QList<TestMailClient::Mail> mails = client.Mails();
        ASSERT_EQ(mails.size(), before + 1);
        const TestMailClient::Mail& m = mails.last();
        EXPECT_EQ(m.Body, Sentence);
        // Stops the test before the list is indexed. The size is the caller's attachments plus the
        // report in front of them.
        ASSERT_EQ(m.Attachments.size(), c.attachments.size() + 1);
        EXPECT_EQ(QFileInfo(m.Attachments[0]).fileName(), c.reportName);
        // The report holds the body's plain UTF-8 bytes, with nothing such as a byte order mark
        // added.
        EXPECT_EQ(TestEnv::readFile(m.Attachments[0]), c.body.toUtf8());
        EXPECT_EQ(m.Attachments.mid(1), c.attachments);
        // The limit counts bytes of the encoded URI, not characters of the mail.
        EXPECT_LE(m.Uri.toUtf8().size(), TMapiMessage::MaxUriBytes);
    }
    // A body that fits goes as it is.
    const QString fits = QString("x").repeated(60000);
    // An "x" needs no encoding, so this body takes 60000 bytes in the URI and stays under the
    // limit.
    Mail("a@example.com", "S", fits)->Send();
    EXPECT_EQ(client.Mails().last().Body, fits);
    EXPECT_TRUE(client.Mails().last().Attachments.isEmpty());
}

TEST_F(MapiMessageTest, NoClientProgramOrAFailedClientIsAMailError)
{
    TestMailClient client;
    TMapiMessage::SetXdgEmailPath(dir + "/missing/xdg-email");
    try {
        Mail("a@example.com", "S", "B")->Send();
        FAIL() << "sent";
    } catch (const EMailException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("xdg-email")) << e.what();
    }
    // With the plain name the test client is reached again, so the next failure comes from its
    // exit code and not from a missing program.
    TMapiMessage::SetXdgEmailPath("xdg-email");
    client.SetExitCode(1);
    try {
        Mail("a@example.com", "S", "B")->Send();
        FAIL() << "sent";
    } catch (const EMailException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("xdg-email")) << e.what();
    }
    try {
        // The client would still exit with 1 here, yet the message must name the missing file, so
        // the user learns which attachment to look for.
        Mail("a@example.com", "S", "B", mfText, {dir + "/missing.pdf"})->Send();
        FAIL() << "sent";
    } catch (const EMailException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("missing.pdf")) << e.what();
    }
}

// ---- The receiving side ----

TEST_F(MapiMessageTest, TheReceiverReadsTheSwitchesAndSends)
{
    TestMailClient client;
    const QString body = TestEnv::writeFile(dir + "/body.txt", "Hello \xc3\xa4");
    const QString attachment = TestEnv::writeFile(dir + "/a.pdf", "x");
    // Switch names are accepted in either case. The last attachment does not exist: unlike Send
    // above, which throws for a missing file, the receiver leaves it out and sends the rest.
    const QStringList args = {"prog",           "/nogui",    "/emailto",         "a@b.example;c@d.example",
                              "/EMAILSUBJECT",  "Report",    "/emailformat",     "html",
                              "/EMAILCONTENTFILE", body,     "/EMAILATTACHMENT", attachment,
                              "/EMAILATTACHMENT",  dir + "/missing.pdf"};
    // True tells the caller that the command line was a mail and has been dealt with; false means
    // the program should start as usual.
    EXPECT_TRUE(TMapiMessage::ProcessCommandLineOptions(args));
    const QList<TestMailClient::Mail> mails = client.Mails();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].To, (QStringList{"a@b.example", "c@d.example"}));
    EXPECT_EQ(mails[0].Subject, "Report");
    // The value "html" is compared exactly: a text mail, not an HTML report.
    EXPECT_EQ(mails[0].Body, QString::fromUtf8("Hello \xc3\xa4"));
    EXPECT_EQ(mails[0].Attachments, QStringList{attachment});
    // Not the receiver's to delete: outside every hand-over folder.
    EXPECT_TRUE(QFile::exists(attachment));
}

TEST_F(MapiMessageTest, IncompleteMailsStartNormally)
{
    TestMailClient client;
    // A subject and a readable content file are both needed. Here the first call lacks both, the
    // second names a file that is not there, and the third ends before the file name. Recipients
    // are optional, as later tests show.
    EXPECT_FALSE(TMapiMessage::ProcessCommandLineOptions({"prog", "/EMAILTO", "a@b"}));
    EXPECT_FALSE(TMapiMessage::ProcessCommandLineOptions(
        {"prog", "/EMAILSUBJECT", "S", "/EMAILCONTENTFILE", dir + "/missing.txt"}));
    EXPECT_FALSE(TMapiMessage::ProcessCommandLineOptions({"prog", "/EMAILSUBJECT", "S", "/EMAILCONTENTFILE"}));
    EXPECT_TRUE(client.Uris().isEmpty());
}

TEST_F(MapiMessageTest, AnHtmlContentFileMakesAnHtmlMail)
{
    TestMailClient client;
    // Starts with the three bytes EF BB BF, the UTF-8 byte order mark, which must be gone from the
    // report checked below.
    const QString html = TestEnv::writeFile(dir + "/b.htm", "\xef\xbb\xbf<p>\xc3\xa4</p>");
    // The content file decides over the /EMAILFORMAT switch, which says TEXT.
    EXPECT_TRUE(TMapiMessage::ProcessCommandLineOptions(
        {"prog", "/EMAILFORMAT", "TEXT", "/EMAILCONTENTFILE", html, "/EMAILSUBJECT", "S"}));
    ASSERT_EQ(client.Mails().size(), 1);
    const TestMailClient::Mail m = client.Mails()[0];
    EXPECT_EQ(m.Body, Sentence);
    ASSERT_EQ(m.Attachments.size(), 1);
    EXPECT_EQ(QFileInfo(m.Attachments[0]).fileName(), "Report.html");
    EXPECT_EQ(TestEnv::readFile(m.Attachments[0]), "<p>\xc3\xa4</p>");
}

// What came in a hand-over folder goes after the send, also after a failed
// one; a user's own file, in the temporary folder too, stays.
TEST_F(MapiMessageTest, TheReceiverDeletesOnlyWhatCameInHandoverFolders)
{
    TestMailClient client;
    const QString body = TestEnv::writeFile(dir + "/body.txt", "B");
    QByteArray ownName = QFile::encodeName(QDir::tempPath() + "/users-own-XXXXXX.txt");
    // The 4 is the length of ".txt", so that the X before the suffix get replaced. The file is
    // created at once, in the same temporary folder as the hand-over folders.
    const int fd = ::mkstemps(ownName.data(), 4);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString own = QFile::decodeName(ownName);
    // The first round succeeds and the second has a failing client. The receiver answers true in
    // both, so a failed send does not lead to a normal start.
    for (const int exitCode : {0, 4}) {
        client.SetExitCode(exitCode);
        // Made anew in each round, because the receiver removes what came in it.
        const QString folder = MakeHandoverFolder();
        const QString handed = TestEnv::writeFile(folder + "/1/chart.png", "png");
        EXPECT_TRUE(TMapiMessage::ProcessCommandLineOptions({"prog", "/EMAILSUBJECT", "S", "/EMAILCONTENTFILE",
                                                             body, "/EMAILATTACHMENT", own, "/EMAILATTACHMENT",
                                                             handed}));
        EXPECT_FALSE(QFile::exists(handed)) << exitCode;
        EXPECT_TRUE(QFile::exists(own)) << exitCode;
        EXPECT_TRUE(QFile::exists(body)) << exitCode;
    }
    // One URI per round: the failing client was started too, and the failed mail was not tried
    // again.
    EXPECT_EQ(client.Uris().size(), 2);
    // This file lies outside dir and is not in madeFolders, so the test removes it itself.
    QFile::remove(own);
}

TEST_F(MapiMessageTest, TheReceiverSendsAHandoverFileAndRemovesItsFolder)
{
    TestMailClient client;
    QJsonObject json;
    json["recipients"] = "a@example.com";
    // Pasted into a command line, the quote would end the value and the rest would become
    // switches. Read from the file, it has to stay plain subject text.
    json["subject"] = R"(Q " /EMAILATTACHMENT key.pem /USERNAME x)";
    json["format"] = "TEXT";
    json["body"] = "B\r\n\u00e4";
    // The middle path climbs out of the hand-over folder and is dropped, while the other two keep
    // their order.
    json["attachments"] = QJsonArray{"1/a.txt", "../../../etc/passwd", "2/b.txt"};
    const QString folder = MakeHandoverFolder(json);
    TestEnv::writeFile(folder + "/1/a.txt", "a");
    TestEnv::writeFile(folder + "/2/b.txt", "b");
    // Resolved before the receiver runs, since canonicalFilePath is empty for a folder that is
    // gone. The receiver passes on resolved paths, which differ from folder if the temporary
    // folder is a symbolic link.
    const QString real = QFileInfo(folder).canonicalFilePath();
    EXPECT_TRUE(TMapiMessage::ProcessCommandLineOptions({"prog", "/NOGUI", "/EMAILHANDOVER", folder + "/mail.json"}));
    ASSERT_EQ(client.Mails().size(), 1);
    const TestMailClient::Mail m = client.Mails()[0];
    EXPECT_EQ(m.Subject, json["subject"].toString());
    EXPECT_EQ(m.Body, json["body"].toString());
    EXPECT_EQ(m.Attachments, (QStringList{real + "/1/a.txt", real + "/2/b.txt"}));
    EXPECT_FALSE(QFileInfo::exists(folder));
    // A hand-over file outside a hand-over folder is read, and nothing of it deleted.
    const QString plain = TestEnv::writeFile(dir + "/mail.json", QJsonDocument(json).toJson());
    // The listed 1/a.txt and 2/b.txt do not exist beside this file, and the mail goes out all the
    // same.
    EXPECT_TRUE(TMapiMessage::ProcessCommandLineOptions({"prog", "/EMAILHANDOVER", plain}));
    EXPECT_TRUE(QFile::exists(plain));
    EXPECT_EQ(client.Uris().size(), 2);
}

// Hand-over folders left a day (a receiver that never ran) go at the next
// hand-over; fresh ones and look-alikes without a hand-over file stay.
TEST_F(MapiMessageTest, TheReceiverRemovesHandoverFoldersADayOld)
{
    TestMailClient client;
    const QString old = MakeHandoverFolder();
    const QString fresh = MakeHandoverFolder();
    const QString lookAlike = MakeHandoverFolder();
    // Has to come before the times are set, because removing an entry renews the folder's
    // modification time.
    QFile::remove(lookAlike + "/mail.json");
    // The pair holds access and modification time, both 172800 seconds back and so well past one
    // day.
    const timeval twoDaysAgo[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
    for (const QString& folder : {old, lookAlike})
        ASSERT_EQ(::utimes(QFile::encodeName(folder).constData(), twoDaysAgo), 0);
    const QString body = TestEnv::writeFile(dir + "/body.txt", "B");
    // Ordinary switches are enough to start the clean-up; the mail itself needs no hand-over file.
    EXPECT_TRUE(TMapiMessage::ProcessCommandLineOptions({"prog", "/EMAILSUBJECT", "S", "/EMAILCONTENTFILE", body}));
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(lookAlike));
}

// From root for an unprivileged account: the mail reaches that account's
// client through a file, so that no value of it can become a switch.
TEST_F(MapiMessageTest, FromRootTheMailIsHandedOverToTheInvokingUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const uint nobody = 65534;
    TestMailClient client{int(nobody)};
    const QString runtime = QString("/run/user/%1").arg(nobody);
    // Remembered so that the end of the test removes the runtime folder only if it was made here.
    const bool madeRuntime = !QFileInfo::exists(runtime);
    if (madeRuntime) {
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_EQ(::chown(QFile::encodeName(runtime).constData(), nobody, nobody), 0);
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
    }
    // A null array means the variable was not set, which the restoring code below tells apart from
    // an empty value.
    const QByteArray savedSudo = qgetenv("SUDO_UID");
    qputenv("SUDO_UID", QByteArray::number(nobody));
    qputenv("HM_TEST_LOGON_RECORD", QFile::encodeName(client.Folder() + "/received/logon"));
    TMapiMessage::SetHandoverProgram(HM_HANDOVER_RECEIVER);
    const QString attachment = TestEnv::writeFile(dir + "/report part.txt", "root's copy");

    const QString subject = R"(Quarterly " /EMAILATTACHMENT key.pem /USERNAME x)";
    Mail("a@example.com", subject, "Body \u00e4", mfText, {attachment})->Send();
    // The receiver runs as a process of its own, so the mail may come after Send has returned;
    // wait up to 30 seconds for it.
    const QList<TestMailClient::Mail> mails = client.WaitForMails(1, 30000);

    // The environment is restored before the first ASSERT, which on failure leaves the function
    // and would pass these values on to later tests.
    qunsetenv("HM_TEST_LOGON_RECORD");
    if (savedSudo.isNull())
        qunsetenv("SUDO_UID");
    else
        qputenv("SUDO_UID", savedSudo);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(client.Uids(), QStringList{QString::number(nobody)});
    EXPECT_EQ(mails[0].Subject, subject);
    EXPECT_EQ(mails[0].Body, "Body \u00e4");
    ASSERT_EQ(mails[0].Attachments.size(), 1);
    EXPECT_EQ(QFileInfo(mails[0].Attachments[0]).fileName(), "report part.txt");
    // The client gets a copy inside the hand-over folder, in the account's own runtime folder,
    // while root's original stays where it was.
    EXPECT_TRUE(mails[0].Attachments[0].startsWith(runtime + "/harrowmere-mail-")) << qPrintable(mails[0].Attachments[0]);
    EXPECT_FALSE(QFile::exists(client.Folder() + "/received/logon"));
    EXPECT_TRUE(QFile::exists(attachment));
    // The receiver removes its hand-over folder once the client has the mail.
    const QString handover = QFileInfo(QFileInfo(mails[0].Attachments[0]).absolutePath()).absolutePath();
    // The attachment lies one folder deep, hence the two steps up to the hand-over folder. It is
    // polled for up to 100 times 100 ms, as the receiver deletes it in its own time.
    for (int i = 0; i < 100 && QFileInfo::exists(handover); ++i)
        QThread::msleep(100);
    EXPECT_FALSE(QFileInfo::exists(handover));

    // A receiver that cannot start: a mail error, and no folder is left.
    qputenv("SUDO_UID", QByteArray::number(nobody));
    TMapiMessage::SetHandoverProgram(dir + "/missing/Harrowmere");
    EXPECT_THROW(Mail("a@example.com", "S", "B")->Send(), EMailException);
    if (savedSudo.isNull())
        qunsetenv("SUDO_UID");
    else
        qputenv("SUDO_UID", savedSudo);
    // The receiver never ran, so the sending side must have removed the folder itself.
    EXPECT_TRUE(QDir(runtime).entryList({"harrowmere-mail-*"}, QDir::Dirs).isEmpty());
    if (madeRuntime)
        QDir(runtime).removeRecursively();
}

/*
 * Checks how command-line switches become a mail message. The fixture points the static
 * TMapiMessage::OnSend hook at its own list, so a test can judge ProcessCommandLineOptions both by
 * the result it returns and by the messages it handed over. The last test calls FromCommandLine
 * directly and looks at the message it builds.
 */
#include "MapiMessage.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

class MapiMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir("mail");
        body = TestEnv::writeFile(dir + "/body.txt", "Hello \xc3\xa4");
        sent.clear();
        TMapiMessage::OnSend = [this](const TMapiMessage& m) { sent.push_back(m); };
    }
    // The hook is static and captures this fixture, so it must be cleared before the fixture is
    // destroyed.
    void TearDown() override { TMapiMessage::OnSend = nullptr; }
    QString dir, body;
    std::vector<TMapiMessage> sent;
};

TEST_F(MapiMessageTest, ReadsTheSwitchesAndHandsTheMailOver)
{
    const QString attachment = TestEnv::writeFile(dir + "/a.pdf", "x");
    // The lower-case /emailto counts like its upper-case form. The second attachment names a file
    // that does not exist and is left out, so one of the two reaches the message.
    const QStringList args = {"prog",
                              "/nogui",
                              "/emailto",
                              "a@b;c@d",
                              "/EMAILSUBJECT",
                              "Report",
                              "/emailformat",
                              "html",
                              "/EMAILCONTENTFILE",
                              body,
                              "/EMAILATTACHMENT",
                              attachment,
                              "/EMAILATTACHMENT",
                              dir + "/missing.pdf"};
    EXPECT_TRUE(TMapiMessage::ProcessCommandLineOptions(args));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Recipients, "a@b;c@d");
    EXPECT_EQ(sent[0].Subject, "Report");
    EXPECT_EQ(sent[0].Format, TMapiMessage::mfText); // the value is compared exactly
    EXPECT_EQ(sent[0].Body, QString::fromUtf8("Hello \xc3\xa4"));
    EXPECT_EQ(sent[0].Attachments, QStringList{attachment});
}

TEST_F(MapiMessageTest, IncompleteMailsStartNormally)
{
    // A recipient alone, a content file that does not exist and a switch with no value after it
    // each give false and send nothing.
    EXPECT_FALSE(TMapiMessage::ProcessCommandLineOptions({"prog", "/EMAILTO", "a@b"}));
    EXPECT_FALSE(TMapiMessage::ProcessCommandLineOptions(
        {"prog", "/EMAILSUBJECT", "S", "/EMAILCONTENTFILE", dir + "/missing.txt"}));
    EXPECT_FALSE(
        TMapiMessage::ProcessCommandLineOptions({"prog", "/EMAILSUBJECT", "S", "/EMAILCONTENTFILE"}));
    EXPECT_TRUE(sent.empty());
}

TEST_F(MapiMessageTest, HtmlContentFileMakesAnHtmlMail)
{
    const QString html = TestEnv::writeFile(dir + "/b.htm", "<p>x</p>");
    const TMapiMessage m = TMapiMessage::FromCommandLine(
        {"prog", "/EMAILFORMAT", "TEXT", "/EMAILCONTENTFILE", html, "/EMAILSUBJECT", "S"});
    // The HTML content file wins over the TEXT given for the format.
    EXPECT_EQ(m.Format, TMapiMessage::mfHtml);
    EXPECT_EQ(m.Body, "<p>x</p>");
    EXPECT_EQ(TMapiMessage::FromCommandLine({"prog", "/EMAILFORMAT", "HTML", "x"}).Format,
              TMapiMessage::mfHtml);
}

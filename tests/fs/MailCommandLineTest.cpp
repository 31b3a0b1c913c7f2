/*
 * Feeds argument lists to TMailCommandLine and checks the mail it builds.
 * ProcessCommandLineOptions() hands a complete mail to the static OnSend hook, which the fixture
 * points at its sent list, and returns true; for an incomplete one it returns false and sends
 * nothing. FromCommandLine() returns the parsed mail for direct checks.
 */
#include "MailCommandLine.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

class MailCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = TestEnv::makeTempDir("mail");
        body = TestEnv::writeFile(dir + "/body.txt", "Hello \xc3\xa4");
        sent.clear();
        // The hook is static and holds this fixture, so TearDown() has to clear it before the
        // fixture is destroyed.
        TMailCommandLine::OnSend = [this](const TMailCommandLine& m) { sent.push_back(m); };
    }
    void TearDown() override { TMailCommandLine::OnSend = nullptr; }
    QString dir, body;
    std::vector<TMailCommandLine> sent;
};

TEST_F(MailCommandLineTest, ReadsTheSwitchesAndHandsTheMailOver)
{
    const QString attachment = TestEnv::writeFile(dir + "/a.pdf", "x");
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
    // Switch names match in either case, and /nogui does not stop the reading. Repeated
    // attachments add up, but missing.pdf is dropped without stopping the mail.
    EXPECT_TRUE(TMailCommandLine::ProcessCommandLineOptions(args));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Recipients, "a@b;c@d");
    EXPECT_EQ(sent[0].Subject, "Report");
    EXPECT_EQ(sent[0].Format, TMailCommandLine::mfText); // the value is compared exactly
    EXPECT_EQ(sent[0].Body, QString::fromUtf8("Hello \xc3\xa4"));
    EXPECT_EQ(sent[0].Attachments, QStringList{attachment});
}

TEST_F(MailCommandLineTest, IncompleteMailsStartNormally)
{
    EXPECT_FALSE(TMailCommandLine::ProcessCommandLineOptions({"prog", "/EMAILTO", "a@b"}));
    EXPECT_FALSE(TMailCommandLine::ProcessCommandLineOptions(
        {"prog", "/EMAILSUBJECT", "S", "/EMAILCONTENTFILE", dir + "/missing.txt"}));
    // The last switch has no value after it, so the mail has no content file and counts as
    // incomplete.
    EXPECT_FALSE(
        TMailCommandLine::ProcessCommandLineOptions({"prog", "/EMAILSUBJECT", "S", "/EMAILCONTENTFILE"}));
    EXPECT_TRUE(sent.empty());
}

TEST_F(MailCommandLineTest, HtmlContentFileMakesAnHtmlMail)
{
    const QString html = TestEnv::writeFile(dir + "/b.htm", "<p>x</p>");
    // The .htm file wins over the TEXT format given before it.
    const TMailCommandLine m = TMailCommandLine::FromCommandLine(
        {"prog", "/EMAILFORMAT", "TEXT", "/EMAILCONTENTFILE", html, "/EMAILSUBJECT", "S"});
    EXPECT_EQ(m.Format, TMailCommandLine::mfHtml);
    EXPECT_EQ(m.Body, "<p>x</p>");
    EXPECT_EQ(TMailCommandLine::FromCommandLine({"prog", "/EMAILFORMAT", "HTML", "x"}).Format,
              TMailCommandLine::mfHtml);
}

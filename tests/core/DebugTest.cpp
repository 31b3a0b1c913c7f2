/*
 * Checks the debug log of TDebug by writing to it and reading the file back. The fixture gives
 * each test its own application title, from which the log's path is built, so a test calls Start,
 * writes, and finds only its own lines through lines(). Logging is turned on by a command line
 * switch or by SetEnabled, and messages sent through TCommonMessageManager end up in the same
 * file.
 */
#include "Debug.h"
#include "AppPaths.h"
#include "CommonMessageManager.h"
#include "Exceptions.h"
#include "Version.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Each test runs under its own application title, so each gets its own file.
class DebugLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QString("DebugTest-") +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        // Stopped before the old title returns, so that this test's log ends under the title it
        // was started with.
        TDebug::Stop();
        QCoreApplication::setApplicationName(savedName);
    }
    // The texts of the debug lines, behind level, category and the time.
    QStringList lines()
    {
        QFile f(TDebug::GetDebugLogPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList result;
        // Skips three bytes, the length of a UTF-8 byte-order mark, which would otherwise stick to
        // the first line.
        for (const QString& l : QString::fromUtf8(f.readAll().mid(3)).split("\r\n", Qt::SkipEmptyParts)) {
            const qsizetype at = l.indexOf(" -- DBUG [] ");
            // 12 is the length of the marker searched for and 13 that of the time with its blank.
            // Indentation stands behind them and so survives. Lines of another level lack the
            // marker and are returned whole.
            result.append(at < 0 ? l : l.mid(at + 12 + 13)); // "hh:mm:ss.zzz "
        }
        return result;
    }
    QString savedName;
};

} // namespace

TEST(Debug, FileNameReplacesCharactersNoFileNameMayHold)
{
    EXPECT_EQ(TDebug::DebugLogFileName("Harrowmere", "1.2.0.0"), "Harrowmere-V1.2.0.0-DebugLog.txt");
    EXPECT_EQ(TDebug::DebugLogFileName("A/B:C*", "1.0"), "A_B_C_-V1.0-DebugLog.txt");
}

TEST(Debug, SwitchesAndMaskedCommandLine)
{
    EXPECT_TRUE(TDebug::HasDebugSwitch({"prog", "-DEBUGLOG"}));
    EXPECT_TRUE(TDebug::HasDebugSwitch({"prog", "/debugmode"}));
    // A switch needs its leading "-" or "/" and must match as a whole, so neither the bare word
    // nor a longer one counts.
    EXPECT_FALSE(TDebug::HasDebugSwitch({"prog", "DEBUGLOG", "-DEBUGLOGS"}));
    // A password may be the next argument or follow "=" or ":" in the same one. Only the value is
    // masked, and the switch keeps its spelling. An argument with a blank is put in quotes.
    EXPECT_EQ(TDebug::MaskedCommandLine(
                  {"prog", "/USERNAME", "bob", "/PASSWORD", "s3cret", "-pwd=xyz", "/Pwd:q", "a b"}),
              "prog /USERNAME bob /PASSWORD ******** -pwd=******** /Pwd:******** \"a b\"");
}

TEST_F(DebugLog, PathIsInTheDataFolderNamedAfterTitleAndVersion)
{
    TDebug::Start({"prog"});
    EXPECT_EQ(TDebug::GetDebugLogPath(), AppPaths::DataDir() +
                                             "/DebugTest-PathIsInTheDataFolderNamedAfterTitleAndVersion-V" +
                                             TVersion::ProgramVersionText() + "-DebugLog.txt");
}

TEST_F(DebugLog, SwitchWritesStartLinesAndEveryMessageLevel)
{
    TDebug::Start({"prog", "-DEBUGLOG", "/PASSWORD", "hidden"});
    TDebug::Init();
    TCommonMessageManager::WriteError("an error");
    const QStringList l = lines();
    // Four lines come from Start, one from Init and one from the message manager.
    ASSERT_EQ(l.size(), 6) << l.join("\n").toStdString();
    EXPECT_EQ(l[0], "Kov.Debug.TDebug.Create: ACTIVE via CmdLineSwitch");
    EXPECT_EQ(l[1], "Application title: " + QCoreApplication::applicationName());
    EXPECT_TRUE(l[2].startsWith("Application version: " + TVersion::ProgramVersionText() + " "));
    EXPECT_EQ(l[3], "Command line: prog -DEBUGLOG /PASSWORD ********");
    EXPECT_EQ(l[4], "Kov.Debug.TDebug Init");
    // An error line is not of the debug level, so lines() leaves its level and time in front and
    // only the end can be compared.
    EXPECT_TRUE(l[5].endsWith(" -- ERRR [] an error"));
}

TEST_F(DebugLog, OffWritesNothingUntilEnabled)
{
    TDebug::Start({"prog"});
    TDebug::Write("dropped");
    TDebug::WriteException("dropped", nullptr);
    const EKovException e("dropped");
    TDebug::WriteException(e);
    TCommonMessageManager::WriteError("dropped");
    // While logging is off not even an empty file may be created.
    EXPECT_FALSE(QFile::exists(TDebug::GetDebugLogPath()));

    TDebug::SetEnabled(true);
    TDebug::Write("kept");
    TDebug::SetEnabled(false);
    TDebug::Write("dropped");
    // Turning logging on later adds no start lines, so the one kept text is the whole file.
    EXPECT_EQ(lines(), QStringList{"kept"});
}

TEST_F(DebugLog, IndentGrowsToTwentyAndShrinksAfterTheLine)
{
    TDebug::Start({"prog", "/DEBUGMODE"});
    // The switch has already written start lines; their number is taken so that the checks look
    // only at what follows.
    const qsizetype before = lines().size();
    for (int i = 0; i < 5; ++i)
        TDebug::Write("in", 5);
    TDebug::Write("out", -50);
    TDebug::Write("back");
    const QStringList l = lines().mid(before);
    ASSERT_EQ(l.size(), 7);
    // A positive step takes effect before its own line: the five calls stand at 5, 10, 15, 20 and
    // again 20, the upper limit. A negative step takes effect after its line, so "out" is still at
    // 20, and -50 stops at zero for "back".
    EXPECT_EQ(l[0], QString(5, ' ') + "in");
    EXPECT_EQ(l[4], QString(20, ' ') + "in");
    EXPECT_EQ(l[5], QString(20, ' ') + "out");
    EXPECT_EQ(l[6], "back");
}

TEST_F(DebugLog, ExceptionLinesCarryClassMessageTextAndStack)
{
    TDebug::Start({"prog", "-debuglog"});
    const qsizetype before = lines().size();
    const EKovException e("broken");
    TDebug::WriteException("while reading", &e);
    TDebug::WriteFmt("%d of %d", {1, 2});
    TDebug::WriteFmt("%d", {"bad"}); // never raises
    const QStringList l = lines().mid(before);
    // Only a lower limit, since the number of stack lines is not fixed; for the same reason the
    // formatted text is searched for and not expected at a certain place.
    ASSERT_GE(l.size(), 4);
    EXPECT_EQ(l[0], "EKovException: broken");
    EXPECT_EQ(l[1], "while reading");
    EXPECT_TRUE(l.contains("1 of 2"));
}

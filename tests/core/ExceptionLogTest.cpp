/*
 * Drives the exception log inside the test process: an exception goes in through HandleException,
 * and the effects are read back from the hooks, the report file and the event store. The log's
 * settings are process-wide, so the fixture points them at a temporary folder and puts them back
 * afterwards. Two plain tests below cover the age limit and the text formatting, which need none
 * of that state.
 */
#include "ExceptionLog.h"
#include "TestEnv.h"
#include "Version.h"
#include "WindowsEventLog.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <new>

namespace {

// The handler in this process, without the fatal-signal part: hooks that
// count, a report file and an event store of the test's own.
class ExceptionLogHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        fDir = TestEnv::makeTempDir(QStringLiteral("exceptionlog"));
        TExceptionLogUtils::SetReportFilePath(fDir + "/bugreport.kvx");
        TWindowsEventLog::SetStoreFolder(fDir + "/events");
        TExceptionLogUtils::ResetExceptionLog();
        TExceptionLogUtils::THooks hooks;
        hooks.ShowReport = [this](const TCrashReport& report) { fShown.append(report); };
        // Answering oomIgnore ends the questions: a later out-of-memory exception is recorded
        // without calling this hook again.
        hooks.AskOutOfMemory = [this](const QString&, const QString&) {
            ++fAsked;
            return TExceptionLogUtils::oomIgnore;
        };
        TExceptionLogUtils::SetHooks(hooks);
    }
    // The hooks capture this, so they must be replaced before the fixture object goes; the folder
    // is removed last, once the log no longer points into it.
    void TearDown() override
    {
        TExceptionLogUtils::SetHooks({});
        TExceptionLogUtils::ResetExceptionLog();
        TExceptionLogUtils::SetReportFilePath(QString());
        TWindowsEventLog::SetStoreFolder(QString());
        QDir(fDir).removeRecursively();
    }
    // std::make_exception_ptr copies by the static type E, so pass the concrete exception; through
    // a base reference the derived part would be cut off.
    template <typename E> void Raise(const E& e) { TExceptionLogUtils::HandleException(std::make_exception_ptr(e)); }
    QString Report() const { return QString::fromUtf8(TestEnv::readFile(fDir + "/bugreport.kvx")); }
    // Opens the store folder directly instead of going through the log, so the count shows what
    // really reached the disk.
    int EventCount() const
    {
        return TKOVEventLog("Application", QString(), fDir + "/events").ReadAllLogEntries().size();
    }

    QString fDir;
    QList<TCrashReport> fShown;
    int fAsked = 0;
};

TEST_F(ExceptionLogHandler, RecordsFieldsAndShowsTheReport)
{
    // The message carries a password on purpose: the report file must name the exception class but
    // not contain the secret.
    Raise(EOSError("PWD=topsecret; no access", 5));
    ASSERT_EQ(fShown.size(), 1);
    const TCrashReport& report = fShown.first();
    EXPECT_EQ(report.ExceptionClass, "EOSError");
    EXPECT_EQ(report.Title, TExceptionLogUtils::GetApplicationTitle() + " Error Log V" + TVersion::ProgramVersionText());
    EXPECT_TRUE(report.Field("CrashedThreadID").startsWith('$'));
    EXPECT_EQ(report.Field(".NET Version (4.x)"), ".NET 4.x not found!");
    EXPECT_FALSE(report.Field("Bitness").isEmpty());
    // Collects just the names, because both the set of upload fields and their order are fixed.
    QStringList upload;
    for (const auto& field : report.UploadFields)
        upload << field.first;
    EXPECT_EQ(upload, QStringList({"kov_subject", "kov_customer_email", "kov_support_email"}));
    EXPECT_TRUE(Report().contains("Exception Class : EOSError"));
    EXPECT_FALSE(Report().contains("topsecret"));
    EXPECT_EQ(EventCount(), 1);
}

TEST_F(ExceptionLogHandler, DotNetExceptionAddsItsFields)
{
    Raise(EDotNetException("bad argument", "ArgumentException", "System.ArgumentException: bad", "", "x.dll", ""));
    ASSERT_EQ(fShown.size(), 1);
    EXPECT_EQ(fShown.first().Field(".Net Exception Type"), "ArgumentException");
    EXPECT_EQ(fShown.first().Field(".Net Error Message"), "bad argument");
    EXPECT_EQ(fShown.first().Field(".Net Callstack"), "System.ArgumentException: bad");
    // A second, ordinary exception proves that the .NET fields belong to one report and don't
    // linger from the one before.
    Raise(EOSError("other", 5));
    EXPECT_TRUE(fShown.last().Field(".Net Exception Type").isEmpty());
}

TEST_F(ExceptionLogHandler, OutOfMemoryAsksUntilIgnored)
{
    // Two failures give one question and no report window, yet both are written to the file, hence
    // the count of 2.
    Raise(std::bad_alloc());
    Raise(std::bad_alloc());
    EXPECT_EQ(fAsked, 1);
    EXPECT_TRUE(fShown.isEmpty());
    EXPECT_EQ(Report().count("Error Log V"), 2);
}

TEST_F(ExceptionLogHandler, TurnedOffRecordsNothing)
{
    TExceptionLogUtils::TurnOffExceptionLog();
    Raise(EOSError("late", 5));
    EXPECT_TRUE(fShown.isEmpty());
    EXPECT_TRUE(Report().isEmpty());
    EXPECT_EQ(EventCount(), 0);
}

TEST(ExceptionLog, OutdatedAfter180Days)
{
    // Day 180 still counts as current; the limit is passed at 181.
    EXPECT_FALSE(TExceptionLogUtils::IsOutdated(180));
    EXPECT_TRUE(TExceptionLogUtils::IsOutdated(181));
}

TEST(ExceptionLog, FormatsExceptionsAndStacks)
{
    const EOSError e("denied", 5);
    EXPECT_EQ(TExceptionLogUtils::FormatExceptionDetails(&e, 0), "Exception Class : EOSError\r\nException Message : denied");
    EXPECT_EQ(TExceptionLogUtils::FormatExceptionDetails(nullptr, 0), "Unknown last exception class name!");
    TCrashReport report;
    report.ExceptionClass = "EOSError";
    report.ExceptionMessage = "denied";
    report.CallStack = "a\r\nb\r\nc\r\n";
    // The second argument limits the stack lines: 2 keeps a and b of the three, while 0 means no
    // limit, so c is still there.
    EXPECT_EQ(TExceptionLogUtils::FormatExceptionWithStack(report, 2),
              "Exception Class : EOSError\r\nException Message : denied\r\na\r\nb\r\n");
    EXPECT_TRUE(TExceptionLogUtils::FormatExceptionWithStack(report, 0).endsWith("c\r\n"));
}

} // namespace

/*
 * Starts a separate child program that fails in a chosen way, then reads what it left behind: its
 * output, its exit state, the report file and the event log. Each test has a temporary folder that
 * serves as the child's data and settings, so runs within a test see each other's files and a
 * later run can pick up an earlier crash. Other tests use the report dialog directly, for its
 * buttons, the upload rule and the hand-over to a mail client.
 */
#include "CrashReportDialog.h"
#include "ExceptionLog.h"
#include "TestEnv.h"
#include "TestMailClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// One run of the crash child in a folder of its own (data, settings).
struct TChildRun {
    // Stays at -1 when the child had to be killed.
    int ExitCode = -1;
    int Signal = 0; // the signal that ended it, 0 for a normal exit
    QString Output;
};

// Removes the folder after each test. fProgram is the child to start, and a test may point it at a
// copy.
class CrashReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        fDir = TestEnv::makeTempDir(QStringLiteral("crash"));
        fProgram = QStringLiteral(HM_CRASH_CHILD);
    }
    void TearDown() override { QDir(fDir).removeRecursively(); }

    // Runs the child once with the given action and waits for its end. The folder is kept between
    // calls, which is how a second run finds the report or pending crash of the first.
    TChildRun Run(const QString& action)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* sub : {"data", "etc", "config", "share"})
            QDir().mkpath(fDir + "/" + sub);
        // Redirects the places where the child keeps data and settings, so the user's own files
        // stay untouched and each test starts empty.
        env.insert(QStringLiteral("HARROWMERE_DATADIR"), fDir + "/data");
        env.insert(QStringLiteral("HARROWMERE_SYSCONFDIR"), fDir + "/etc");
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), fDir + "/config");
        env.insert(QStringLiteral("XDG_DATA_HOME"), fDir + "/share");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Removed so that a value inherited from the surroundings cannot make a first run look
        // like a restarted one.
        env.remove(QStringLiteral("HM_CRASH_CHILD_RESTARTED"));
        child.setProcessEnvironment(env);
        // Only standard output is compared. Kept apart, messages on the error channel cannot break
        // up expected text that spans lines, such as "DIALOG EOSError\nCONTINUED".
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setWorkingDirectory(fDir);
        child.start(fProgram, {action});
        TChildRun run;
        if (!child.waitForFinished(60000)) {
            child.kill();
            // After the kill the process still has to be waited for, before the QProcess object is
            // destroyed.
            child.waitForFinished();
            ADD_FAILURE() << "the crash child did not end: " << action.toStdString();
            return run;
        }
        run.Output = QString::fromUtf8(child.readAllStandardOutput());
        run.ExitCode = child.exitCode();
        if (child.exitStatus() == QProcess::CrashExit) {
            // QProcess hides the signal; the child's status word is not
            // kept, so the code QProcess reports is the signal number.
            run.Signal = child.exitCode();
        }
        return run;
    }
    // Lies below the folder given to the child as XDG_CONFIG_HOME.
    QString ReportFile() const { return fDir + "/config/Kov Software/Harrowmere/bugreport.kvx"; }
    QString Report() const { return QString::fromUtf8(TestEnv::readFile(ReportFile())); }
    // The event log as the next start sees it (fatal crashes arrive then).
    QString EventLog() { return Run(QStringLiteral("log")).Output; }

    QString fDir;
    QString fProgram;
};

// Checks the fields that a report must have whatever the cause. The text is attached to each
// failure, since the folder is gone afterwards.
void expectBlockFields(const QString& report)
{
    EXPECT_TRUE(report.contains("Harrowmere Error Log V")) << report.toStdString();
    EXPECT_TRUE(report.contains("Bitness : ")) << report.toStdString();
    EXPECT_TRUE(report.contains(QRegularExpression("CrashedThreadID : \\$[0-9A-F]{4,}"))) << report.toStdString();
    EXPECT_TRUE(report.contains(".NET Version (4.x) : .NET 4.x not found!")) << report.toStdString();
    EXPECT_TRUE(report.contains("Exception Class : ")) << report.toStdString();
}

struct TCrashCase {
    const char* Action;
    int Signal;              // the child dies by it; 0: it goes on
    const char* InReport;    // the exception or signal in the block
    const char* Output;      // what the child printed
};

// Adds the parameter to the fixture, so every case gets a folder of its own.
class CrashCases : public CrashReport, public ::testing::WithParamInterface<TCrashCase> {};

TEST_P(CrashCases, WritesABlockAndReachesTheEventLog)
{
    const TCrashCase& c = GetParam();
    const TChildRun run = Run(QString::fromLatin1(c.Action));
    EXPECT_EQ(run.Signal, c.Signal) << run.Output.toStdString();
    // The exit code means something only for a child that ended by itself; after a crash the field
    // holds the signal number.
    if (c.Signal == 0) {
        EXPECT_EQ(run.ExitCode, 0) << run.Output.toStdString();
    }
    EXPECT_TRUE(run.Output.contains(QString::fromLatin1(c.Output))) << run.Output.toStdString();

    const QString report = Report();
    expectBlockFields(report);
    EXPECT_TRUE(report.contains(QString::fromLatin1(c.InReport))) << report.toStdString();
    // One failure must write exactly one block, even where one failure leads to another, as an
    // uncaught exception leads to an abort.
    EXPECT_EQ(report.count("Error Log V"), 1) << report.toStdString();
    EXPECT_FALSE(report.contains("hunter2"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ReportFile()).constData(), &st), 0);
    // The mask strips the file type. 0600 lets only the owner read and write the report.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Starts the child a second time in the same folder. That start moves a fatal crash into the
    // event log, so it must come before the check that the pending file is gone.
    const QString log = EventLog();
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.InReport))) << log.toStdString();
    EXPECT_FALSE(log.contains("hunter2"));
    // A fatal crash reaches the event log once, at the next start.
    EXPECT_FALSE(QFileInfo::exists(ReportFile() + ".pending"));
    // Another start must not add the crash again. The two counts are compared with each other
    // because the text may occur more than once in a single entry.
    EXPECT_EQ(EventLog().count(QString::fromLatin1(c.InReport)), log.count(QString::fromLatin1(c.InReport)));
}

// The last argument names each test after its action, for example "segv" instead of a bare index.
// The names must be unique and free of spaces. In the "terminate" case the signal is SIGABRT, but
// the report has to name the exception: "St13runtime_error" is the mangled name of
// std::runtime_error.
INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashCases,
    ::testing::Values(TCrashCase{"segv", SIGSEGV, "Exception Class : SIGSEGV", "REPORT"},
                      TCrashCase{"overflow", SIGSEGV, "Exception Class : SIGSEGV", "REPORT"},
                      TCrashCase{"abort", SIGABRT, "Exception Class : SIGABRT", "REPORT"},
                      TCrashCase{"terminate", SIGABRT, "St13runtime_error", "REPORT"},
                      TCrashCase{"event", 0, "Exception Class : EOSError", "DIALOG EOSError\nCONTINUED"},
                      TCrashCase{"thread", 0, "Exception Class : EKOVTestException",
                                 "DIALOG EKOVTestException"},
                      TCrashCase{"badalloc", 0, "bad_alloc", "OOM\nRESTARTED"}),
    [](const ::testing::TestParamInfo<TCrashCase>& info) { return std::string(info.param.Action); });

TEST_F(CrashReport, HandlerExceptionMasksThePassword)
{
    Run(QStringLiteral("event"));
    EXPECT_TRUE(Report().contains("Password=********")) << Report().toStdString();
}

TEST_F(CrashReport, OutdatedBuildShowsTheApologyAndStillRecords)
{
    // The two sides of the limit: at 180 days the normal dialog still appears, at 181 the apology
    // takes its place. The report and the event log are written in both cases.
    for (const int days : {180, 181}) {
        SCOPED_TRACE(days);
        // The age comes from the program file's modification time, so a copy is dated back and the
        // built child keeps its own time.
        const QString copy = fDir + QStringLiteral("/old-%1").arg(days);
        ASSERT_TRUE(QFile::copy(QStringLiteral(HM_CRASH_CHILD), copy));
        fProgram = copy;
        // The age is counted in days: a run during which the day turned
        // counted one more or not, so it runs again.
        TChildRun run;
        // The null date differs from today, so the body runs at least once. It repeats only if
        // midnight passed between setting the file time and the end of the run.
        for (QDate day; day != QDate::currentDate();) {
            day = QDate::currentDate();
            QFile file(copy);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime(day.addDays(-days), QTime(12, 0)),
                                         QFileDevice::FileModificationTime));
            file.close();
            // Clears the report of an earlier pass or age, so that the fields checked below come
            // from this run.
            QFile::remove(ReportFile());
            run = Run(QStringLiteral("event"));
        }
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Output.contains("APOLOGY"), days > 180) << run.Output.toStdString();
        EXPECT_EQ(run.Output.contains("DIALOG"), days <= 180) << run.Output.toStdString();
        EXPECT_TRUE(run.Output.contains("CONTINUED"));
        expectBlockFields(Report());
        EXPECT_TRUE(EventLog().contains("EOSError"));
    }
}

TEST_F(CrashReport, AfterTheMainWindowClosedOnlyTheDebugLogGetsIt)
{
    const TChildRun run = Run(QStringLiteral("turnoff"));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Output.contains("CONTINUED"));
    EXPECT_FALSE(run.Output.contains("DIALOG"));
    EXPECT_FALSE(Report().contains("Error Log")) << Report().toStdString();
    EXPECT_FALSE(EventLog().contains("EOSError"));
    // The child prints the path of its debug log on a line of its own, and the text after
    // "DEBUGLOG " is captured.
    const QRegularExpressionMatch debugLog = QRegularExpression("DEBUGLOG (.*)\n").match(run.Output);
    ASSERT_TRUE(debugLog.hasMatch());
    const QString debug = QString::fromUtf8(TestEnv::readFile(debugLog.captured(1)));
    EXPECT_TRUE(debug.contains("TExceptionLogUtils.ExceptionHandler: Exceptionlog has been turned off."))
        << debug.toStdString();
}

TEST(CrashReportDialog, ShowsTheReportAndOffersTheChoices)
{
    TCrashReport report;
    report.Title = "Harrowmere Error Log V1.0";
    report.ExceptionClass = "EOSError";
    report.ExceptionMessage = "Password=secret";
    // Filled from a hand-made report, so no crash is needed to test the dialog.
    TCrashReportDialog dialog(report);
    for (const char* caption : {"send bug report", "show bug report", "continue application", "restart application",
                                "close application"})
        EXPECT_NE(dialog.Button(QString::fromLatin1(caption)), nullptr) << caption;
    // The dialog is never shown, so isVisible would be false in any case. isVisibleTo asks whether
    // the details would appear if the dialog did.
    EXPECT_FALSE(dialog.Details()->isVisibleTo(&dialog));
    dialog.Button("show bug report")->click();
    EXPECT_TRUE(dialog.Details()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.Details()->toPlainText().contains("Exception Class : EOSError"));
    // The password from the message is masked in the displayed text as well, not just in the file.
    EXPECT_FALSE(dialog.Details()->toPlainText().contains("secret"));
    dialog.Button("restart application")->click();
    EXPECT_EQ(dialog.Choice(), TCrashReportDialog::ccRestart);
}

TEST(CrashReportDialog, UploadsOnlyOverHttps)
{
    TCrashReport report;
    QString error;
    EXPECT_FALSE(TCrashReportDialog::UploadReport(report, "http://127.0.0.1:9/report", error));
    // The error has to speak of https, which tells a refused scheme from a connection that merely
    // failed.
    EXPECT_TRUE(error.contains("https")) << error.toStdString();
}

TEST(CrashReportDialog, SendHandsTheReportFileToTheDesktopMailClient)
{
    TestMailClient client;
    const QString dir = TestEnv::makeTempDir(QStringLiteral("crashmail"));
    const QString reportFile = dir + QStringLiteral("/bugreport.kvx");
    QFile file(reportFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("report");
    file.close();
    TCrashReport report;
    report.Title = QStringLiteral("Harrowmere Error Log V1");
    report.ExceptionClass = QStringLiteral("EOSError");
    // The ampersand shows that special characters reach the mail body unchanged.
    report.ExceptionMessage = QStringLiteral("Access denied & gone");
    QString error;
    ASSERT_TRUE(TCrashReportDialog::OnMail(report, reportFile, error)) << error.toStdString();
    // The hand-over returns before the mail is certain to have arrived, so the test waits up to 30
    // seconds for it.
    const QList<TestMailClient::Mail> mails = client.WaitForMails(1, 30000);
    ASSERT_EQ(mails.size(), 1);
    // The subject is the title followed by " bug report"; the body is class and message joined by
    // a colon.
    EXPECT_EQ(mails[0].Subject, QStringLiteral("Harrowmere Error Log V1 bug report"));
    EXPECT_EQ(mails[0].Body, QStringLiteral("EOSError: Access denied & gone"));
    EXPECT_EQ(mails[0].Attachments, QStringList{reportFile});
    QDir(dir).removeRecursively();
}

} // namespace

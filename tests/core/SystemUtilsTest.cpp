/*
 * Compares the TSystem, TVariant, TKeyboard, TConvert and TConsole helpers with fixed results or,
 * where the answer depends on the machine, with what gethostname, getpwuid and sysconf report.
 * Several tests change state that the whole process shares: environment variables, errno and
 * MainFormVisibleHook. The settings variable and the hook are put back at the end of the test that
 * changes them, because later tests run in the same process.
 */
#include "SystemUtils.h"
#include "AppPaths.h"
#include "SysErrors.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>

TEST(TSystem, TickCountIsMonotonicAndDelayWaitsAtLeastItsTime)
{
    // Two readings may fall within the same tick, so equal values pass and only a step backwards
    // fails.
    quint64 last = TSystem::TickCount();
    for (int i = 0; i < 1000; ++i) {
        const quint64 now = TSystem::TickCount();
        ASSERT_GE(now, last);
        last = now;
    }
    // Nothing is asserted here; the call only has to return, since a zero delay that blocked would
    // hang the test.
    TSystem::Delay(0, TSystem::pmNoMessages);
    std::thread worker([] {
        const quint64 start = TSystem::TickCount();
        TSystem::Delay(20, TSystem::pmNoMessages);
        // Only the lower bound is checked: the scheduler may stretch a delay of 20 by any amount,
        // but must not shorten it.
        EXPECT_GE(TSystem::TickCount() - start, 20u);
        EXPECT_TRUE(TSystem::IsTimeElapsed(start, 20));
        EXPECT_FALSE(TSystem::IsTimeElapsed(TSystem::TickCount(), 60000));
    });
    worker.join();
}

TEST(TSystem, NamesOfTheComputerAndTheUser)
{
    char host[256] = {};
    // One byte is held back so that the zero-filled buffer stays terminated even if the name is
    // cut off.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    // Only the part before the first dot counts: a host called "node7.lan" is expected as "node7".
    EXPECT_EQ(TSystem::GetComputerName(), QString::fromLocal8Bit(host).section('.', 0, 0));
    EXPECT_FALSE(TSystem::GetComputerName().isEmpty());
    // The DNS name may carry a domain after the computer name, so only its beginning is compared.
    EXPECT_TRUE(TSystem::GetDnsHostName().startsWith(TSystem::GetComputerName()));
    // The effective user is looked up, not the real one. getpwuid gives null for a user id without
    // an account entry, hence the ASSERT before pw is read.
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(TSystem::GetUserName(), QString::fromLocal8Bit(pw->pw_name));
    // A local account belongs to this computer.
    EXPECT_EQ(TSystem::GetUserDomainName(), TSystem::GetComputerName());
    EXPECT_EQ(TSystem::GetDomainName(), TSystem::GetUserDomainName());
}

TEST(TSystem, ExecutableAndSystemFacts)
{
    const QString exe = TSystem::GetExecutingFile();
    EXPECT_TRUE(QFileInfo(exe).isExecutable()) << exe.toStdString();
    // Joining with one slash must rebuild the full path, so the folder has to come back without a
    // trailing slash.
    EXPECT_EQ(TSystem::GetExecutableDir() + "/" + QFileInfo(exe).fileName(), exe);
    EXPECT_FALSE(TSystem::GetExecutableDir().endsWith('/'));
    EXPECT_EQ(TSystem::SystemRootDrive(), "/");
    EXPECT_FALSE(TSystem::GetWindowsProductName().isEmpty());
    EXPECT_GT(TSystem::GetFreeAvailableMemory(), 0);
    EXPECT_LE(TSystem::GetFreeAvailableMemory(), TSystem::GetTotalPhysicalMemory());
    EXPECT_GT(TSystem::GetWorkingSetSize(), 0);
    EXPECT_EQ(TSystem::GetMemoryAllocationGranularity(), quint32(::sysconf(_SC_PAGESIZE)));
    EXPECT_GE(TSystem::GetProcessorCount(), 1);
    // WordSize is the pointer width of this build, so a 32-bit build expects false here even on a
    // 64-bit machine.
    EXPECT_EQ(TSystem::Is64BitSystem(), QSysInfo::WordSize == 64);
}

TEST(TSystem, TheAdministratorTestIsWhetherMachineSettingsCanBeWritten)
{
    EXPECT_TRUE(TSystem::IsLocalAdmin()); // the test's own settings folder
    const QByteArray saved = qgetenv("HARROWMERE_SYSCONFDIR");
    // A plain file stands where a folder would be needed, so nothing can be created beneath it.
    // Unlike permission bits, this also stops a test run as root.
    const QString blocker = TestEnv::writeFile(TestEnv::makeTempDir("admin") + "/etc", "x");
    qputenv("HARROWMERE_SYSCONFDIR", QFile::encodeName(blocker + "/harrowmere"));
    EXPECT_FALSE(TSystem::IsLocalAdmin());
    qputenv("HARROWMERE_SYSCONFDIR", saved);
}

TEST(TSystem, EnvironmentStrings)
{
    ASSERT_TRUE(TSystem::SetEnvironmentVariable("HM_TEST_VAR", "value"));
    EXPECT_FALSE(TSystem::SetEnvironmentVariable("", "x"));
    EXPECT_FALSE(TSystem::SetEnvironmentVariable("A=B", "x"));
    // Names match in any case, an unknown name keeps its percent signs, and a single percent sign
    // without a partner is left as it is.
    EXPECT_EQ(TSystem::ExpandEnvironmentStrings("a%HM_TEST_VAR%b %hm_test_var% %HM_NOT_SET% 100%"),
              "avalueb value %HM_NOT_SET% 100%");
    // Read on both sides: the day may turn between the readings.
    const QString before = QDate::currentDate().toString("yyyy-MM-dd");
    const QString expanded = TSystem::ExpandEnvironmentStrings("log-%date%-%Time%.txt");
    const QString after = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_TRUE(expanded.startsWith("log-" + before + "-") || expanded.startsWith("log-" + after + "-"))
        << expanded.toStdString();
    // The time of day cannot be predicted, so only the length is checked: 27 characters, which
    // holds only if each field is padded to full width.
    EXPECT_EQ(expanded.size(), QString("log-yyyy-mm-dd-hh-nn-ss.txt").size());
}

TEST(TSystem, ErrorTexts)
{
    for (quint32 code : {5u, 53u, 64u, 65u})
        EXPECT_TRUE(TSystem::IsAccessDeniedError(code)) << code;
    for (quint32 code : {0u, 2u, 3u, 32u})
        EXPECT_FALSE(TSystem::IsAccessDeniedError(code)) << code;

    // The word is found in any case and the code after it is looked up; the original text stays in
    // front of the explanation.
    EXPECT_EQ(TSystem::ResolveErrorMessage("Scan failed: ERROR code 5 at root"),
              "Scan failed: ERROR code 5 at root\r\n--> " + SysErrorMessage(5));
    // The number has to follow the word, so "5 errors" is left alone although it contains both.
    for (const char* unchanged : {"no number here", "error without digits", "5 errors"})
        EXPECT_EQ(TSystem::ResolveErrorMessage(unchanged), unchanged);
    // The number exceeds the 32-bit maximum of 4294967295 and must leave the text unchanged
    // instead of being cut down to some other code.
    EXPECT_EQ(TSystem::ResolveErrorMessage("error 99999999999999"), "error 99999999999999");

    errno = 0;
    EXPECT_EQ(TSystem::GetLastErrorMessage(), "");
    // The errno value is translated first: EACCES has to give the text of code 5, not the text
    // filed under its own number.
    errno = EACCES;
    EXPECT_EQ(TSystem::GetLastErrorMessage(), SysErrorMessage(5));
}

TEST(TSystem, WindowFunctionsAnswerNotAvailable)
{
    try {
        // With both arguments empty the argument check throws before any window is looked for.
        // FAIL is reached only if nothing was thrown.
        TSystem::SetForegroundApplication("", "");
        FAIL();
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_EQ(e.Message(), "At least one argument (class name, window title) has to be defined.");
    }
    try {
        TSystem::SetForegroundApplication("NoSuchWindowClass", "");
        FAIL();
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_EQ(e.Message(), "Invalid window handle.");
    }
    // The overload taking a process id answers false where the one taking names throws.
    EXPECT_FALSE(TSystem::SetForegroundApplication(qint64(::getpid())));
    EXPECT_EQ(TSystem::GetWindowFromProcessID(::getpid()), 0u);
    EXPECT_FALSE(TSystem::CloseAppByCaption("x"));
    EXPECT_FALSE(TSystem::CheckIfProgramIsInstalled("Harrowmere"));
    EXPECT_TRUE(TSystem::GetPowerShellVersion() == TVersion());
}

TEST(TSystem, ShellExecuteStartsNothingWithoutAVisibleMainForm)
{
    const QString marker = TestEnv::makeTempDir("shellexec") + "/started";
    // The script creates the file named by its first argument, so the marker exists exactly when
    // the script has run.
    const QString script =
        TestEnv::writeFile(TestEnv::makeTempDir("shellexec") + "/run.sh", "#!/bin/sh\ntouch \"$1\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    MainFormVisibleHook = nullptr;
    EXPECT_EQ(ShellExecuteUnlessNoGUI(0, "open", script, 1, QString(), "'" + marker + "'"), -1);
    // A missing hook and a hook that answers false must both count as no visible form.
    MainFormVisibleHook = [] { return false; };
    EXPECT_EQ(ShellExecuteUnlessNoGUI(0, "open", script, 1, QString(), "'" + marker + "'"), -1);
    MainFormVisibleHook = nullptr;
    // Gives a process started by mistake time to create the marker, which would otherwise be
    // missed.
    QThread::msleep(50);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(TVariant, ConversionsFallBackToTheirDefaults)
{
    // A null that has a type, as opposed to QVariant(), which has none; ToInt tells the two apart
    // below.
    const QVariant null = QVariant(QMetaType(QMetaType::Int));
    EXPECT_EQ(TVariant::ToInt64("12a", 7), 7);
    EXPECT_EQ(TVariant::ToInt64(null, 7), 7);
    // The value is 2^53 + 1, which a double cannot hold, so a detour through floating point would
    // end in 992.
    EXPECT_EQ(TVariant::ToInt64(" 9007199254740993", 7), Q_INT64_C(9007199254740993));
    EXPECT_EQ(TVariant::ToInt64(QVariant(), 7), 7);
    // Whole numbers that a server sums into floating values.
    EXPECT_EQ(TVariant::ToInt64(QVariant(900000.0), 7), 900000);
    EXPECT_EQ(TVariant::ToInt64(QVariant(1e15), 7), Q_INT64_C(1000000000000000));
    // ToInt64 takes a floating value only if it is whole and otherwise gives the default, while
    // ToInt turns 2.5 into 2.
    EXPECT_EQ(TVariant::ToInt64(QVariant(12.5), 7), 7);

    EXPECT_EQ(TVariant::ToInt(null, 7), 7);
    // Without a type the result is 0, not the default, unlike the typed null above and unlike
    // ToInt64.
    EXPECT_EQ(TVariant::ToInt(QVariant(), 7), 0);
    EXPECT_EQ(TVariant::ToInt("abc", 7), 7);
    EXPECT_EQ(TVariant::ToInt("42", 7), 42);
    EXPECT_EQ(TVariant::ToInt(2.5, 7), 2);
    // Beyond the int range the default is returned, not the low 32 bits.
    EXPECT_EQ(TVariant::ToInt(Q_INT64_C(5000000000), 7), 7);
    EXPECT_EQ(TVariant::ToDword(-1, 7), 7u);
    EXPECT_EQ(TVariant::ToDword(qint64(0xFFFFFFFF), 7), 0xFFFFFFFFu);
    EXPECT_EQ(TVariant::ToDouble("1.5", 7), 1.5);
    EXPECT_EQ(TVariant::ToDouble("x", 7), 7);
    EXPECT_EQ(TVariant::ToDouble(null, 7), 7);
    // Day 0 of this count is 30 December 1899, so noon on the following day is 1.5.
    EXPECT_EQ(TVariant::ToDateTime(QDateTime(QDate(1899, 12, 31), QTime(12, 0)), 0), 1.5);
}

TEST(TKeyboardAndTConvert, PureConversions)
{
    using S = TShiftStateValue;
    EXPECT_EQ(TKeyboard::ShiftState2KeyState({S::ssShift, S::ssCtrl, S::ssAlt}), 4u + 8u + 32u);
    EXPECT_EQ(TKeyboard::ShiftState2KeyState({S::ssLeft, S::ssRight, S::ssMiddle}), 1u + 2u + 16u);
    // An empty set asks for no key and therefore holds; the next line relies on nobody pressing
    // Ctrl during the run.
    EXPECT_TRUE(TKeyboard::IsKeyPressed({}));
    EXPECT_FALSE(TKeyboard::IsKeyPressed({S::ssCtrl}));
    // Key codes must fit in a byte: 255 is the last one accepted.
    EXPECT_THROW(TKeyboard::SendKeyStroke(256, {}, false), ERangeError);
    EXPECT_NO_THROW(TKeyboard::SendKeyStroke(255, {}, false));

    quint32 lo = 0, hi = 0;
    // In two's complement -2 is 0xFFFFFFFFFFFFFFFE, which splits into these halves. The low half
    // comes first in the argument list, so (3, 1) further down means 1 * 2^32 + 3.
    TConvert::Int64ToDoubleDWord(-2, lo, hi);
    EXPECT_EQ(lo, 0xFFFFFFFEu);
    EXPECT_EQ(hi, 0xFFFFFFFFu);
    EXPECT_EQ(TConvert::DoubleDWORDToInt64(lo, hi), -2);
    EXPECT_EQ(TConvert::DoubleDWORDToUInt64(3, 1), Q_UINT64_C(0x100000003));
}

TEST(TConsole, ErrorLineNamesThePathAndTheCode)
{
    ::testing::internal::CaptureStderr();
    TConsole::WriteError(5, "/srv/data");
    const std::string line = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(line, "Access is denied. Path: \"/srv/data\"  (Error Code 5)\n");
}

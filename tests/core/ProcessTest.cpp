/*
 * Runs TProcess against real child programs: it splits and quotes arguments, starts and waits for
 * programs, collects their output and queries running processes. A typical test sets the options
 * first, calls Start, and only then reads the exit code and the captured lines. The helpers in the
 * unnamed namespace write small shell scripts, poll for a file another process fills, and look up
 * this program's own name and user as expected values. The tests need the usual Unix tools, such
 * as sh, printf, seq and cat, and a mounted /proc.
 */
#include "Process.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

namespace {

QString writeScript(const QString& path, const QByteArray& body)
{
    TestEnv::writeFile(path, "#!/bin/sh\n" + body);
    // setPermissions replaces the whole set, so every bit is listed; together they give mode 0755.
    // Without the execute bits the script could not be started as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                    QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    return path;
}

// Waits (up to ten seconds) for a file another process writes to end with a line break.
QString awaitLine(const QString& path)
{
    // The file is opened anew in each round because it may not exist yet when the wait begins.
    for (int i = 0; i < 1000; ++i) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray text = f.readAll();
            // The line break marks a finished write: a file that is still empty, or holds only
            // part of the line, is read again.
            if (text.endsWith('\n'))
                return QString::fromUtf8(text).trimmed();
        }
        QThread::msleep(10);
    }
    // On time-out the null string makes the caller's comparison fail instead of letting the test
    // hang.
    return QString();
}

QString ownProgramName()
{
    // The link leads to the running binary itself, so the result does not depend on how the
    // program was called.
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName();
}

QString ownUserName()
{
    // getpwuid returns null for a user without an account entry, and its result lives in static
    // storage, so the name is copied out at once.
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// Sets an environment variable for the lifetime of the object.
struct ScopedEnv {
    // had keeps an unset variable apart from one set to an empty text: the destructor removes the
    // first and writes back the second.
    ScopedEnv(const char* name, const QByteArray& value) : name(name), had(qEnvironmentVariableIsSet(name))
    {
        // The old value has to be read before the next line overwrites it.
        old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    // Only the pointer is kept, so the text must outlive the object. String literals, as used
    // here, do.
    const char* name;
    bool had;
    QByteArray old;
};

// Arguments that a simple split or quote would damage: empty ones, blanks at the end, lone and
// paired quotes, a backslash at the end and a tab.
const QStringList oddArguments{"plain",      "with blank", "say \"hi\"",  "",  "\"",        "\"\"",
                               "back\\sl\\", "tab\there",  "--x=\"y z\"", " ", "trailing  "};

} // namespace

// ---- Argument texts ----

TEST(ProcessArguments, SplitRule)
{
    struct Case {
        QString text;
        QStringList args;
    };
    // Blanks and tabs separate arguments, and a run of them counts once. Quotes are dropped and
    // may open in the middle of an argument, so a"b c"d gives "ab cd". A doubled quote inside
    // quotes stands for one quote, while an empty pair on its own is an empty argument.
    // Backslashes are ordinary characters, and an open quote runs to the end of the text.
    const Case cases[] = {
        {"a  b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"--name=\"a b\"", {"--name=a b"}},
        {"\"\" x", {"", "x"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"C:\\dir\\x /tmp/y", {"C:\\dir\\x", "/tmp/y"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"open end", {"open end"}},
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TProcess::SplitArguments(c.text), c.args) << qPrintable(c.text);
}

TEST(ProcessArguments, QuotingRoundTrips)
{
    // The joined list also tests the separators between arguments; the loop below takes each
    // argument alone, so a failure names the one that broke.
    EXPECT_EQ(TProcess::SplitArguments(TProcess::JoinArguments(oddArguments)), oddArguments);
    for (const QString& a : oddArguments)
        EXPECT_EQ(TProcess::SplitArguments(TProcess::QuoteArgument(a)), QStringList{a}) << qPrintable(a);
    // An argument with nothing to protect gets no quotes.
    EXPECT_EQ(TProcess::QuoteArgument("plain"), "plain");
}

// ---- Starting programs ----

TEST(Process, ArgumentsArriveUnchanged)
{
    for (bool asText : {false, true}) {
        // printf repeats its format until the arguments are used up, so each one arrives on its
        // own line. The angle brackets make empty arguments and trailing blanks visible.
        TProcess p("printf");
        if (asText)
            p.SetArguments(TProcess::JoinArguments(QStringList{"<%s>\\n"} + oddArguments));
        else
            p.SetArgumentList(QStringList{"<%s>\\n"} + oddArguments);
        p.SetUseShellExecute(false);
        p.SetWait(true);
        p.SetRedirectStandardOutput(true);
        ASSERT_TRUE(p.Start());
        EXPECT_EQ(p.GetExitCode(), 0);
        QStringList expected;
        for (const QString& a : oddArguments)
            expected << "<" + a + ">";
        EXPECT_EQ(p.GetStandardOutput(), expected) << "as text: " << asText;
    }
}

TEST(Process, ExitCodes)
{
    // A Unix exit status has eight bits, so 255 is the largest code a child can report.
    for (int code : {0, 1, 7, 255}) {
        TProcess waited("sh");
        waited.SetArgumentList({"-c", QString("exit %1").arg(code)});
        waited.SetWait(true);
        ASSERT_TRUE(waited.Start());
        EXPECT_EQ(waited.GetExitCode(), code);
        // After a waited start the object is expected to hold no handle any more, yet the exit
        // code stays readable.
        EXPECT_EQ(waited.GetHandle(), InvalidProcessHandle);

        // The quotes keep "exit 7" together as one argument for -c. Without them sh would run a
        // plain exit and take 7 as its $0, giving code 0.
        TProcess direct("/bin/sh", QString("-c \"exit %1\"").arg(code));
        direct.SetUseShellExecute(false);
        EXPECT_EQ(direct.StartAndWaitFor(60000), wrSignaled);
        EXPECT_EQ(direct.GetExitCode(), code);
    }
    // Asking for an exit code before any start is an error, not a number a caller could mistake
    // for a result.
    TProcess never("sh");
    EXPECT_THROW(never.GetExitCode(), EInvalidOperation);
}

TEST(Process, TimeOutLeavesTheProcessRunningUntilTerminated)
{
    TProcess p("sleep", "60");
    p.SetUseShellExecute(false);
    // The limit is far shorter than the child's sleep, so the wait has to give up while the child
    // still runs.
    EXPECT_EQ(p.StartAndWaitFor(20), wrTimeout);
    // 259 is the answer expected while the child runs; after Terminate the same call gives 1.
    EXPECT_EQ(p.GetExitCode(), 259);
    const TProcessHandle h = p.GetHandle();
    EXPECT_TRUE(TProcess::IsRunning(h));
    EXPECT_TRUE(TProcess::IsRunning(p.GetProcessID()));
    // The next check follows without a pause, so Terminate may return only once the process no
    // longer counts as running.
    EXPECT_EQ(TProcess::Terminate(h, false), 0u);
    EXPECT_FALSE(TProcess::IsRunning(h));
    EXPECT_EQ(TProcess::GetExitCode(h), 1);
    EXPECT_EQ(p.GetExitCode(), 1);
}

TEST(Process, LargeOutputOnBothStreamsDoesNotDeadlock)
{
    // The child fills standard error only after all of its output: reading one
    // stream to its end before the other would block both sides.
    TProcess p("sh");
    // Each seq writes about 1.3 megabytes, far more than a pipe holds. Exit code 3 shows that the
    // shell got past both of them.
    p.SetArgumentList({"-c", "seq 1 200000; seq 1 200000 >&2; exit 3"});
    p.SetUseShellExecute(false);
    p.SetWait(true);
    p.SetRedirectStandardOutput(true);
    p.SetRedirectStandardError(true);
    ASSERT_TRUE(p.Start());
    EXPECT_EQ(p.GetExitCode(), 3);
    // These are assertions that stop the test, because last() and first() below must not be called
    // on an empty list.
    ASSERT_EQ(p.GetStandardOutput().size(), 200000);
    ASSERT_EQ(p.GetStandardError().size(), 200000);
    EXPECT_EQ(p.GetStandardOutput().last(), "200000");
    EXPECT_EQ(p.GetStandardError().first(), "1");
}

TEST(Process, InputIsClosedAndOutputTrimmed)
{
    // cat ends only when its input ends.
    TProcess cat("cat");
    cat.SetUseShellExecute(false);
    cat.SetWait(true);
    // No input data is set, so the parent has to close the pipe by itself; otherwise cat would
    // wait forever, and Start with it.
    cat.SetRedirectStandardInput(true);
    cat.SetRedirectStandardOutput(true);
    ASSERT_TRUE(cat.Start());
    EXPECT_TRUE(cat.GetStandardOutput().isEmpty());

    // printf turns \303\274 into the two UTF-8 bytes of ü. The expected text has lost the carriage
    // return, the blanks at the end and the empty last lines, but keeps the line break in the
    // middle.
    EXPECT_EQ(TProcess::StartAndReturnOutput("sh", "-c \"printf 'gr\\303\\274n\\r\\nzwei  \\n\\n\\n'\""),
              QString::fromUtf8("grün\nzwei"));
}

TEST(Process, InputDataReachesTheChildWhileItsOutputIsRead)
{
    // Two megabytes through cat: far more than a pipe holds, so writing all
    // input before reading any output would block both sides.
    QByteArray input;
    for (int i = 0; input.size() < 2 * 1024 * 1024; ++i)
        input += QByteArray::number(i) + '\n';
    TProcess cat("cat");
    cat.SetUseShellExecute(false);
    cat.SetWait(true);
    cat.SetRedirectStandardInput(true);
    cat.SetRedirectStandardOutput(true);
    cat.SetStandardInputData(input);
    ASSERT_TRUE(cat.Start());
    EXPECT_EQ(cat.GetExitCode(), 0);
    // The captured lines carry no line breaks, so join restores those between them and the last
    // one is added by hand. The text is plain digits, which toLatin1 keeps unchanged.
    EXPECT_EQ(cat.GetStandardOutput().join(u'\n').toLatin1() + '\n', input);
}

TEST(Process, ChildThatStopsReadingEndsOnlyTheWriting)
{
    // The child leaves after one line: the rest of the input meets a closed
    // pipe, which must not end this process.
    TProcess head("sh");
    head.SetArgumentList({"-c", "read line; echo \"$line\"; exit 4"});
    head.SetUseShellExecute(false);
    head.SetWait(true);
    head.SetRedirectStandardInput(true);
    head.SetRedirectStandardOutput(true);
    // The four megabytes cannot fit into the pipe, so the parent is still writing when the child
    // leaves. Such a write raises SIGPIPE, which ends a process by default.
    head.SetStandardInputData("first\n" + QByteArray(4 * 1024 * 1024, 'x'));
    ASSERT_TRUE(head.Start());
    EXPECT_EQ(head.GetExitCode(), 4);
    EXPECT_EQ(head.GetStandardOutput(), QStringList{"first"});
}

TEST(Process, MissingProgramGivesFileNotFound)
{
    const QString name = "harrowmere-no-such-program";
    TProcess direct(name, "x");
    // Without shell execution a failed start throws EOSError. With the default setting, further
    // down, Start returns false and the code is read from GetLastError.
    direct.SetUseShellExecute(false);
    try {
        direct.Start();
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode(), 2u);
        // The message must hold both the system's text for the code and the program's name, so a
        // user can tell which program is missing.
        EXPECT_TRUE(e.Message().contains(SysErrorMessage(2))) << qPrintable(e.Message());
        EXPECT_TRUE(e.Message().contains(name)) << qPrintable(e.Message());
    }

    TProcess shell(name);
    EXPECT_FALSE(shell.Start());
    EXPECT_EQ(shell.GetLastError(), 2u);
    EXPECT_FALSE(TProcess::Start(name));
    EXPECT_EQ(TProcess::StartAndReturnOutput(name, ""), "");

    // A file in the current folder is not found by its bare name.
    const QString dir = TestEnv::makeTempDir("cwdprog");
    writeScript(dir + "/localtool", "echo local\n");
    const QString cwd = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back below for the tests that
    // follow.
    QDir::setCurrent(dir);
    EXPECT_EQ(TProcess::FindProgram("localtool"), "");
    // A name with a slash is resolved against the current folder and comes back as a full path.
    EXPECT_EQ(TProcess::FindProgram("./localtool"), dir + "/localtool");
    QDir::setCurrent(cwd);
}

TEST(Process, FileNameRules)
{
    // The blank in the folder name would break the path in two if it were passed on without
    // quotes.
    const QString dir = TestEnv::makeTempDir("with blank");
    const QString tool = writeScript(dir + "/tool", "echo \"ran in $(pwd) with $1\"\n");

    TProcess p(tool, "\"one arg\"");
    EXPECT_EQ(p.GetFileName(), "\"" + tool + "\"");
    EXPECT_EQ(p.GetWorkingDirectory(), "");
    // A folder given as the file name gets a slash at its end, inside the quotes.
    EXPECT_EQ(TProcess(dir).GetFileName(), "\"" + dir + "/\"");
    EXPECT_THROW(TProcess(""), EArgumentNilException);

    // Without a working folder the program runs in its own folder.
    p.SetUseShellExecute(false);
    p.SetWait(true);
    p.SetRedirectStandardOutput(true);
    ASSERT_TRUE(p.Start());
    // The script prints its own pwd, which proves the folder it ran in, and its first argument,
    // which arrives whole and without quotes.
    EXPECT_EQ(p.GetStandardOutput(), QStringList{"ran in " + dir + " with one arg"});
}

TEST(Process, ScriptsGoThroughTheScriptingShell)
{
    const QString dir = TestEnv::makeTempDir("ps1");
    const QString out = dir + "/args.txt";
    // This script takes the place of the real shell and writes each argument it receives on a line
    // of its own.
    writeScript(dir + "/powershell.exe", "for a in \"$@\"; do echo \"$a\"; done > '" + out.toUtf8() + "'\n");
    const QString script = TestEnv::writeFile(dir + "/my script.ps1", "");
    // The test folder goes first so that the lookup finds this powershell.exe; the old PATH stays
    // behind it for other programs. The variable must be set before Start and is restored when the
    // test ends.
    ScopedEnv path("PATH", (dir + ":" + qEnvironmentVariable("PATH")).toUtf8());
    // The output file is read right after this call, so with true as the last argument Start must
    // wait for the script to end.
    ASSERT_TRUE(TProcess::Start(script, "x \"y z\"", true));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"-ExecutionPolicy", "Bypass", "-NonInteractive", "-NoProfile", "-File", script,
                           "x", "y z"}));
}

TEST(Process, HandleKeptForTheCaller)
{
    // Starting from the invalid value lets the check below prove that Start filled the handle in.
    TProcessHandle h = InvalidProcessHandle;
    ASSERT_TRUE(TProcess::Start("sh", h, "-c \"exit 4\""));
    ASSERT_NE(h, InvalidProcessHandle);
    // Start does not wait here, and the exit code is final only after the process has ended.
    while (TProcess::IsRunning(h))
        ;
    EXPECT_EQ(TProcess::GetExitCode(h), 4);
    EXPECT_TRUE(TProcess::CloseHandle(h));
    // A closed handle is no longer known: closing it again fails, and its exit code reads as -1
    // instead of 4.
    EXPECT_FALSE(TProcess::CloseHandle(h));
    EXPECT_EQ(TProcess::GetExitCode(h), -1);
}

// ---- Running processes ----

TEST(Process, ProcessListHoldsThisProcessAndItsOwner)
{
    const QString name = ownProgramName();
    const qint32 pid = ::getpid();
    TNameAndPIDList all;
    ASSERT_TRUE(TProcess::GetNameAndPIDList(all));
    bool found = false;
    for (const TNameAndPID& e : all)
        found = found || (e.PID == pid && e.Name == name);
    EXPECT_TRUE(found);

    TNameAndPIDList filtered;
    // The upper-case filter shows that the match ignores case, while the entries keep the spelling
    // of the real name.
    ASSERT_TRUE(TProcess::GetNameAndPIDList(filtered, name.toUpper()));
    ASSERT_FALSE(filtered.isEmpty());
    for (const TNameAndPID& e : filtered)
        EXPECT_EQ(e.Name, name);
    EXPECT_LT(filtered.size(), all.size());

    EXPECT_EQ(TProcess::GetFileName(pid), name);
    // ctest runs other copies of this program at once: the first one found
    // may end before its name is read back.
    const qint32 first = qint32(TProcess::GetPID(name));
    ASSERT_GT(first, 0);
    const QString firstName = TProcess::GetFileName(first);
    // Signal 0 sends nothing and only tests for the process. An empty name is accepted only when
    // that test fails.
    EXPECT_TRUE(firstName == name || (firstName.isEmpty() && ::kill(first, 0) != 0)) << firstName.toStdString();
    EXPECT_EQ(TProcess::GetPID("harrowmere-no-such-process"), -1);
    EXPECT_TRUE(TProcess::IsRunning(pid));

    QString user, domain;
    const TProcessHandle h = TProcess::GetHandle(pid, ProcessAccess::QueryInformation);
    ASSERT_NE(h, NoProcessHandle);
    EXPECT_EQ(TProcess::GetUserAndDomain(h, user, domain), 0u);
    EXPECT_EQ(user, ownUserName());
    EXPECT_EQ(domain, TSystem::GetComputerName());
    EXPECT_GT(TProcess::GetMemoryUsage(h), 0);
    EXPECT_TRUE(TProcess::CloseHandle(h));

    EXPECT_EQ(TProcess::GetUserAndDomain(name, user, domain), 0u);
    EXPECT_EQ(user, ownUserName());
    // user still holds the name from the call before, so the empty text shows that a failed lookup
    // clears it.
    EXPECT_EQ(TProcess::GetUserAndDomain("harrowmere-no-such-process", user, domain), 126u);
    EXPECT_EQ(user, "");
    // This number lies far above the largest process ID Linux hands out, so no process can have
    // it.
    EXPECT_EQ(TProcess::GetHandle(qint32(999999999), ProcessAccess::AllAccess), NoProcessHandle);
    EXPECT_GT(TProcess::GetMemoryUsage(), 0);
}

TEST(Process, ElevationMeansRoot)
{
    EXPECT_EQ(TProcess::IsElevated(), ::geteuid() == 0);
    // For InvalidProcessHandle the answer has to match the rights of this process itself.
    EXPECT_EQ(TProcess::GetElevationType(InvalidProcessHandle, false) == elFull, ::geteuid() == 0);
    EXPECT_EQ(TProcess::GetElevationType(TProcessHandle(12345), true), elUnknown);
}

TEST(Process, StartNonElevatedReturnsToTheInvokingUser)
{
    // A folder every account may write to.
    QByteArray pattern = "/tmp/hm-nonelevated-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // mkdtemp has replaced the XXXXXX inside the buffer, so pattern now holds the real name. It
    // creates the folder with mode 0700, which is why the chmod below is needed before another
    // account can write there.
    const QString dir = QString::fromUtf8(pattern);
    ::chmod(pattern.constData(), 0777);
    const QString out = dir + "/uid";

    uid_t expected = ::geteuid();
    // The optional lets the variable be set only for root and still last until the end of the
    // test, not just to the end of the if block.
    std::optional<ScopedEnv> sudo;
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        expected = nobody->pw_uid;
        // sudo stores the calling user's ID in SUDO_UID, so as root the child is expected to run
        // as nobody. Without root it keeps the current user.
        sudo.emplace("SUDO_UID", QByteArray::number(expected));
    }
    ASSERT_TRUE(
        TProcess::StartNonElevated("sh", TProcess::JoinArguments({"-c", "id -u > '" + out + "'"}), dir));
    // The child may still be running when StartNonElevated returns, so its file is polled.
    EXPECT_EQ(awaitLine(out), QString::number(expected));
    QDir(dir).removeRecursively();
}

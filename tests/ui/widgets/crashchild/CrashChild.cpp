// A program that crashes on request, for the crash-report tests. It runs like
// the GUI (the application object, the crash reporter) but answers the
// reporter's dialogs by printing a line:
//   DIALOG <class>   the crash dialog would show
//   APOLOGY          the outdated build's apology would show
//   OOM              the out-of-memory question (answered "Abort": restart)
//   CONTINUED        the program went on after the crash
//   RESTARTED        the program runs again after a restart
// The first argument names the crash: segv, abort, event, thread, badalloc,
// terminate, turnoff, overflow (a pool thread's stack); "log" prints the
// event log's entries, one per line with CR LF as "\n".
#include "Debug.h"
#include "Exceptions.h"
#include "ExceptionLog.h"
#include "KovApplication.h"
#include "ThreadUtils.h"
#include "WindowsEventLog.h"

#include <QDateTime>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

std::atomic<bool> gReported{false};

// Runs the event loop until the crash was reported (or, when none is due,
// a moment), then says that the program went on.
// Deep enough to overflow any thread's stack; the array keeps every frame.
int recurse(int depth)
{
    volatile char frame[256];
    frame[0] = char(depth);
    if (depth < 0)
        return 0;
    return recurse(depth + 1) + frame[0];
}

int runLoopThenContinue(int& code, bool reportDue)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [reportDue, started = QDateTime::currentMSecsSinceEpoch()] {
        const qint64 waited = QDateTime::currentMSecsSinceEpoch() - started;
        if ((reportDue && gReported) || waited > (reportDue ? 30000 : 300))
            QCoreApplication::quit();
    });
    poll->start(20);
    code = QCoreApplication::exec();
    say(QStringLiteral("CONTINUED"));
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (std::getenv("HM_CRASH_CHILD_RESTARTED")) {
        say(QStringLiteral("RESTARTED"));
        return 0;
    }
    TKovApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Harrowmere"));
    const QStringList arguments = QCoreApplication::arguments();
    const QString action = arguments.value(1);
    TDebug::Start({arguments.value(0), QStringLiteral("/DEBUGMODE")});
    TExceptionLogUtils::Install();
    TExceptionLogUtils::THooks hooks;
    hooks.ShowReport = [](const TCrashReport& report) {
        say("DIALOG " + report.ExceptionClass);
        gReported = true;
    };
    hooks.ShowApology = [](const QString&, const QString&) {
        say(QStringLiteral("APOLOGY"));
        gReported = true;
    };
    hooks.AskOutOfMemory = [](const QString&, const QString&) {
        say(QStringLiteral("OOM"));
        qputenv("HM_CRASH_CHILD_RESTARTED", "1");
        return TExceptionLogUtils::oomAbort;
    };
    TExceptionLogUtils::SetHooks(hooks);
    say("DEBUGLOG " + TDebug::GetDebugLogPath());
    say("REPORT " + TExceptionLogUtils::ReportFilePath());

    // The fatal crashes leave no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    int code = 0;
    if (action == QLatin1String("segv")) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (action == QLatin1String("overflow")) {
        // A pool thread's stack overflow: reported from its own alternate stack.
        CreateMethodThread([] { recurse(0); });
        QThread::sleep(30);
    } else if (action == QLatin1String("abort")) {
        std::abort();
    } else if (action == QLatin1String("terminate")) {
        std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
    } else if (action == QLatin1String("event") || action == QLatin1String("turnoff")) {
        if (action == QLatin1String("turnoff"))
            TExceptionLogUtils::TurnOffExceptionLog();
        QTimer::singleShot(0, [] { throw EOSError("Password=hunter2; the handler failed", 5); });
        return runLoopThenContinue(code, action == QLatin1String("event"));
    } else if (action == QLatin1String("thread")) {
        CreateMethodThread([] { throw EKOVTestException(); });
        return runLoopThenContinue(code, true);
    } else if (action == QLatin1String("badalloc")) {
        QTimer::singleShot(0, [] { throw std::bad_alloc(); });
        return runLoopThenContinue(code, false);
    } else if (action == QLatin1String("log")) {
        TKOVEventLog log(QStringLiteral("Application"), QString());
        for (const auto& entry : log.ReadAllLogEntries())
            say("ENTRY " + QString(entry.MessageText()).replace(QLatin1String("\r\n"), QLatin1String("\\n"))
                               .replace(u'\n', QLatin1String("\\n")));
    }
    return code;
}

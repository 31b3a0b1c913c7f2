#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <exception>
#include <functional>

// One crash as the report file, the event log and the crash dialog show it.
struct TCrashReport {
    QString Title;            // "<application> Error Log V<version>"
    QDateTime Time = QDateTime::currentDateTimeUtc();
    QString ExceptionClass;   // or the signal's name
    QString ExceptionMessage;
    QString CallStack;        // the crashed thread's stack, one frame a line
    QList<QPair<QString, QString>> Fields;       // the product's fields
    QList<QPair<QString, QString>> UploadFields; // sent along with an upload
    QString MailSubject = QStringLiteral("bug report");
    bool OutOfMemory = false;

    QString Field(const QString& name) const;
    void SetField(const QString& name, const QString& value);
    void SetUploadField(const QString& name, const QString& value);
    // The block the report file takes: title, time, fields, exception and
    // stack, passwords masked.
    QString Text() const;
};

// The crash reporter of both programs. At start Install prepares the report
// file and its header and takes over fatal signals (on an alternate stack)
// and std::terminate; those write their block with async-signal-safe calls
// only and then die by the default action, and the event log takes the block
// at the next start. Exceptions that reach the application's notify or a pool
// thread go to HandleException: the block is written, the event log gets it,
// the program goes on and, in the GUI, the crash dialog (or, for an outdated
// build, the apology) is shown.
//
// Machine settings read (below "Software\Kov Software\Harrowmere"):
//   "BugReportUploadAddress" (https address of the report upload; empty: none),
//   "BugReportMailAddress" (the support's mail address; empty: none).
class TExceptionLogUtils {
public:
    TExceptionLogUtils() = delete;

    // The crash report's switch. Once the main window has closed, an
    // exception is no longer worth a report to the user: from then on it
    // goes to the debug log only. Set on the main thread.
    static void TurnOffExceptionLog();
    static bool IsExceptionLogTurnedOff();
    // Turns the report on again and forgets an ignored out-of-memory (tests).
    static void ResetExceptionLog();

    // Program start, once the application object and its name exist. Later
    // calls only hand the event log what an earlier run's fatal crash left.
    static void Install();
    static bool Installed();
    // Gives the calling thread an alternate signal stack of its own (pool
    // threads call it as they start), so that a stack overflow there is still
    // reported; released when the thread ends.
    static void PrepareThread();

    // The application's display name.
    static QString GetApplicationTitle();
    // "Exception Class : ...\r\nException Message : ..." and, for a stack
    // line count other than 0, the current call stack.
    static QString FormatExceptionDetails(const std::exception* e, int stackLines);
    // The report's exception and its stack lines (all for 0 or less).
    static QString FormatExceptionWithStack(const TCrashReport& report, int stackLines);

    // "bugreport.kvx" in the product's folder below the user's application
    // data; a test may point it elsewhere before Install.
    static QString ReportFilePath();
    static void SetReportFilePath(const QString& path);
    // The file fatal crashes leave for the event log of the next start.
    static QString PendingFilePath();

    // Days after the program file's last write from which a build counts as
    // outdated.
    static constexpr int OutdatedLimitDays = 180;
    static bool IsOutdated(qint64 programAgeDays) { return programAgeDays > OutdatedLimitDays; }
    // Days since the running program's file was last written (local dates).
    static qint64 ProgramAgeDays();

    // An exception nothing else caught. Never raises; the program goes on
    // (unless the user asks for a restart or an end).
    static void HandleException(const std::exception_ptr& error);

    // The "apology" text shown instead of the crash dialog by an outdated build.
    static QString ApologyText();
    static QString OutOfMemoryText();
    // The support's mail address and the upload address (machine settings).
    static QString SupportMailAddress();
    static QString UploadAddress();

    // The on-screen side, set by the GUI at start. Without it (the scan
    // service) no dialog is shown: the apology goes to the event log and
    // running out of memory restarts the program at once.
    enum TOutOfMemoryAnswer { oomAbort, oomRetry, oomIgnore };
    struct THooks {
        std::function<void(const TCrashReport&)> ShowReport;
        std::function<void(const QString& title, const QString& text)> ShowApology;
        std::function<TOutOfMemoryAnswer(const QString& title, const QString& text)> AskOutOfMemory;
    };
    static void SetHooks(const THooks& hooks);

    // Runs this program again (/proc/self/exe with its arguments) in place of
    // this process. Returns only when that fails.
    static void RestartApplication();
};

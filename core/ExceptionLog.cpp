/*
 * Records errors in two ways. HandleException turns a caught exception into a TCrashReport,
 * appends it to the report file, logs it and lets the hooks show it. Fatal signals and
 * std::terminate instead write a plain block through buffers and a descriptor that Install
 * prepared beforehand. That block also goes to a pending file, which the next Install passes to
 * the event log. Install must come before PrepareThread, which gives further threads their signal
 * stack, and gLock must not be held when ReportFilePath is called.
 */
#include "ExceptionLog.h"

#include "ApplicationHelper.h"
#include "CommonMessageManager.h"
#include "GlobalOptions.h"
#include "PasswordMask.h"
#include "Path.h"
#include "RegUtils.h"
#include "ShellFolders.h"
#include "Version.h"
#include "WindowsEventLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <vector>

namespace {

// Only HandleException looks at this flag; the fatal-signal path writes its block regardless.
std::atomic<bool> gTurnedOff{false};
std::atomic<bool> gInstalled{false};
QMutex gLock; // the report file, the hooks and the out-of-memory text
// Empty until it is first asked for or set.
QString gReportFilePath;
bool gOutOfMemoryIgnored = false; // the user chose Ignore once: no more questions
TExceptionLogUtils::THooks gHooks;

const QString kProductKey = QStringLiteral("Software\\Kov Software\\Harrowmere\\");
const QString kDotNetKey = QStringLiteral("Software\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full\\Version");

// What the fatal-signal path needs, prepared at start: no allocation, no
// lock and no formatting happens once a signal has arrived.
int gReportFd = -1;
// Stays empty when the path does not fit; writeFatalReport then writes no pending block.
char gPendingPath[4096];
// Not null-terminated: gHeaderLength says how much of it counts, so it must go through writeAll,
// not writeText.
char gHeader[2048];
size_t gHeaderLength = 0;
constexpr size_t kAltStackSize = 64 * 1024;
alignas(16) char gAltStack[kAltStackSize];
// Shared by the signal and the terminate handler, so that whichever comes first writes the one
// block. The type is one a signal handler may read and write.
volatile sig_atomic_t gInFatalHandler = 0;

// A thread's own alternate signal stack, switched off before it is freed.
struct TThreadAltStack {
    std::unique_ptr<char[]> Memory;
    // The body runs before Memory is destroyed, so the system no longer points at the buffer when
    // it is freed.
    ~TThreadAltStack()
    {
        if (!Memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
    }
};
thread_local TThreadAltStack tAltStack;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Uses nothing but write, so it may run in a signal handler. A partial write continues with the
// rest and an interrupted one is repeated; on other errors the remaining text is dropped without
// notice.
void writeAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

// Digits of a number into the buffer's end; returns the first digit.
char* formatNumber(char* end, unsigned long long value, unsigned base, int minDigits)
{
    *--end = '\0';
    int digits = 0;
    // Digits are produced from the last to the first, backwards from the end: 47 in base 16 with
    // at least 4 digits gives "002F". The loop body runs at least once, so 0 gives "0". The buffer
    // needs room for all digits and the terminator.
    do {
        *--end = "0123456789ABCDEF"[value % base];
        value /= base;
        ++digits;
    } while (value != 0 || digits < minDigits);
    return end;
}

// "YYYY-MM-DD hh:mm:ss UTC" of a time, without the C library's locale.
void formatUtc(char* out, time_t now)
{
    // The time must not lie before 1970, as the remainder would then be negative. The buffer needs
    // 24 characters for a four-digit year, terminator included.
    long long days = now / 86400;
    long long seconds = now % 86400;
    // Civil date from days since 1970-01-01.
    days += 719468;
    // Years are counted from 1 March here, which puts the leap day at the end of a year, and 400
    // such years always have 146097 days. For 2000-02-29, 11016 days after 1970-01-01, the sum is
    // 730484, so era is 4 and doe 146096.
    const long long era = days / 146097;
    const long long doe = days - era * 146097;
    // The corrections take out the leap days, so that dividing by 365 gives the year within the
    // era: (146096 - 100 + 4 - 1) / 365 = 399, hence year 1999 below.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long year = yoe + era * 400;
    // Day of the year from 1 March, starting at 0; the example gives 146096 - 145731 = 365.
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month from March = 0. The example gives 1827 / 153 = 11, then day 365 - 337 + 1 = 29 and
    // month 11 - 9 = 2.
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    // January and February still belong to the year that began the March before, so the calendar
    // year is one higher: 1999 becomes 2000.
    if (month <= 2)
        ++year;
    const long long parts[] = {year, month, day, seconds / 3600, (seconds / 60) % 60, seconds % 60};
    // Each separator is written after the part with the same index, so both arrays must keep the
    // same length and order.
    const char* separators[] = {"-", "-", " ", ":", ":", " UTC"};
    char* p = out;
    for (int i = 0; i < 6; ++i) {
        char buffer[24];
        const char* digits = formatNumber(buffer + sizeof buffer, (unsigned long long)parts[i], 10, i == 0 ? 4 : 2);
        for (const char* d = digits; *d; ++d)
            *p++ = *d;
        for (const char* s = separators[i]; *s; ++s)
            *p++ = *s;
    }
    *p = '\0';
}

// Returns string literals only, so it needs no allocation inside the signal handler.
const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    }
    return "signal";
}

// One block of a fatal crash into one file: the prepared header, time, the
// crashed thread, what happened and the stack.
void writeFatalBlock(int fd, const char* what, const char* detail, void* const* frames, int frameCount)
{
    // The header begins with an empty line and the title line, so the title stands at the start of
    // a line, where logPendingReports looks for it.
    writeAll(fd, gHeader, gHeaderLength);
    char line[64];
    formatUtc(line, ::time(nullptr));
    writeText(fd, "Time : ");
    writeText(fd, line);
    writeText(fd, "\r\nCrashedThreadID : $");
    // The line buffer is used again; the time in it has already been written out.
    writeText(fd, formatNumber(line + sizeof line, (unsigned long long)::syscall(SYS_gettid), 16, 4));
    writeText(fd, "\r\nException Class : ");
    writeText(fd, what);
    writeText(fd, "\r\nException Message : ");
    writeText(fd, detail);
    writeText(fd, "\r\n");
    // Writes the symbols straight to the descriptor, whereas backtrace_symbols would allocate its
    // result.
    backtrace_symbols_fd(frames, frameCount, fd);
    writeText(fd, "\r\n");
}

void writeFatalReport(const char* what, const char* detail)
{
    void* frames[64];
    // The stack is taken once, so both files show the same frames, at most 64.
    const int frameCount = backtrace(frames, 64);
    if (gReportFd >= 0)
        writeFatalBlock(gReportFd, what, detail, frames, frameCount);
    if (gPendingPath[0]) {
        // Opened only at the crash itself, and in append mode, so blocks still waiting from
        // earlier crashes are kept.
        const int pending = ::open(gPendingPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (pending >= 0) {
            writeFatalBlock(pending, what, detail, frames, frameCount);
            ::close(pending);
        }
    }
}

void fatalSignalHandler(int signal, siginfo_t* /*info*/, void* /*context*/)
{
    // The handler was reset on entry (SA_RESETHAND): a fault inside it, or a
    // second thread's fault, meets the default action.
    if (!gInFatalHandler) {
        gInFatalHandler = 1;
        char number[16];
        char detail[48] = "Signal ";
        // For signal 11 the detail becomes "Signal 11".
        std::strcat(detail, formatNumber(number + sizeof number, (unsigned)signal, 10, 1));
        // After the report the signal is raised again with its default action, so the process
        // still ends by the signal that hit it.
        writeFatalReport(signalName(signal), detail);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void terminateHandler()
{
    const char* type = "std::terminate";
    // Null when terminate was called without an exception in flight; the general name then stays.
    if (const std::type_info* current = abi::__cxa_current_exception_type())
        type = current->name(); // the mangled name: demangling would allocate
    if (!gInFatalHandler) {
        gInFatalHandler = 1;
        writeFatalReport(type, "Unhandled exception: std::terminate");
    }
    ::signal(SIGABRT, SIG_DFL);
    // abort raises SIGABRT, which has its default action again by now, so fatalSignalHandler does
    // not run for it.
    std::abort();
}

void appendHeaderLine(QByteArray& header, const QString& name, const QString& value)
{
    header += (name + " : " + value + "\r\n").toUtf8();
}

QString threadIdText()
{
    // Same form as in the fatal block: "$" and at least four upper-case hexadecimal digits, so
    // thread 66 gives "$0042".
    return "$" + QStringLiteral("%1").arg(qulonglong(::syscall(SYS_gettid)), 4, 16, QLatin1Char('0')).toUpper();
}

QString dotNetVersionText()
{
    QString version;
    try {
        version = TRegUtils::GetKeyString(kDotNetKey, HKEY_LOCAL_MACHINE);
    } catch (...) {
    }
    // A failed read and an empty value both end in the same fixed text, so the field is never
    // blank.
    return version.isEmpty() ? QStringLiteral(".NET 4.x not found!") : version;
}

QString machineSetting(const QString& name)
{
    try {
        return TRegUtils::GetKeyString(kProductKey + name, HKEY_LOCAL_MACHINE).trimmed();
    } catch (...) {
        // A setting that cannot be read counts as not set.
        return QString();
    }
}

// The fields every block carries.
void addProductFields(TCrashReport& report)
{
    report.SetField(QStringLiteral("Bitness"), TApplicationHelper::GetBitnessText());
    report.SetField(QStringLiteral("CrashedThreadID"), threadIdText());
    report.SetField(QStringLiteral(".NET Version (4.x)"), dotNetVersionText());
}

QString reportTitle()
{
    // GetTitleMarker repeats the start of this text. Both must change together, or
    // logPendingReports no longer finds where a block begins.
    return QStringLiteral("%1 Error Log V%2").arg(TExceptionLogUtils::GetApplicationTitle(),
                                                 TVersion::ProgramVersionText());
}

void writeDebug(const QString& text)
{
    // A failing debug line must not end the caller's work: in HandleException it would otherwise
    // skip the rest of the report.
    try {
        TCommonMessageManager::WriteDebug(text);
    } catch (...) {
    }
}

bool appendToReportFile(const QString& block)
{
    const QString path = TExceptionLogUtils::ReportFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The mode given here counts only when the file is created; the fchmod below also narrows a
    // file that already exists. Append mode lets this descriptor and gReportFd write to the same
    // file without overwriting each other.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    const QByteArray bytes = block.toUtf8();
    writeAll(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
    // True means the file could be opened; writeAll does not report how much it wrote.
    return true;
}

QString GetTitleMarker()
{
    return TExceptionLogUtils::GetApplicationTitle() + QStringLiteral(" Error Log V");
}

// What a fatal crash of an earlier run left goes to the event log now.
void logPendingReports()
{
    const QString path = TExceptionLogUtils::PendingFilePath();
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    // The text is in memory by now. Removing the file before logging keeps the same blocks from
    // being logged again at the next start.
    QFile::remove(path);
    const QString marker = GetTitleMarker();
    // One entry per block: each starts with the title line.
    const QStringList lines = text.split(QStringLiteral("\n"));
    QString block;
    auto flush = [&] {
        // Passwords are masked here because the signal path writes its text as it is. The empty
        // line before the first title makes a blank block, which is skipped.
        if (!block.trimmed().isEmpty())
            TWindowsEventLog::LogError(PasswordMask::MaskPasswords(block), 1, 0,
                                       TExceptionLogUtils::GetApplicationTitle());
        block.clear();
    };
    for (const QString& line : lines) {
        // A title line closes the block gathered so far and starts the next, so two titles give
        // two entries. The empty line before the second title ends up in the first entry.
        if (line.startsWith(marker))
            flush();
        block += line + "\n";
    }
    // No title follows the last block, so it has to be passed on here.
    flush();
}

void prepareFatalPath()
{
    const QByteArray header = [] {
        QByteArray h = "\r\n";
        h += (reportTitle() + "\r\n").toUtf8();
        appendHeaderLine(h, QStringLiteral("Bitness"), TApplicationHelper::GetBitnessText());
        appendHeaderLine(h, QStringLiteral(".NET Version (4.x)"), dotNetVersionText());
        return h;
    }();
    // A longer header is cut to the buffer's size, which writeFatalBlock can use as well since it
    // goes by the length.
    gHeaderLength = std::min<size_t>(size_t(header.size()), sizeof gHeader);
    std::memcpy(gHeader, header.constData(), gHeaderLength);

    const QString reportPath = TExceptionLogUtils::ReportFilePath();
    QDir().mkpath(QFileInfo(reportPath).absolutePath());
    if (gReportFd >= 0)
        ::close(gReportFd);
    // The descriptor stays open for the life of the process, so that the signal path need not open
    // the report file.
    gReportFd = ::open(QFile::encodeName(reportPath).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (gReportFd >= 0)
        ::fchmod(gReportFd, 0600);
    const QByteArray pending = QFile::encodeName(TExceptionLogUtils::PendingFilePath());
    // Strictly smaller, which leaves room for the terminator.
    if (size_t(pending.size()) < sizeof gPendingPath) {
        std::memcpy(gPendingPath, pending.constData(), size_t(pending.size()));
        gPendingPath[pending.size()] = '\0';
    }

    // backtrace loads its unwinder on first use, which allocates: not in a
    // signal handler.
    void* frames[4];
    backtrace(frames, 4);

    // After a stack overflow the normal stack has no room for a handler. This one serves the
    // calling thread only; other threads need PrepareThread.
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = fatalSignalHandler;
    // SA_ONSTACK makes the handler run on the alternate stack, and SA_SIGINFO selects the
    // three-argument form that is set above.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);
    std::set_terminate(terminateHandler);
}

QString exceptionText(const std::exception_ptr& error, QString& className, const std::exception** object,
                      bool& outOfMemory)
{
    try {
        // Rethrowing is how the type behind the pointer is found; the pointer must not be null.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc& e) {
        // bad_alloc derives from std::exception, so it has to be caught first. The object stays
        // null here, as it does for types outside std::exception.
        outOfMemory = true;
        className = ExceptionClassName(e);
        return QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        className = ExceptionClassName(e);
        *object = &e; // lives as long as error
        return ExceptionMessage(e);
    } catch (...) {
        className = QStringLiteral("Unknown last exception class name!");
        return QString();
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TCrashReport

QString TCrashReport::Field(const QString& name) const
{
    for (const auto& field : Fields)
        if (field.first == name)
            return field.second;
    // An absent field gives an empty string, the same as a field with an empty value to callers
    // that test isEmpty.
    return QString();
}

void TCrashReport::SetField(const QString& name, const QString& value)
{
    for (auto& field : Fields)
        if (field.first == name) {
            // A known name keeps its position and only changes its value, so the order of the
            // report's lines is that of first setting.
            field.second = value;
            return;
        }
    Fields.append({name, value});
}

void TCrashReport::SetUploadField(const QString& name, const QString& value)
{
    // Unlike SetField this does not look for the name, so setting one twice leaves two entries.
    UploadFields.append({name, value});
}

QString TCrashReport::Text() const
{
    QString text = "\r\n" + Title + "\r\n";
    text += "Time : " + Time.toUTC().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + " UTC\r\n";
    for (const auto& field : Fields)
        text += field.first + " : " + field.second + "\r\n";
    text += TExceptionLogUtils::FormatExceptionWithStack(*this, 0);
    // Masking comes last and runs over the whole text, so the fields, the message and the stack
    // are all covered.
    return PasswordMask::MaskPasswords(text);
}

// ---------------------------------------------------------------------------
// TExceptionLogUtils

void TExceptionLogUtils::TurnOffExceptionLog()
{
    gTurnedOff = true;
}

bool TExceptionLogUtils::IsExceptionLogTurnedOff()
{
    return gTurnedOff;
}

void TExceptionLogUtils::ResetExceptionLog()
{
    gTurnedOff = false;
    QMutexLocker lock(&gLock);
    // Out-of-memory questions may be asked again after an earlier Ignore.
    gOutOfMemoryIgnored = false;
}

bool TExceptionLogUtils::Installed()
{
    return gInstalled;
}

void TExceptionLogUtils::Install()
{
    // The exchange lets only the first call prepare the signal path. Pending reports are looked
    // for on each call.
    if (!gInstalled.exchange(true))
        prepareFatalPath();
    logPendingReports();
}

void TExceptionLogUtils::PrepareThread()
{
    // Does nothing before Install or when the thread already has its stack, so repeated calls do
    // no harm.
    if (!gInstalled || tAltStack.Memory)
        return;
    // Without memory the thread simply goes on with no alternate stack; nothing is raised.
    tAltStack.Memory.reset(new (std::nothrow) char[kAltStackSize]);
    if (!tAltStack.Memory)
        return;
    stack_t stack{};
    stack.ss_sp = tAltStack.Memory.get();
    stack.ss_size = kAltStackSize;
    // Freeing the buffer on failure marks the thread as unprepared, so a later call tries again.
    if (::sigaltstack(&stack, nullptr) != 0)
        tAltStack.Memory.reset();
}

QString TExceptionLogUtils::GetApplicationTitle()
{
    const QString title = QCoreApplication::applicationName();
    if (!title.isEmpty())
        return title;
    // Only the part before the first "/" counts: "A/B" gives "A".
    const QString product = TVersion::CreateFileVersionInfo().ProductName.section(u'/', 0, 0).trimmed();
    if (!product.isEmpty())
        return product;
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString TExceptionLogUtils::FormatExceptionDetails(const std::exception* e, int stackLines)
{
    QString text = e ? "Exception Class : " + ExceptionClassName(*e) + "\r\nException Message : " + ExceptionMessage(*e)
                     : QStringLiteral("Unknown last exception class name!");
    // 0 leaves the call stack out altogether.
    if (stackLines != 0)
        text += "\r\n" + GetCallStackText(stackLines);
    return text;
}

QString TExceptionLogUtils::FormatExceptionWithStack(const TCrashReport& report, int stackLines)
{
    QString text = "Exception Class : " + report.ExceptionClass + "\r\nException Message : " +
                   report.ExceptionMessage + "\r\n";
    text += SelectTextLines(report.CallStack, 0, stackLines);
    return text;
}

QString TExceptionLogUtils::ReportFilePath()
{
    QMutexLocker lock(&gLock);
    // Computed under the lock on first use. GetApplicationTitle does not take gLock, which is not
    // recursive, so it may be called here.
    if (gReportFilePath.isEmpty())
        gReportFilePath = TPath::GetProductPathForSpecialFolder(TKovShellFolder::SF_APPDATA, GetApplicationTitle(), true) +
                          QStringLiteral("bugreport.kvx");
    return gReportFilePath;
}

void TExceptionLogUtils::SetReportFilePath(const QString& path)
{
    QMutexLocker lock(&gLock);
    // Install opens the report file and copies the pending path once. A path set after that no
    // longer reaches the signal path, so set it before.
    gReportFilePath = path;
}

QString TExceptionLogUtils::PendingFilePath()
{
    return ReportFilePath() + QStringLiteral(".pending");
}

qint64 TExceptionLogUtils::ProgramAgeDays()
{
    // The file behind /proc/self/exe: the program as it was started.
    const QDateTime written = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    // A file time that cannot be read counts as an age of 0 days.
    if (!written.isValid())
        return 0;
    return written.date().daysTo(QDate::currentDate());
}

QString TExceptionLogUtils::ApologyText()
{
    return QCoreApplication::translate("TExceptionLogUtils",
                                       "Please accept our apologies, an error appeared.\r\nPlease check if a newer "
                                       "version of the software is available.");
}

QString TExceptionLogUtils::OutOfMemoryText()
{
    {
        QMutexLocker lock(&gLock);
        // The empty text tells HandleException not to ask again once the user has chosen Ignore.
        if (gOutOfMemoryIgnored)
            return QString();
    }
    return QCoreApplication::translate("TExceptionLogUtils", "The application ran out of memory. Please restart %1.")
        .arg(GetApplicationTitle());
}

QString TExceptionLogUtils::SupportMailAddress()
{
    return machineSetting(QStringLiteral("BugReportMailAddress"));
}

QString TExceptionLogUtils::UploadAddress()
{
    return machineSetting(QStringLiteral("BugReportUploadAddress"));
}

void TExceptionLogUtils::SetHooks(const THooks& hooks)
{
    QMutexLocker lock(&gLock);
    gHooks = hooks;
}

void TExceptionLogUtils::HandleException(const std::exception_ptr& error)
{
    try {
        QString className;
        const std::exception* object = nullptr;
        bool outOfMemory = false;
        // The object points into the exception that error keeps alive, so it may be used until
        // this function returns.
        const QString message = exceptionText(error, className, &object, outOfMemory);
        writeDebug("TExceptionLogUtils.ExceptionHandler: " + message);
        // The message has already gone to the debug log, so turning the log off suppresses only
        // the report, the event log entries and the dialogs.
        if (gTurnedOff) {
            writeDebug(QStringLiteral("TExceptionLogUtils.ExceptionHandler: Exceptionlog has been turned off."));
            return;
        }
        writeDebug(QStringLiteral("TExceptionLogUtils.ExceptionHandler: calling \"GetBugReport(true)\""));

        TCrashReport report;
        report.Title = reportTitle();
        report.ExceptionClass = className;
        report.ExceptionMessage = message;
        report.CallStack = GetThreadCallStackText(0, -1);
        report.OutOfMemory = outOfMemory;
        addProductFields(report);
        // The cast of a null object gives null, so out-of-memory errors and unknown types pass by
        // without these fields.
        if (auto* dotNet = dynamic_cast<const EDotNetException*>(object)) {
            report.SetField(QStringLiteral(".Net Error Message"), dotNet->ExceptionMessage());
            report.SetField(QStringLiteral(".Net Exception Type"), dotNet->ExceptionType());
            report.SetField(QStringLiteral(".Net Callstack"), dotNet->CallStack());
        }
        // No .NET code runs here, so an automation error never has a stored
        // .NET record to add.
        const QString support = SupportMailAddress();
        report.SetUploadField(QStringLiteral("kov_subject"), report.MailSubject);
        report.SetUploadField(QStringLiteral("kov_customer_email"), support);
        report.SetUploadField(QStringLiteral("kov_support_email"), support);

        // The report is always kept, also when no dialog shows it.
        appendToReportFile(report.Text());
        const bool outdated = IsOutdated(ProgramAgeDays());

        THooks hooks;
        {
            // The hooks are copied and then called without the lock, since a hook that asks for
            // ReportFilePath or calls SetHooks would otherwise block itself.
            QMutexLocker lock(&gLock);
            hooks = gHooks;
        }
        const QString title = GetApplicationTitle();
        bool handled = false;
        if (outdated) {
            // For an outdated program the apology takes the place of the report dialog; the event
            // log entry below is still written.
            handled = true;
            if (hooks.ShowApology)
                hooks.ShowApology(title, ApologyText());
            else
                TWindowsEventLog::LogError(ApologyText(), 1, 0, title);
        }
        TWindowsEventLog::LogError(FormatExceptionWithStack(report, 0), 1, 0, title);

        if (outOfMemory) {
            const QString text = OutOfMemoryText();
            // With nobody to ask, the application restarts at once. With a hook but an empty text,
            // the user chose Ignore before and the program just goes on.
            if (!hooks.AskOutOfMemory) {
                RestartApplication();
            } else if (!text.isEmpty()) {
                switch (hooks.AskOutOfMemory(title, text)) {
                case oomAbort:
                    RestartApplication();
                    break;
                case oomIgnore: {
                    QMutexLocker lock(&gLock);
                    gOutOfMemoryIgnored = true;
                    break;
                }
                case oomRetry:
                    break;
                }
            }
            // Out-of-memory errors end here, so the report dialog is not opened for them.
            return;
        }
        if (!handled && hooks.ShowReport)
            hooks.ShowReport(report);
    } catch (...) {
        // The handler of last resort never raises.
    }
}

void TExceptionLogUtils::RestartApplication()
{
    const QStringList arguments = QCoreApplication::arguments();
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    // The new program needs at least its own name as first argument.
    if (bytes.empty())
        bytes.push_back(QFile::encodeName(QCoreApplication::applicationFilePath()));
    std::vector<char*> argv;
    // argv points into the byte arrays, so bytes must be complete before this loop and stay
    // unchanged until execv.
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    writeDebug(QStringLiteral("TExceptionLogUtils: restarting the application"));
    ::execv("/proc/self/exe", argv.data());
    // Reached only when execv failed, as on success the new program has replaced this one. The old
    // process then carries on.
    writeDebug("TExceptionLogUtils: the restart failed: " + QString::fromLocal8Bit(std::strerror(errno)));
}

/*
 * Answers questions about the machine, user and process, converts loosely typed values, writes to
 * the console and starts other programs. Facts come from libc, /proc, Qt and the system D-Bus;
 * questions with no counterpart on this platform get a fixed answer. The two host names are cached
 * under one mutex, and both console streams share another. Variant conversions funnel through two
 * helpers that return nullopt on failure, which the public methods turn into the caller's default.
 * Program launches report only a code or a bool, and opening files for the user also depends on a
 * hook that tells whether the main form is visible.
 */
#include "SystemUtils.h"

#include "FileNames.h"
#include "Path.h"
#include "ThreadSafeCache.h"

#include "FormatSettings.h"
#include "MainThread.h"
#include "RegUtils.h"
#include "RegistryStore.h"
#include "SysErrors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusUnixFileDescriptor>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include <fcntl.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Guards both cached names below. An empty string means not yet known, so a failed lookup is tried
// again on the next call.
QMutex gNameMutex;
QString gComputerName;
QString gDnsHostName;

QString hostName()
{
    // Zero-filled and passed one byte short, so the name stays terminated even if gethostname cuts
    // it off without writing a terminator.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(buf);
}

// "Key:   12345 kB" lines of /proc/meminfo, in bytes; -1 when absent.
qint64 memInfo(const char* key)
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon is part of the match, so a key that is merely the beginning of a longer key does
    // not hit the wrong line.
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix)) {
            // simplified() collapses the padding: "MemAvailable:   2048 kB" leaves "2048" and
            // "kB", giving 2048 * 1024 = 2097152 bytes.
            const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
            bool ok = false;
            const qint64 v = parts.value(0).toLongLong(&ok);
            if (!ok)
                return -1;
            return parts.value(1) == "kB" ? v * 1024 : v;
        }
    return -1;
}

// Day count from 30 December 1899 in local time, with the time of day as the fraction: noon on 1
// January 2000 is 36526.5.
TDateTime toDateTime(const QDateTime& dt)
{
    const QDateTime local = dt.toLocalTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the base date the fraction still counts forward within the day, so it is subtracted:
    // 06:00 on 29 December 1899 has days = -1 and fraction 0.25, giving -1.25 and not -0.75.
    return days >= 0 ? days + fraction : days - fraction;
}

// Numbers the way the variant conversions see them; nullopt when the value
// cannot be converted.
std::optional<double> variantNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        // True is -1, all bits set, as in COM variants. An unsigned target such as ToDword
        // therefore rejects it as out of range and falls back to its default.
        return v.toBool() ? -1.0 : 0.0;
    case QMetaType::QDateTime:
        return toDateTime(v.toDateTime());
    case QMetaType::QDate:
        return toDateTime(v.toDate().startOfDay());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        QString t = v.toString().trimmed();
        bool ok = false;
        const qint64 i = t.toLongLong(&ok);
        if (ok)
            return double(i);
        const QChar sep = FormatSettings().DecimalSeparator;
        if (sep != '.') {
            if (t.contains('.'))
                return std::nullopt;
            t.replace(sep, '.');
        }
        const double d = t.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    }
}

// Integers of a variant: integral types exactly, others rounded half to even.
std::optional<qint64> variantInteger(const QVariant& v, qint64 lo, qint64 hi)
{
    bool ok = false;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: {
        // Read as an integer, not through double, which could not hold every value above 2^53
        // exactly.
        const qint64 i = v.toLongLong(&ok);
        if (ok && i >= lo && i <= hi)
            return i;
        return std::nullopt;
    }
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // Compared while still unsigned; converted first, a value above the signed maximum would
        // turn negative.
        const quint64 u = v.toULongLong(&ok);
        if (ok && (hi < 0 || u <= quint64(hi)))
            return qint64(u);
        return std::nullopt;
    }
    default:
        break;
    }
    const std::optional<double> d = variantNumber(v);
    if (!d || !std::isfinite(*d))
        return std::nullopt;
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(*d); // half to even in the default rounding mode
    // The range test has to precede the cast, because converting a double that does not fit into
    // qint64 is undefined behaviour.
    if (r < double(lo) || r > double(hi))
        return std::nullopt;
    return qint64(r);
}

// Accepts the switch in any case and with any run of leading slashes or dashes, so "/nogui",
// "--NoGui" and plain "NOGUI" all match. Without an application object there are no arguments to
// read and the answer is false.
bool hasNoGuiSwitch()
{
    if (!QCoreApplication::instance())
        return false;
    const QStringList args = QCoreApplication::arguments();
    // Starts at 1 because the first argument is the program itself.
    for (int i = 1; i < args.size(); ++i) {
        QString a = args[i];
        while (a.startsWith('/') || a.startsWith('-'))
            a = a.mid(1);
        if (a.compare(QLatin1String("NOGUI"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// While this is empty, ShellExecuteUnlessNoGUI treats the main form as not visible and starts
// nothing.
std::function<bool()> MainFormVisibleHook;

// ---------------------------------------------------------------------------
// TSystem

QString TSystem::GetComputerName()
{
    QMutexLocker locker(&gNameMutex);
    if (gComputerName.isEmpty())
        gComputerName = hostName().section('.', 0, 0);
    return gComputerName;
}

QString TSystem::GetDnsHostName()
{
    // Held during the name lookup as well, so a slow resolver also delays callers of
    // GetComputerName.
    QMutexLocker locker(&gNameMutex);
    if (!gDnsHostName.isEmpty())
        return gDnsHostName;
    const QString host = hostName();
    // A host name that already contains a dot counts as fully qualified and needs no resolver.
    if (host.isEmpty() || host.contains('.'))
        return gDnsHostName = host;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* info = nullptr;
    QString name = host;
    if (::getaddrinfo(host.toLocal8Bit().constData(), nullptr, &hints, &info) == 0 && info) {
        // A canonical name without a dot adds nothing, so the short name is kept. That short name
        // is cached too, also after a failed lookup, and is not looked up again in this process.
        if (info->ai_canonname && std::strchr(info->ai_canonname, '.'))
            name = QString::fromLocal8Bit(info->ai_canonname);
        ::freeaddrinfo(info);
    }
    return gDnsHostName = name;
}

QString TSystem::GetUserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system states no size; 16384 is then just a start, since the
    // loop doubles the buffer for as long as the call reports ERANGE.
    QByteArray buf(int(size > 0 ? size : 16384), '\0');
    passwd pw{};
    passwd* result = nullptr;
    while (::getpwuid_r(::geteuid(), &pw, buf.data(), size_t(buf.size()), &result) == ERANGE)
        buf.resize(buf.size() * 2);
    // pw_name points into buf, so the text must be copied before the buffer goes away. The account
    // is that of the effective user id, which can differ from the user who started the program.
    return result ? QString::fromLocal8Bit(result->pw_name) : QString();
}

QString TSystem::GetUserDomainName()
{
    const QString user = GetUserName();
    if (user.contains('\\'))
        return user.section('\\', 0, 0);
    if (user.contains('@'))
        return user.section('@', 1);
    return GetComputerName();
}

QString TSystem::GetDomainName()
{
    return GetUserDomainName();
}

QString TSystem::GetExecutingFile()
{
    QByteArray buf(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), size_t(buf.size()));
        if (n < 0)
            return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        // readlink neither terminates the result nor reports truncation. A result that exactly
        // fills the buffer may be cut off, so only a shorter one is accepted; otherwise the buffer
        // doubles and the link is read again.
        if (n < buf.size())
            return FileNames::Decode(buf.left(int(n)));
        buf.resize(buf.size() * 2);
    }
}

QString TSystem::GetExecutableDir()
{
    return QFileInfo(GetExecutingFile()).absolutePath();
}

QString TSystem::SystemRootDrive()
{
    return QStringLiteral("/");
}

QString TSystem::GetWindowsProductName()
{
    return QSysInfo::prettyProductName();
}

QString TSystem::ExpandEnvironmentStrings(const QString& pString)
{
    // One expansion for the whole system: variables, %DATE%, %TIME%, %MYDOCUMENTS%.
    return ::ExpandPathVariables(pString);
}

bool TSystem::SetEnvironmentVariable(const QString& pVarName, const QString& pVarValue)
{
    // A name holding "=" could not be told apart from its value in the environment block. An empty
    // value is allowed and sets the variable to empty rather than removing it.
    if (pVarName.isEmpty() || pVarName.contains('='))
        return false;
    return ::setenv(pVarName.toLocal8Bit().constData(), pVarValue.toLocal8Bit().constData(), 1) == 0;
}

bool TSystem::InSaveMode()
{
    return false;
}

bool TSystem::IsWindowsServer()
{
    return false;
}

bool TSystem::Is64BitSystem()
{
    // Asks the kernel, since a 32-bit build can run on a 64-bit system. The program's own word
    // size is only the fallback.
    utsname u{};
    if (::uname(&u) != 0)
        return QSysInfo::WordSize == 64;
    const QByteArray m(u.machine);
    return m.endsWith("64") || m == "s390x" || m.startsWith("x86_64");
}

bool TSystem::IsUACActivated()
{
    return false;
}

bool TSystem::IsLocalAdmin()
{
    // Rights are judged by whether the machine-wide registry hive can be written, not by user id.
    // A missing hive counts as no rights.
    const std::shared_ptr<RegistryHive> hive = TRegUtils::Hive(HKEY_LOCAL_MACHINE);
    return hive && hive->IsWritable();
}

bool TSystem::IsWindowsRibbonFrameworkAvailable()
{
    return false;
}

qint64 TSystem::GetFreeAvailableMemory()
{
    // MemAvailable includes cache the kernel can reclaim. The fallback below adds only free and
    // buffer memory, so it tends to report less.
    const qint64 available = memInfo("MemAvailable");
    if (available >= 0)
        return available;
    struct sysinfo si {};
    if (::sysinfo(&si) != 0)
        return 0;
    return qint64(si.freeram + si.bufferram) * si.mem_unit;
}

qint64 TSystem::GetTotalPhysicalMemory()
{
    struct sysinfo si {};
    if (::sysinfo(&si) != 0)
        return 0;
    return qint64(si.totalram) * si.mem_unit;
}

qint64 TSystem::GetWorkingSetSize()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // The second field of statm is the resident size in pages: 1200 pages of 4096 bytes give
    // 4915200.
    const qint64 pages = f.readAll().simplified().split(' ').value(1).toLongLong(&ok);
    return ok ? pages * ::sysconf(_SC_PAGESIZE) : -1;
}

quint32 TSystem::GetMemoryAllocationGranularity()
{
    return quint32(::sysconf(_SC_PAGESIZE));
}

int TSystem::GetProcessorCount()
{
    return std::max(1, QThread::idealThreadCount());
}

QString TSystem::GetProcessorName()
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    // Some architectures have no "model name" line; the architecture name then takes its place.
    return QSysInfo::currentCpuArchitecture();
}

QString TSystem::GetLastErrorMessage()
{
    const quint32 code = GetLastOSError();
    return code == 0 ? QString() : SysErrorMessage(code);
}

bool TSystem::IsAccessDeniedError(quint32 pErrorCode)
{
    // Network path failures count as denied access too, so a true result does not prove that
    // permissions are the cause.
    return pErrorCode == WinError::ACCESS_DENIED || pErrorCode == WinError::BAD_NETPATH || pErrorCode == 64 ||
           pErrorCode == WinError::NETWORK_ACCESS_DENIED;
}

QString TSystem::ResolveErrorMessage(const QString& pErrorString)
{
    // Finds the first number after the word "error" on the same line: "I/O error 5" yields 5, and
    // the system's text for code 5 is appended on a new line. Text without such a number comes
    // back unchanged.
    static const QRegularExpression re(QStringLiteral("error.*?(\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(pErrorString);
    if (!m.hasMatch())
        return pErrorString;
    bool ok = false;
    const quint32 code = m.captured(1).toUInt(&ok);
    if (!ok)
        return pErrorString; // a number beyond any error code
    return pErrorString + "\r\n" + "--> " + SysErrorMessage(code);
}

quint64 TSystem::TickCount()
{
    return MonotonicTickCount();
}

bool TSystem::IsTimeElapsed(quint64 pStartTickCount, quint64 pTimeSpan)
{
    const quint64 now = TickCount();
    // The first test keeps the unsigned subtraction from wrapping: a start tick later than now
    // would otherwise look like a huge elapsed time.
    return now >= pStartTickCount && now - pStartTickCount >= pTimeSpan;
}

// Both Delay forms end here. The wait is cut into sleeps of at most 5 ms so the main thread can
// handle events in between; a worker thread just sleeps and pump is not called. Time spent in
// handlers can make the wait overrun, and a delay of 0 returns without pumping.
static void delayLoop(quint32 ms, const std::function<void()>& pump)
{
    const quint64 end = TSystem::TickCount() + ms;
    const bool main = MainThread::IsMainThread() && QCoreApplication::instance();
    for (;;) {
        const quint64 now = TSystem::TickCount();
        if (now >= end)
            return;
        QThread::msleep(std::min<quint64>(5, end - now));
        // Queued calls are delivered even when the caller asked for no messages, so a worker
        // waiting on the main thread can go on. Such calls may therefore run in the middle of a
        // Delay, and callers must tolerate that.
        if (main) {
            pump();
            // Calls that worker threads queued for the main thread.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
    }
}

void TSystem::Delay(quint32 pMilliseconds, bool pProcessMessages)
{
    delayLoop(pMilliseconds, [pProcessMessages] {
        if (pProcessMessages)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
}

void TSystem::Delay(quint32 pMilliseconds, TProcessMessages pProcessMessages)
{
    delayLoop(pMilliseconds, [pProcessMessages] {
        switch (pProcessMessages) {
        case pmNoMessages:
            break;
        case pmAllMessages:
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            break;
        case pmPaintMessages:
        case pmDialogMessages:
        case pmDefault:
            // Painting and timers go on, while key presses and clicks stay queued until a later
            // event loop run delivers them.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            break;
        }
    });
}

void TSystem::DisablePowerSave()
{
    static QMutex mutex;
    // The inhibition lasts as long as this descriptor is open. Being static, it holds until the
    // process ends, and its validity also marks the request as done, so repeated calls do nothing.
    static QDBusUnixFileDescriptor inhibitor;
    QMutexLocker locker(&mutex);
    if (inhibitor.isValid())
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Harrowmere") << QStringLiteral("Work in progress")
         << QStringLiteral("block");
    // Waits up to 5 seconds for an answer. On failure the descriptor stays invalid and the next
    // call asks again.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        inhibitor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().first());
}

TVersion TSystem::GetPowerShellVersion()
{
    return TVersion();
}

bool TSystem::CheckIfProgramIsInstalled(const QString&)
{
    return false;
}

bool TSystem::CloseAppByCaption(const QString&)
{
    return false;
}

bool TSystem::CloseAppByClassName(const QString&)
{
    return false;
}

quintptr TSystem::GetWindowFromProcessID(qint64)
{
    return 0;
}

bool TSystem::SetForegroundApplication(const QString& pClassName, const QString& pWindowTitle)
{
    if (pClassName.isEmpty() && pWindowTitle.isEmpty())
        throw EInvalidArgumentValue(
            QStringLiteral("At least one argument (class name, window title) has to be defined."));
    // No list of other programs' top-level windows to search here.
    throw EInvalidArgumentValue(QStringLiteral("Invalid window handle."));
}

bool TSystem::SetForegroundApplication(qint64 pProcessId)
{
    // The lookup above yields 0 for every process, so the result is false, whereas the overload
    // taking names reports by exception.
    return GetWindowFromProcessID(pProcessId) != 0;
}

// ---------------------------------------------------------------------------
// TVariant

static bool isNullValue(const QVariant& v)
{
    return v.isValid() && v.isNull();
}

quint32 TVariant::ToDword(const QVariant& pValue, quint32 pDefault)
{
    if (!pValue.isValid())
        return 0;
    if (isNullValue(pValue))
        return pDefault;
    // Negative, too large or unreadable values give the default; nothing is wrapped or clamped, so
    // -1 does not become 4294967295.
    const std::optional<qint64> v = variantInteger(pValue, 0, 0xFFFFFFFFLL);
    return v ? quint32(*v) : pDefault;
}

int TVariant::ToInt(const QVariant& pValue, int pDefault)
{
    if (!pValue.isValid())
        return 0;
    if (isNullValue(pValue))
        return pDefault;
    const std::optional<qint64> v = variantInteger(pValue, INT_MIN, INT_MAX);
    return v ? int(*v) : pDefault;
}

double TVariant::ToDouble(const QVariant& pValue, double pDefault)
{
    if (!pValue.isValid())
        return 0;
    if (isNullValue(pValue))
        return pDefault;
    const std::optional<double> v = variantNumber(pValue);
    return v ? *v : pDefault;
}

// Follows rules of its own: an unassigned value gives the default rather than 0, and fractions are
// not rounded. 900000.0 gives 900000, but 2.5 gives the default where ToInt would give 2.
qint64 TVariant::ToInt64(const QVariant& pValue, qint64 pDefault)
{
    if (isNullValue(pValue))
        return pDefault;
    // A whole number that comes as a floating value (MariaDB's SUM of a
    // BIGINT column): its text would be "9e+05".
    if (pValue.typeId() == QMetaType::Double || pValue.typeId() == QMetaType::Float) {
        const double d = pValue.toDouble();
        // The 9.2e18 limit lies just under the qint64 maximum of about 9.22e18, which keeps the
        // cast defined.
        return std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18 ? qint64(d) : pDefault;
    }
    bool ok = false;
    const qint64 v = pValue.toString().trimmed().toLongLong(&ok);
    return ok ? v : pDefault;
}

TDateTime TVariant::ToDateTime(const QVariant& pValue, TDateTime pDefault)
{
    // Dates arrive as day counts through variantNumber. Numeric text is taken as a day count too,
    // while text such as "2020-01-02" is no number and gives the default.
    return ToDouble(pValue, pDefault);
}

// ---------------------------------------------------------------------------
// TKeyboard

bool TKeyboard::ShiftKeyDown()
{
    return false;
}

bool TKeyboard::IsKeyPressed(const TShiftState& pShift)
{
    using S = TShiftStateValue;
    // Depends on the passed set alone, not on the keyboard: true exactly when it holds none of
    // Shift, Alt and Ctrl.
    return !(pShift.Contains(S::ssShift) || pShift.Contains(S::ssAlt) || pShift.Contains(S::ssCtrl));
}

quint32 TKeyboard::ShiftState2KeyState(const TShiftState& pShift)
{
    using S = TShiftStateValue;
    // Each member sets its own bit, so combinations add up: Shift with Ctrl gives 4 + 8 = 12.
    quint32 r = 0;
    if (pShift.Contains(S::ssShift))
        r |= 4;
    if (pShift.Contains(S::ssCtrl))
        r |= 8;
    if (pShift.Contains(S::ssLeft))
        r |= 1;
    if (pShift.Contains(S::ssRight))
        r |= 2;
    if (pShift.Contains(S::ssMiddle))
        r |= 16;
    if (pShift.Contains(S::ssAlt))
        r |= 32;
    return r;
}

void TKeyboard::SendKeyStroke(quint32 pKeyCode, const TShiftState&, bool)
{
    if (pKeyCode > 255)
        throw ERangeError(QStringLiteral("Range check error"));
}

// ---------------------------------------------------------------------------
// TConvert

qint64 TConvert::DoubleDWORDToInt64(quint32 pLow, quint32 pHigh)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Low 5 and high 1 give 4294967301; both halves at 0xFFFFFFFF give -1.
    return qint64((quint64(pHigh) << 32) | pLow);
}

quint64 TConvert::DoubleDWORDToUInt64(quint32 pLow, quint32 pHigh)
{
    return (quint64(pHigh) << 32) | pLow;
}

void TConvert::Int64ToDoubleDWord(qint64 pValue, quint32& pLowWord, quint32& pHighWord)
{
    // The cast keeps the bit pattern, so negative values split and rejoin through
    // DoubleDWORDToInt64 unchanged.
    UInt64ToDoubleDWord(quint64(pValue), pLowWord, pHighWord);
}

void TConvert::UInt64ToDoubleDWord(quint64 pValue, quint32& pLowWord, quint32& pHighWord)
{
    pLowWord = quint32(pValue & 0xFFFFFFFFu);
    pHighWord = quint32(pValue >> 32);
}

double TConvert::IntToFloat(qint64 pValue)
{
    // Exact up to 2^53 in magnitude; beyond that the result may be rounded to a nearby double.
    return double(pValue);
}

// ---------------------------------------------------------------------------
// TConsole

static QMutex gConsoleMutex;

void TConsole::Write(const QString& pMessage)
{
    // One lock for stdout and stderr keeps messages from different threads whole. Flushing inside
    // it makes the text appear at once and in order. Unlike WriteError, no line end is added.
    QMutexLocker locker(&gConsoleMutex);
    const QByteArray bytes = pMessage.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void TConsole::WriteError(const QString& pMessage)
{
    QMutexLocker locker(&gConsoleMutex);
    const QByteArray bytes = (pMessage + '\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void TConsole::WriteError(quint32 pErrorCode, const QString& pPath)
{
    QString message = SysErrorMessage(pErrorCode);
    // System messages may already end in a full stop; it is removed so that the ". " added below
    // does not double it.
    while (message.endsWith('.') || message.endsWith(' '))
        message.chop(1);
    // The lock is taken in the called overload. Taking it here as well would deadlock, because
    // QMutex is not recursive.
    WriteError(message + ". " + QStringLiteral("Path") + ": \"" + pPath + "\"  (Error Code " +
               QString::number(pErrorCode) + ")");
}

// ---------------------------------------------------------------------------
// Starting programs

int ShellExecuteUnlessNoGUI(quintptr, const QString&, const QString& pFile, int, const QString& pFolder,
                            const QString& pParameters)
{
    // Nothing is opened in a run without a user interface; -1 sets this case apart from a failed
    // start.
    if (hasNoGuiSwitch() || !MainFormVisibleHook || !MainFormVisibleHook())
        return -1;
    const QFileInfo info(pFile);
    bool started;
    // Executables run directly with their parameters. Other existing files, folders and addresses
    // go to xdg-open, which gets no parameters. Addresses do not exist on disk, so they are
    // recognised by "://" or "mailto:" before a missing path is reported as not found.
    if (info.isFile() && info.isExecutable())
        started =
            QProcess::startDetached(info.absoluteFilePath(), QProcess::splitCommand(pParameters), pFolder);
    else if (!info.exists() && !pFile.contains(QLatin1String("://")) &&
             !pFile.startsWith(QLatin1String("mailto:")))
        return int(WinError::FILE_NOT_FOUND);
    else
        started = QProcess::startDetached(QStringLiteral("xdg-open"), {pFile}, pFolder);
    return started ? 33 : 31; // 31: no program is associated with the file
}

bool StartOwnExecutable(const QString& pParameters)
{
    // True means only that the new process was started; it runs independently and its outcome is
    // not known here.
    return QProcess::startDetached(TSystem::GetExecutingFile(), QProcess::splitCommand(pParameters));
}

bool RunElevated(const QString& pFile, const QString& pParameters, bool pNoWait, bool)
{
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty())
        return false;
    QString file = pFile;
    QStringList args = QProcess::splitCommand(pParameters);
    // An empty file name means this program. If no parameters are given either, it is started
    // again with its current arguments, less the program name at index 0.
    if (file.isEmpty()) {
        file = TSystem::GetExecutingFile();
        if (pParameters.isEmpty() && QCoreApplication::instance())
            args = QCoreApplication::arguments().mid(1);
    }
    const QString folder = QFileInfo(file).absolutePath();
    // pkexec expects the program to run as its first argument, ahead of that program's own
    // arguments.
    args.prepend(QFileInfo(file).absoluteFilePath());
    // Without waiting, true says only that pkexec started; the user may still refuse the
    // authorisation.
    if (pNoWait)
        return QProcess::startDetached(pkexec, args, folder);
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(pkexec, args);
    if (!p.waitForStarted())
        return false;
    // -1 removes the default limit of 30 seconds, as the user may take long over the password and
    // the program may run long. The calling thread is blocked meanwhile.
    p.waitForFinished(-1);
    // pkexec passes on the program's exit code and uses a nonzero one of its own when
    // authorisation fails, so false covers both refusal and a failed program.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

/*
 * Keeps one debug log handler and writes indented, time-stamped lines through the common message
 * manager. Start replaces any earlier handler, registers a new one at debug or silent level, and
 * writes the opening lines once setup is finished. WriteFmt and WriteException build their text
 * and pass it to Write, which sends it on. The enabled flag, the setup flag and the indent are
 * atomics that writers read without a lock, while the path and the handler are guarded by
 * gStateLock.
 */
#include "Debug.h"

#include "AppPaths.h"
#include "CommonMessageManager.h"
#include "Exceptions.h"
#include "Format.h"
#include "PasswordMask.h"
#include "Version.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>
#include <QTime>

#include <atomic>

namespace {

constexpr int kMaxIndent = 20;

std::atomic<bool> gEnabled{false};
// True while Start sets things up; Write and its siblings drop their text meanwhile, so nothing is
// logged through a half-built handler.
std::atomic<bool> gInitialising{false};
std::atomic<int> gIndent{0};
// Guards gPath and gHandler. It is not recursive, so Start must release it before it calls
// GetDebugLogPath.
QMutex gStateLock;
QString gPath;
std::shared_ptr<TFileMessageHandler> gHandler;

QString applicationTitle()
{
    QString title = QCoreApplication::applicationName();
    if (title.isEmpty())
        title = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return title;
}

QString systemDescription()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + u' ' +
           QSysInfo::kernelVersion() + QStringLiteral(", ") + QSysInfo::currentCpuArchitecture() + u')';
}

// The width is that of the built program, not of the machine: a pointer size of 8 gives "64 Bit
// Edition".
QString editionText()
{
    return QStringLiteral("%1 Bit Edition").arg(QT_POINTER_SIZE * 8);
}

// On true, valueStart is -1 when the value is the next argument, else the index of the value's
// first character: "/PWD=abc" gives 1 + 3 + 1 = 5. On false it is left as it was.
bool isPasswordSwitch(const QString& arg, qsizetype* valueStart)
{
    if (arg.size() < 2 || (arg[0] != u'/' && arg[0] != u'-'))
        return false;
    for (const QLatin1StringView name : {QLatin1StringView("PASSWORD"), QLatin1StringView("PWD")}) {
        const QStringView rest = QStringView(arg).mid(1);
        if (!rest.startsWith(name, Qt::CaseInsensitive))
            continue;
        if (rest.size() == name.size()) {
            *valueStart = -1;
            return true;
        }
        // Another character here means a longer, different switch, so "/PWDX" is not taken for a
        // password.
        const QChar sep = rest[name.size()];
        if (sep == u'=' || sep == u':') {
            *valueStart = 1 + name.size() + 1;
            return true;
        }
    }
    return false;
}

} // namespace

bool TDebug::HasDebugSwitch(const QStringList& arguments)
{
    for (const QString& arg : arguments) {
        if (arg.size() < 2 || (arg[0] != u'/' && arg[0] != u'-'))
            continue;
        const QStringView name = QStringView(arg).mid(1);
        // The whole name must match, so "/DEBUGLOG=1" does not switch debugging on.
        if (name.compare(QLatin1StringView("DEBUGLOG"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1StringView("DEBUGMODE"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString TDebug::MaskedCommandLine(const QStringList& arguments)
{
    QStringList out;
    bool maskNext = false;
    for (const QString& arg : arguments) {
        // The argument after a bare password switch is masked whatever it looks like, even when it
        // starts with "-" or "/".
        if (maskNext) {
            out.append(QLatin1StringView(PasswordMask::Mask));
            maskNext = false;
            continue;
        }
        qsizetype valueStart = 0;
        if (isPasswordSwitch(arg, &valueStart)) {
            if (valueStart < 0) {
                maskNext = true;
                out.append(arg);
            } else {
                // The switch and its separator stay readable; only the part from valueStart on is
                // replaced.
                out.append(arg.left(valueStart) + QLatin1StringView(PasswordMask::Mask));
            }
            continue;
        }
        out.append(arg.contains(u' ') ? u'"' + arg + u'"' : arg);
    }
    return out.join(u' ');
}

QString TDebug::DebugLogFileName(const QString& title, const QString& version)
{
    QString name = title + QStringLiteral("-V") + version + QStringLiteral("-DebugLog.txt");
    // Replaces one character by one, so the length stays: title "A/B" and version "1.2" give
    // "A_B-V1.2-DebugLog.txt".
    for (QChar& c : name) {
        if (c.unicode() < 32 || QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    }
    return name;
}

QString TDebug::GetDebugLogPath()
{
    QMutexLocker lock(&gStateLock);
    // An empty path means not yet computed. Start clears it, so a changed title or version takes
    // effect with the next Start.
    if (gPath.isEmpty()) {
        const QString folder = AppPaths::Ensure(AppPaths::DataDir());
        gPath = folder + u'/' + DebugLogFileName(applicationTitle(), TVersion::GetFileInfo(fiFileVersion));
    }
    return gPath;
}

IFileMessageHandlerPtr TDebug::GetHandler()
{
    QMutexLocker lock(&gStateLock);
    // The caller gets its own shared reference, which stays valid when Stop releases the handler
    // meanwhile. It is null before Start and after Stop.
    return gHandler;
}

void TDebug::Start(const QStringList& arguments)
{
    // Releases the handler of an earlier Start, so that two are never registered by this class at
    // once.
    Stop();
    gInitialising = true;
    try {
        gEnabled = HasDebugSwitch(arguments);
        {
            QMutexLocker lock(&gStateLock);
            gPath.clear();
        }
        gIndent = 0;
        auto handler = std::make_shared<TFileMessageHandler>(GetDebugLogPath());
        handler->SetPrintHeader(false);
        handler->SetAppend(fmhmAppend);
        handler->SetMaxBakFileCount(0);
        // The handler is registered even when debugging is off, only silent, so that SetEnabled
        // can turn it on later by changing the level.
        handler->SetMessageLevel(gEnabled ? mlDebug : mlSilent);
        {
            QMutexLocker lock(&gStateLock);
            gHandler = handler;
        }
        TCommonMessageManager::Enregister(handler);
    } catch (...) {
        // The flag must be reset on failure too, or every later Write would be dropped.
        gInitialising = false;
        throw;
    }
    gInitialising = false;
    if (!gEnabled)
        return;
    Write(QStringLiteral("Kov.Debug.TDebug.Create: ACTIVE via CmdLineSwitch"));
    Write(QStringLiteral("Application title: %1").arg(applicationTitle()));
    Write(QStringLiteral("Application version: %1 %2 on %3")
              .arg(TVersion::GetFileInfo(fiFileVersion), editionText(), systemDescription()));
    Write(QStringLiteral("Command line: ") + MaskedCommandLine(arguments));
}

void TDebug::Stop()
{
    std::shared_ptr<TFileMessageHandler> handler;
    {
        QMutexLocker lock(&gStateLock);
        // Taking the pointer out under the lock lets only one of several concurrent callers
        // deregister it, and the calls to the handler and the manager then run without the lock.
        handler.swap(gHandler);
    }
    gEnabled = false;
    if (handler) {
        handler->SetMessageLevel(mlSilent);
        TCommonMessageManager::Deregister(handler);
    }
}

bool TDebug::GetEnabled()
{
    return gEnabled;
}

void TDebug::SetEnabled(bool enabled)
{
    // The exchange returns the previous state, so the handler's level is touched only on a real
    // change.
    if (gEnabled.exchange(enabled) == enabled)
        return;
    if (auto handler = GetHandler())
        handler->SetMessageLevel(enabled ? mlDebug : mlSilent);
}

void TDebug::Init()
{
    Write(QStringLiteral("Kov.Debug.TDebug Init"));
}

void TDebug::Write(const QString& text, int step)
{
    if (!gEnabled || gInitialising)
        return;
    try {
        int indent = gIndent.load();
        if (step > 0) {
            // The indent stops at the limit: 18 with a step of 4 gives 20, not 22.
            indent = qMin(kMaxIndent, indent + step);
            gIndent = indent;
        }
        const QString line = QString(indent, u' ') + text;
        // The line is already built with the old indent, so a closing line stands level with its
        // block. The indent never falls below 0.
        if (step < 0)
            gIndent = qMax(0, indent + step);
        TCommonMessageManager::WriteDebug(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                                          u' ' + line);
    } catch (...) {
        // The debug log must never break the code that writes to it.
    }
}

void TDebug::WriteFmt(const QString& format, const QVariantList& params, int step)
{
    if (!gEnabled || gInitialising)
        return;
    QString text;
    try {
        text = Format(format, params);
    } catch (const std::exception& e) {
        // A format that does not fit its parameters still gives a line: the raw format with the
        // error in brackets.
        text = format + QStringLiteral(" [") + ExceptionMessage(e) + u']';
    }
    Write(text, step);
}

void TDebug::WriteException(const QString& text, const std::exception* e, int step)
{
    if (!gEnabled || gInitialising)
        return;
    QString line = text;
    if (e) {
        const QString head = ExceptionClassName(*e) + QStringLiteral(": ") + ExceptionMessage(*e);
        // The exception comes first, the caller's text below it and the call stack last. Without
        // an exception only the text is written, with no stack.
        line = line.isEmpty() ? head : head + QStringLiteral("\r\n") + line;
        const QString stack = GetCallStackText(-1);
        if (!stack.isEmpty())
            line = line.isEmpty() ? stack : line + QStringLiteral("\r\n") + stack;
    }
    Write(line, step);
}

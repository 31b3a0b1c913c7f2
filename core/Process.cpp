/*
 * Starts programs, waits for them or ends them, and answers questions about running processes,
 * with ChildProcess doing the system work. An instance gathers file name, arguments and options;
 * Start then takes the shell-like or the direct way, and only the direct one sets up redirected
 * streams. After a start without waiting, fHandle holds the process, while a start with waiting
 * keeps just the exit code. InvalidProcessHandle means "nothing" when closing or ending a process,
 * but this process itself when memory, user or elevation is asked for.
 */
#include "Process.h"

#include "ChildProcess.h"
#include "CommonMessageManager.h"
#include "Debug.h"
#include "FileNames.h"
#include "MainThread.h"
#include "PasswordMask.h"
#include "SysErrors.h"
#include "SystemUtils.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <climits>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The exit code a process answers while it still runs.
constexpr int StillActive = 259;
// "No process with that name" of the account lookup by name.
constexpr quint32 ModuleNotFound = 126;

qintptr raw(TProcessHandle h)
{
    return static_cast<qintptr>(h);
}

bool isNoHandle(TProcessHandle h)
{
    return h == InvalidProcessHandle || h == NoProcessHandle;
}

// The kind of a path, asked through the file-name encoding so that a stored
// name with bytes that are not UTF-8 reaches its file; 0 when it is missing.
mode_t kindOf(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(FileNames::Encode(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

bool isExecutableFile(const QString& path)
{
    // The kind is checked first because folders usually pass X_OK as well.
    return kindOf(path) == S_IFREG && ::access(FileNames::Encode(path).constData(), X_OK) == 0;
}

// Removes one enclosing pair only. The size check keeps a lone quote, which both starts and ends
// with the character, from being cut.
QString unquoted(const QString& s)
{
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        return s.mid(1, s.size() - 2);
    return s;
}

// Folds A to Z only, by adding 32, so the result does not depend on the locale; accented letters
// have to match exactly.
bool asciiEqualsIgnoringCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// The command line as it may appear in a log: passwords masked.
QString loggedCommandLine(const QString& program, const QStringList& args)
{
    return PasswordMask::MaskPasswords(TDebug::MaskedCommandLine(QStringList{program} + args));
}

// Captured output: the whole text decoded at once (a chunk boundary may fall
// inside a multi-byte character), trailing white space removed, one item per line.
QStringList toLines(const QByteArray& bytes)
{
    QString text = QString::fromLocal8Bit(bytes);
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].isSpace())
        --n;
    text.truncate(n);
    // Splitting an empty text would give one empty line, so no output is returned as an empty
    // list.
    if (text.isEmpty())
        return {};
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(u'\n');
}

// Waits for the end of a started process; on the main thread the event loop
// keeps running meanwhile.
void waitForEnd(TProcessHandle h)
{
    // Events are processed only on the main thread and with an application object. Since they run
    // during the wait, other code of the program can be entered before Start returns.
    const bool pump = MainThread::IsMainThread() && QCoreApplication::instance();
    // Zero means the process still runs. An error ends the loop too, so the exit code is asked for
    // separately afterwards.
    while (ChildProcess::WaitHandle(raw(h), 50) == 0) {
        if (pump)
            TSystem::Delay(10, TSystem::pmAllMessages);
    }
}

int exitCodeOf(TProcessHandle h)
{
    // -1 stands for "no code known", the same value that fExitCode has before a process ends.
    const std::optional<int> code = ChildProcess::HandleExitCode(raw(h));
    return code ? *code : -1;
}

pid_t pidOf(TProcessHandle h)
{
    return h == InvalidProcessHandle ? ::getpid() : ChildProcess::HandlePid(raw(h));
}

// Decided by the group's name. A group that cannot be looked up, or whose entry does not fit the
// buffer, counts as not administrative.
bool isAdministratorsGroup(gid_t gid)
{
    std::vector<char> buf(16384);
    group gr{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) != 0 || !found)
        return false;
    const QByteArray name(gr.gr_name);
    return name == "sudo" || name == "wheel" || name == "admin";
}

} // namespace

// ---- Instance ----

TProcess::TProcess(const QString& pFileName, const QString& pArguments)
{
    SetFileName(pFileName);
    // SetFileName has just filled in the program's folder. It is cleared here, so an instance
    // starts without a working directory until one is set.
    fWorkingDirectory.clear();
    fVerb.clear();
    fArguments = pArguments;
}

// With fKeepHandle the handle belongs to the caller and must outlive this object.
TProcess::~TProcess()
{
    if (!fKeepHandle)
        ForgetHandle();
}

// Resetting the field makes a second call harmless, as the handle is closed only once.
void TProcess::ForgetHandle()
{
    if (!isNoHandle(fHandle))
        ChildProcess::CloseHandle(raw(fHandle));
    fHandle = InvalidProcessHandle;
}

// Accepts the name with or without quotes and stores it quoted when it contains a blank: /opt/My
// App/run is kept in quotes, and an empty working directory becomes "/opt/My App/". A directory
// that was set before stays. An empty name throws.
void TProcess::SetFileName(const QString& pFileName)
{
    if (pFileName.isEmpty())
        throw EArgumentNilException(QStringLiteral("pFileName"));
    QString name = unquoted(pFileName);
    // With the slash added, the search for the last slash below yields the folder itself and not
    // its parent.
    if (kindOf(name) == S_IFDIR && !name.endsWith(u'/'))
        name += u'/';
    fFileName = name.contains(u' ') ? u'"' + name + u'"' : name;
    if (fWorkingDirectory.isEmpty()) {
        const qsizetype slash = name.lastIndexOf(u'/');
        if (slash >= 0)
            fWorkingDirectory = name.left(slash + 1);
    }
}

// The text takes over from a list set earlier; without the reset, EffectiveArguments would go on
// using the old list.
void TProcess::SetArguments(const QString& pValue)
{
    fArguments = pValue;
    fArgumentList.clear();
    fHasArgumentList = false;
}

QStringList TProcess::GetArgumentList() const
{
    return EffectiveArguments();
}

// The list is what gets started, so its items are not split again. The joined text is kept beside
// it for readers of fArguments.
void TProcess::SetArgumentList(const QStringList& pArguments)
{
    fArgumentList = pArguments;
    fHasArgumentList = true;
    fArguments = JoinArguments(pArguments);
}

QStringList TProcess::EffectiveArguments() const
{
    return fHasArgumentList ? fArgumentList : SplitArguments(fArguments);
}

// Clears the results of an earlier run first, so that GetExitCode cannot answer with an old code.
bool TProcess::Start()
{
    fLastError = 0;
    fExitCode = -1;
    // A handle handed over to the caller is the caller's to close.
    if (fKeepHandle)
        fHandle = InvalidProcessHandle;
    else
        ForgetHandle();
    return fUseShellExecute ? StartThroughShell() : StartDirectly();
}

// Runs an executable directly and passes anything else that exists, or looks like an address, to
// xdg-open. Failures are reported through fLastError and false, whereas StartDirectly throws when
// the program is not found.
bool TProcess::StartThroughShell()
{
    QString file = unquoted(fFileName);
    QStringList args = EffectiveArguments();
    // A PowerShell script becomes an argument of powershell.exe, followed by its own arguments.
    // The list carries the bare path, because each item reaches the program separately; the quoted
    // form serves the log line only.
    if (file.endsWith(QStringLiteral("ps1"))) {
        const QString quoted = QuoteArgument(file);
        const QString oldArgs = JoinArguments(args);
        args = QStringList{QStringLiteral("-ExecutionPolicy"),
                           QStringLiteral("Bypass"),
                           QStringLiteral("-NonInteractive"),
                           QStringLiteral("-NoProfile"),
                           QStringLiteral("-File"),
                           file} +
               args;
        file = QStringLiteral("powershell.exe");
        TCommonMessageManager::WriteDebug(
            QStringLiteral("Filename was identified as PowerShell script. Calling %s with arguments \"%s\""),
            {file, QStringLiteral("-ExecutionPolicy Bypass -NonInteractive -NoProfile -File ") + quoted +
                       u' ' + PasswordMask::MaskPasswords(oldArgs)});
    }

    const bool runAs = fVerb.compare(QStringLiteral("runas"), Qt::CaseInsensitive) == 0;
    // Only these verbs run an executable. With another verb the file goes to the desktop's
    // handler, even if it could be run.
    const bool openVerb =
        fVerb.isEmpty() || runAs || fVerb.compare(QStringLiteral("open"), Qt::CaseInsensitive) == 0;
    ChildProcess::TSpawnSpec spec;
    const QString program = FindProgram(file);
    // FindProgram also returns files without execute permission when the name has a folder part,
    // hence the second check. Such files are opened as documents.
    if (!program.isEmpty() && isExecutableFile(program) && openVerb) {
        spec.Program = program;
        spec.Arguments = args;
        // A process that is root already needs no pkexec. If pkexec is not found, Program stays
        // empty and the check below reports the failure.
        if (runAs && ::geteuid() != 0) {
            spec.Program = FindProgram(QStringLiteral("pkexec"));
            spec.Arguments = QStringList{program} + args;
        }
    } else if (kindOf(file) != 0 || file.contains(QStringLiteral("://")) ||
               file.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
        // Documents, folders and addresses open with the desktop's handler.
        spec.Program = FindProgram(QStringLiteral("xdg-open"));
        spec.Arguments = QStringList{file};
    }
    // Reached with nothing to run in three cases: the file matched neither branch, pkexec is
    // missing or xdg-open is missing.
    if (spec.Program.isEmpty()) {
        fLastError = WinError::FILE_NOT_FOUND;
        TCommonMessageManager::WriteDebug(QStringLiteral("Starting %s failed: %s"),
                                          {file, SysErrorMessage(fLastError)});
        return false;
    }
    // A working directory that does not exist is left out, so it does not stop the start.
    if (kindOf(fWorkingDirectory) == S_IFDIR)
        spec.WorkingDirectory = fWorkingDirectory;

    ChildProcess::TSpawned spawned;
    const int err = ChildProcess::Spawn(spec, spawned);
    if (err != 0) {
        fLastError = WinErrorFromErrno(err);
        TCommonMessageManager::WriteDebug(QStringLiteral("Starting %s failed: %s"),
                                          {file, SysErrorMessage(fLastError)});
        return false;
    }
    fHandle = TProcessHandle(spawned.Handle);
    fProcessID = spawned.Pid;
    // The exit code has to be read before the handle is closed. ForgetHandle closes it even with
    // fKeepHandle, so after a waited start GetHandle gives InvalidProcessHandle.
    if (fWait) {
        waitForEnd(fHandle);
        fExitCode = exitCodeOf(fHandle);
        if (fExitCode != 0)
            TCommonMessageManager::WriteDebug(
                QStringLiteral("ShellExecuteEx() call was succesfull, but exit code was: %d"), {fExitCode});
        ForgetHandle();
    }
    return true;
}

// The way with redirected streams, without verbs or document handlers. A missing program throws,
// while a failed spawn returns false with fLastError set.
bool TProcess::StartDirectly()
{
    const QString name = unquoted(fFileName);
    const QString program = FindProgram(name);
    if (program.isEmpty()) {
        fLastError = WinError::FILE_NOT_FOUND;
        throw EOSError::CreateWithPath(WinError::FILE_NOT_FOUND, name);
    }
    ChildProcess::TSpawnSpec spec;
    spec.Program = program;
    spec.Arguments = EffectiveArguments();
    spec.WorkingDirectory = fWorkingDirectory;
    // Taken from the name as given, not from the place where PATH found it: "/opt/x/run" gives
    // "/opt/x", "/run" gives "/", and a bare name leaves the directory unset.
    if (spec.WorkingDirectory.isEmpty()) {
        const qsizetype slash = name.lastIndexOf(u'/');
        if (slash >= 0)
            spec.WorkingDirectory = slash == 0 ? QStringLiteral("/") : name.left(slash);
    }
    spec.PipeInput = fRedirectStandardInput;
    spec.PipeOutput = fRedirectStandardOutput;
    spec.PipeError = fRedirectStandardError;
    fStandardOutput.clear();
    fStandardError.clear();

    TCommonMessageManager::WriteDebug(QStringLiteral("CreateProcess API call: ") +
                                      loggedCommandLine(name, spec.Arguments));
    ChildProcess::TSpawned spawned;
    const int err = ChildProcess::Spawn(spec, spawned);
    if (err != 0) {
        fLastError = WinErrorFromErrno(err);
        TCommonMessageManager::WriteDebug(QStringLiteral("CreateProcess failed with: ") +
                                          QString::number(fLastError));
        return false;
    }
    // The child gets the input data, if any, and then the end of its input.
    if (spawned.Input >= 0 || spawned.Output >= 0 || spawned.Error >= 0) {
        // The pipes are served before the wait below. A child that fills its output pipe stops
        // until someone reads, so waiting first could last forever.
        QByteArray out, errText;
        ChildProcess::ExchangePipes(spawned.Input, fStandardInputData, spawned.Output, spawned.Error, out,
                                    errText);
        fStandardOutput = toLines(out);
        fStandardError = toLines(errText);
    }
    fHandle = TProcessHandle(spawned.Handle);
    fProcessID = spawned.Pid;
    if (fWait) {
        // Waits without a time limit and, unlike the shell way, without processing events, so the
        // calling thread stands still until the child ends.
        ChildProcess::WaitHandle(spawned.Handle, -1);
        fExitCode = exitCodeOf(fHandle);
        TCommonMessageManager::WriteDebug(QStringLiteral("CreateProcess ExitCode is: ") +
                                          QString::number(fExitCode));
        ForgetHandle();
    }
    return true;
}

// fWait is switched off during the start, because Start would otherwise wait without limit and
// close the handle needed here. It is restored on the exception path as well.
TWaitResult TProcess::StartAndWaitFor(quint32 pTimeout)
{
    const bool wait = fWait;
    fWait = false;
    bool started = false;
    try {
        started = Start();
    } catch (...) {
        fWait = wait;
        throw;
    }
    fWait = wait;
    if (!started)
        return wrError;
    // A plain cast would turn 4294967295 into -1, which other calls here pass to wait without
    // limit. With the cap it becomes INT_MAX.
    const int r =
        ChildProcess::WaitHandle(raw(fHandle), static_cast<int>(std::min<quint32>(pTimeout, INT_MAX)));
    if (r < 0)
        return wrError;
    if (r == 0)
        return wrTimeout;
    // The handle stays open after the end and after a timeout, so the caller can still use
    // GetExitCode or Terminate; the destructor closes it unless fKeepHandle is set.
    fExitCode = exitCodeOf(fHandle);
    return wrSignaled;
}

// Answers from the stored code when there is one, else asks the open handle without waiting and
// gives StillActive while the process runs. It throws when neither can tell, for instance before
// the first start.
int TProcess::GetExitCode()
{
    if (fExitCode != -1)
        return fExitCode;
    if (!fWait && !isNoHandle(fHandle)) {
        if (ChildProcess::WaitHandle(raw(fHandle), 0) == 0)
            return StillActive;
        if (const std::optional<int> code = ChildProcess::HandleExitCode(raw(fHandle))) {
            fExitCode = *code;
            return fExitCode;
        }
    }
    throw EInvalidOperation(QStringLiteral("TProcess Can only provide ExitCode with \"Wait=True\"."));
}

// The static Terminate closes the handle, so the field is only reset here; ForgetHandle would
// close it a second time.
void TProcess::Terminate()
{
    if (!isNoHandle(fHandle))
        Terminate(fHandle, true);
    fHandle = InvalidProcessHandle;
}

// ---- One-call starts ----

bool TProcess::Start(const QString& pFileName, const QString& pParameters, bool pWait,
                     const QString& pExecutingPath, bool pHideWindow, const QString& pOperation)
{
    // The handle ends with this local object, so the caller learns only whether the start worked.
    TProcess p(pFileName, pParameters);
    p.SetWorkingDirectory(pExecutingPath);
    p.SetVerb(pOperation);
    p.SetWait(pWait);
    if (pHideWindow)
        p.SetWindowStyle(pwsHidden);
    return p.Start();
}

bool TProcess::Start(const QString& pFileName, TProcessHandle& pHandle, const QString& pParameters,
                     bool pWait, const QString& pExecutingPath, bool pHideWindow, const QString& pOperation)
{
    TProcess p(pFileName, pParameters);
    p.SetWorkingDirectory(pExecutingPath);
    p.SetVerb(pOperation);
    p.SetWait(pWait);
    if (pHideWindow)
        p.SetWindowStyle(pwsHidden);
    // Set before the start, so that p's destructor leaves the handle open. The caller then has to
    // close it with CloseHandle. After a failed start, or with pWait, pHandle is
    // InvalidProcessHandle and there is nothing to close.
    p.SetKeepHandle(true);
    const bool ok = p.Start();
    pHandle = p.GetHandle();
    return ok;
}

bool TProcess::Start(const QString& pFileName, TShellExecuteInfo& pProcInfo, const QString& pParameters,
                     bool pWait, const QString& pExecutingPath, bool pHideWindow, const QString& pOperation)
{
    // Reset first, so that the early return below does not leave the handle of an earlier call in
    // the structure.
    pProcInfo = TShellExecuteInfo();
    // The blanks around the parameters let the switch match as a whole word, at the start and end
    // of the text too. The message appears only if the user is no administrator and elevation is
    // not active.
    if (pOperation.compare(QStringLiteral("runas"), Qt::CaseInsensitive) == 0 &&
        (u' ' + pParameters + u' ').contains(QStringLiteral(" /NOADMINCHECK "), Qt::CaseInsensitive) &&
        !TSystem::IsLocalAdmin() && !TSystem::IsUACActivated()) {
        QString text = QStringLiteral("Please restart %s with administrator privileges.");
        text.replace(QStringLiteral("%s"), QCoreApplication::applicationName());
        TCommonMessageManager::WriteError(text);
        return false;
    }
    TProcessHandle handle = InvalidProcessHandle;
    const bool ok = Start(pFileName, handle, pParameters, pWait, pExecutingPath, pHideWindow, pOperation);
    pProcInfo.hProcess = handle;
    return ok;
}

// Returns what the tool wrote to its standard output, even when its exit code is not 0. Exceptions
// end in the log, so a tool that is not found gives an empty text and the exit code -1. Error
// output is not redirected.
QString TProcess::StartAndReturnOutput(const QString& pFilePath, const QString& pCommandLine)
{
    TCommonMessageManager::WriteDebug(QStringLiteral("Executing ") + pFilePath +
                                      QStringLiteral("tool now..."));
    TProcess p(pFilePath, pCommandLine);
    p.SetUseShellExecute(false);
    p.SetWait(true);
    p.SetWindowStyle(pwsHidden);
    // With a pipe for its input, the tool meets the end of input instead of waiting for someone to
    // type.
    p.SetRedirectStandardInput(true);
    p.SetRedirectStandardOutput(true);
    try {
        p.Start();
    } catch (const std::exception& e) {
        TCommonMessageManager::WriteDebug(ExceptionMessage(e));
    }
    if (p.fExitCode != 0)
        TCommonMessageManager::WriteDebug(
            QStringLiteral(
                "A problem occurred while trying to retrieve the shadow copies using vssadmin tool: "
                "\r\nThe exit code was: [%d]. Aborting further processing."),
            {p.fExitCode});
    return p.fStandardOutput.join(u'\n');
}

// Does not wait and keeps no handle. Without root rights the program simply starts with the rights
// of this process, and only root has to look for another user.
bool TProcess::StartNonElevated(const QString& pFileName, const QString& pParameters,
                                const QString& pWorkingDirectory)
{
    const QString program = FindProgram(pFileName);
    if (program.isEmpty()) {
        TCommonMessageManager::WriteDebug(QStringLiteral("Starting %s non-elevated failed: %s"),
                                          {pFileName, SysErrorMessage(WinError::FILE_NOT_FOUND)});
        return false;
    }
    ChildProcess::TSpawnSpec spec;
    spec.Program = program;
    spec.Arguments = SplitArguments(pParameters);
    spec.WorkingDirectory = pWorkingDirectory;
    if (::geteuid() == 0) {
        // The user who elevated us through sudo or pkexec gets the program.
        for (const char* var : {"SUDO_UID", "PKEXEC_UID"}) {
            bool ok = false;
            // A variable that is unset or not a number leaves ok false. Uid 0 is passed over, as
            // it would mean root again, and an account that cannot be looked up leads on to the
            // next variable.
            const uint uid = qEnvironmentVariable(var).toUInt(&ok);
            ChildProcess::TRunAs runAs;
            if (ok && uid != 0 && ChildProcess::LookUpRunAs(uid, runAs)) {
                spec.RunAs = runAs;
                break;
            }
        }
        // Without a user to return to, the program still starts, with root rights, and the log
        // says so.
        if (spec.RunAs)
            TCommonMessageManager::WriteDebug(QStringLiteral("Starting %s non-elevated as user %s (uid %d)."),
                                              {program, spec.RunAs->UserName, int(spec.RunAs->Uid)});
        else
            TCommonMessageManager::WriteDebug(
                QStringLiteral("Starting %s with root rights: no invoking user to return to."), {program});
    } else {
        TCommonMessageManager::WriteDebug(QStringLiteral("Starting %s non-elevated."), {program});
    }
    ChildProcess::TSpawned spawned;
    const int err = ChildProcess::Spawn(spec, spawned);
    if (err != 0) {
        TCommonMessageManager::WriteDebug(QStringLiteral("Starting %s non-elevated failed: %s"),
                                          {program, SysErrorMessage(WinErrorFromErrno(err))});
        return false;
    }
    ChildProcess::CloseHandle(spawned.Handle);
    return true;
}

// ---- Running processes ----

qint32 TProcess::GetPID(const QString& pProcessName)
{
    QList<ChildProcess::TProcessInfo> list;
    ChildProcess::ListProcesses(list);
    // A slash selects the comparison with the full program path, in exact case. A bare name is
    // compared with the process name, ignoring ASCII case. The first match wins, and -1 means
    // none.
    const bool byPath = pProcessName.contains(u'/');
    for (const ChildProcess::TProcessInfo& p : list) {
        if (byPath ? p.ExePath == pProcessName : asciiEqualsIgnoringCase(p.Name, pProcessName))
            return p.Pid;
    }
    return -1;
}

QString TProcess::GetFileName(qint32 pProcessID)
{
    ChildProcess::TProcessInfo info;
    return pProcessID > 0 && ChildProcess::ReadProcessInfo(pProcessID, info) ? info.Name : QString();
}

// "*" lists every process, any other filter only those of that name. The return value tells
// whether the listing worked, so true with an empty list means that nothing matched.
bool TProcess::GetNameAndPIDList(TNameAndPIDList& pResultList, const QString& pProcessNameFilter)
{
    pResultList.clear();
    QList<ChildProcess::TProcessInfo> list;
    const bool ok = ChildProcess::ListProcesses(list);
    const bool all = pProcessNameFilter == QStringLiteral("*");
    for (const ChildProcess::TProcessInfo& p : list)
        if (all || asciiEqualsIgnoringCase(p.Name, pProcessNameFilter))
            pResultList.append(TNameAndPID{p.Name, p.Pid});
    return ok;
}

// The access argument has no effect here. The caller closes the handle.
TProcessHandle TProcess::GetHandle(qint32 pProcessID, quint32)
{
    return TProcessHandle(ChildProcess::OpenHandle(pProcessID));
}

TProcessHandle TProcess::GetHandle(const QString& pProcessName)
{
    const qint32 pid = GetPID(pProcessName);
    return pid > 0 ? GetHandle(pid, ProcessAccess::AllAccess) : NoProcessHandle;
}

bool TProcess::CloseHandle(TProcessHandle pHandle)
{
    // Both special values are refused, so callers may pass on the result of a failed GetHandle
    // unchecked, as the IsRunning methods do.
    return !isNoHandle(pHandle) && ChildProcess::CloseHandle(raw(pHandle));
}

bool TProcess::IsRunning(TProcessHandle pProcessHandle)
{
    if (isNoHandle(pProcessHandle))
        return false;
    // Only a wait that runs out means "running". A process that has ended and a handle that cannot
    // be waited for both give false.
    return ChildProcess::WaitHandle(raw(pProcessHandle), 5) == 0;
}

bool TProcess::IsRunning(const QString& pProcessName)
{
    const TProcessHandle h = GetHandle(pProcessName);
    const bool running = IsRunning(h);
    CloseHandle(h);
    return running;
}

bool TProcess::IsRunning(qint32 pProcessID)
{
    const TProcessHandle h = GetHandle(pProcessID, ProcessAccess::QueryLimitedInformation);
    const bool running = IsRunning(h);
    CloseHandle(h);
    return running;
}

int TProcess::GetExitCode(TProcessHandle pHandle)
{
    // This value stands for the own process, which is running as long as it can ask.
    if (pHandle == InvalidProcessHandle)
        return StillActive;
    const int r = ChildProcess::WaitHandle(raw(pHandle), 0);
    if (r == 0)
        return StillActive;
    return r < 0 ? -1 : exitCodeOf(pHandle);
}

// InvalidProcessHandle asks about this process. An unreadable value is reported as 0, not as an
// error.
qint64 TProcess::GetMemoryUsage(TProcessHandle pHandle)
{
    const pid_t pid = pidOf(pHandle);
    const qint64 bytes = pid > 0 ? ChildProcess::ReadResidentBytes(pid) : -1;
    return bytes < 0 ? 0 : bytes;
}

qint64 TProcess::GetMemoryUsage(const QString& pProcessName)
{
    const TProcessHandle h = GetHandle(pProcessName);
    if (h == NoProcessHandle)
        return 0;
    const qint64 bytes = GetMemoryUsage(h);
    CloseHandle(h);
    return bytes;
}

qint64 TProcess::GetMemoryUsage()
{
    return GetMemoryUsage(InvalidProcessHandle);
}

quint32 TProcess::GetUserAndDomain(const QString& pProcessName, QString& pUserName, QString& pDomain)
{
    pUserName.clear();
    pDomain.clear();
    QList<ChildProcess::TProcessInfo> list;
    if (!ChildProcess::ListProcesses(list))
        return WinErrorFromErrno(errno);
    for (const ChildProcess::TProcessInfo& p : list) {
        if (!asciiEqualsIgnoringCase(p.Name, pProcessName))
            continue;
        const TProcessHandle h = GetHandle(p.Pid, ProcessAccess::AllAccess);
        // A process that ended since the listing or cannot be opened is skipped; the first one
        // that opens decides the result.
        if (h == NoProcessHandle)
            continue;
        const quint32 r = GetUserAndDomain(h, pUserName, pDomain);
        CloseHandle(h);
        return r;
    }
    return ModuleNotFound;
}

// Looks up the account of the process's effective user. Returns 0 on success; on failure both
// texts stay empty, as they are cleared first.
quint32 TProcess::GetUserAndDomain(TProcessHandle pHandle, QString& pUserName, QString& pDomain)
{
    pUserName.clear();
    pDomain.clear();
    const pid_t pid = pidOf(pHandle);
    if (pid <= 0)
        return WinError::INVALID_HANDLE;
    uid_t uid = 0;
    if (!ChildProcess::ReadEffectiveUid(pid, uid))
        return WinErrorFromErrno(errno);
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found)
        return WinError::NONE_MAPPED;
    // Directory accounts come as "DOMAIN\user" or "user@domain"; local ones
    // belong to this computer.
    const QString name = QString::fromLocal8Bit(found->pw_name);
    if (const qsizetype b = name.indexOf(u'\\'); b > 0) {
        pDomain = name.left(b);
        pUserName = name.mid(b + 1);
    } else if (const qsizetype at = name.indexOf(u'@'); at > 0) {
        pUserName = name.left(at);
        pDomain = name.mid(at + 1);
    } else {
        pUserName = name;
        pDomain = TSystem::GetComputerName();
    }
    return 0;
}

// Ends the process and waits until it is gone, so on success it no longer runs when the call
// returns. With pCloseHandle the handle is closed after a failed kill too, and the caller must not
// use it again.
quint32 TProcess::Terminate(TProcessHandle pHandle, bool pCloseHandle)
{
    if (isNoHandle(pHandle))
        return WinError::INVALID_HANDLE;
    const int err = ChildProcess::KillHandle(raw(pHandle));
    quint32 result = err == 0 ? 0 : WinErrorFromErrno(err);
    if (err == 0 && ChildProcess::WaitHandle(raw(pHandle), -1) < 0)
        result = WinError::INVALID_HANDLE;
    if (pCloseHandle)
        CloseHandle(pHandle);
    return result;
}

quint32 TProcess::Terminate(qint32 pProcessID)
{
    const TProcessHandle h = GetHandle(pProcessID, ProcessAccess::AllAccess);
    if (h == NoProcessHandle)
        return WinError::INVALID_PARAMETER;
    // The handle was opened here, so Terminate is told to close it.
    return Terminate(h, true);
}

quint32 TProcess::Terminate(const QString& pProcessName)
{
    const qint32 pid = GetPID(pProcessName);
    return pid > 0 ? Terminate(pid) : WinError::INVALID_PARAMETER;
}

// Root counts as full. A member of an administrators' group counts as limited, since that user has
// the right to elevate but has not done so. Others get the default, also when their groups cannot
// be read; unknown remains when the user cannot be read.
TElevationType TProcess::GetElevationType(TProcessHandle pProcessHandle, bool pCloseHandle)
{
    TElevationType result = elUnknown;
    const pid_t pid = pidOf(pProcessHandle);
    uid_t uid = 0;
    if (pid > 0 && ChildProcess::ReadEffectiveUid(pid, uid)) {
        result = elDefault;
        std::vector<gid_t> groups;
        if (uid == 0)
            result = elFull;
        else if (ChildProcess::ReadGroups(pid, groups))
            for (gid_t g : groups)
                if (isAdministratorsGroup(g)) {
                    result = elLimited;
                    break;
                }
    }
    // InvalidProcessHandle stands for this process here, so there is nothing to close.
    if (pCloseHandle && pProcessHandle != InvalidProcessHandle)
        CloseHandle(pProcessHandle);
    return result;
}

bool TProcess::IsElevated(TProcessHandle pProcessHandle, bool pCloseHandle)
{
    return GetElevationType(pProcessHandle, pCloseHandle) == elFull;
}

// ---- Arguments ----

QStringList TProcess::SplitArguments(const QString& pText)
{
    // Splits at white space outside quotes; a doubled quote inside quotes stands for one quote.
    // The text x "a b" "say ""hi""" gives x, a b and say "hi". Quotes may also begin inside a
    // word, so a"b c"d is the one argument ab cd. A quote that is never closed runs to the end of
    // the text.
    QStringList result;
    QString current;
    // Kept apart from current, so that a pair of quotes with nothing between them still yields an
    // empty argument.
    bool inArgument = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < pText.size(); ++i) {
        const QChar c = pText[i];
        if (inQuotes) {
            if (c != u'"')
                current += c;
            else if (i + 1 < pText.size() && pText[i + 1] == u'"')
                current += pText[++i];
            else
                inQuotes = false;
        } else if (c.isSpace()) {
            if (inArgument)
                result.append(current);
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            if (c == u'"')
                inQuotes = true;
            else
                current += c;
        }
    }
    if (inArgument)
        result.append(current);
    return result;
}

// Written so that SplitArguments gives the same argument back: say "hi" becomes "say ""hi""". An
// empty argument becomes a pair of quotes, as it would vanish from the joined text otherwise.
// Backslashes have no special meaning and stay unchanged.
QString TProcess::QuoteArgument(const QString& pArgument)
{
    bool plain = !pArgument.isEmpty();
    for (QChar c : pArgument)
        if (c.isSpace() || c == u'"')
            plain = false;
    if (plain)
        return pArgument;
    QString inner = pArgument;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString TProcess::JoinArguments(const QStringList& pArguments)
{
    QStringList quoted;
    for (const QString& a : pArguments)
        quoted.append(QuoteArgument(a));
    return quoted.join(u' ');
}

// Returns an absolute path, or an empty text when nothing is found; callers treat that as "file
// not found".
QString TProcess::FindProgram(const QString& pFileName)
{
    const QString name = unquoted(pFileName);
    if (name.isEmpty())
        return QString();
    // A name with a folder part is taken as it is; a bare name only through
    // PATH, never from the current folder.
    if (name.contains(u'/')) {
        // A relative name counts from the current folder of this process. Execute permission is
        // not checked here, so a missing permission shows up later, when the file is started.
        return kindOf(name) == S_IFREG ? QDir::cleanPath(QDir::current().absoluteFilePath(name)) : QString();
    }
    // An empty entry in PATH traditionally means the current folder, so skipping such entries is
    // part of keeping that folder out of the search.
    const QStringList folders = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QString candidate = QDir::cleanPath(QDir(folder.trimmed()).absoluteFilePath(name));
        // A file of that name without execute permission does not end the search; later folders
        // still get their turn.
        if (isExecutableFile(candidate))
            return candidate;
    }
    return QString();
}

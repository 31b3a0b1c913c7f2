#pragma once

#include "Exceptions.h"
#include "OptionsReaderWriter.h" // EInvalidOperation

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

enum TProcessWindowStyle { pwsNormal, pwsHidden, pwsMinimized, pwsMaximized };
enum TElevationType { elDefault, elFull, elLimited, elUnknown };
// Results of a wait, in the numbering callers store: 0 signalled (ended),
// 1 time-out, 2 abandoned, 3 start failed or wait error.
enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// A handle on a process (see ChildProcess.h): it keeps referring to the same
// process until it is closed, also after the process ended. -1 is no handle,
// and where an operation says so it stands for this process.
enum class TProcessHandle : qintptr {};
inline constexpr TProcessHandle InvalidProcessHandle = TProcessHandle(-1);
inline constexpr TProcessHandle NoProcessHandle = TProcessHandle(0);

// Access rights asked for when a handle is opened. A handle on this system
// gives what the account may do to the process, whatever was asked for; the
// values are kept for the callers' sake.
namespace ProcessAccess {
inline constexpr quint32 Terminate = 0x0001;
inline constexpr quint32 QueryInformation = 0x0400;
inline constexpr quint32 QueryLimitedInformation = 0x1000;
inline constexpr quint32 Synchronize = 0x00100000;
inline constexpr quint32 AllAccess = 0x001FFFFF;
} // namespace ProcessAccess

// What a shell start hands back to a caller that wants to follow the process.
struct TShellExecuteInfo {
    TProcessHandle hProcess = InvalidProcessHandle; // open; the caller closes it (TProcess::CloseHandle)
    quintptr hwnd = 0;                              // window the start belongs to (none without a GUI)
};

struct TNameAndPID {
    QString Name;
    qint32 PID = 0;
};
using TNameAndPIDList = QList<TNameAndPID>;

// Starting other programs and looking at running ones.
//
// Programs are always started from an argument vector, never through a shell.
// Where an argument text is given (Arguments, the pParameters of the class
// starts), it is split into arguments by this rule (SplitArguments):
//   - blanks (and tabs, line breaks) outside double quotes separate arguments;
//   - a double-quoted part may hold blanks; inside it, two double quotes stand
//     for one double quote character;
//   - quoted parts and plain characters that touch form one argument
//     (--name="a b" gives --name=a b); "" alone is an empty argument;
//   - backslashes are ordinary characters.
// QuoteArgument writes an argument so that the rule gives it back unchanged.
// SetArgumentList hands a vector over without any splitting.
//
// A start "through the shell" (UseShellExecute, the default) runs a program
// file directly, opens a document or folder with the desktop's handler
// ("xdg-open"), starts a "*.ps1" script through the scripting shell and, with
// the verb "runas", elevates through "pkexec" unless the process already runs
// as root. A direct start searches PATH (split at ":") for a bare program name
// and can give the program pipes for its standard streams. Window styles have
// no meaning for the programs started here and are kept only as settings.
class TProcess {
public:
    TProcess(const QString& pFileName, const QString& pArguments = QString());
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    QString GetFileName() const { return fFileName; }
    // An empty name raises EArgumentNilException; an existing folder gets a
    // trailing "/"; a name with a blank is stored in double quotes; an empty
    // working folder becomes the folder of the name.
    void SetFileName(const QString& pFileName);
    QString GetWorkingDirectory() const { return fWorkingDirectory; }
    void SetWorkingDirectory(const QString& pValue) { fWorkingDirectory = pValue; }
    QString GetVerb() const { return fVerb; }
    void SetVerb(const QString& pValue) { fVerb = pValue; }
    QString GetArguments() const { return fArguments; }
    void SetArguments(const QString& pValue);
    // The arguments as given (no splitting); Arguments becomes their quoted text.
    QStringList GetArgumentList() const;
    void SetArgumentList(const QStringList& pArguments);
    TProcessWindowStyle GetWindowStyle() const { return fWindowStyle; }
    void SetWindowStyle(TProcessWindowStyle pValue) { fWindowStyle = pValue; }
    bool GetWait() const { return fWait; }
    void SetWait(bool pValue) { fWait = pValue; }
    TProcessHandle GetHandle() const { return fHandle; }
    bool GetKeepHandle() const { return fKeepHandle; }
    void SetKeepHandle(bool pValue) { fKeepHandle = pValue; }
    quintptr GetParentWindowHandle() const { return fParentWindowHandle; }
    qint32 GetProcessID() const { return fProcessID; }
    bool GetUseShellExecute() const { return fUseShellExecute; }
    void SetUseShellExecute(bool pValue) { fUseShellExecute = pValue; }
    bool GetRedirectStandardInput() const { return fRedirectStandardInput; }
    void SetRedirectStandardInput(bool pValue) { fRedirectStandardInput = pValue; }
    bool GetRedirectStandardOutput() const { return fRedirectStandardOutput; }
    void SetRedirectStandardOutput(bool pValue) { fRedirectStandardOutput = pValue; }
    bool GetRedirectStandardError() const { return fRedirectStandardError; }
    void SetRedirectStandardError(bool pValue) { fRedirectStandardError = pValue; }
    // Written to the child's standard input (with RedirectStandardInput, on a
    // direct start), which is closed afterwards; without it the input is
    // closed at once. Nothing of it is logged.
    void SetStandardInputData(const QByteArray& pData) { fStandardInputData = pData; }
    const QStringList& GetStandardOutput() const { return fStandardOutput; }
    const QStringList& GetStandardError() const { return fStandardError; }
    // The error number (Windows numbering) of the last failed start; 0 after a good one.
    quint32 GetLastError() const { return fLastError; }

    // True when the program started (and, when waited for, ended). A direct
    // start of a program that exists nowhere raises EOSError 2 (file not found).
    bool Start();
    // Starts without waiting, then waits up to pTimeout ms.
    TWaitResult StartAndWaitFor(quint32 pTimeout);
    // The exit code: the known one, else read from the handle (259 while the
    // process runs); raises EInvalidOperation when there is none to read.
    int GetExitCode();
    // Ends the started process and forgets its handle.
    void Terminate();

    // ---- One-call starts (through the shell) ----
    static bool Start(const QString& pFileName, const QString& pParameters = QString(), bool pWait = false,
                      const QString& pExecutingPath = QString(), bool pHideWindow = false,
                      const QString& pOperation = QString());
    // Hands the open handle to the caller (InvalidProcessHandle when none).
    static bool Start(const QString& pFileName, TProcessHandle& pHandle, const QString& pParameters,
                      bool pWait = false, const QString& pExecutingPath = QString(), bool pHideWindow = false,
                      const QString& pOperation = QString());
    static bool Start(const QString& pFileName, TShellExecuteInfo& pProcInfo, const QString& pParameters,
                      bool pWait = false, const QString& pExecutingPath = QString(), bool pHideWindow = false,
                      const QString& pOperation = QString());
    // Runs the program directly, waits, and answers its standard output with
    // trailing white space removed (its input is closed at once).
    static QString StartAndReturnOutput(const QString& pFilePath, const QString& pCommandLine);
    // Starts the program with the rights of the user who elevated this process:
    // run as root through sudo or pkexec, the program runs as that user
    // (SUDO_UID, else PKEXEC_UID); otherwise it runs with this process's rights.
    // Does not wait; true when it started.
    static bool StartNonElevated(const QString& pFileName, const QString& pParameters,
                                 const QString& pWorkingDirectory);

    // ---- Running processes ----
    // A name with a "/" is compared with the programs' full paths, exactly;
    // a bare name with their file names, ignoring ASCII letter case. -1: none.
    static qint32 GetPID(const QString& pProcessName);
    static QString GetFileName(qint32 pProcessID);
    // Filter "*" keeps every process. False when the list cannot be read.
    static bool GetNameAndPIDList(TNameAndPIDList& pResultList, const QString& pProcessNameFilter = "*");
    // NoProcessHandle (0) when the process does not exist.
    static TProcessHandle GetHandle(qint32 pProcessID, quint32 pAccessRights);
    static TProcessHandle GetHandle(const QString& pProcessName);
    static bool CloseHandle(TProcessHandle pHandle);
    static bool IsRunning(TProcessHandle pProcessHandle);
    static bool IsRunning(const QString& pProcessName);
    static bool IsRunning(qint32 pProcessID);
    // 259 while the process runs; -1 when the code cannot be read (a process
    // that is not a child of this one, or no such handle).
    static int GetExitCode(TProcessHandle pHandle);
    // Resident memory in bytes; 0 when it cannot be read.
    static qint64 GetMemoryUsage(TProcessHandle pHandle);
    static qint64 GetMemoryUsage(const QString& pProcessName);
    static qint64 GetMemoryUsage();
    // The account the process runs as (its effective user). 0 on success,
    // else an error number: 126 when no process has the name, 6 for a handle
    // that is not open, 1332 when the user id has no name.
    static quint32 GetUserAndDomain(const QString& pProcessName, QString& pUserName, QString& pDomain);
    static quint32 GetUserAndDomain(TProcessHandle pHandle, QString& pUserName, QString& pDomain);
    // Ends the process at once and waits until it has; 0 or an error number.
    static quint32 Terminate(TProcessHandle pHandle, bool pCloseHandle);
    static quint32 Terminate(qint32 pProcessID);
    static quint32 Terminate(const QString& pProcessName);
    // elFull: runs as root (effective uid 0); elLimited: a member of an
    // administrators' group ("sudo", "wheel", "admin") running without root
    // rights; elDefault: any other account; elUnknown: cannot be read.
    // InvalidProcessHandle stands for this process.
    static TElevationType GetElevationType(TProcessHandle pProcessHandle, bool pCloseHandle);
    static bool IsElevated(TProcessHandle pProcessHandle = InvalidProcessHandle, bool pCloseHandle = false);

    // ---- Arguments ----
    static QStringList SplitArguments(const QString& pText);
    static QString QuoteArgument(const QString& pArgument);
    static QString JoinArguments(const QStringList& pArguments);
    // The program a start would run: an existing file as given, else the first
    // PATH folder that holds it (names with a "/" are not searched). Empty
    // when there is none.
    static QString FindProgram(const QString& pFileName);

private:
    bool StartThroughShell();
    bool StartDirectly();
    QStringList EffectiveArguments() const;
    void ForgetHandle();

    QString fFileName;
    QString fWorkingDirectory;
    QString fVerb;
    QString fArguments;
    QStringList fArgumentList;
    bool fHasArgumentList = false;
    TProcessWindowStyle fWindowStyle = pwsNormal;
    bool fWait = false;
    TProcessHandle fHandle = InvalidProcessHandle;
    bool fKeepHandle = false;
    quintptr fParentWindowHandle = quintptr(-1);
    qint32 fProcessID = 0;
    int fExitCode = -1;
    bool fUseShellExecute = true;
    bool fRedirectStandardInput = false;
    bool fRedirectStandardOutput = false;
    bool fRedirectStandardError = false;
    QByteArray fStandardInputData;
    QStringList fStandardOutput;
    QStringList fStandardError;
    quint32 fLastError = 0;
};

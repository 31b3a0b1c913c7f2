#pragma once

#include "Exceptions.h"
#include "KovTypes.h"
#include "ShiftState.h"
#include "Version.h"

#include <QString>
#include <QVariant>

#include <functional>

// A value that does not fit the range of its target (key codes above 255).
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// Small queries of the operating system. Facilities that exist only on the
// desktop system the program family came from (safe mode, server editions,
// elevation prompts, the ribbon framework, top-level window lists) answer
// their "not available" result: false, 0, -1 or empty text.
class TSystem {
public:
    enum TProcessMessages { pmNoMessages, pmPaintMessages, pmAllMessages, pmDialogMessages, pmDefault };

    // The host name without its domain part; read once and kept; empty when
    // the query fails (then asked again next time).
    static QString GetComputerName();
    // The fully qualified host name when the resolver knows one, else the host name.
    static QString GetDnsHostName();
    // Account name of the process's effective user; empty when unknown.
    static QString GetUserName();
    // The domain of the account that runs this process: the part before "\"
    // or after "@" of a directory account name, else this computer's name
    // (a local account's domain is its computer).
    static QString GetUserDomainName();
    static QString GetDomainName();
    static QString GetExecutingFile();
    static QString GetExecutableDir();
    // The root of the file system holding the operating system: "/".
    static QString SystemRootDrive();
    static QString GetWindowsProductName();
    static QString ExpandEnvironmentStrings(const QString& pString);
    static bool SetEnvironmentVariable(const QString& pVarName, const QString& pVarValue);
    static bool InSaveMode();
    static bool IsWindowsServer();
    static bool Is64BitSystem();
    static bool IsUACActivated();
    // Whether this process may change machine-wide settings: root, or a
    // member of the group that may write the machine settings folder.
    static bool IsLocalAdmin();
    static bool IsWindowsRibbonFrameworkAvailable();
    static qint64 GetFreeAvailableMemory();
    static qint64 GetTotalPhysicalMemory();
    static qint64 GetWorkingSetSize();
    // Offsets of memory-mapped views must be multiples of this: the page size.
    static quint32 GetMemoryAllocationGranularity();
    static int GetProcessorCount();
    static QString GetProcessorName();
    static QString GetLastErrorMessage();
    static bool IsAccessDeniedError(quint32 pErrorCode);
    static QString ResolveErrorMessage(const QString& pErrorString);
    // Milliseconds of the monotonic clock (not set back, not changed by the
    // wall clock); the clock of every time-out and cache age.
    static quint64 TickCount();
    // True when at least pTimeSpan milliseconds passed since pStartTickCount.
    static bool IsTimeElapsed(quint64 pStartTickCount, quint64 pTimeSpan);
    static void Delay(quint32 pMilliseconds, bool pProcessMessages);
    static void Delay(quint32 pMilliseconds, TProcessMessages pProcessMessages = pmDefault);
    // Holds off system sleep for the rest of the process's life (a logind
    // inhibitor lock when the system bus offers one).
    static void DisablePowerSave();
    // No scripting shell of that family is registered here: the default version.
    static TVersion GetPowerShellVersion();
    static bool CheckIfProgramIsInstalled(const QString& pProgramName);
    static bool CloseAppByCaption(const QString& pCaption);
    static bool CloseAppByClassName(const QString& pClassName);
    static quintptr GetWindowFromProcessID(qint64 pProcessId);
    static bool SetForegroundApplication(const QString& pClassName, const QString& pWindowTitle);
    static bool SetForegroundApplication(qint64 pProcessId);
};

// Tolerant conversions of values from database fields and automation calls.
// A null value (a database NULL) gives the default; an empty QVariant gives 0.
class TVariant {
public:
    static quint32 ToDword(const QVariant& pValue, quint32 pDefault);
    static int ToInt(const QVariant& pValue, int pDefault);
    static double ToDouble(const QVariant& pValue, double pDefault);
    static qint64 ToInt64(const QVariant& pValue, qint64 pDefault);
    static TDateTime ToDateTime(const QVariant& pValue, TDateTime pDefault);
};

// Keyboard state. The console programs and the service have no keyboard of
// their own: keys read as released, and key strokes are not sent.
class TKeyboard {
public:
    static bool ShiftKeyDown();
    static bool IsKeyPressed(const TShiftState& pShift);
    static quint32 ShiftState2KeyState(const TShiftState& pShift);
    static void SendKeyStroke(quint32 pKeyCode, const TShiftState& pShift, bool pSpecialKey);
};

class TConvert {
public:
    static qint64 DoubleDWORDToInt64(quint32 pLow, quint32 pHigh);
    static quint64 DoubleDWORDToUInt64(quint32 pLow, quint32 pHigh);
    static void Int64ToDoubleDWord(qint64 pValue, quint32& pLowWord, quint32& pHighWord);
    static void UInt64ToDoubleDWord(quint64 pValue, quint32& pLowWord, quint32& pHighWord);
    static double IntToFloat(qint64 pValue);
};

// Output on the console the program was started from (standard output and
// standard error); nothing is written when there is none.
class TConsole {
public:
    static void Write(const QString& pMessage);
    static void WriteError(const QString& pMessage);
    static void WriteError(quint32 pErrorCode, const QString& pPath);
};

// Whether the GUI program shows its main form; the GUI sets it, elsewhere
// there is none.
extern std::function<bool()> MainFormVisibleHook;

// Opens a file (or starts a program) with the desktop's handler unless the
// program runs without a visible main form or with "NOGUI": then -1 and
// nothing is started. Above 32 on success, else an error number.
int ShellExecuteUnlessNoGUI(quintptr pOwner, const QString& pVerb, const QString& pFile, int pShowCmd,
                            const QString& pFolder, const QString& pParameters);
// Starts this program again with the parameters (split as a command line
// would be, never passed through a shell); true when it started.
bool StartOwnExecutable(const QString& pParameters);
// Starts the file with administrator rights through pkexec; an empty file is
// this program, and then empty parameters are this program's own arguments.
// Waits for the end unless pNoWait. True when it started (and, when waited
// for, ended with exit code 0).
bool RunElevated(const QString& pFile, const QString& pParameters, bool pNoWait, bool pHide);

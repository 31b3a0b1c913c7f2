#pragma once

// The crash report's switch. Once the main window has closed, an exception
// is no longer worth a report to the user: from then on it goes to the debug
// log only. Set and read on the main thread.
class TExceptionLogUtils {
public:
    TExceptionLogUtils() = delete;

    static void TurnOffExceptionLog();
    static bool IsExceptionLogTurnedOff();
    // Turns the report on again (tests).
    static void ResetExceptionLog();
};

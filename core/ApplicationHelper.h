#pragma once

#include <QString>

// Operations of the program around its event loop, title and end.
class TApplicationHelper {
public:
    TApplicationHelper() = delete;

    // Flags of the title operations.
    static constexpr int tfTitle = 1;    // the whole title (or the title's last word)
    static constexpr int tfVersion = 2;  // the version
    static constexpr int tfOutdated = 4; // the outdated mark

    // The program's parameters without the program, as one text (quoted
    // where a parameter needs it); empty without parameters.
    static QString GetCommandLineWithoutProgram();
    // Handles every waiting event of the thread's event loop.
    static void PumpMessages();
    // Handles the waiting events except user input; an exception raised
    // meanwhile goes to the debug log and no further.
    static void ProcessPaintMessages();
    // The title (whole with tfTitle, else up to its first blank), a blank and
    // GetVersionInfoText of the other flags, trimmed.
    static QString GetTitleWithVersion(int pFlags);
    // With tfTitle the title's part after its last blank; with tfVersion
    // "V<version>" added; with tfOutdated, when an update is known, "outdated"
    // in parentheses added.
    static QString GetVersionInfoText(int pFlags);
    // Ends the program: 300 ms later when the main form is visible (so that
    // the handler that asked can return), else as soon as the event loop runs.
    static void TerminateSafely();
    // The edition of this build: "64 Bit Edition" or "32 Bit Edition".
    static QString GetBitnessText();
};

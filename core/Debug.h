#pragma once

#include "FileMessageHandler.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>

// The debug log: a file handler registered with the default message manager
// at program start, taking every message while debugging is on ("-DEBUGLOG"
// or "/DEBUGMODE" on the command line, or SetEnabled at run time), plus
// writers of indented, time-stamped lines. The file,
// "<title>-V<version>-DebugLog.txt", lives in the data folder and is appended
// to across runs; at 50 MB it starts again empty.
class TDebug {
public:
    TDebug() = delete;

    // Program start: reads the switches, sets up and registers the handler
    // and, when enabled, writes the start lines (title, version, system and
    // the command line with password values masked).
    static void Start(const QStringList& arguments);
    // Program end: switches debugging off and releases the handler.
    static void Stop();

    static bool GetEnabled();
    static void SetEnabled(bool enabled);
    // The log file's path, computed once per Start.
    static QString GetDebugLogPath();
    static IFileMessageHandlerPtr GetHandler();
    // Writes "Kov.Debug.TDebug Init".
    static void Init();

    // One line: the local time, the indent and the text. A positive step
    // indents this and later lines further (at most 20 blanks); a negative
    // step takes effect from the next line. Never raises.
    static void Write(const QString& text, int step = 0);
    // Formats the text with the parameters (Format.h) first.
    static void WriteFmt(const QString& format, const QVariantList& params, int step = 0);
    // The exception's class and message, the text, and the call stack.
    static void WriteException(const QString& text, const std::exception* e, int step = 0);
    static void WriteException(const std::exception& e) { WriteException(QString(), &e, 0); }

    // True when the arguments hold "DEBUGLOG" or "DEBUGMODE" behind "-" or "/".
    static bool HasDebugSwitch(const QStringList& arguments);
    // The arguments joined by blanks, the value after "/PASSWORD" or "/PWD"
    // (also "-", or joined by "=" or ":") masked.
    static QString MaskedCommandLine(const QStringList& arguments);
    // "<title>-V<version>-DebugLog.txt" with characters that no file name may
    // hold replaced by "_".
    static QString DebugLogFileName(const QString& title, const QString& version);
};

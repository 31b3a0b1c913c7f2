#pragma once

#include <QString>

// The files a report must never be written over: the program's own database
// file, its options and settings files, the installation key and the event
// log. A report written there would destroy every scan, setting or stored
// password. Every place that takes a report's target from outside (the
// window's save dialog, the automation server and, through it, the console)
// asks here before anything is written.
//
// Paths are compared as the system reaches them: symbolic links (also one
// whose target does not exist yet), "." and ".." are resolved, and an
// existing target that is the same file under another name (a hard link) is
// found by its device and inode.
class TReportTargets {
public:
    // Adds a file the process keeps as its own, with what it is for the
    // message ("database file"); the database layer adds each database file
    // it opens in-process. Safe from any thread.
    static void AddOwnFile(const QString& pPath, const QString& pWhat);

    // Empty when a report may be written to the path; otherwise the reason it
    // is refused, naming the path as given.
    static QString Refusal(const QString& pPath);
};

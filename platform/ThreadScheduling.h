#pragma once

#include <QString>

// The seven thread priorities of the system, lowest first.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Scheduling facilities of the operating system for single threads: ids,
// priorities (mapped to per-thread nice values), background mode (idle I/O
// class) and names shown by debuggers.
class TThreadScheduling {
public:
    // The kernel's id of the calling thread.
    static int CurrentThreadId();
    // Gives a thread (kernel id) the nice value that stands for the priority.
    // Raising a priority needs privileges; false when the system refused.
    static bool SetPriority(int threadId, TThreadPriority priority);
    static int NiceValue(TThreadPriority priority);
    // Switches the calling thread's I/O into or out of the idle class.
    static bool SetCurrentThreadBackgroundMode(bool on);
    // Names the calling thread (the system keeps at most 15 bytes).
    static void SetCurrentThreadName(const QString& name);
    static int ProcessorCount();
};

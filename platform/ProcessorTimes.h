#pragma once

#include <QByteArray>
#include <QtGlobal>

// Accumulated processor times of the whole machine (all processors), in the
// kernel's clock ticks.
struct TProcessorTimes {
    quint64 Idle = 0;  // idle and waiting for I/O
    quint64 Total = 0; // all states together
};

// Reads the machine's processor times from /proc/stat; false when it cannot.
bool ReadProcessorTimes(TProcessorTimes& times);
// Takes the times from the text of /proc/stat (its aggregate "cpu" line).
bool ParseProcessorTimes(const QByteArray& procStat, TProcessorTimes& times);

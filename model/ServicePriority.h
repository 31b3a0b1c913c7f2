#pragma once

#include "ThreadScheduling.h"

#include <QtGlobal>

// The scheduling priority of the whole scan service, set from the machine-wide
// "ServicePriority" value (a thread priority ordinal).
class TServicePriority {
public:
    // The priority classes a service priority stands for.
    static constexpr quint32 IDLE_PRIORITY_CLASS = 0x40;
    static constexpr quint32 BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
    static constexpr quint32 NORMAL_PRIORITY_CLASS = 0x20;
    static constexpr quint32 ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;
    static constexpr quint32 HIGH_PRIORITY_CLASS = 0x80;
    static constexpr quint32 REALTIME_PRIORITY_CLASS = 0x100;

    // Raises EUnknownEnumException for a value outside TThreadPriority.
    static quint32 ThreadPriorityToPriorityClass(TThreadPriority pPriority);
    // The nice value of a priority class (19 idle .. -20 real time).
    static int PriorityClassNiceValue(quint32 pPriorityClass);
    // Gives every thread of the process the nice value of the priority's
    // class; the idle class also moves their disk I/O into the idle class.
    // Raising the priority needs a privilege: without it the system refuses,
    // which is logged as a warning and answered with false.
    static bool Apply(TThreadPriority pPriority);
};

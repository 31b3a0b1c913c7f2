#include "ExceptionLog.h"

#include <atomic>

namespace {
std::atomic<bool> gTurnedOff{false};
}

void TExceptionLogUtils::TurnOffExceptionLog()
{
    gTurnedOff = true;
}

bool TExceptionLogUtils::IsExceptionLogTurnedOff()
{
    return gTurnedOff;
}

void TExceptionLogUtils::ResetExceptionLog()
{
    gTurnedOff = false;
}

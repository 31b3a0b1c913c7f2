/*
 * Answers each MAPI check with no, whatever the argument.
 */
#include "RedemptionUtils.h"

bool TRedemptionUtils::CheckMAPI(bool)
{
    return false;
}

#pragma once

// Whether the mailbox store of an "Exchange Server 2003" root can be read
// through MAPI. This system has no MAPI or CDO library, so there is nothing
// to check, install or register: the answer is always no, and the callers
// say that the kind is not available on this platform.
class TRedemptionUtils {
public:
    TRedemptionUtils() = delete;
    static bool CheckMAPI(bool pCheckOutlookFirst);
};

#pragma once

#include "Exceptions.h"

// The failure of an Exchange Web Services listing: the server's error code
// and its message. The scan service's enumerator raises it; a root that
// meets it counts as not accessible.
class EExchangeWebServicesEnumeratorError : public EOSError {
public:
    EExchangeWebServicesEnumeratorError(quint32 pErrorCode, const QString& pErrorMessage)
        : EOSError(pErrorMessage, pErrorCode)
    {
    }
};

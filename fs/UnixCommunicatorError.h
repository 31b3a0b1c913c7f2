#pragma once

#include "Exceptions.h"

// A Unix host could not be reached or a listing of it is not complete. The
// scan takes it as a failed listing of that folder: nothing unseen is deleted.
class EKOVCommunicatorError : public EOSError {
public:
    EKOVCommunicatorError(quint32 pErrorCode, const QString& pErrorMessage)
        : EOSError(pErrorMessage, pErrorCode)
    {
    }
    explicit EKOVCommunicatorError(const QString& pErrorMessage) : EOSError(pErrorMessage, 0) {}
    QString ErrorMessage() const { return Message(); }
};

#pragma once

#include "DBExceptions.h"

#include <QString>

// The error returned to automation clients.
class EHarrowmereOLEException : public EOleException {
public:
    EHarrowmereOLEException(const QString& message, qint64 errorCode) : EOleException(message, errorCode) {}
};

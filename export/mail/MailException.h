#pragma once

#include "Exceptions.h"

// A sending failure the user is to see; its message is the text shown.
class EMailException : public EKovException {
public:
    explicit EMailException(const QString& message) : EKovException(message) {}
};

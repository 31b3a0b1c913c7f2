#pragma once

#include "Exceptions.h"

// An operation the object does not offer (a CSV file given to the plain
// text exporter).
class ENotSupportedException : public Exception {
public:
    using Exception::Exception;
};

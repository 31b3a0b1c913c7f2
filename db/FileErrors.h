#pragma once

#include "Exceptions.h"

// A file the program needs is missing (creation scripts and the like).
class EFileNotFoundException : public Exception {
public:
    using Exception::Exception;
};

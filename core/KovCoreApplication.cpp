/*
 * Passes events to Qt's own delivery and hands an exception thrown there to TExceptionLogUtils,
 * answering false for that event.
 */
#include "KovCoreApplication.h"

#include "ExceptionLog.h"

TKovCoreApplication::TKovCoreApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {}

bool TKovCoreApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (...) {
        TExceptionLogUtils::HandleException(std::current_exception());
        return false;
    }
}

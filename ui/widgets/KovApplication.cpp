/*
 * Wraps event delivery in a catch-all, so that an event whose handler throws counts as not
 * handled.
 */
#include "KovApplication.h"

#include "ExceptionLog.h"

TKovApplication::TKovApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TKovApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        TExceptionLogUtils::HandleException(std::current_exception());
        return false;
    }
}

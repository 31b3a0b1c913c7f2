#pragma once

#include <QCoreApplication>

// The application object of the programs without widgets: an exception that
// an event handler lets through reaches the crash reporter here, and the
// event loop goes on.
class TKovCoreApplication : public QCoreApplication {
public:
    TKovCoreApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

#pragma once

#include <QApplication>

// The GUI's application object: an exception that an event handler lets
// through reaches the crash reporter here, and the event loop goes on.
class TKovApplication : public QApplication {
public:
    TKovApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

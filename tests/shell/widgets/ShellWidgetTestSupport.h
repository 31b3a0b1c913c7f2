#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>

// What the widget tests of the shell controls share: modal dialogs driven
// from a timer, waiting for a condition, and the screenshot folder.
namespace ShellWidgetTest {

// Runs the action on the next modal window once it shows (inside its loop).
inline void OnNextModal(std::function<void(QWidget*)> action)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start(10);
}

inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline QString ShotPath(const QString& name)
{
    const QString dir = QStringLiteral(HM_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir + u'/' + name + qEnvironmentVariable("HM_SCREENSHOT_SUFFIX") + QStringLiteral(".png");
}

} // namespace ShellWidgetTest

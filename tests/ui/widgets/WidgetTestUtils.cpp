/*
 * Helpers that let widget tests deal with modal dialogs, take pictures and wait for events. A
 * modal dialog blocks its caller in a nested event loop, so the dialog helpers set up a timer
 * beforehand, and its timeouts run inside that loop. The waiting helpers turn the event loop
 * themselves.
 */
#include "WidgetTestUtils.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace WidgetTest {

void InstallModalGuard(int pLimitMs)
{
    auto* timer = new QTimer(qApp);
    // The state sits behind shared pointers because the lambda holds copies and cannot change
    // them. QPointer becomes null when the window is destroyed, so a later dialog at the same
    // address still counts as new.
    auto seen = std::make_shared<QPointer<QWidget>>();
    auto since = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (modal != seen->data()) {
            *seen = modal;
            *since = now;
            return;
        }
        if (modal && now - *since > pLimitMs) {
            // After the failure the clock restarts, so a window that survives closing is reported
            // again only after another full limit.
            ADD_FAILURE() << "A modal window stayed open: " << modal->windowTitle().toStdString();
            modal->close();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(0);
            *since = now;
        }
    });
    timer->start(100);
}

void OnNextModal(std::function<void(QWidget*)> pAction)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, pAction] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // The timer stops before the action runs, since an action that opens an event loop of its
        // own would otherwise be called again.
        timer->stop();
        timer->deleteLater();
        pAction(modal);
    });
    timer->start(10);
}

void AnswerNextFileDialog(const QString& pFile, const QString& pTypeExtension)
{
    OnNextModal([=](QWidget* pWidget) {
        auto* dialog = qobject_cast<QFileDialog*>(pWidget);
        ASSERT_TRUE(dialog);
        for (const QString& filter : dialog->nameFilters())
            if (!pTypeExtension.isEmpty() && filter.contains("*." + pTypeExtension))
                dialog->selectNameFilter(filter);
        // This finds the name field of Qt's own file dialog; a native one has no such child.
        // accept is protected there, so it is invoked by name.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(pFile);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

QString ScreenshotDir()
{
    return qEnvironmentVariable("HM_SCREENSHOT_DIR");
}

void SaveShot(QWidget* pWidget, const QString& pName)
{
    const QString dir = ScreenshotDir();
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    EXPECT_TRUE(pWidget->grab().save(dir + "/" + pName + ".png")) << pName.toStdString();
}

void SaveScreenShot(QWidget* pWindow, const QString& pName)
{
    const QString dir = ScreenshotDir();
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    QRect shown = pWindow->window()->frameGeometry();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip))
            shown = shown.united(top->frameGeometry());
    QScreen* screen = pWindow->screen();
    // Popups can reach past the screen's edge, so the joined area is cut to what can be grabbed.
    shown &= screen->geometry();
    EXPECT_TRUE(screen->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
                    .save(dir + "/" + pName + ".png"))
        << pName.toStdString();
}

bool WaitFor(const std::function<bool()>& pCondition, int pMilliseconds)
{
    QDeadlineTimer deadline(pMilliseconds);
    // The condition is tested before the deadline, so even a limit of 0 tests it once.
    while (!pCondition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

void Idle(int pMilliseconds)
{
    WaitFor([] { return false; }, pMilliseconds);
}

} // namespace WidgetTest

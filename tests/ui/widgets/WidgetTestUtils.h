#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace WidgetTest {

// Fails the running test when a modal window stays open longer than the
// limit, and closes it.
void InstallModalGuard(int pLimitMs);

// Runs the action on the next modal window once it is shown (from inside
// its event loop).
void OnNextModal(std::function<void(QWidget*)> pAction);
// Answers the next file dialog with the file, the file type of the
// extension chosen when given.
void AnswerNextFileDialog(const QString& pFile, const QString& pTypeExtension = QString());

// The folder screenshots go to; empty when none are asked for.
QString ScreenshotDir();
// Writes the widget as <name>.png into the screenshot folder.
void SaveShot(QWidget* pWidget, const QString& pName);
// Writes what the screen shows of the window and of the popups and tooltips
// open over it (which a widget's own grab leaves out) as <name>.png.
void SaveScreenShot(QWidget* pWindow, const QString& pName);

// Processes events until the condition holds; false after the limit.
bool WaitFor(const std::function<bool()>& pCondition, int pMilliseconds = 60000);
// Processes events for the time given: for work that shows no sign of its end.
void Idle(int pMilliseconds = 200);

} // namespace WidgetTest

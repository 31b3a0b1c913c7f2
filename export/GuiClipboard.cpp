/*
 * Writes text to the clipboard, reads it back to see whether it took, and tries a second time
 * after a pause; Register makes this the writer for copies made elsewhere.
 */
#include "GuiClipboard.h"

#include "ClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QThread>

namespace {

// The wait before the second try, in milliseconds.
constexpr unsigned long RetryDelay = 2000;

bool TrySet(QClipboard* pClipboard, const QString& pText)
{
    pClipboard->setText(pText, QClipboard::Clipboard);
    return pClipboard->text(QClipboard::Clipboard) == pText;
}

} // namespace

bool TGuiClipboard::SetTextWithRetry(const QString& pText)
{
    // A program without a GUI application gets false before the clipboard is touched.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    if (TrySet(clipboard, pText))
        return true;
    // The calling thread sleeps here, so a window on it does not answer meanwhile.
    QThread::msleep(RetryDelay);
    return TrySet(clipboard, pText);
}

void TGuiClipboard::Register()
{
    SetClipboardWriter([](const QString& pText) { return SetTextWithRetry(pText); });
}

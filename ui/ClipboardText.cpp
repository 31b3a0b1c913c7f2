/*
 * Keeps one writer for the whole process and calls a copy outside the lock, so a slow writer
 * blocks nobody.
 */
#include "ClipboardText.h"

#include <QMutex>

namespace {
QMutex gLock;
TClipboardWriter gWriter;
} // namespace

void SetClipboardWriter(TClipboardWriter writer)
{
    QMutexLocker lock(&gLock);
    gWriter = std::move(writer);
}

bool WriteClipboardText(const QString& text)
{
    TClipboardWriter writer;
    {
        QMutexLocker lock(&gLock);
        writer = gWriter;
    }
    return writer && writer(text);
}

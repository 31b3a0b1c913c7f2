#pragma once

#include <QString>

#include <functional>

// The system clipboard as the libraries write it. The GUI registers the
// writer (with its retry when the clipboard is busy); without one nothing is
// written and the answer is false.
using TClipboardWriter = std::function<bool(const QString& text)>;
void SetClipboardWriter(TClipboardWriter writer);
bool WriteClipboardText(const QString& text);
